#pragma once
// Prism lamp: a lens lit from behind by two lamps. Unlit it shows its off face; one lamp on
// shows that lamp's face bent as on the slanted side of a prism; both on split the lens into two
// halves. The three faces are warped once at set-up into a strip of three frames, and the output
// is composed from the strip whenever a lamp changes. Owned by the cabinet through a shared
// pointer.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <cstdint>
#include <utility>
#include <vector>

struct PrismDraw {
    bool ready = false;
    std::int32_t width = 0, height = 0;
    // The lens is split into top and bottom halves (false: left and right).
    bool horizontal = false;
    std::int32_t style = 0;
    // Frame 0 the off face, frame 1 input 0's face, frame 2 input 1's face, one above the other.
    Img32 strip;
    Img32 output;
    Img32 masks[2];
    bool maskValid[2] = {};
    std::int32_t frameRects[3][4] = {};
    // In the strip: frame 1 second half, frame 2 first half, frame 1 first half, frame 2 second half.
    std::int32_t halfRects[4][4] = {};
    // First and second half of the output.
    std::int32_t maskHalves[2][4] = {};
    // Bit 0: input 0 on, bit 1: input 1 on.
    std::int32_t litBits = 0;
    std::uint8_t levels[2] = {};
    // (input, lamp) pairs.
    std::vector<std::pair<std::int32_t, std::int32_t>> lampMap;

    bool setup(const tamb::LayoutPrismLamp& entry);
    void setLamp(int input, bool on, int level);
    void compose();

    // The face bent column by column (warpColumns) or row by row (warpRows) into target, which
    // is made the face's size.
    static void warpColumns(Img32& target, const Img32& face, int spacing, int angle, bool flip);
    static void warpRows(Img32& target, const Img32& face, int spacing, int angle, bool flip);
};
