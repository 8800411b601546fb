#pragma once
// SN76496 tone generator: three square-wave tones and a noise channel with 4-bit attenuators,
// written through one 8-bit port. The owning board calls clock once per chip clock and passes
// `out` to its sample stream when it changes. Owned by the board.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

class Z20SN76496 {
public:
    std::int32_t rate = 8192;
    std::array<std::int32_t, 16> volTable{};
    // The register the next data byte goes to.
    ZSTATE_RANGE(0, 7) std::int32_t latched = 0;
    std::array<std::int32_t, 4> vol{};
    std::int32_t lfsr = 0x4000;
    std::int32_t fbBit = 0x4000;
    std::int32_t tap1 = 1;
    std::int32_t tap2 = 2;
    std::array<std::int32_t, 4> period{};
    std::array<std::int32_t, 4> count{};
    std::array<std::int32_t, 4> sign{};
    std::int16_t lastOut = 0;
    std::array<std::int32_t, 3> periodCopy{};
    std::uint32_t div16 = 0;
    std::uint32_t div256 = 0;
    std::uint8_t noiseFromTone2 = 0;
    std::array<std::int32_t, 8> reg{};
    std::int16_t out = 0;

    // Construction ends with a reset, which clears `noiseFromTone2`: a board that wants the noise
    // clocked by tone 2 sets it afterwards (the noise-control register sets it too).
    Z20SN76496();
    void reset();
    // Boost in steps of 0.2 dB; every board uses 0.
    void buildVolumeTable(int boost);
    void write(std::uint8_t b);
    void shiftNoise();

    // One chip clock; true when `out` changed.
    bool clock()
    {
        if (++div16 < 16)
            return false;
        div16 = 0;
        for (int i = 0; i < 3; ++i) {
            std::int32_t& c = count[static_cast<std::size_t>(i)];
            if (c > 0) {
                c -= 8192;
                if (c <= 0) {
                    c += period[static_cast<std::size_t>(i)];
                    std::int32_t& s = sign[static_cast<std::size_t>(i)];
                    s = s > 0 ? -1 : 1;
                    if (i == 2 && s < 0 && noiseFromTone2)
                        shiftNoise();
                }
            } else {
                c = period[static_cast<std::size_t>(i)];
                sign[static_cast<std::size_t>(i)] = 1;
            }
        }
        if (++div256 >= 16) {
            div256 = 0;
            if (period[3] > 0) {
                count[3] += 8192;
                if (count[3] >= period[3]) {
                    count[3] -= period[3];
                    if (!noiseFromTone2)
                        shiftNoise();
                }
            } else {
                count[3] = 0;
                if (!noiseFromTone2)
                    sign[3] = 1;
            }
        }
        std::int32_t sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += sign[static_cast<std::size_t>(i)] > 0 ? vol[static_cast<std::size_t>(i)]
                                                         : -vol[static_cast<std::size_t>(i)];
        out = static_cast<std::int16_t>(sum);
        const bool changed = out != lastOut;
        lastOut = out;
        return changed;
    }
};
