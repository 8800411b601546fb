// The M1A's MSM6376 model: finding the phrase area, the test tones, the ADPCM decoder and the
// voices' timing in CPU cycles.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/core/z20msm6376.h"

namespace {

constexpr uint64_t kPeriod = 125; // CPU cycles per sample at 16,000 a second

// A phrase area with its mark in bytes 5-7 (phrase 1 at 0x220) or 9-11 (phrase 2 at 0x220); the
// data at 0x220 is a skipped empty header, then blocks of 0x77 bytes, then the end.
std::vector<uint8_t> bankFile(bool markAt9)
{
    std::vector<uint8_t> f(0x400, 0);
    const int at = markAt9 ? 9 : 5;
    f[static_cast<size_t>(at)] = 0x02;
    f[static_cast<size_t>(at + 1)] = 0x20;
    f[static_cast<size_t>(at + 2)] = 0x00;
    f[0x220] = 0x80;
    f[0x221] = 0xFF;
    for (int i = 0; i < 127; ++i)
        f[static_cast<size_t>(0x222 + i)] = 0x77;
    f[0x2A1] = 0x00;
    return f;
}

} // namespace

TEST(Z20Msm6376, FindsThePhraseArea)
{
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> files;
        bool loaded;
        uint64_t bank0;
        int phrase;
    };
    const std::vector<uint8_t> lead(16, 0x11);
    const Case cases[] = {
        {"mark in bytes 5-7", {bankFile(false)}, true, 0, 1},
        {"mark in bytes 9-11", {bankFile(true)}, true, 0, 2},
        {"after another file", {lead, bankFile(true)}, true, 16, 2},
        {"no mark", {lead}, false, 0, 1},
        {"empty file", {{}}, false, 0, 1},
        {"short file", {{0, 0, 0, 0, 0, 2, 0x20}}, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Msm6376 chip;
        const int present = chip.load(c.files);
        EXPECT_EQ(chip.loaded, c.loaded);
        EXPECT_EQ(chip.bank0, c.bank0);
        EXPECT_EQ(chip.phrases[static_cast<size_t>(c.phrase)].present, c.loaded ? 1 : 0);
        EXPECT_EQ(present, c.loaded ? 1 : 0);
        if (c.loaded)
            EXPECT_EQ(chip.phrases[static_cast<size_t>(c.phrase)].addr, 0x220u);
    }
}

TEST(Z20Msm6376, TestToneIsFramedByTwentySilentSamples)
{
    Z20Msm6376 chip;
    chip.load({bankFile(false)});
    chip.play(112, 0, 0, 0);
    const Z20Msm6376::Voice& v = chip.voices[0];
    EXPECT_EQ(v.toneLen, 984);
    EXPECT_EQ(v.rate, 16000u);
    struct Probe {
        uint64_t sample;
        int32_t value;
    };
    // 2 kHz at 16,000 samples a second: a quarter period is 2 samples.
    const Probe probes[] = {{19, 0},     {20, 0},           {22, 8191},   {24, 0},
                            {26, -8191}, {20 + 983, -5792}, {20 + 984, 0}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.sample);
        chip.render(p.sample * kPeriod);
        EXPECT_NEAR(v.value, p.value, 1);
    }
    chip.render(1024 * kPeriod - 1);
    EXPECT_EQ(v.active, 1);
    chip.render(1024 * kPeriod);
    EXPECT_EQ(v.active, 0);
}

TEST(Z20Msm6376, PredictorSaturatesAtPlusMinus2048)
{
    Z20Msm6376::Voice v;
    for (int i = 0; i < 40; ++i)
        Z20Msm6376::decodeNibble(v, 7);
    EXPECT_EQ(v.pred, 2048);
    EXPECT_EQ(v.idx, 48);
    for (int i = 0; i < 40; ++i)
        Z20Msm6376::decodeNibble(v, 15);
    EXPECT_EQ(v.pred, -2048);
    // Entry 47 of the step table is 1411: code 4 adds 1411/8 + 1411.
    Z20Msm6376::Voice w;
    w.idx = 47;
    EXPECT_EQ(Z20Msm6376::decodeNibble(w, 4), 176 + 1411);
    EXPECT_EQ(w.idx, 48);
}

TEST(Z20Msm6376, PhraseZeroStopsBothVoicesAndAddressZeroIsSilence)
{
    Z20Msm6376 chip;
    chip.load({bankFile(false)});
    chip.play(1, 0, 0, 0);
    chip.play(113, 1, 2, 0);
    EXPECT_EQ(chip.voices[1].gain, 155);
    chip.render(100 * kPeriod);
    EXPECT_EQ(chip.voices[0].active, 1);
    EXPECT_EQ(chip.voices[1].active, 1);
    chip.play(0, 0, 0, 100 * kPeriod);
    EXPECT_EQ(chip.voices[0].active, 0);
    EXPECT_EQ(chip.voices[1].active, 0);
    EXPECT_EQ(chip.lastOut, 0);

    chip.phrases[5] = {0, 8, 1};
    chip.play(5, 0, 0, 0);
    chip.render(3 * kPeriod);
    EXPECT_EQ(chip.voices[0].active, 1);
    chip.render(4 * kPeriod);
    EXPECT_EQ(chip.voices[0].active, 0);
    EXPECT_EQ(chip.voices[0].value, 0);

    // Not present, beyond the table, or no ROM: nothing starts.
    chip.play(3, 0, 0, 0);
    chip.play(120, 0, 0, 0);
    EXPECT_EQ(chip.voices[0].active, 0);
}

TEST(Z20Msm6376, AdpcmPhraseRunsItsBlocks)
{
    Z20Msm6376 chip;
    chip.load({bankFile(false)});
    EXPECT_EQ(chip.phrases[1].div, 8);
    chip.play(1, 0, 0, 0);
    chip.render(253 * kPeriod);
    EXPECT_EQ(chip.voices[0].active, 1); // 127 bytes make 254 samples
    EXPECT_EQ(chip.voices[0].pred, 2048);
    chip.render(254 * kPeriod);
    EXPECT_EQ(chip.voices[0].active, 0);
}
