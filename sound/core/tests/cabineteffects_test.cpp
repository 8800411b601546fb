/*
 * Exercises how cabinet sound files are looked up and how cabinet effects start and stop voices on
 * an attached Z20SoundManager. The lookup tests build a temporary folder tree, set folders,
 * platform and style on a Z20CabinetEffects and compare the exact path text it returns. The triac
 * and meter tests pass it events and read the outcome from the manager, counting voices in state 3
 * as playing and in state 4 as stopping. Nothing is mixed between the calls, so voices stay as the
 * calls left them. The settings test attaches the manager before loading, because volume and mute
 * end up there.
 */
#include "sound/core/cabineteffects.h"

#include "base/testsupport/scopedenv.h"
#include "sound/core/soundmanager.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

using soundtest::tempFolder;
using soundtest::wav;
using soundtest::writeFile;

// Platform numbers for the tech field: 2 leads to the MPU4 sound folder and 13 to the SYS85 one,
// as the style cases below show.
constexpr int kMpu4 = 2, kSys85 = 13;

std::string slash(const std::filesystem::path& p)
{
    return p.string() + "/";
}

// The reader captures its own copy of the map, so it stays valid after the argument is gone. A
// name missing from the map returns false and leaves out untouched, which is how an unstored
// setting looks to loadEffectSettings.
Z20SettingReader settings(std::map<std::string, std::string> values)
{
    return [values](const std::string& name, std::string& out) {
        auto it = values.find(name);
        if (it == values.end())
            return false;
        out = it->second;
        return true;
    };
}

TEST(CabinetEffects, FileLookupGoesGameFolderThenCustomThenDefault)
{
    const auto root = tempFolder();
    const auto game = root / "game";
    const auto custom = root / "DefaultSounds" / "Custom" / "MPU4" / "Genesis";
    std::filesystem::create_directories(game);
    std::filesystem::create_directories(custom);
    const auto bytes = wav(8000, {1, 2, 3});

    Z20CabinetEffects fx;
    fx.soundFolder = slash(root);
    fx.gameFolder = game.string();
    fx.tech = kMpu4;
    fx.cabinetStyle = 3; // any style from 2 up is the platform's own on MPU4
    // The expected text keeps backslashes after the sound folder although the files are created
    // through std::filesystem paths. The comparison is on the returned string itself, not on an
    // equivalent path.
    const std::string base = slash(root) + "DefaultSounds\\";
    EXPECT_EQ(fx.samplePath("CoinIn.wav"), base + "CoinIn.wav") << "nothing exists: the default path";

    writeFile(custom / "CoinIn.wav", bytes);
    EXPECT_EQ(fx.samplePath("CoinIn.wav"), base + "Custom\\MPU4\\Genesis\\CoinIn.wav");

    writeFile(game / "CoinIn.wav", bytes);
    EXPECT_EQ(fx.samplePath("CoinIn.wav"), game.string() + "\\CoinIn.wav") << "the game's own file wins";

    // The game's file still exists here, so getting the style folder's path shows that ignoreLocal
    // skips the game folder.
    fx.ignoreLocal = true;
    EXPECT_EQ(fx.samplePath("CoinIn.wav"), base + "Custom\\MPU4\\Genesis\\CoinIn.wav");

    // A folder of that name is not a file.
    std::filesystem::create_directories(game / "Meter.wav");
    // Local lookup is on again, so only the check for a regular file can reject the folder
    // game/Meter.wav. The style folder has no Meter.wav either, which leaves the default path.
    fx.ignoreLocal = false;
    EXPECT_EQ(fx.samplePath("Meter.wav"), base + "Meter.wav");
}

TEST(CabinetEffects, StyleFolderFollowsThePlatform)
{
    struct Case {
        int tech, style;
        const char* expect;
    };
    // Style 3 is Genesis on MPU4 but Eclipse on SYS85, so the style name depends on the platform.
    // Styles 0 and 8 add no style folder, and platform 99 has an empty platform name, which leaves
    // two backslashes in a row before Vogue.
    const Case cases[] = {
        {kMpu4, 3, "Custom\\MPU4\\Genesis\\"}, {kSys85, 3, "Custom\\SYS85\\Eclipse\\"},
        {kSys85, 1, "Custom\\SYS85\\Rio\\"},   {kMpu4, 0, "Custom\\MPU4\\"},
        {kMpu4, 8, "Custom\\MPU4\\"},          {99, 5, "Custom\\\\Vogue\\"},
        {3, 7, "Custom\\IMPACT\\Electra\\"},   {33, 2, "Custom\\MPU6\\Horizon\\"},
    };
    const auto root = tempFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tech) + "/" + std::to_string(c.style));
        Z20CabinetEffects fx;
        fx.soundFolder = slash(root);
        fx.tech = c.tech;
        fx.cabinetStyle = c.style;
        // Put the file where the expected folder is and check that it is found there.
        std::string folder = c.expect;
        // The expected text uses backslashes; turning them into slashes lets std::filesystem
        // create real nested folders from the same string.
        for (auto& ch : folder)
            if (ch == '\\')
                ch = '/';
        const auto dir = root / "DefaultSounds" / folder;
        std::filesystem::create_directories(dir);
        writeFile(dir / "Probe.wav", wav(8000, {1}));
        // A lookup that missed the file would return the default path without the Custom part, so
        // equality also shows that the file was found.
        EXPECT_EQ(fx.samplePath("Probe.wav"), slash(root) + "DefaultSounds\\" + c.expect + "Probe.wav");
        // The cases share one root. Removing the probe keeps a single candidate file on disk, so a
        // match can come only from the folder of the current case.
        std::filesystem::remove(dir / "Probe.wav");
    }
}

// An effects object with every mask bit from 0 to 4 set, attached to a real manager, with five
// short samples in the default folder. The manager is declared before the effects object and so is
// destroyed after it.
struct TriacFixture : testing::Test {
    void SetUp() override
    {
        root = tempFolder();
        std::filesystem::create_directories(root / "DefaultSounds");
        // The lookup uses these exact names. Each file holds 6400 samples at 64000 Hz, a tenth of
        // a second.
        for (const char* name :
             {"SolenoidOn.wav", "SolenoidOff.wav", "Wiper.wav", "MotorOn.wav", "ButtonUp.wav"})
            writeFile(root / "DefaultSounds" / name, wav(64000, std::vector<std::int16_t>(6400, 1000)));
        fx.attach(&sm);
        fx.soundFolder = slash(root);
        fx.mask = 0x1F;
    }
    // Counts voices in state 3 only. A voice that was asked to stop is in state 4 and no longer
    // counts, even though it still occupies its place.
    int playingEffectVoices() const
    {
        int n = 0;
        for (const auto& v : sm.fxVoice)
            n += v.state == 3 ? 1 : 0;
        return n;
    }
    std::filesystem::path root;
    Z20SoundManager sm;
    Z20CabinetEffects fx;
};

TEST_F(TriacFixture, OnOffPairPlaysAndStopsItsEffect)
{
    // The pair holds the on event and the off event of triac 5.
    fx.triacFx[5] = {20, 21}; // "Sol/Wiper On" and "Sol/Wiper Off"
    // The first argument carries the triacs that turned on, the second those that turned off, one
    // bit each. Event 20 starts two voices, both reachable through slot 29.
    fx.triacEffects(1u << 5, 0);
    EXPECT_EQ(playingEffectVoices(), 2);
    EXPECT_NE(sm.fxSlot[29][0].v, nullptr);
    EXPECT_NE(sm.fxSlot[29][1].v, nullptr);
    fx.triacEffects(0, 1u << 5);
    // Both started voices are asked to stop; the solenoid-off sound plays in their place.
    int stopping = 0;
    for (const auto& v : sm.fxVoice)
        stopping += v.state == 4 ? 1 : 0;
    EXPECT_EQ(stopping, 2);
    EXPECT_EQ(playingEffectVoices(), 1);
}

TEST_F(TriacFixture, OnlyALoopingOnEventIsStoppedWhenTheTriacTurnsOff)
{
    struct Case {
        const char* name;
        int onValue;
        int stoppedAfterOff;
    };
    // Neither case has an off event (0), so a voice can stop only because of what its on event is:
    // event 1 loops and is stopped, event 11 is left to run out.
    const Case cases[] = {{"Motor On loops", 1, 1}, {"Button Up does not", 11, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the motor voice left in state 4 by the first case would be counted again
        // in the second, giving 1 stop instead of 0.
        sm.clearEffects();
        fx.triacFx[2] = {c.onValue, 0};
        fx.triacEffects(1u << 2, 0);
        ASSERT_EQ(playingEffectVoices(), 1);
        fx.triacEffects(0, 1u << 2);
        int stopping = 0;
        for (const auto& v : sm.fxVoice)
            stopping += v.state == 4 ? 1 : 0;
        EXPECT_EQ(stopping, c.stoppedAfterOff);
    }
}

TEST_F(TriacFixture, GroupOffPlaysNothingButAnOffEventStillStops)
{
    fx.triacFx[0] = {1, 3}; // Motor On, Solenoid Off
    fx.triacEffects(1, 0);
    ASSERT_EQ(playingEffectVoices(), 1);
    // The group is switched off while the motor is still playing. Turning the triac off must still
    // stop it, or a looping sound would have nothing left to end it.
    fx.mask = 0x1F & ~Z20CabinetEffects::kTriacs;
    fx.triacEffects(0, 1);
    EXPECT_EQ(playingEffectVoices(), 0) << "stopped, and no off sound while the group is off";
    fx.triacEffects(1, 0);
    EXPECT_EQ(playingEffectVoices(), 0);

    fx.mask = 0x1F;
    // The mask has the group on again, so the result below depends on autoplay and autoplayNoFx
    // together: the group is inactive only while both are set.
    fx.autoplay = true;
    fx.autoplayNoFx = 1;
    EXPECT_FALSE(fx.groupActive(Z20CabinetEffects::kTriacs));
    fx.autoplayNoFx = 0;
    EXPECT_TRUE(fx.groupActive(Z20CabinetEffects::kTriacs));
}

TEST_F(TriacFixture, MeterPulsePlaysItsAssignedEvent)
{
    // The second number of the pair is the event that a pulse plays; 11 lands in slot 11.
    fx.meterFx[3] = {0, 11};
    fx.meterPulse(3);
    EXPECT_NE(sm.fxSlot[11][0].v, nullptr);
    fx.meterPulse(4); // no assignment
    // The indexes -1 and 16 lie outside the meters and have to be ignored. The final count of 1
    // shows that neither they nor the unassigned meter 4 started a voice.
    fx.meterPulse(-1);
    fx.meterPulse(16);
    EXPECT_EQ(playingEffectVoices(), 1);
}

TEST(CabinetEffects, SettingsAndEnvironmentSwitches)
{
    testsupport::ScopedEnv env;
    struct Case {
        const char* name;
        const char* tambFx;
        bool groupsOn;
    };
    // TAMB_FX=0 turns the effect groups off, while leaving it unset or setting it to 1 keeps the
    // stored settings in force.
    const Case cases[] = {{"unset", nullptr, true}, {"TAMB_FX=0", "0", false}, {"TAMB_FX=1", "1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tambFx)
            env.set("TAMB_FX", c.tambFx);
        else
            env.unset("TAMB_FX");
        Z20SoundManager sm;
        Z20CabinetEffects fx;
        // Attached before loading, since EffectsVolume and Muted are checked on the manager and
        // not on the effects object.
        fx.attach(&sm);
        Z20EffectsSetup setup;
        setup.effectsMask = 31;
        setup.tag135 = 1;
        setup.tag143 = 4;
        // The tables are flat pairs: entries 10 and 11 become triacFx[5], as 5 * 2 = 10, and entry
        // 7 becomes meterFx[3][1], as 3 * 2 + 1 = 7.
        setup.tag106[10] = 20;
        setup.tag106[11] = 21;
        setup.tag109[7] = 13;
        setup.tech = kMpu4;
        setup.dataFolder = "/data/";
        loadEffectSettings(fx,
                           settings({{"ButtonEffects", "False"},
                                     {"ReelBounce", "true"},
                                     {"IgnoreLocalEffects", "1"},
                                     {"EffectsVolume", "80"},
                                     {"Muted", "True"},
                                     {"CoinNoteEffects", ""}}),
                           setup);
        EXPECT_EQ(fx.reelEffects, c.groupsOn);
        EXPECT_FALSE(fx.buttonEffects);
        EXPECT_EQ(fx.coinNoteEffects, c.groupsOn) << "empty counts as the default";
        EXPECT_EQ(fx.meterTriacEffects, c.groupsOn);
        EXPECT_TRUE(fx.reelBounce);
        EXPECT_TRUE(fx.ignoreLocal);
        EXPECT_EQ(sm.fxVolume, 80);
        EXPECT_EQ(sm.muted, 1);
        // The mask stays 31 even with TAMB_FX=0, so the switch works through the group flags and
        // leaves the mask alone.
        EXPECT_EQ(fx.mask, 31);
        EXPECT_EQ(fx.autoplayNoFx, 1);
        EXPECT_EQ(fx.cabinetStyle, 4);
        EXPECT_EQ(fx.triacFx[5][0], 20);
        EXPECT_EQ(fx.triacFx[5][1], 21);
        EXPECT_EQ(fx.meterFx[3][1], 13);
        EXPECT_EQ(fx.soundFolder, "/data/");
    }
    env.unset("TAMB_FX");
    env.set("TAMB_ZID_DIR", "/zid");
    Z20CabinetEffects fx;
    // Loading has to work with no manager attached, an empty reader and a default setup. The
    // folder then comes from TAMB_ZID_DIR, with a backslash appended.
    loadEffectSettings(fx, {}, Z20EffectsSetup{});
    EXPECT_EQ(fx.soundFolder, "/zid\\");
}

TEST(CabinetEffects, MissingSampleFileOnlySilencesItsEffect)
{
    const auto root = tempFolder();
    Z20SoundManager sm;
    Z20CabinetEffects fx;
    fx.attach(&sm);
    // The folder is empty, so the lookup ends at a default path where no file exists. The event
    // must leave the voices idle and the sample marked as not loaded.
    fx.soundFolder = slash(root);
    fx.mask = 0x1F;
    fx.triacFx[0] = {1, 0};
    fx.triacEffects(1, 0);
    for (const auto& v : sm.fxVoice)
        EXPECT_EQ(v.state, 0);
    EXPECT_EQ(sm.fxSamples[0].loaded, 0);
}

} // namespace
