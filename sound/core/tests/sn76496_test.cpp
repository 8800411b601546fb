/*
 * Drives the Z20SN76496 model with register writes and single clocks, then checks volumes,
 * frequencies, the noise register and the output level against figures derived from the clock.
 * clock() reports whether out changed, so the tone test hands just those changes, with their clock
 * number, to Z20CoreStream, which renders them at 64000 Hz. The other tests read the model's
 * fields directly and so depend on its register layout and scaling.
 */
#include "sound/core/corestream.h"
#include "sound/core/z20sn76496.h"

#include "testutil.h"

#include <gtest/gtest.h>

TEST(Z20SN76496, VolumeTable)
{
    Z20SN76496 sn;
    // Each step is 2 dB quieter, cut to a whole number: 4095 / 1.2589 gives 3252. Entry 15 is
    // plain silence instead.
    const std::array<std::int32_t, 16> want = {4095, 3252, 2583, 2052, 1630, 1294, 1028, 817,
                                               649,  515,  409,  325,  258,  205,  163,  0};
    EXPECT_EQ(sn.volTable, want);
    sn.buildVolumeTable(5);
    EXPECT_EQ(sn.volTable[0], 4095) << "boost is capped at 4095";
    EXPECT_EQ(sn.volTable[15], 0);
}

TEST(Z20SN76496, ToneFrequencyOnRenderedOutput)
{
    const int clock = 4000000;
    for (int n : {20, 100, 500}) {
        SCOPED_TRACE(n);
        Z20SN76496 sn;
        // For n = 100 (0x064) the bytes are 84 and 06, and the expected tone is 4000000 / 3200 =
        // 1250 Hz.
        sn.write(static_cast<std::uint8_t>(0x80 | (n & 15))); // tone 0 period, low bits
        sn.write(static_cast<std::uint8_t>((n >> 4) & 0x3F)); // high bits
        sn.write(0x90);                                       // tone 0 loudest
        EXPECT_EQ(sn.periodCopy[0], n);
        Z20CoreStream s;
        s.core.init(64000, clock);
        std::vector<std::int32_t> out;
        std::vector<std::int32_t> frame(1280);
        for (int c = 0; c < clock; ++c) {
            if (sn.clock())
                s.setLevel(static_cast<std::uint64_t>(c), sn.out);
            if ((c + 1) % (clock / 50) == 0) {
                std::fill(frame.begin(), frame.end(), 0);
                s.mixInto(frame.data(), 1280, static_cast<std::uint64_t>(c + 1));
                out.insert(out.end(), frame.begin(), frame.end());
            }
        }
        const double want = clock / (32.0 * n);
        // The first 16000 samples, a quarter second, are left out of the measurement.
        EXPECT_NEAR(
            soundtest::measuredFrequency(std::vector<std::int32_t>(out.begin() + 16000, out.end()), 64000),
            want, want * 0.005);
    }
}

TEST(Z20SN76496, NoiseRates)
{
    for (int ctl : {0, 1, 2}) {
        SCOPED_TRACE(ctl);
        Z20SN76496 sn;
        sn.write(static_cast<std::uint8_t>(0xE0 | 4 | ctl)); // white noise
        int shifts = 0;
        std::int32_t last = sn.lfsr;
        for (int c = 0; c < 2048 * 64; ++c) {
            sn.clock();
            // A shift shows as a change of lfsr. Control 0 shifts once in 512 clocks, so 256 times
            // in 131072; controls 1 and 2 give 128 and 64.
            shifts += sn.lfsr != last;
            last = sn.lfsr;
        }
        EXPECT_EQ(shifts, 64 * 2048 / (512 << ctl));
    }
    Z20SN76496 sn;
    sn.write(0xC0 | 10); // tone 2 period 10: falls every 320 clocks
    sn.write(0x00);
    sn.write(0xE7); // white noise from tone 2
    EXPECT_EQ(sn.noiseFromTone2, 1);
    int shifts = 0;
    std::int32_t last = sn.lfsr;
    for (int c = 0; c < 320 * 50; ++c) {
        sn.clock();
        shifts += sn.lfsr != last;
        last = sn.lfsr;
    }
    // One shift per tone 2 cycle gives 16000 / 320 = 50, with one more or less allowed for the
    // starting phase.
    EXPECT_NEAR(shifts, 50, 1);
}

TEST(Z20SN76496, NoiseRegisterCycles)
{
    struct Case {
        std::uint8_t control;
        int cycle;
    };
    // White noise passes through the 2^15 - 1 non-zero states of a 15-bit register. The limit of
    // 70000 ends the loop if the start state does not return.
    for (const Case& c : {Case{0xE0, 15}, Case{0xE4, 32767}}) {
        SCOPED_TRACE(c.control);
        Z20SN76496 sn;
        sn.write(c.control);
        // Periodic noise feeds bit 0 back; white noise bit 0 xor bit 1. Step past the start-up first.
        for (int i = 0; i < 40; ++i)
            sn.shiftNoise();
        const std::int32_t start = sn.lfsr;
        int n = 0;
        do {
            sn.shiftNoise();
            ++n;
        } while (sn.lfsr != start && n < 70000);
        EXPECT_EQ(n, c.cycle);
        EXPECT_EQ(sn.sign[3], (sn.lfsr & 1) ? -1 : 1);
    }
}

TEST(Z20SN76496, LevelsAndEdges)
{
    Z20SN76496 sn;
    EXPECT_EQ(sn.sign[3], 0);
    EXPECT_EQ(sn.vol[3], 0);
    for (int c = 0; c < 1000; ++c)
        sn.clock();
    EXPECT_EQ(sn.out, 0) << "every attenuation at 15";

    sn.write(0x90); // tone 0 loudest, period 0
    bool changed = false;
    for (int c = 0; c < 1000; ++c) {
        changed |= sn.clock() && c > 20;
        ASSERT_TRUE(c < 16 || sn.out == 4095);
    }
    EXPECT_FALSE(changed) << "period 0 holds a constant +amplitude";

    // 0xB5 latches register 3 with value 5. The data byte that follows goes to the same register,
    // so 0x0C replaces 5 with 12.
    sn.write(0xB5); // tone 1 attenuation 5
    EXPECT_EQ(sn.vol[1], 1294);
    EXPECT_EQ(sn.latched, 3);
    sn.write(0x0C); // data byte: low 4 bits of the latched attenuation
    EXPECT_EQ(sn.vol[1], sn.volTable[12]);
    sn.write(0xA3);
    sn.write(0x3F);
    EXPECT_EQ(sn.reg[2], 0x3F3);
    EXPECT_EQ(sn.period[1], 0x3F3 * 8192);
    sn.reset();
    EXPECT_EQ(sn.reg[1], 15);
    EXPECT_EQ(sn.period[1], 0);
}
