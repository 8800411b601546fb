/*
 * Draws a single segment digit by layering pre-rendered images. Set-up paints the backing and all
 * unlit segments into a background, and each lit segment into its own column of an atlas. An
 * update stores the new mask and levels, and compose then starts from the background and adds the
 * lit parts, either as one cached pattern image at a single level or segment by segment. Cached
 * patterns depend on the geometry and colours of the last set-up, which therefore discards them.
 */
#include "render/sevensegdraw.h"

#include "render/core/polyfill.h"
#include "render/core/segoutline.h"

#include <cmath>
#include <numbers>

// The index doubles as the cache cell number. Some values occur twice, and compose takes the first
// match, so 0x000C is found at index 2 and not at 12.
const std::uint16_t SevenSegDraw::kSixteenPatterns[20] = {
    0x0000, 0x00FF, 0x000C, 0x0377, 0x033F, 0x038C, 0x03BB, 0x03FB, 0x000F, 0x03FF,
    0x03BF, 0x0003, 0x000C, 0x0030, 0x0040, 0x0080, 0x0300, 0x0378, 0x0387, 0x0000,
};

// Indexed by the low seven bits of the mask in digitAlpha mode. Bit k selects atlas column k;
// 16-bit entries cannot reach column 16, which holds the point.
const std::uint16_t SevenSegDraw::kSixteenFont[128] = {
    0x0000, 0x0002, 0x0080, 0x0400, 0x0800, 0x1000, 0x0004, 0x0100, 0x0200, 0x0040, 0x8000, 0x4000, 0x2000,
    0x0008, 0x0020, 0x0010, 0x0003, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x00C0, 0x0081, 0x0180, 0x0204,
    0x0140, 0x0208, 0x2400, 0x4800, 0x9000, 0x0300, 0x0000, 0x2800, 0x1800, 0x4BFF, 0x4BBB, 0x9011, 0x3573,
    0x1002, 0x00E1, 0x001E, 0xFF00, 0x4B00, 0x2010, 0x0300, 0x4160, 0x9000, 0x90FF, 0x000C, 0x0377, 0x033F,
    0x038C, 0x03BB, 0x03FB, 0x000F, 0x03FF, 0x038F, 0x0012, 0x001A, 0x3000, 0x0330, 0x8400, 0x0347, 0x12F7,
    0x03CF, 0x4A3F, 0x00F3, 0x483F, 0x03F3, 0x03C3, 0x02FB, 0x03CC, 0x4833, 0x4823, 0x31C0, 0x00F0, 0x14CC,
    0x24CC, 0x00FF, 0x03C7, 0x20FF, 0x23C7, 0x03BB, 0x4803, 0x00FC, 0x90C0, 0xA0CC, 0xB400, 0x5400, 0x9033,
    0x00F3, 0x2400, 0x003F, 0x0480, 0x0030, 0x0401, 0x4971, 0x41E0, 0x00E1, 0x4970, 0x09E1, 0x01C1, 0x49A1,
    0x41C0, 0x4800, 0x4820, 0x31C0, 0x00E0, 0x14CC, 0x48C1, 0x48E1, 0x09C1, 0x4991, 0x00C1, 0x41A1, 0x01E0,
    0x48E0, 0x88C0, 0xA0CC, 0xB400, 0x49A0, 0x8821, 0x01F1, 0x4800, 0x4921, 0x1C00, 0xA030,
};

namespace {

// Rotation of the digit about the image centre; also used with rotation 0, where float rounding
// may move a vertex slightly.
struct DigitMapper {
    float cx, cy, Y1;
    double slopeTan, rotation;
    bool ok = true;

    // Turns a point about the image centre by whole degrees, clockwise for positive values.
    gr32::FixedPoint rotate(float x, float y)
    {
        const float dist = static_cast<float>(std::hypot(cy - y, x - cx));
        const double phi =
            std::atan2(cy - y, cx - x) - std::numbers::pi / 2 + rotation * std::numbers::pi / 180;
        gr32::FixedPoint p;
        // Ending with the old value keeps ok false after the first failure, so one test can follow
        // a whole batch of points.
        ok = gr32::toFixed(static_cast<float>(std::sin(phi) * dist + cx), p.x) &&
             gr32::toFixed(static_cast<float>(cy - std::cos(phi) * dist), p.y) && ok;
        return p;
    }
    // Slants before rotating, pivoting on Y1: a point at that height does not move sideways.
    gr32::FixedPoint map(float x, float y) { return rotate(x + static_cast<float>(slopeTan * (Y1 - y)), y); }
};

} // namespace

// Gives the size of the pattern cache, so an index passed to patternCell must stay below it.
int SevenSegDraw::patternCount() const
{
    if (asciiMode)
        return 128;
    return sixteen ? 20 : 256;
}

// Rebuilds every image from the layout record. On failure ready stays false and the update methods
// do nothing.
bool SevenSegDraw::setup(const tamb::LayoutSevenSeg& e)
{
    ready = false;
    if (!e.valid || e.width <= 0 || e.height <= 0 || e.width > kMaxSide || e.height > kMaxSide ||
        std::int64_t{e.width} * e.height > kMaxPixels)
        return false;
    width = e.width, height = e.height;
    thickness = e.thickness, spacing = e.spacing, horzSpacing = e.horizontalSpacing,
    vertSpacing = e.verticalSpacing;
    slope = e.slope, chop = e.chop, centre = e.centre, rotation = e.rotation, shift = e.shift,
    style = e.style;
    backColour = e.backgroundColour, onColour = e.onColour, offColour = e.offColour;
    dpRight = e.pointRight, dpOn = e.pointOn, dpOff = e.pointOff, sixteen = e.sixteenSegments;
    programmable = e.programmable, zeroOn = e.zeroOn, autoDp = e.autoPoint, asciiMode = e.digitAlpha;
    lampNumber = e.segmentLamps;
    level.fill(255);
    level16 = lastSegmentLevel = lastPatternLevel = 255;
    mask = 0;
    background.setSize(width, height, 0);
    work.setSize(width, height, 0);
    output.setSize(width, height, 0);

    // The unrotated frame: the largest box of the image's proportions that, turned by the
    // rotation, still fits the image.
    const double w2 = width / 2.0, h2 = height / 2.0;
    const double A = std::atan2(h2, w2),
                 rr = std::fabs(static_cast<double>(rotation)) * std::numbers::pi / 180;
    const double R = w2 / std::cos(A - rr);
    frameLeft = static_cast<float>(w2 - R * std::cos(A));
    frameRight = static_cast<float>(w2 + R * std::cos(A));
    frameTop = static_cast<float>(h2 - R * std::sin(A));
    frameBottom = static_cast<float>(h2 + R * std::sin(A));
    // The shift moves both sides, while the spacing takes half from each. A frame from 0 to 100
    // with shift 2 and spacing 10 gives 7 to 97.
    X0 = frameLeft + static_cast<float>(shift) + static_cast<float>(horzSpacing) / 2;
    X1 = frameRight + static_cast<float>(shift) - static_cast<float>(horzSpacing) / 2;
    Y0 = frameTop + static_cast<float>(vertSpacing) / 2;
    Y1 = frameBottom - static_cast<float>(vertSpacing) / 2;

    DigitMapper mp{static_cast<float>(w2), static_cast<float>(h2), Y1,
                   std::tan(slope * std::numbers::pi / 180), static_cast<double>(rotation)};

    // An upright frame is filled directly, without anti-aliased edges. A turned one is drawn as a
    // polygon, and pixels outside it keep the value 0.
    if (rotation == 0) {
        background.fillRect(0, 0, width, height, backColour);
    } else {
        const gr32::FixedPolygonList frame{{mp.rotate(frameLeft, frameTop), mp.rotate(frameRight, frameTop),
                                            mp.rotate(frameRight, frameBottom),
                                            mp.rotate(frameLeft, frameBottom)}};
        if (!mp.ok)
            return false;
        gr32::fillPolygonsAA(background, frame, backColour, 1, true, 0);
    }

    gr32::SegGeometry<float> g{};
    g.l = X0, g.t = Y0, g.r = X1, g.b = Y1;
    g.T = static_cast<float>(thickness);
    g.h = static_cast<float>(spacing) / 2;
    g.G = static_cast<float>(chop * static_cast<double>(thickness) / 100);
    g.g = g.G / 2;
    g.e = style == 0 ? g.T / 2 : 0.0f;
    g.m = (Y0 + Y1) / 2;
    g.c = (X0 + X1) * static_cast<float>(centre) / 100;

    const int segments = sixteen ? 17 : 8;
    // The point is always the last shape, index 7 or 16, which matches bits 0x80 and 0x10000 in
    // compose.
    const int dpIndex = segments - 1;
    std::vector<gr32::FixedPolygonList> shapes(static_cast<std::size_t>(segments));
    for (int k = 0; k < dpIndex; ++k) {
        const auto verts = sixteen ? gr32::sixteenSegOutline(k, g) : gr32::sevenSegOutline(k, g, style == 2);
        gr32::FixedPolygon poly;
        for (const auto& v : verts)
            poly.push_back(mp.map(v.x, v.y));
        shapes[static_cast<std::size_t>(k)].push_back(std::move(poly));
    }
    const float dpX = dpRight ? X1 + 0.75f * g.T : X0 - 0.75f * g.T;
    // The point is rotated but not slanted, just like its counterpart in the block drawer.
    const gr32::FixedPoint dp = mp.rotate(dpX, Y1 - g.T / 2);
    if (!mp.ok || !std::isfinite(g.T) || std::fabs(g.T) > static_cast<float>(kMaxSide))
        return false;

    // There are 17 columns even for a seven-segment digit, so the loops over 17 bits can address
    // any column without a mode check.
    segmentAtlas.setSize(17 * width, height, 0);
    Img32 unlit, scratch;
    unlit.setSize(width, height, backColour & 0xFFFFFFu);
    for (int k = 0; k < segments; ++k) {
        scratch.setSize(width, height, backColour);
        if (k == dpIndex) {
            gr32::drawDiscAA(scratch, onColour, dp.x, dp.y, g.T / 2, 1.0f);
            gr32::drawDiscAA(unlit, offColour, dp.x, dp.y, g.T / 2, 1.0f);
        } else {
            gr32::fillPolygonsAA(scratch, shapes[static_cast<std::size_t>(k)], onColour, 1, true, 0);
            gr32::fillPolygonsAA(unlit, shapes[static_cast<std::size_t>(k)], offColour, 1, true, 0);
        }
        // Whatever still shows the colour of the bottom-left corner is backing, not segment.
        scratch.keyOut(scratch.pixel(0, height - 1));
        unlit.keyOut(unlit.pixel(0, height - 1));
        // Copied after keying, so that a column holds the segment without its backing and several
        // columns can be layered.
        scratch.blit(segmentAtlas, k * width, 0, 0, 0, width, height, true, 255);
    }
    // From here on the background already shows every segment unlit, and compose has to add just
    // the lit ones.
    unlit.blit(background, 0, 0, 0, 0, width, height, true, 255);

    // Cells start empty and are built on first use, so patterns that never appear cost no drawing.
    patternCells.assign(static_cast<std::size_t>(patternCount()), Img32{});
    compose(false);
    output = work;
    ready = true;
    return true;
}

// Builds the image of a pattern once and returns the stored copy afterwards. The reference holds
// until set-up replaces the cache.
const Img32& SevenSegDraw::patternCell(int index)
{
    Img32& cell = patternCells[static_cast<std::size_t>(index)];
    if (!cell.isEmpty())
        return cell;
    cell.setSize(width, height, 0);
    std::uint32_t bits = 0;
    if (!asciiMode)
        bits = sixteen ? kSixteenPatterns[index] : static_cast<std::uint32_t>(index);
    else if (sixteen)
        bits = kSixteenFont[index];
    for (int k = 0; k < 17; ++k)
        if (bits & (1u << k))
            segmentAtlas.blit(cell, 0, 0, k * width, 0, (k + 1) * width, height, true, 255);
    return cell;
}

// Rebuilds the working image from the background, so nothing of the previous state needs erasing.
// With perSegment false it tries a cached pattern first.
void SevenSegDraw::compose(bool perSegment)
{
    work = background;
    const auto drawSegment = [&](int k, int opacity) {
        segmentAtlas.blit(work, 0, 0, k * width, 0, (k + 1) * width, height, true, opacity);
    };
    // Characters are drawn straight from the cache; the zero and point options below do not apply
    // to them.
    if (asciiMode) {
        patternCell(mask & 0x7F).blit(work, 0, 0, 0, 0, width, height, true, lastPatternLevel);
        return;
    }
    std::uint32_t p = 0;
    if (!sixteen) {
        p = static_cast<std::uint32_t>(mask) & 0xFF;
        if (zeroOn)
            p = 0x3F;
        // Runs after zeroOn, so the forced pattern counts too: 0x3F contains bits 1 and 5 and
        // becomes 0xBF.
        if (autoDp && (p & 0x22))
            p |= 0x80;
        if (dpOff)
            p &= ~0x80u;
        // Applied last, so dpOn wins when both point options are set.
        if (dpOn)
            p |= 0x80;
    } else {
        p = static_cast<std::uint32_t>(mask);
        if (zeroOn)
            p = 0xFF;
        if (autoDp && p != 0)
            p |= 0x10000;
        if (dpOff)
            p &= 0xFFFF;
        if (dpOn)
            p |= 0x10000;
    }
    if (!perSegment) {
        if (!sixteen) {
            if (p == 0)
                return;
            lastPatternLevel = level16;
            patternCell(static_cast<int>(p)).blit(work, 0, 0, 0, 0, width, height, true, lastPatternLevel);
            return;
        }
        // Compares without the point bit, so 0x10377 matches index 3 and the point is added
        // separately. A pattern not in the table falls through to the loop below.
        for (int i = 0; i < 20; ++i) {
            if ((p & 0xFFFF) != kSixteenPatterns[i])
                continue;
            lastPatternLevel = level16;
            patternCell(i).blit(work, 0, 0, 0, 0, width, height, true, lastPatternLevel);
            if (p & 0x10000)
                drawSegment(16, lastSegmentLevel);
            return;
        }
    }
    for (int k = 0; k < 17; ++k) {
        if (!(p & (1u << k)))
            continue;
        // The sixteen-segment point has no entry of its own in level and uses level16.
        lastSegmentLevel = k < 16 ? level[static_cast<std::size_t>(k)] : level16;
        drawSegment(k, lastSegmentLevel);
    }
}

// Accepts segments 0 to 15. The level is kept for an unlit segment too, but an unchanged state and
// level skip the redraw.
void SevenSegDraw::setSegment(int k, bool on, int v)
{
    if (!ready || k < 0 || k >= 16)
        return;
    level16 = 255;
    const std::int32_t newMask = on ? (mask | (1 << k)) : (mask & ~(1 << k));
    if (newMask == mask && level[static_cast<std::size_t>(k)] == v)
        return;
    // The new level is stored before the levels are looked at: a segment lit dim would otherwise be
    // drawn at full brightness until some other segment changed.
    level[static_cast<std::size_t>(k)] = v;
    bool perSegment = false;
    // Finds the first lit segment that is not at full level. If segment 0 is at 255 and segment 2
    // at 128, level16 becomes 128 and each segment is drawn at its own level. If all are at 255,
    // the cached pattern can serve.
    for (int i = 0; i <= 15; ++i) {
        if ((newMask & (1 << i)) && level[static_cast<std::size_t>(i)] != 255) {
            level16 = level[static_cast<std::size_t>(i)];
            perSegment = true;
            break;
        }
    }
    mask = newMask;
    compose(perSegment);
    output = work;
}

// Replaces the whole mask. A null levels means full brightness; otherwise it must point to eight
// values, for segments 0 to 7.
void SevenSegDraw::setDigits(std::int32_t pattern, const std::uint8_t* levels)
{
    if (!ready)
        return;
    bool perSegment = false;
    if (!levels) {
        for (int k = 0; k < 8; ++k)
            level[static_cast<std::size_t>(k)] = 255;
    } else {
        for (int k = 0; k < 8; ++k) {
            // Eight equal levels allow the cached pattern at that one level; a single differing
            // value forces drawing segment by segment.
            perSegment = perSegment || levels[k] != levels[0];
            level[static_cast<std::size_t>(k)] = levels[k];
        }
    }
    level16 = level[0];
    mask = pattern;
    compose(perSegment);
    output = work;
}
