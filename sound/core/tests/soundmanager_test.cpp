/*
 * Checks Z20SoundManager for machine phrases, placed straight into samples and started with
 * playPhrase, and for effects, read from WAV files and started with playEffect, playSample or
 * startSample. A start claims a voice and mixVoices moves it on, so many tests mix an exact number
 * of outputs and then look at the voice. Its state is 3 while an effect plays, 4 while a stop
 * waits for the current chunk to end, 5 during the fade and 0 when idle. Several tests set a
 * voice's rate to 64000 after the start, so that one output takes one sample.
 */
#include "sound/core/effecttable.h"
#include "sound/core/soundmanager.h"
#include "sound/core/wavrec.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include "allocationcounter.h"

namespace {

using soundtest::chunk;
using soundtest::fmtBodyOf;
using soundtest::pcmBody;
using soundtest::riff;
using soundtest::tempFolder;
using soundtest::wav;
using soundtest::writeFile;
using SampleData = Z20SoundManager::SampleData;

// Fills a phrase slot without any ROM. Clock and divisor stay 0, which makes playPhrase fall back
// on the given rate; a test that needs them sets them afterwards.
void setPhrase(Z20SoundManager& m, int slot, std::vector<std::int16_t> data, int rate)
{
    SampleData& s = m.samples[static_cast<std::size_t>(slot)];
    s.data = std::move(data);
    s.rate = rate;
    s.clock = 0;
    s.divisor = 0;
    s.loaded = 1;
}

// The buffer starts at zero, so the result holds the voices' contribution alone. Voice positions
// carry over, so two calls in a row continue the same sound.
std::vector<float> mix(Z20SoundManager& m, int n, int rate)
{
    std::vector<float> out(static_cast<std::size_t>(n), 0.0f);
    m.mixVoices(out.data(), n, rate);
    return out;
}

std::vector<std::int16_t> ramp(int n, int scale)
{
    std::vector<std::int16_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<std::int16_t>((i * scale) % 20000 - 7000));
    return v;
}

// A manager whose effect files are WAVs in a temporary folder.
struct FxFixture {
    // The hooks installed below capture this, so a fixture must stay where it was built and must
    // not be copied or moved. Log lines read like "wav loaded 9 file", where the last word stands
    // for a detail text that was not empty.
    std::filesystem::path dir = tempFolder();
    Z20SoundManager m;
    std::vector<std::string> log;
    FxFixture()
    {
        m.pathResolver = [this](const std::string& name) { return (dir / name).string(); };
        m.logHook = [this](const char* kind, int index, const std::string& detail) {
            log.push_back(std::string(kind) + " " + std::to_string(index) + (detail.empty() ? "" : " file"));
        };
    }
    // The file name comes from the effect table, so the manager finds the file by sample number.
    // Writing it does not load it; that happens on first use or through loadSample.
    void put(int sample, std::vector<std::int16_t> data, std::uint32_t rate = 16000)
    {
        writeFile(dir / kFxSampleTable[static_cast<std::size_t>(sample)].file, wav(rate, data));
    }
    int count(const std::string& line) const
    {
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
};

} // namespace

TEST(SoundManagerMixer, EqualRateCopiesAndHalfRateInterpolates)
{
    const std::vector<std::int16_t> data = ramp(173, 97);
    {
        SCOPED_TRACE("equal rates");
        Z20SoundManager m;
        setPhrase(m, 1, data, 64000);
        m.playPhrase(1, 0, 0, 0, 0);
        const std::vector<float> out = mix(m, 173, 64000);
        for (std::size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ(out[i], static_cast<float>(data[i])) << i;
    }
    {
        SCOPED_TRACE("half rate");
        Z20SoundManager m;
        setPhrase(m, 1, data, 32000);
        m.playPhrase(1, 0, 0, 0, 0);
        // Mixing stops short of the last sample, which has no successor to interpolate towards.
        // The first two samples are -7000 and -6903, so output 1 is -6951.5, a value that float
        // holds exactly.
        const std::vector<float> out = mix(m, 2 * 172, 64000);
        for (std::size_t k = 0; k + 1 < data.size(); ++k) {
            ASSERT_EQ(out[2 * k], static_cast<float>(data[k])) << k;
            ASSERT_EQ(out[2 * k + 1], static_cast<float>((data[k] + data[k + 1]) / 2.0)) << k;
        }
    }
}

TEST(SoundManagerMixer, EndFadesLinearlyFromTheLastSample)
{
    for (std::int16_t last :
         {std::int16_t(1000), std::int16_t(-3), std::int16_t(32767), std::int16_t(-32768)}) {
        SCOPED_TRACE(last);
        Z20SoundManager m;
        setPhrase(m, 2, {last}, 64000);
        m.playPhrase(2, 0, 0, 0, 0);
        const std::vector<float> out = mix(m, 110, 64000);
        EXPECT_EQ(out[0], last);
        // The fade takes 100 outputs and divides as integers, so the order of operations matters.
        // From 1000 it goes 990, 980 and so on to 0; from -3 it stays at -3 until step 34, where
        // -102 / 100 gives -1 and the output becomes -2.
        for (int k = 0; k < 100; ++k)
            ASSERT_EQ(out[static_cast<std::size_t>(k + 1)], static_cast<float>(last - last * (k + 1) / 100))
                << k;
        EXPECT_EQ(out[105], 0.0f);
        EXPECT_EQ(m.voice[0].state, 0);
        EXPECT_EQ(m.voice[0].streamEnded, 1);
        EXPECT_EQ(m.voice[0].ended, 1);
    }
}

TEST(SoundManagerMixer, GainUsesMasterAndLevelForMachineVoicesOnly)
{
    FxFixture f;
    f.put(9, {1000});
    setPhrase(f.m, 1, {1000}, 64000);
    f.m.master = 50;
    f.m.fxVolume = 255;
    f.m.playPhrase(1, 0, 0, 0, 0);
    f.m.playSample(9, nullptr);
    f.m.fxVoice[0].rate = 64000;
    // Half of 255 is cut to 127, so the phrase contributes about 498. The effect follows fxVolume,
    // not master, and adds its full 1000.
    EXPECT_FLOAT_EQ(f.m.machineGain(), 127.0f / 255.0f);
    const std::vector<float> out = mix(f.m, 1, 64000);
    EXPECT_FLOAT_EQ(out[0], 1000.0f * 127.0f / 255.0f + 1000.0f);
}

TEST(SoundManagerMixer, StepLargerThanAChunkAndIdleVoices)
{
    Z20SoundManager m;
    // This rate moves 120 samples per output, so a single step can skip a whole chunk and the
    // voice still has to find its end.
    setPhrase(m, 3, ramp(500, 7), 64000 * 120);
    m.playPhrase(3, 0, 0, 0, 0);
    std::vector<float> out = mix(m, 10, 64000);
    EXPECT_EQ(m.voice[0].state, 0) << "500 samples at 120 a step and a 100-sample tail end within 10 outputs";
    std::vector<float> none(4, 0.0f);
    // A rate of 0 and a null buffer must both return without mixing; the rate would otherwise be a
    // divisor of zero.
    m.mixVoices(none.data(), 4, 0);
    m.mixVoices(nullptr, 4, 64000);
    EXPECT_EQ(none, std::vector<float>(4, 0.0f));
}

TEST(SoundManagerEffects, OneSampleEffectPlaysOnceThenFades)
{
    FxFixture f;
    f.put(9, {800});
    f.m.fxVolume = 255;
    f.m.playEffect(9, 2);
    Z20SoundManager::Voice& v = f.m.fxVoice[0];
    ASSERT_EQ(v.state, 3);
    // The data is shorter than a regular chunk, so the chunk shrinks to the one sample there is.
    EXPECT_EQ(v.chunk, 1);
    v.rate = 64000;
    const std::vector<float> out = mix(f.m, 102, 64000);
    EXPECT_FLOAT_EQ(out[0], 800.0f);
    EXPECT_FLOAT_EQ(out[1], 792.0f);
    EXPECT_FLOAT_EQ(out[100], 0.0f);
    EXPECT_EQ(v.state, 0);
    EXPECT_EQ(f.count("wav loaded 9 file"), 1);
    EXPECT_EQ(f.count("effect 9 file"), 1);
}

TEST(SoundManagerEffects, StoppingALoopFinishesTheChunkThenFades)
{
    FxFixture f;
    // The 120 samples loop without a gap, so after 130 outputs the voice is 10 samples into its
    // second pass, and after 5 more it is at 15.
    f.put(0, std::vector<std::int16_t>(120, 500), 64000);
    f.m.playEffect(0, 7);
    Z20SoundManager::Voice* v = f.m.fxSlot[7][0].v;
    ASSERT_EQ(v, &f.m.fxVoice[0]);
    EXPECT_EQ(v->loop, 1);
    mix(f.m, 130, 64000); // loops past the data end
    EXPECT_EQ(v->state, 3);
    mix(f.m, 5, 64000); // into the second chunk of the second pass
    f.m.stopEffectSlot(7);
    EXPECT_EQ(v->state, 4);
    EXPECT_EQ(v->loop, 0);
    EXPECT_EQ(f.m.fxSlot[7][0].v, nullptr);
    f.m.stopEffectSlot(7);
    EXPECT_EQ(f.count("stop slot 7"), 1) << "the pair was cleared by the first stop";
    // From position 15, 34 outputs lead to 49, still inside the chunk. One more reaches 50 and
    // starts the fade, which then takes its usual 100 outputs.
    mix(f.m, 34, 64000); // the chunk [0, 50) of the second pass runs on to its end
    EXPECT_EQ(v->state, 4);
    mix(f.m, 1, 64000);
    EXPECT_EQ(v->state, 5);
    mix(f.m, 100, 64000);
    EXPECT_EQ(v->state, 0);
}

TEST(SoundManagerEffects, ReusedVoiceIsNotStoppedByTheOldSlot)
{
    FxFixture f;
    f.put(9, {100, 200});
    f.put(1, std::vector<std::int16_t>(40, 300));
    f.m.playEffect(9, 5);
    ASSERT_EQ(f.m.fxSlot[5][0].v, &f.m.fxVoice[0]);
    f.m.fxVoice[0].rate = 64000;
    // Two samples and the fade are over well within 200 outputs. Slot 5 still points at voice 0
    // afterwards, because the end of a sound does not clear the slot.
    mix(f.m, 200, 64000);
    ASSERT_EQ(f.m.fxVoice[0].state, 0);
    f.m.playEffect(1, 6); // takes voice 0 again, with a new serial
    ASSERT_EQ(f.m.fxSlot[6][0].v, &f.m.fxVoice[0]);
    EXPECT_NE(f.m.fxSlot[6][0].serial, f.m.fxSlot[5][0].serial);
    // The pointer in slot 5 matches voice 0, but the serial is out of date, so the stop leaves the
    // new sound alone and just clears the slot. Without the serial check it would cut off effect
    // 1.
    f.m.stopEffectSlot(5);
    EXPECT_EQ(f.m.fxVoice[0].state, 3);
    EXPECT_EQ(f.m.fxSlot[5][0].v, nullptr);
    f.m.stopEffectSlot(6);
    EXPECT_EQ(f.m.fxVoice[0].state, 4);
}

TEST(SoundManagerEffects, TwoSampleEventAndUntrackedSamples)
{
    FxFixture f;
    f.put(1, {1, 2, 3});
    f.put(3, {4, 5, 6});
    f.put(4, {7, 8, 9});
    // Both samples of the event get a voice and a pair of their own in slot 30, so one stop
    // reaches the two of them.
    f.m.playEffect(19, 30); // solenoid on and the looping wiper
    EXPECT_EQ(f.m.fxSlot[30][0].v, &f.m.fxVoice[0]);
    EXPECT_EQ(f.m.fxSlot[30][1].v, &f.m.fxVoice[1]);
    EXPECT_EQ(f.m.fxVoice[1].loop, 1);
    f.m.playEffect(4, 31); // 10p slide: untracked one-shot
    // No pair is stored for an untracked sample, which leaves the stop below nothing to act on.
    EXPECT_EQ(f.m.fxSlot[31][0].v, nullptr);
    f.m.stopEffectSlot(31);
    EXPECT_EQ(f.m.fxVoice[2].state, 3) << "an untracked sample plays to its end";
    f.m.stopEffectSlot(30);
    EXPECT_EQ(f.m.fxVoice[0].state, 4);
    EXPECT_EQ(f.m.fxVoice[1].state, 4);
}

TEST(SoundManagerEffects, RefusedAndMissingStarts)
{
    FxFixture f;
    f.put(9, {1});
    // Events run from 0 to 56 and slots from 0 to 44; the values here lie just outside. A refused
    // start must not count in fxPlays.
    for (auto [event, slot] : {std::pair{-1, 0}, {57, 0}, {9, -1}, {9, 45}}) {
        f.m.playEffect(event, slot);
        EXPECT_EQ(f.m.fxPlays, 0) << event << " " << slot;
    }
    EXPECT_FALSE(f.m.playSample(55, nullptr));
    EXPECT_FALSE(f.m.playSample(-1, nullptr));
    f.m.stopEffectSlot(45);
    f.m.stopEffectSlot(-1);
    struct Owner {
        Z20SoundManager* sm;
    };
    // The free function takes an owner that may be null or may have no manager yet, and does
    // nothing in both cases.
    stopEffectSlot(static_cast<Owner*>(nullptr), 3);
    Owner owner{nullptr};
    stopEffectSlot(&owner, 3);

    f.m.playEffect(10, 0); // ButtonUp.wav is missing
    EXPECT_EQ(f.count("wav missing 10 file"), 1);
    // A failed load is not remembered, so a file that turns up later is picked up on the next
    // play.
    EXPECT_EQ(f.m.fxSamples[10].loaded, 0);
    f.put(10, {5});
    f.m.playEffect(10, 0);
    EXPECT_EQ(f.m.fxSamples[10].loaded, 1) << "the next use tries the file again";

    Z20SoundManager bare;
    std::vector<std::string> log;
    bare.logHook = [&](const char* kind, int index, const std::string& detail) {
        log.push_back(std::string(kind) + std::to_string(index) + "[" + detail + "]");
    };
    // Without a pathResolver there is no path to report, so the detail text is empty.
    EXPECT_EQ(bare.loadSample(3), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"wav missing3[]"});
}

TEST(SoundManagerEffects, AllVoicesBusyAndMuted)
{
    FxFixture f;
    f.put(0, {1, 2, 3});
    // Sixteen starts use up the effect voices. The next one is dropped and no running sound is cut
    // off for it.
    for (int i = 0; i < 16; ++i)
        f.m.playEffect(0, 0);
    EXPECT_EQ(f.m.fxPlays, 16);
    f.m.playEffect(0, 1);
    EXPECT_EQ(f.m.fxPlays, 16);
    // The voice pointer is deliberately meaningless and must not be followed. When no voice is
    // free, startSample has to overwrite it with null and the serial with 0, so that the caller
    // keeps no stale handle.
    z20em::WavRec r{0, 1, 0, reinterpret_cast<Z20SoundManager::Voice*>(&f), 77};
    f.m.startSample(r);
    EXPECT_EQ(r.voice, nullptr);
    EXPECT_EQ(r.serial, 0u);

    FxFixture g;
    g.put(0, {1});
    g.m.muted = 1;
    z20em::WavRec q{0, 1, 0, nullptr, 0};
    g.m.startSample(q);
    ASSERT_EQ(q.voice, &g.m.fxVoice[0]);
    EXPECT_EQ(q.serial, g.m.fxVoice[0].serial);
    // Muting sets the volume to 0 but still starts the voice, so the caller gets a valid handle
    // and can stop it later.
    EXPECT_EQ(q.voice->vol, 0);
    EXPECT_EQ(q.voice->loop, 1);
    // Sample 55 is one past the last, and the record is refused before anything is written to it.
    // This differs from the case with no free voice, which clears the handle.
    z20em::WavRec bad{55, 0, 0, nullptr, 9};
    g.m.startSample(bad);
    EXPECT_EQ(bad.serial, 9u) << "a refused request is left unchanged";
}

TEST(SoundManagerEffects, FollowOnSamplePlaysAtTheFirstRateOnce)
{
    FxFixture f;
    f.put(12, {10, 20}, 64000);
    Z20SoundManager::SampleData follow;
    follow.data = {30, 40, 50};
    follow.rate = 8000;
    int asked = 0;
    f.m.fxVolume = 255;
    EXPECT_TRUE(f.m.playSample(12, [&]() -> Z20SoundManager::SampleData* {
        ++asked;
        return &follow;
    }));
    const std::vector<float> out = mix(f.m, 6, 64000);
    EXPECT_EQ(asked, 1);
    // The follow-on data starts right after 20 with no fade between, and one output per sample
    // shows that its own rate of 8000 is ignored. The first fade step is 50 / 100, which is 0 in
    // integers, so 50 appears twice.
    EXPECT_EQ(out, (std::vector<float>{10, 20, 30, 40, 50, 50 - 50 / 100}));
    mix(f.m, 200, 64000);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.m.fxVoice[0].state, 0);
    EXPECT_FALSE(f.m.playSample(12, nullptr));
}

TEST(SoundManagerPhrases, PlayPhraseRateLevelAndStops)
{
    struct Case {
        const char* name;
        std::uint32_t rate;
        int levelCode;
        int divisor;
        int wantRate;
        int wantL;
    };
    // 128000 / 10 gives the same 12800 as the phrase's own rate, and halving the player clock from
    // 16000 to 8000 halves the result to 6400. Level codes 1 and 2 take 50 and 100 off 255, while
    // code 7 takes off 7.
    const Case cases[] = {
        {"own rate", 0, 0, 0, 12800, 255},         {"clock over divisor", 0, 0, 10, 12800, 255},
        {"player clock", 16000, 0, 8, 12800, 255}, {"half player clock", 8000, 1, 8, 6400, 205},
        {"level code 2", 0, 2, 0, 12800, 155},     {"other level code", 0, 7, 0, 12800, 248},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20SoundManager m;
        setPhrase(m, 9, {1, 2, 3}, 12800);
        m.samples[9].clock = 128000;
        m.samples[9].divisor = static_cast<std::uint8_t>(c.divisor);
        m.playPhrase(9, 3, 1, c.rate, c.levelCode);
        ASSERT_EQ(m.slot[3], &m.voice[0]);
        EXPECT_EQ(m.voice[0].rate, c.wantRate);
        EXPECT_EQ(m.voice[0].L, c.wantL);
        EXPECT_EQ(m.voice[0].ch, 3);
        EXPECT_EQ(m.voice[0].loop, 1);
        EXPECT_EQ(m.plays, 1);
    }

    Z20SoundManager m;
    std::vector<int> stopped;
    m.stopHook = [&](int ch) { stopped.push_back(ch); };
    setPhrase(m, 1, std::vector<std::int16_t>(60, 1), 16000);
    m.playPhrase(1, 0, 0, 0, 0);
    m.playPhrase(1, 1, 0, 0, 0);
    m.playPhrase(1, 0, 0, 0, 0); // replaces channel 0's voice without the hook
    // The replaced voice is told to stop while the new sound already runs on voice 2, so the two
    // overlap until the old one has faded.
    EXPECT_EQ(m.voice[0].state, 4);
    EXPECT_EQ(m.slot[0], &m.voice[2]);
    EXPECT_TRUE(stopped.empty());
    // Phrase 0 is a stop request. It reaches both channels in use although channel 0 is named,
    // calls the hook for each and does not count as a play.
    m.playPhrase(0, 0, 0, 0, 0);
    EXPECT_EQ(stopped, (std::vector<int>{0, 1}));
    for (int bad : {400, -1, 5}) // out of range, negative, not loaded
        m.playPhrase(bad, 0, 0, 0, 0);
    m.playPhrase(1, 8, 0, 0, 0);
    EXPECT_EQ(m.plays, 3);
}

TEST(SoundManagerLifecycle, ClearsAndSampleRecordHelpers)
{
    FxFixture f;
    f.put(0, {1, 2});
    f.m.playEffect(0, 4);
    setPhrase(f.m, 5, {1, 2}, 8000);
    f.m.playPhrase(5, 0, 0, 0, 0);
    // Despite its name this also drops effect voices, slots, cached paths and loaded effect data,
    // so pointers from fxSlot or loadSample must not be used after it. Voices stop at once,
    // without a fade.
    f.m.clearMachineSamples();
    EXPECT_EQ(f.m.samples[5].loaded, 0);
    EXPECT_TRUE(f.m.samples[5].data.empty());
    EXPECT_EQ(f.m.voice[0].state, 0);
    EXPECT_EQ(f.m.voice[0].ch, 255);
    EXPECT_EQ(f.m.slot[0], nullptr);
    EXPECT_EQ(f.m.fxVoice[0].state, 0);
    EXPECT_EQ(f.m.fxSlot[4][0].v, nullptr);
    EXPECT_TRUE(f.m.fxPaths[0].empty());
    EXPECT_EQ(f.m.fxSamples[0].loaded, 0);

    Z20SoundManager::SampleData a, b;
    a.data = {1, 2, 3};
    a.rate = 5, a.clock = 6, a.divisor = 7, a.loaded = 1;
    b = a;
    EXPECT_EQ(b.data, a.data);
    EXPECT_EQ(b.divisor, 7);
    // Old contents are not kept: three values become ten zeros, and a negative size counts as
    // empty.
    b.resetStorage(10);
    EXPECT_EQ(b.data, std::vector<std::int16_t>(10, 0));
    b.resetStorage(-4);
    EXPECT_TRUE(b.data.empty());
}

TEST(SoundManagerAllocation, MixingAndStartingAllocateNothing)
{
    FxFixture f;
    f.put(0, std::vector<std::int16_t>(300, 100));
    f.put(9, std::vector<std::int16_t>(30, 100));
    // The hook builds strings and would be counted. Both files are loaded ahead of the first count
    // for the same reason, as reading them allocates.
    f.m.logHook = nullptr;
    ASSERT_NE(f.m.loadSample(0), nullptr);
    ASSERT_NE(f.m.loadSample(9), nullptr);
    setPhrase(f.m, 1, std::vector<std::int16_t>(1000, 7), 16000);
    std::vector<float> out(640);
    z20em::WavRec rec{9, 0, 0, nullptr, 0};

    const long before = allocationCount();
    for (int i = 0; i < 8; ++i) {
        f.m.playEffect(0, i);
        f.m.playEffect(9, 10 + i);
        f.m.playPhrase(1, i, 1, 0, 0);
    }
    // The loop above has taken the 16 effect voices, so this start also covers the path where none
    // is free.
    f.m.startSample(rec);
    for (int frame = 0; frame < 20; ++frame) {
        f.m.mixVoices(out.data(), 640, 64000);
        if (frame == 5) {
            for (int i = 0; i < 8; ++i)
                f.m.stopEffectSlot(i);
            f.m.playPhrase(0, 0, 0, 0, 0);
        }
    }
    EXPECT_EQ(allocationCount() - before, 0);
}

TEST(SoundManagerTables, EffectEventsPlayTheirSamples)
{
    for (int e = 0; e < kFxEventCount; ++e) {
        const Z20FxEvent& ev = kFxEventTable[static_cast<std::size_t>(e)];
        ASSERT_NE(ev.name, nullptr) << e;
        // Events 19 and 20 reuse samples 1 and 2, which shifts the later events by two: event 21
        // plays sample 19 and event 56 plays sample 54.
        const int want = e <= 18 ? e : e == 19 ? 1 : e == 20 ? 2 : e - 2;
        EXPECT_EQ(ev.sample[0], want) << e;
        EXPECT_EQ(ev.count, e == 19 ? 2 : 1) << e;
    }
    int loops = 0, untracked = 0;
    for (const Z20FxSample& s : kFxSampleTable) {
        ASSERT_NE(s.file, nullptr);
        loops += s.loop;
        untracked += s.untracked;
    }
    EXPECT_EQ(loops, 8);
    EXPECT_EQ(untracked, 17);
}

// Effect files of 8-bit or stereo PCM play as what they hold; other depths and formats are
// reported missing rather than played as noise.
TEST(SoundManagerEffects, EightBitAndStereoFilesPlayConverted)
{
    FxFixture f;
    const auto file = [&f](int sample) {
        return f.dir / kFxSampleTable[static_cast<std::size_t>(sample)].file;
    };
    std::vector<std::uint8_t> eight, stereo, deep;
    chunk(eight, "fmt ", fmtBodyOf(1, 1, 8, 8000));
    chunk(eight, "data", {0x80, 0xC0});
    chunk(stereo, "fmt ", fmtBodyOf(1, 2, 16, 22050));
    chunk(stereo, "data", pcmBody({1000, 3000}));
    chunk(deep, "fmt ", fmtBodyOf(1, 1, 24, 8000));
    chunk(deep, "data", {1, 2, 3});
    writeFile(file(1), riff(eight));
    writeFile(file(2), riff(stereo));
    writeFile(file(3), riff(deep));
    const Z20SoundManager::SampleData* a = f.m.loadSample(1);
    ASSERT_NE(a, nullptr);
    // 8-bit samples are unsigned with 0x80 as the centre, so 0xC0 is 64 above it and is scaled by
    // 256 to 16384.
    EXPECT_EQ(a->data, (std::vector<std::int16_t>{0, 64 * 256}));
    EXPECT_EQ(a->rate, 8000);
    const Z20SoundManager::SampleData* b = f.m.loadSample(2);
    ASSERT_NE(b, nullptr);
    // The two channels are averaged into one: (1000 + 3000) / 2.
    EXPECT_EQ(b->data, (std::vector<std::int16_t>{2000}));
    EXPECT_EQ(f.m.loadSample(3), nullptr);
    EXPECT_EQ(f.count("wav missing 3 file"), 1);
}
