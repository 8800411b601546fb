/*
 * Renders an alphanumeric display at screen scale, either from distances to segment outlines
 * (style 25) or by enlarging the picture that an inner AlphaDraw makes (style 7). setup() does the
 * costly work once: it checks the layout, samples each segment into coverage and depth planes per
 * cell, and prepares the wire and mesh overlays. update() stores a frame's values and, when they
 * differ from the stored ones, has renderSegments() or renderGlyphs() rewrite output. Planes,
 * overlays and output all depend on the size and scale fixed by setup(), so a change of either
 * needs a new setup().
 */
#include "render/alphareal.h"

#include "render/core/alphasegments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kMaxShape = 32767.0f;

// NaN fails too, because the comparison with it is false.
bool sane(float v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxShape;
}

// Clamp to 0..1 with both comparisons always made, so that the compose loop runs on vector lanes.
float cl(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

std::array<float, 3> rgbOf(std::uint32_t c)
{
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>(c & 0xFF) / 255.0f};
}

// round(cl(v) * 255), halves away from zero, without a library call per channel.
std::uint32_t toByte(float v)
{
    // For v = 0.5 this gives 127.5; the cast truncates to 127 and the remainder of 0.5 adds one,
    // so the result is 128. The clamp keeps x within 0..255, so the cast cannot overflow.
    const float x = cl(v) * 255.0f;
    const auto i = static_cast<std::int32_t>(x);
    return static_cast<std::uint32_t>(i + static_cast<std::int32_t>(x - static_cast<float>(i) >= 0.5f));
}

// Rounds to whole pixels but never returns less than 1, so a tiny layout still gets an image: size
// 1 at scale 0.3 rounds to 0 and becomes 1.
std::int32_t scaledSize(float scale, std::int32_t size)
{
    const auto v = static_cast<std::int32_t>(std::lround(static_cast<double>(scale) * size));
    return v < 2 ? 1 : v;
}

} // namespace

bool AlphaReal::setup(const AlphaSlot& slot, float s)
{
    const tamb::LayoutAlpha& e = slot.entry;
    // Cleared before any check, so that each early return below leaves update() doing nothing.
    ready = false;
    // The unsigned cast folds two tests into one: a count of 0 becomes 0xFFFFFFFF and fails just
    // as 17 does, which leaves 1..16.
    if (e.width <= 0 || e.height <= 0 || static_cast<std::uint32_t>(e.count - 1) > 15u)
        return false;
    if (!(e.style == 7 || (e.style == 25 && e.pitch > 0)))
        return false;
    style = e.style, width = e.width, height = e.height, count = e.count;
    // A scale of 0.25 or less, or NaN, falls back to 1, so the divisions by scale below are well
    // defined.
    scale = s > 0.25f ? s : 1.0f;
    // Checked in double before scaledSize() rounds to an integer; an infinite scale makes the
    // comparison false and fails here.
    const double pw = static_cast<double>(scale) * width, ph = static_cast<double>(scale) * height;
    if (!(pw <= kMaxSide) || !(ph <= kMaxSide))
        return false;
    scaledWidth = scaledSize(scale, width);
    scaledHeight = scaledSize(scale, height);
    if (std::int64_t{scaledWidth} * scaledHeight > kMaxPixels)
        return false;
    // Everything a former setup() may have left is reset. Fresh cells matter most: segments
    // skipped below must keep an empty plane, because the later passes recognise them by their
    // zero size.
    level = 255;
    segmentWords.fill(0);
    drawnOnce = false;
    renderCount = 0;
    wires.clear();
    mesh.clear();
    glyphRenderer.reset();
    for (Cell& c : cells)
        c = Cell{};

    if (style == 7) {
        auto inner = std::make_shared<AlphaDraw>();
        if (!inner->setup(slot))
            return false;
        glyphRenderer = std::move(inner);
        // update() compares frames with these start values, so a first frame that differs from
        // them triggers a redraw. The picture for the time before that comes from the
        // renderGlyphs() call below, which needs output sized first.
        glyphValues.fill(-1);
        glyphBrightness = -2;
        output.setSize(scaledWidth, scaledHeight, 0xFF000000u);
        renderGlyphs();
        ready = true;
        return true;
    }

    for (float v : {e.thickness, e.gap, e.marginX, e.marginY, e.slant, e.centreRatio, e.bevel}) {
        if (!sane(v))
            return false;
    }
    if (e.pitch > kMaxShape)
        return false;
    // An odd height is used as it is, an even one loses a row: heights 31 and 32 both give 31.
    // With marginY 4 the segment box then runs from y0_ = 2 to y1_ = 29.
    const int lastRow = (height & 1) ? height : height - 1;
    y0_ = e.marginY / 2;
    y1_ = static_cast<float>(lastRow) - e.marginY / 2;
    thickness = e.thickness;
    onRgb = rgbOf(e.onColour), dimRgb = rgbOf(e.dimColour), backgroundRgb = rgbOf(e.background);
    // Horizontal shift per layout unit of height. A slant near 90 degrees gives a huge tangent,
    // which the limit below rejects before it can spoil the boxes.
    tan_ = static_cast<float>(std::tan(static_cast<double>(e.slant) * std::numbers::pi / 180.0));
    if (!std::isfinite(tan_) || std::fabs(tan_) > kMaxShape)
        return false;
    // Needs thickness to be set already, as both the disc choice and the inset read it.
    buildOutlines(e);

    // Each segment's planes cover the image pixels within one screen pixel of its outline. The boxes
    // are measured first so that their total is checked before anything is allocated.
    const float margin = 1.5f / scale;
    std::array<double, 16> cellX{};
    std::int64_t samples = 0;
    for (int n = 0; n < count; ++n) {
        const AlphaCellRect r = slot.cellRect(n);
        Cell& cell = cells[static_cast<std::size_t>(n)];
        const double x = r.x, w = r.w;
        cellX[static_cast<std::size_t>(n)] = x;
        // A cell may draw half its width to the left and a whole width beyond its right edge,
        // which leaves room for slanted tops and the marks beside the character. With x = 20, w =
        // 10 and scale 2 the columns are 30 up to, but not including, 80.
        const double leftD = std::max(std::floor((x - w / 2) * scale), 0.0);
        const double rightD = std::min(std::ceil((x + 2 * w) * scale), static_cast<double>(scaledWidth));
        // A cell wholly outside the image keeps its empty planes and is simply not drawn.
        if (!(leftD < scaledWidth) || !(rightD > leftD))
            continue;
        cell.left = static_cast<std::int32_t>(leftD);
        cell.width = static_cast<std::int32_t>(rightD) - cell.left;
        for (int k = 0; k < alpha::kSegmentCount; ++k) {
            const gr32::SegOutline& o = outlines[static_cast<std::size_t>(k)];
            if (!o.isDisc && o.xs.size() < 3)
                continue;
            // Box of the outline in layout units relative to the cell, slant included.
            double mx0 = 0, mx1 = 0, ly0 = 0, ly1 = 0;
            if (o.isDisc) {
                // Discs are sampled without slant, so their box needs no shift.
                mx0 = o.cx - o.radius - margin, mx1 = o.cx + o.radius + margin;
                ly0 = o.cy - o.radius - margin, ly1 = o.cy + o.radius + margin;
            } else {
                const auto [xa, xb] = std::minmax_element(o.xs.begin(), o.xs.end());
                const auto [ya, yb] = std::minmax_element(o.ys.begin(), o.ys.end());
                const double inset = o.insetDistance;
                ly0 = *ya - inset - margin, ly1 = *yb + inset + margin;
                // The slant moves a row by its distance from y1_ times tan_. The extremes lie at
                // the top and bottom of the box, and min and max are taken because tan_ may be
                // negative.
                const double s0 = (y1_ - ly0) * tan_, s1 = (y1_ - ly1) * tan_;
                mx0 = *xa - inset - margin + std::min(s0, s1), mx1 = *xb + inset + margin + std::max(s0, s1);
            }
            // Pixel i has its centre at (i + 0.5) / scale, hence the -0.5 when going from layout
            // units to pixels. c1 and r1 are exclusive. Clipping to the cell and the image here is
            // what lets renderSegments() write without bounds checks.
            const double c0 = std::max(std::floor((mx0 + x) * scale - 0.5), static_cast<double>(cell.left));
            const double c1 =
                std::min(std::ceil((mx1 + x) * scale - 0.5) + 1, static_cast<double>(cell.left + cell.width));
            const double r0 = std::max(std::floor(ly0 * scale - 0.5), 0.0);
            const double r1 = std::min(std::ceil(ly1 * scale - 0.5) + 1, static_cast<double>(scaledHeight));
            if (!(c1 > c0) || !(r1 > r0))
                continue;
            SegmentPlane& plane = cell.segments[static_cast<std::size_t>(k)];
            plane.x = static_cast<std::int32_t>(c0), plane.y = static_cast<std::int32_t>(r0);
            plane.w = static_cast<std::int32_t>(c1 - c0), plane.h = static_cast<std::int32_t>(r1 - r0);
            samples += std::int64_t{plane.w} * plane.h;
        }
    }
    if (samples > kMaxSamples)
        return false;
    for (int n = 0; n < count; ++n) {
        const float x = static_cast<float>(cellX[static_cast<std::size_t>(n)]);
        for (int k = 0; k < alpha::kSegmentCount; ++k) {
            const gr32::SegOutline& o = outlines[static_cast<std::size_t>(k)];
            SegmentPlane& plane = cells[static_cast<std::size_t>(n)].segments[static_cast<std::size_t>(k)];
            const std::size_t size = static_cast<std::size_t>(plane.w) * static_cast<std::size_t>(plane.h);
            if (size == 0)
                continue;
            plane.coverage.assign(size, 0.0f);
            plane.depth.assign(size, 0.0f);
            // Distance from the edge at which depth reaches 1: half the stroke, or the disc's
            // radius. The floor of 0.5 avoids dividing by zero for thin shapes.
            const float R = o.isDisc ? std::max(o.radius, 0.5f) : std::max(thickness / 2, 0.5f);
            for (int j = 0; j < plane.h; ++j) {
                const float L = (static_cast<float>(plane.y + j) + 0.5f) / scale;
                for (int i = 0; i < plane.w; ++i) {
                    const float M = (static_cast<float>(plane.x + i) + 0.5f) / scale - x;
                    float O = 0;
                    if (o.isDisc) {
                        O = std::hypot(M - o.cx, L - o.cy) - o.radius;
                    } else {
                        // The sample point is moved back by the slant instead of slanting the
                        // outline, so one set of upright outlines serves all cells. At L = y1_ the
                        // shift is zero.
                        const float N = M - (y1_ - L) * tan_;
                        // Subtracting insetDistance moves the edge outwards from the stored
                        // vertices by that amount, which rounds the corners; the box above was
                        // widened by the same inset.
                        O = o.signedDistance(N, L) - o.insetDistance;
                    }
                    if (!(O * scale <= 1.0f))
                        continue;
                    const std::size_t at = static_cast<std::size_t>(j) * plane.w + i;
                    // A ramp one screen pixel wide centred on the edge: half a pixel inside gives
                    // 1, on the edge 0.5, half a pixel outside 0.
                    plane.coverage[at] = cl(0.5f - O * scale);
                    // Zero at the edge, rising inwards: with thickness 4, R is 2 and a point one
                    // unit inside gets 0.5.
                    plane.depth[at] = cl(-O / R);
                }
            }
        }
    }

    const std::size_t pixels = static_cast<std::size_t>(scaledWidth) * static_cast<std::size_t>(scaledHeight);
    // Two horizontal wires at one and two thirds of the segment box. With the box 2..29 and scale
    // 2 they lie at 22 and 40; half is 0.8, so rows 21 and 22, whose centres are 0.5 away, each
    // get 0.3. Lower images leave the plane empty.
    if (scaledHeight > 29) {
        wires.assign(pixels, 0.0f);
        const float half = std::max(scale * 0.12f, 0.6f) * 0.5f + 0.5f;
        for (int i = 1; i <= 2; ++i) {
            const float yi = static_cast<float>(i * (y1_ - y0_) / 3 + y0_) * scale;
            for (int j = 0; j < scaledHeight; ++j) {
                const float v = std::min(half - std::fabs(static_cast<float>(j) + 0.5f - yi), 1.0f);
                if (!(v > 0))
                    continue;
                float* row = wires.data() + static_cast<std::size_t>(j) * scaledWidth;
                for (int c = 0; c < scaledWidth; ++c)
                    row[c] = std::max(row[c], v);
            }
        }
    }
    if (scaledHeight >= 48) {
        mesh.assign(pixels, 0.0f);
        // Line spacing in pixels: 110 rows give 5, and below 66 rows it stays at 3 so that the
        // lines do not merge.
        const float C = std::max(static_cast<float>(scaledHeight) / 22.0f, 3.0f);
        for (int i = 0; i < scaledHeight; ++i) {
            const float u = static_cast<float>(i) * 0.866f;
            float* row = mesh.data() + static_cast<std::size_t>(i) * scaledWidth;
            for (int j = 0; j < scaledWidth; ++j) {
                // a and b count line spacings along two directions mirrored about the horizontal.
                // (0.5, 0.866) is nearly a unit vector, so the distance to the nearest whole
                // number times C is the distance to a line in pixels, and each line fades out
                // within one pixel.
                const float a = (static_cast<float>(j) * 0.5f + u) / C;
                const float b = (static_cast<float>(j) * 0.5f - u) / C;
                const float F = cl(1.0f - std::fabs(b - std::round(b)) * C);
                const float G = cl(1.0f - std::fabs(a - std::round(a)) * C);
                row[j] = std::max(F, G) * 0.6f;
            }
        }
    }
    output.setSize(scaledWidth, scaledHeight, 0xFF000000u);
    renderSegments();
    ready = true;
    return true;
}

// Builds one upright outline per segment, relative to the cell's left edge, for setup() to sample
// in every cell.
void AlphaReal::buildOutlines(const tamb::LayoutAlpha& e)
{
    const alpha::CellGeometry p = alpha::cellGeometry(e.marginX, e.marginY, static_cast<float>(e.pitch),
                                                      e.height, e.thickness, e.gap, e.bevel, e.centreRatio);
    for (int k = 0; k < alpha::kSegmentCount; ++k) {
        gr32::SegOutline& o = outlines[static_cast<std::size_t>(k)];
        o = gr32::SegOutline{};
        if (k == alpha::kDot || k == alpha::kComma) {
            o.isDisc = true;
            const bool dot = k == alpha::kDot;
            if (thickness > 1) {
                o.radius = p.t;
                o.cx = dot ? p.X1 + p.t : p.X1;
                o.cy = dot ? p.Y1 - p.t : p.Y1;
            } else {
                // Thin strokes get a small fixed disc snapped to the middle of a layout pixel: X1
                // = 20.3 puts the dot at 21.5 and the comma at 20.5.
                o.radius = 0.62f;
                o.cx = std::floor(dot ? p.X1 + 1 : p.X1) + 0.5f;
                o.cy = std::floor(dot ? p.Y1 - 1 : p.Y1) + 0.5f;
            }
            continue;
        }
        for (const auto& v : alpha::segmentOutline(k, p))
            o.addVertex(v.x, v.y);
        // Repeated points would leave zero-length edges, which have no direction to inset along.
        // Outlines left with fewer than three points are not inset, and setup() skips them.
        o.dropDuplicates();
        if (o.xs.size() >= 3)
            o.inset(thickness * 0.3f);
    }
}

// Merges the planes of all cells into full-image shape, lit and depth planes, blurs a copy of the
// lit one for the glow, then composes colours row by row. Bit k of a cell's word lights segment k.
void AlphaReal::renderSegments()
{
    const std::size_t pixels = static_cast<std::size_t>(scaledWidth) * static_cast<std::size_t>(scaledHeight);
    shape_.assign(pixels, 0.0f);
    lit_.assign(pixels, 0.0f);
    depth_.assign(pixels, 0.0f);
    const float litScale = static_cast<float>(level) / 255.0f;
    for (int n = 0; n < count; ++n) {
        const Cell& cell = cells[static_cast<std::size_t>(n)];
        const auto word = static_cast<std::uint32_t>(segmentWords[static_cast<std::size_t>(n)]);
        for (int k = 0; k < alpha::kSegmentCount; ++k) {
            const SegmentPlane& plane = cell.segments[static_cast<std::size_t>(k)];
            const bool on = (word >> k) & 1u;
            for (int j = 0; j < plane.h; ++j) {
                const std::size_t row = static_cast<std::size_t>(plane.y + j) * scaledWidth + plane.x;
                const float* cov = plane.coverage.data() + static_cast<std::size_t>(j) * plane.w;
                const float* dep = plane.depth.data() + static_cast<std::size_t>(j) * plane.w;
                for (int i = 0; i < plane.w; ++i) {
                    const float c = cov[i];
                    if (!(c > 0))
                        continue;
                    const std::size_t at = row + i;
                    // The maximum, not a sum, keeps overlapping segments and neighbouring cells
                    // from growing brighter where they meet.
                    shape_[at] = std::max(shape_[at], c);
                    const float l = c * litScale;
                    // Depth follows whichever segment lights the pixel most, so the whitening
                    // matches the visible stroke. At level 0 nothing passes this test and the
                    // display looks unlit.
                    if (on && lit_[at] < l) {
                        lit_[at] = l;
                        depth_[at] = dep[i];
                    }
                }
            }
        }
    }
    // Blurred in a copy, since the compose pass still needs the sharp lit_.
    glow_ = lit_;
    gr32::blurPlane(glow_, scaledWidth, scaledHeight, std::max(thickness * 1.5f, 1.0f) * scale);

    // The lit whitening needs a power only where something is lit; the rest of the pass has no
    // branches, one colour channel at a time over a row, so that it runs on vector lanes.
    whiten_.assign(pixels, 0.0f);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Depth 1 gives the full 0.3 and depth 0.5 about 0.12, so strokes whiten towards their
        // middle.
        if (lit_[i] > 0)
            whiten_[i] = std::pow(depth_[i], 1.3f) * 0.3f;
    }
    // Small images have no mesh or wires. One row of zeros then stands in for every row, which
    // makes their terms neutral without a branch in the inner loop.
    const bool hasMesh = mesh.size() == pixels, hasWires = wires.size() == pixels;
    std::vector<float> none;
    if (!hasMesh || !hasWires)
        none.assign(static_cast<std::size_t>(scaledWidth), 0.0f);
    std::array<std::vector<std::uint32_t>, 3> bytes;
    for (auto& b : bytes)
        b.resize(static_cast<std::size_t>(scaledWidth));
    for (int y = 0; y < scaledHeight; ++y) {
        // A faint sheen at the top, fading to nothing at 35% of the height: with 100 rows, row 0
        // gets about 0.059 and row 35 onwards gets 0. It is screened onto the background, so it
        // can only lighten it.
        const float r =
            cl(1.0f - (static_cast<float>(y) + 0.5f) / (static_cast<float>(scaledHeight) * 0.35f)) * 0.06f;
        const std::size_t row = static_cast<std::size_t>(y) * scaledWidth;
        const float* shapeRow = shape_.data() + row;
        const float* litRow = lit_.data() + row;
        const float* glowRow = glow_.data() + row;
        const float* whitenRow = whiten_.data() + row;
        const float* meshRow = hasMesh ? mesh.data() + row : none.data();
        const float* wireRow = hasWires ? wires.data() + row : none.data();
        for (std::size_t ch = 0; ch < 3; ++ch) {
            const float base = 1.0f - (1.0f - cl(backgroundRgb[ch])) * (1.0f - r);
            const float on = onRgb[ch], dim = dimRgb[ch];
            std::uint32_t* out = bytes[ch].data();
            for (int x = 0; x < scaledWidth; ++x) {
                const float shape = shapeRow[x], lit = litRow[x], wire = wireRow[x];
                const float m = 1.0f - meshRow[x] * 0.22f;
                // Blends from background to the dim colour by shape; the next step blends on to
                // the whitened lit colour by lit. The mesh darkens both colours by up to 0.6 *
                // 0.22, about 13%, but not the bare background.
                float body = (m * dim - base) * shape + base;
                // Unlit (lit 0) leaves the body exactly as it is.
                body = (((1.0f - on) * whitenRow[x] + on) * m - body) * lit + body;
                const float g = cl(glowRow[x]) * 0.6f;
                // Screen blend: the glow brightens without passing 1, and it reaches pixels
                // outside the lit segments too.
                float v = 1.0f - (1.0f - g * on) * (1.0f - cl(body));
                const float E = std::max(shape, lit);
                // A wire adds a trace of the dim colour over bare background (e) and darkens
                // segments it crosses (f): on a full segment a wire of 0.3 leaves 91% of v.
                const float e = (1.0f - E) * wire * 0.06f;
                const float f = v * (1.0f - 0.3f * E * wire);
                const float wired = 1.0f - (1.0f - e * dim) * (1.0f - cl(f));
                const float onWire = wire > 0 ? 1.0f : 0.0f;
                // A select written as arithmetic: pixels without wire keep v exactly, and the loop
                // stays free of branches.
                v = wired * onWire + v * (1.0f - onWire);
                out[x] = toByte(v);
            }
        }
        std::uint32_t* dst = output.pixels.data() + row;
        for (int x = 0; x < scaledWidth; ++x)
            dst[x] = 0xFF000000u | bytes[0][static_cast<std::size_t>(x)] << 16 |
                     bytes[1][static_cast<std::size_t>(x)] << 8 | bytes[2][static_cast<std::size_t>(x)];
    }
    ++renderCount;
}

// Enlarges the inner renderer's picture bilinearly, then screens a blurred copy over it as a glow.
// Source alpha is ignored and the result is opaque.
void AlphaReal::renderGlyphs()
{
    ++renderCount;
    if (!glyphRenderer)
        return;
    const Img32& src = glyphRenderer->image();
    if (src.isEmpty() || output.isEmpty())
        return;
    const std::size_t pixels = static_cast<std::size_t>(scaledWidth) * static_cast<std::size_t>(scaledHeight);
    std::array<std::vector<float>, 3> sharp, blurred;
    for (auto& p : sharp)
        p.assign(pixels, 0.0f);
    const float maxX = static_cast<float>(src.width - 1), maxY = static_cast<float>(src.height - 1);
    for (int y = 0; y < scaledHeight; ++y) {
        // Maps pixel centres to source centres: at scale 2, row 3 gives 1.25, so rows 1 and 2 are
        // mixed with a weight of 0.25 on the second. The clamp repeats the edge pixels instead of
        // reading outside.
        const float sy = std::clamp((static_cast<float>(y) + 0.5f) / scale - 0.5f, 0.0f, maxY);
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, src.height - 1);
        const float fy = sy - static_cast<float>(y0);
        for (int x = 0; x < scaledWidth; ++x) {
            const float sx = std::clamp((static_cast<float>(x) + 0.5f) / scale - 0.5f, 0.0f, maxX);
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, src.width - 1);
            const float fx = sx - static_cast<float>(x0);
            const std::uint32_t a = src.pixel(x0, y0), b = src.pixel(x1, y0), c = src.pixel(x0, y1),
                                d = src.pixel(x1, y1);
            const std::size_t at = static_cast<std::size_t>(y) * scaledWidth + x;
            for (int ch = 0; ch < 3; ++ch) {
                const int shift = 16 - 8 * ch;
                auto v = [shift](std::uint32_t p) {
                    return static_cast<float>((p >> shift) & 0xFF) / 255.0f;
                };
                const float top = v(a) + (v(b) - v(a)) * fx, bottom = v(c) + (v(d) - v(c)) * fx;
                sharp[static_cast<std::size_t>(ch)][at] = top + (bottom - top) * fy;
            }
        }
    }
    const float sigma = std::max(static_cast<float>(height) * 0.06f, 1.0f) * scale;
    for (int ch = 0; ch < 3; ++ch) {
        blurred[static_cast<std::size_t>(ch)] = sharp[static_cast<std::size_t>(ch)];
        gr32::blurPlane(blurred[static_cast<std::size_t>(ch)], scaledWidth, scaledHeight, sigma);
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t px = 0xFF000000u;
        for (std::size_t ch = 0; ch < 3; ++ch) {
            // With sharp and blurred both 0.5 this is 1 - 0.7 * 0.5 = 0.65.
            const float out = 1.0f - (1.0f - cl(blurred[ch][i]) * 0.6f) * (1.0f - cl(sharp[ch][i]));
            px |= toByte(out) << (16 - 8 * ch);
        }
        output.pixels[i] = px;
    }
}

void AlphaReal::update(const AlphaFrame& frame)
{
    if (!ready)
        return;
    if (style == 7) {
        // Must come before renderGlyphs(), which reads the picture this call brings up to date. It
        // runs for every frame, while the costly enlarging waits for a changed code or brightness.
        glyphRenderer->update(frame);
        bool changed = frame.brightness != glyphBrightness;
        for (std::size_t i = 0; i < glyphValues.size(); ++i)
            changed = changed || frame.chars[i].raw != glyphValues[i];
        if (changed) {
            for (std::size_t i = 0; i < glyphValues.size(); ++i)
                glyphValues[i] = frame.chars[i].raw;
            glyphBrightness = frame.brightness;
            renderGlyphs();
        }
        return;
    }
    bool changed = false;
    for (std::size_t i = 0; i < segmentWords.size(); ++i) {
        // Compared before it is overwritten. The whole array is checked, so a change in a position
        // beyond count also causes a redraw.
        changed = changed || frame.chars[i].segments != segmentWords[i];
        segmentWords[i] = frame.chars[i].segments;
    }
    const int entry = alpha::brightnessLevel(25, frame.brightness);
    // A negative entry keeps the present level. The words are already stored here, so one redraw
    // covers a change of both brightness and text.
    if (entry >= 0 && entry != level) {
        level = entry;
        drawnOnce = true;
        renderSegments();
        return;
    }
    // The first frame after setup() is drawn even if it equals the blank state.
    const bool first = !drawnOnce;
    drawnOnce = true;
    if (changed || first)
        renderSegments();
}
