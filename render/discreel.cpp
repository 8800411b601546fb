/*
 * Renders a turning disc as stacked layers: the disc picture rotated to the requested step, tinted
 * by a layer of lamp segments, then covered by an overlay and a front picture. setup() scales the
 * pictures and cuts the lamp segments into glyph slots; until it succeeds, setReelLamp(),
 * setSmoothPosition() and image() change nothing. setReelLamp() only repaints lampLayer, which
 * image() reads afresh on each request, so a lamp change needs no new rotation. Rotated frames are
 * kept per step, while setSmoothPosition() prepares one in-between frame that image() uses for the
 * matching position.
 */
#include "render/discreel.h"

#include "render/core/argb.h"
#include "render/dibcanvas.h"
#include "render/staticparts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// An overlay pixel of exactly this value clears the output pixel in image() instead of being drawn
// over it, so the disc and lamps do not show there.
constexpr std::uint32_t kOverlayHole = 0xFFC9B1D3u;

// The picture sampled at width x height by integer scaling.
void sampleInto(const Img32& pic, Img32& out, bool over)
{
    for (int y = 0; y < out.height; ++y) {
        // The product is taken in 64 bits, and since y < out.height the result stays below
        // pic.height. With a picture 100 high and an output 50 high, row 49 reads row 98.
        const int sy = static_cast<int>(static_cast<std::int64_t>(y) * pic.height / out.height);
        for (int x = 0; x < out.width; ++x) {
            const int sx = static_cast<int>(static_cast<std::int64_t>(x) * pic.width / out.width);
            if (over)
                drawOverArgb(pic.pixel(sx, sy), out.pixel(x, y));
            else
                out.pixel(x, y) = pic.pixel(sx, sy);
        }
    }
}

int toInt(double v)
{
    // Converting a double outside int's range is undefined, so the value is limited first;
    // pictures are far smaller than the limit.
    return static_cast<int>(std::clamp(v, -1e8, 1e8));
}

} // namespace

// Returns false, with ready still false, when the size is not drawable or the frames would exceed
// the memory budget. A missing disc picture is not a failure: the reel still shows its overlay and
// front, but has no lamp segments.
bool DiscReelDraw::setup(const tamb::LayoutReelVariant& e)
{
    ready = false;
    width = e.width;
    height = e.height;
    steps = e.steps < 1 ? 96 : e.steps;
    lampStops = e.lampStops < 1 ? 12 : e.lampStops;
    offsetDeg = e.offset;
    lampOffset = e.lampOffset;
    reversed = e.reversed;
    lampsShown = e.lampsShown;
    lampNumber = e.lamps;
    // Glyphs, lit flags and levels are cleared together, because setReelLamp() works out its
    // blends from what it believes lampLayer already shows.
    for (Glyph& g : glyph)
        g = Glyph{};
    slotLit.fill(0);
    shownLevel.fill(0);
    smoothActive = false;
    stepFrames.clear();
    // Every step frame may be made: their total is checked before any is allocated.
    if (!drawableSize(width, height) ||
        std::int64_t{width} * height * 4 * (std::int64_t{steps} + 6) > kReelBudgetBytes)
        return false;
    // The frames start empty; image() takes an empty entry as "not made yet" and rotates the disc
    // into it on first use.
    stepFrames.assign(static_cast<std::size_t>(steps), Img32{});
    output.setSize(width, height, 0);
    ready = true;

    disc = Img32{};
    const Img32 picture = Img32::fromBmp(e.discPicture);
    if (!picture.isEmpty()) {
        disc.setSize(width, height, 0);
        sampleInto(picture, disc, false);
    }
    // Overlay and lamp layer get exactly the output's size, even without a picture, because
    // image() walks their pixels with one shared index.
    overlay.setSize(width, height, 0);
    const Img32 over = Img32::fromBmp(e.overlayPicture);
    if (!over.isEmpty())
        sampleInto(over, overlay, true);
    // The front picture keeps its own size and is placed at the top-left corner; image() limits
    // its loops to the part both have.
    front = Img32::fromBmp(e.extraPicture);
    lampLayer.setSize(width, height, 0);
    if (disc.isEmpty())
        return true;

    const Img32 mask = Img32::fromBmp(e.lampMask);
    const Img32 mask1 = Img32::fromBmp(e.lampMask1);
    const Img32 mask2 = Img32::fromBmp(e.lampMask2);
    const Img32 mask3 = Img32::fromBmp(e.lampMask3);
    if (!mask.isEmpty()) {
        // The mask's top-left pixel supplies the colour of unlit lamps, which fills the whole
        // layer here and later colours each glyph's unlit frame.
        lampOffColour = mask.pixel(0, 0);
        lampLayer.fillRect(0, 0, width, height, lampOffColour | 0xFF000000u);
    }
    if (e.outerHigh != 0)
        buildRing(0, e.outerHigh, e.outerLow, e.outerLampSize, mask, mask1, e.lampGap);
    // The inner ring's slots follow the outer ring's, starting at lampStops. Two rings therefore
    // fit the 32 slots only up to 16 lamps each.
    if (e.innerHigh != 0 && lampStops <= 16)
        buildRing(1, e.innerHigh, e.innerLow, e.innerLampSize, mask2, mask3, e.lampGap);
    const std::int64_t d = lampStops;
    // Counts the slots that can be in use: 12 lamps per ring give 24, 16 give 32, while 20 give
    // only 20 because there is no inner ring.
    const std::int64_t n = (2 * d == 32 || 2 * d <= 30) ? 2 * d : d;
    for (int s = 0; s < std::min<std::int64_t>(32, n); ++s)
        if (glyph[static_cast<std::size_t>(s)].present)
            drawGlyphFrame(s, 0, 255);
    return true;
}

// Draws each lamp's ring segment on a blank canvas, pastes the lamp picture into it and stores the
// visible pixels as a glyph. A lamp whose picture is empty leaves no visible pixels, so its slot
// stays absent and setReelLamp() ignores it.
void DiscReelDraw::buildRing(int ring, int outer, int inner, int c, const Img32& primary,
                             const Img32& secondary, bool gap)
{
    const int d = lampStops;
    const int cx = (width - 1) / 2, cy = (height - 1) / 2;
    const double a = std::numbers::pi / std::max(d / 2, 1);
    // Angles run clockwise from the top. Segment i spans t - a to t, and the extra half pitch
    // centres it on its lamp: with 12 lamps and no offset, a is 30 degrees and segment 0 runs from
    // -15 to 15.
    const double t0 = lampOffset * std::numbers::pi / 180.0 + std::numbers::pi / d;
    const std::uint32_t segment = ring == 0 ? 0xFF00FF00u : (lampOffColour | 0xFF000000u);
    // A pixel still in this colour after painting was not covered by the lamp picture, and paint()
    // makes it transparent.
    const std::uint32_t key = segment & 0x00FFFFFFu;
    // Only 32 glyph slots exist; lamps of a ring beyond them would have nowhere to go.
    const int first = ring == 0 ? 0 : d;
    for (int i = 0; i < d && first + i < 32; ++i) {
        const double t = t0 + i * a;
        Img32 canvas;
        canvas.setSize(width, height, 0xFF000000u);
        {
            DibCanvas g(canvas);
            if (!g.isValid())
                return;
            // Black counts as outside the segment, so a black outline leaves a gap between
            // neighbouring lamps; otherwise the outline takes the segment's own colour.
            g.penColour = gap ? 0 : argbToColorRef(segment);
            g.brushColour = argbToColorRef(segment);
            g.pie(cx - outer, cy - outer, cx + outer, cy + outer, toInt(cx + cx * std::sin(t)),
                  toInt(cy - cy * std::cos(t)), toInt(cx + cx * std::sin(t - a)),
                  toInt(cy - cy * std::cos(t - a)));
            g.brushColour = 0;
            // The black ellipse cuts the middle out of the pie, leaving only the part between the
            // inner and outer radius.
            g.ellipse(cx - inner, cy - inner, cx + inner, cy + inner);
            // The canvas draws on its own copy, so without this call the shape would be lost when
            // the block ends.
            g.takeBack();
        }
        // Taken before paint() changes the canvas, so that the secondary picture starts from the
        // same blank segment.
        Img32 copy = canvas;
        auto paint = [&](Img32& img, const Img32& pic) {
            if (!pic.isEmpty() && c >= 0) {
                // The picture is scaled to a square of 2c + 1 pixels centred on the segment's
                // middle angle, halfway between the radii. For outer 100, inner 60 and c 10 that
                // is a 21-pixel square at radius 80.
                const int n = 2 * c + 1;
                const int l = (outer + inner) / 2;
                const double m = t - std::numbers::pi / d;
                const int bx = toInt(l * std::sin(m) + cx) - c, by = toInt(cy - l * std::cos(m)) - c;
                const int y0 = std::max(by, 0), y1 = std::min<std::int64_t>(std::int64_t{by} + n, height);
                const int x0 = std::max(bx, 0), x1 = std::min<std::int64_t>(std::int64_t{bx} + n, width);
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        std::uint32_t& p = img.pixel(x, y);
                        // Black lies outside the segment; skipping it clips the square picture to
                        // the segment's shape.
                        if ((p & 0x00FFFFFFu) == 0)
                            continue;
                        const auto k = static_cast<std::int64_t>(x - bx),
                                   j = static_cast<std::int64_t>(y - by);
                        const std::uint32_t s = pic.pixel(static_cast<int>(k * pic.width / n),
                                                          static_cast<int>(j * pic.height / n));
                        p = (p & 0xFF000000u) | (s & 0x00FFFFFFu);
                    }
                }
            }
            for (std::uint32_t& p : img.pixels) {
                const std::uint32_t rgb = p & 0x00FFFFFFu;
                // Black and the key colour get alpha 0 and everything else becomes opaque. This
                // also drops pixels of the lamp picture that happen to have either colour.
                p = (rgb == 0 || rgb == key) ? rgb : (rgb | 0xFF000000u);
            }
        };
        paint(canvas, primary);
        storeGlyph(first + i, 1, canvas);
        if (!secondary.isEmpty()) {
            paint(copy, secondary);
            storeGlyph(first + i, 2, copy);
        }
    }
}

// Finds the box around the visible pixels and copies it into the given frame. The first canvas
// stored for a slot fixes the glyph's size, and later ones are cut to it. Frame f begins at row f
// * g.h of the image.
void DiscReelDraw::storeGlyph(int slot, int frame, const Img32& canvas)
{
    int x0 = canvas.width, y0 = canvas.height, x1 = -1, y1 = -1;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (!isTransparentArgb(canvas.pixel(x, y))) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    // Nothing visible was drawn, so the slot is left as it was.
    if (x1 < 0)
        return;
    Glyph& g = glyph[static_cast<std::size_t>(slot)];
    g.x = x0;
    g.y = y0;
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    auto copyInto = [&](int f) {
        for (int y = 0; y < std::min(bh, g.h); ++y)
            for (int x = 0; x < std::min(bw, g.w); ++x)
                g.image.pixel(x, f * g.h + y) = canvas.pixel(x0 + x, y0 + y);
    };
    if (!g.present) {
        g.present = true;
        g.w = bw;
        g.h = bh;
        g.image.setSize(bw, 3 * bh, 0);
        copyInto(0);
    }
    copyInto(frame);
    // Frame 0 was copied from the first canvas for its outline only; its visible pixels are now
    // recoloured to the unlit colour.
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            std::uint32_t& p = g.image.pixel(x, y);
            if (!isTransparentArgb(p))
                p = lampOffColour | 0xFF000000u;
        }
}

// Blends one frame of a glyph into the lamp layer. An amount of 255 or more draws it in full; a
// smaller one mixes it with what the layer already shows, which is how setReelLamp() fades.
void DiscReelDraw::drawGlyphFrame(int slot, int frame, int amount)
{
    const Glyph& g = glyph[static_cast<std::size_t>(slot)];
    if (!g.present)
        return;
    for (int y = 0; y < g.h; ++y) {
        for (int x = 0; x < g.w; ++x) {
            if (!lampLayer.contains(g.x + x, g.y + y))
                continue;
            const std::uint32_t s = g.image.pixel(x, frame * g.h + y);
            std::uint32_t& d = lampLayer.pixel(g.x + x, g.y + y);
            if (amount >= 255) {
                drawOverArgb(s, d);
            } else {
                // Amount and pixel alpha combine into one weight. At amount 128 an opaque pixel
                // gives 128 * 256 >> 8 = 128, while a clear one gives 128, which is under 256 and
                // leaves the layer alone.
                const int w = amount * (static_cast<int>(s >> 24) + 1);
                if (w > 255)
                    d = blendArgb(s, d, w >> 8);
            }
        }
    }
}

// Indexes below twice lampStops are primary lamps; higher ones address the secondary lamp of the
// same slot. With 12 lamps per ring, index 5 is slot 5's primary and 29 its secondary. While both
// are lit the secondary is the one shown.
void setReelLamp(DiscReelDraw& r, int index, bool on, int level)
{
    if (!r.ready || index < 0 || index > 63)
        return;
    const int d = r.lampStops;
    const std::int64_t twoD = 2 * std::int64_t{d};
    const int s = static_cast<int>(index % twoD);
    // With more than 16 lamps there is no inner ring, so only the first lampStops indexes are
    // valid.
    if (s > 31 || !r.glyph[static_cast<std::size_t>(s)].present || (d > 16 && index >= d))
        return;
    int& flags = r.slotLit[static_cast<std::size_t>(s)];
    const int before = flags;
    int e = std::clamp(level, 0, 255);
    int f = 1;
    if (index < twoD) {
        if (!on) {
            flags &= ~1;
            if (flags == 0) {
                r.drawGlyphFrame(s, 0, 255);
                r.shownLevel[static_cast<std::size_t>(index)] = 0;
            }
            return;
        }
        flags |= 1;
        // The secondary lamp covers this one, so the level is only remembered; it is used once the
        // secondary goes out.
        if (before & 2) {
            r.shownLevel[static_cast<std::size_t>(index)] = e;
            return;
        }
    } else if (on) {
        flags |= 2;
        // Wipes the primary's light first, or it would mix with the secondary picture blended
        // next.
        if (before & 1)
            r.drawGlyphFrame(s, 0, 255);
        f = 2;
    } else {
        flags &= ~2;
        if (!(flags & 1)) {
            if (flags == 0) {
                r.drawGlyphFrame(s, 0, 255);
                r.shownLevel[static_cast<std::size_t>(index)] = 0;
            }
            return;
        }
        r.shownLevel[static_cast<std::size_t>(index)] = 0;
        // Falls back to the primary at its remembered level. Old and new level are then equal, so
        // the last branch below repaints it from the unlit frame.
        index = static_cast<int>(index - twoD);
        f = 1;
        e = r.shownLevel[static_cast<std::size_t>(index)];
    }
    // Only the difference is blended, as the layer already holds level g. From 100 to 200 the lit
    // frame goes in at 100 * 255 / 155 = 164; from 200 to 100 the unlit one at 127. Neither
    // divisor can be zero, since g < e <= 255 in the first case and g > e >= 0 in the second.
    const int g = r.shownLevel[static_cast<std::size_t>(index)];
    if (g < e)
        r.drawGlyphFrame(s, f, (e - g) * 255 / (255 - g));
    else if (e < g)
        r.drawGlyphFrame(s, 0, (g - e) * 255 / g);
    else {
        r.drawGlyphFrame(s, 0, 255);
        r.drawGlyphFrame(s, f, e);
    }
    r.shownLevel[static_cast<std::size_t>(index)] = e;
}

// Walks the output and looks up the nearest disc pixel for each position, so the result has no
// holes. Positions that fall outside the disc stay clear, as does the whole image without a disc
// or with an angle that is not finite.
Img32 DiscReelDraw::turned(double degrees) const
{
    Img32 out;
    out.setSize(width, height, 0);
    if (disc.isEmpty() || !std::isfinite(degrees))
        return out;
    const double rad = degrees * std::numbers::pi / 180.0;
    const auto c = static_cast<std::int64_t>(std::lround(std::cos(rad) * 65536.0));
    const auto s = static_cast<std::int64_t>(std::lround(std::sin(rad) * 65536.0));
    const std::int64_t w1 = width - 1, h1 = height - 1;
    for (int y = 0; y < height; ++y) {
        const std::int64_t dy2 = 2 * std::int64_t{y} - h1; // twice the distance from the centre
        for (int x = 0; x < width; ++x) {
            const std::int64_t dx2 = 2 * std::int64_t{x} - w1;
            // Fixed point with 16 fraction bits. Distances are doubled so that the centre of an
            // even size, which lies between two pixels, stays a whole number; halving and adding
            // w1 * 32768 returns to picture coordinates.
            const std::int64_t sxf = (c * dx2 - s * dy2) / 2 + w1 * 32768;
            const std::int64_t syf = (s * dx2 + c * dy2) / 2 + h1 * 32768;
            const std::int64_t sx = (sxf + 0x7FFF) >> 16, sy = (syf + 0x7FFF) >> 16;
            if (sx < 0 || sy < 0 || sx >= disc.width || sy >= disc.height)
                continue;
            const std::uint32_t src = disc.pixel(static_cast<int>(sx), static_cast<int>(sy));
            const std::uint32_t alpha = src >> 24;
            std::uint32_t v = 0;
            // Scales all four bytes, alpha included, by the source alpha. An opaque pixel's alpha
            // thus comes out as 254, not 255.
            for (int shift = 0; shift < 32; shift += 8)
                v |= (((alpha * ((src >> shift) & 0xFF) + 128) >> 8) & 0xFF) << shift;
            out.pixel(x, y) = v;
        }
    }
    return out;
}

void DiscReelDraw::setSmoothPosition(int p, float f)
{
    if (!ready || disc.isEmpty())
        return;
    const std::int64_t n = steps;
    const double q =
        static_cast<double>(reversed ? wrapReelStep(-static_cast<std::int64_t>(p), n) : wrapReelStep(p, n));
    // The fraction moves in the reel's own direction. With 96 steps, position 10 and fraction 0.5,
    // x is 10.5 and the angle 39.375 degrees plus the offset.
    double x = reversed ? q - f : q + f;
    if (!std::isfinite(x))
        x = q;
    // Brings x back into one turn: -0.5 of 96 becomes 95.5.
    x -= std::floor(x / n) * n;
    smoothFrame = turned(x / n * 360.0 + offsetDeg);
    // At fraction zero the ordinary cached step frame serves, so the smooth one is not used.
    smoothActive = f != 0.0f;
    smoothPosition = p;
}

// Composes the layers from back to front into output. The returned reference is to that shared
// image, which the next call overwrites.
const Img32& DiscReelDraw::image(int p)
{
    if (!ready)
        return output;
    const Img32* frame = nullptr;
    if (smoothActive && p == smoothPosition) {
        frame = &smoothFrame;
    } else {
        // A request for another position drops the smooth frame until setSmoothPosition() is
        // called again.
        smoothActive = false;
        const std::int64_t n = steps;
        const auto k = static_cast<std::size_t>(reversed ? wrapReelStep(-static_cast<std::int64_t>(p), n)
                                                         : wrapReelStep(p, n));
        Img32& cached = stepFrames[k];
        if (cached.isEmpty() && !disc.isEmpty())
            cached = turned(static_cast<double>(k) / n * 360.0 + offsetDeg);
        frame = &cached;
    }
    if (frame->isEmpty())
        output.setSize(width, height, 0);
    else
        output = *frame;
    if (lampsShown) {
        for (std::size_t i = 0; i < output.pixels.size(); ++i) {
            std::uint32_t& o = output.pixels[i];
            const std::uint32_t l = lampLayer.pixels[i];
            // Lamps tint only visible disc pixels, so their light does not spill into clear areas.
            if (!isTransparentArgb(o) && !isTransparentArgb(l))
                o = argbModulate(o, l);
        }
    }
    for (std::size_t i = 0; i < output.pixels.size(); ++i) {
        const std::uint32_t v = overlay.pixels[i];
        if (isTransparentArgb(v))
            continue;
        if (v == kOverlayHole)
            output.pixels[i] = 0;
        else
            drawOverArgb(v, output.pixels[i]);
    }
    for (int y = 0; y < std::min(front.height, height); ++y) {
        for (int x = 0; x < std::min(front.width, width); ++x) {
            const std::uint32_t g = front.pixel(x, y);
            std::uint32_t& f = output.pixel(x, y);
            const std::uint32_t h = g >> 24, fa = f >> 24;
            if (fa > 0 && h < 255) {
                // Combined alpha of both pixels; the colours are mixed weighted by alpha and then
                // divided by it again. With both alphas 128, front 200 and below 100: alpha 192,
                // sum 100 + 50 - 25 = 125, result 125 * 341 >> 8 = 166.
                const std::uint32_t l = fa + h - fa * h / 255;
                if (l == 0)
                    continue;
                std::uint32_t v = l << 24;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::int64_t gc = (g >> shift) & 0xFF, fc = (f >> shift) & 0xFF;
                    const std::int64_t under = (fc * fa) >> 8;
                    std::int64_t c = gc * h / 256 + under - under * h / 256;
                    c = std::max<std::int64_t>(c, 0) * (65535 / l) >> 8;
                    v |= static_cast<std::uint32_t>(std::min<std::int64_t>(c, 255)) << shift;
                }
                f = v;
            } else if (h > 0) {
                f = g;
            }
        }
    }
    return output;
}
