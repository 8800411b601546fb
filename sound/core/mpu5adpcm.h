#pragma once
// One step of the IMA-style ADPCM decoder of the MPU5 sample sound.
#include <cstdint>

struct Mpu5AdpcmState {
    std::int32_t p = 0; // predictor
    std::int32_t i = 0; // step index
};

std::int16_t mpu5AdpcmStep(Mpu5AdpcmState& state, int code);
