#pragma once
// AY-3-8910/8913 sound generator, clocked model: the owning board calls step once per processor
// clock and hands `level` to its sample stream whenever step reports a change. Owned by the board.
#include "base/statemarks.h"

#include <algorithm>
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
        quiet_ = 0;
        silentState_ = 0;
        levelStale_ = false;
        bool shifted = false;
        noiseCount += kTick;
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
            if (envCount >= envPeriod - kTick) {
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
                envCount += kTick;
            }
            envVol = static_cast<std::uint8_t>((envStep ^ envXor) * 2);
        }
        const std::int32_t noiseBit = lfsr & 1;
        std::int32_t sum = 0;
        for (int i = 0; i < 3; ++i) {
            Chan& c = ch[static_cast<std::size_t>(i)];
            c.counter += kTick;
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

    // The same as `cycles` calls of step, calling changed(k) after the k-th (0-based) whenever
    // `level` changed. Between two counter crossings nothing but the counters moves, so those
    // clocks are counted in one go, also across calls.
    template <class F> void run(std::int32_t cycles, F&& changed)
    {
        if (quiet_ >= cycles) {
            skipQuiet(cycles);
            quiet_ -= cycles;
            return;
        }
        if (silentState_ == 0)
            silentState_ = silent() ? 1 : 2;
        if (silentState_ == 1) {
            skipSilent(cycles);
            quiet_ = quietClocks();
            return;
        }
        std::int32_t k = 0;
        while (k < cycles) {
            if (quiet_ > 0) {
                const std::int32_t n = std::min(quiet_, cycles - k);
                skipQuiet(n);
                quiet_ -= n;
                k += n;
                continue;
            }
            if (step())
                changed(k);
            ++k;
            quiet_ = quietClocks();
        }
    }

    // True from a register write or a reset until the next step: only a step works the output
    // level out again. A board that counts whole instructions in one go steps once first while
    // this holds.
    bool levelStale() const { return levelStale_; }

    // run, for a board that otherwise clocks the chip with step: the chip is left exactly as
    // `cycles` calls of step leave it, its run caches forgotten again.
    template <class F> void runAsSteps(std::int32_t cycles, F&& changed)
    {
        if (cycles <= 0)
            return;
        run(cycles, changed);
        quiet_ = 0;
        silentState_ = 0;
        levelStale_ = false;
    }

    // Clocks that can pass before the next one at which a tone, noise or envelope counter
    // crosses its period.
    std::int32_t quietClocks() const
    {
        auto untilCrossing = [](std::int64_t count, std::int64_t period) {
            const std::int64_t d = period - count;
            return d <= kTick ? std::int64_t{1} : (d + kTick - 1) / kTick;
        };
        std::int64_t next = untilCrossing(noiseCount, noisePeriod);
        for (const Chan& c : ch)
            next = std::min(next, untilCrossing(c.counter, c.period));
        if (!envHolding) {
            // The envelope compares before it adds.
            const std::int64_t d = std::int64_t{envPeriod} - kTick - envCount;
            next = std::min(next, d <= 0 ? std::int64_t{1} : 1 + (d + kTick - 1) / kTick);
        }
        return static_cast<std::int32_t>(next - 1);
    }

private:
    // The two run caches below are saved with the chip: a chip loaded over another would
    // otherwise keep the other's cache and drift from the one that was saved.
    ZSTATE_VISITOR(Z20Ay8913);
    static constexpr std::int32_t kTick = 8192;

    // Clocks known to pass before the next crossing, carried from one run to the next; derived
    // from the counters, so not part of the chip's state. A register write, a reset or a single
    // step forgets it.
    std::int32_t quiet_ = 0;
    // Whether silent() holds (1), does not (2) or is to be asked again (0); a silent chip stays
    // silent until a register write, a reset or a single step.
    std::uint8_t silentState_ = 0;
    ZSTATE_NOT_SAVED bool levelStale_ = true;

    // True when no output can sound: every channel at a fixed volume of nothing, the envelope
    // held and the level already 0. Crossings then change only the generators, which advance
    // in closed form (skipSilent). Counters outside their periods, as a shortened period leaves
    // them, or periods under one tick are left to single clocks.
    bool silent() const
    {
        if (level != 0 || !envHolding || noisePeriod < kTick || noiseCount < 0 || noiseCount >= noisePeriod)
            return false;
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t a = reg[static_cast<std::size_t>(8 + i)];
            const Chan& c = ch[static_cast<std::size_t>(i)];
            if ((a & 0x10) || vol[static_cast<std::size_t>((a & 15) * 2)] != 0 || c.period < kTick ||
                c.counter < 0 || c.counter >= c.period)
                return false;
        }
        return true;
    }

    // total mod period and the quotient; a board's instruction rarely crosses more than once.
    static std::int32_t remainder(std::int64_t total, std::int64_t period, std::int64_t& times)
    {
        if (total < period) {
            times = 0;
            return static_cast<std::int32_t>(total);
        }
        if (total < 2 * period) {
            times = 1;
            return static_cast<std::int32_t>(total - period);
        }
        times = total / period;
        return static_cast<std::int32_t>(total - times * period);
    }

    // n clocks while silent: each counter below its period gains one tick a clock and loses its
    // period at each crossing, at most once a clock, so it ends at the remainder; a tone flips
    // once a crossing, the noise toggles once a crossing and shifts on every other one, and an
    // output is worked out again from the last flip and noise bit when either moved.
    void skipSilent(std::int32_t n)
    {
        quiet_ = 0;
        const std::int64_t add = std::int64_t{kTick} * n;
        std::int64_t crossings = 0;
        noiseCount = remainder(noiseCount + add, noisePeriod, crossings);
        const std::int64_t shifts = noiseToggle == 0 ? (crossings + 1) / 2 : crossings / 2;
        noiseToggle ^= static_cast<std::int32_t>(crossings & 1);
        for (std::int64_t i = 0; i < shifts; ++i)
            lfsr = (lfsr >> 1) | (((lfsr ^ (lfsr >> 3)) & 1) << 16);
        const std::int32_t noiseBit = lfsr & 1;
        for (Chan& c : ch) {
            std::int64_t flips = 0;
            c.counter = remainder(c.counter + add, c.period, flips);
            c.flip ^= static_cast<std::int32_t>(flips & 1);
            if (flips > 0 || shifts > 0)
                c.out = static_cast<std::uint8_t>((c.flip | c.toneOff) & (noiseBit | c.noiseOff));
        }
    }

    // n clocks of which none crosses a period: only the counters advance, and `level` stays.
    void skipQuiet(std::int32_t n)
    {
        const std::int32_t add = kTick * n;
        noiseCount += add;
        for (Chan& c : ch)
            c.counter += add;
        if (!envHolding) {
            envCount += add;
            envVol = static_cast<std::uint8_t>((envStep ^ envXor) * 2);
        }
    }
};
