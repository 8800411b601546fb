/*
 * Draws a row of up to 16 character cells, either from segment outlines (style 25) or from a font
 * picture of 64 glyphs (style 7). setup checks the slot, prepares the glyphs in atlas and paints
 * the unlit picture; update does nothing until it has succeeded. update compares a frame with the
 * values last shown, draws glyphs from atlas, or single segments from segmentStrip, into litLayer,
 * and blends that over the unlit picture into output. Brightness enters output only in this last
 * blend, so a new level needs no glyph redrawn.
 */
#include "render/alphadraw.h"

#include "render/core/alphasegments.h"
#include "render/core/argb.h"
#include "render/core/softdisc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Shape values beyond this are no display's; they would only push vertices out of 16.16 range.
constexpr float kMaxShape = 32767.0f;

// NaN and infinity fail as well; the limits themselves pass.
bool sane(float v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxShape;
}

// Takes 64-bit sides and bounds each one before multiplying, so products such as 64 * pitch can be
// judged here before they are narrowed to int.
bool alphaPictureFits(std::int64_t w, std::int64_t h)
{
    return w > 0 && h > 0 && w <= AlphaDraw::kMaxSide && h <= AlphaDraw::kMaxSide &&
           w * h <= AlphaDraw::kMaxPixels;
}

std::uint32_t rgbOf(std::uint32_t p)
{
    return p & 0xFFFFFFu;
}

} // namespace

// Copies the from rectangle to (x, y), skipping pixels outside either picture, so callers may pass
// cells that are partly or wholly off the edge. Mode 0 overwrites, alpha included; mode 1 blends
// with opacity; any other mode adds the colours with saturation and joins the alpha bits. opacity
// matters in mode 1 only.
void copyCell(const Img32& source, const gr32::Rect& from, Img32& target, int x, int y, int mode, int opacity)
{
    for (int sy = std::max(from.top, 0); sy < std::min(from.bottom, source.height); ++sy) {
        const int ty = y + sy - from.top;
        if (ty < 0 || ty >= target.height)
            continue;
        for (int sx = std::max(from.left, 0); sx < std::min(from.right, source.width); ++sx) {
            const int tx = x + sx - from.left;
            if (tx < 0 || tx >= target.width)
                continue;
            const std::uint32_t s = source.pixel(sx, sy);
            std::uint32_t& d = target.pixel(tx, ty);
            if (mode == 0) {
                d = s;
            } else if (mode == 1) {
                blendMasterAlpha(s, d, opacity);
            } else {
                d = (argbAddSat(s, d) & 0xFFFFFFu) | ((s | d) & 0xFF000000u);
            }
        }
    }
}

// Returns false for a slot that cannot be drawn. ready is cleared first and set only at the very
// end, so after a failed setup update ignores frames even if an earlier setup had succeeded.
bool AlphaDraw::setup(const AlphaSlot& slot)
{
    const tamb::LayoutAlpha& e = slot.entry;
    ready = false;
    drawnOnce = false;
    // The unsigned cast tests both ends at once: a count of 0 becomes 0xFFFFFFFF and fails, while
    // 1 to 16 pass.
    if (e.width <= 0 || e.height <= 0 || static_cast<std::uint32_t>(e.count - 1) > 15u)
        return false;
    if (!alphaPictureFits(e.width, e.height))
        return false;
    width = e.width, height = e.height, count = e.count, reversed = e.reversed, style = e.style;
    output.setSize(width, height, 0);
    brightnessIndex = 0;
    brightness = 255;
    shown.fill(0);
    if (style == 25) {
        if (e.pitch <= 0 || static_cast<std::uint32_t>(e.font) > 2u)
            return false;
        // The atlas is 64 cells wide, far wider than the display itself, so its size needs a check
        // of its own.
        if (!alphaPictureFits(std::int64_t{64} * e.pitch, height))
            return false;
        for (float v : {e.thickness, e.gap, e.marginX, e.marginY, e.slant, e.centreRatio, e.bevel}) {
            if (!sane(v))
                return false;
        }
        thickness = e.thickness, gap = e.gap, marginX = e.marginX, marginY = e.marginY, slant = e.slant;
        centreRatio = e.centreRatio, bevel = e.bevel;
        onColour = e.onColour, dimColour = e.dimColour, background = e.background;
        font = e.font, pitch = e.pitch, offset = e.offset, sixteenSegment = e.sixteenSegment;
        // Must come before buildSegmentFont, which ends by drawing the cells from cellValue.
        cellValue.fill(alpha::kBlankCode);
        litLayer.setSize(width, height, 0);
        if (!buildSegmentFont())
            return false;
        ready = true;
        return true;
    }
    if (style == 7) {
        fontPicture = Img32::fromBmp(e.fontPicture);
        // Below 64 pixels the width of one glyph, width / 64, would be 0.
        if (fontPicture.width <= 63)
            return false;
        if (!alphaPictureFits(std::int64_t{fontPicture.width / 64} * count, fontPicture.height))
            return false;
        glyphColour = e.glyphColour, glyphWidth = e.glyphWidth;
        dimLevel = 70;
        newValues.fill(alpha::kBlankCode);
        lastGlyph.fill(0);
        // The order matters: buildGlyphFont sizes litLayer and fills atlas, composeGlyphs draws
        // into the one from the other, and composeGlyphOutput blends the result.
        buildGlyphFont();
        composeGlyphs();
        composeGlyphOutput();
        ready = true;
        return true;
    }
    return false;
}

// Builds the glyphs, tiles the unlit cell into base, works out where each character goes and draws
// the first picture. It fails only when buildSegments does.
bool AlphaDraw::buildSegmentFont()
{
    // Even heights lose one row, so the value is odd either way: 40 gives 39 and 41 stays 41.
    const int lastRow = (height & 1) ? height : height - 1;
    left = marginX / 2, top = marginY / 2, right = static_cast<float>(pitch) - marginX / 2;
    bottom = static_cast<float>(lastRow) - marginY / 2;
    if (!buildSegments())
        return false;
    base.setSize(width, height, background);
    for (int i = 0; i < count; ++i) {
        // Computed in 64 bits, because a large offset or pitch could overflow an int. Cells wholly
        // outside the picture are skipped, which also makes the later cast to int fit.
        const std::int64_t x = std::int64_t{i} * pitch + offset;
        if (x >= width || x + pitch <= 0)
            continue;
        copyCell(unlitCell, {0, 0, pitch, height}, base, static_cast<int>(x), 0, 0, 255);
    }
    if (litLayer.width != width || litLayer.height != height)
        litLayer.setSize(width, height, 0);
    for (int c = 0; c < 64; ++c)
        glyphRects[static_cast<std::size_t>(c)] = {c * pitch, 0, (c + 1) * pitch, atlas.height};
    for (int i = 0; i < count; ++i) {
        // Character 0 goes to the rightmost cell unless reversed is set: with count 16 and offset
        // 0, index 0 starts at 15 * pitch.
        const std::int64_t x = std::int64_t{offset} + std::int64_t{reversed ? i : count - 1 - i} * pitch;
        // Far-off cells are pulled in to the limit so that they fit 32 bits; copyCell then clips
        // whatever is outside.
        const std::int64_t x0 = std::clamp<std::int64_t>(x, -kMaxSide, kMaxSide);
        const std::int64_t x1 = std::clamp<std::int64_t>(x + pitch, -kMaxSide, kMaxSide);
        cellRects[static_cast<std::size_t>(i)] = {static_cast<std::int32_t>(x0), 0,
                                                  static_cast<std::int32_t>(x1), height};
    }
    composeCells(nullptr);
    return true;
}

bool AlphaDraw::addVertex(gr32::FixedPolygon& polygon, float x, float y) const
{
    // Leans the shape by moving a point right in proportion to its height above bottom. At a slant
    // of 45 degrees the tangent is 1, so a point 10 pixels up moves 10 pixels right and one on the
    // bottom line stays. A result that does not fit the fixed-point format returns false and ends
    // the build.
    const float xs = static_cast<float>(static_cast<double>(bottom - y) * slantTan_) + x;
    gr32::FixedPoint p;
    if (!gr32::toFixed(static_cast<double>(xs), p.x) || !gr32::toFixed(static_cast<double>(y), p.y))
        return false;
    polygon.push_back(p);
    return true;
}

// Draws each segment alone on scratch, then adds it to every glyph whose font word has its bit, so
// each outline is filled once for the atlas instead of once per glyph. The same pass draws all
// segments in dimColour on unlitCell.
bool AlphaDraw::buildSegments()
{
    slantTan_ = std::tan(static_cast<double>(slant) * std::numbers::pi / 180.0);
    if (!std::isfinite(slantTan_))
        return false;
    const alpha::CellGeometry p = alpha::cellGeometry(marginX, marginY, static_cast<float>(pitch), height,
                                                      thickness, gap, bevel, centreRatio);
    unlitCell.setSize(pitch, height, background);
    atlas.setSize(64 * pitch, height, 0);
    segmentStrip.setSize(16 * pitch, height, 0);
    Img32 scratch;
    std::array<std::uint32_t, 64> words{};
    for (int c = 0; c < 64; ++c)
        words[static_cast<std::size_t>(c)] = alpha::fontWord(font, c);
    for (int k = 0; k < alpha::kSegmentCount; ++k) {
        scratch.setSize(pitch, height, 0);
        if (k == alpha::kDot || k == alpha::kComma) {
            const float cx = k == alpha::kDot ? p.X1 + p.t : p.X1;
            const float cy = k == alpha::kDot ? p.Y1 - p.T / 2 : p.Y1;
            // Thin strokes get a single pixel instead of a disc, and only if it lies inside the
            // cell.
            if (thickness > 1) {
                drawSoftDisc(scratch, onColour, cx, cy, p.t, 1.0f);
                drawSoftDisc(unlitCell, dimColour, cx, cy, p.t, 1.0f);
            } else if (static_cast<float>(pitch) > p.X1 + 1) {
                const int px = static_cast<int>(k == alpha::kDot ? p.X1 + 1 : p.X1);
                const int py = static_cast<int>(k == alpha::kDot ? p.Y1 - 1 : p.Y1);
                if (scratch.contains(px, py)) {
                    scratch.pixel(px, py) = onColour;
                    unlitCell.pixel(px, py) = dimColour;
                }
            }
        } else {
            gr32::FixedPolygonList polygons(1);
            for (const auto& v : alpha::segmentOutline(k, p)) {
                if (!addVertex(polygons[0], v.x, v.y))
                    return false;
            }
            gr32::fillPolygonsAA(scratch, polygons, onColour, 1, true, 0);
            gr32::fillPolygonsAA(unlitCell, polygons, dimColour, 1, true, 0);
        }
        scratch.forceOpaque();
        // The bottom-left pixel supplies the key colour, so it stands for the background of the
        // scratch cell.
        scratch.keyOut(scratch.pixel(0, height - 1));
        const gr32::Rect whole{0, 0, pitch, height};
        // Segments from 15 up, apart from the comma, reach the glyphs only in sixteen-segment
        // mode. They are still drawn on the unlit cell.
        if (k < 15 || k == alpha::kComma || sixteenSegment) {
            for (int c = 0; c < 64; ++c) {
                const std::uint32_t w = words[static_cast<std::size_t>(c)];
                if (!(w & (1u << k)))
                    continue;
                // A glyph that uses any split bar leaves out segments 0 and 3 in this mode.
                if (sixteenSegment && (k == 0 || k == 3) && (w & alpha::kSplitBars))
                    continue;
                // Added, not overwritten, because the cell already holds the segments of earlier
                // passes.
                copyCell(scratch, whole, atlas, c * pitch, 0, 2, 255);
            }
        }
        // Kept one by one for drawRawSegments, where the frame picks the segments itself.
        if (k < 15)
            copyCell(scratch, whole, segmentStrip, k * pitch, 0, 2, 255);
    }
    unlitCell.forceOpaque();
    return true;
}

// Draws a cell whose value carries segment bits instead of a character code. The cell is cleared
// first because the segments are blended on top; bit mask k selects slot k of segmentStrip.
void AlphaDraw::drawRawSegments(std::int32_t value, const gr32::Rect& cell)
{
    litLayer.fillRect(cell.left, cell.top, cell.right, cell.bottom, 0);
    for (std::size_t k = 0; k < alpha::kDeviceMasks.size(); ++k) {
        if (!(static_cast<std::uint32_t>(value) & alpha::kDeviceMasks[k]))
            continue;
        const int x = static_cast<int>(k) * pitch;
        copyCell(segmentStrip, {x, 0, x + pitch, height}, litLayer, cell.left, cell.top, 1, 255);
    }
}

// With a frame, redraws only the cells whose value changed and remembers the new values. With
// nullptr it redraws every cell from cellValue, as needed after the atlas was rebuilt.
void AlphaDraw::composeCells(const AlphaFrame* frame)
{
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        const std::int32_t v = frame ? frame->chars[idx].raw : cellValue[idx];
        if (frame && v == cellValue[idx])
            continue;
        cellValue[idx] = v;
        any = true;
        const gr32::Rect& cell = cellRects[idx];
        if (v & alpha::kRawSegments) {
            drawRawSegments(v, cell);
        } else if (v == 0 || (v & alpha::kBlankBits)) {
            copyCell(atlas, glyphRects[alpha::kBlankCode], litLayer, cell.left, cell.top, 0, 255);
        } else {
            // The low six bits pick the glyph and mode 0 wipes the old one. Bits 8 to 15 may add a
            // comma or period on top: 0x2E41 draws glyph 1, then blends glyph 46, the period, over
            // it.
            copyCell(atlas, glyphRects[static_cast<std::size_t>(v & 0x3F)], litLayer, cell.left, cell.top, 0,
                     255);
            const int second = (v >> 8) & 0xFF;
            if (second == ',' || second == '.')
                copyCell(atlas, glyphRects[static_cast<std::size_t>(second)], litLayer, cell.left, cell.top,
                         1, 255);
        }
    }
    if (any)
        composeOutput();
}

void AlphaDraw::composeOutput()
{
    // Starts again from the unlit picture each time, so light from an earlier blend does not build
    // up.
    output = base;
    if (litLayer.pixels.size() != output.pixels.size())
        return;
    for (std::size_t i = 0; i < output.pixels.size(); ++i)
        blendMasterAlpha(litLayer.pixels[i], output.pixels[i], brightness);
}

void AlphaDraw::update(const AlphaFrame& frame)
{
    if (!ready)
        return;
    // The first frame after setup counts as changed even if it is all zeros and so equal to the
    // cleared shown.
    bool changed = !drawnOnce;
    for (std::size_t i = 0; i < shown.size(); ++i)
        changed = changed || frame.chars[i].raw != shown[i];
    if (changed) {
        for (std::size_t i = 0; i < shown.size(); ++i)
            shown[i] = frame.chars[i].raw;
        drawnOnce = true;
        if (style == 25) {
            composeCells(&frame);
        } else {
            newValues = shown;
            composeGlyphs();
            composeGlyphOutput();
        }
    }
    const int level = alpha::brightnessLevel(style, frame.brightness);
    // A negative level means no usable brightness, and the old one stays. The index is compared,
    // not the level, so repeating the same index costs nothing.
    if (level >= 0 && frame.brightness != brightnessIndex) {
        brightnessIndex = frame.brightness;
        brightness = level;
        if (style == 25)
            composeOutput();
        else
            composeGlyphOutput();
    }
}

// Derives everything for style 7 from the font picture: a picture 640 wide gives glyphs of 10
// pixels, and 16 cells then make 160. Glyph 31 serves as the unlit pattern.
void AlphaDraw::buildGlyphFont()
{
    glyphWidth = fontPicture.width / 64;
    const int w = glyphWidth * count, h = fontPicture.height;
    base.setSize(w, h, 0xFF000000u);
    unlitCell.setSize(w, h, 0);
    litLayer.setSize(w, h, 0);
    dimmedBase.setSize(w, h, 0);
    atlas = fontPicture;

    Img32 scratch;
    scratch.setSize(glyphWidth, h, 0);
    copyCell(fontPicture, {31 * glyphWidth, 0, 32 * glyphWidth, h}, scratch, 0, 0, 1, 255);
    for (std::uint32_t& p : scratch.pixels) {
        // One channel above 25 is enough to turn the pixel white, which the pass over base then
        // replaces with glyphColour.
        if (((p >> 16) & 0xFF) > 25 || ((p >> 8) & 0xFF) > 25 || (p & 0xFF) > 25)
            p = 0xFFFFFFFFu;
    }
    for (int i = 0; i < count; ++i)
        copyCell(scratch, {0, 0, glyphWidth, h}, base, i * glyphWidth, 0, 0, 255);
    for (std::uint32_t& p : base.pixels) {
        if (rgbOf(p) == 0xFFFFFFu)
            p = glyphColour;
    }
    for (std::uint32_t& p : atlas.pixels) {
        // Dark pixels, with all three channels under 100, lose their alpha so that blending a
        // glyph leaves what lies behind it visible. White pixels take glyphColour; other shades
        // keep their own.
        if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100)
            p &= 0xFFFFFFu;
        if (rgbOf(p) == 0xFFFFFFu)
            p = glyphColour;
    }
    unlitCell.setSize(w, h, 0xFF000000u);
    // The unlit picture is the pattern blended at dimLevel over opaque black.
    for (std::size_t i = 0; i < unlitCell.pixels.size(); ++i)
        blendMasterAlpha(base.pixels[i], unlitCell.pixels[i], dimLevel);
    dimmedBase = unlitCell;
    for (std::size_t i = 0; i < dimmedBase.pixels.size(); ++i)
        blendMasterAlpha(litLayer.pixels[i], dimmedBase.pixels[i], brightness);
}

void AlphaDraw::composeGlyphs()
{
    // All cells are redrawn on each call, so the layer is emptied first; drawGlyph only blends and
    // would leave the old characters showing.
    std::fill(litLayer.pixels.begin(), litLayer.pixels.end(), 0u);
    for (int i = 0; i < count; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        const int n = reversed ? i : count - 1 - i;
        const std::int32_t v = newValues[idx];
        int glyph = 31;
        int extra = -1;
        // A blank cell shows the blank glyph here as it does in the segment style.
        if (v != 0 && !(v & alpha::kRawSegments) && !(v & alpha::kBlankBits)) {
            // The picture starts one code later than the segment font, hence the minus 1: 65 gives
            // glyph 0 and 32 gives 31, the blank. The second character shifts in the same way, so
            // a comma, 44, is glyph 43.
            glyph = (v - 1) & 0x3F;
            const int second = ((v - 1) >> 8) & 0xFF;
            if (second == ',' || second == '.')
                extra = second - 1;
        }
        lastGlyph[idx] = glyph;
        drawGlyph(glyph, n);
        if (extra >= 0)
            drawGlyph(extra, n);
    }
}

void AlphaDraw::drawGlyph(int glyph, int position)
{
    if (static_cast<std::int64_t>(glyph + 1) * glyphWidth >= atlas.width)
        return;
    const int x = glyph * glyphWidth;
    copyCell(atlas, {x, 0, x + glyphWidth, atlas.height}, litLayer, position * glyphWidth, 0, 1, 255);
}

void AlphaDraw::composeGlyphOutput()
{
    copyCell(unlitCell, {0, 0, unlitCell.width, unlitCell.height}, output, 0, 0, 0, 255);
    // The glyph picture is glyphWidth * count wide and need not match the slot's size, so the
    // loops stop at the smaller of the two.
    for (int y = 0; y < std::min(litLayer.height, output.height); ++y) {
        for (int x = 0; x < std::min(litLayer.width, output.width); ++x)
            blendMasterAlpha(litLayer.pixel(x, y), output.pixel(x, y), brightness);
    }
}
