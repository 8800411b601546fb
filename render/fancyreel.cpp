/*
 * Paints a reel as the visible part of a drum. Setup stretches the symbol band into a long
 * projection and works out which projection line the drum's curve puts on each window line, so
 * that a frame is just copied lines. setPosition shows whole steps from cached frames, while
 * scrollBy renders a fractional position straight into the display. Lamps are painted into a layer
 * of their own and multiplied onto a copy of the frame, followed by shading, win lines and the
 * front picture. The lamp setters rebuild that layer and repaint once setup has succeeded.
 */
#include "render/fancyreel.h"

#include "render/core/argb.h"
#include "render/dibcanvas.h"
#include "render/staticparts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Fills the win-line picture before drawing; pixels still of this colour afterwards become
// transparent, so a line or border of the same colour would vanish too.
constexpr std::uint32_t kKey = 0xFFC9B1D3u;

// A projection line index from a float position, wrapped into [0, n).
std::int32_t lineIndex(double v, std::int32_t n)
{
    if (!std::isfinite(v))
        return 0;
    double f = std::floor(v);
    if (f < 0 || f >= n)
        f -= std::floor(f / n) * n;
    const auto i = static_cast<std::int64_t>(f);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, 0, n - 1));
}

// Turns the picture clockwise: its left column becomes the top row, so the leftmost symbol of a
// lying band ends up at the top.
Img32 quarterTurn(const Img32& in)
{
    Img32 out;
    out.setSize(in.height, in.width, 0);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.pixel(in.height - 1 - y, x) = in.pixel(x, y);
    return out;
}

// The top byte of the result is 0, so the caller supplies the alpha. Dividing by 256 makes even
// white times white 254, not 255.
std::uint32_t productRgb(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((a >> shift) & 0xFF) * ((b >> shift) & 0xFF)) >> 8) << shift;
    return out;
}

// Per-channel product / 256 and saturating sum of all four bytes, unrolled for the per-paint
// passes (the same results as argbModulate and argbAddSat).
inline std::uint32_t modulate(std::uint32_t a, std::uint32_t b)
{
    return ((a >> 24) * (b >> 24) >> 8) << 24 | (((a >> 16) & 0xFF) * ((b >> 16) & 0xFF) >> 8) << 16 |
           (((a >> 8) & 0xFF) * ((b >> 8) & 0xFF) >> 8) << 8 | ((a & 0xFF) * (b & 0xFF) >> 8);
}

inline std::uint32_t addSat(std::uint32_t a, std::uint32_t b)
{
    auto ch = [a, b](int s) {
        return std::min<std::uint32_t>(((a >> s) & 0xFF) + ((b >> s) & 0xFF), 255) << s;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

void stretchOver(const Img32& src, Img32& dst)
{
    src.stretchBlit(0, 0, src.width, src.height, dst, 0, 0, dst.width, dst.height, true, 255);
}

} // namespace

// One limit shared by all reels, returned by reference so that callers can set it. It counts
// stops, and 0 means no limit; scrollBy reads it on each call.
int& fancyReelDragLimit()
{
    static int limit = 0;
    return limit;
}

// Derives everything from the layout in dependency order: band, colours, projection, drum
// geometry, lamp glyphs, step table, then the overlays. Any refusal returns with ready still
// false, which keeps the drawing methods off the half-built state.
bool FancyReelDraw::setup(const tamb::LayoutFancyReel& e)
{
    ready = false;
    width = e.width;
    height = e.height;
    stops = e.stops;
    steps = e.steps;
    stepsPerUpdate = e.stepsPerStop;
    offset = e.offset;
    lineOffset = e.winLineOffset;
    horizontal = e.horizontal;
    reversed = e.reversed;
    lampsShown = e.lampsShown;
    customLamps = e.customLamps;
    mirrored = e.mirrored;
    opaque = e.opaque;
    // The inset is held at zero or above because it trims windows and layers, while the projection
    // below uses the raw value.
    inset = std::max(e.reelWidth, 0);
    filter = std::clamp(e.filter, 0, 6);
    glowLevel = e.mirrorBrightness;
    lampNumber = e.lamps;
    level.fill(255);
    visibleHundredths = 800;
    current = 0;
    moving = false;
    if (!drawableSize(width, height) || stops <= 0 || steps <= 0)
        return false;

    band = Img32::fromBmp(e.bandPicture);
    if (band.isEmpty())
        band.setSize(80, 896, 0xFFFFFFFFu);
    if (!horizontal && band.width > band.height) {
        // An upright reel needs its symbols stacked, so a band that is wider than tall is turned.
        band = quarterTurn(band);
    } else if (horizontal && band.height > band.width) {
        // A horizontal reel given a tall band has its cells moved side by side without turning
        // them, so the symbols stay upright: 80 x 896 with 16 stops becomes 1280 x 56. Rows left
        // over by the division are dropped.
        const int cell = band.height / stops;
        if (cell <= 0 || !drawableSize(static_cast<std::int64_t>(band.width) * stops, cell))
            return false;
        Img32 row;
        row.setSize(band.width * stops, cell, 0);
        for (int i = 0; i < stops; ++i)
            band.copyRect(0, i * cell, band.width, cell, row, i * band.width, 0);
        band = std::move(row);
    }
    lampPicture[0] = Img32::fromBmp(e.lampMask);
    lampPicture[1] = Img32::fromBmp(e.lampMask2);
    lampPicture[2] = Img32::fromBmp(e.lampMask3);

    // Prepare: colours, shading, the projection and the drum geometry.
    if (e.offColour2 >= 0 && e.offColour2 <= 2) {
        const Img32& p = lampPicture[static_cast<std::size_t>(e.offColour2)];
        lampBase = p.isEmpty() ? 0xFFFFFFFFu : p.pixel(0, 0);
    } else {
        lampBase = 0xFF000000u | static_cast<std::uint32_t>(e.setting41 & 0xFF) * 0x010101u;
    }
    shading.setSize(width, height, 0xFFFFFFFFu);
    const Img32 gradient = Img32::fromBmp(e.gradientPicture);
    shadingOn = !gradient.isEmpty();
    if (shadingOn)
        stretchOver(gradient, shading);
    band.forceOpaque();
    if (opaque) {
        // The bottom right pixel names the band's background colour. Its pixels get the unlit lamp
        // colour multiplied in here: a white background under a lamp base of 0x808080 becomes
        // 0x7F7F7F. keyColour is read back afterwards, so lightLamps can recognise those pixels
        // and leave them alone.
        const std::uint32_t k = band.pixel(band.width - 1, band.height - 1);
        const std::uint32_t repl = productRgb(lampBase, k | 0xFF000000u);
        for (std::uint32_t& p : band.pixels)
            if ((p & 0x00FFFFFFu) == (k & 0x00FFFFFFu))
                p = (p & 0xFF000000u) | repl;
        band.forceOpaque();
        keyColour = band.pixel(band.width - 1, band.height - 1);
    }

    // The projection has four lines per band pixel along the direction of travel, which gives the
    // curve and small steps finer positions to choose from.
    const std::int64_t projW = horizontal ? std::int64_t{4} * band.width : width;
    const std::int64_t projH = horizontal ? height : std::int64_t{4} * band.height;
    if (!drawableSize(projW, projH))
        return false;
    const std::int32_t L = static_cast<std::int32_t>(horizontal ? projW : projH);
    const int len = lineCount();

    const float r = static_cast<float>(L) / 3.1415927f;
    const float f = static_cast<float>(std::sin(static_cast<float>(e.reelHeight / r)) * r);
    // The visible span stays at 800, eight stops, unless the layout's height yields a positive
    // half span of no more than half the stops.
    if (f > 0 && f / 100 <= static_cast<float>(stops / 2))
        visibleHundredths = static_cast<int>(f + f);
    // Half the window is the drum radius times the sine of half the visible angle. Eight of 24
    // stops give a half angle of 60 degrees, so a 200-line window has a radius of about 115.5 and
    // a drum 230 lines across.
    const double d = std::sin((visibleHundredths / 100.0) * (std::numbers::pi / stops));
    // A window spanning a whole number of half turns has no drum radius: refuse it.
    if (!std::isfinite(d) || d < kMinSpanSine)
        return false;
    radius = static_cast<float>(len * 0.5 / d);
    const double nd = len / d;
    if (!std::isfinite(radius) || !std::isfinite(nd) || nd > kMaxImageSide)
        return false;
    const int n = static_cast<int>(nd);
    const std::int64_t layerW = horizontal ? n : width - 2 * std::int64_t{inset};
    const std::int64_t layerH = horizontal ? height - 2 * std::int64_t{inset} : n;

    // Everything set-up allocates, checked against the per-renderer budget first.
    const std::int64_t frameBytes = std::int64_t{width} * height * 4;
    const std::int64_t bytes = projW * projH * 4 + frameBytes * (steps + 5) + std::int64_t{steps} * len * 4 +
                               std::max<std::int64_t>(layerW * layerH, 0) * 8 * 4;
    if (bytes > kReelBudgetBytes)
        return false;

    projection.setSize(static_cast<int>(projW), static_cast<int>(projH), e.backgroundColour);
    // A negative value widens the target beyond the window on both sides, and the clip rectangle
    // keeps the drawing inside the projection.
    const int w = e.reelWidth;
    gr32::Rect dst = horizontal ? gr32::Rect{0, w, static_cast<int>(projW), height - w}
                                : gr32::Rect{w, 0, width - w, static_cast<int>(projH)};
    gr32::Rect clip{0, 0, projection.width, projection.height};
    projection.transfer(dst, clip, band, {0, 0, band.width, band.height}, filter, 0, 0, 255);
    outWindow = horizontal ? gr32::Rect{0, inset, width, height - inset}
                           : gr32::Rect{inset, 0, width - inset, height};
    bandLength = L;

    lampLayer.setSize(static_cast<int>(layerW), static_cast<int>(layerH), 0xFF000000u);
    // The window is centred on the drum along the travel. Across it the inset is taken off a layer
    // that is already trimmed: a width of 100 with inset 5 leaves 80 here against 90 in outWindow,
    // and lightLamps maps between the two sizes.
    lampWindow =
        horizontal ? gr32::Rect{(n - width) / 2, inset, (width + n) / 2, static_cast<int>(layerH) - inset}
                   : gr32::Rect{inset, (n - height) / 2, static_cast<int>(layerW) - inset, (height + n) / 2};
    glow.setSize(lampLayer.width, lampLayer.height,
                 0xFF000000u | static_cast<std::uint32_t>(glowLevel & 0xFF) * 0x010101u);

    // Geometry.
    symbolLength = static_cast<float>(L / stops);
    lineOffsets.assign(static_cast<std::size_t>(len), 0.0f);
    for (int i = 0; i < len; ++i) {
        // The angle from the top of the drum, scaled so that half a turn is half the band. Lines
        // near the rim advance faster, which squeezes the symbols there; the centre line lies at
        // 90 degrees, a quarter of the band.
        const double a = std::acos(std::clamp((len * 0.5 - i) / radius, -1.0, 1.0));
        lineOffsets[static_cast<std::size_t>(i)] = static_cast<float>(a / std::numbers::pi * (L * 0.5));
    }
    const int m = n;
    rowEdge.fill(0);
    // Looks for the six edges of the five symbols around the centre. With 224 lines per symbol and
    // no line offset they lie at -560, -336, -112, 112, 336 and 560 from the middle. The max
    // avoids dividing by zero when there are fewer steps than stops.
    double edge = std::trunc(std::trunc(-(2.5 * symbolLength)) -
                             static_cast<double>(lineOffset) * symbolLength / std::max(steps / stops, 1));
    // Walks down the drum and records the first line at or beyond the wanted edge, at most one
    // edge per line. An edge that is not reached keeps the value 0.
    for (int j = 0, found = 0; j <= m && found < 6; ++j) {
        const double half = m * 0.5;
        const double a = half > 0 ? std::acos(std::clamp((half - j) / half, -1.0, 1.0)) : 0.0;
        if (edge <= static_cast<float>((a / std::numbers::pi - 0.5) * (L * 0.5) + 0.5)) {
            rowEdge[static_cast<std::size_t>(found++)] = j;
            edge = std::trunc(symbolLength + edge);
        }
    }
    for (int k = 0; k < 6; ++k) {
        const int a = rowEdge[static_cast<std::size_t>(k)],
                  b = rowEdge[static_cast<std::size_t>((k + 1) % 6)];
        // lampRect is in lamp layer coordinates; outRect is the same row moved so that the drum's
        // centre falls on the window's centre. The five lamp rows use entries 0 to 4, the win
        // lines outRect 1 to 3.
        const int bEnd = k == 5 ? rowEdge[0] : b;
        if (horizontal) {
            lampRect[static_cast<std::size_t>(k)] = {a, 0, bEnd, lampLayer.height};
            outRect[static_cast<std::size_t>(k)] = {(width >> 1) - (m >> 1) + a, inset,
                                                    (width >> 1) - (m >> 1) + bEnd, height - 2 * inset};
        } else {
            lampRect[static_cast<std::size_t>(k)] = {0, a, lampLayer.width, bEnd};
            outRect[static_cast<std::size_t>(k)] = {inset, (height >> 1) - (m >> 1) + a, width - inset,
                                                    (height >> 1) - (m >> 1) + bEnd};
        }
    }
    // Needs lampRect and the lamp pictures, and applies colours that setLampColour stored before
    // set-up.
    for (int i = 0; i < 15; ++i)
        buildGlyph(i);
    stepMap.assign(static_cast<std::size_t>(steps) * len, 0);
    // Taking off a quarter of the band cancels the centre line's own offset, and the added half
    // symbol puts the middle of the first stop on the centre line at step 0.
    const float u0 = symbolLength * 0.5f - stops * symbolLength * 0.25f;
    const float du = static_cast<float>(static_cast<double>(L) / steps);
    float u = u0;
    for (int k = 0; k < steps; ++k) {
        for (int l = 0; l < len; ++l)
            stepMap[static_cast<std::size_t>(k) * len + l] =
                lineIndex(static_cast<float>(lineOffsets[static_cast<std::size_t>(l)] + u + 0.5f), L);
        u += du;
    }

    // Uses outRect, so it has to follow the geometry.
    drawWinLines(e);
    buildLampLayer();

    // Each step's frame is rendered the first time it is shown: rendering them all here would
    // touch steps x width x height fresh pixels before the first one is needed.
    frames.assign(static_cast<std::size_t>(steps), Img32{});

    // The second band picture, when present, is stretched over the whole window; otherwise the
    // extra picture is used at its own size.
    const Img32 frontPicture = Img32::fromBmp(e.secondBand);
    frontScaled = !frontPicture.isEmpty();
    if (frontScaled) {
        front.setSize(width, height, 0);
        frontPicture.stretchBlit(0, 0, frontPicture.width, frontPicture.height, front, 0, 0, width, height,
                                 false, 255);
    } else {
        front = Img32::fromBmp(e.extraPicture);
    }
    // Set before showCurrent, which returns at once while ready is false.
    ready = true;
    showCurrent();
    return true;
}

// Draws win lines and border once into a window-sized overlay that finishFrame lays over the
// picture. A border alone is enough to need the overlay; with neither, winLinesOn stays false.
void FancyReelDraw::drawWinLines(const tamb::LayoutFancyReel& e)
{
    const bool lines = e.winLines != 0 && e.winLineWidth != 0;
    winLinesOn = false;
    if (!lines && e.borderWidth == 0)
        return;
    winLines.setSize(width, height, kKey);
    DibCanvas c(winLines);
    if (!c.isValid())
        return;
    c.penWidth = e.winLineWidth;
    c.penColour = argbToColorRef(e.winLineColour);
    c.brushColour = argbToColorRef(e.borderColour);
    if (lines) {
        const int d = e.numberOffset + e.number;
        for (int i = 0; i < 3; ++i) {
            const gr32::Rect row = outRect[static_cast<std::size_t>(i + 1)];
            const int y0 = horizontal ? row.left : row.top, y1 = horizontal ? row.right : row.bottom;
            // One line marks the middle row, two add the row below it, and three or more add the
            // row above as well.
            const bool centre = i == 1 || (i == 0 && e.winLines >= 3) || (i == 2 && e.winLines >= 2);
            if (centre) {
                const int mid = (y0 + y1) / 2;
                if (horizontal) {
                    c.moveTo(mid, 0);
                    c.lineTo(mid, height);
                } else {
                    c.moveTo(0, mid);
                    c.lineTo(width, mid);
                }
            }
            if (!horizontal && e.winLines > 3) {
                // Diagonals run across neighbouring reels. For d = 0, 1, 2 the falling stroke is
                // in row 0, 1, 2 and the rising one in row 2, 1, 0, so three reels form a cross.
                // Above five lines, d = 4 to 6 carry a second cross that overlaps the one on d = 3
                // to 5.
                const int dm = ((d % 3) + 3) % 3, ei = 2 - i;
                if (i == dm || (e.winLines > 5 && d == i + 4)) {
                    c.moveTo(0, y0 + 2);
                    c.lineTo(width, y1 - 2);
                }
                if (dm == ei || (e.winLines > 5 && 6 - d == i)) {
                    c.moveTo(0, y1 - 2);
                    c.lineTo(width, y0 + 2);
                }
            }
        }
    }
    for (int i = 0; i < e.borderWidth && i < std::min(width, height); ++i)
        c.frameRect(i, i, width - i, height - i);
    c.takeBack();
    c.release();
    // The drawn pixels get full alpha first; then whatever still has the key colour, compared
    // without alpha, is cleared to 0 so that the reel shows through.
    winLines.forceOpaque();
    for (std::uint32_t& p : winLines.pixels)
        if ((p & 0x00FFFFFFu) == (kKey & 0x00FFFFFFu))
            p = 0;
    winLinesOn = true;
}

// Lamps come as three pictures of five rows: i / 5 picks the picture and i % 5 the row it is
// stretched to. A missing picture leaves a transparent glyph. Colour 0xFFFFFF means no tint;
// otherwise channels are scaled, so 200 under a tint of 128 becomes 100.
void FancyReelDraw::buildGlyph(int i)
{
    const gr32::Rect r = lampRect[static_cast<std::size_t>(i % 5)];
    Img32& g = lampGlyph[static_cast<std::size_t>(i)];
    g = Img32{};
    g.setSize(std::max(r.width(), 0), std::max(r.height(), 0), 0);
    const Img32& pic = lampPicture[static_cast<std::size_t>(i / 5)];
    if (g.isEmpty() || pic.isEmpty())
        return;
    stretchOver(pic, g);
    const std::uint32_t c = colour[static_cast<std::size_t>(i)];
    if (c == 0xFFFFFF)
        return;
    const std::uint32_t cr = c >> 16 & 0xFF, cg = c >> 8 & 0xFF, cb = c & 0xFF;
    for (std::uint32_t& p : g.pixels)
        p = (p & 0xFF000000u) | ((p >> 16 & 0xFF) * cr / 255) << 16 | ((p >> 8 & 0xFF) * cg / 255) << 8 |
            (p & 0xFF) * cb / 255;
}

// Starts again from the unlit colour, so a lamp that goes out leaves no trace. Lamps are painted
// in index order, which puts later pictures over earlier ones. Lamp number -1 counts as lit
// whatever the mask says, but level 0 still hides it.
void FancyReelDraw::buildLampLayer()
{
    lampLayer.fillRect(0, 0, lampLayer.width, lampLayer.height, lampBase);
    for (int i = 0; i < 15; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const bool on = ((litMask >> i) & 1) != 0 || lampNumber[ui] == -1;
        if (!on || level[ui] == 0)
            continue;
        const Img32& g = lampGlyph[ui];
        const gr32::Rect r = lampRect[static_cast<std::size_t>(i % 5)];
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                if (!lampLayer.contains(r.left + x, r.top + y))
                    continue;
                std::uint32_t& dst = lampLayer.pixel(r.left + x, r.top + y);
                const std::uint32_t s = g.pixel(x, y);
                if (level[ui] >= 255) {
                    drawOverArgb(s, dst);
                } else {
                    // The weight combines lamp level and pixel alpha: level 128 with alpha 255
                    // gives 128, while alpha 0 gives 0 and the pixel is skipped.
                    const int w = level[ui] * (static_cast<int>(s >> 24) + 1);
                    if ((w >> 8) != 0)
                        dst = blendArgb(s, dst, w >> 8);
                }
            }
        }
    }
}

// Copies one projection row, or column for a horizontal reel, per window line. The indices are not
// checked here, so they must lie within the projection, as those from lineIndex do.
void FancyReelDraw::renderLines(Img32& target, const std::int32_t* lines) const
{
    const int len = lineCount();
    if (horizontal) {
        const int rows = std::min(target.height, projection.height);
        for (int l = 0; l < len; ++l)
            for (int y = 0; y < rows; ++y)
                target.pixel(l, y) = projection.pixel(lines[l], y);
    } else {
        const int cols = std::min(target.width, projection.width);
        for (int l = 0; l < len; ++l)
            std::copy_n(projection.pixels.data() + static_cast<std::size_t>(lines[l]) * projection.width,
                        cols, target.pixels.data() + static_cast<std::size_t>(l) * target.width);
    }
}

// The shading is read by the target's own pixel index, so the target must have the window's size.
// Win lines go on afterwards and are not darkened by it.
void FancyReelDraw::finishFrame(Img32& target) const
{
    if (shadingOn) {
        for (std::size_t i = 0; i < target.pixels.size(); ++i) {
            std::uint32_t& p = target.pixels[i];
            const std::uint32_t s = shading.pixels[i];
            p = ((p >> 24) != 0 && (s >> 24) != 0) ? modulate(p, s) : p;
        }
    }
    if (winLinesOn)
        target.composite(winLines, 0, 0, false, false);
}

// Multiplies the lamp layer onto a rendered frame, adds the mirror glow, then finishes with
// shading and win lines. It changes the target in place, so it must run once on a fresh frame and
// not on a cached one.
void FancyReelDraw::lightLamps(Img32& target) const
{
    const int ow = outWindow.width(), oh = outWindow.height();
    const int lw = lampWindow.width(), lh = lampWindow.height();
    if (ow > 0 && oh > 0 && lw > 0 && lh > 0) {
        const bool same = ow == lw && oh == lh;
        // Nearest-neighbour map from the output window into the lamp layer, once per call.
        std::vector<int> lampCol(static_cast<std::size_t>(ow));
        for (int x = 0; x < ow; ++x)
            lampCol[static_cast<std::size_t>(x)] =
                lampWindow.left + static_cast<int>(static_cast<std::int64_t>(x) * lw / ow);
        // The glow is one grey throughout, so stretching it adds the same value everywhere.
        const bool glowOn = mirrored && !glow.isEmpty();
        const std::uint32_t g = glowOn ? glow.pixels[0] : 0;
        // The columns that land inside both the output and the lamp layer (the map is monotonic).
        int xFirst = 0, xEnd = ow;
        while (xFirst < xEnd &&
               (outWindow.left + xFirst < 0 || lampCol[static_cast<std::size_t>(xFirst)] < 0))
            ++xFirst;
        while (xEnd > xFirst && (outWindow.left + xEnd - 1 >= target.width ||
                                 lampCol[static_cast<std::size_t>(xEnd - 1)] >= lampLayer.width))
            --xEnd;
        // Pixels of the key colour already carry the unlit lamp colour from setup; multiplying
        // them again would darken them twice.
        const bool keyed = opaque && same;
        const bool direct = lw == ow;
        for (int y = 0; y < oh; ++y) {
            const int ty = outWindow.top + y;
            const int sy = lampWindow.top + static_cast<int>(static_cast<std::int64_t>(y) * lh / oh);
            if (ty < 0 || ty >= target.height || sy < 0 || sy >= lampLayer.height)
                continue;
            const std::uint32_t* lampRow =
                lampLayer.pixels.data() + static_cast<std::size_t>(sy) * lampLayer.width;
            std::uint32_t* row =
                target.pixels.data() + static_cast<std::size_t>(ty) * target.width + outWindow.left;
            for (int x = xFirst; x < xEnd; ++x) {
                std::uint32_t p = row[x];
                const std::uint32_t l =
                    direct ? lampRow[lampWindow.left + x] : lampRow[lampCol[static_cast<std::size_t>(x)]];
                const std::uint32_t m = modulate(l, p);
                if (keyed)
                    p = p != keyColour ? (0xFF000000u | (m & 0x00FFFFFFu)) : p;
                else
                    p = ((p >> 24) != 0 && (l >> 24) != 0) ? m : p;
                if (glowOn)
                    p = (addSat(p, g) & 0x00FFFFFFu) | ((p | g) & 0xFF000000u);
                row[x] = p;
            }
        }
    }
    finishFrame(target);
}

void FancyReelDraw::drawFront(Img32& target) const
{
    if (frontHidden || front.isEmpty())
        return;
    target.composite(front, 0, 0, false, false);
}

void FancyReelDraw::showCurrent()
{
    if (!ready)
        return;
    // Works on a copy, because the lamps and the front picture must not be burnt into the cached
    // frame.
    display = frame(current);
    if (lampsShown)
        lightLamps(display);
    drawFront(display);
}

// Builds the frame of step k, which must lie in [0, steps), on first use and keeps it. With lamps
// shown it is stored without shading and win lines, since lightLamps adds those after the lamps.
const Img32& FancyReelDraw::frame(int k)
{
    Img32& fr = frames[static_cast<std::size_t>(k)];
    if (fr.isEmpty()) {
        fr.setSize(width, height, 0);
        renderLines(fr, stepMap.data() + static_cast<std::size_t>(k) * lineCount());
        if (!lampsShown)
            finishFrame(fr);
    }
    return fr;
}

void FancyReelDraw::setPosition(int p)
{
    if (!ready)
        return;
    const std::int64_t n = steps;
    std::int64_t c = wrapReelStep(p, n);
    if (reversed)
        c = wrapReelStep(-c, n);
    // The machine's position is turned round for a reversed reel before the offsets are added: of
    // 96 steps, 10 becomes 86, and an offset of 2 makes it 88.
    const auto k =
        static_cast<std::int32_t>(wrapReelStep(static_cast<std::int64_t>(lineOffset) + offset + c, n));
    // After a drag the display shows a fractional position, so even an unchanged step has to go
    // on.
    if (k == current && !moving)
        return;
    moving = false;
    current = k;
    // The step is recorded in any case, but the display follows at multiples of stepsPerUpdate:
    // with 4, step 5 leaves the picture and step 8 renews it. With 0 nothing is redrawn here.
    if (stepsPerUpdate != 0 && k % stepsPerUpdate == 0)
        showCurrent();
}

// Shows the reel x steps away from the current step, fractions included. current is not changed,
// so successive calls do not add up; they all count from the last set position.
void FancyReelDraw::scrollBy(float x)
{
    if (!ready)
        return;
    moving = x != 0.0f; // NaN compares unequal, so it counts as moving
    const int limit = fancyReelDragLimit();
    if (limit != 0) {
        // The limit is converted from stops to steps: 96 steps, 16 stops and a limit of 2 allow 12
        // steps either way.
        const float d = static_cast<float>(static_cast<double>(steps) / stops * limit);
        if (x < -d)
            x = -d;
        if (x > d)
            x = d;
    }
    double e = reversed ? current - static_cast<double>(x) : current + static_cast<double>(x);
    // A NaN passes both comparisons above and is caught here, falling back to the current step.
    if (!std::isfinite(e))
        e = current;
    e -= std::floor(e / steps) * steps;
    if (e >= steps || e < 0)
        e = 0;
    const int len = lineCount();
    // Uses the same start offset as stepMap, so a whole step lands on practically the same lines
    // as its cached frame.
    const float c = static_cast<float>(static_cast<float>(static_cast<double>(bandLength) / steps * e) +
                                       (symbolLength * 0.5f - stops * symbolLength * 0.25f));
    std::vector<std::int32_t> lines(static_cast<std::size_t>(len));
    for (int l = 0; l < len; ++l)
        lines[static_cast<std::size_t>(l)] =
            lineIndex(static_cast<double>(lineOffsets[static_cast<std::size_t>(l)]) + c + 0.5, bandLength);
    display.setSize(width, height, 0);
    renderLines(display, lines.data());
    if (lampsShown)
        lightLamps(display);
    else
        finishFrame(display);
    drawFront(display);
}

// On a reversed reel the rows swap within their group of five: 0 with 4, 5 with 9, 10 with 14.
// Custom lamps keep their numbering.
int FancyReelDraw::mirrorLamp(int i) const
{
    if (!reversed || customLamps)
        return i;
    return i < 5 ? 4 - i : i < 10 ? 14 - i : 24 - i;
}

void FancyReelDraw::setLamp(int i, bool on, int lvl)
{
    if (!ready || i < 0 || i > 14)
        return;
    i = mirrorLamp(i);
    // The level is stored even when the lamp is switched off; the mask alone decides whether it is
    // lit.
    level[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(lvl, 0, 255));
    litMask = on ? (litMask | 1u << i) : (litMask & ~(1u << i));
    buildLampLayer();
    showCurrent();
}

void FancyReelDraw::setLampColour(int i, std::uint32_t rgb)
{
    if (i < 0 || i > 14)
        return;
    i = mirrorLamp(i);
    rgb &= 0x00FFFFFFu;
    if (colour[static_cast<std::size_t>(i)] == rgb)
        return;
    colour[static_cast<std::size_t>(i)] = rgb;
    // The colour is kept even before set-up, which builds the glyphs with it. Afterwards just this
    // glyph is remade, but the layer is rebuilt whole because lamps can overlap.
    if (!ready)
        return;
    buildGlyph(i);
    buildLampLayer();
    showCurrent();
}
