/*
 * Checks two AY sound chip models against values worked out independently. Z20Ay8913 is stepped
 * clock by clock and exposes its level, which a core stream turns into samples where pitch is
 * measured; Ay8910 renders blocks of samples directly. The helpers supply the expected volume
 * table and envelope curves. The tests cover pitch, envelopes, mixer, periods, bus and ports, and
 * end by comparing the bulk run of Z20Ay8913 with single steps.
 */
#include "sound/core/ay8910.h"
#include "sound/core/corestream.h"
#include "sound/core/z20ay8913.h"

#include "testutil.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// 1.5 dB steps down from full scale, each entry the running value rounded.
std::array<std::int32_t, 32> volumeTable(double full)
{
    std::array<std::int32_t, 32> t{};
    double v = full;
    // Entry 0 is left at 0, so the lowest level is true silence rather than one more step down.
    t[31] = static_cast<std::int32_t>(full);
    for (int i = 30; i >= 1; --i) {
        // The unrounded value is carried on, so rounding errors do not add up. From 10922 the next
        // entry is 9189.7, stored as 9190.
        v /= 1.188502227;
        t[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v + 0.5);
    }
    return t;
}

// Renders a clocked AY through a sample stream at 64000 Hz.
std::vector<std::int32_t> renderZ20(Z20Ay8913& ay, int clock, int cycles)
{
    Z20CoreStream s;
    s.core.init(64000, clock);
    std::vector<std::int32_t> out;
    std::vector<std::int32_t> frame;
    // A fiftieth of a second: 34400 cycles at 1720000 Hz, matching the 1280 samples of a frame at
    // 64000 Hz. Cycles after the last full frame give no output.
    const int perFrame = clock / 50;
    for (int c = 0; c < cycles; ++c) {
        // Changes are reported with the cycle counted from the start of the run, not from the
        // start of the frame, and mixInto gets its end on the same scale.
        if (ay.step())
            s.setLevel(static_cast<std::uint64_t>(c), ay.level);
        if ((c + 1) % perFrame == 0) {
            frame.assign(1280, 0);
            s.mixInto(frame.data(), 1280, static_cast<std::uint64_t>(c + 1));
            out.insert(out.end(), frame.begin(), frame.end());
        }
    }
    return out;
}

// The envelope the Part's shape names describe: index 0..n-1 at step j of the envelope.
int expectedEnvelope(const std::string& shape, int j, int n)
{
    // For n = 16, step 20 is position 4 of the second pass: a falling ramp gives 11 there and a
    // rising one 4.
    const int cycle = j / n, k = j % n;
    const auto fall = [&] { return n - 1 - k; };
    const auto rise = [&] { return k; };
    if (shape == "fall,0")
        return cycle == 0 ? fall() : 0;
    if (shape == "rise,0")
        return cycle == 0 ? rise() : 0;
    if (shape == "fall,max")
        return cycle == 0 ? fall() : n - 1;
    if (shape == "rise,max")
        return cycle == 0 ? rise() : n - 1;
    if (shape == "saw down")
        return fall();
    if (shape == "saw up")
        return rise();
    if (shape == "tri down")
        return cycle % 2 == 0 ? fall() : rise();
    return cycle % 2 == 0 ? rise() : fall(); // tri up
}

// Indexed by the value written to register 13. Shapes 0 to 3 act like 9 and 4 to 7 like 15,
// because without the continue bit the envelope runs once and stays at zero.
const char* const kShapes[16] = {"fall,0", "fall,0",   "fall,0",   "fall,0", "rise,0",   "rise,0",
                                 "rise,0", "rise,0",   "saw down", "fall,0", "tri down", "fall,max",
                                 "saw up", "rise,max", "tri up",   "rise,0"};

} // namespace

// Both models use the same 1.5 dB ladder and differ only in full scale.
TEST(AyVolume, TablesFallInSteps)
{
    EXPECT_EQ(Ay8910::kVolume, volumeTable(20479));
    EXPECT_EQ(Z20Ay8913::kVolume, volumeTable(10922));
}

TEST(Z20Ay8913, ToneFrequencyOnRenderedOutput)
{
    // The periods run from about 3583 Hz down to 72 Hz. 1500 is 0x5DC, so it also exercises the
    // high register, with 0xDC in register 0 and 5 in register 1.
    for (int n : {30, 100, 400, 1500}) {
        SCOPED_TRACE(n);
        Z20Ay8913 ay;
        ay.writeRegister(0, static_cast<std::uint8_t>(n & 0xFF));
        ay.writeRegister(1, static_cast<std::uint8_t>(n >> 8));
        ay.writeRegister(7, 0x3E); // tone A only
        ay.writeRegister(8, 15);
        // One second of clocks gives 64000 samples, of which 48000 remain after the settling part
        // is cut.
        const std::vector<std::int32_t> all = renderZ20(ay, 1720000, 1720000);
        // From 0.25 s on, when the read-out high-pass has settled.
        const std::vector<std::int32_t> out(all.begin() + 16000, all.end());
        const double want = 1720000.0 / (16.0 * n);
        EXPECT_NEAR(soundtest::measuredFrequency(out, 64000), want, want * 0.005);
    }
}

TEST(Ay8910, ToneFrequencyOnRenderedOutput)
{
    for (int n : {30, 100, 400, 1500}) {
        SCOPED_TRACE(n);
        // The clock is not set here, so the expected pitch also checks that the model starts at
        // 1720000 Hz.
        Ay8910 ay;
        ay.writeRegister(0, static_cast<std::uint8_t>(n & 0xFF));
        ay.writeRegister(1, static_cast<std::uint8_t>(n >> 8));
        ay.writeRegister(7, 0x3E);
        ay.writeRegister(8, 15);
        // Half a second of sound, which still holds about 35 periods of the lowest tone.
        std::vector<std::int16_t> out(32000);
        ay.update(out.data(), static_cast<int>(out.size()));
        const double want = 1720000.0 / (16.0 * n);
        EXPECT_NEAR(soundtest::measuredFrequency(out, 64000), want, want * 0.005);
    }
    Ay8910 space;
    space.setClock(1000000);
    // The exact quotient is 16777.216, truncated to 16777. The zero and negative clocks below must
    // leave this value as it is.
    EXPECT_EQ(space.stepPerSample, static_cast<int>(64000.0 * 32768 * 8 / 1000000));
    space.setClock(0);
    space.setClock(-7);
    EXPECT_EQ(space.stepPerSample, static_cast<int>(64000.0 * 32768 * 8 / 1000000));
}

TEST(Z20Ay8913, EnvelopeShapes)
{
    for (int shape = 0; shape < 16; ++shape) {
        SCOPED_TRACE(shape);
        Z20Ay8913 ay;
        ay.writeRegister(11, 1); // a step every 16 clocks
        ay.writeRegister(12, 0);
        ay.writeRegister(13, static_cast<std::uint8_t>(shape));
        // 64 steps are four passes of 16, enough to tell a shape that holds from one that repeats
        // or alternates.
        for (int j = 0; j < 64; ++j) {
            for (int c = 0; c < 16; ++c) {
                ay.step();
                // One reading for each step, after the eighth of its sixteen clocks. Halving
                // envVol brings it to the 0 to 15 range of expectedEnvelope.
                if (c == 7) {
                    ASSERT_EQ(ay.envVol / 2, expectedEnvelope(kShapes[shape], j, 16)) << "step " << j;
                }
            }
        }
    }
}

TEST(Ay8910, EnvelopeShapes)
{
    for (int shape = 0; shape < 16; ++shape) {
        SCOPED_TRACE(shape);
        Ay8910 ay;
        ay.setClock(2048000); // 8192 units per period unit: envelope period 4 is one step a sample
        ay.writeRegister(11, 4);
        ay.writeRegister(12, 0);
        ay.writeRegister(8, 0x10);
        // The shape is written last, after period and amplitude mode, so that the envelope starts
        // with both in place.
        ay.writeRegister(13, static_cast<std::uint8_t>(shape));
        std::int16_t out[1];
        // Starts at 1 because each update advances the envelope before ampE is read. This model
        // has 32 levels to a pass, so 127 steps cover almost four passes.
        for (int j = 1; j < 128; ++j) {
            ay.update(out, 1);
            ASSERT_EQ(ay.ampE,
                      Ay8910::kVolume[static_cast<std::size_t>(expectedEnvelope(kShapes[shape], j, 32))])
                << "step " << j;
            // Bit 4 of register 8 hands channel A to the envelope, so its amplitude has to follow
            // ampE at every step.
            ASSERT_EQ(ay.amp[0], ay.ampE);
        }
    }
}

TEST(Z20Ay8913, MixerLevelsAndPeriods)
{
    Z20Ay8913 ay;
    ay.writeRegister(8, 15);
    // All six tone and noise disable bits are set. This model is silent then, even at volume 15,
    // whereas Ay8910 holds a steady high level in the same setting.
    ay.writeRegister(7, 0x3F);
    for (int i = 0; i < 200; ++i)
        ay.step();
    EXPECT_EQ(ay.level, 0) << "both mixer bits set: silent";

    ay.writeRegister(7, 0x3E);
    for (int i = 0; i < 8; ++i) // the mixer change is seen at the next edge of the tone
        ay.step();
    // The comparison in the loop would also pass with a tone stuck in one state; these flags
    // demand that both levels occur.
    bool sawFull = false, sawZero = false;
    for (int i = 0; i < 200; ++i) {
        ay.step();
        // Volume 15 gives table entry 30, which is 9190, not the full scale of 10922.
        EXPECT_EQ(ay.level, ay.ch[0].flip ? 0 : 9190);
        sawFull |= ay.level == 9190;
        sawZero |= ay.level == 0;
    }
    EXPECT_TRUE(sawFull && sawZero);

    Z20Ay8913 p;
    p.writeRegister(0, 0);
    p.writeRegister(1, 0);
    EXPECT_EQ(p.ch[0].period, 65536) << "period 0 counts as 1";
    p.writeRegister(1, 0xF3);
    // Only the low four bits of register 1 enter the period, so 0xF3 counts as 3. Periods are held
    // in units of 65536.
    EXPECT_EQ(p.ch[0].period, 3 * 256 * 65536);
    EXPECT_EQ(p.reg[1], 0xF3) << "stored unmasked";
    p.writeRegister(6, 0);
    EXPECT_EQ(p.noisePeriod, 65536);
    p.writeRegister(6, 0xFF);
    // The noise period uses five bits of the register, so 0xFF counts as 31.
    EXPECT_EQ(p.noisePeriod, 31 * 65536);
    p.writeRegister(11, 0);
    p.writeRegister(12, 0);
    EXPECT_EQ(p.envPeriod, 2 * 65536);
    p.writeRegister(11, 0xFF);
    p.writeRegister(12, 0xFF);
    // The envelope unit is 2 * 65536, so 0xFFFF would come to about 8.6 billion, far beyond a
    // signed 32-bit value.
    EXPECT_EQ(p.envPeriod, INT32_MAX) << "a slow envelope is held at the longest period, not wrapped";
    {
        // The held period runs its whole length without the counter overflowing, then steps once.
        Z20Ay8913 slow;
        slow.writeRegister(11, 0xFF);
        slow.writeRegister(12, 0xFF);
        slow.writeRegister(13, 0x08);
        const int first = slow.envStep;
        // Each clock adds 8192 to the counter. INT32_MAX / 8192 is 262143, so the period is first
        // reached at clock 262144; the loop stops one clock earlier to show that the step does not
        // come too soon.
        const int clocks = INT32_MAX / 8192 + 1;
        for (int i = 0; i < clocks - 1; ++i)
            slow.step();
        EXPECT_EQ(slow.envStep, first);
        slow.step();
        EXPECT_EQ(slow.envStep, first - 1);
        EXPECT_EQ(slow.envCount, 0);
    }
    p.writeRegister(13, 0xB5);
    EXPECT_EQ(p.f256, 1);
    EXPECT_EQ(p.f257, 1);
    const auto before = p.reg;
    // Register numbers outside 0 to 15, negative ones included, must leave the register array
    // untouched.
    for (int r : {16, 200, -1})
        p.writeRegister(r, 0x55);
    EXPECT_EQ(p.reg, before);
}

TEST(Z20Ay8913, BusCodesAndPorts)
{
    struct Case {
        int bdir, bc2, bc1;
        bool latches, writes;
    };
    // Three codes latch a register number, 001, 100 and 111, and only 110 writes data. The other
    // four do nothing that this test can see.
    const Case cases[] = {{0, 0, 0, false, false}, {0, 0, 1, true, false}, {0, 1, 0, false, false},
                          {0, 1, 1, false, false}, {1, 0, 0, true, false}, {1, 0, 1, false, false},
                          {1, 1, 0, false, true},  {1, 1, 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bdir * 4 + c.bc2 * 2 + c.bc1);
        Z20Ay8913 ay;
        ay.latch = 2;
        // busControl takes bc2 before bdir, unlike the field order of Case. The value 0x1A serves
        // both outcomes: a latch keeps its low four bits, 0x0A, and a write stores it whole in
        // register 2.
        ay.busControl(0x1A, c.bc2, c.bdir, c.bc1);
        EXPECT_EQ(ay.latch, c.latches ? 0x0A : 2);
        EXPECT_EQ(ay.reg[2], c.writes ? 0x1A : 0);
    }
    Z20Ay8913 ay;
    ay.writeRegister(14, 0x5A); // written while port A is an input
    EXPECT_EQ(ay.portA, 0);
    // Bit 6 of register 7 turns port A into an output.
    ay.writeRegister(7, 0x40);
    EXPECT_EQ(ay.portA, 0x5A) << "switching to output publishes the register";
    EXPECT_EQ(ay.portAChg, 0x5A);
    EXPECT_EQ(ay.portDir, 0x40);
    // The first call latches register 14 and the next one writes to it, so the port is now driven
    // through the bus instead of writeRegister.
    ay.busControl(14, 0, 1, 0);
    ay.busControl(0x5A, 1, 1, 0);
    EXPECT_EQ(ay.portAChg, 0) << "the same value changes nothing";
    ay.busControl(0x50, 1, 1, 0);
    // The change value holds the bits that differ: 0x5A against 0x50 gives 0x0A.
    EXPECT_EQ(ay.portAChg, 0x0A);
    ay.busControl(0x00, 0, 0, 0);
    EXPECT_EQ(ay.portAChg, 0) << "cleared at every bus cycle";
    ay.writeRegister(15, 0x33);
    // Bit 7 of register 7 is still clear, so port B is an input: the register keeps the value but
    // the port does not show it.
    EXPECT_EQ(ay.portB, 0);
    EXPECT_EQ(ay.reg[15], 0x33);
    ay.reset(1);
    EXPECT_EQ(ay.portA, 0);
    EXPECT_EQ(ay.ch[1].toneOff, 0) << "reset writes 0 to register 7";
}

TEST(Ay8910, MixerFilterAndPorts)
{
    Ay8910 ay;
    EXPECT_EQ(ay.filterCoefficient(), 428);
    ay.writeRegister(7, 0x3F);
    ay.writeRegister(8, 15);
    std::vector<std::int16_t> out(2000);
    ay.update(out.data(), 2000);
    // Volume 15 is the full 20479 in this model, and one channel contributes a third of it, 6826.
    EXPECT_EQ(out.back(), 20479 / 3) << "tone and noise off: a steady high level at the amplitude";
    EXPECT_EQ(ay.filterLast, 20479 / 3);

    Ay8910 p;
    p.writeRegister(0, 0);
    // Period 0 behaves like period 1, as the next write confirms. The envelope treats 0
    // differently and gets half a unit.
    EXPECT_EQ(p.period[0], p.stepPerSample);
    p.writeRegister(0, 1);
    EXPECT_EQ(p.period[0], p.stepPerSample);
    p.writeRegister(11, 0);
    p.writeRegister(12, 0);
    EXPECT_EQ(p.periodE, p.stepPerSample / 2);
    p.writeRegister(1, 0xFF);
    // This model masks the register on writing, whereas Z20Ay8913 stores all eight bits and masks
    // only for the period.
    EXPECT_EQ(p.reg[1], 0x0F);

    p.busWrite(14, 0, 1, 1);
    EXPECT_EQ(p.busLatch, 14);
    p.busWrite(0x21, 1, 1, 0);
    // The change flag follows the written value even while the port is an input and its output
    // stays 0.
    EXPECT_EQ(p.portAChanged, 1);
    EXPECT_EQ(p.portAOut, 0) << "port A is an input";
    p.busWrite(0x21, 1, 1, 0);
    EXPECT_EQ(p.portAChanged, 0) << "the same value sets no change flag";
    // Address 0 selects the register and address 1 writes its data, the second way in besides
    // busWrite.
    p.write(0, 7);
    p.write(1, 0x40);
    p.write(0, 14);
    p.write(1, 0x22);
    EXPECT_EQ(p.portAOut, 0x22);
    EXPECT_EQ(p.read(), 0x22);
    // Wider than a byte on purpose for the check: only the low eight bits, 0xBC, may come back.
    p.portBIn = 0x1BC;
    p.write(0, 15);
    EXPECT_EQ(p.read(), 0xBC) << "an input port reads the pins";
    p.write(0, 0xFF);
    EXPECT_EQ(p.addressLatch, 15);
    const auto before = p.reg;
    p.writeRegister(16, 1);
    p.writeRegister(-3, 1);
    EXPECT_EQ(p.reg, before);
    // A null buffer and counts of zero or less must be accepted; there is no result to compare,
    // only the return from the calls.
    p.update(nullptr, 10);
    p.update(out.data(), 0);
    p.update(out.data(), -4);
}

TEST(Ay8910, LongBlocksAndNoise)
{
    Ay8910 ay;
    ay.writeRegister(6, 1);
    ay.writeRegister(7, 0x37); // noise on A only
    ay.writeRegister(8, 15);
    std::vector<std::int16_t> out(10000);
    // The whole block is requested in one call, so the renderer has to cope with 10000 samples at
    // once.
    ay.update(out.data(), 10000);
    int changes = 0;
    // Counts neighbouring samples that differ. A steady level would give almost none, and noise
    // has to exceed 1000 among 9999 pairs.
    for (std::size_t i = 1; i < out.size(); ++i)
        changes += out[i] != out[i - 1];
    EXPECT_GT(changes, 1000) << "noise";
    EXPECT_NE(ay.lfsr, 1);
}

// Counting the quiet clocks in one go gives exactly what clocking one at a time gives: the same
// level changes at the same clocks and the same state after, over tones, noise and every
// envelope shape, with the registers rewritten and single clocks made between runs of uneven
// length.
TEST(Z20Ay8913, RunMatchesSingleClocks)
{
    struct Setup {
        const char* name;
        std::vector<std::pair<int, std::uint8_t>> regs;
    };
    // The registers are written in the listed order. Several setups are silent, because run must
    // keep tone, noise and envelope moving even when nothing can be heard.
    const Setup setups[] = {
        {"tone A", {{0, 0x40}, {7, 0x3E}, {8, 15}}},
        {"three tones",
         {{0, 0x21}, {2, 0x07}, {3, 1}, {4, 0xFF}, {5, 0x0F}, {7, 0x38}, {8, 9}, {9, 12}, {10, 15}}},
        {"noise", {{6, 0}, {7, 0x37}, {8, 15}}},
        {"noise and tone", {{0, 3}, {6, 31}, {7, 0x06}, {8, 15}, {9, 10}}},
        {"period 0 tones", {{7, 0x38}, {8, 15}, {9, 15}, {10, 15}}},
        {"envelope saw", {{0, 0x10}, {7, 0x3E}, {8, 0x10}, {11, 3}, {12, 0}, {13, 8}}},
        {"envelope hold", {{7, 0x3F}, {8, 0x10}, {11, 1}, {12, 0}, {13, 0x0D}}},
        {"envelope alternate", {{7, 0x3F}, {8, 0x10}, {11, 0}, {12, 0}, {13, 0x0E}}},
        {"longest envelope", {{7, 0x3F}, {8, 0x10}, {11, 0xFF}, {12, 0xFF}, {13, 0x0A}}},
        {"all off", {{7, 0xFF}}},
        {"silent tones and noise", {{0, 0x40}, {2, 0x13}, {3, 2}, {4, 0x07}, {6, 5}, {7, 0x00}}},
        {"silent after reset", {}},
        {"silent, noise only", {{6, 1}, {7, 0x07}, {9, 0x0F}, {10, 0x10}}},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        Z20Ay8913 single, bulk;
        for (const auto& [r, v] : s.regs) {
            single.writeRegister(r, v);
            bulk.writeRegister(r, v);
        }
        std::uint32_t seed = 12345;
        for (int chunk = 0; chunk < 400; ++chunk) {
            // A fixed seed and unsigned wraparound give the same sequence on every run, so a
            // failing chunk number can be reproduced. The upper bits choose lengths from 0 to 699
            // clocks.
            seed = seed * 1103515245u + 12345u;
            const int cycles = static_cast<int>((seed >> 16) % 700);
            // Pairs of clock within the chunk and level after it, so a change at the wrong clock
            // fails just like a wrong level.
            std::vector<std::pair<int, std::int32_t>> a, b;
            for (int k = 0; k < cycles; ++k)
                if (single.step())
                    a.emplace_back(k, single.level);
            bulk.run(cycles, [&](std::int32_t k) { b.emplace_back(k, bulk.level); });
            ASSERT_EQ(a, b) << "chunk " << chunk;
            if (chunk % 97 == 96) { // a register write between runs, as a board's bus makes
                single.writeRegister(0, static_cast<std::uint8_t>(seed >> 8));
                bulk.writeRegister(0, static_cast<std::uint8_t>(seed >> 8));
            }
            if (chunk % 29 == 28) { // the first channel sounds, then falls silent again
                // Chunk 28 writes 0 and chunk 57 writes 15, then they take turns. This moves
                // setups into and out of silence while their counters are running.
                const std::uint8_t v = (chunk / 29) % 2 ? 15 : 0;
                single.writeRegister(8, v);
                bulk.writeRegister(8, v);
            }
            if (chunk % 53 == 52) { // a single clock between runs
                // Single steps mixed with runs show that run leaves a state from which step can
                // carry on.
                const bool a1 = single.step();
                EXPECT_EQ(bulk.step(), a1);
            }
            if (chunk % 131 == 130) { // an envelope restart with another shape
                // Over 400 chunks this happens at 130, 261 and 392 and writes shapes 10, 13 and 8.
                single.writeRegister(13, static_cast<std::uint8_t>(8 | (chunk & 7)));
                bulk.writeRegister(13, static_cast<std::uint8_t>(8 | (chunk & 7)));
            }
        }
        // Equal level changes do not prove equal state. For the silent setups, where both lists
        // can stay empty, these counters are the real check.
        EXPECT_EQ(single.noiseCount, bulk.noiseCount);
        EXPECT_EQ(single.noiseToggle, bulk.noiseToggle);
        EXPECT_EQ(single.lfsr, bulk.lfsr);
        EXPECT_EQ(single.envCount, bulk.envCount);
        EXPECT_EQ(single.envStep, bulk.envStep);
        EXPECT_EQ(single.envVol, bulk.envVol);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(single.ch[static_cast<size_t>(i)].counter, bulk.ch[static_cast<size_t>(i)].counter);
            EXPECT_EQ(single.ch[static_cast<size_t>(i)].out, bulk.ch[static_cast<size_t>(i)].out);
            EXPECT_EQ(single.ch[static_cast<size_t>(i)].flip, bulk.ch[static_cast<size_t>(i)].flip);
        }
    }
}
