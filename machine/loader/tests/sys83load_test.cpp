/*
 * Writes a small game to a temporary folder, loads it through loadGame, checks how the host is
 * wired to its TSYS83_20 driver and runs it for one second. A second game is then loaded on the
 * same host to show that the driver and the RAM contents are replaced. The test is compiled only
 * when LOADER_6800_PROGRAMS names the folder holding the ROM program.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tsys83_20.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

TEST(Sys83Load, SyntheticGameLoadsAndRunsOneSecond)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("s83.p1"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/sys83prog.bin"));
    std::string ram(TSYS83_20::kRamSize, '\0');
    // A marker in the RAM file, which shares the game file's stem: it must be there after loading
    // and after the run, and read 0 once other.gam, which has no RAM file, is loaded.
    ram[0x700] = 0x5A;
    writeBytes(dir.file("s83.ram"), ram);
    writeLayout(dir.path(), "s83.kpw", {}, {}, 96);
    writeBytes(dir.file("s83.gam"), "System SYS83\r\nGame Sys\r\nROM s83.p1\r\nLayout s83.kpw\r\n");

    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, dir.file("s83.gam"));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TSYS83_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), 1000000);
    EXPECT_EQ(h.board.displays.lampCount, 138);
    EXPECT_EQ(h.board.persistence.nvram, d->ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, TSYS83_20::kRamSize);
    EXPECT_EQ(h.board.persistence.nvram[0x700], 0x5A);
    EXPECT_TRUE(h.mechActive);
    EXPECT_EQ(h.hostMech.position, 3);
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 70);
    EXPECT_EQ(h.board.reels.device(), &d->reels);
    EXPECT_TRUE(h.board.displays.alphaChar);
    EXPECT_FALSE(h.board.status.line);

    // Ten slices of 100000 make 1000000, one second at the clock rate checked above, hence t=1.00s
    // below.
    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_NE(line.find("| alpha '                ' bytes=0 |"), std::string::npos) << line;
    EXPECT_EQ(h.board.persistence.nvram[0x10], 0xA5);
    // A 16-bit count, high byte first: 0x00 and 0x64 give 100, and one either way passes.
    EXPECT_NEAR(h.board.persistence.nvram[0x20] << 8 | h.board.persistence.nvram[0x21], 100, 1);
    EXPECT_EQ(d->timerResets, 0u); // the program kept the watchdog fed
    EXPECT_EQ(h.board.persistence.nvram[0x700], 0x5A);

    writeBytes(dir.file("other.gam"), "System SYS83\r\nGame Other\r\nROM s83.p1\r\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, dir.file("other.gam"))) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(h.driver(), d);
    EXPECT_EQ(h.board.persistence.nvram[0x700], 0);
}

#endif

} // namespace
