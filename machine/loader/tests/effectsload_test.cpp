/*
 * Loads small games on fake boards and checks which cabinet effects the host ends up with. The
 * fixture points settings and default sounds at a folder of its own before anything is loaded. One
 * test varies where the samples come from and follows the game file and layout values into the
 * effects object; the other takes a single machine through loads, an unload and a failed load.
 * Both compare the effects the host holds with the ones the driver saw when it was built, which
 * ties the order of the two steps down.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "machine/host/settingsstore.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/effecttable.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace loadertest;

namespace effectsload {

// The effect samples the sample player lists, as their indices.
std::vector<int> listedSamples(const MachineHost& h)
{
    // A slot counts only if the query succeeds and gives a length above 0. The indices come out
    // ascending, so the expected lists in the tests must be ascending too.
    std::vector<int> listed;
    for (int i = 0; i < MachineHost::effectSampleCount(); ++i) {
        std::string name;
        int length = 0, rate = 0;
        if (h.effectSampleInfo(i, name, length, rate) && length > 0)
            listed.push_back(i);
    }
    return listed;
}

// A load with the fake boards, its console lines held back.
bool quietFakeLoad(Machine& m, const std::string& path)
{
    // The captured text has to be fetched even though it is dropped: that call ends the capture,
    // and googletest aborts if another one starts while this one is open.
    testing::internal::CaptureStderr();
    const bool ok = m.load(path);
    testing::internal::GetCapturedStderr();
    return ok;
}

// Settings and default sounds in a user data folder of the test's own, so that the shared one
// of the test runs is neither read nor written.
class EffectsLoad : public ::testing::Test {
protected:
    // Clears the event list and branch plan shared between tests, then the variables that could
    // steer the effects from the outside. The data folder must be set before the settings path is
    // first asked for, and the volume is stored only after that path is known to be right.
    void SetUp() override
    {
        events().clear();
        plan() = BranchPlan{};
        env.unset("TAMB_FX");
        env.unset("TAMB_ZID_DIR");
        env.unset("TAMB_FX_LOG");
        env.set("VORN_USER_DATA_DIR", data.path());
        // Finding the folder at position 0 means the path starts with it. The assertion ends the
        // setup here on a mismatch, before the next statement could write into a settings file
        // outside the test's folder.
        ASSERT_EQ(vorn::settingsFilePath().rfind(data.path(), 0), 0u)
            << "the settings file was fixed before this test: " << vorn::settingsFilePath();
        ASSERT_TRUE(vorn::settingsSet("EffectsVolume", "40"));
    }
    std::string defaultSounds() const { return data.path() + "/DefaultSounds"; }

    testsupport::ScopedEnv env;
    testsupport::TempDir data;
};

TEST_F(EffectsLoad, TheLoadSetsUpTheGamesEffectsBeforeItsBoardIsBuilt)
{
    struct Case {
        const char* name;
        std::vector<const char*> gameWavs, defaultWavs;
        const char* effectsLine;
        std::int32_t mask;
        std::vector<int> listed;
        int wiperLength; // 0: no Wiper sample anywhere
    };
    // MotorOn, Wiper, Buzzer and RelayOn fill slots 0, 3, 6 and 13. A game file without an Effects
    // line gives mask 255. In the third case the default Buzzer fills the slot the game leaves
    // open, while the default Wiper gives way to the game's own.
    const Case cases[] = {
        {"the game's own samples", {"MotorOn.wav", "RelayOn.wav"}, {}, "Effects 20\r\n", 20, {0, 13}, 0},
        {"the data folder's default sounds", {}, {"Wiper.wav"}, "", 255, {3}, 800},
        {"the game's sample before the default one",
         {"Wiper.wav"},
         {"Wiper.wav", "Buzzer.wav"},
         "",
         255,
         {3, 6},
         1600},
        {"no samples anywhere", {}, {}, "Effects 0\r\n", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir game;
        // The game folder is new for each case, but the data folder lasts for the whole test, so
        // default sounds of the previous case have to be removed.
        std::filesystem::remove_all(defaultSounds());
        std::filesystem::create_directories(defaultSounds());
        // Game samples are 1600 long and default ones 800, so the length read back later tells
        // which of two files with the same name was loaded.
        for (const char* wav : c.gameWavs)
            writeWav(game.file(wav), 1600);
        for (const char* wav : c.defaultWavs)
            writeWav(defaultSounds() + "/" + wav, 800);
        writeBytes(game.file("prog.bin"), std::string(64, '\x01'));
        // The two last entries should come back as triacFx[0], 14 and 15, and meterFx[0], 0 and
        // 13; triacFx[1] has no entry and stays at zeros.
        writeLayout(game.path(), "game.kpw", {{143, 1}}, {}, 200, {{106, {14, 15}}, {109, {0, 13}}});
        writeBytes(game.file("fx.gam"),
                   std::string("System MPU4\r\nROM prog.bin\r\nLayout game.kpw\r\n") + c.effectsLine);
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietFakeLoad(m, game.file("fx.gam"))) << h.lastLoadError();
        Z20CabinetEffects* fx = h.cabinetEffects();
        ASSERT_NE(fx, nullptr);
        ASSERT_NE(fx->sm, nullptr);
        ASSERT_NE(m.driver(), nullptr);
        // The fake driver notes the effects present at its construction. If the loader made them
        // after the board, this would differ from the host's current pointer.
        EXPECT_EQ(m.driver()->effectsAtBuild, fx) << "the board is built with the new game's effects";
        EXPECT_EQ(h.cabinetSounds.fx, fx);
        EXPECT_EQ(fx->mask, c.mask);
        EXPECT_EQ(fx->tech, 2); // MPU4
        EXPECT_EQ(fx->cabinetStyle, 1);
        EXPECT_EQ(fx->gameFolder, game.path() + "/");
        EXPECT_EQ(fx->triacFx[0], (std::array<std::int32_t, 2>{14, 15}));
        EXPECT_EQ(fx->triacFx[1], (std::array<std::int32_t, 2>{0, 0}));
        EXPECT_EQ(fx->meterFx[0], (std::array<std::int32_t, 2>{0, 13}));
        EXPECT_EQ(fx->sm->fxVolume, 40) << "read from the settings store";
        EXPECT_EQ(listedSamples(h), c.listed);
        if (c.wiperLength) {
            std::string name;
            int length = 0, rate = 0;
            ASSERT_TRUE(h.effectSampleInfo(3, name, length, rate));
            EXPECT_EQ(length, c.wiperLength) << "the game's own file wins over the default one";
        }
    }
}

TEST_F(EffectsLoad, LoadsUnloadsAndAFailedLoadEachLeaveOneSetOfEffects)
{
    testsupport::TempDir withSamples, without;
    writeWav(withSamples.file("MotorOn.wav"), 1600);
    // Both folders get the same ROM and game file, so the WAV file is the only thing that can make
    // their sample lists differ.
    for (const testsupport::TempDir* d : {&withSamples, &without}) {
        writeBytes(d->file("prog.bin"), std::string(64, '\x01'));
        writeBytes(d->file("a.gam"), "System MPU4\r\nROM prog.bin\r\n");
    }
    writeBytes(withSamples.file("bad.gam"), "System PLUTO6\r\nPluto6Game nosuch\r\nROM prog.bin\r\n");
    // One machine goes through all the steps in order, so each step starts from what the previous
    // one left; reordering them changes what is tested.
    Machine m;
    MachineHost& h = *m.host;
    struct Step {
        const char* name;
        std::string game;
        bool unloadFirst;
        bool loads;
        std::vector<int> listed;
    };
    const Step steps[] = {
        {"first game", withSamples.file("a.gam"), false, true, {0}},
        {"a game without samples", without.file("a.gam"), false, true, {}},
        {"the first again after an unload", withSamples.file("a.gam"), true, true, {0}},
        {"the same game once more", withSamples.file("a.gam"), false, true, {0}},
        {"a board that cannot be built", withSamples.file("bad.gam"), false, false, {0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Both pointers are taken before the unload and the load, as the failing step must find
        // exactly these objects still in place.
        Z20CabinetEffects* before = h.cabinetEffects();
        FakeDriver* driverBefore = m.driver();
        if (s.unloadFirst) {
            h.closeGame();
            EXPECT_EQ(h.cabinetEffects(), before) << "the closed board may still point at them";
        }
        EXPECT_EQ(quietFakeLoad(m, s.game), s.loads) << h.lastLoadError();
        Z20CabinetEffects* fx = h.cabinetEffects();
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(h.cabinetSounds.fx, fx);
        EXPECT_EQ(listedSamples(h), s.listed);
        ASSERT_NE(m.driver(), nullptr);
        if (s.loads) {
            EXPECT_EQ(m.driver()->effectsAtBuild, fx);
        } else {
            // The old board runs on with the effects it was built with.
            EXPECT_EQ(fx, before);
            EXPECT_EQ(m.driver(), driverBefore);
            EXPECT_EQ(driverBefore->effectsAtBuild, fx);
        }
    }
}

} // namespace effectsload
