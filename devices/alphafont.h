#pragma once
// The 5 x 7 character font shared by the alphanumeric and dot-matrix display models: six column
// bytes per glyph, bit 0 the top dot row. The sixth column is blank except for the comma and the
// full stop, whose dot sits after the character they follow.
#include <array>
#include <cstdint>

using AlphaGlyph = std::array<uint8_t, 6>;

// Glyph of a code of the serial displays' 64-character set (codes 64-127 repeat 0-63): code c
// shows ASCII c + 64 below 32 and ASCII c from 32 to 63, with a pound sign at 33.
const AlphaGlyph& alphaGlyph(int code);

// Glyph of an ASCII code for the displays that take ASCII; lower case shows as upper case and
// codes without a glyph are blank.
const AlphaGlyph& asciiGlyph(int code);
