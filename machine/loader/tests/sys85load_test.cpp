/*
 * Loads a synthetic game through loadGame, checks the host's view of the TSYS85_20 driver (RAM,
 * lamps, reels and two alpha displays), runs it for one second and then loads another game on the
 * same host. The loader's stderr output is kept from both loads, because it is where the value of
 * layout tag 159 can be seen. The test exists only when LOADER_6800_PROGRAMS is defined.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tsys85.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

TEST(Sys85Load, SyntheticGameLoadsAndRunsOneSecond)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("s85.p1"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/sys85prog.bin"));
    std::string ram(TSYS85_20::kRamSize, '\0');
    ram[0x1F80] = 0x5A;
    writeBytes(dir.file("s85.ram"), ram);
    // Tag 159 is set to 1 here and must come back in the loader's printed line; other.gam below
    // names no layout, so the same line must then say 0.
    writeLayout(dir.path(), "s85.kpw", {{159, 1}}, {}, 96);
    writeBytes(dir.file("s85.gam"), "System SYS85\r\nGame S85\r\nROM s85.p1\r\nLayout s85.kpw\r\n");

    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, dir.file("s85.gam"));
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TSYS85_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(out.find("  z20 System 85: SYS85Irq(159) 1\n"), std::string::npos) << out;
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), 1000000);
    EXPECT_EQ(h.board.displays.lampCount, 261);
    EXPECT_EQ(h.board.persistence.nvram, d->ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, TSYS85_20::kRamSize);
    EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0x5A);
    EXPECT_TRUE(h.mechActive);
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 70);
    EXPECT_EQ(h.board.reels.device(), &d->reels);
    EXPECT_TRUE(h.board.displays.alphaChar);
    // Both displays, each with its own brightness; the second shows as display 1.
    EXPECT_EQ(h.alphaDisplayCount(), 2);
    // The two brightness values differ so that a mix-up between the displays would show.
    d->alpha.bright = 9;
    d->alpha2.brightness = 17;
    d->alpha2.shown[3] = 'Q';
    EXPECT_EQ(h.alphaBrightnessOf(0), 9);
    EXPECT_EQ(h.alphaBrightnessOf(1), 17);
    EXPECT_EQ(h.alphaCharOf(1, 3), 'Q');
    // Clears the character planted for the check before the program runs.
    d->alpha2.shown[3] = 0;

    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_EQ(h.board.persistence.nvram[0x40], 1); // one boot
    // High byte times 256 plus low byte: 3 * 256 + 209 is 977, and 974 to 980 passes.
    EXPECT_NEAR(h.board.persistence.nvram[0x10] * 256 + h.board.persistence.nvram[0x11], 977, 3);
    EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0x5A);
    EXPECT_EQ(h.statusLine(), formatM6809Registers(d->board));

    writeBytes(dir.file("other.gam"), "System SYS85\r\nGame Other\r\nROM s85.p1\r\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, dir.file("other.gam"))) << h.lastLoadError();
    const std::string second = testing::internal::GetCapturedStderr();
    EXPECT_NE(h.driver(), d);
    // The ROM is the same but there is no other.ram, so a marker still present would have leaked
    // from the first game.
    EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0);
    EXPECT_NE(second.find("  z20 System 85: SYS85Irq(159) 0\n"), std::string::npos) << second;
}

#endif

} // namespace
