/*
 * Renders one seven-segment digit as a shaded, glowing picture. Set-up checks the layout entry,
 * fixes the pixel size and colours, and has buildMasks measure each outline's coverage and depth
 * per pixel; from then on render only mixes colours from those planes, so a state change costs no
 * geometry. The two state setters write `litMask` and `levels`, the state shared with render, and
 * redraw only when one of them really changed. Both ignore calls until set-up has succeeded.
 */
#include "render/sevensegreal.h"

#include "render/core/segoutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Outline coordinates are kept well inside the range where float keeps sub-pixel precision.
constexpr double kMaxCoordinate = 32767.0;

// NaN fails std::isfinite, so a value that passes can be compared and converted to float without
// further checks.
bool sane(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

} // namespace

// Clears `ready` first and sets it last, so a refusal at any step leaves a record whose setters do
// nothing, even if some fields were already overwritten. Sixteen-segment, digitAlpha and rotated
// entries are refused here because the geometry below does not handle them.
bool SevenSegReal::setup(const tamb::LayoutSevenSeg& e, int tintMode, float s, const float* digitBox)
{
    ready = false;
    if (!e.valid || e.width < 1 || e.height < 1 || e.sixteenSegments || e.digitAlpha || e.rotation != 0)
        return false;
    hasBox = digitBox != nullptr;
    if (hasBox) {
        for (int i = 0; i < 4; ++i) {
            if (!sane(digitBox[i]))
                return false;
            box[static_cast<std::size_t>(i)] = digitBox[i];
        }
    }
    width = e.width, height = e.height;
    // A scale of 0.25 or less becomes 1; it is not raised to 0.25.
    scale = s > 0.25f ? s : 1.0f; // NaN too
    const double pw = width * static_cast<double>(scale), ph = height * static_cast<double>(scale);
    // Written as negated comparisons so that an infinite scale fails too. This must come before
    // std::lround, whose result is unspecified for values that do not fit.
    if (!(pw <= kMaxSide) || !(ph <= kMaxSide))
        return false;
    // A small entry can round to nothing: width 1 at scale 0.3 gives 0.3, which rounds to 0 and is
    // lifted to 1.
    pixelWidth = std::max(static_cast<std::int32_t>(std::lround(pw)), 1);
    pixelHeight = std::max(static_cast<std::int32_t>(std::lround(ph)), 1);
    if (std::int64_t{pixelWidth} * pixelHeight > kMaxPixels)
        return false;
    if (!sane(e.thickness) || !sane(e.spacing) || !sane(e.horizontalSpacing) || !sane(e.verticalSpacing) ||
        !sane(e.shift) || e.width > kMaxCoordinate || e.height > kMaxCoordinate)
        return false;

    dpRight = e.pointRight, dpOn = e.pointOn, dpOff = e.pointOff, zeroOn = e.zeroOn, autoDp = e.autoPoint;
    lampDriven = e.programmable;
    segmentLamps = e.segmentLamps;
    levels.fill(255);
    litMask = 0;
    onR = static_cast<float>((e.onColour >> 16) & 0xFF) / 255.0f;
    onG = static_cast<float>((e.onColour >> 8) & 0xFF) / 255.0f;
    onB = static_cast<float>(e.onColour & 0xFF) / 255.0f;
    baseR = 131.0f / 255.0f, baseG = 141.0f / 255.0f, baseB = 149.0f / 255.0f;
    tinted = tintMode == 1;
    gainR = gainG = gainB = 1.0f;
    // Each channel moves 12% of the way from the warm grey to the lit colour. With full red lit,
    // 178 becomes 178 + 0.12 * 77, about 187 of 255.
    unlitR = 178.0f / 255.0f + 0.12f * (onR - 178.0f / 255.0f);
    unlitG = 157.0f / 255.0f + 0.12f * (onG - 157.0f / 255.0f);
    unlitB = 136.0f / 255.0f + 0.12f * (onB - 136.0f / 255.0f);
    if (tinted) {
        const std::uint32_t bg = e.backgroundColour;
        // The gain is the background channel over the body channel, so multiplying the body colour
        // by it gives the background colour. A background red of 131 gives 1; a red of 0 would
        // give 0 and wipe out the shading, hence the floor of 0.05.
        gainR = std::max(static_cast<float>((bg >> 16) & 0xFF) / 255.0f / (131.0f / 255.0f), 0.05f);
        gainG = std::max(static_cast<float>((bg >> 8) & 0xFF) / 255.0f / (141.0f / 255.0f), 0.05f);
        gainB = std::max(static_cast<float>(bg & 0xFF) / 255.0f / (149.0f / 255.0f), 0.05f);
    }
    // The planes and the image must exist before render, which indexes them all with the same
    // pixel number.
    if (!buildMasks(e))
        return false;
    image.setSize(pixelWidth, pixelHeight, 0);
    renderCount = 0;
    render();
    ready = true;
    return true;
}

// Works in layout units and samples each pixel at its centre, (index + 0.5) / scale, so the same
// outlines serve every scale. Fails only when the slant has no finite tangent.
bool SevenSegReal::buildMasks(const tamb::LayoutSevenSeg& e)
{
    thickness = static_cast<float>(e.thickness);
    spacing = static_cast<float>(e.spacing);
    slopeTan = static_cast<float>(std::tan(e.slope * std::numbers::pi / 180));
    if (!std::isfinite(slopeTan))
        return false;
    // Half the spacing is taken off each side and the shift moves both sides: width 40, spacing 10
    // and shift 2 give 7 to 37.
    boxLeft = static_cast<float>(e.horizontalSpacing / 2.0 + e.shift);
    boxTop = static_cast<float>(e.verticalSpacing / 2.0);
    boxRight = static_cast<float>(e.width + e.shift - e.horizontalSpacing / 2.0);
    boxBottom = static_cast<float>(e.height - e.verticalSpacing / 2.0);
    // A given box replaces the computed one whole, so spacing and shift no longer affect it.
    if (hasBox)
        boxLeft = box[0], boxTop = box[1], boxRight = box[2], boxBottom = box[3];

    gr32::SegGeometry<double> g{};
    g.l = boxLeft, g.t = boxTop, g.r = boxRight, g.b = boxBottom;
    g.T = thickness;
    g.h = spacing / 2.0;
    // Chop is a percentage of the thickness: 75 with thickness 4 gives 3, and g.g is half of that,
    // 1.5.
    g.G = e.chop * g.T / 100;
    g.g = g.G / 2;
    g.m = (g.t + g.b) / 2;
    g.e = e.style == 0 ? g.T / 2 : 0.0;

    std::array<gr32::SegOutline, 9> outlines{};
    const float insetBy = static_cast<float>(std::min(0.45 * g.T, 0.22 * g.T));
    for (int k = 0; k < 7; ++k) {
        gr32::SegOutline& o = outlines[static_cast<std::size_t>(k)];
        for (const auto& v : gr32::sevenSegOutline(k, g, e.style == 2))
            o.addVertex(static_cast<float>(v.x), static_cast<float>(v.y));
        // An outline left with fewer than three points encloses nothing. It is not inset, and the
        // distance of 1e30 used for it below gives zero coverage.
        o.dropDuplicates();
        if (o.xs.size() >= 3)
            o.inset(insetBy);
    }
    const float T = thickness;
    // The dot centres lie 0.75 T outside the box and the radius is T / 2, which leaves a gap of a
    // quarter thickness.
    const float leftDot = boxLeft - 0.75f * T, rightDot = boxRight + 0.75f * T;
    const float dotY = boxBottom - T / 2;
    gr32::SegOutline& dp = outlines[7];
    dp.isDisc = true, dp.cx = dpRight ? rightDot : leftDot, dp.cy = dotY, dp.radius = T / 2;
    const float other = dpRight ? leftDot : rightDot;
    // The second dot is kept only if the whole disc fits across the width. Otherwise its planes
    // keep the zeros assigned below and render skips them.
    const bool hasSecond = other - T / 2 >= 0.0f && other + T / 2 <= static_cast<float>(width);
    if (hasSecond) {
        gr32::SegOutline& d2 = outlines[8];
        d2.isDisc = true, d2.cx = other, d2.cy = dotY, d2.radius = T / 2;
    }

    const std::size_t n = static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight);
    for (int k = 0; k < 9; ++k) {
        coverage[static_cast<std::size_t>(k)].assign(n, 0.0f);
        depth[static_cast<std::size_t>(k)].assign(n, 0.0f);
    }
    body.assign(n, 0.0f);
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    for (int r = 0; r < pixelHeight; ++r) {
        const float y = (static_cast<float>(r) + 0.5f) / scale;
        for (int c = 0; c < pixelWidth; ++c) {
            const float x = (static_cast<float>(c) + 0.5f) / scale;
            const std::size_t i = static_cast<std::size_t>(r) * pixelWidth + c;
            for (int k = 0; k < 9; ++k) {
                const gr32::SegOutline& o = outlines[static_cast<std::size_t>(k)];
                float d = 0.0f, R = T / 2;
                if (k < 7) {
                    // The sample is sheared instead of the outline. With slopeTan 0.1, a point 10
                    // units above the box bottom is looked up 1 unit further left, so the segment
                    // appears 1 unit to the right. The dots stay unslanted.
                    const float xs = x - (boxBottom - y) * slopeTan;
                    d = o.xs.size() < 3 ? 1e30f : o.signedDistance(xs, y) - o.insetDistance;
                } else {
                    if (k == 8 && !hasSecond)
                        continue;
                    d = static_cast<float>(std::hypot(x - o.cx, y - o.cy)) - o.radius;
                    R = o.radius;
                }
                // Distance times scale is in pixels: an edge through the pixel centre gives 0.5,
                // and half a pixel inside gives 1.
                coverage[static_cast<std::size_t>(k)][i] = std::clamp(0.5f - d * scale, 0.0f, 1.0f);
                // The floor of 0.5 keeps a zero thickness from dividing by zero.
                depth[static_cast<std::size_t>(k)][i] = std::clamp(-d / std::max(R, 0.5f), 0.0f, 1.0f);
            }
            // Brightness falls from 1.04 at the top to 0.96 at the bottom. The darker rim is one
            // layout unit wide, so two pixels at scale 2.
            float b = 1.04f - 0.08f * y / H;
            if (x < 1.0f || y < 1.0f || x > W - 1.0f || y > H - 1.0f)
                b *= 0.55f;
            body[i] = b;
        }
    }
    return true;
}

void SevenSegReal::render()
{
    ++renderCount;
    // zeroOn shows segments a to f whatever the mask says. The steps after it run in order of
    // rising priority: autoDp adds the point when b or f is lit, dpOff removes it, and dpOn puts
    // it back.
    std::uint32_t m = zeroOn ? 0x3Fu : (litMask & 0xFFu);
    if (autoDp && (m & 0x22))
        m |= 0x80;
    if (dpOff)
        m &= ~0x80u;
    if (dpOn)
        m |= 0x80;
    float lv[8];
    bool anyLit = false;
    for (int k = 0; k < 8; ++k) {
        lv[k] = (m & (1u << k)) ? static_cast<float>(levels[static_cast<std::size_t>(k)]) / 255.0f : 0.0f;
        anyLit = anyLit || lv[k] > 0.0f;
    }
    const std::size_t n = static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight);
    // `glow_` is left stale when nothing is lit, so it may be read only under `anyLit`.
    if (anyLit) {
        glow_.assign(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            float s = 0.0f;
            for (int k = 0; k < 8; ++k)
                s += lv[k] * coverage[static_cast<std::size_t>(k)][i];
            glow_[i] = s;
        }
        gr32::blurPlane(glow_, pixelWidth, pixelHeight, std::max(thickness * 0.8f * scale, 1.2f));
    }
    const float on[3] = {onR, onG, onB};
    const float unlit[3] = {unlitR, unlitG, unlitB};
    const float base[3] = {baseR, baseG, baseB};
    const float gain[3] = {gainR, gainG, gainB};
    for (std::size_t i = 0; i < n; ++i) {
        float X[3];
        for (int ch = 0; ch < 3; ++ch)
            X[ch] = body[i] * base[ch];
        // All nine outlines get the unlit colour, but the lit loop below stops at eight, which is
        // why the second dot never lights.
        for (int k = 0; k < 9; ++k) {
            const float c = coverage[static_cast<std::size_t>(k)][i];
            if (!(c > 0.0f))
                continue;
            const float f = k < 7 ? 1.0f : 0.72f;
            for (int ch = 0; ch < 3; ++ch)
                X[ch] += (unlit[ch] * f - X[ch]) * c;
        }
        if (tinted)
            for (int ch = 0; ch < 3; ++ch)
                X[ch] = std::min(1.0f, X[ch] * gain[ch]);
        for (int k = 0; k < 8; ++k) {
            const float L = coverage[static_cast<std::size_t>(k)][i] * lv[k];
            if (!(L > 0.0f))
                continue;
            // The core is whitened by up to 20%: pure red at full depth becomes (1, 0.2, 0.2).
            const float p = 0.2f * std::pow(depth[static_cast<std::size_t>(k)][i], 1.2f);
            for (int ch = 0; ch < 3; ++ch)
                X[ch] += (on[ch] + (1.0f - on[ch]) * p - X[ch]) * L;
        }
        if (anyLit) {
            const float q = std::clamp(glow_[i], 0.0f, 1.0f) * 0.55f;
            // A screen blend, which can brighten but never darken: 0.5 with a glow of 0.5 gives
            // 0.75.
            for (int ch = 0; ch < 3; ++ch)
                X[ch] = 1.0f - (1.0f - on[ch] * q) * (1.0f - std::clamp(X[ch], 0.0f, 1.0f));
        }
        std::uint32_t px = 0xFF000000u;
        for (int ch = 0; ch < 3; ++ch)
            px |= static_cast<std::uint32_t>(std::lround(std::clamp(X[ch], 0.0f, 1.0f) * 255.0f))
                  << (16 - 8 * ch);
        image.pixels[i] = px;
    }
}

// Segments 8 to 15 are stored, but render masks them off. The level is cut to its low byte, so
// callers should pass 0 to 255.
void SevenSegReal::setSegment(int k, bool on, int level)
{
    if (!ready || k < 0 || k > 15)
        return;
    const std::uint32_t newMask = on ? (litMask | (1u << k)) : (litMask & ~(1u << k));
    const auto byte = static_cast<std::uint8_t>(level);
    if (newMask == litMask && levels[static_cast<std::size_t>(k)] == byte)
        return;
    levels[static_cast<std::size_t>(k)] = byte;
    litMask = newMask;
    render();
}

// Replaces the whole mask and the first eight levels. `lv` must point at eight bytes or be null,
// which means full brightness.
void SevenSegReal::setState(int mask, const std::uint8_t* lv)
{
    if (!ready)
        return;
    std::uint8_t next[8];
    if (lv)
        std::memcpy(next, lv, 8);
    else
        std::memset(next, 255, 8);
    // The eight levels are compared as one 64-bit word; memcpy avoids any alignment or aliasing
    // problem.
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, next, 8);
    std::memcpy(&b, levels.data(), 8);
    if (a == b && static_cast<std::uint32_t>(mask) == litMask)
        return;
    std::memcpy(levels.data(), next, 8);
    litMask = static_cast<std::uint32_t>(mask);
    render();
}
