#pragma once
// The loader's reel table entry: one per reel number, read from the layout's reel components and
// handed to the reel bank set-up. A table starts all zero: no reel present.
#include <cstdint>

struct ReelEntry {
    std::uint8_t present = 0;
    std::int32_t opto = 0;
    std::int32_t steps = 0;
    std::int32_t stops = 0;
    std::int32_t stepsPerStop = 0;
    std::int32_t bounce = 0;
    std::uint8_t inverted = 0;
    std::int32_t kind = 0; // 0 reel, 1 disc, 2 band, 3 flip
};
