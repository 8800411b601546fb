#pragma once
// Plain segment digit of a SevenSeg component: seven or sixteen anti-aliased segments and a decimal
// point, slanted and optionally rotated, every segment at its own brightness. The shapes are
// rasterised once at set-up into a segment atlas; a digit change is a copy of the background and
// one or a few blends. The cabinet owns the record (shared) and draws `output`.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>
#include <vector>

struct SevenSegDraw {
    // Largest digit drawn; a bigger component is refused before anything is allocated.
    static constexpr std::int32_t kMaxSide = 2048;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 20;

    // Settings copied from the layout entry.
    std::int32_t width = 0, height = 0;
    std::int32_t thickness = 3, spacing = 1, horzSpacing = 10, vertSpacing = 6;
    std::int32_t slope = 6, chop = 75, centre = 50, rotation = 0, shift = 0, style = 0;
    std::uint32_t backColour = 0xFF000000u, onColour = 0xFFFF0000u, offColour = 0xFF303030u;
    bool dpRight = true, dpOn = false, dpOff = false, sixteen = false, programmable = false;
    bool zeroOn = false, autoDp = false, asciiMode = false;
    std::array<std::int32_t, 16> lampNumber{};

    // State.
    bool ready = false;
    std::array<std::int32_t, 16> level{};
    std::int32_t level16 = 255, lastSegmentLevel = 255, lastPatternLevel = 255;
    std::int32_t mask = 0;                                              // lit segments, or the pattern value
    float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;                               // digit box
    float frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0; // unrotated frame
    Img32 background, work, output;
    Img32 segmentAtlas; // (17 * width) x height, segment k at x = k * width
    // Pattern cells (256, 20 sixteen-segment patterns, or 128 characters), each composed from the
    // segment atlas the first time it is shown and kept.
    std::vector<Img32> patternCells;

    bool setup(const tamb::LayoutSevenSeg& entry);
    // Programmable digits: segment 0..15 lit or not at a level 0..255.
    void setSegment(int segment, bool on, int level);
    // The machine's pattern and, when given, the brightness of segments 0..7.
    void setDigits(std::int32_t pattern, const std::uint8_t* levels);
    // Name the cabinet uses for a lamp-driven digit's segment.
    void setLampDigit(int segment, bool lit, int level) { setSegment(segment, lit, level); }

    int patternCount() const;
    const Img32& patternCell(int index);
    void compose(bool perSegment);

    // The 20 sixteen-segment patterns that have a cell of their own, and the character font of
    // ASCII mode (segment bits of characters 0..127).
    static const std::uint16_t kSixteenPatterns[20];
    static const std::uint16_t kSixteenFont[128];
};
