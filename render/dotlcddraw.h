#pragma once
// Renderers of the dot displays read from display memory: `DotLcdDraw`, a two-line 16-character
// liquid-crystal display with its built-in 5 x 7 font, and `EpochMatrixDraw`, a 42 x 35 dot
// graphic display with four dot states fed as two bit planes in the display hardware's byte
// layout. Plain records the Cabinet holds through shared pointers; GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/dotfonts.h"
#include "render/core/img32.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct DotLcdDraw {
    bool ready = false;
    bool dirty = false; // the output must be recomposed
    std::int32_t dotWidth = 2, dotHeight = 2, charGap = 2, dotGap = 0, rowGap = 4;
    std::int32_t width = 0, height = 0;
    std::uint32_t onColour = 0xFF000000, offColour = 0xFF95CA56, backColour = 0xFF95CA56;
    std::array<std::int32_t, 32> cells{};
    Img32 glyphs; // font strip, one 6-dot-wide cell per glyph
    Img32 text, composite, background, output;

    bool setup(const tamb::LayoutDotLcd& entry);
    // Cell words: glyph in bits 0-7; 0x10000 keeps the character out of the visible cell, 0x40000
    // leaves the visible cell as it is; exactly 32 blanks the cell.
    void setCells(const std::int32_t words[32]);
    const Img32& image();
    // The Cabinet's name for the same.
    void update(const std::int32_t words[32]) { setCells(words); }

    gr32::Rect cellRect(int i) const;

private:
    void drawGlyph(int glyph, Img32& target, int x, int y) const;
};

struct EpochMatrixDraw {
    static constexpr int kColumns = 42, kRows = 35, kDots = kColumns * kRows;
    // Plane B lies 512 bytes after plane A; the walk reads bytes 0..369 of each plane.
    static constexpr std::size_t kPlaneB = 512;
    static constexpr std::size_t kBytesRead = kPlaneB + 370;

    bool ready = false;
    // [0] off, [1] on, [2] second on, [3] third on, [4] background.
    std::array<std::uint32_t, 5> colour{};
    std::array<std::uint8_t, kDots> state{};
    std::array<gr32::Rect, kDots> dotRect{};
    Img32 image;

    bool setup(const tamb::LayoutEpochMatrix& entry);
    // planes points at plane A; a buffer shorter than kBytesRead is ignored.
    void update(const std::uint8_t* planes, std::size_t length);
};
