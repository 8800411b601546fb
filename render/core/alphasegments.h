#pragma once
// What the two alphanumeric display renderers share and what needs no Qt: the three segment fonts
// of the 16-character displays, the device's own segment order, the brightness tables and the
// outline of each of the twenty segments of one character cell.
#include "render/core/segoutline.h"

#include <array>
#include <cstdint>
#include <vector>

namespace alpha {

// Segment bits in the renderers' order: 0 top bar, 1 upper right, 2 lower right, 3 bottom bar,
// 4 lower left, 5 upper left, 6 middle left, 7 middle right, 8 upper-left diagonal, 9 upper centre,
// 10 upper-right diagonal, 11 lower-right diagonal, 12 lower centre, 13 lower-left diagonal,
// 14 dot, 15/16 top bar halves (left, right), 17/18 bottom bar halves (right, left), 19 comma tail.
inline constexpr int kSegmentCount = 20;
inline constexpr int kDot = 14;
inline constexpr int kComma = 19;
inline constexpr std::uint32_t kSplitBars = 0x78000u; // bits 15-18

// Raw values from the machine: code in bits 0-5, a second character in bits 8-15 (only "," and
// "." are drawn), bit 16 a raw device segment word, bits 17 and 18 a blank cell.
inline constexpr std::int32_t kRawSegments = 0x10000;
inline constexpr std::int32_t kBlankBits = 0x60000;
inline constexpr int kBlankCode = 32;

// Word of code & 63 in font 0..2; 0 for any other font.
std::uint32_t fontWord(int font, int code);

// Renderer bit k is set when the device word has kDeviceMasks[k] (k = 0..14).
inline constexpr std::array<std::uint32_t, 15> kDeviceMasks = {
    0x4, 0x2, 0x20, 0x200, 0x2000, 0x1, 0x8000, 0x4000, 0x40, 0x8, 0x80, 0x800, 0x400, 0x10, 0x1000};
std::uint32_t remapDeviceWord(std::uint32_t raw);

// Lit-layer opacity of brightness index 0..31; displays drawn from a glyph picture never go fully
// dark (their first entry is 15).
inline constexpr std::array<std::uint8_t, 32> kSegmentBrightness = {
    0,   39,  70,  95,  110, 125, 135, 145, 169, 175, 181, 187, 193, 198, 203, 208,
    213, 218, 222, 226, 230, 234, 237, 240, 243, 246, 248, 250, 252, 253, 254, 255};
int brightnessLevel(int style, int index); // -1 for an index outside 0..31

// Geometry of one cell in layout units: the segment box X0..X1, Y0..Y1, thickness T and its half t,
// half gap g, bevel B along a bar and b across it, middle Ym and centre column Xc.
struct CellGeometry {
    float X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    float T = 0, t = 0, g = 0, B = 0, b = 0, Ym = 0, Xc = 0;
    bool tall = false; // top and bottom bars notched where the centre verticals meet them
};
// Box (left, top, right, bottom) from the margins, the cell width and the display height; the
// bottom edge stays on the last odd row.
CellGeometry cellGeometry(float marginX, float marginY, float pitch, int height, float thickness, float gap,
                          float bevel, float centreRatio);

// Outline of polygon segment k (not 14 or 19), vertices in drawing order, before any slant.
std::vector<gr32::SegVertex<float>> segmentOutline(int k, const CellGeometry& p);

} // namespace alpha
