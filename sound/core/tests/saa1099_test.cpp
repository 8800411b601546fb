/*
 * Exercises the SAA1099 sound chip model through register writes and rendered samples. Each test
 * writes registers as an address followed by a value, calls render once per output sample and
 * reads out or the state of the channels, envelopes and noise generators. Some writes act at once,
 * such as amplitudes, while a new tone frequency waits until the channel reaches a half-period.
 * The order of calls therefore matters: a render has to come between setting a frequency and using
 * what depends on it. Writing an envelope register's address also serves as the external envelope
 * clock.
 */
#include "sound/core/z20saa1099.h"

#include "testutil.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The address goes first because write stores to the register chosen last. For an envelope
// register with an external clock the address write is also a clock step.
void poke(Z20Saa1099& chip, std::uint8_t reg, std::uint8_t value)
{
    chip.writeAddress(reg);
    chip.write(value);
}

// Channel 0 as a plain full-volume tone.
Z20Saa1099 toneChip(std::uint8_t value, std::uint8_t octave)
{
    Z20Saa1099 chip;
    poke(chip, 0x00, 0xFF);
    poke(chip, 0x08, value);
    poke(chip, 0x10, octave);
    poke(chip, 0x14, 0x01);
    poke(chip, 0x1C, 0x01);
    return chip;
}

} // namespace

// The frequency is the rate of the square wave's edges: counted as zero crossings of the output
// (rising and falling alike), it is the register's frequency.
TEST(Z20Saa1099, ToneFrequencyByZeroCrossings)
{
    struct Case {
        std::uint8_t value, octave;
        double hz;
    };
    // The rate is 31250 * 2^octave / (511 - value): value 255 in octave 0 divides by 256, and
    // value 0 divides by 511.
    const Case cases[] = {
        {255, 0, 31250.0 / 256},       // 122.07 Hz
        {0, 3, 31250.0 * 8 / 511},     // lowest divider, octave 3
        {255, 7, 31250.0 * 128 / 256}, // octave 7 is 128 times octave 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        Z20Saa1099 chip = toneChip(c.value, c.octave);
        EXPECT_NEAR(Z20Saa1099::toneFrequency(c.value, c.octave), c.hz, 1e-9);
        std::vector<std::int32_t> s;
        // Two seconds of samples give even the slowest tone, at about 122 edges a second, enough
        // crossings for the 0.2 percent tolerance.
        for (int i = 0; i < 2 * Z20Saa1099::kSampleRate; ++i) {
            chip.render();
            s.push_back(chip.out);
        }
        // The measured frequency counts full cycles, and a cycle has two edges, hence the factor
        // of 2.
        EXPECT_NEAR(2 * soundtest::measuredFrequency(s, Z20Saa1099::kSampleRate), c.hz, c.hz * 0.002);
        EXPECT_EQ(chip.ch[0].freq, chip.ch[0].pendingFreq) << "the pending frequency took over";
    }
}

TEST(Z20Saa1099, AmplitudesAndOutputLevel)
{
    struct Case {
        std::uint8_t amp;
        std::int32_t left, right, high;
    };
    // high: (left * 16 / 16) / 12 + (right * 16 / 16) / 12
    const Case cases[] = {
        {0x00, 0, 0, 0},
        {0x01, 2047, 0, 170},
        {0xF0, 0, 30719, 2559},
        {0xFF, 30719, 30719, 5118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amp);
        Z20Saa1099 chip = toneChip(255, 0);
        poke(chip, 0x00, c.amp);
        // The amplitude is in place right after the write, without a render.
        EXPECT_EQ(chip.ch[0].ampLeft, c.left);
        EXPECT_EQ(chip.ch[0].ampRight, c.right);
        std::int32_t top = 0;
        for (int i = 0; i < 1000; ++i) {
            chip.render();
            // The square wave alternates, so the largest value seen is its high half.
            top = std::max(top, chip.out);
        }
        EXPECT_EQ(top, c.high);
    }
}

TEST(Z20Saa1099, EnvelopeModeThreeLoopsTheRepeatedHalf)
{
    Z20Saa1099 chip;
    // The address write inside poke comes before the generator is enabled and does not count, so
    // the first step recorded below is 1.
    poke(chip, 0x18, 0x80 | 0x20 | (3 << 1)); // enabled, external clock, mode 3
    std::vector<int> steps;
    for (int i = 0; i < 100; ++i) {
        chip.writeAddress(0x18); // the address write is the external clock
        steps.push_back(chip.env[0].step);
    }
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(steps[static_cast<std::size_t>(i)], i + 1);
    // After step 63 the envelope returns to 32, not to 0: entry 31 is step 32, entry 62 is step 63
    // and entry 63 is step 32 again.
    for (std::size_t i = 31; i < steps.size(); ++i)
        ASSERT_EQ(steps[i], 32 + static_cast<int>((i - 31) % 32)) << i;
    // The last of the 100 steps is 32 + 68 % 32 = 36, which gives a level of 15 - 4 = 11.
    EXPECT_EQ(chip.ch[0].envLeft, 15 - (steps.back() & 15));
    EXPECT_EQ(chip.ch[3].envLeft, 16) << "generator 1 is off: its channels have no envelope";
}

TEST(Z20Saa1099, EnvelopeShapesAndResolution)
{
    struct Case {
        const char* name;
        std::uint8_t control;
        int steps;
        int left, right;
    };
    // Levels run from 0 to 15, and 16 means no envelope. Three-bit resolution drops the lowest
    // bit, so 15 becomes 14, and the inverted right side is 15 minus the level. Mode 4 rises to 15
    // and falls again, so step 20 gives 15 - 4 = 11.
    const Case cases[] = {
        {"mode 1 full", 0x80 | 0x20 | (1 << 1), 1, 15, 15},
        {"mode 1 in 3 bits", 0x80 | 0x20 | 0x10 | (1 << 1), 1, 14, 14},
        {"mode 1 inverted right", 0x80 | 0x20 | 0x01 | (1 << 1), 1, 15, 0},
        {"mode 4 rising", 0x80 | 0x20 | (4 << 1), 5, 5, 5},
        {"mode 4 falling", 0x80 | 0x20 | (4 << 1), 20, 11, 11},
        {"mode 2 decays to silence", 0x80 | 0x20 | (2 << 1), 40, 0, 0},
        {"disabled", 0x20 | (1 << 1), 3, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Saa1099 chip;
        poke(chip, 0x19, c.control);
        for (int i = 0; i < c.steps; ++i)
            chip.writeAddress(0x19);
        // Register 0x19 controls the second generator, which drives channels 3 to 5.
        for (int i = 3; i < 6; ++i) {
            EXPECT_EQ(chip.ch[static_cast<std::size_t>(i)].envLeft, c.left);
            EXPECT_EQ(chip.ch[static_cast<std::size_t>(i)].envRight, c.right);
        }
    }
    // Both modes repeat over all 64 steps: mode 5 as a triangle of 32 steps, mode 7 as a rising
    // ramp of 16. At step 20 they give 11 and 4.
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(Z20Saa1099::envelopeLevel(5, s), (s & 31) < 16 ? (s & 15) : 15 - (s & 15));
        EXPECT_EQ(Z20Saa1099::envelopeLevel(7, s), s & 15);
    }
}

TEST(Z20Saa1099, InternalEnvelopeClockFollowsChannelHalfPeriods)
{
    Z20Saa1099 chip;
    poke(chip, 0x09, 255); // channel 1: 122.07 edges a second
    // Without bit 0x20 the clock comes from channel 1. That channel's tone is not switched on in
    // register 0x14, yet its half-periods still move the envelope.
    poke(chip, 0x18, 0x80 | (7 << 1));
    poke(chip, 0x1C, 0x01);
    for (int i = 0; i < Z20Saa1099::kSampleRate; ++i)
        chip.render();
    // Steps 1-31 once, then the loop over 32-63: 122 steps end at 32 + (122 - 32) % 32.
    EXPECT_NEAR(chip.env[0].step, 32 + (122 - 32) % 32, 1);
}

TEST(Z20Saa1099, DisableSilencesAndReportsTheChangeOnce)
{
    Z20Saa1099 chip = toneChip(255, 0);
    // Waits for a sample other than zero, so that switching the chip off really changes the output
    // and render has a change to report.
    while (chip.out == 0)
        chip.render();
    poke(chip, 0x1C, 0x00);
    EXPECT_TRUE(chip.render());
    EXPECT_EQ(chip.out, 0);
    // The output stays at 0 from here on, so render must return false each time.
    for (int i = 0; i < 1000; ++i)
        ASSERT_FALSE(chip.render());
    poke(chip, 0x1C, 0x03); // sync clears every phase
    EXPECT_EQ(chip.ch[0].level, 0);
    EXPECT_EQ(chip.ch[0].counter, 0.0);
}

TEST(Z20Saa1099, NoiseRatesAndNegativeHalf)
{
    struct Case {
        std::uint8_t code;
        double rate;
    };
    // Codes 0 to 2 are fixed rates, each half of the one before. Code 3 takes the rate of channel
    // 0, here 31250 / 256, or about 122.
    const Case cases[] = {{0x00, 31250.0}, {0x01, 15625.0}, {0x02, 7812.5}, {0x03, 31250.0 / 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Z20Saa1099 chip;
        poke(chip, 0x08, 255);
        poke(chip, 0x1C, 0x01);
        chip.render(); // channel 0 takes its frequency at its first half-period
        poke(chip, 0x16, c.code);
        EXPECT_DOUBLE_EQ(chip.noise[0].rate, c.rate);
        poke(chip, 0x00, 0x0F);
        poke(chip, 0x15, 0x01);
        std::int32_t low = 0;
        int shifts = 0;
        std::uint32_t last = chip.noise[0].shift;
        // Runs for one second, so the number of changes of the shift register can be compared
        // directly with the rate.
        for (int i = 0; i < Z20Saa1099::kSampleRate; ++i) {
            chip.render();
            low = std::min(low, chip.out);
            shifts += chip.noise[0].shift != last;
            last = chip.noise[0].shift;
        }
        // Only the left side sounds. 30719 * 16 / -32 is -15359, and a twelfth of that is -1279,
        // with each division cut toward zero.
        EXPECT_EQ(low, 30719 * 16 / -32 / 12) << "noise pulls the output below zero";
        EXPECT_NEAR(shifts, c.rate, c.rate * 0.02 + 2);
    }
}

// Covers state that register writes would not produce, such as values loaded from a damaged save.
// Rendering has to finish and bring the counters back to zero or above.
TEST(Z20Saa1099, RestoredNonsenseStillRenders)
{
    Z20Saa1099 chip = toneChip(255, 0);
    chip.sampleRate = 0;
    // Adding an ordinary period to -1e300 does not change a double at all, so a loop that catches
    // up one period at a time would never end.
    chip.ch[0].counter = -1e300;
    chip.noise[1].counter = -1e300;
    chip.noise[1].rate = 31250;
    for (int i = 0; i < 10; ++i)
        chip.render();
    EXPECT_GE(chip.ch[0].counter, 0.0);
    EXPECT_GE(chip.noise[1].counter, 0.0);
}
