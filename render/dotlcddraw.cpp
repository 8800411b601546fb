/*
 * Draws two kinds of dot display into images, repainting little more than what changed since the
 * last call. The character display prepares a strip of glyph cells and a background of blank cells
 * once in setup; setCells then stamps glyphs from the strip into a text layer and a visible
 * composite, and image() lays the composite over the background when something has changed. The
 * graphic display has no layers: update compares each dot with its remembered state and fills the
 * changed ones straight into its image. Both ignore data until setup has succeeded.
 */
#include "render/dotlcddraw.h"

#include "render/dotalphadraw.h"

#include <algorithm>

namespace {

// Bounds a coordinate before it is narrowed to 32 bits. The range reaches past the largest picture
// on both sides, so a position off the picture stays off it.
std::int32_t clampSide(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kDotMaxSide, 2 * kDotMaxSide));
}

} // namespace

bool DotLcdDraw::setup(const tamb::LayoutDotLcd& e)
{
    ready = false;
    dotWidth = e.size1, dotHeight = e.size2, charGap = e.size3, rowGap = e.spacing, dotGap = 0;
    onColour = e.colour1, offColour = e.colour2, backColour = e.colour3;
    const std::int64_t a = dotWidth, b = dotHeight, c = charGap, d = rowGap;
    // A cell is six dots wide plus the gap: with dot width 2 and gap 2 the pitch is 14, so W is
    // 224 and the image 227 wide, the extra 3 being the left margin that cellRect starts from.
    const std::int64_t W = (c + 6 * a) * 16;
    const std::int64_t h = (9 * b + 3) * 2 + d;
    if (W < 0 || W > 4080 || h <= 0 || h > 4096)
        return false;
    // The font strip grows with the dot size alone: refuse sizes that no display of this width has.
    if (a < 0 || b < 0 || a > 4096 || b > 4096 ||
        !dotPictureFits(std::max<std::int64_t>(144 * 6 * a, 1), 7 * b + 2))
        return false;
    width = static_cast<std::int32_t>(W + 3), height = static_cast<std::int32_t>(h);
    composite.setSize(width, height, 0);
    text.setSize(width, height, 0);
    background.setSize(width, height, backColour);
    glyphs.setSize(static_cast<std::int32_t>(144 * 6 * a), static_cast<std::int32_t>(7 * b + 2), 0);
    const auto& font = dotfont::lcdFont();
    for (int g = 0; g < dotfont::kLcdGlyphs; ++g) {
        const dotfont::Glyph& p = font[static_cast<std::size_t>(g)];
        // A glyph with an empty sixth column gets unlit dots in the off colour; otherwise they
        // stay 0. In the sixth column just the bottom row can take the unlit colour.
        const std::uint32_t t = p[5] == 0 ? offColour : 0u;
        for (int j = 0; j < 6; ++j) {
            const int x = (6 * g + j) * dotWidth;
            for (int k = 0; k < 7; ++k) {
                const int y = k * dotHeight + (j == 5 ? 1 : 0);
                std::uint32_t colour = 0;
                if ((p[static_cast<std::size_t>(j)] >> k) & 1)
                    colour = onColour;
                else if (j < 5 || k == 6)
                    colour = t;
                glyphs.fillRect(x, y, x + dotWidth, y + dotHeight, colour);
            }
        }
    }
    for (int i = 0; i < 32; ++i) {
        const gr32::Rect r = cellRect(i);
        drawGlyph(32, background, r.left, r.top);
    }
    // A word of 0 counts as already shown, so sending 0 first draws nothing and the blank cell of
    // the background stays visible.
    cells.fill(0);
    output = Img32{};
    ready = true;
    dirty = true;
    return true;
}

gr32::Rect DotLcdDraw::cellRect(int i) const
{
    const std::int64_t x = 3 + (i % 16) * (std::int64_t{charGap} + 6 * std::int64_t{dotWidth});
    const std::int64_t y = 3 + (i / 16) * (9 * std::int64_t{dotHeight} + rowGap);
    return {clampSide(x), clampSide(y), clampSide(x + 6 * std::int64_t{dotWidth}),
            clampSide(y + 7 * std::int64_t{dotHeight} + 2)};
}

void DotLcdDraw::drawGlyph(int glyph, Img32& target, int x, int y) const
{
    const int w = 6 * dotWidth;
    glyphs.blitOver(glyph * w, 0, (glyph + 1) * w, glyphs.height, target, x, y);
}

void DotLcdDraw::setCells(const std::int32_t words[32])
{
    if (!ready || words == nullptr)
        return;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int32_t w = words[i];
        if (w == cells[i])
            continue;
        const gr32::Rect r = cellRect(static_cast<int>(i));
        // The blank glyph goes down before the new one, so a word that is blank or kept out of the
        // visible cell replaces the old character there.
        if (!(w & 0x40000))
            drawGlyph(32, composite, r.left, r.top);
        if ((w & 0xFFFF) != 32) {
            const int glyph = w & 0xFF;
            if (glyph < dotfont::kLcdGlyphs)
                drawGlyph(glyph, text, r.left, r.top);
            if (!(w & 0x10000) && !(w & 0x40000))
                text.blitOver(r.left, r.top, r.right, r.bottom, composite, r.left, r.top);
        }
        cells[i] = w;
        dirty = true;
    }
}

const Img32& DotLcdDraw::image()
{
    if (ready && dirty) {
        output = background;
        composite.blitOver(0, 0, composite.width, composite.height, output, 0, 0);
        dirty = false;
    }
    return output;
}

bool EpochMatrixDraw::setup(const tamb::LayoutEpochMatrix& e)
{
    ready = false;
    if (!dotPictureFits(e.width, e.height))
        return false;
    colour = {e.offColour, e.dimColour, e.middleColour, e.brightColour, e.backgroundColour};
    image.setSize(e.width, e.height, colour[4]);
    // The gap is one pixel, or two from p = 5 on: at p = 4 the dot at X 1, Y 0 spans 5 to 8 across
    // and 1 to 4 down.
    const std::int64_t p = e.dotSize, q = p < 5 ? 1 : 2;
    for (int X = 0; X < kColumns; ++X) {
        for (int Y = 0; Y < kRows; ++Y) {
            // Dots are numbered column by column from the bottom up, the order in which update
            // walks the planes, so dot 0 is the lowest one on the left.
            gr32::Rect& r = dotRect[static_cast<std::size_t>(kRows * X + (kRows - 1 - Y))];
            r = {clampSide(X * p + q), clampSide(Y * p + q), clampSide((X + 1) * p), clampSide((Y + 1) * p)};
            image.fillRect(r.left, r.top, r.right, r.bottom, colour[0]);
        }
    }
    state.fill(0);
    ready = true;
    return true;
}

void EpochMatrixDraw::update(const std::uint8_t* planes, std::size_t length)
{
    if (!ready || planes == nullptr || length < kBytesRead)
        return;
    constexpr std::size_t kGroupBase[6] = {0, 1, 2, 3, 16, 17};
    std::size_t P = 0;
    int dot = 0;
    for (int X = 0; X < kColumns; ++X) {
        // A column takes 35 bits from five bytes spaced 4 apart. The first 28 columns end with
        // bits 0 to 2 of their fifth byte; the last 14 start at bit 3 of such a byte, so byte 16
        // serves both column 0 and column 28.
        unsigned m = X < 28 ? 1u : 8u;
        for (int i = 0; i < kRows; ++i, ++dot) {
            const int a = (planes[P] & m) ? 1 : 0;
            const int b = (planes[P + kPlaneB] & m) ? 1 : 0;
            const auto s = static_cast<std::uint8_t>(2 * b + a);
            if (s != state[static_cast<std::size_t>(dot)]) {
                const gr32::Rect& r = dotRect[static_cast<std::size_t>(dot)];
                image.fillRect(r.left, r.top, r.right, r.bottom, colour[s]);
                state[static_cast<std::size_t>(dot)] = s;
            }
            if (m == 0x80u) {
                P += 4;
                m = 1;
            } else {
                m <<= 1;
            }
        }
        // Four steps of 4 plus 40 put the next column 56 bytes on. After seven columns the walk
        // restarts at the next group's base; the last group begins at 17 and ends at 17 + 6 * 56 +
        // 16 = 369.
        if (X % 7 != 6)
            P += 40;
        else if (X / 7 + 1 < 6)
            P = kGroupBase[X / 7 + 1];
    }
}
