/*
 * Draws two dot displays, one fed with raw column bytes and one with character words. Each setup()
 * paints every cell once into a strip, so that later updates are plain copies from the strip into
 * a lit layer. The background holds the initial unlit picture, and image() blends the lit layer
 * over it at the current brightness. setColumns() and setChars() skip unchanged input, and image()
 * recomposes only after something marked the picture dirty. When setup() returns false, ready
 * stays false and the setters do nothing.
 */
#include "render/dotalphadraw.h"

#include "render/core/argb.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Blend levels by brightness index: index 0 hides the lit layer and 31 shows it in full.
constexpr std::array<std::uint8_t, 32> kDotBrightness = {
    0,   39,  70,  95,  110, 125, 135, 145, 169, 175, 181, 187, 193, 198, 203, 208,
    213, 218, 222, 226, 230, 234, 237, 240, 243, 246, 248, 250, 252, 253, 254, 255};
// Even the lowest of these eight steps keeps the lit layer at about half strength.
constexpr std::array<std::uint8_t, 8> kEpochBrightness = {128, 143, 158, 176, 191, 207, 222, 255};

// Dot sizes and spacings beyond the largest image cannot draw anything; refusing them keeps every
// later position inside int32.
bool saneDots(std::initializer_list<std::int64_t> values)
{
    for (std::int64_t v : values) {
        if (v < -kDotMaxSide || v > kDotMaxSide)
            return false;
    }
    return true;
}

gr32::Rect rect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    // Only positions inside the (capped) images matter; clamping keeps the rest from overflowing.
    auto c = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kDotMaxSide, 2 * kDotMaxSide));
    };
    return {c(x0), c(y0), c(x1), c(y1)};
}

void over(const Img32& src, const gr32::Rect& from, Img32& dst, int x, int y)
{
    src.blitOver(from.left, from.top, from.right, from.bottom, dst, x, y);
}

} // namespace

// Copies the background, then mixes in the lit layer by level and by each pixel's alpha. When the
// sizes differ only the background is returned, since both images are read with one index.
void composeDotLayers(const Img32& background, const Img32& lit, int level, Img32& output)
{
    output = background;
    if (lit.width != output.width || lit.height != output.height)
        return;
    for (std::size_t i = 0; i < output.pixels.size(); ++i) {
        const std::uint32_t p = lit.pixels[i];
        if (level >= 255) {
            drawOverArgb(p, output.pixels[i]);
            continue;
        }
        // At level 128 an opaque pixel gets weight 128 * 256 >> 8 = 128; a clear one stays below
        // 256 and is skipped.
        const int w = level * (static_cast<int>(p >> 24) + 1);
        if (w > 255)
            output.pixels[i] = blendArgb(p, output.pixels[i], w >> 8);
    }
}

// Checks all sizes in 64 bits before allocating anything, then builds the strip, the column
// positions and the two layers.
bool DotAlphaDraw::setup(const tamb::LayoutDotAlpha& e)
{
    ready = false;
    kind = e.componentType == 26 ? 26 : 19;
    dotWidth = e.dotSizeX, dotHeight = e.dotSizeY, dotSpacing = e.dotSpacing;
    digitSpacing = kind == 26 ? 0 : e.digitSpacing;
    onColour = e.onColour, offColour = e.offColour, backColour = e.backgroundColour;
    const std::int64_t dw = dotWidth, dh = dotHeight, ds = dotSpacing;
    if (!saneDots({dw, dh, ds, digitSpacing}))
        return false;
    // Column pitch, height of seven rows with their gaps, and height of eight rows. With 2 x 2
    // dots, spacing 1 and digit spacing 4 these are 3, 21 and 23; kind 19 is then 355 x 27 and
    // kind 26 is 293 x 29.
    const std::int64_t ex = dw + ds, f = 7 * (ds + dh), g = 7 * ds + 8 * dh;
    const std::int64_t w = kind == 19 ? 96 * ex + 16 * std::int64_t{digitSpacing} + 3 : 96 * ex - ds + 6;
    const std::int64_t h = (kind == 19 ? f : g) + 6;
    if (w < 1 || h < 1 || dw < 1 || g < 1)
        return false;
    if (!dotPictureFits(w, h) || !dotPictureFits(256 * dw, g))
        return false;
    width = static_cast<std::int32_t>(w), height = static_cast<std::int32_t>(h);
    litLayer.setSize(width, height, 0);
    background.setSize(width, height, backColour);
    strip.setSize(static_cast<std::int32_t>(256 * dw), static_cast<std::int32_t>(g), 0);
    // Cell v shows the column byte v with its highest bit in the top row, so 0x80 lights only the
    // top dot.
    for (int v = 0; v < 256; ++v) {
        for (int n = 0; n < 8; ++n) {
            const std::int64_t y = n * (ds + dh);
            const bool on = (v >> (7 - n)) & 1;
            strip.fillRect(static_cast<int>(v * dw), static_cast<int>(y), static_cast<int>((v + 1) * dw),
                           static_cast<int>(std::min<std::int64_t>(y + dh, g)), on ? onColour : offColour);
        }
        // Kind 19 shows seven rows, so its cells stop before the row of bit 0.
        stripCell[static_cast<std::size_t>(v)] = rect(v * dw, 0, (v + 1) * dw, kind == 19 ? f : g);
    }
    // That eighth row of cells 0 and 1 is an unlit and a lit dot, which serve as the two states of
    // kind 19's decimal point.
    dpSource[0] = rect(0, f, dw, g);
    dpSource[1] = rect(dw, f, 2 * dw, g);
    for (int c = 0; c < 96; ++c) {
        auto& pos = columnPos[static_cast<std::size_t>(c)];
        if (kind == 19) {
            const std::int64_t x0 = 3 + c * ex + std::int64_t{digitSpacing} * (c / 6);
            // Each sixth column of kind 19 is a decimal point: a single dot, one pixel lower than
            // the bottom row of its character. Digit spacing is added once per group of six.
            if (c % 6 == 5)
                pos = rect(x0, 6 * (ds + dh) + 4, x0 + dw, 6 * ds + 7 * dh + 4);
            else
                pos = rect(x0, 3, x0 + dw, f + 3);
        } else {
            const std::int64_t x0 = 3 + c * ex;
            pos = rect(x0, 3, x0 + dw, g + 3);
        }
    }
    for (int c = 0; c < 96; ++c) {
        drawColumn(c, 0, background);
        // Kind 26 starts with its unlit dots in the lit layer too; for kind 19 that layer stays
        // clear until a column changes.
        if (kind == 26)
            drawColumn(c, 0, litLayer);
    }
    columns.fill(0);
    brightnessIndex = e.setting3;
    level = 255;
    dirty_ = true;
    ready = true;
    return true;
}

// In a decimal point column only bit 0 of the value counts; elsewhere the whole byte picks the
// cell.
void DotAlphaDraw::drawColumn(int c, std::uint8_t v, Img32& target) const
{
    const gr32::Rect& from = (kind == 19 && c % 6 == 5) ? dpSource[v & 1u] : stripCell[v];
    const gr32::Rect& to = columnPos[static_cast<std::size_t>(c)];
    over(strip, from, target, to.left, to.top);
}

// Expects 96 values. Only columns that differ from the last ones are redrawn, so repeating the
// same data costs no recomposition.
void DotAlphaDraw::setColumns(const std::uint8_t values[96])
{
    if (!ready || values == nullptr)
        return;
    for (int c = 0; c < 96; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (values[i] == columns[i])
            continue;
        columns[i] = values[i];
        drawColumn(c, values[i], litLayer);
        dirty_ = true;
    }
}

void DotAlphaDraw::setBrightness(int index)
{
    if (!ready || index == brightnessIndex)
        return;
    brightnessIndex = index;
    // The unsigned cast turns a negative index into a large one, so anything outside 0..31 gives
    // full brightness. Index 3 gives 95.
    level = static_cast<std::uint32_t>(index) <= 31u ? kDotBrightness[static_cast<std::size_t>(index)] : 255;
    dirty_ = true;
}

const Img32& DotAlphaDraw::image()
{
    // Recomposed only when something changed since the last request; the result is the same.
    if (ready && dirty_) {
        composeDotLayers(background, litLayer, level, output);
        dirty_ = false;
    }
    return output;
}

// Lays out 16 characters of six columns each, five for the dots and one for the point and tail,
// with a margin of 3 pixels at the left and top.
bool EpochAlphaDraw::setup(const tamb::LayoutEpochAlpha& e)
{
    ready = false;
    dotWidth = e.dotSizeX, dotHeight = e.dotSizeY, digitSpacing = e.digitSpacing, dotSpacing = e.dotSpacing;
    onColour = e.onColour, offColour = e.offColour, backColour = e.backgroundColour;
    const std::int64_t dw = dotWidth, dh = dotHeight, ds = dotSpacing, f = dw + ds;
    if (!saneDots({dw, dh, ds, digitSpacing}))
        return false;
    const std::int64_t W = 16 * (std::int64_t{digitSpacing} + 6 * dw + 6 * ds);
    const std::int64_t h = 7 * (dh + ds) + 6;
    const std::int64_t stripW = std::int64_t{dotfont::kEpochGlyphs} * 6 * f, stripH = 8 * ds + 8 * dh + 2;
    if (W < 0 || h <= 0 || dw <= 0 || dh <= 0 || stripW <= 3 || stripH < 0)
        return false;
    if (!dotPictureFits(W + 3, h) || !dotPictureFits(stripW, std::max<std::int64_t>(stripH, 1)))
        return false;
    width = static_cast<std::int32_t>(W + 3), height = static_cast<std::int32_t>(h);
    litLayer.setSize(width, height, 0);
    background.setSize(width, height, backColour);
    strip.setSize(static_cast<std::int32_t>(stripW), static_cast<std::int32_t>(stripH), 0);
    // Loading the font again discards characters changed through defineChar().
    font = dotfont::epochFont();
    for (int g = 0; g < dotfont::kEpochGlyphs; ++g) {
        drawGlyph(g, false);
        glyphCell[static_cast<std::size_t>(g)] = rect(6 * f * g, 0, 6 * f * (g + 1), stripH);
    }
    for (int k = 0; k < 16; ++k) {
        const std::int64_t x0 = 3 + k * (6 * f + digitSpacing);
        charPos[static_cast<std::size_t>(k)] = rect(x0, 3, x0 + 6 * f, stripH + 3);
        // The background shows glyph 32 in all positions, matching the value chars is filled with
        // below.
        const gr32::Rect& cell = glyphCell[32];
        over(strip, cell, background, charPos[static_cast<std::size_t>(k)].left, 3);
    }
    chars.fill(32);
    level = 255;
    brightnessIndex = e.setting3;
    dirty_ = true;
    ready = true;
    return true;
}

// Paints one glyph into its strip cell. Bits 0 to 6 of each column byte run from the top down, the
// reverse of the column display above.
void EpochAlphaDraw::drawGlyph(int g, bool fiveColumnsOnly)
{
    const dotfont::Glyph& p = font[static_cast<std::size_t>(g)];
    const int f = dotWidth + dotSpacing;
    const int X = 6 * f * g;
    const int pitch = dotSpacing + dotHeight;
    for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 7; ++r) {
            const int x = X + c * f, y = r * pitch;
            // Where byte 5 is set, unlit dots are left clear, so that such a glyph drawn over
            // another keeps the dots beneath it visible.
            if ((p[static_cast<std::size_t>(c)] >> r) & 1)
                strip.fillRect(x, y, x + dotWidth, y + dotHeight, onColour);
            else if (fiveColumnsOnly || p[5] == 0)
                strip.fillRect(x, y, x + dotWidth, y + dotHeight, offColour);
            else
                strip.fillRect(x, y, x + dotWidth, y + dotHeight, 0);
        }
    }
    // The sixth column keeps what setup() painted, as a redefined character changes only five
    // columns.
    if (fiveColumnsOnly)
        return;
    const int x = X + 5 * f;
    // The point sits one pixel lower than the bottom row. Bit 0x40 lights it and bit 0x80 lights
    // the tail under it: a one-pixel line that leaves out the left pixel, then a one-pixel column
    // going down at the left.
    const int dotTop = 6 * dotSpacing + 6 * dotHeight + 1, dotBottom = 6 * dotSpacing + 7 * dotHeight + 1;
    strip.fillRect(x, dotTop, x + dotWidth, dotBottom, (p[5] & 0x40) ? onColour : offColour);
    const std::uint32_t tail = (p[5] & 0x80) ? onColour : offColour;
    strip.fillRect(x + 1, dotBottom, x + dotWidth, dotBottom + 1, tail);
    strip.fillRect(x, dotBottom + 1, x + 1, dotBottom + dotHeight, tail);
}

// The low byte of a word picks the glyph and the next byte may add punctuation: 0x2C41 draws glyph
// 0x41 and then the comma over it. Bit 0x20000 replaces the whole word with glyph 32.
void EpochAlphaDraw::drawChars(const std::int32_t words[16], bool all)
{
    for (std::size_t k = 0; k < 16; ++k) {
        std::int32_t w = words[k];
        if (!all && w == chars[k])
            continue;
        if (w & 0x20000)
            w = 32;
        const gr32::Rect& to = charPos[k];
        over(strip, glyphCell[static_cast<std::size_t>(w & 0xFF)], litLayer, to.left, to.top);
        if ((w & 0xFF00) == 0x2C00)
            over(strip, glyphCell[dotfont::kEpochComma], litLayer, to.left, to.top);
        else if ((w & 0xFF00) == 0x2E00)
            over(strip, glyphCell[dotfont::kEpochFullStop], litLayer, to.left, to.top);
        // The word is stored after that replacement, so chars holds what is really shown.
        chars[k] = w;
        dirty_ = true;
    }
}

void EpochAlphaDraw::setChars(const std::int32_t words[16])
{
    if (ready && words != nullptr)
        drawChars(words, false);
}

// Replaces the dots of one of the first eight characters; other codes are ignored.
void EpochAlphaDraw::defineChar(const std::uint8_t columns[5], int code)
{
    if (!ready || columns == nullptr || code < 0 || code > 7)
        return;
    dotfont::Glyph& g = font[static_cast<std::size_t>(code)];
    std::copy(columns, columns + 5, g.begin());
    drawGlyph(code, true);
    const std::array<std::int32_t, 16> current = chars;
    // The words equal the stored ones, so without the flag none would be redrawn and the old shape
    // would stay on display.
    drawChars(current.data(), true);
}

void EpochAlphaDraw::setBrightness(int index)
{
    if (!ready || index == brightnessIndex)
        return;
    brightnessIndex = index;
    // A negative index means full brightness, and one above 7 uses the last step. Index 3 gives
    // 176.
    level = index < 0 ? 255 : kEpochBrightness[static_cast<std::size_t>(std::min(index, 7))];
    dirty_ = true;
}

// Returns a reference to the member image, which a later call may repaint after a change.
const Img32& EpochAlphaDraw::image()
{
    if (ready && dirty_) {
        composeDotLayers(background, litLayer, level, output);
        dirty_ = false;
    }
    return output;
}
