/*
 * Loads MPU3 games from a temporary folder and follows three paths between host and board: NVRAM
 * that comes from a RAM file and is shared with the running program, DIP banks changed after the
 * load, and triac outputs that start relay sounds. Each test writes its files first, loads, takes
 * the driver from the host and then compares the two sides. The sound test also has to set its
 * environment before anything asks for the settings path. The tests are built only when
 * LOADER_6800_PROGRAMS is defined.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/mpu3.h"
#include "machine/loader/branches.h"
#include "machine/loader/loadgame.h"

#include "base/testsupport/scopedenv.h"
#include "machine/host/settingsstore.h"
#include "sound/core/cabineteffects.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// The MPU3 test program's game: its 16 KB ROM, a RAM file and, when tags are given, a layout.
struct Mpu3Game {
    testsupport::TempDir dir;
    explicit Mpu3Game(const std::vector<std::pair<int, int>>* tags = nullptr)
    {
        writeBytes(dir.file("three.p1"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/mpu3prog.bin"));
        // The RAM image has the full NVRAM size and is zero except for one mark at 0x300. Finding
        // the mark later proves that the file was loaded, and that the program left that byte
        // alone.
        std::string ram(TMPU3::kNvramSize, '\0');
        ram[0x300] = 0x5A;
        writeBytes(dir.file("three.ram"), ram);
        std::string gam = "System MPU3\r\nGame Three\r\nROM three.p1\r\n";
        if (tags) {
            writeLayout(dir.path(), "three.kpw", *tags, {}, 96);
            gam += "Layout three.kpw\r\n";
        }
        writeBytes(dir.file("three.gam"), gam);
    }
    std::string gam() { return dir.file("three.gam"); }
};

TEST(Mpu3Load, SyntheticGameLoadsAndRunsOneSecond)
{
    const std::vector<std::pair<int, int>> tags = {{7, 1}};
    Mpu3Game game(&tags);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU3*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), 1000000);
    EXPECT_EQ(h.board.displays.lamps, &d->board.lamps);
    EXPECT_EQ(h.board.displays.lampCount, 96);
    // The host points at the start of the board's memory, so an NVRAM index is also an index into
    // that memory and the program's writes show here without a copy step.
    EXPECT_EQ(h.board.persistence.nvram, d->board.memory.data());
    EXPECT_EQ(h.board.persistence.nvramLength, TMPU3::kNvramSize);
    EXPECT_EQ(h.board.persistence.nvram[0x300], 0x5A); // from the RAM file
    EXPECT_EQ(d->board.reels.optoFreeze, 0);           // tag 6 absent
    EXPECT_TRUE(h.mechActive);
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 70);
    ASSERT_TRUE(h.board.reels.device);
    EXPECT_EQ(h.board.reels.device(), &d->board.reels);
    EXPECT_NE(h.board.displays.ledDigits, nullptr);
    EXPECT_TRUE(h.board.displays.alphaChar);
    // Setting the value on the board after the load shows that the host reads it live. It goes
    // back to 0 so the run below starts from an unchanged board.
    d->board.alpha.brightness = 12;
    EXPECT_EQ(h.alphaBrightness(), 12);
    d->board.alpha.brightness = 0;
    EXPECT_TRUE(h.board.sound.mix || h.board.sound.fill);

    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_EQ(h.board.persistence.nvram[0x10], 0xA5); // the program booted
    // The program keeps a 16-bit count with the high byte first: 0x03 and 0xE8 give 3 * 256 + 232
    // = 1000. That is about one count a millisecond, and the margin of 2 allows for startup and
    // the end of the last slice.
    EXPECT_NEAR(h.board.persistence.nvram[0x20] << 8 | h.board.persistence.nvram[0x21], 1000, 2);
    EXPECT_EQ(h.board.persistence.nvram[0x300], 0x5A);
    EXPECT_EQ(h.statusLine(), formatM6800Registers(d->board));

    // A second load replaces the board; the first game's NVRAM went to its RAM file.
    h.setPersistent(true);
    // The new game shares the folder but not the file name, so three.ram is not its RAM file and
    // the mark at 0x300 must not appear.
    writeBytes(game.dir.file("other.gam"), "System MPU3\r\nGame Other\r\nROM three.p1\r\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, game.dir.file("other.gam"))) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(h.driver(), d);
    EXPECT_EQ(h.board.persistence.nvram[0x300], 0); // no RAM file: a fresh start clears the NVRAM
}

TEST(Mpu3Load, ChangedDipBanksReachTheBoardsCopies)
{
    installGameLoader(); // the machine's DIP operations reach the loader
    Mpu3Game game;
    // This replaces the game file written by the fixture, adding a DIP line for bank 1.
    writeBytes(game.dir.file("three.gam"), "System MPU3\r\nGame Three\r\nROM three.p1\r\nDIP 1 11000000\r\n");
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU3*>(h.driver());
    ASSERT_NE(d, nullptr);
    // The first digit of the DIP line is bit 0, so 11000000 sets bits 0 and 1, which is 0x03 and
    // not 0xC0.
    EXPECT_EQ(d->board.dip1, 0x03);
    EXPECT_TRUE(h.readsDipBank(1));
    EXPECT_TRUE(h.readsDipBank(2));
    // The two values are complements of each other, so swapped banks or one value written to both
    // would be noticed.
    h.setDipBank(1, 0x5A);
    h.setDipBank(2, 0xA5);
    EXPECT_EQ(d->board.dip1, 0x5A);
    EXPECT_EQ(d->board.dip2, 0xA5);
}

// The board's triac outputs play the relay sounds the game's layout gives them, from the
// samples beside the game.
TEST(Mpu3Load, ATriacTurningOnAndOffPlaysTheGamesRelaySounds)
{
    testsupport::ScopedEnv env;
    // Both variables are removed so that values from the shell running the tests can't change
    // which sounds are loaded or played.
    env.unset("TAMB_FX");
    env.unset("TAMB_ZID_DIR");
    testsupport::TempDir data; // no settings stored: every effect group is on
    env.set("VORN_USER_DATA_DIR", data.path());
    // The settings path is fixed at first use. If something in this process asked for it earlier,
    // the new folder would have no effect and stored settings could switch effects off, so the
    // test stops here.
    ASSERT_EQ(vorn::settingsFilePath().rfind(data.path(), 0), 0u)
        << "the settings file was fixed before this test: " << vorn::settingsFilePath();
    Mpu3Game game;
    // Tag 106 holds the relay's on and off sounds, numbered from one: 14 and 15 are entries 13 and
    // 14 of the sample table, the indexes expected in the steps below.
    writeLayout(game.dir.path(), "three.kpw", {}, {}, 96, {{106, {14, 15}}});
    writeWav(game.dir.file("RelayOn.wav"), 1600);
    writeWav(game.dir.file("RelayOff.wav"), 800);
    writeBytes(game.gam(), "System MPU3\r\nGame Three\r\nROM three.p1\r\nLayout three.kpw\r\n");
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU3*>(h.driver());
    ASSERT_NE(d, nullptr);
    Z20CabinetEffects* fx = h.cabinetEffects();
    ASSERT_NE(fx, nullptr);
    // The board must use the host's own effects object, otherwise its triac writes would start
    // sounds in a manager this test doesn't look at.
    ASSERT_EQ(d->board.fx, fx);
    Z20SoundManager& sm = *fx->sm;
    // Port B of the triac PIA: all outputs, then its data register.
    d->board.write(0x9003, 0x00);
    // With control bit 2 clear, 0x9002 reaches the direction register, and 0xFF makes all eight
    // pins outputs. The 0x04 that follows sets the bit, so later writes there reach the outputs.
    // Without it, the steps below would only change pin directions.
    d->board.write(0x9002, 0xFF);
    d->board.write(0x9003, 0x04);
    struct Step {
        const char* name;
        std::uint8_t triacs;
        int sample;
    };
    // The order matters: a sound starts on a change of the output, so triac 0 must have been
    // switched on before switching it off can play anything.
    const Step steps[] = {{"triac 0 on", 0x01, 13}, {"triac 0 off", 0x00, 14}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        d->board.write(0x9002, s.triacs);
        // The voice is fetched again in each step, because both sounds use the same slot and the
        // second may be given another voice.
        const Z20SoundManager::Voice* v = sm.fxSlot[24][0].v;
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->state, 3);
        // Comparing addresses tells which table entry is playing, even if two samples held the
        // same data.
        EXPECT_EQ(v->src, &sm.fxSamples[static_cast<std::size_t>(s.sample)]);
    }
}

#endif

} // namespace
