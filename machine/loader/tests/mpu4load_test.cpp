#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tmpu4.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

// The MPU4 game of the tests: our own 6809 program, a layout made here, a RAM file.
TEST(Mpu4Load, SyntheticGameLoadsAndRuns)
{
    testsupport::TempDir dir;
    const std::string rom = readBytes(LOADER_MPU4_ROM);
    ASSERT_EQ(rom.size(), 16384u);
    writeBytes(dir.file("synth.p1"), rom);
    writeLayout(dir.path(), "synth.kpw", {{6, 1}, {7, 2}, {31, 40}}, {14});
    std::string ram(2048, '\0');
    ram[0x10] = 5;
    writeBytes(dir.file("synth.ram"), ram);
    writeBytes(dir.file("synth.gam"),
               "System MPU4\r\nGame Synth\r\nROM synth.p1\r\nLayout synth.kpw\r\nProtocol 2\r\n");

    Machine m;
    testing::internal::CaptureStdout();
    const bool ok = loadGame(*m.host, dir.file("synth.gam"));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << m.host->lastLoadError();
    MachineHost& h = *m.host;
    auto* d = dynamic_cast<TMPU4_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.clockRate(), 1720000);
    EXPECT_NE(out.find("  z20 MPU4 tags: Reel 1 Hopper 2"), std::string::npos) << out;
    EXPECT_NE(out.find("Protocol 2"), std::string::npos) << out;
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.keySwitch[0], 40);
    EXPECT_TRUE(h.board.run.step);
    EXPECT_TRUE(h.board.reels.steps);
    EXPECT_TRUE(h.board.displays.lampRoute);
    EXPECT_TRUE(h.board.status.line);
    ASSERT_TRUE(h.board.reels.device);
    EXPECT_NE(h.board.reels.device(), nullptr);
    ASSERT_TRUE(h.board.status.debug);
    EXPECT_EQ(h.board.status.debug().rfind("t=", 0), 0u) << h.board.status.debug();
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 90); // the board's 120 ms coin pulse less the bit's 30 ms lead
    ASSERT_NE(h.board.persistence.nvram, nullptr);
    EXPECT_EQ(h.board.persistence.nvramLength, 2048);
    EXPECT_EQ(h.board.persistence.nvram[0x10], 5); // from the RAM file, before the program ran
    EXPECT_EQ(h.ramPath, dir.file("synth.ram"));
    // A coin goes through the board's coin mech into switch byte 5.
    ASSERT_TRUE(h.board.inputs.coinInsert);
    EXPECT_TRUE(h.board.inputs.coinInsert(0));
    EXPECT_NE(h.matrix()[5], 0);
    h.runSlice(1720 * 300);
    EXPECT_EQ(h.matrix()[5], 0);
    EXPECT_EQ(h.reelSteps(0), 200); // the layout's reel reached the board's reel bank
    EXPECT_EQ(h.reelSteps(1), 0);
    h.runSlice(20000);
    EXPECT_EQ(h.board.persistence.nvram[0x10], 6); // the program counted its power-on
    EXPECT_NE(h.board.persistence.nvram[0x11], 0);

    // A second game replaces the first; the first game's settings go into its own file.
    h.setPersistent(true);
    writeBytes(dir.file("second.gam"), "System MPU4\r\nGame Second\r\nROM synth.p1\r\n");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadGame(h, dir.file("second.gam"))) << h.lastLoadError();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(h.driver(), nullptr);
    EXPECT_EQ(h.gameName(), "Second");
    EXPECT_NE(readBytes(dir.file("synth.gam")).find("Played 1\r\n"), std::string::npos);
    EXPECT_EQ(readBytes(dir.file("second.gam")), "System MPU4\r\nGame Second\r\nROM synth.p1\r\n");
    EXPECT_EQ(h.ramPath, dir.file("second.ram"));
    h.runSlice(20000);
    EXPECT_EQ(h.board.persistence.nvram[0x10], 1); // a fresh NVRAM: the first power-on
}

} // namespace
