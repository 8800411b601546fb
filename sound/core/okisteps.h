#pragma once
// The OKI/Dialogic ADPCM tables as published: the 49 step sizes floor(16 x 1.1^i), kept literal
// (entry 47 is 1411 here; the PLUTO5 sample chip's own table differs there), and the step index
// changes for the code's low three bits.
#include <cstdint>

inline constexpr std::int16_t kOkiDialogicSteps[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
inline constexpr int kOkiDialogicIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
