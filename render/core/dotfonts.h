#pragma once
// Built-in 5 x 7 fonts of the dot displays, in the display controllers' column coding: bytes 0-4
// are the columns from the left, bit r lighting row r (row 0 at the top); byte 5 holds flags
// (fluorescent display: 0x40 decimal point, 0x80 comma tail) or, on the LCD, a sixth column drawn
// one pixel lower. A non-zero byte 5 makes the glyph's unlit dots transparent.
#include <array>
#include <cstdint>

namespace dotfont {

using Glyph = std::array<std::uint8_t, 6>;

// Fluorescent dot display: 256 character codes (0-7 blank and user-definable), then the comma
// overlay (256) and the full-stop overlay (257).
inline constexpr int kEpochGlyphs = 258;
inline constexpr int kEpochComma = 256;
inline constexpr int kEpochFullStop = 257;
const std::array<Glyph, kEpochGlyphs>& epochFont();

// Character LCD: 144 glyphs, 32-127 ASCII, 0-31 repeating 64-95 (0 is "!"), 128-143 blank.
inline constexpr int kLcdGlyphs = 144;
const std::array<Glyph, kLcdGlyphs>& lcdFont();

} // namespace dotfont
