/*
 * Drives a Z20Ymz280b through its register writes and then checks its public fields: channel
 * levels, voice states, the cache of decoded ranges and the end flags. The fixture prepares a chip
 * that can sound, and keyOn, keyOff and run move a voice through its life. In these checks a voice
 * state of 3 is playing, 4 is released, 5 is fading and 0 is free. States 4 and 5 advance only
 * while samples are mixed, so the order and length of the run calls decide what each test sees.
 */
#include "sound/core/z20ymz280b.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void reg(Z20Ymz280b& y, int r, int v)
{
    y.writeAddress(static_cast<std::uint8_t>(r));
    y.writeData(static_cast<std::uint8_t>(v));
}

// Each address is split over three registers 0x20 apart, high byte first, and channels lie 4
// apart. For channel 0 a start of 0x100 writes 0x00, 0x01 and 0x00 to 0x20, 0x40 and 0x60, while
// the end goes to 0x23, 0x43 and 0x63.
void setRange(Z20Ymz280b& y, int n, std::uint32_t start, std::uint32_t end)
{
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        reg(y, 0x20 + 0x20 * k + 4 * n, (start >> shift) & 0xFF);
        reg(y, 0x23 + 0x20 * k + 4 * n, (end >> shift) & 0xFF);
    }
}

// A chip with a PCM8 ROM ramp, key enable on, channel 0 at full level and centre pan.
struct YmzFixture : testing::Test {
    void SetUp() override
    {
        std::vector<std::uint8_t> rom(4096);
        // The ramp repeats every 64 bytes and stays within 0 to 63, so no range in it looks like
        // erased 0xFF bytes and every sample is zero or positive.
        for (std::size_t i = 0; i < rom.size(); ++i)
            rom[i] = static_cast<std::uint8_t>(i & 0x3F);
        y.setRom(rom.data(), rom.size());
        reg(y, 0xFF, 0x90); // key enable, interrupts on
        reg(y, 0xFE, 0xFF);
        reg(y, 0x02, 255);
        reg(y, 0x03, 8);
        reg(y, 0x00, 0xFF); // fn 255: 44100 Hz
    }
    // The range is written before the key bit because the key write starts the voice at once. The
    // default mode bits 0x40 select PCM8, where one byte is one sample.
    void keyOn(int n, std::uint32_t start, std::uint32_t end, int modeBits = 0x40, bool loop = false)
    {
        setRange(y, n, start, end);
        reg(y, 0x01 + 4 * n, 0x80 | modeBits | (loop ? 0x10 : 0));
    }
    void keyOff(int n, int modeBits = 0x40) { reg(y, 0x01 + 4 * n, modeBits); }
    // At the default rate, equal to channel 0's own 44100 Hz, one output sample consumes one
    // source sample, so the sample counts in the tests can be compared with range lengths
    // directly.
    std::vector<std::int32_t> run(int n, int rate = 44100)
    {
        std::vector<std::int32_t> b(static_cast<std::size_t>(n));
        y.mix(b.data(), n, rate);
        return b;
    }
    Z20Ymz280b y;
};

TEST(Ymz280b, FrequencyNumberGivesTheRate)
{
    struct Case {
        int fn;
        int rate;
    };
    // The expected rates follow (fn + 1) * 44100 / 256 rounded down: fn 0 gives 172.27, hence 172.
    // The ninth bit of fn goes to bit 0 of the next register, which only the 511 case needs.
    const Case cases[] = {{255, 44100}, {511, 88200}, {0, 172}, {127, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fn);
        Z20Ymz280b y;
        reg(y, 0x04, c.fn & 0xFF);
        reg(y, 0x05, (c.fn >> 8) & 1);
        EXPECT_EQ(y.c[1].rate, c.rate);
    }
}

TEST(Ymz280b, DecodingFormatsAndSilence)
{
    Z20Ymz280b y;
    std::vector<std::uint8_t> rom = {0x77, 0x80, 0x7F, 0x12, 0x34, 0xFF, 0xFF, 0xFF};
    y.setRom(rom.data(), rom.size());
    const int adpcm = y.decodeSample(0, 1, 1);
    ASSERT_EQ(y.tunes[adpcm].samples.size(), 2u);
    EXPECT_EQ(y.tunes[adpcm].samples[0], 238) << "nibble 7 from the start: 15 x 127 / 8";
    EXPECT_EQ(y.tunes[adpcm].samples[1], 238 + 15 * 304 / 8) << "the step rose to 304";
    const int pcm8 = y.decodeSample(1, 2, 2);
    EXPECT_EQ(y.tunes[pcm8].samples, (std::vector<std::int16_t>{-32768, 0x7F00}));
    // PCM16 is read high byte first: 0x12 and 0x34 at offset 3 make the single sample 0x1234.
    const int pcm16 = y.decodeSample(3, 2, 3);
    EXPECT_EQ(y.tunes[pcm16].samples, (std::vector<std::int16_t>{0x1234}));

    struct Case {
        const char* name;
        std::uint32_t start, length;
        int format;
        std::size_t samples;
        int mode;
    };
    // Silent ranges keep the length their format implies: 3 bytes are 6 ADPCM nibbles, 3 PCM8
    // samples, or 2 PCM16 samples with the odd byte rounded up. Their mode is the format plus 3.
    // The last case has 2 erased bytes and 98 beyond the ROM, yet still yields 100 zeros.
    const Case silent[] = {
        {"erased ADPCM", 5, 3, 1, 6, 4},
        {"erased PCM8", 5, 3, 2, 3, 5},
        {"erased PCM16", 5, 3, 3, 2, 6},
        {"past the end", 6, 100, 2, 100, 5},
    };
    for (const Case& c : silent) {
        SCOPED_TRACE(c.name);
        const int t = y.decodeSample(c.start, c.length, c.format);
        EXPECT_EQ(y.tunes[t].samples, std::vector<std::int16_t>(c.samples, 0));
        EXPECT_EQ(y.tunes[t].mode, c.mode);
    }
    Z20Ymz280b noRom;
    const int t = noRom.decodeSample(0, 10, 2);
    EXPECT_EQ(noRom.tunes[t].samples.size(), 10u);
}

TEST_F(YmzFixture, NonLoopingVoiceReportsItsEndOnceThenFadesAndFrees)
{
    keyOn(0, 0x100, 0x100 + 300); // 300 PCM8 samples
    ASSERT_EQ(y.slot[0], 0);
    EXPECT_EQ(y.voice[0].state, 3);
    EXPECT_EQ(y.busy, 1);
    EXPECT_EQ(y.plays, 1u);
    auto out = run(299);
    EXPECT_EQ(y.ended[0], 0);
    // Address 0x100 is a multiple of 64, so the ramp starts at 0 there and has risen by sample 10.
    EXPECT_GT(out[10], 0);
    run(2);
    EXPECT_EQ(y.ended[0], 1);
    EXPECT_EQ(y.irqPending, 1);
    EXPECT_EQ(y.voice[0].state, 5);
    // Both flags are cleared by hand so that a second report during the fade would show up below.
    // The fade starts around sample 300: after 399 samples it is still running, after 401 the
    // voice is free.
    y.ended[0] = 0;
    y.irqPending = 0;
    run(98);
    EXPECT_EQ(y.voice[0].state, 5) << "the fade lasts 100 samples";
    run(2);
    EXPECT_EQ(y.voice[0].state, 0);
    EXPECT_EQ(y.voice[0].streamEnded, 1);
    EXPECT_EQ(y.ended[0], 0) << "reported once";
    EXPECT_EQ(y.irqPending, 0);
}

TEST_F(YmzFixture, KeyOffThenKeyOnStartsANewVoiceWhileTheOldOneFades)
{
    keyOn(0, 0x100, 0x400);
    run(10);
    keyOff(0);
    EXPECT_EQ(y.voice[0].state, 4);
    EXPECT_EQ(y.busy, 0);
    keyOn(0, 0x100, 0x400);
    EXPECT_EQ(y.slot[0], 1);
    EXPECT_EQ(y.voice[1].state, 3);
    // 70 samples after the first key-on the old voice has left state 4 for the fade, and 100 more
    // are enough to end it. The new voice has 768 samples, so it outlasts both runs.
    run(60);
    EXPECT_EQ(y.voice[0].state, 5) << "the old voice fades after its current chunk";
    run(100);
    EXPECT_EQ(y.voice[0].state, 0);
    EXPECT_EQ(y.voice[1].state, 3);
}

TEST_F(YmzFixture, KeyEnableReleasesEveryVoiceAndRestartsKeyedChannels)
{
    keyOn(0, 0x100, 0x400);
    keyOn(1, 0x500, 0x800);
    reg(y, 0x0A, 255);
    EXPECT_EQ(y.voice[0].state, 3);
    EXPECT_EQ(y.voice[1].state, 3);
    const std::size_t cached = y.tunes.size();
    // 0x10 drops the key enable bit but keeps the interrupt bit. Nothing is mixed before the
    // enable returns, so voices 0 and 1 are still occupied in state 4 and the restarted channels
    // must take voices 2 and 3.
    reg(y, 0xFF, 0x10);
    EXPECT_EQ(y.voice[0].state, 4);
    EXPECT_EQ(y.voice[1].state, 4);
    EXPECT_EQ(y.busy, 0);
    reg(y, 0xFF, 0x90);
    EXPECT_EQ(y.voice[2].state, 3);
    EXPECT_EQ(y.voice[3].state, 3);
    EXPECT_EQ(y.slot[0], 2);
    EXPECT_EQ(y.slot[1], 3);
    EXPECT_EQ(y.tunes.size(), cached) << "the restart reuses the cached ranges";
}

TEST_F(YmzFixture, RangesThatCannotStartStartNothing)
{
    keyOn(0, 0x200, 0x200);
    EXPECT_EQ(y.voice[0].state, 0) << "start = end";
    EXPECT_TRUE(y.tunes.empty());
    keyOff(0);
    keyOn(0, 0x300, 0x200);
    EXPECT_EQ(y.voice[0].state, 0) << "end below start";
    EXPECT_TRUE(y.tunes.empty());

    // Fill the cache with 400 distinct ranges; the 401st is refused.
    for (std::uint32_t i = 0; i < 400; ++i)
        y.decodeSample(i * 2, 1, 2);
    // The key bit is cleared first so that the next keyOn is a fresh key press, and a voice that
    // stays in state 0 can only be due to the refused range.
    keyOff(0);
    keyOn(0, 0x900, 0x980);
    EXPECT_EQ(y.tunes.size(), 400u);
    EXPECT_EQ(y.voice[0].state, 0);
    run(100);
}

TEST_F(YmzFixture, AllSixteenVoicesTakenStartsNothing)
{
    // No samples are mixed here, so each released voice stays in state 4 and keeps its place. The
    // sixteen key-ons therefore use up voices 0 to 15 in turn.
    for (int i = 0; i < 16; ++i) {
        keyOn(0, 0x100, 0x400);
        keyOff(0);
    }
    EXPECT_EQ(y.voice[15].state, 4);
    keyOn(0, 0x100, 0x400);
    EXPECT_EQ(y.slot[0], 15) << "no free voice: the slot keeps the last one";
}

TEST_F(YmzFixture, PanLevels)
{
    struct Case {
        int mode, pan, L, R;
    };
    // Pan 9 in mode 0 scales the left side by 6 * 36 / 255, so 200 becomes 169 in integer
    // arithmetic, while the right side stays at 200.
    const Case cases[] = {
        {0, 8, 200, 200}, {0, 15, 0, 200}, {0, 9, 200 * 6 * 36 / 255, 200},
        {0, 1, 200, 0},   {0, 0, 200, 0},  {1, 12, 0, 0},
        {1, 3, 200, 200}, {2, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.pan));
        // The pan mode is set before the level and pan writes, which recompute L and R.
        y.panMode = c.mode;
        reg(y, 0x02, 200);
        reg(y, 0x03, c.pan);
        EXPECT_EQ(y.c[0].L, c.L);
        EXPECT_EQ(y.c[0].R, c.R);
    }
}

TEST_F(YmzFixture, LoopingVoiceKeepsPlayingAndVolumeFollowsTheBoard)
{
    setRange(y, 0, 0x100, 0x200);
    for (int k = 0; k < 3; ++k) { // loop range 0x180-0x200
        const int shift = 16 - 8 * k;
        reg(y, 0x21 + 0x20 * k, (0x180 >> shift) & 0xFF);
        reg(y, 0x22 + 0x20 * k, (0x200 >> shift) & 0xFF);
    }
    reg(y, 0x01, 0x80 | 0x40 | 0x10);
    // The first pass takes 256 samples and each loop 128, so 2000 samples go round the loop more
    // than 13 times without reporting an end.
    run(2000);
    EXPECT_EQ(y.voice[0].state, 3);
    EXPECT_EQ(y.ended[0], 0);
    EXPECT_EQ(y.voice[0].loopStarted, 1);
    y.volumePct = 50;
    y.setVolume(200);
    EXPECT_EQ(y.voice[0].vol, 100);
    y.mute = true;
    y.setVolume(10);
    EXPECT_EQ(y.voice[0].vol, 100) << "a muted chip leaves the voices alone";
}

TEST_F(YmzFixture, ResetVoicesAndClearLeaveNothingSounding)
{
    keyOn(0, 0x100, 0x400);
    y.resetVoices();
    EXPECT_TRUE(y.tunes.empty());
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(y.slot[n], -1);
    EXPECT_EQ(y.voice[0].state, 0);
    EXPECT_EQ(y.voice[0].ch, 255);
    EXPECT_EQ(y.voice[0].data, -1);
    EXPECT_TRUE(y.haveRom) << "the ROM stays";
    y.reset();
    keyOn(0, 0x100, 0x400);
    EXPECT_EQ(y.voice[0].state, 0) << "reset clears key enable";
    // The range and key bit written while keys were disabled are remembered, so this write alone
    // starts the voice.
    reg(y, 0xFF, 0x80);
    EXPECT_EQ(y.slot[0], 0) << "enabling keys starts the channel whose key bit is set";
    EXPECT_EQ(y.voice[0].state, 3);
}

TEST(Ymz280b, SampleAtAndChunkValidAreBoundsChecked)
{
    std::vector<Z20Ymz280b::Tune> list(1);
    list[0].samples = {1, 2, 3};
    EXPECT_EQ(Z20Ymz280b::sampleAt(list, 0, 2), 3);
    EXPECT_EQ(Z20Ymz280b::sampleAt(list, 0, 3), 0);
    EXPECT_EQ(Z20Ymz280b::sampleAt(list, -1, 0), 0);
    EXPECT_EQ(Z20Ymz280b::sampleAt(list, 1, 0), 0);
    EXPECT_EQ(Z20Ymz280b::sampleAt(list, 0, -1), 0);
    Z20Ymz280b y;
    Z20Ymz280b::Voice v;
    // 6 bytes are 3 samples of 16 bits, which a chunk of 3 from position 0 just fills. Starting at
    // 1 would end at 4 and fails, unless the voice is in its tail; 7 bytes are not a whole number
    // of samples.
    v.audioBytes = 6;
    v.playLen = 3;
    EXPECT_TRUE(y.chunkValid(v));
    v.playBegin = 1;
    EXPECT_FALSE(y.chunkValid(v));
    v.inTail = true;
    EXPECT_TRUE(y.chunkValid(v));
    v.inTail = false;
    v.playBegin = 0;
    v.audioBytes = 7;
    EXPECT_FALSE(y.chunkValid(v));
}

} // namespace
