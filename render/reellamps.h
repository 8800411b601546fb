#pragma once
// The lamp set of a drum reel as the placement panel edits it, read from the reel's record.
#include "layout/rectags.h"

#include <array>
#include <cstdint>

namespace reellamps {

struct Lamps {
    // Three groups of five, -2 = none.
    std::array<std::int32_t, 15> lamps{};
    // One per lamp mask picture: its centre pixel, 0xFFFFF4E0 when the mask gives none.
    std::array<std::uint32_t, 3> colours{};
    std::array<std::uint8_t, 3> colourFound{};
    std::int32_t tag41 = 70;      // type tag 41
    std::uint8_t tag42Is3 = 0;    // type tag 42 equals 3
    std::uint8_t lampsShown = 0;  // type tag 6
    std::uint8_t customLamps = 0; // type tag 7
};

// A reversed reel without custom lamps has each group of five in reverse order.
Lamps fromRecTags(const tamb::RecTags& tags);

} // namespace reellamps
