#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tblackbox20.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

TEST(BlackboxLoad, SyntheticGameLoadsAndRunsOneSecond)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("bb.p1"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/bbprog.bin"));
    // A RAM file longer than the NVRAM: the board's 64 bytes are its last.
    std::string ram(100, '\x11');
    ram.replace(36, 64, std::string(64, '\0'));
    ram[36 + 5] = 0x5A;
    writeBytes(dir.file("bb.ram"), ram);
    writeLayout(dir.path(), "bb.kpw", {{101, 1}, {104, 2}}, {}, 96);
    writeBytes(dir.file("bb.gam"), "System BLACKBOX\r\nGame Box\r\nROM bb.p1\r\nLayout bb.kpw\r\n");

    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, dir.file("bb.gam"));
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TBLACKBOX20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(out.find("  z20 BLACKBOX: ROM 1 file(s), BBNVRam 0 BBReelType 1 BBSoundType 2 BBMotorType 0 "
                       "BBRelayType 0 BBTestRunType 0, reels fitted "),
              std::string::npos)
        << out;
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), 1000000);
    EXPECT_EQ(h.board.displays.lampCount, 90);
    EXPECT_EQ(h.board.persistence.nvram, d->nv.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 64);
    EXPECT_EQ(h.board.persistence.nvram[5], 0x5A); // the RAM file's tail
    EXPECT_EQ(h.board.persistence.nvram[0], 0);
    EXPECT_TRUE(h.mechActive);
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 70);
    EXPECT_EQ(h.board.reels.device(), &d->reels);
    EXPECT_NE(h.board.displays.ledDigits, nullptr);
    EXPECT_FALSE(h.board.status.line); // no register line on this board

    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_EQ(d->mem[0x10], 0xA5); // the program booted
    EXPECT_NEAR(d->mem[0x20] << 8 | d->mem[0x21], 100, 1);
    EXPECT_EQ(h.board.persistence.nvram[5], 0x5A);

    // Board options set through the machine act on the running board; a tag that is no board
    // option changes none of them.
    h.setBlackboxOption(101, 0);
    h.setBlackboxOption(123, 2);
    h.setBlackboxOption(105, 7);
    EXPECT_EQ(d->bbReelType, 0);
    EXPECT_EQ(d->bbTestRunType, 2);
    EXPECT_EQ(d->bbSoundType, 2);
    EXPECT_EQ(d->bbNVRam, 0);

    writeBytes(dir.file("other.gam"), "System BLACKBOX\r\nGame Other\r\nROM bb.p1\r\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, dir.file("other.gam"))) << h.lastLoadError();
    const std::string second = testing::internal::GetCapturedStderr();
    EXPECT_NE(h.driver(), d);
    EXPECT_EQ(h.board.persistence.nvram[5], 0); // a fresh start clears the NVRAM
    // Without a layout the board keeps its own options and the line still shows them.
    EXPECT_NE(second.find("  z20 BLACKBOX: ROM 1 file(s), BBNVRam 0 BBReelType 0 BBSoundType 0"),
              std::string::npos)
        << second;
}

#endif

} // namespace
