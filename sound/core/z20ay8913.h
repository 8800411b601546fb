#pragma once
// AY-3-8910/8913 sound generator, clocked model: the owning board calls step once per processor
// clock and hands `level` to its sample stream whenever step reports a change. Owned by the board.
#include <array>
#include <cstdint>

class Z20Ay8913 {
public:
    struct Chan {
        std::int32_t counter = 0;
        std::int32_t flip = 1;
        std::int32_t period = 0;
        std::int32_t toneOff = 1;
        std::int32_t noiseOff = 1;
        std::uint8_t out = 0;
    };

    std::array<std::uint8_t, 16> reg{};
    std::array<Chan, 3> ch{};
    std::int32_t scale = 65536;
    std::array<std::int32_t, 32> vol{};
    std::int32_t noisePeriod = 0;
    std::int32_t noiseCount = 0;
    std::int32_t lfsr = 1;
    std::int32_t noiseToggle = 0;
    std::int32_t envPeriod = 0;
    std::uint8_t envHold = 0;
    std::uint8_t envAlt = 0;
    std::uint8_t envXor = 0;
    std::uint8_t envHolding = 0;
    std::int32_t envCount = 0;
    std::int8_t envStep = 0;
    std::uint8_t envMax = 15;
    std::uint8_t envVol = 0;
    std::int32_t resetArg = 0;
    std::uint8_t f256 = 0;
    std::uint8_t f257 = 0;
    std::uint8_t latch = 0;
    std::uint8_t portDir = 0;
    std::int32_t portA = 0;
    std::int32_t portB = 0;
    std::uint8_t portAIn = 0;
    std::uint8_t portBIn = 0;
    std::uint8_t portAChg = 0;
    std::uint8_t portBChg = 0;
    std::int32_t level = 0;

    // Full scale a third of 32767, 1.5 dB per entry.
    static constexpr std::array<std::int32_t, 32> kVolume = {
        0,   61,  73,   87,   103,  123,  146,  173,  206,  245,  291,  345,  410,  488,  580,  689,
        819, 973, 1157, 1375, 1634, 1942, 2308, 2743, 3261, 3875, 4606, 5474, 6506, 7732, 9190, 10922};

    Z20Ay8913();
    void reset(std::int32_t arg);
    // One bus cycle from the BDIR, BC2 and BC1 pins.
    void busControl(std::uint8_t data, int bc2, int bdir, int bc1);
    void writeRegister(int r, std::uint8_t v);

    // Advances the chip by one clock; true when `level` changed.
    bool step()
    {
        bool shifted = false;
        noiseCount += 8192;
        if (noiseCount >= noisePeriod) {
            noiseCount -= noisePeriod;
            const std::int32_t was = noiseToggle;
            noiseToggle ^= 1;
            if (was == 0) {
                lfsr = (lfsr >> 1) | (((lfsr ^ (lfsr >> 3)) & 1) << 16);
                shifted = true;
            }
        }
        if (!envHolding) {
            // Compared before adding: the longest envelope is held at the top of the range, where
            // adding first would overflow.
            if (envCount >= envPeriod - 8192) {
                envCount = 0;
                --envStep;
                if (envStep < 0) {
                    if (envHold) {
                        if (envAlt)
                            envXor ^= envMax;
                        envHolding = 1;
                        envStep = 0;
                    } else {
                        if (envAlt && (envStep & (envMax + 1)))
                            envXor ^= envMax;
                        envStep = static_cast<std::int8_t>(envStep & envMax);
                    }
                }
            } else {
                envCount += 8192;
            }
            envVol = static_cast<std::uint8_t>((envStep ^ envXor) * 2);
        }
        const std::int32_t noiseBit = lfsr & 1;
        std::int32_t sum = 0;
        for (int i = 0; i < 3; ++i) {
            Chan& c = ch[static_cast<std::size_t>(i)];
            c.counter += 8192;
            if (c.counter >= c.period) {
                c.counter -= c.period;
                c.flip ^= 1;
                c.out = static_cast<std::uint8_t>((c.flip | c.toneOff) & (noiseBit | c.noiseOff));
            } else if (shifted) {
                c.out = static_cast<std::uint8_t>((c.flip | c.toneOff) & (noiseBit | c.noiseOff));
            }
            if (!c.out) {
                const std::uint8_t a = reg[static_cast<std::size_t>(8 + i)];
                sum += vol[static_cast<std::size_t>((a & 0x10) ? (envVol & 31) : (a & 15) * 2)];
            }
        }
        const bool changed = sum != level;
        level = sum;
        return changed;
    }
};
