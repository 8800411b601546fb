/*
 * Loads whole games into a machine host and checks what the load leaves behind. The tests write a
 * game file, ROMs, layouts and RAM images into a temporary folder and load them, as a rule through
 * a table whose rows build the fake driver or refuse to. They then compare the host's state, the
 * loader's state, the driver's event log and the files on disk. Event log and branch plan are
 * shared by the whole process, so a test changes the plan after SetUp and before its load. Two
 * further tests check path and configuration helpers without a host.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "devices/cctalk.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalknote.h"
#include "layout/readlayout.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/gamesettings.h"
#include "sound/core/sample.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace loadertest;
using namespace std::literals;

namespace {

// A folder for one test's files; game() writes a file and returns its full path, ready for load().
// The tests declare it before the Machine, so the machine is destroyed first and its folder is
// still there while it shuts down.
struct GameFolder {
    testsupport::TempDir dir;
    std::string path(const std::string& name) const { return dir.file(name); }
    std::string game(const std::string& name, const std::string& text) const
    {
        writeBytes(path(name), text);
        return path(name);
    }
};

class LoadGame : public ::testing::Test {
protected:
    // The event log and the plan are statics that outlive a test, so each test starts by emptying
    // them. The three variables are unset because a developer's own values could change the
    // default switches that the tests compare.
    void SetUp() override
    {
        events().clear();
        plan() = BranchPlan{};
        env.unset("TAMB_NOSWDEF");
        env.unset("TAMB_SETSW");
        env.unset("TAMB_CLRSW");
    }
    testsupport::ScopedEnv env;
};

// One game with a bit of everything: CRLF line ends, a good ROM, an empty ROM, a sound ROM that
// does not exist, a layout and a RAM file. It shows that incomplete files do not stop a load and
// which parts of the host are filled by the end of it.
TEST_F(LoadGame, SyntheticGameLoads)
{
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(4096, '\x12'));
    writeBytes(g.path("empty.bin"), "");
    // Tag 31 becomes the first key switch, 73 the auxiliary key switch, 86 the second door switch
    // and 6 the reel type. The second list gives the switches whose check boxes are ticked, which
    // become the default switches.
    writeLayout(g.dir.path(), "game.kpw", {{31, 40}, {73, 41}, {86, 42}, {6, 3}}, {14, 15});
    std::string ram(2048, '\0');
    // Marks on the first and last byte show that the whole 2048-byte image arrives at its proper
    // place.
    ram[0] = 0x5A;
    ram[2047] = static_cast<char>(0xA5);
    writeBytes(g.path("first.ram"), ram);
    const std::string gam =
        g.game("first.gam", "System MPU4\r\nGame First\r\nROM prog.bin\r\nROM empty.bin\r\n"
                            "Sound nosuch.snd\r\nLayout game.kpw\r\nMasterVolume 150\r\n");
    Machine m;
    ASSERT_TRUE(m.load(gam)) << m.host->lastLoadError();
    MachineHost& h = *m.host;
    FakeDriver* d = m.driver();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.lastLoadError(), "");
    EXPECT_EQ(h.clockRate(), 1720000);
    EXPECT_EQ(h.gameName(), "First");
    EXPECT_EQ(h.systemName(), "MPU4");
    EXPECT_EQ(h.gameFilePath(), gam);
    EXPECT_EQ(h.volume(), 150);
    EXPECT_EQ(h.cabinetType, 2);
    EXPECT_EQ(loaderState(h).platformNumber, 2);
    // Key switches and default switches come from the layout's header and check boxes.
    EXPECT_EQ(h.keySwitch[0], 40);
    // The layout has no tag for this key, and 255 stands for no switch.
    EXPECT_EQ(h.keySwitch[1], 255);
    EXPECT_EQ(h.auxKeySwitch, 41);
    EXPECT_EQ(h.secondDoorSwitch, 42);
    EXPECT_EQ(h.defaultSwitches, (std::vector<int>{14, 15}));
    // Eight switches share a matrix byte: 14 and 15 are bits 6 and 7 of byte 1, 0x40 + 0x80 =
    // 0xC0.
    EXPECT_EQ(h.matrix()[1], 0xC0);
    // The branch saw the layout's tags and reels.
    EXPECT_EQ(d->reelType, 3);
    // The values come from the one reel record that writeLayout adds: 200 steps, 20 stops and an
    // opto of 1. The layout has no second reel, so that entry stays absent.
    EXPECT_EQ(d->reels[0].present, 1);
    EXPECT_EQ(d->reels[0].steps, 200);
    EXPECT_EQ(d->reels[0].stops, 20);
    EXPECT_EQ(d->reels[0].opto, 1);
    EXPECT_EQ(d->reels[1].present, 0);
    // Hooks: attachment's and the branch's.
    ASSERT_TRUE(h.hasReelPositionHook());
    // The fake branch's hook answers with the reel's step count, so 200 proves that the call went
    // through to this driver.
    EXPECT_EQ(h.reelPosition(0), 200);
    EXPECT_EQ(h.statusLine(), "fake First");
    // The board's reset hook and the driver's hard reset are two separate calls, and a load makes
    // each of them once.
    EXPECT_EQ(d->pods, 1);
    EXPECT_EQ(d->resets, 1);
    h.runSlice(40);
    EXPECT_GT(d->steps, 0);
    // ROMs went to the driver in order; missing and empty files are listed, not fatal.
    EXPECT_EQ(d->romsSeen, (std::vector<std::string>{g.path("prog.bin"), g.path("empty.bin")}));
    EXPECT_EQ(h.missingFiles(), (std::vector<std::string>{"ROM empty.bin (empty)", "Sound ROM nosuch.snd"}));
    EXPECT_EQ(loaderState(h).gameFiles.size(), 3u);
    // NVRAM from the RAM file; an empty ROM keeps the machine from writing the RAM file.
    EXPECT_EQ(d->nvram[0], 0x5A);
    EXPECT_EQ(d->nvram[2047], 0xA5);
    EXPECT_EQ(h.ramPath, "");
    EXPECT_FALSE(h.writeRamFile());
    EXPECT_EQ(readBytes(g.path("first.ram")), ram);
}

TEST_F(LoadGame, SecondLoadFreesFirstDriverAfterAttachingAndFlushesOldGame)
{
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
    const std::string first = g.game("first.gam", "System MPU4\nGame First\nROM prog.bin\n");
    const std::string second = g.game("second.gam", "System MPU4\nGame Second\nROM prog.bin\n");
    Machine m;
    // Set before the first load, because the second load has to write the first game's settings
    // back to its file.
    m.host->setPersistent(true);
    ASSERT_TRUE(m.load(first));
    // The second game must not inherit this byte; it is looked for in the new driver's NVRAM at
    // the end.
    m.driver()->nvram[5] = 9;
    ASSERT_TRUE(m.load(second));
    // The first driver lives on until the second has loaded its ROMs and been reset.
    EXPECT_EQ(events(), (std::vector<std::string>{"build First", "roms First", "loaded First", "reset First",
                                                  "build Second", "roms Second", "loaded Second",
                                                  "reset Second", "free First"}));
    // The first game's settings went into the first game's file, none into the second's yet.
    EXPECT_NE(readBytes(first).find("Played 1\n"), std::string::npos) << readBytes(first);
    // The second file still has its exact text: loading a game does not write to its own file, a
    // later flush does.
    EXPECT_EQ(readBytes(second), "System MPU4\nGame Second\nROM prog.bin\n");
    EXPECT_EQ(m.host->gameName(), "Second");
    EXPECT_EQ(m.host->ramPath, g.path("second.ram"));
    // No RAM file: a fresh NVRAM, zeroed as the branch asked.
    EXPECT_EQ(m.driver()->nvram[5], 0);
}

// Hooks capture the driver they were made for, so one left over after a change of game would call
// into a freed object. The test fills hooks that the fake branch does not set itself, then loads
// again and expects them empty.
TEST_F(LoadGame, HooksOfThePreviousDriverAreEmptied)
{
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
    const std::string first = g.game("first.gam", "System MPU4\nGame First\nROM prog.bin\n");
    const std::string second = g.game("second.gam", "System MPU4\nGame Second\nROM prog.bin\n");
    Machine m;
    ASSERT_TRUE(m.load(first));
    m.host->board.inputs.coinInsert = [](int) { return true; };
    m.host->board.outputs.aux1 = [] { return 7u; };
    m.host->board.status.debug = [] { return std::string("old"); };
    m.host->board.reels.device = [] { return static_cast<Z20Reels*>(nullptr); };
    m.host->matrix()[3] = 0xFF;
    // Without this the second branch would install a status line of its own and hide whether the
    // first one was removed.
    plan().statusLine = false;
    ASSERT_TRUE(m.load(second));
    EXPECT_EQ(m.host->statusLine(), "");
    EXPECT_FALSE(m.host->board.inputs.coinInsert);
    EXPECT_FALSE(m.host->board.status.debug);
    EXPECT_FALSE(m.host->board.reels.device);
    // With no hook installed the port reads -1, where the old hook would have given 7.
    EXPECT_EQ(m.host->aux1Port(), -1);
    EXPECT_EQ(m.host->matrix()[3], 0);
}

// An OKI sound ROM of two tunes: the tune table at the start, the ADPCM runs past it.
std::string twoTuneSoundRom()
{
    std::string rom(512, '\0');
    // Each table entry is four bytes, with the start address in bytes 1 and 2, high byte first.
    // Tune 1 therefore has 0x01 and 0xF0 at offsets 5 and 6, and its run fills 0x1F0 to 0x1F4,
    // within the 512 bytes. A run is the count 4 followed by that many data bytes.
    const auto tune = [&rom](int t, int start) {
        rom[static_cast<size_t>(4 * t + 1)] = static_cast<char>(start >> 8);
        rom[static_cast<size_t>(4 * t + 2)] = static_cast<char>(start & 0xFF);
        rom[static_cast<size_t>(start)] = 4;
        for (int i = 1; i <= 4; ++i)
            rom[static_cast<size_t>(start + i)] = 0x17;
    };
    tune(0, 0x1E0);
    tune(1, 0x1F0);
    return rom;
}

TEST_F(LoadGame, SoundRomsGoThroughTheSharedEngineUnlessTheBoardDecodesItsOwn)
{
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
    writeBytes(g.path("sound.bin"), twoTuneSoundRom());
    struct Case {
        const char* text;
        bool shared;  // decoded into the machine's engine
        bool audible; // the volume type's level is above 0
    };
    // The SCORPION2 row of the fake table is marked as decoding its own sound, so the shared
    // engine must stay empty although the game names a sound ROM. Volume 2 still decodes both
    // tunes, but at a level of zero.
    const Case cases[] = {
        {"System MPU4\nROM prog.bin\nSound sound.bin\n", true, true},
        {"System MPU4\nROM prog.bin\nSound sound.bin\nVolume 2\n", true, false},
        {"System SCORPION2\nROM prog.bin\nSound sound.bin\n", false, false},
        {"System MPU4\nROM prog.bin\n", false, false},
    };
    // One machine serves all the cases, because the test is also about what one game leaves to the
    // next. The second argument gives it a sample engine of its own.
    Machine m(false, true);
    Sample* engine = m.host->sampleEngine();
    ASSERT_NE(engine, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Whatever the previous game left in the engine must not survive this load.
        engine->loadRoms({g.path("sound.bin")}, 15, 16000);
        // Confirms that there is something to remove; without it the cases that expect no tune
        // could pass on an engine that was empty all along.
        ASSERT_TRUE(engine->tuneAvailable(1));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(m.load(g.game("game.gam", c.text))) << m.host->lastLoadError();
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m.host->sampledSound(), c.shared);
        EXPECT_EQ(engine->tuneAvailable(1), c.shared);
        EXPECT_EQ(out.find("  sound: 1 ROM(s), 2 samples decoded") != std::string::npos, c.shared) << out;
        // A tune can be available and yet silent, so the samples themselves are searched for a
        // value other than zero. Where the load has emptied the engine there are none to find.
        const bool audible =
            std::any_of(engine->pcm[1].begin(), engine->pcm[1].end(), [](int16_t v) { return v != 0; });
        EXPECT_EQ(audible, c.audible);
    }
}

TEST_F(LoadGame, MachineConfigurationFromTheLayoutOrTheDatBesideIt)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> layoutTags; // empty: no layout file
        std::vector<std::pair<int, int>> datTags;    // empty: no .dat file
        const char* layoutName;
        int reel, led, sound, doorSwitch;
    };
    // Tag 6 gives the reel type, 9 the LED type, 14 the sound type and 31 the door switch. Tag 9
    // is translated on the way: 4 and 2 both come out as LED type 2. The second list has no tag
    // 31, so the door switch stays 0 when the .dat is used.
    const std::vector<std::pair<int, int>> own = {{6, 3}, {9, 4}, {14, 2}, {31, 50}};
    const std::vector<std::pair<int, int>> dat = {{6, 5}, {9, 2}, {14, 7}, {32, 9}};
    // A layout that cannot be read does not stop the load. For game.kpw the loader turns to
    // game.dat; when the game names a .dat itself there is no second try, although game.dat exists
    // in that case too. With nothing readable the configuration stays at zero.
    const Case cases[] = {
        {"the layout's own tags win", own, dat, "game.kpw", 3, 2, 2, 50},
        {"a layout that does not read gives way to the .dat", {}, dat, "game.kpw", 5, 2, 7, 0},
        {"a .dat layout has no fallback", {}, dat, "other.dat", 0, 0, 0, 0},
        {"neither reads: defaults", {}, {}, "game.kpw", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder g;
        writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
        if (!c.layoutTags.empty())
            writeLayout(g.dir.path(), c.layoutName, c.layoutTags, {});
        if (!c.datTags.empty())
            writeLayout(g.dir.path(), "game.dat", c.datTags, {});
        const std::string gam =
            g.game("game.gam", "System MPU4\nROM prog.bin\nLayout " + std::string(c.layoutName) + "\n");
        Machine m;
        testing::internal::CaptureStderr();
        const bool ok = m.load(gam);
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        const MachineConfig& config = loaderState(*m.host).config;
        EXPECT_EQ(config.reelType, c.reel);
        EXPECT_EQ(config.ledType, c.led);
        EXPECT_EQ(config.soundType, c.sound);
        EXPECT_EQ(config.doorSwitch, c.doorSwitch);
        EXPECT_NE(
            out.find("  config: Extender 0 Reel " + std::to_string(c.reel) + " LED " + std::to_string(c.led)),
            std::string::npos)
            << out;
    }
}

TEST_F(LoadGame, LayoutTablesReachTheConfigurationAndTheDatStandsIn)
{
    struct Case {
        const char* name;
        bool layout;
    };
    for (const Case& c : {Case{"from the layout", true}, Case{"from the .dat beside it", false}}) {
        SCOPED_TRACE(c.name);
        GameFolder g;
        writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
        std::vector<std::int32_t> values(32);
        // Each value equals its own index, so a number found in the tables tells which place of
        // the list it came from: entry 4 lands at [2][1] and entry 31 at [1][7].
        for (std::int32_t i = 0; i < 32; ++i)
            values[static_cast<size_t>(i)] = i;
        // The same content goes under either name while the game file names game.kpw in both
        // cases, so the second case passes only through the fallback.
        writeLayout(g.dir.path(), c.layout ? "game.kpw" : "game.dat", {{6, 2}}, {}, 200, {{11, values}});
        const std::string gam = g.game("game.gam", "System MPU4\nROM prog.bin\nLayout game.kpw\n");
        Machine m;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool ok = m.load(gam);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        const MachineConfig& config = loaderState(*m.host).config;
        EXPECT_EQ(config.reelType, 2);
        EXPECT_EQ(config.valueTables[2][1], 4);
        EXPECT_EQ(config.valueTables[1][7], 31);
    }
}

TEST_F(LoadGame, ReadsTheLayoutOnceAndHandsTheDocumentOn)
{
    struct Case {
        const char* name;
        const char* layoutName; // the game file's Layout line
        bool layout, dat;
        std::uint64_t reads;
        const char* handedFile; // empty: nothing handed on
    };
    // A layout that cannot be read still counts as a read, so the fallback costs two. The package
    // counts as one although its components lie in a file of their own.
    const Case cases[] = {
        {"the named layout", "game.kpw", true, false, 1, "game.kpw"},
        {"the .dat beside a layout that does not read", "game.kpw", false, true, 2, "game.dat"},
        {"neither reads", "game.kpw", false, false, 2, ""},
        {"a package: its manifest and components", "game.tzk", true, false, 1, "game.tzk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder g;
        writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
        const bool package = std::string_view(c.layoutName).ends_with(".tzk");
        if (c.layout && package) {
            tamb::Layout parts;
            parts.makeBlank(320, 240, 0);
            parts.setHeaderInt(6, 3);
            parts.setHeaderInt(31, 40);
            // The components are a bare encoded layout stream, not a container like the one
            // writeLayout makes; the manifest written next refers to them by file name.
            const tamb::Bytes stream = parts.encode();
            writeBytes(g.path("parts.z20"), std::string(stream.begin(), stream.end()));
            writeBytes(g.path(c.layoutName),
                       R"({"format": "tamb-zendry-layout", "version": 1, "size": [320, 240],
                                               "components": "parts.z20"})");
        } else if (c.layout) {
            writeLayout(g.dir.path(), c.layoutName, {{6, 3}, {31, 40}}, {14});
        }
        if (c.dat)
            writeLayout(g.dir.path(), "game.dat", {{6, 5}}, {});
        const std::string gam =
            g.game("game.gam", std::string("System MPU4\nROM prog.bin\nLayout ") + c.layoutName + "\n");
        Machine m;
        // Has to come before the load and holds for that one load: the second load further down is
        // made without it and keeps no document.
        keepNextLayoutForFront(*m.host);
        testing::internal::CaptureStderr();
        // The counter runs on across loads, so the difference over this one load is what counts.
        const std::uint64_t before = tamb::layoutFileReads();
        const bool ok = m.load(gam);
        const std::uint64_t reads = tamb::layoutFileReads() - before;
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        EXPECT_EQ(reads, c.reads) << "each file the load tries is read once";
        std::string file;
        std::unique_ptr<tamb::Layout> handed = takeLoadedLayout(*m.host, file);
        EXPECT_EQ(handed != nullptr, *c.handedFile != 0);
        EXPECT_EQ(file, *c.handedFile ? g.path(c.handedFile) : "");
        // The two documents differ in tag 6, 3 in the layout and 5 in the .dat, which tells which
        // of them was handed on.
        if (handed)
            EXPECT_EQ(tamb::tagValue(*handed, 6, 0), c.layout ? 3 : 5)
                << "the document the load configured from";
        if (c.layout)
            EXPECT_EQ(m.host->keySwitch[0], 40) << "the same document gave the key switches";
        // Taking the document moves it out of the loader. A second call gives null and also clears
        // the file name left in the argument by the first.
        EXPECT_FALSE(takeLoadedLayout(*m.host, file)) << "the document is handed on once";
        EXPECT_TRUE(file.empty());

        // The next load nobody asked to keep it for (a machine without a window) holds none.
        testing::internal::CaptureStderr();
        const bool again = m.load(gam);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(again) << m.host->lastLoadError();
        EXPECT_FALSE(takeLoadedLayout(*m.host, file)) << "a headless load drops its document";
        EXPECT_TRUE(file.empty());
    }
}

// The key lines of the game file are this machine's: they reach the devices its board builds,
// keys the devices change are written back, and a line that does not parse changes nothing.
TEST_F(LoadGame, TheGameFilesCcTalkKeysAreTheMachinesOwn)
{
    // Makes the fake branch build the ccTalk devices, without which there would be nothing for the
    // keys to reach.
    plan().ccTalk = true;
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
    // The three lines belong to slots 0, 1 and 2 of the bus. A BNVkey is six digits, one to a
    // byte, and a DES key sixteen hex digits, two to a byte; the Hop1 line has just two digits and
    // is ignored.
    const std::string gam = g.game("keys.gam", "System MPU4\r\nROM prog.bin\r\nBNVkey 123456\r\n"
                                               "MechDeskey 0011223344556677\r\nHop1BNVkey 12\r\n");
    // The second machine lives in the same process and loads a game without key lines, so a key
    // kept in process-wide state would show up there.
    Machine m, other;
    testing::internal::CaptureStderr();
    const bool ok = m.load(gam);
    const bool plain = other.load(g.game("plain.gam", "System MPU4\r\nROM prog.bin\r\n"));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << m.host->lastLoadError();
    ASSERT_TRUE(plain) << other.host->lastLoadError();
    ASSERT_NE(m.host->ccTalkSet, nullptr);
    const Z20Mpu5CcTalk& set = *m.host->ccTalkSet;
    const std::array<std::uint8_t, 6> serial{1, 2, 3, 4, 5, 6};
    const std::array<std::uint8_t, 8> des{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    EXPECT_EQ(set.bus.bnvKeys[0], serial);
    EXPECT_EQ(set.bus.desKeys[1], des);
    EXPECT_EQ(set.bus.bnvKeys[2], cctalk::defaultSerialKey()) << "a short key line changes nothing";
    ASSERT_NE(set.note, nullptr);
    ASSERT_NE(set.coin, nullptr);
    EXPECT_TRUE(std::equal(serial.begin(), serial.end(), set.note->r.bnvKey))
        << "the validator took its slot";
    EXPECT_TRUE(std::equal(des.begin(), des.end(), set.coin->r.desKey)) << "the acceptor took its slot";
    EXPECT_EQ(other.host->ccTalkSet->bus.bnvKeys[0], cctalk::defaultSerialKey())
        << "another machine of the process keeps the built-in keys";

    // A key the machine holds now goes back into the game file with the settings.
    m.host->ccTalkBus->bnvKeys[3] = {9, 8, 7, 6, 5, 4};
    std::string why;
    ASSERT_TRUE(saveGameSettings(*m.host, &why)) << why;
    const std::string text = readBytes(gam);
    EXPECT_NE(text.find("BNVkey 123456"), std::string::npos) << text;
    EXPECT_NE(text.find("MechDeskey 0011223344556677"), std::string::npos) << text;
    EXPECT_NE(text.find("Hop2BNVkey 987654"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hop1BNVkey"), std::string::npos) << "a slot at its built-in keys has no line";
}

TEST_F(LoadGame, NoDefaultSwitchesSkipsTheWholeStep)
{
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
    writeLayout(g.dir.path(), "game.kpw", {}, {14});
    const std::string gam = g.game("game.gam", "System MPU4\nROM prog.bin\nLayout game.kpw\n");
    // Being set is enough: the empty value already turns the step off. That covers the switches of
    // the layout and those of TAMB_SETSW alike, so switch 14 is missing from byte 1 and switch 3
    // from byte 0.
    env.set("TAMB_NOSWDEF", "");
    env.set("TAMB_SETSW", "3");
    Machine m;
    const bool ok = m.load(gam);
    // Cleared before the ASSERT, which would leave the test at once if the load had failed.
    env.unset("TAMB_NOSWDEF");
    env.unset("TAMB_SETSW");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(m.host->defaultSwitches.empty());
    EXPECT_EQ(m.host->matrix()[0], 0);
    EXPECT_EQ(m.host->matrix()[1], 0);
}

// A refused load has to be decided before the running game is touched: same driver object, same
// names, and no settings written to its file even though the machine is persistent.
TEST_F(LoadGame, RefusalsChangeNothingOfTheRunningGame)
{
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
    const std::string running = g.game("running.gam", "System MPU4\nGame Running\nROM prog.bin\n");
    std::filesystem::create_directory(g.path("folder.gam"));
    // The first line is 12 bytes and the closing newline one, so the text comes to 12 + 16 MiB -
    // 11 + 1, two bytes over the limit.
    const std::string bigGame = "System MPU4\n" + std::string((16u << 20) - 11, '#') + "\n";
    struct Case {
        const char* name;
        std::string_view text; // no data: no file
        const char* file;
        const char* error;
    };
    // System names are matched with their case, so mpu4 is unknown. MPU3 has a row in the table
    // but no branch, which gives a message of its own. A System line with control characters is
    // reported by its line number and its text is not repeated. The sv literals keep the NUL byte,
    // where a plain literal would end the view.
    const Case cases[] = {
        {"no file", {}, "gone.gam", "the game file (.gam) does not exist"},
        {"a folder", {}, "folder.gam", "the game file (.gam) folder.gam is not a regular file"},
        {"empty file", "", "empty.gam", "the game file (.gam) names no System"},
        {"empty System", "System\nROM prog.bin\n", "nosys.gam", "the game file (.gam) names no System"},
        {"lower case", "System mpu4\nROM prog.bin\n", "lower.gam",
         "its system \"mpu4\" is not supported by this version of VORN"},
        {"unknown", "System FRUITO\nROM prog.bin\n", "unknown.gam",
         "its system \"FRUITO\" is not supported by this version of VORN"},
        {"known, not built", "System MPU3\nROM prog.bin\n", "mpu3.gam",
         "the MPU3 board is not emulated in this version"},
        {"NUL in System line", "System MPU4\0x\nROM prog.bin\n"sv, "nul.gam",
         "line 1 of the game file (.gam) is not a valid System line"},
        {"escape in System line", "ROM prog.bin\nSystem \x1b]0;MPU4\x07\n"sv, "esc.gam",
         "line 2 of the game file (.gam) is not a valid System line"},
        {"too big", std::string_view(bigGame), "big.gam",
         "the game file (.gam) big.gam is larger than 16 MiB"},
    };
    Machine m;
    m.host->setPersistent(true);
    ASSERT_TRUE(m.load(running));
    const TSystem* drv = m.host->driver();
    const std::string runningText = readBytes(running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = g.path(c.file);
        // A view without data means that no file is written, while the view of "" has data and
        // gives an empty file.
        const bool hasFile = c.text.data() != nullptr;
        if (hasFile)
            writeBytes(path, std::string(c.text));
        EXPECT_FALSE(m.load(path));
        EXPECT_EQ(m.host->lastLoadError(), c.error);
        EXPECT_EQ(m.host->driver(), drv);
        EXPECT_EQ(m.host->gameFilePath(), running);
        EXPECT_EQ(m.host->systemName(), "MPU4");
        EXPECT_EQ(readBytes(running), runningText);
        if (hasFile)
            EXPECT_EQ(readBytes(path), std::string(c.text));
    }
}

// PLUTO6 is the row whose branch returns false before it attaches a board. The load then fails
// with the old driver still in place.
TEST_F(LoadGame, BranchThatFailsKeepsTheOldDriverRunning)
{
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
    const std::string first = g.game("first.gam", "System MPU4\nGame First\nROM prog.bin\n");
    const std::string bad = g.game("bad.gam", "System PLUTO6\nPluto6Game nosuch\nROM prog.bin\n");
    Machine m;
    ASSERT_TRUE(m.load(first));
    FakeDriver* d = m.driver();
    EXPECT_FALSE(m.load(bad));
    EXPECT_EQ(m.host->lastLoadError(), "the PLUTO6 driver could not be built");
    EXPECT_EQ(m.driver(), d);
    const int steps = d->steps;
    // The same pointer would not be enough: more steps show that the old board's run hooks are
    // still connected as well.
    m.host->runSlice(40);
    EXPECT_GT(d->steps, steps);
}

TEST_F(LoadGame, MachineOfASetRefusesBoardsWithProcessState)
{
    // The first-generation MPU4 driver a developer switch selects still shares the process's state.
    const testsupport::ScopedEnv classic("TAMB_MPU4_2005", "1");
    GameFolder g;
    const std::string gam = g.game("set.gam", "System MPU4\nROM prog.bin\n");
    // True makes this one machine of a set instead of the process's default machine, and this is
    // what the refusal depends on.
    Machine m(true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadGame(*m.host, gam)); // the real driver table, which holds the switch's row
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        m.host->lastLoadError(),
        gam + ": the MPU4 board cannot yet run as one machine among several (it uses the process globals)");
    // The refusal comes before anything is attached, so the host has neither a driver nor a game
    // file.
    EXPECT_EQ(m.host->driver(), nullptr);
    EXPECT_EQ(m.host->gameFilePath(), "");
}

TEST_F(LoadGame, RamFileSizes)
{
    struct Case {
        const char* name;
        std::size_t size; // 0: no file
        bool tail;
        bool loaded;
        bool keepsPath;
        uint8_t first; // NVRAM byte 0 after the load
    };
    // A RAM file of the wrong length does not fail the load. The game starts with a zeroed NVRAM,
    // a warning is given and the path is dropped, so that the file is not overwritten. With no
    // file at all the path is kept, because the first save has to create it.
    const Case cases[] = {
        {"exact", 2048, false, true, true, 1},       {"none, zeroed", 0, false, false, true, 0},
        {"shorter", 100, true, false, false, 0},     {"longer, no tail", 3000, false, false, false, 0},
        {"longer, tail", 3000, true, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder g;
        // A ROM of one byte value throughout would be a warning of its own.
        writeBytes(g.path("prog.bin"), std::string(63, '\x01') + "\x02");
        const std::string gam = g.game("game.gam", "System MPU4\nROM prog.bin\nRAM saved.nv\n");
        std::string ram;
        if (c.size) {
            // Byte 0 of the file is 1; where a longer file's NVRAM starts, 2.
            ram.assign(c.size, '\0');
            ram[0] = 1;
            // For 3000 bytes this is offset 952, the start of the last 2048. NVRAM byte 0 is then
            // 2 if the tail was taken and 1 if the head was.
            if (c.size > 2048)
                ram[c.size - 2048] = 2;
            writeBytes(g.path("saved.nv"), ram);
        }
        // The branch copies the plan while the game loads, so the rule must be set before load().
        plan().tail = c.tail;
        Machine m;
        ASSERT_TRUE(m.load(gam));
        EXPECT_EQ(m.driver()->nvram[0], c.first);
        EXPECT_EQ(m.host->ramPath, c.keepsPath ? g.path("saved.nv") : "");
        EXPECT_EQ(!loaderState(*m.host).warnings.empty(), !c.keepsPath);
        // Closing a persistent game is when its RAM would be saved; a file that was refused must
        // still have its old bytes afterwards.
        m.host->setPersistent(true);
        m.host->closeGame();
        if (c.size && !c.keepsPath)
            EXPECT_EQ(readBytes(g.path("saved.nv")), ram);
    }
}

TEST_F(LoadGame, NamesOutsideTheFolderAreReportedAndNeverWritten)
{
    GameFolder g;
    std::filesystem::create_directory(g.path("game"));
    writeBytes(g.path("outside.ram"), std::string(2048, '\x33'));
    writeBytes(g.path("game/prog.bin"), std::string(64, '\x01'));
    writeBytes(g.path("prog.bin"), std::string(64, '\x02'));
    // The game lives one folder down, so that ../ leads to files that really exist. The refusal is
    // then due to where they lie and not to their being missing.
    const std::string gam =
        g.game("game/x.v1.gam", "System MPU4\nROM prog.bin\nROM ../prog.bin\nRAM ../outside.ram\n");
    Machine m;
    ASSERT_TRUE(m.load(gam));
    // The ROM line that leaves the folder is refused, and with part of its program refused the
    // machine writes no RAM file at all; the RAM line that leaves the folder is not used.
    EXPECT_EQ(m.host->romList, std::vector<std::string>{g.path("game/prog.bin")});
    EXPECT_EQ(m.host->ramPath, "");
    // The outside file is filled with 0x33, so a zero here shows that it was not read.
    EXPECT_EQ(m.driver()->nvram[0], 0);
    const auto& w = loaderState(*m.host).warnings;
    // One warning for the ROM line and one for the RAM line.
    EXPECT_EQ(std::count_if(w.begin(), w.end(),
                            [](const std::string& s) {
                                return s.find("outside the game's folder") != std::string::npos;
                            }),
              2);
    EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&g](const std::string& s) {
        return s.find("is refused: it resolves to " + g.path("prog.bin")) != std::string::npos;
    }));
    m.host->setPersistent(true);
    m.host->closeGame();
    EXPECT_EQ(readBytes(g.path("outside.ram")), std::string(2048, '\x33'));
    EXPECT_FALSE(std::filesystem::exists(g.path("game/x.v1.ram")));

    // Without the ROM line that leaves, the game's own RAM file is kept.
    writeBytes(gam, "System MPU4\nROM prog.bin\nRAM ../outside.ram\n");
    Machine again;
    ASSERT_TRUE(again.load(gam));
    // The refused RAM name gives way to the default one, made from the game file's name; just the
    // last ending is replaced, so x.v1.gam gives x.v1.ram.
    EXPECT_EQ(again.host->ramPath, g.path("game/x.v1.ram"));
}

TEST_F(LoadGame, NulBytesInTheGameFileAreReportedAndTheFileIsNotRewritten)
{
    GameFolder g;
    writeBytes(g.path("prog.bin"), std::string(64, '\x01'));
    // Built from a view so that the NUL and the text after it get into the file; a C string would
    // end at "Game A".
    const std::string text("System MPU4\nROM prog.bin\nGame A\0B\n"sv);
    const std::string gam = g.game("nul.gam", text);
    const std::string other = g.game("other.gam", "System MPU4\nROM prog.bin\n");
    Machine m;
    m.host->setPersistent(true);
    ASSERT_TRUE(m.load(gam));
    EXPECT_EQ(m.host->gameName(), "");
    // Loading another game is the moment a persistent machine writes the old game's settings. The
    // file with the NUL must come through it byte for byte, since a rewrite could lose what
    // follows the NUL.
    ASSERT_TRUE(m.load(other));
    EXPECT_EQ(readBytes(gam), text);
    EXPECT_NE(readBytes(other).find("System MPU4\nROM prog.bin\n"), std::string::npos);
}

TEST(LoaderPaths, RamPathFromTheFileName)
{
    struct Case {
        const char* game;
        const char* ram;
    };
    // Dots in folder names do not count as an ending, whether the separator is / or \. A game file
    // that is itself named x.ram gets x.ram.ram, so the RAM image cannot replace the game file.
    const Case cases[] = {
        {"/g/x.gam", "/g/x.ram"},           {"/g.v2/x", "/g.v2/x.ram"},   {"/g.v2/x.y.gam", "/g.v2/x.y.ram"},
        {"C:\\g.v2\\x", "C:\\g.v2\\x.ram"}, {"/g/x.ram", "/g/x.ram.ram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(defaultRamPath(c.game), c.ram);
    }
}

TEST(LoaderConfig, GameChoices)
{
    struct Case {
        int stake, jackpot, percentage, volume, delay;
        int stakeCode, stakeIndex, jackpotCode, jackpotIndex, pct, volumeType, delayOut;
    };
    // An index is the choice plus one, so 0 is left for a key that was not given: stake 6 gives
    // index 7. The codes have a limited range, and stake 7 or jackpot 14 falls back to code 0
    // while the index still counts on. Volume 3 becomes type 0, and a delay of -1 becomes 0.
    const Case cases[] = {
        {-1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 2, 5, 0, 1, 8, 1, 1, 2, 5},
        {6, 13, 4, 3, 0, 6, 7, 14, 14, 5, 0, 0},
        {7, 14, 9, 1, -1, 0, 8, 0, 15, 10, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stake);
        GameFileInfo g;
        g.stake = c.stake, g.jackpot = c.jackpot, g.percentage = c.percentage, g.volume = c.volume,
        g.delay = c.delay;
        MachineConfig m;
        applyGameChoices(g, m);
        EXPECT_EQ(m.stakeCode, c.stakeCode);
        EXPECT_EQ(m.stakeIndex, c.stakeIndex);
        EXPECT_EQ(m.jackpotCode, c.jackpotCode);
        EXPECT_EQ(m.jackpotIndex, c.jackpotIndex);
        EXPECT_EQ(m.percentage, c.pct);
        EXPECT_EQ(m.volumeType, c.volumeType);
        EXPECT_EQ(m.delay, c.delayOut);
    }
}

} // namespace

namespace {

TEST_F(LoadGame, InstalledLoaderServesTheMachineObject)
{
    GameFolder g;
    const std::string old = g.game("old.gam", "System MPS2\nROM prog.bin\n");
    const std::string gam = g.game("game.gam", "System MPU4\nROM prog.bin\n");
    // Puts the loader behind MachineHost::loadGame, which the next call uses in place of the
    // test's own driver table.
    installGameLoader();
    Machine m;
    EXPECT_FALSE(m.host->loadGame(old));
    EXPECT_EQ(m.host->lastLoadError(), "the MPS2 board is not emulated in this version: it needs a TMS9995 "
                                       "processor, which this version does not have");
    // The ROM named here was not written, yet the load succeeds, as missing ROMs do not stop it.
    ASSERT_TRUE(m.load(gam));
    m.host->setPersistent(true);
    m.host->flushGameSettings();
    // The flush keeps the lines it found, in their order, and adds the settings after them.
    EXPECT_EQ(readBytes(gam), "System MPU4\nROM prog.bin\nSetPercent 0\nTotalIn 0\nTotalOut 0\nPlayed 1\n");
}

TEST_F(LoadGame, KeysOfTheGameFileAreTheOnesItsSettingsReport)
{
    struct Case {
        const char* lines;
        int stake, jackpot, percentage;
    };
    // The reported values are one above those in the file, which keeps "Percentage 0", reported as
    // 1, apart from a file without the key, reported as 0.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"Stake 2\nJackpot 3\nPercentage 15\n", 3, 4, 16},
        {"Percentage 0\n", 0, 0, 1},
    };
    installGameLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        GameFolder g;
        const std::string gam = g.game("game.gam", std::string("System MPU4\nROM prog.bin\n") + c.lines);
        Machine m;
        ASSERT_TRUE(m.load(gam));
        EXPECT_EQ(m.host->stakeIndex(), c.stake);
        EXPECT_EQ(m.host->jackpotIndex(), c.jackpot);
        EXPECT_EQ(m.host->percentage(), c.percentage);
    }
}

} // namespace

// A RAM image belongs to the ROMs it was written with, whose identity is kept beside it in
// game.ram.romid. When the ROMs differ, or a ROM looks blank, the first save copies the old image
// to game.ram.bak before replacing it, so that credits and settings can be recovered.
TEST_F(LoadGame, RamFileIsKeptAsBackupWhenTheRomsChangedOrFailTheirCheck)
{
    // 64 bytes that are not all alike, since a ROM of one repeated byte has a warning of its own.
    // The case of another ROM changes just the last byte.
    const std::string good = "\x10\x20\x30\x40\x50\x60\x70\x80"s + std::string(56, '\x33');
    const std::string oldRam = "old credits"s + std::string(2048 - 11, '\x07');
    struct Case {
        const char* name;
        std::string firstRom;  // the ROM the RAM file was written with (empty: no earlier run)
        std::string secondRom; // the ROM of this run
        const char* warning;   // part of the warning, empty for none
        bool backup;
    };
    const Case cases[] = {
        {"same ROM", good, good, "", false},
        {"no identity kept yet", "", good, "", false},
        {"another ROM", good, good.substr(0, 63) + "\x34", "are not those the RAM file", true},
        {"a ROM of zeros", "", std::string(64, '\0'), "holds the one byte 0x00 throughout", true},
        {"an erased ROM", good, std::string(64, '\xFF'), "holds the one byte 0xFF throughout", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder g;
        const std::string gam = g.game("game.gam", "System MPU4\nROM prog.bin\n");
        if (!c.firstRom.empty()) {
            // An earlier run with the first ROM leaves its RAM file and the ROMs' identity.
            writeBytes(g.path("prog.bin"), c.firstRom);
            Machine m;
            m.host->setPersistent(true);
            ASSERT_TRUE(m.load(gam));
            ASSERT_TRUE(m.host->writeRamFile());
            // The earlier run has already saved what it should, and closing it must not write
            // again.
            m.host->setNoSave(true);
            m.host->closeGame();
            ASSERT_TRUE(std::filesystem::exists(g.path("game.ram.romid")));
        }
        // Replaces the image the earlier run wrote with one that can be recognised later; the
        // identity file next to it still describes the first ROM.
        writeBytes(g.path("game.ram"), oldRam);
        writeBytes(g.path("prog.bin"), c.secondRom);
        Machine m;
        m.host->setPersistent(true);
        ASSERT_TRUE(m.load(gam));
        const std::vector<std::string> told = m.host->loadWarnings();
        const bool warned = std::any_of(told.begin(), told.end(), [&c](const std::string& w) {
            // An empty search text is found in any string, so a case that expects no warning has
            // to be ruled out first.
            return *c.warning && w.find(c.warning) != std::string::npos;
        });
        EXPECT_EQ(warned, *c.warning != '\0') << (told.empty() ? "" : told.front());
        EXPECT_EQ(std::any_of(told.begin(), told.end(),
                              [](const std::string& w) {
                                  return w.find("is kept as game.ram.bak") != std::string::npos;
                              }),
                  c.backup);
        // The first write keeps the old file; the next writes do not touch the copy.
        m.driver()->nvram[0] = 0x42;
        ASSERT_TRUE(m.host->writeRamFile());
        EXPECT_EQ(std::filesystem::exists(g.path("game.ram.bak")), c.backup);
        if (c.backup)
            EXPECT_EQ(readBytes(g.path("game.ram.bak")), oldRam);
        // A second save with a different byte: if it made a new copy, the .bak file would hold the
        // image with 0x42 and the old credits would be lost.
        m.driver()->nvram[0] = 0x43;
        ASSERT_TRUE(m.host->writeRamFile());
        if (c.backup)
            EXPECT_EQ(readBytes(g.path("game.ram.bak")), oldRam);
        EXPECT_EQ(readBytes(g.path("game.ram"))[0], '\x43');
        m.host->setNoSave(true);
        m.host->closeGame();
        // The next run with the same ROM has nothing to say about the ROM's identity.
        Machine again;
        ASSERT_TRUE(again.load(gam));
        const std::vector<std::string> later = again.host->loadWarnings();
        // Saving has stored the identity of the present ROM, so the change is reported once and
        // not at each start. A blank ROM may still have its other warning, which is why one text
        // is looked for and not an empty list.
        EXPECT_FALSE(std::any_of(later.begin(), later.end(), [](const std::string& w) {
            return w.find("are not those the RAM file") != std::string::npos;
        }));
        again.host->setNoSave(true);
        again.host->closeGame();
    }
}
