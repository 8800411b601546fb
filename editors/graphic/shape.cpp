// The shape of the graphic editor's tools: figures drawn while the mouse drags, selections cut
// out of what the layers show, and the outline, rectangle and boundary fills they use.
#include "editors/graphic/scene.h"

#include <algorithm>
#include <cmath>

namespace grapheditor {

namespace {

constexpr std::uint32_t kDashPattern[9] = {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u,
                                           0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u};
constexpr int kDashGap = 8;

// One side of a dashed outline along one axis: steps k = 0 .. |b - a| from a towards b, the
// pattern at step k; only the steps inside [0, size) are visited.
template <typename Plot> void dashedRun(int a, int b, int size, Plot plot)
{
    // Taken in 64 bits, since ends far off the bitmap could overflow the difference of two ints.
    const std::int64_t n = std::abs(std::int64_t{b} - a);
    const int sign = b >= a ? 1 : -1;
    std::int64_t k0 = 0, k1 = n;
    // Clipping moves the first step, not the pattern: a = -5, b = 20 and size = 10 give k0 = 5 and
    // k1 = 14, so column 0 takes entry 5, as it would with the hidden part drawn.
    if (sign > 0) {
        k0 = std::max<std::int64_t>(0, -std::int64_t{a});
        k1 = std::min<std::int64_t>(n, std::int64_t{size} - 1 - a);
    } else {
        k0 = std::max<std::int64_t>(0, std::int64_t{a} - (size - 1));
        k1 = std::min<std::int64_t>(n, a);
    }
    for (std::int64_t k = k0; k <= k1; ++k)
        if (k % 9 != kDashGap)
            plot(static_cast<int>(a + sign * k), kDashPattern[k % 9]);
}

// Turns the mask's key pixels into holes in the target; for other mask pixels the target is left
// as it was.
void keepInsideLasso(std::uint32_t src, std::uint32_t& dst, std::uint32_t)
{
    if (src == kKeyColour)
        dst = kKeyColour;
}

bool jumped(int x0, int y0, int x, int y)
{
    // Neighbours, diagonals included, need no joining line: (3, 3) to (4, 4) is no jump, (3, 3) to
    // (5, 3) is one.
    return std::abs(x - x0) > 1 || std::abs(y - y0) > 1;
}

} // namespace

void drawDashedHLine(devtool::Bmp32& bmp, int x1, int x2, int y)
{
    if (y < 0 || y >= bmp.height)
        return;
    dashedRun(x1, x2, bmp.width, [&](int x, std::uint32_t c) { bmp.pixel(x, y) = c; });
}

void drawDashedVLine(devtool::Bmp32& bmp, int x, int y1, int y2)
{
    if (x < 0 || x >= bmp.width)
        return;
    dashedRun(y1, y2, bmp.height, [&](int y, std::uint32_t c) { bmp.pixel(x, y) = c; });
}

void drawDashedRect(devtool::Bmp32& bmp, int x1, int y1, int x2, int y2)
{
    // Each side starts at x1 or y1, so the dashes stay still at the drag's starting corner while
    // the other corner moves, even to the left or upwards.
    drawDashedHLine(bmp, x1, x2, y1);
    drawDashedVLine(bmp, x2, y1, y2);
    drawDashedVLine(bmp, x1, y1, y2);
    drawDashedHLine(bmp, x1, x2, y2);
}

void fillRectClipped(devtool::Bmp32& bmp, int x1, int y1, int x2, int y2, std::uint32_t colour)
{
    const int l = std::max(x1, 0), t = std::max(y1, 0);
    const int r = std::min(x2, bmp.width), b = std::min(y2, bmp.height);
    for (int y = t; y < b; ++y)
        std::fill_n(bmp.pixels.data() + static_cast<std::size_t>(y) * bmp.width + l, std::max(r - l, 0),
                    colour);
}

void boundaryFill(devtool::Bmp32& bmp, int x, int y, std::uint32_t colour)
{
    if (!bmp.contains(x, y))
        return;
    // A stack that grows as the area needs: a bound would leave a winding area half filled.
    thread_local std::vector<devtool::Point> stack;
    stack.clear();
    stack.push_back({x, y});
    const int w = bmp.width, h = bmp.height;
    while (!stack.empty()) {
        const devtool::Point s = stack.back();
        stack.pop_back();
        // Climbs to the top of the open run in this column; r stops on the boundary pixel or at
        // -1, so filling starts at r + 1.
        int r = s.y;
        while (r >= 0 && bmp.pixel(s.x, r) != colour)
            --r;
        // One seed is enough for each open run in a neighbouring column: with rows 2 to 4 open, 5
        // closed and 6 open, rows 2 and 6 are pushed. Filled pixels take the boundary colour,
        // which keeps them from being filled again and ends the loop.
        bool left = false, right = false;
        for (int i = r + 1; i < h && bmp.pixel(s.x, i) != colour; ++i) {
            bmp.pixel(s.x, i) = colour;
            if (s.x > 0) {
                if (bmp.pixel(s.x - 1, i) != colour) {
                    if (!left)
                        stack.push_back({s.x - 1, i});
                    left = true;
                } else {
                    left = false;
                }
            }
            if (s.x < w - 1) {
                if (bmp.pixel(s.x + 1, i) != colour) {
                    if (!right)
                        stack.push_back({s.x + 1, i});
                    right = true;
                } else {
                    right = false;
                }
            }
        }
    }
}

void ShapeComp::track(int x, int y, bool)
{
    if (QPoint(x, y) == last)
        return;
    last = QPoint(x, y);
    dx = x - x0;
    dy = y - y0;
    const int r = static_cast<int>(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
    if (mode != 1 && mode != 11) {
        bitmap.fill(kKeyColour);
        stroke.fill(kKeyColour);
    }
    const int w = stroke.width, h = stroke.height;
    switch (mode) {
    case 1:
        // A previous point off the bitmap is replaced by this one, so a stroke that leaves and
        // comes back starts with a dot and draws no line from the outside.
        if (!stroke.contains(x0, y0)) {
            x0 = x;
            y0 = y;
        }
        if (stroke.contains(x, y)) {
            if (jumped(x0, y0, x, y))
                stroke.drawLine(x0, y0, x, y, colour, true);
            else
                stroke.pixel(x, y) = colour;
        }
        x0 = x;
        y0 = y;
        break;
    case 2: stroke.drawLine(x0, y0, x, y, colour, true); break;
    case 3:
    case 4: {
        // Clipped sides are drawn along the edge: in a bitmap 20 wide, a box from 2 to 50 has its
        // right side in column 19. A box wholly outside gives l > rr or t > b.
        const int l = std::max(std::min(x0, x), 0), rr = std::min(std::max(x0, x), w - 1);
        const int t = std::max(std::min(y0, y), 0), b = std::min(std::max(y0, y), h - 1);
        if (l > rr || t > b)
            break;
        if (mode == 4) {
            fillRectClipped(stroke, l, t, rr + 1, b + 1, colour);
            break;
        }
        fillRectClipped(stroke, l, t, rr + 1, t + 1, colour);
        if (b != t)
            fillRectClipped(stroke, l, b, rr + 1, b + 1, colour);
        fillRectClipped(stroke, l, t + 1, l + 1, b, colour);
        if (rr != l)
            fillRectClipped(stroke, rr, t + 1, rr + 1, b, colour);
        break;
    }
    case 5: {
        // 64 bits because the square of a radius above 46340 does not fit an int. Pixels exactly
        // on the rim count, and r = 0 still gives one pixel.
        const std::int64_t r2 = std::int64_t{r} * r;
        for (int k = std::max(y0 - r, 0); k <= std::min(y0 + r, h - 1); ++k)
            for (int i = std::max(x0 - r, 0); i <= std::min(x0 + r, w - 1); ++i) {
                const std::int64_t ex = i - x0, ey = k - y0;
                if (ex * ex + ey * ey <= r2)
                    stroke.pixel(i, k) = colour;
            }
        break;
    }
    case 6: {
        const int a = std::abs(dx), b = std::abs(dy);
        // Stops a division by zero below. With a = 4 and b = 2 the strict < 1 leaves three rows of
        // seven pixels, as the extreme points give exactly 1.
        if (a == 0 || b == 0)
            break;
        for (int k = std::max(y0 - b, 0); k < std::min(y0 + b, h); ++k)
            for (int i = std::max(x0 - a, 0); i < std::min(x0 + a, w); ++i) {
                const double fy = static_cast<double>(k - y0) / b, fx = static_cast<double>(i - x0) / a;
                if (fy * fy + fx * fx < 1.0)
                    stroke.pixel(i, k) = colour;
            }
        break;
    }
    case 10:
        drawDashedRect(bitmap, x0, y0, std::clamp(x, 0, std::max(bitmap.width - 1, 0)),
                       std::clamp(y, 0, std::max(bitmap.height - 1, 0)));
        break;
    case 11: {
        // In an empty bitmap the clamp below would get an upper limit under its lower one.
        if (bitmap.isEmpty())
            break;
        x = std::clamp(x, 0, bitmap.width - 1);
        y = std::clamp(y, 0, bitmap.height - 1);
        if (!bitmap.contains(x0, y0)) {
            x0 = x;
            y0 = y;
        }
        if (jumped(x0, y0, x, y))
            bitmap.drawLine(x0, y0, x, y, colour, true);
        else
            bitmap.pixel(x, y) = colour;
        lasso.push_back({x, y});
        x0 = x;
        y0 = y;
        break;
    }
    default: break;
    }
    // The eraser shows eraseSource wherever the stroke went. Pixels are paired by index, so the
    // three bitmaps must share one width for the places to match.
    if (eraseSource) {
        const std::size_t n =
            std::min({stroke.pixels.size(), bitmap.pixels.size(), eraseSource->pixels.size()});
        for (std::size_t i = 0; i < n; ++i)
            if (stroke.pixels[i] != kKeyColour)
                bitmap.pixels[i] = eraseSource->pixels[i];
    } else {
        stroke.drawAt(bitmap, 0, 0);
    }
    recomposeRect();
}

void ShapeComp::finish(bool startMove, int x, int y)
{
    if (moving) {
        bitmap.fill(kKeyColour);
        if (selection)
            selection->drawAt(bitmap, 0, 0);
        if (overlay)
            overlay->drawAt(bitmap, 0, 0);
    } else {
        // Where the pointer holds a finished selection: one at (10, 10) gripped at (13, 12) gives
        // (3, 2).
        grab = QPoint(x - this->x, y - this->y);
        if (finished) {
            // The outline stays hidden while the selection is dragged.
            bitmap.fill(kKeyColour);
            if (selection)
                selection->drawAt(bitmap, 0, 0);
        } else if (mode == 10) {
            x = std::clamp(x, 0, std::max(scene->width - 1, 0));
            y = std::clamp(y, 0, std::max(scene->height - 1, 0));
            const int left = std::min(x, x0), top = std::min(y, y0);
            // Both end pixels belong to the selection: a drag from 3 to 5 is 3 wide.
            const int w = std::max(x, x0) - left + 1, h = std::max(y, y0) - top + 1;
            // Has to precede composeBelow, which cuts out whatever rectangle the component covers
            // at that moment.
            setGeometry(left, top, w, h);
            selection = std::make_unique<devtool::Bmp32>(keyedBitmap(w, h));
            scene->composeBelow(this, *selection);
            overlay = std::make_unique<devtool::Bmp32>(keyedBitmap(w, h));
            overlay->fill(kKeyColour);
            drawDashedRect(*overlay, x0 - left, y0 - top, x - left, y - top);
            // Kept unscaled for stretchSelection, which draws from it each time.
            selectionBase.assign(*selection);
            selection->drawAt(bitmap, 0, 0);
            overlay->drawAt(bitmap, 0, 0);
        } else if (mode == 11) {
            const devtool::Rect box = devtool::pointsBounds(lasso);
            const int minX = box.left, minY = box.top;
            const int w = box.right - box.left, h = box.bottom - box.top;
            setGeometry(minX, minY, w, h);
            selection = std::make_unique<devtool::Bmp32>(keyedBitmap(w, h));
            scene->composeBelow(this, *selection);
            // The mask has the selection's size, so the path is moved to the selection's origin
            // before lassoMask draws it.
            for (devtool::Point& p : lasso) {
                p.x -= minX;
                p.y -= minY;
            }
            lassoMask(*selection);
            selectionBase.assign(*selection);
            selection->drawAt(bitmap, 0, 0);
            if (overlay)
                overlay->drawAt(bitmap, 0, 0);
        }
        moveStart = QPoint(this->x, this->y);
        finished = true;
    }
    recomposeRect();
    // Set last, since the branch at the top needs to know whether this call ends a move.
    moving = startMove;
}

void ShapeComp::lassoMask(devtool::Bmp32& target)
{
    if (!mask) {
        mask = std::make_unique<devtool::Bmp32>();
        mask->drawMode = 2;
        overlay = std::make_unique<devtool::Bmp32>(keyedBitmap(0, 0));
    }
    if (mode != 11)
        return;
    mask->setSize(width, height);
    overlay->setSize(width, height);
    overlay->fill(kKeyColour);
    mask->pixelFn = keepInsideLasso;
    mask->fill(kKeyColour);
    // The polygon and its path open the mask; everything else stays key-coloured and is cut from
    // the target. Drawing the path as well puts the outline's own pixels inside the selection.
    mask->fillPolygon(lasso, 0xFFFFFFFFu);
    drawPath(*mask, 0xFFFFFFFFu, false);
    mask->drawAt(target, 0, 0);
    drawPath(*overlay, 0xFFFFFFFFu, true);
    // The points are spent only after the overlay has used them; the next lasso starts from an
    // empty path.
    lasso.clear();
}

void ShapeComp::drawPath(devtool::Bmp32& target, std::uint32_t c, bool includeEnd) const
{
    target.drawPolygon(lasso, c, includeEnd);
}

bool ShapeComp::hit(int viewX, int viewY) const
{
    const QPoint p = mapper ? mapper(viewX, viewY) : QPoint(viewX, viewY);
    const bool inside = p.x() >= x && p.y() >= y && p.x() < x + width && p.y() < y + height;
    if (mode == 10)
        return inside;
    // Inside the rectangle but outside the loop the selection holds the key colour, so a press
    // there misses.
    if (mode == 11)
        return inside && selection && selection->contains(p.x() - x, p.y() - y) &&
               selection->pixel(p.x() - x, p.y() - y) != kKeyColour;
    return false;
}

void ShapeComp::redraw()
{
    moved = true;
    bitmap.fill(kKeyColour);
    if (selection)
        selection->drawAt(bitmap, 0, 0);
    if (overlay)
        overlay->drawAt(bitmap, 0, 0);
    recomposeRect();
}

void ShapeComp::scrollSelection(int direction)
{
    if (!selection || selection->isEmpty())
        return;
    devtool::Bmp32& s = *selection;
    const int w = s.width, h = s.height;
    switch (direction) {
    case 0:
        // Each loop runs so that a pixel is read before it is overwritten: moving left turns 1 2 3
        // into 2 3 3, while the opposite order would spread the 3 over the whole row.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x + 1 < w; ++x)
                s.pixel(x, y) = s.pixel(x + 1, y);
        break;
    case 1:
        for (int y = 0; y < h; ++y)
            for (int x = w - 1; x > 0; --x)
                s.pixel(x, y) = s.pixel(x - 1, y);
        break;
    case 2:
        for (int y = 0; y + 1 < h; ++y)
            std::copy_n(&s.pixel(0, y + 1), w, &s.pixel(0, y));
        break;
    case 3:
        for (int y = h - 1; y > 0; --y)
            std::copy_n(&s.pixel(0, y - 1), w, &s.pixel(0, y));
        break;
    default: return;
    }
    redraw();
}

void ShapeComp::stretchSelection(int direction)
{
    if (!selection)
        return;
    switch (direction) {
    case 0: ++stretchH; break;
    case 1: --stretchH; break;
    case 2: ++stretchV; break;
    case 3: --stretchV; break;
    default: return;
    }
    devtool::Bmp32& s = *selection;
    const int w = s.width, h = s.height;
    s.fill(kKeyColour);
    devtool::Bmp32 copy = selectionBase;
    copy.pixelFn = nullptr;
    copy.drawMode = 1;
    copy.combineMode = 0;
    copy.stretchFilter = 2;
    const devtool::Rect whole{0, 0, copy.width, copy.height};
    // Drawn from the unscaled base with the running totals, so growing and shrinking again loses
    // no detail. With w = 10, stretchH = 1 maps the picture to -1..11 and stretchH = -1 to 1..9.
    devtool::drawTo(copy, s, {-stretchH, -stretchV, w + stretchH, h + stretchV}, whole);
    if (direction == 1 || direction == 3) {
        // The base's one-pixel border stays around the shrunken picture.
        devtool::Bmp32 border = copy;
        // With the middle cleared to transparent, only the frame is drawn over the smaller
        // picture; at stretchH = -1 it covers the column freed on each side.
        fillRectClipped(border, 1, 1, border.width - 1, border.height - 1, 0x00000000u);
        devtool::drawTo(border, s, {0, 0, w, h}, whole);
    }
    redraw();
}

} // namespace grapheditor
