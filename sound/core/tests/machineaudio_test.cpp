/*
 * Exercises the path from machine cycles to output samples, the WAV dump and the export of effect
 * samples. A render call turns the cycles since renderCycle into samples at 64 kHz, asks the sound
 * sources for that many, applies volume, gain and mute, and moves renderCycle forward. Effect
 * voices run on their own: mixHostVoices fills a buffer from machine time, and rendering drains
 * it. pumpAudio drives the same rendering and hands the block to a sink. The tests use a 1 MHz
 * clock, so 1000 cycles give 64 samples.
 */
#include "sound/core/machineaudio.h"

#include "sound/core/sample.h"
#include "sound/core/wavdump.h"
#include "sound/core/wavfile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace {

// At 1 MHz and 64000 samples a second, one sample lasts 15.625 cycles, and 1000 cycles make
// exactly 64 samples.
constexpr std::int64_t kClock = 1000000;

// A machine whose driver sound is one constant level from render hook A.
struct RenderFixture : testing::Test {
    void SetUp() override
    {
        // The hook reads level when it is called, so a test can change the input between renders.
        // The running total in hookCalls shows how many samples were requested, even when the
        // output is silent.
        audio.renderHookA = [this](std::int16_t* b, int n) {
            hookCalls += n;
            std::fill_n(b, n, level);
        };
    }
    Z20MachineAudio audio;
    std::int16_t level = 1001;
    int hookCalls = 0;
    std::array<std::int16_t, 4096> out{};
};

TEST_F(RenderFixture, CyclesBecomeSamplesAndKeepTheirFraction)
{
    audio.renderCycle = 0;
    EXPECT_EQ(audio.renderAudio(out.data(), 4096, 1000, kClock), 64);
    EXPECT_EQ(audio.renderCycle, 1000);
    // From 1000 to 2010 are 1010 cycles, or 64.64 samples. Only 64 are rendered and renderCycle
    // advances by their 1000 cycles, so the fraction is not lost.
    EXPECT_EQ(audio.renderAudio(out.data(), 4096, 2010, kClock), 64);
    EXPECT_EQ(audio.renderCycle, 2000) << "10 cycles wait for the next render";
    // 15 cycles are 0.96 of a sample, so nothing is rendered and renderCycle has to stay, or short
    // calls would lose time.
    EXPECT_EQ(audio.renderAudio(out.data(), 4096, 2015, kClock), 0) << "15 cycles are less than one sample";
    EXPECT_EQ(audio.renderCycle, 2000);
    EXPECT_EQ(out[0], 1001);
}

TEST_F(RenderFixture, AGapLongerThanAQuarterSecondIsSkipped)
{
    audio.renderCycle = 0;
    // A quarter second is 250000 cycles, so this gap is one cycle too long. renderCycle jumps to
    // the present without any source being called, and the next call starts from there.
    EXPECT_EQ(audio.renderAudio(out.data(), 4096, 250001, kClock), 0);
    EXPECT_EQ(audio.renderCycle, 250001);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(audio.renderAudio(out.data(), 4096, 251001, kClock), 64);
    // A clock of 0 counts as 1 MHz.
    EXPECT_EQ(audio.renderAudio(out.data(), 4096, 252001, 0), 64);
}

TEST_F(RenderFixture, LongIntervalsAreCutAtTheBlockAndTheirCyclesDropped)
{
    audio.renderCycle = 0;
    // 100000 cycles are worth 6400 samples, but the buffer takes 100. renderCycle still moves to
    // the end of the interval, so the other 6300 are dropped and do not pile up as delay.
    EXPECT_EQ(audio.renderAudio(out.data(), 100, 100000, kClock), 100);
    EXPECT_EQ(audio.renderCycle, 100000);
    EXPECT_EQ(audio.renderAudio(out.data(), 4096, 200000, kClock), 4096);
}

TEST_F(RenderFixture, VolumeGainAndMuteApplyInOrder)
{
    struct Case {
        const char* name;
        std::int16_t in;
        int volume;
        float gain;
        bool muted;
        std::int16_t expect;
    };
    // Volume is a percentage: 1001 * 50 / 100 gives 500.5, cut to 500. A gain of 2.0 would turn
    // 20000 into 40000, which is held at 32767 instead of wrapping to a negative value.
    const Case cases[] = {
        {"volume 50", 1001, 50, 1.0f, false, 500},
        {"gain 2.0 saturates", 20000, 100, 2.0f, false, 32767},
        {"gain 2.0 saturates low", -20000, 100, 2.0f, false, -32768},
        {"volume 200", 1000, 200, 1.0f, false, 2000},
        {"muted", 1000, 100, 1.0f, true, 0},
    };
    std::uint32_t cycles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level = c.in;
        audio.volumePercent = c.volume;
        audio.outputGain = c.gain;
        audio.audioMuted = c.muted;
        // Starts the interval exactly 1000 cycles before the time passed below, so each case
        // renders 64 samples.
        audio.renderCycle = static_cast<std::int32_t>(cycles);
        cycles += 1000;
        // The difference is taken per case because hookCalls keeps counting through the whole
        // loop.
        const int before = hookCalls;
        ASSERT_EQ(audio.renderAudio(out.data(), 4096, cycles, kClock), 64);
        EXPECT_EQ(hookCalls - before, 64) << "muted output still runs every source";
        EXPECT_EQ(out[0], c.expect);
    }
}

TEST(MachineAudio, NothingRendersWithoutASoundSource)
{
    Z20MachineAudio audio;
    std::array<std::int16_t, 64> out{};
    EXPECT_EQ(audio.renderAudio(out.data(), 64, 1000, kClock), 0);
    std::uint8_t flag = 0;
    Sample engine;
    // An engine alone is not a sound source: while the flag it comes with is 0, nothing is
    // rendered.
    audio.sampledFlag = &flag;
    audio.engine = &engine;
    EXPECT_EQ(audio.renderAudio(out.data(), 64, 2000, kClock), 0);
    flag = 1;
    // Set back so that 1000 cycles are due again at time 2000, whatever the silent calls above did
    // to it.
    audio.renderCycle = 1000;
    EXPECT_EQ(audio.renderAudio(out.data(), 64, 2000, kClock), 64);
}

TEST(MachineAudio, EffectBufferFollowsMachineTimeAndIsDrainedByRendering)
{
    Z20MachineAudio audio;
    audio.hostSm = std::make_unique<Z20SoundManager>();
    // The argument is an amount of elapsed cycles. 25000 cycles hold two whole frames of 640
    // samples, 1280 in all, and the remaining 5000 cycles wait in hostSmCyc.
    audio.mixHostVoices(25000, kClock); // 2.5 frames of 10 ms
    EXPECT_EQ(audio.hostSmOut.size(), 1280u);
    EXPECT_EQ(audio.hostSmCyc, 5000);
    audio.mixHostVoices(100000, kClock); // 10 more frames: only 60 ms stay unread
    // The 5000 waiting cycles and these 100000 make ten frames. Unread sound is limited to six
    // frames, 6 * 640 = 3840 samples, so effects cannot lag further and further behind.
    EXPECT_EQ(audio.hostSmOut.size() - audio.hostSmRd, 3840u);

    audio.postMixHook = [](std::int32_t*, int, int) {};
    std::array<std::int16_t, 4096> out{};
    audio.renderCycle = 0;
    // Read after the limit was applied, since dropping old sound may already have moved the read
    // position. Rendering 64 samples must then advance it by 64.
    const std::uint64_t rd = audio.hostSmRd;
    EXPECT_EQ(audio.renderAudio(out.data(), 4096, 1000, kClock), 64);
    EXPECT_EQ(audio.hostSmRd, rd + 64);

    // Past one second of read samples the read part is erased.
    audio.hostSmOut.assign(64001, 0.0f);
    // The buffer is fully read and one sample longer than a second. The next mix erases the read
    // part, sets the position to 0 and leaves just the new frame of 640 samples.
    audio.hostSmRd = 64001;
    audio.mixHostVoices(10000, kClock);
    EXPECT_EQ(audio.hostSmRd, 0u);
    EXPECT_EQ(audio.hostSmOut.size(), 640u);
}

TEST(MachineAudio, PumpDeliversToTheSinkOrTheOpenOutput)
{
    Z20MachineAudio audio;
    audio.renderHookA = [](std::int16_t* b, int n) { std::fill_n(b, n, 7); };
    int sunk = 0;
    audio.audioSink = [&](const std::int16_t* s, int n) {
        sunk += n;
        EXPECT_EQ(s[0], 7);
    };
    audio.pumpAudio(true, 1000, kClock);
    EXPECT_EQ(sunk, 64);
    // 1000 new cycles are due here and 2000 at the next call, so silence comes from the missing
    // driver and then from the closed game, not from a lack of elapsed time.
    audio.pumpAudio(false, 2000, kClock);
    EXPECT_EQ(sunk, 64) << "no driver, no pump";
    audio.gameClosed = true;
    audio.pumpAudio(true, 3000, kClock);
    EXPECT_EQ(sunk, 64);
}

TEST(WavDump, HeaderBytesAndPatchedSizes)
{
    const auto dir = soundtest::tempFolder();
    const std::string path = (dir / "dump.wav").string();
    Z20WavDump dump;
    const std::int16_t a[3] = {1, -2, 0x1234};
    ASSERT_TRUE(dump.append(path, 64000, a, 3));
    ASSERT_TRUE(dump.append(path, 22050, a, 2)) << "the first rate stays";
    // The dump object is still open while the file is read, so the sizes in the header have to be
    // right after each append, not only after closing.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Numbers are little-endian. Five samples make 10 data bytes and a RIFF size of 36 + 10 = 46.
    // The rate 64000 is 0xFA00, and at two bytes a sample the byte rate is 128000, or 0x1F400.
    const std::vector<std::uint8_t> expect = {
        'R', 'I', 'F', 'F', 46, 0, 0,    0,    'W',  'A',  'V',  'E',  'f',  'm',  't', ' ', 16,   0,
        0,   0,   1,   0,   1,  0, 0x00, 0xFA, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00, 2,   0,   16,   0,
        'd', 'a', 't', 'a', 10, 0, 0,    0,    1,    0,    0xFE, 0xFF, 0x34, 0x12, 1,   0,   0xFE, 0xFF};
    EXPECT_EQ(f, expect);
}

TEST(WavDump, UnwritablePathAndSizeLimitStopDumpingCleanly)
{
    Z20WavDump bad;
    const std::int16_t s[4] = {1, 2, 3, 4};
    EXPECT_FALSE(bad.append("/nonexistent-folder/zd/dump.wav", 64000, s, 4));
    // The second attempt must fail as well: once the file could not be opened, the dump stays
    // failed.
    EXPECT_FALSE(bad.append("/nonexistent-folder/zd/dump.wav", 64000, s, 4));
    EXPECT_TRUE(bad.failed());

    const auto dir = soundtest::tempFolder();
    // The limit counts data bytes without the header. The refused block is left out whole, so the
    // file stays at 44 + 8 = 52 bytes.
    Z20WavDump small(10);
    const std::string path = (dir / "small.wav").string();
    EXPECT_TRUE(small.append(path, 8000, s, 4));
    EXPECT_FALSE(small.append(path, 8000, s, 4)) << "8 + 8 bytes would pass the limit";
    EXPECT_EQ(small.dataBytes(), 8u);
    EXPECT_EQ(std::filesystem::file_size(path), 52u);
}

TEST(WavDump, ThreadsAppendWholeBlocks)
{
    const auto dir = soundtest::tempFolder();
    const std::string path = (dir / "threads.wav").string();
    Z20WavDump dump;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // A block filled with one value per thread, 1 to 4, makes a mix of two threads inside
            // a block visible.
            std::vector<std::int16_t> block(50, static_cast<std::int16_t>(t + 1));
            for (int i = 0; i < 40; ++i)
                dump.append(path, 64000, block.data(), 50);
        });
    // Every append has to be finished before the byte count and the file are checked.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(dump.dataBytes(), 4u * 40 * 50 * 2);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(f.size(), 44u + 16000u);
    // A block is 50 samples, or 100 bytes. The low byte of each sample must match the first one in
    // its block; the order of the blocks themselves is left open.
    for (std::size_t b = 44; b < f.size(); b += 100)
        for (std::size_t k = 0; k < 100; k += 2)
            ASSERT_EQ(f[b + k], f[b]) << "blocks are never interleaved";
}

TEST(MachineAudio, ExportEffectSample)
{
    const auto dir = soundtest::tempFolder();
    Z20MachineAudio audio;
    EXPECT_FALSE(audio.exportEffectSample(0, 0, (dir / "x.wav").string())) << "no effect manager";
    Z20EffectsSetup setup;
    setup.dataFolder = dir.string() + "/";
    // Creates the effect manager that the export needs, as the use of hostSm below shows.
    audio.setupEffects({}, setup);
    EXPECT_FALSE(audio.exportEffectSample(0, 0, (dir / "x.wav").string())) << "not loaded";
    // Fills a sample by hand, so the export can be tested without a sound file on disk.
    auto& s = audio.hostSm->fxSamples[4];
    s.data = {5, -5};
    s.rate = 11025;
    s.loaded = 1;
    EXPECT_FALSE(audio.exportEffectSample(55, 0, (dir / "x.wav").string()));
    EXPECT_FALSE(audio.exportEffectSample(4, 0, (dir / "no-such" / "x.wav").string()));
    ASSERT_TRUE(audio.exportEffectSample(4, 0, (dir / "x.wav").string()));
    // Reading the file back through the WAV reader checks rate and samples together, including the
    // sign of -5.
    Z20SoundManager::SampleData back;
    ASSERT_TRUE(readWavFile((dir / "x.wav").string(), back));
    EXPECT_EQ(back.rate, 11025);
    EXPECT_EQ(back.data, (std::vector<std::int16_t>{5, -5}));
}

} // namespace
