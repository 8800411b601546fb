/*
 * Exercises the scan of a sound ROM for tunes and the voices that play them. The helpers build ROM
 * images from a 16-byte header followed by sample data, and loadRom turns them into tunes that are
 * addressed by the offset of their data. playTune puts such a tune on a channel by taking a free
 * voice, mix advances the voices, and endVoice or the end of the data leads into a fade of 100
 * samples. A voice moves through its states as samples are mixed, so the tests mix exact amounts
 * before looking at it.
 */
#include "sound/core/z20mpu5snd.h"

#include "sound/core/mpu5adpcm.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends a tune header: the letters SAMP, two version bytes, the sample count in four bytes and
// the rate in two, both high byte first, then the encoding and three zero bytes.
void header(std::vector<std::uint8_t>& rom, std::uint8_t v4, std::uint8_t v5, std::uint32_t count, int rate,
            int enc)
{
    const std::uint8_t h[16] = {'S',
                                'A',
                                'M',
                                'P',
                                v4,
                                v5,
                                static_cast<std::uint8_t>(count >> 24),
                                static_cast<std::uint8_t>(count >> 16),
                                static_cast<std::uint8_t>(count >> 8),
                                static_cast<std::uint8_t>(count),
                                static_cast<std::uint8_t>(rate >> 8),
                                static_cast<std::uint8_t>(rate),
                                static_cast<std::uint8_t>(enc),
                                0,
                                0,
                                0};
    for (std::uint8_t b : h)
        rom.push_back(b);
}

// Sample data is stored low byte first, unlike the numbers in the header: -100 is 0xFF9C and
// becomes 9C FF.
void pcm(std::vector<std::uint8_t>& rom, const std::vector<std::int16_t>& s)
{
    for (std::int16_t v : s) {
        rom.push_back(static_cast<std::uint8_t>(v));
        rom.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
}

TEST(Mpu5Snd, HeaderRules)
{
    struct Case {
        const char* name;
        std::uint8_t v4, v5;
        int enc;
        std::size_t tunes;
    };
    // Exactly one of the two version bytes has to be 1. Both set, neither set, or an encoding of 2
    // means that the header is not taken as a tune.
    const Case cases[] = {
        {"01 00", 1, 0, 0, 1}, {"00 01", 0, 1, 0, 1},      {"01 01", 1, 1, 0, 0},
        {"00 00", 0, 0, 0, 0}, {"encoding 2", 1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five filler bytes put the header at an offset that is not a multiple of its size, so the
        // scan has to find it. The data then starts at 5 + 16 = 21.
        std::vector<std::uint8_t> rom(5, 0x55);
        header(rom, c.v4, c.v5, 2, 16000, c.enc);
        pcm(rom, {100, -100});
        rom.resize(rom.size() + 20, 0);
        Z20Mpu5Snd snd;
        snd.loadRom(rom.data(), rom.size(), rom.size(), 2);
        ASSERT_EQ(snd.tunes.size(), c.tunes);
        EXPECT_EQ(snd.channels, 2);
        if (c.tunes) {
            EXPECT_EQ(snd.tunes[0].offset, 21);
            EXPECT_EQ(snd.tunes[0].rate, 16000);
            EXPECT_EQ(snd.tunes[0].samples, (std::vector<std::int16_t>{100, -100}));
        }
    }
}

TEST(Mpu5Snd, AdpcmCountsTruncationAndEmptyTunes)
{
    std::vector<std::uint8_t> rom;
    header(rom, 1, 0, 5, 8000, 1); // odd: three bytes, the last low nibble unused
    for (std::uint8_t b : {0x71, 0x9F, 0x3C})
        rom.push_back(b);
    // The tune is kept with no samples, and the next header follows directly, so the scan must not
    // skip any data for it.
    header(rom, 1, 0, 0x80000001u, 8000, 0); // bit 31: no data
    header(rom, 1, 0, 3, 8000, 0);           // cut by the scan limit after one sample
    pcm(rom, {7});
    Z20Mpu5Snd snd;
    snd.loadRom(rom.data(), rom.size(), rom.size(), 0);
    EXPECT_EQ(snd.channels, 1);
    ASSERT_EQ(snd.tunes.size(), 3u);
    ASSERT_EQ(snd.tunes[0].samples.size(), 5u);
    // Decodes the same codes step by step as a reference. Each byte holds two codes, high nibble
    // first: 0x71 gives 7 and 1, 0x9F gives 9 and 15, 0x3C gives 3.
    Mpu5AdpcmState st;
    // The predictor starts at -2 for a new tune; starting from another value would shift the
    // decoded samples.
    st.p = -2;
    const int codes[5] = {7, 1, 9, 15, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(snd.tunes[0].samples[i], mpu5AdpcmStep(st, codes[i])) << i;
    EXPECT_TRUE(snd.tunes[1].samples.empty());
    EXPECT_EQ(snd.tunes[2].samples, (std::vector<std::int16_t>{7}));
}

TEST(Mpu5Snd, TuneCacheStopsAtFourHundred)
{
    std::vector<std::uint8_t> rom;
    for (int i = 0; i < 405; ++i) {
        header(rom, 1, 0, 1, 8000, 0);
        // Each tune's one sample is its index, so tune 399 holding 399 shows that the first 400
        // are kept in ROM order.
        pcm(rom, {static_cast<std::int16_t>(i)});
    }
    rom.resize(rom.size() + 16, 0);
    Z20Mpu5Snd snd;
    snd.loadRom(rom.data(), rom.size(), rom.size(), 3);
    EXPECT_EQ(snd.tunes.size(), 400u);
    EXPECT_EQ(snd.tunes[399].samples[0], 399);
}

// One tune of 200 samples, 1000 to 1199, with its data at offset 16 and a header rate of 0. The
// rising values tell which tune sample an output sample came from. Four channels are requested.
struct PlayFixture : testing::Test {
    void SetUp() override
    {
        header(rom, 1, 0, 200, 0, 0);
        std::vector<std::int16_t> s(200);
        for (int i = 0; i < 200; ++i)
            s[i] = static_cast<std::int16_t>(1000 + i);
        pcm(rom, s);
        rom.resize(rom.size() + 16, 0);
        snd.loadRom(rom.data(), rom.size(), rom.size(), 4);
    }
    std::vector<std::int32_t> run(int n)
    {
        // The buffer starts at zero, so it holds nothing but what this one call to mix produced.
        std::vector<std::int32_t> b(static_cast<std::size_t>(n));
        snd.mix(b.data(), n, 8000);
        return b;
    }
    std::vector<std::uint8_t> rom;
    Z20Mpu5Snd snd;
};

TEST_F(PlayFixture, HzZeroPlaysOneTuneSamplePerOutputSampleThenFades)
{
    snd.playTune(16, 1, 255, 255, 0);
    // Channel 1 now refers to voice 0, the first free one.
    ASSERT_EQ(snd.slot[1], 0);
    EXPECT_EQ(snd.plays, 1u);
    auto out = run(200);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[199], 1199);
    // After exactly 200 samples the data is used up but the voice is still in state 3; the fade
    // starts with the next mix.
    EXPECT_EQ(snd.voice[0].state, 3);
    out = run(100);
    EXPECT_EQ(snd.voice[0].state, 5);
    EXPECT_EQ(snd.voice[0].ended, 1);
    EXPECT_EQ(out[0], 1199 - 1199 / 100) << "the fade ramps from the last sample";
    // The 100 samples above used up the fade. One more sample is needed before the voice goes back
    // to state 0 and can be reused.
    run(1);
    EXPECT_EQ(snd.voice[0].state, 0);
    EXPECT_EQ(snd.voice[0].reusable, 1);
}

TEST_F(PlayFixture, EndVoiceCutsAtTheNextFiftySampleBoundary)
{
    struct Case {
        const char* name;
        int played;
        int dataEnd;
    };
    // After 10 samples the data ends at 50 and after 120 at 150. After 170 the next boundary is
    // 200, which is also the end of the tune.
    const Case cases[] = {{"early", 10, 50}, {"mid", 120, 150}, {"within 50 of the end", 170, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snd.clear();
        // clear drops the tunes as well as the voices, so the ROM has to be loaded again before
        // the next case.
        snd.loadRom(rom.data(), rom.size(), rom.size(), 4);
        snd.playTune(16, 0, 255, 255, 0);
        run(c.played);
        snd.endVoice(0);
        EXPECT_EQ(snd.voice[0].state, 4);
        EXPECT_EQ(snd.voice[0].dataEnd, c.dataEnd);
        // The fade starts from the last sample before the cut, less a hundredth: for a cut at 50
        // that is 1049 - 10 = 1039.
        EXPECT_EQ(snd.voice[0].tail[0], (1000 + c.dataEnd - 1) - (1000 + c.dataEnd - 1) / 100);
    }
}

TEST_F(PlayFixture, RequestsThatCannotPlay)
{
    snd.playTune(17, 0, 255, 255, 8000); // not a data offset
    snd.playTune(16, 4, 255, 255, 8000); // beyond the channels
    snd.playTune(16, -1, 255, 255, 8000);
    // Refused requests must not raise the play count.
    EXPECT_EQ(snd.plays, 0u);
    // A second tune on a channel takes another voice while the first one goes on. Sixteen requests
    // spread over four channels therefore use up the voices, as nothing is mixed that could free
    // one.
    for (int i = 0; i < 16; ++i)
        snd.playTune(16, i % 4, 255, 255, 8000);
    snd.playTune(16, 0, 255, 255, 8000);
    EXPECT_EQ(snd.plays, 16u) << "no free voice";
    snd.endVoice(7);
    snd.mute = true;
    snd.clear();
    EXPECT_TRUE(snd.tunes.empty());
    // The sixteen plays needed channel 3, so four channels were in use; clear sets the number to
    // 3. The play count and mute are kept.
    EXPECT_EQ(snd.channels, 3);
    EXPECT_EQ(snd.plays, 16u);
    EXPECT_TRUE(snd.mute);
    for (const auto& v : snd.voice) {
        EXPECT_EQ(v.state, 0);
        EXPECT_EQ(v.reusable, 1);
    }
}

} // namespace
