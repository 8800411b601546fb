/*
 * Checks the host's game-level operations on a scripted machine: closing and powering down, launch
 * marks, volume, meters, the view of the sample player and the sound output. A test typically sets
 * host fields or hooks, calls the operation and reads back fields or the hooks' counts. For sound
 * output, runSlice advances machine time and pumpSound then hands the samples due to the sink, so
 * the slice has to come first. Sample counts follow from a 1 MHz clock and an audio rate of 1000:
 * 10000 cycles give ten samples.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "fakemachine.h"

TEST(GameOperations, CloseGameTwiceDoesItsWorkOnce)
{
    struct Case {
        const char* name;
        bool noSave, savingAllowed;
        int flushes, powerDowns; // power-downs: RAM files written with the driver's companions
    };
    // The flush depends on noSave alone, while the RAM file also needs saving to be allowed.
    const Case cases[] = {
        {"saving not allowed (scripted run)", false, false, 1, 0},
        {"saving allowed", false, true, 1, 1},
        {"run without saving", true, true, 0, 0},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        h.installStatusHandlers();
        h.noSave = c.noSave;
        h.setSavingAllowed(c.savingAllowed);
        h.gameName_ = "Fake";
        h.gameFilePath_ = "fake.gam";
        h.layoutPath_ = "fake.kpw";
        h.ramPath = dir.file("fake.ram");
        h.hidden = true;
        h.setVolume(180);
        h.meterTotalIn = 50;
        h.driftOut = 3;
        h.timesPlayed = 9;
        // Marks entry 4 as seen before the hooks below are set, so the close has something to
        // clear and sec still starts empty.
        h.globals.statusHooks->secEntry(4);
        int flushes = 0, powerDowns = 0, meters = 0;
        std::vector<int> status, sec;
        h.flushGameSettingsHook = [&] { ++flushes; };
        h.board.persistence.saveCompanions = [&](const std::string&) { ++powerDowns; };
        h.metersHook = [&] { ++meters; };
        h.statusHook = [&](int s) { status.push_back(s); };
        h.secEntryHook = [&](int s) { sec.push_back(s); };

        h.closeGame();
        // The second call must add nothing to the counts below: one meter notice, one status 0,
        // one entry -1 and one silence.
        h.closeGame();
        EXPECT_EQ(flushes, c.flushes);
        EXPECT_EQ(powerDowns, c.powerDowns);
        EXPECT_EQ(meters, 1);
        EXPECT_EQ(status, std::vector<int>{0});
        EXPECT_EQ(sec, std::vector<int>{-1});
        EXPECT_TRUE(h.isGameClosed());
        EXPECT_FALSE(h.isGameLoaded());
        EXPECT_TRUE(h.gameName().empty() && h.gameFilePath().empty() && h.layoutPath().empty());
        EXPECT_TRUE(h.ramPath.empty());
        EXPECT_FALSE(h.secEntrySeen(4));
        EXPECT_EQ(h.volume(), 100);
        EXPECT_FALSE(h.isHiddenFromManager());
        EXPECT_EQ(h.meterTotalIn + h.driftOut + h.timesPlayed, 0);
        EXPECT_EQ(m.sample()->silences, 1);
        // A closed game no longer runs.
        h.runSlice(100);
        EXPECT_EQ(m.steps, 0);
    }
}

TEST(GameOperations, PowerDownOnlyOfARunningGameThatMaySave)
{
    struct Case {
        const char* name;
        bool closeFirst, noSave;
        int powerDowns;
    };
    const Case cases[] = {
        // No save-state code is installed: the program's own power-fail handling runs only after
        // a saved snapshot (the stateops tests cover that order).
        {"running, no snapshot", false, false, 0},
        {"closed", true, false, 0},
        {"run without saving", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        h.gameFilePath_ = "fake.gam";
        int powerDowns = 0, flushes = 0;
        h.board.persistence.powerDown = [&] {
            ++powerDowns;
            return true;
        };
        h.flushGameSettingsHook = [&] { ++flushes; };
        if (c.closeFirst)
            h.closeGame();
        // Closing may count a power-down of its own, so the count starts afresh for the call under
        // test.
        powerDowns = 0;
        h.noSave = c.noSave;
        h.powerDown();
        EXPECT_EQ(powerDowns, c.powerDowns);
    }
}

TEST(GameOperations, LaunchMarksForTheLinkedSetResume)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    EXPECT_FALSE(h.isSavingAllowed()) << "until the program's start allows it";
    h.setSavingAllowed(true);
    EXPECT_TRUE(h.persistent);
    h.setLinkedStart(true, "Bank");
    EXPECT_TRUE(h.resumeAsSetMember);
    EXPECT_EQ(h.pendingSetId, "Bank");
    // Without a linked start the set name is dropped, even when one is passed.
    h.setLinkedStart(false, "Bank");
    EXPECT_TRUE(h.pendingSetId.empty());
    h.allowSetResume(true);
    EXPECT_TRUE(h.topBoxResume);
    h.skipSetResumeOnce();
    EXPECT_TRUE(h.skipResumeOnce);
}

TEST(GameOperations, VolumeIsClampedAndGainNeverNegative)
{
    struct Case {
        int in, stored;
    };
    // The range is 0 to 200, both ends included: 250 is stored as 200 and -5 as 0.
    for (const Case& c : {Case{250, 200}, Case{-5, 0}, Case{0, 0}, Case{200, 200}, Case{73, 73}}) {
        SCOPED_TRACE(c.in);
        ScriptedMachine m;
        m.host().setVolume(c.in);
        EXPECT_EQ(m.host().volume(), c.stored);
    }
    ScriptedMachine m;
    m.host().setOutputGain(-2.0f);
    EXPECT_EQ(m.host().audio.outputGain, 0.0f);
}

TEST(Meters, DriftArithmetic)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.meterValues.back() = 0;
    int calls = 0;
    h.metersHook = [&] { ++calls; };
    h.meterTotalIn = 1000;
    h.meterTotalOut = 600;
    h.driftIn = 100;
    h.driftOut = 50;
    // Resetting takes the drift back out of the totals: 1000 - 100 = 900 in and 600 - 50 = 550
    // out. Both drifts end at 0, with one meter notice for the whole change.
    h.resetDrift();
    MeterRecord r = h.meters();
    EXPECT_EQ(r.totalIn, 900);
    EXPECT_EQ(r.totalOut, 550);
    EXPECT_EQ(r.driftIn + r.driftOut, 0);
    EXPECT_EQ(calls, 1);
    h.driftIn = 7;
    // Clearing drops the drift but leaves the total at 900, where a reset would have taken the 7
    // off.
    h.clearDrift();
    EXPECT_EQ(h.meters().driftIn, 0);
    EXPECT_EQ(h.meters().totalIn, 900);
}

TEST(Meters, StatusHooksFeedTheLongTermMeters)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.meterValues.back() = 10;
    h.installStatusHandlers();
    int32_t a[16] = {}, b[16] = {}, c[32] = {}, oa[16] = {}, ob[16] = {}, oc[32] = {};
    a[2] = 20;
    b[3] = 100;
    c[31] = 5;
    oa[2] = 15;
    oc[31] = 1;
    // The first call gives what each meter is worth as money in, the second what it is worth as
    // money out. Meter 2 of the first table has a value in both, so one pulse raises both totals.
    h.setMeterValues(true, a, b, c);
    h.setMeterValues(false, oa, ob, oc);
    int calls = 0;
    h.metersHook = [&] { ++calls; };
    StatusHooks& s = *h.globals.statusHooks;
    s.meterPulseA(2);    // 20 in, 15 out
    s.meterPulseB(3);    // 100 in
    s.meterCount(31, 4); // 20 in, 4 out
    s.meterPulseA(16);   // ignored
    s.meterCount(32, 1); // ignored
    const MeterRecord r = h.meters();
    // In is 20 + 100 + 4 x 5 = 140 and out is 15 + 4 x 1 = 19. Index 16 of the first table and 32
    // of the count table lie just past the ends and add nothing.
    EXPECT_EQ(r.totalIn, 140);
    EXPECT_EQ(r.driftIn, 140);
    EXPECT_EQ(r.vtp, 150);
    EXPECT_EQ(r.totalOut, 19);
    EXPECT_EQ(r.driftOut, 19);
    EXPECT_EQ(calls, 5);
}

TEST(Meters, SecEntriesStringsAndWindow)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.installStatusHandlers();
    std::memcpy(h.globals.SEC_Strings + 8 * 2, "ABCDEFGH", 8); // no zero byte: all eight
    std::memcpy(h.globals.SEC_Strings + 8 * 3, "AB\0X", 4);
    h.globals.SEC_Counters[30] = 77;
    // A string is eight bytes starting at 8 times its number, cut at the first zero byte, so the X
    // after the zero in string 3 is dropped. Number 31 is past the end and reads as empty text or
    // a count of 0.
    EXPECT_EQ(h.secString(2), "ABCDEFGH");
    EXPECT_EQ(h.secString(3), "AB");
    EXPECT_EQ(h.secString(31), "");
    EXPECT_EQ(h.secString(-1), "");
    EXPECT_EQ(h.secCounter(30), 77);
    EXPECT_EQ(h.secCounter(31), 0);
    StatusHooks& s = *h.globals.statusHooks;
    std::vector<int> seen;
    h.secEntryHook = [&](int n) { seen.push_back(n); };
    s.secEntry(31);
    s.secEntry(5);
    // Entry 31 is refused before it reaches the hook or the seen marks.
    EXPECT_EQ(seen, std::vector<int>{5});
    EXPECT_TRUE(h.secEntrySeen(5));
    EXPECT_FALSE(h.secEntrySeen(31));
    int str = -1, ctr = -1;
    h.secShownPair(str, ctr);
    // The pair is packed as tens and units: 1 means string 0 with counter 1, the pair reported
    // before anything is shown.
    EXPECT_EQ(str * 10 + ctr, 1);
    s.secShow(0, 0);
    s.secShow(0, 6);
    h.secShownPair(str, ctr);
    EXPECT_EQ(str * 10 + ctr, 6);
    s.secShow(3, 9);
    h.secShownPair(str, ctr);
    EXPECT_EQ(str, 3);
    // Hooks the loader has not installed yet do nothing.
    ScriptedMachine fresh;
    StatusHooks& none = *fresh.host().globals.statusHooks;
    EXPECT_FALSE(none.secEntry);
    TSystem::notifyHost(fresh.drv, 9);
}

TEST(GameOperations, ClockRateAndOptions)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    // With no clock hook the rate is 1 MHz. Once the board has one, its rate is also found in
    // cyclesPerSecond after asking.
    EXPECT_EQ(h.clockRate(), 1000000);
    h.board.run.clock = [] { return 2000000; };
    EXPECT_EQ(h.clockRate(), 2000000);
    EXPECT_EQ(h.cyclesPerSecond, 2000000);
    EXPECT_FALSE(h.hasScreenPlacements());
    h.setLinkedSlave(true);
    EXPECT_TRUE(h.hasScreenPlacements());
    h.setSetHold(true);
    h.resumeStateSaved = true;
    h.releaseSetHold(); // the set's run message: the machine runs and may save again
    EXPECT_FALSE(h.setPaused);
    EXPECT_FALSE(h.resumeStateSaved);
    EXPECT_EQ(h.effectSampleCount(), 55);
}

TEST(GameOperations, SamplePlayerFaces)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    EXPECT_EQ(h.samplePlayerTriggers(), 42u);
    EXPECT_TRUE(h.sampleVoiceActive(0));
    EXPECT_FALSE(h.sampleVoiceActive(1));
    EXPECT_FALSE(h.sampleVoiceActive(2));
    EXPECT_FALSE(h.sampleVoiceLooping(0));
    // The fake's voice 0 stands at 30 of 120, which is 25 percent. Voice 1 has length 0, so its
    // progress has to be 0 without a division.
    EXPECT_EQ(h.sampleVoiceProgress(0), 25);
    EXPECT_EQ(h.sampleVoiceProgress(1), 0);
    // The top byte of the fake's address 0x12ABCDEF is cut off, leaving 24 bits.
    EXPECT_EQ(h.sampleVoiceInfo(0), 0xABCDEFu);
}

TEST(Sound, EffectVoicesFollowMachineTimeAndThePumpAppliesTheLevels)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    std::vector<std::string> log;
    Z20CabinetEffects* fx = enableEffects(h, log);
    h.audio.audioRate = 1000; // ten samples a hundredth
    Z20SoundManager::SampleData& clip = fx->sm->fxSamples[0];
    clip.data.assign(1000, 20000);
    clip.rate = 1000;
    ASSERT_FALSE(fx->sm->playSample(0, {})); // started, no continuation
    // The board plays a constant 1, so a larger sample can come from nowhere but the effect clip.
    h.audio.renderHookA = [](int16_t* out, int n) { std::fill(out, out + n, int16_t{1}); };
    std::vector<int16_t> heard;
    h.setAudioSink([&](const int16_t* s, int n) { heard.insert(heard.end(), s, s + n); });
    m.cyclesPerStep = 1000;
    h.runSlice(95000); // 9.5 hundredths at 1 MHz; at most six wait unread
    h.pumpSound();
    // 95000 cycles are 95 ms, or 95 samples at this rate. The effect part stops after six
    // hundredths, that is 60 samples, so index 59 still holds the clip and index 60 the board
    // alone.
    ASSERT_EQ(heard.size(), 95u);
    EXPECT_GT(heard[59], 1);
    EXPECT_EQ(heard[60], 1);

    for (Z20SoundManager::Voice& v : fx->sm->fxVoice)
        v.state = 0; // only the board's render hook is heard from here on
    struct Case {
        int volume;
        bool muted;
        int16_t expect;
    };
    // Volume 200 doubles the board's 1 to 2. 250 is held at 200 and -5 at 0, and mute wins over a
    // volume of 100.
    for (const Case& c : {Case{200, false, 2}, Case{250, false, 2}, Case{-5, false, 0}, Case{100, true, 0}}) {
        SCOPED_TRACE(c.volume);
        h.setVolume(c.volume);
        h.setMuted(c.muted);
        EXPECT_EQ(fx->sm->muted, c.muted ? 1 : 0);
        heard.clear();
        h.runSlice(10000);
        h.pumpSound();
        ASSERT_EQ(heard.size(), 10u);
        EXPECT_EQ(heard[9], c.expect);
    }
    h.setMuted(false);
    h.closeGame();
    heard.clear();
    h.runSlice(10000);
    h.pumpSound();
    EXPECT_TRUE(heard.empty()); // a closed game pumps nothing
}

TEST(Sound, EffectSampleInfoAndPreview)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    std::string name;
    int length = 0, rate = 0;
    EXPECT_FALSE(h.effectSampleInfo(1, name, length, rate)); // no effects
    h.previewEffect(1, 0, 0, 0);
    EXPECT_FALSE(h.isPreviewPlaying());
    EXPECT_EQ(h.previewRate(), 0);
    std::vector<std::string> log;
    Z20CabinetEffects* fx = enableEffects(h, log);
    fx->sm->fxSamples[2] = {}; // not loaded, and no file to load it from
    EXPECT_FALSE(h.effectSampleInfo(2, name, length, rate));
    EXPECT_FALSE(h.effectSampleInfo(55, name, length, rate));
    Z20SoundManager::SampleData& s = fx->sm->fxSamples[1];
    s.data.assign(400, 1000);
    s.rate = 16000;
    s.loaded = 1;
    ASSERT_TRUE(h.effectSampleInfo(1, name, length, rate));
    EXPECT_EQ(name, "Solenoid On");
    EXPECT_EQ(length, 400);
    EXPECT_EQ(rate, 16000);

    EXPECT_FALSE(h.isPreviewPlaying());
    h.previewEffect(1, 200, 1, 0);
    ASSERT_TRUE(h.isPreviewPlaying());
    EXPECT_EQ(h.previewVoice->vol, 200);
    EXPECT_EQ(h.previewRate(), 16000) << "0 plays the sample at its own rate";
    h.setPreviewVolume(300);
    // The preview volume has its own ceiling of 255, unlike the machine volume's 200.
    EXPECT_EQ(h.previewVoice->vol, 255);
    h.setPreviewVolume(40);
    EXPECT_EQ(h.previewVoice->vol, 40);
    h.previewEffect(1, 200, 1, 22050);
    EXPECT_EQ(h.previewRate(), 22050);
    EXPECT_EQ(s.rate, 16000) << "the sample keeps its own rate";
    h.previewEffect(1, 200, 1, -5);
    EXPECT_EQ(h.previewRate(), 16000);
    // A non-zero result means a preview took the loop change; with none playing the call gives 0,
    // as checked further down.
    const uint32_t serial = h.setPreviewLoop(0);
    EXPECT_NE(serial, 0u);
    // A second preview ends the first and takes its own voice.
    Z20SoundManager::Voice* first = h.previewVoice;
    h.previewEffect(1, 0, 0, 0);
    // The old voice is put in state 4 and keeps its slot, so the new preview has to take a
    // different one.
    EXPECT_EQ(first->state, 4);
    EXPECT_NE(h.previewVoice, first);
    h.stopPreview();
    // The pointer still names the stopped voice, which is why its state can be read here.
    EXPECT_EQ(h.previewVoice->state, 4);
    h.previewEffect(2, 0, 0, 0); // a sample that is not loaded starts nothing
    EXPECT_FALSE(h.isPreviewPlaying());
    EXPECT_EQ(h.setPreviewLoop(1), 0u);

    h.setMuted(true);
    EXPECT_EQ(fx->sm->muted, 1);
    EXPECT_TRUE(h.audio.audioMuted);
    // A new game's effects replace the old ones, and the preview with them.
    h.previewEffect(1, 0, 0, 0);
    ASSERT_TRUE(h.isPreviewPlaying());
    // From here on fx must not be used: the host holds the new effects, and the checks go through
    // again.
    Z20CabinetEffects* again = enableEffects(h, log);
    EXPECT_FALSE(h.isPreviewPlaying());
    EXPECT_EQ(again->sm->muted, 1); // the machine's mute carries over
    EXPECT_EQ(h.cabinetSounds.fx, again);
}

TEST(GameOperations, PlatformNumbersKnowTheOtherSpellingsIndexesDoNot)
{
    struct Case {
        const char* system;
        int number, index;
    };
    // Alternative names such as SYS80 give the number of SYSTEM80 but index 0. Lower-case mpu4 is
    // not recognised, and an unknown name gives 0 for both, the same as MPU1 does.
    const Case cases[] = {{"SYSTEM80", 9, 9},   {"SYS80", 9, 0}, {"MPU4DEALEM", 2, 0}, {"ACE1", 6, 0},
                          {"PHOENIX2", 47, 47}, {"MPU1", 0, 0},  {"mpu4", 0, 0},       {"Unknown", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(MachineHost::platformNumber(c.system), c.number);
        EXPECT_EQ(MachineHost::platformIndex(c.system), c.index);
    }
}

TEST(Sound, ABoardsSixteenBitSamplesAreRenderedWhenItHasNoMix)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.audio.audioRate = 1000;
    h.board.sound.fill = [](int16_t* out, int n) { std::fill(out, out + n, int16_t{1234}); };
    std::vector<int16_t> heard;
    h.setAudioSink([&](const int16_t* s, int n) { heard.insert(heard.end(), s, s + n); });
    m.cyclesPerStep = 1000;
    h.runSlice(10000);
    h.pumpSound();
    ASSERT_EQ(heard.size(), 10u);
    EXPECT_EQ(heard[0], 1234);
    EXPECT_EQ(heard[9], 1234);
    // A board with both takes its mix.
    h.board.sound.mix = [](float* out, int n, int) {
        for (int i = 0; i < n; ++i)
            out[i] += 99.0f;
    };
    heard.clear();
    h.runSlice(10000);
    h.pumpSound();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), 99);
}

TEST(Sound, ABoardsFloatMixIsRenderedWhenItHasNoRenderHook)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.audio.audioRate = 1000;
    // The expected 32767 needs both the right rate and the clipping: with another rate passed in,
    // the mix would write 0.
    h.board.sound.mix = [](float* out, int n, int rate) {
        for (int i = 0; i < n; ++i)
            out[i] = rate == 1000 ? 40000.0f : 0.0f; // clipped to the 16-bit range
    };
    std::vector<int16_t> heard;
    h.setAudioSink([&](const int16_t* s, int n) { heard.insert(heard.end(), s, s + n); });
    m.cyclesPerStep = 1000;
    h.runSlice(10000);
    h.pumpSound();
    ASSERT_EQ(heard.size(), 10u);
    EXPECT_EQ(heard[0], 32767);
    h.board.sound.mix = nullptr; // a new game without one: silence, not a stale board
    heard.clear();
    h.runSlice(10000);
    h.pumpSound();
    // The sink still gets its ten samples, starting at 0, rather than nothing at all.
    ASSERT_EQ(heard.size(), 10u);
    EXPECT_EQ(heard[0], 0);
}
