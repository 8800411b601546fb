#pragma once
// The OKI ADPCM step sizes, floor(16 x 1.1^i) for i = 0..48, shared by the OKI speech chips.
#include <array>
#include <cstdint>

inline constexpr std::array<int16_t, 49> kOkiAdpcmSteps = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};

// Step index change by the low three bits of a sample.
inline constexpr std::array<int, 8> kOkiAdpcmIndexShift = {-1, -1, -1, -1, 2, 4, 6, 8};
