/*
 * Writes small MPU1 game files into a temporary folder, loads them through the loader and compares
 * what the host was given with the board behind it. Each load fills the host's board hooks and
 * pointers, runSlice then moves the clock on, and the status line and NMI count show how far the
 * program got. The loading tests are built only when LOADER_6800_PROGRAMS names the folder of test
 * programs; the register line test needs no ROM. Game folders are declared before the machine that
 * loads from them, so the machine is destroyed first.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tmpu1.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// The first test asserts that this image is 0x800 bytes long before it loads a game, so a wrong
// program file shows up there and not as a puzzling count later.
std::string mpu1Program()
{
    return readBytes(std::string(LOADER_6800_PROGRAMS) + "/mpu1prog.bin");
}

// A game folder holding the MPU1 test program as its one ROM and a game file with extra lines.
struct Mpu1Game {
    testsupport::TempDir dir;
    // The extra text goes after the ROM line as it stands, so each line passed in has to bring its
    // own CR LF ending.
    explicit Mpu1Game(const std::string& extra = {})
    {
        writeBytes(dir.file("one.p1"), mpu1Program());
        writeBytes(dir.file("one.gam"), "System MPU1\r\nGame One\r\nROM one.p1\r\n" + extra);
    }
    std::string gam() { return dir.file("one.gam"); }
};

TEST(Mpu1Load, SyntheticGameLoadsAndRunsOneSecond)
{
    ASSERT_EQ(mpu1Program().size(), 0x800u);
    Mpu1Game game;
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU1*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), 1000000);
    // The host has to point at the driver's own lamp array: a copy with the same contents would
    // fail this address comparison.
    EXPECT_EQ(h.board.displays.lamps, &d->lamps);
    EXPECT_EQ(h.board.displays.lampCount, 13);
    EXPECT_EQ(h.board.persistence.nvram, nullptr); // the board keeps nothing over power-off
    EXPECT_EQ(h.board.persistence.nvramLength, 0);
    // The hook is asserted before it is called, because an empty one would end the run instead of
    // failing one test.
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 50);
    ASSERT_NE(h.board.inputs.coinSwitches, nullptr); // coins 0-3 pulse switches 8-11
    EXPECT_EQ(h.board.inputs.coinSwitches[0], 8);
    EXPECT_EQ(h.board.inputs.coinSwitches[3], 11);
    // The table goes on past the four coins, and -1 marks an entry with no switch.
    EXPECT_EQ(h.board.inputs.coinSwitches[4], -1);
    EXPECT_FALSE(h.board.reels.device);
    EXPECT_TRUE(h.board.sound.mix || h.board.sound.fill);
    ASSERT_TRUE(h.board.status.debug);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the line
    // starts with this text.
    EXPECT_EQ(h.board.status.debug().rfind("t=0.00s ", 0), 0u) << h.board.status.debug();

    // Ten slices of 100,000 cycles at 1,000,000 cycles a second make exactly one second, which the
    // status line must show as t=1.00s.
    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_NE(line.find("| unmatched mpu1 |"), std::string::npos) << line;
    // The program counts its NMIs, one every 10,000 cycles from 5,000 on.
    EXPECT_EQ(d->nmis, 100u);
    // The program's own counter in RAM must agree with the driver's. The hundredth NMI falls at
    // 5,000 + 99 * 10,000 = 995,000 cycles and the next at 1,005,000, just after the run. A count
    // of 100 still fits in one byte.
    EXPECT_EQ(d->peekByte(0x11), 100);
    EXPECT_EQ(h.statusLine(), formatM6800Registers(d->board));

    // A second load replaces the board; the new one starts from power-on.
    writeBytes(game.dir.file("two.gam"), "System MPU1\r\nGame Two\r\nROM one.p1\r\n");
    ASSERT_TRUE(quietLoad(h, game.dir.file("two.gam"))) << h.lastLoadError();
    auto* second = dynamic_cast<TMPU1*>(h.driver());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(h.gameName(), "Two");
    EXPECT_EQ(second->nmis, 0u);
    // On a new board the NMIs fall at 5,000 and 15,000 cycles, so 20,000 cycles give two. A clock
    // carried over from the first game would upset this.
    h.runSlice(20000);
    EXPECT_EQ(second->nmis, 2u);
}

TEST(Mpu1Load, VariantAndReelValues)
{
    struct Case {
        const char* name;
        std::string extra;
        const char* statusPart; // set name and configuration in the status line
        int reel0;              // position of reel 0 after the load
    };
    // A default reel supplies the expected position wherever the game file sets none or its value
    // is refused, so the table doesn't depend on what that default is.
    const Mpu1EmReel fresh;
    // Set names match by exact case, so M_LNDG counts as unknown, yet the game still loads. REEL 1
    // in the game file is reel 0 of the host. Step 399 is taken over, while 400 is ignored and not
    // clamped to 399.
    const Case cases[] = {
        {"no variant", "", "| unmatched mpu1 |", fresh.pos},
        {"known set", "Variant m_lndg\r\n", "| m_lndg mpu1_lg |", fresh.pos},
        {"capitalised set", "Variant M_LNDG\r\n", "| unmatched mpu1 |", fresh.pos},
        {"reel at its highest step", "REEL 1 399\r\n", "| unmatched mpu1 |", 399},
        {"reel above its highest step", "REEL 1 400\r\n", "| unmatched mpu1 |", fresh.pos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mpu1Game game(c.extra);
        Machine m;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(*m.host, game.gam());
        // The capture ends before the first assertion, since a failing ASSERT leaves the test at
        // once and would leave stderr captured for the tests after it.
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        auto* d = dynamic_cast<TMPU1*>(m.host->driver());
        ASSERT_NE(d, nullptr);
        EXPECT_NE(m.host->board.status.debug().find(c.statusPart), std::string::npos)
            << m.host->board.status.debug();
        EXPECT_EQ(m.host->reelPosition(0), c.reel0);
        // The name is turned into a std::string because comparing two char pointers would compare
        // addresses, not text.
        if (std::string(c.name) == "capitalised set")
            EXPECT_NE(out.find("Variant \"M_LNDG\" is not a known MPU1 set"), std::string::npos) << out;
    }
}

TEST(Mpu1Load, ReelHooksOutsideTheFourReels)
{
    Mpu1Game game;
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
    struct Case {
        int reel, position, steps, draw;
    };
    const Mpu1EmReel fresh;
    // Reels 0 and 3 are the ends of the valid range. Positions count from zero, so a reel has
    // maxPos + 1 steps. Outside the range position and steps fall back to 0, but the draw position
    // is -1, because 0 is a real place on a reel.
    const Case cases[] = {
        {0, fresh.pos, fresh.maxPos + 1, fresh.pos},
        {3, fresh.pos, fresh.maxPos + 1, fresh.pos},
        {4, 0, 0, -1},
        {10, 0, 0, -1},
        {-1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reel);
        EXPECT_EQ(h.reelPosition(c.reel), c.position);
        EXPECT_EQ(h.board.reels.steps(c.reel), c.steps);
        EXPECT_EQ(h.board.reels.drawPosition(c.reel), c.draw);
    }
}

TEST(Mpu1Load, RefusalsLeaveTheRunningGame)
{
    // A missing ROM is reported by name and builds nothing.
    testsupport::TempDir dir;
    // The game file names a ROM that is never written to the folder, so the message has to come
    // from the loader's own look for the file.
    writeBytes(dir.file("none.gam"), "System MPU1\r\nGame None\r\nROM absent.p1\r\n");
    Machine m;
    testing::internal::CaptureStderr();
    loadGame(*m.host, dir.file("none.gam"));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("MISSING FILE: ROM absent.p1"), std::string::npos) << out;

    // The board keeps no state in the process: one machine of an in-process set takes it.
    Mpu1Game game;
    // The argument makes this machine part of an in-process set. The load must succeed there and
    // leave the error text empty.
    Machine inSet(true);
    EXPECT_TRUE(quietLoad(*inSet.host, game.gam())) << inSet.host->lastLoadError();
    EXPECT_EQ(inSet.host->lastLoadError(), "");
    EXPECT_NE(dynamic_cast<TMPU1*>(inSet.host->driver()), nullptr);
}

#endif

TEST(M6800Registers, LineOfAFixedState)
{
    // Formatting needs only the registers and no instruction is run, so the bus functions can be
    // empty.
    struct Fixed6800 : mc6800 {
        uint8_t read(uint16_t) override { return 0; }
        void write(uint16_t, uint8_t) override {}
    } cpu;
    // D is printed as its two bytes, high one first, so 0x1A2B becomes "1A 2B". X and S keep four
    // digits, which is why 0x007F shows its leading zeros, and the condition codes close the line
    // with two.
    cpu.regs.d = 0x1A2B;
    cpu.regs.x = 0x3344;
    cpu.regs.s = 0x007F;
    cpu.regs.cc = 0xD4;
    EXPECT_EQ(formatM6800Registers(cpu), "1A 2B 3344 007F D4");
}

} // namespace
