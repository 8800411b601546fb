#pragma once
// The SCORPION boards' second alphanumeric display is also shown on 16 seven-segment LED digits:
// each character cell is reduced to the digit it can show. Used by the SCORPION1 and SCORPION2
// boards on their display's cells and their LED bank.
#include <array>
#include <cstdint>

struct Z20Led;

// A 16-segment pattern reduced to seven segments and the point (table built once per process).
uint8_t segment16To7(uint16_t pattern);

// The LED byte of one display cell: bits 0-7 character, 8-15 attached punctuation, bit 16 a
// user pattern in bits 0-15, bits 17 and 18 hidden. Digits '0'-'9' and user patterns show;
// punctuation lights the point.
uint8_t ledMirrorByte(uint32_t cell);

// Mirrors 16 cells onto LED digits 0-15. With prev, only cells that differ from their entry are
// formed (and the entry takes them). With seg7, its 16 bytes take the digits when any changed.
// True when a digit changed.
bool updateLedMirror(const uint32_t* cells, Z20Led& leds, uint32_t* prev = nullptr, uint8_t* seg7 = nullptr);
// The same from a display's 16 cells as the display keeps them.
bool updateLedMirror(const std::array<int32_t, 16>& cells, Z20Led& leds, std::array<uint32_t, 16>& prev,
                     std::array<uint8_t, 16>& seg7);
