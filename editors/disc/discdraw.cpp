/*
 * Draws a reel disc from a band of symbols, together with a covering overlay that has openings in
 * it. resize comes first, since it sizes the bitmaps and sets the centre the geometry rests on.
 * drawBand then paints the plain disc and, stop by stop, marks a wedge in the mask, draws one
 * symbol onto a working copy of the disc, turns that copy and takes the marked pixels into the
 * accumulator, which becomes the disc image. The mask, its box and the angle are shared state: the
 * overlay drawing reuses the mask, and the manual turning continues from the angle and working
 * copy that were left behind. Finished pictures leave through callbacks.
 */
#include "editors/disc/discdraw.h"

#include "render/core/argb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tooldisc {

namespace {

constexpr double kDiscPi = std::numbers::pi;

inline int discTrunc(float v)
{
    // The cast cuts towards zero: 2.9 becomes 2 and -0.5 becomes 0.
    return static_cast<int>(v);
}

} // namespace

DiscDrawing::DiscDrawing()
{
    discImage.drawMode = 1;
    overlayImage.drawMode = 1;
    circle.drawMode = 1;
}

// Angles run clockwise from the top. With the centre at (100, 100), 0 gives (100, 0) and a quarter
// turn gives (200, 100). Unequal sides put the points on an ellipse.
DiscPoint DiscDrawing::pointAt(double radians) const
{
    return {static_cast<float>(centreX + centreX * std::sin(radians)),
            static_cast<float>(centreY - centreY * std::cos(radians))};
}

void DiscDrawing::resize(int w, int h, bool forComponent)
{
    // Checked before anything is changed, so a refused size leaves the previous drawing intact.
    if (w < 1 || h < 1 || w > kDiscMaxSide || h > kDiscMaxSide)
        throw Raise{
            QStringLiteral("A disc reel of %1 x %2 pixels cannot be drawn: each side must be 1 to %3.")
                .arg(w)
                .arg(h)
                .arg(kDiscMaxSide)};
    width = w;
    height = h;
    for (Bitmap32* b : {&discImage, &overlayImage}) {
        b->setSize(w, h);
        b->drawMode = 1;
        b->clear(0);
    }
    rotation.source = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    rotation.prepared = false;
    angle = 0;
    if (forComponent)
        overlayArgb = 0xFFC9B1D3;
    componentMode = forComponent;
    for (Bitmap32* b : {&mask, &accumulator, &circle, &rotated})
        b->setSize(w, h);
    maskBox = kWholeMask;
    // Integer halves put the centre on a whole pixel: a width of 201 gives 100.
    centreX = static_cast<float>(w / 2);
    centreY = static_cast<float>(h / 2);
}

float DiscDrawing::wedgeAngle() const
{
    // Sixteen stops give 22.5 degrees, about 0.393 radians. Zero stops raise an error here, which
    // segmentMask and pieWindow rely on before they use the angle.
    const int stops = stopsOrDefault();
    if (stops == 0)
        throw Raise{QStringLiteral("Floating point division by zero")};
    // A whole turn shared by every stop, odd counts included, so the wedges meet the pieces that
    // drawBand turns by 360 / stops degrees each.
    return static_cast<float>(2 * kDiscPi / stops);
}

void DiscDrawing::drawCircle()
{
    const int r = settings.radius.value_or(0) + 1;
    // With radius 100, draw height 30 and edge offset 5, r is 101 and inner is 67: distances up to
    // 67 take the inner colour, those below 101 the outer one. The outside test comes first, so an
    // inner radius beyond r cannot paint past the disc.
    const int inner = r - settings.drawHeight - settings.edgeOffset + 1;
    const std::uint32_t innerArgb = discOpaqueArgb(settings.innerColour);
    const std::uint32_t outerArgb = discOpaqueArgb(settings.outerColour);
    for (int y = 0; y < circle.height; ++y)
        for (int x = 0; x < circle.width; ++x) {
            const double d = std::hypot(static_cast<double>(x) - centreX, static_cast<double>(y) - centreY);
            circle.pixel(x, y) = d >= r ? kDiscOutside : d <= inner ? innerArgb : outerArgb;
        }
    copyBitmap(discImage, circle);
    if (discChanged)
        discChanged();
}

void DiscDrawing::segmentMask(int index)
{
    const int off = settings.lampOffset.value_or(0);
    const float seg = wedgeAngle();
    const int stops = stopsOrDefault();
    const float r = static_cast<float>(settings.radius.value_or(0) + 1);
    mask.clear(0);
    // The far edge of the wedge: lamp offset plus half a wedge plus index wedges. With 16 stops
    // and no offset, index 0 spans -11.25 to 11.25 degrees, so its middle, kept as the pivot, is
    // at the top; index 4 is centred on 90 degrees.
    const float a = static_cast<float>(static_cast<float>(off * kDiscPi / 180 + kDiscPi / stops) +
                                       static_cast<double>(index) * seg);
    pieStart = pointAt(a);
    pieEnd = pointAt(static_cast<float>(a - seg));
    pivot = pointAt(static_cast<float>(a - seg / 2));
    // fillPie also receives maskBox, the area to which rotateSegment later limits its clearing and
    // copying.
    fillPie(mask, kDiscMaskMarker, discTrunc(centreX - r), discTrunc(centreY - r), discTrunc(r + centreX),
            discTrunc(r + centreY), discTrunc(pieStart.x), discTrunc(pieStart.y), discTrunc(pieEnd.x),
            discTrunc(pieEnd.y), &maskBox);
}

void DiscDrawing::pieWindow(int position, int radius)
{
    const float seg = wedgeAngle();
    const float b = static_cast<float>(radius + 1);
    const int pw = settings.pieWidth.value_or(0);
    // Half the opening in radians, laid off on both sides of the stop's middle: a pie width of 30
    // reaches 15 degrees each way.
    const float m = pw != 0 ? static_cast<float>(pw * 0.5 * kDiscPi / 180) : 0.0f;
    mask.clear(0);
    const float a = static_cast<float>(static_cast<double>(seg) * position);
    pieStart = pointAt(static_cast<float>(a + m));
    pieEnd = pointAt(static_cast<float>(a - m));
    fillPie(mask, kDiscMaskMarker, discTrunc(centreX - b), discTrunc(centreY - b), discTrunc(b + centreX),
            discTrunc(b + centreY), discTrunc(pieStart.x), discTrunc(pieStart.y), discTrunc(pieEnd.x),
            discTrunc(pieEnd.y));
    // No box was requested from fillPie, so the one of an earlier wedge must not stay in force.
    maskBox = kWholeMask;
}

// Writes value over whatever the mask holds, so 0 cuts a hole into an area marked before. The
// comparison is strict: a radius of 0 or less touches nothing.
void DiscDrawing::markDisc(int radius, std::uint32_t value)
{
    const int w = std::min(width, mask.width), h = std::min(height, mask.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(static_cast<double>(x) - centreX, static_cast<double>(y) - centreY) < radius)
                mask.pixel(x, y) = value;
    maskBox = kWholeMask;
}

void DiscDrawing::drawOverlay()
{
    const int stops = stopsOrDefault();
    // Half the stops is half a turn, so without fromTop the window lies at the bottom: stop 8 of
    // 16 is at 180 degrees.
    const int position = settings.fromTop ? 0 : stops / 2;
    overlayArgb = discOpaqueArgb(settings.overlayColour);
    mask.clear(0);
    if (settings.pie)
        pieWindow(position, settings.outerRadius);
    else
        markDisc(settings.outerRadius, kDiscMaskMarker);
    // Has to follow the outer marking: it removes the marks near the centre, so that part stays
    // covered by the overlay colour.
    if (settings.includeInner || settings.pie)
        markDisc(settings.innerRadius, 0);
    // Marked pixels become the transparent opening and the rest the overlay colour. The mask
    // itself turns into the picture here, so a wedge marked earlier is lost and select must mark
    // it again before rotateStep.
    for (std::uint32_t& p : mask.pixels)
        p = p == kDiscMaskMarker ? 0 : overlayArgb;
    maskBox = kWholeMask;
    copyBitmap(overlayImage, mask);
    overlayImage.drawMode = 1;
    if (overlayChanged)
        overlayChanged();
    if (componentMode)
        applyOverlayEnabled = true;
}

void DiscDrawing::rotateSegment(float x, float y)
{
    // The box is cut to the bitmaps indexed below, because the loops write to their pixels without
    // further checks. An empty box leaves the accumulator unchanged.
    const IntRect box{
        std::max(maskBox.left, 0), std::max(maskBox.top, 0),
        std::min({maskBox.right, width, mask.width, rotated.width, accumulator.width}),
        std::min({maskBox.bottom, std::max(height, 0), mask.height, rotated.height, accumulator.height})};
    for (int y = box.top; y < box.bottom; ++y)
        std::fill_n(rotated.pixels.begin() + static_cast<std::ptrdiff_t>(y) * rotated.width + box.left,
                    std::max(box.right - box.left, 0), 0u);
    // Moving the pivot to the origin, turning and moving back keeps the point (x, y) in place;
    // turning alone would swing the picture around the top-left corner.
    rotation.reset();
    const bool moved = x != 0 || y != 0;
    if (moved)
        rotation.translate(-x, -y);
    rotation.rotate(angle);
    if (moved)
        rotation.translate(x, y);
    // Only where the mask is marked is the turned picture taken, so nothing outside its box is
    // cleared or drawn.
    drawAffine(rotated, work, rotation, &box);
    // Marked pixels are replaced, not blended. The picture is turned afresh from work by the total
    // angle each time, so repeated steps do not blur it further.
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * mask.width + x;
            if (mask.pixels[k] == kDiscMaskMarker)
                accumulator.pixels[static_cast<std::size_t>(y) * accumulator.width + x] =
                    rotated.pixels[static_cast<std::size_t>(y) * rotated.width + x];
        }
}

void DiscDrawing::taperStrip(Bitmap32& dst, const Bitmap32& src, int taperPercent) const
{
    const float w = static_cast<float>(src.width), h = static_cast<float>(src.height);
    if (h == 0)
        divideChecked(w * 0.5, 0);
    const float step = static_cast<float>((w * 0.5 / h) * (taperPercent / 100.0));
    Bitmap32 temp;
    temp.setSize(src.width, src.height);
    temp.drawMode = 1;
    dst.setSize(src.width, src.height);
    float left = 0, right = w;
    for (int n = src.height; n >= 0; --n) {
        // A round draws only rows n - 1 to n + 2 (its quadrilateral's bounds), so only those are
        // cleared and combined.
        const int rowFirst = std::max(n - 1, 0), rowEnd = std::min(n + 3, src.height);
        const std::size_t kFirst = static_cast<std::size_t>(std::max(rowFirst, 0)) * src.width;
        const std::size_t kEnd = static_cast<std::size_t>(std::max(rowEnd, rowFirst)) * src.width;
        std::fill(temp.pixels.begin() + static_cast<std::ptrdiff_t>(kFirst),
                  temp.pixels.begin() + static_cast<std::ptrdiff_t>(kEnd), 0u);
        ProjectiveTransform t;
        const float fn = static_cast<float>(n);
        t.source = {0, fn, w, fn + 1};
        const float xs[4] = {left, right, right, left};
        const float ys[4] = {fn, fn, fn + 1, fn + 1};
        std::copy(xs, xs + 4, t.x);
        std::copy(ys, ys + 4, t.y);
        drawProjective(temp, src, t);
        left = static_cast<float>(left + step);
        right = static_cast<float>(right - step);
        // Neighbouring rounds overlap, so their rows are combined by alpha: empty pixels leave dst
        // alone, opaque ones replace it, and partly covered edges blend.
        for (std::size_t k = kFirst; k < kEnd; ++k) {
            const std::uint32_t c = temp.pixels[k];
            const int alpha = static_cast<int>(c >> 24);
            if (alpha == 0)
                continue;
            dst.pixels[k] = alpha == 255 ? c : blendArgb(c, dst.pixels[k], alpha);
        }
    }
}

void DiscDrawing::drawBand()
{
    const int stops = stopsOrDefault();
    if (stops == 0)
        throw Raise{QStringLiteral("Division by zero")};
    // Whole rows per symbol: a band 803 high with 16 stops gives 50, and the last 3 rows are not
    // used.
    const int pieceHeight = bandImage.height / stops;
    const float segDeg = static_cast<float>(360.0 / stops);
    const int dw = settings.drawWidth, dh = settings.drawHeight, eo = settings.edgeOffset;
    // The band position counts from 1 and pos from 0.
    int pos = settings.bandPosition - 1;
    const int r = settings.radius ? *settings.radius : discTrunc(centreX);
    // The lower edge of the disc, taken from the width: 200 wide with centre 100 and radius 90
    // gives 190.
    const int g = discTrunc(static_cast<float>(width - (centreX - r)));
    const int dir = settings.clockwise ? 1 : -1;
    const int start = settings.fromTop ? 0 : stops / 2;
    const int taper = settings.taper.value_or(9);

    Bitmap32 source;
    // A vertical band is turned a quarter counter-clockwise, its top-right pixel landing at the
    // top left, so its symbols lie side by side along x.
    if (settings.vertical) {
        if (!bandImage.isEmpty()) {
            source.setSize(bandImage.height, bandImage.width);
            for (int y = 0; y < bandImage.height; ++y)
                for (int x = 0; x < bandImage.width; ++x)
                    source.pixel(y, bandImage.width - 1 - x) = bandImage.pixel(x, y);
        }
    } else {
        copyBitmap(source, bandImage);
    }

    drawCircle();
    angle = 0;
    // Starts from the plain disc, so pixels that no wedge covers keep the disc's colours.
    copyBitmap(accumulator, circle);

    const int x0 = discTrunc(centreX - dw), x1 = discTrunc(centreX + dw);
    // With edge offset 5, draw height 30 and g 190, the strip covers rows 5 to 30 at the top or
    // 160 to 185 at the bottom, 25 high either way. The test is on start, not fromTop: a single
    // stop has start 0 and goes to the top, where its wedge is.
    const int y0 = start == 0 ? eo : g - dh;
    const int y1 = start == 0 ? dh : g - eo;
    Bitmap32 strip;
    strip.setSize(x1 - x0, y1 - y0);

    for (int i = 0; i < stops; ++i) {
        // Mask and angle advance together: round i marks wedge start + i while the picture is
        // turned by -i x 360 / stops, which is -67.5 degrees in round 3 of 16.
        segmentMask(start + i);
        // A fresh copy of the disc each round, so the previous symbol does not show through.
        copyBitmap(work, circle);
        const gr32::Rect piece =
            settings.vertical ? gr32::Rect{pos * pieceHeight, 0, (pos + 1) * pieceHeight, source.height}
                              : gr32::Rect{0, pos * pieceHeight, source.width, (pos + 1) * pieceHeight};
        if (!source.isEmpty() && !strip.isEmpty() && !piece.isEmpty()) {
            // Catches a band position outside the band: position 0 makes pos -1 and the piece
            // starts at a negative coordinate.
            if (piece.left < 0 || piece.right > source.width || piece.top < 0 || piece.bottom > source.height)
                throw Raise{QStringLiteral("Source rectangle is invalid")};
            gr32::Rect clip{0, 0, strip.width, strip.height};
            strip.transfer({0, 0, strip.width, strip.height}, clip, source, piece, source.stretchFilter,
                           source.drawMode, 0, source.masterAlpha);
        }
        Bitmap32 tapered;
        if (taper != 0)
            taperStrip(tapered, strip, taper);
        else
            copyBitmap(tapered, strip);
        drawRect(tapered, work, {x0, y0, x1, y1}, {0, 0, tapered.width, tapered.height});
        rotateSegment(centreX, centreY);
        angle = static_cast<float>(angle - segDeg);
        // Adding stops keeps the remainder from going negative: from 0 a step of -1 leads to 15
        // with 16 stops.
        pos = (pos + dir + stops) % stops;
    }

    copyBitmap(discImage, accumulator);
    if (discChanged)
        discChanged();
    // Comes after the wedges because it overwrites the mask they are cut with.
    drawOverlay();
    applyDiscEnabled = true;
    applyOverlayEnabled = true;
}

void DiscDrawing::takeBand(const Img32* loaded)
{
    // A null image keeps the band already held; the filter and the two colours are set again all
    // the same.
    if (loaded) {
        bandImage.width = loaded->width;
        bandImage.height = loaded->height;
        bandImage.pixels = loaded->pixels;
    }
    bandImage.stretchFilter = 5;
    if (!bandImage.isEmpty()) {
        // The disc's colours follow the band's left edge: bottom pixel for the outer ring, top
        // pixel for the inner disc.
        settings.outerColour = discColourRefOf(bandImage.pixel(0, bandImage.height - 1));
        settings.innerColour = discColourRefOf(bandImage.pixel(0, 0));
    }
}

// Lamp numbers count from 1, and without one the first wedge is taken. This also sets the pivot
// that rotateStep can turn about.
void DiscDrawing::select()
{
    segmentMask(settings.lampNumber ? *settings.lampNumber - 1 : 0);
}

void DiscDrawing::rotateStep(int direction, bool aboutPivot)
{
    // Half a degree per step, added to the running angle; drawBand leaves that at about -360, a
    // full turn, so the first step starts from the upright picture.
    angle = static_cast<float>(angle + 0.5 * direction);
    if (aboutPivot)
        rotateSegment(pivot.x, pivot.y);
    else
        rotateSegment(centreX, centreY);
    // Without this the turned segment would stay in the accumulator, unseen until the next draw.
    copyBitmap(discImage, accumulator);
    if (discChanged)
        discChanged();
}

void DiscDrawing::applyDisc()
{
    // The image is stored before the listener is told. Outside component mode nothing is handed
    // over and just the flag is cleared.
    if (componentMode) {
        if (storeImage)
            storeImage(0, discImage);
        if (applied)
            applied(0, discImage);
    }
    applyDiscEnabled = false;
}

void DiscDrawing::applyOverlay()
{
    // Same order as in applyDisc, with index 1 marking the overlay where the disc uses 0.
    if (componentMode) {
        if (storeImage)
            storeImage(1, overlayImage);
        if (applied)
            applied(1, overlayImage);
    }
    applyOverlayEnabled = false;
}

} // namespace tooldisc
