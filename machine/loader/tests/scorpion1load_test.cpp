/*
 * Loads a made-up SCORPION1 game from a temporary folder, checks what the load wired into the
 * host, runs it for one second and then loads a second game over it in the same host. A separate
 * test formats a fixed 6809 register state, the same text that the status line shows for this
 * board. Both are built only when LOADER_6800_PROGRAMS names the folder of the test programs.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tscorpion1.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

TEST(Scorpion1Load, SyntheticGameLoadsAndRunsOneSecond)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("sc1.p1"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/sc1prog.bin"));
    std::string ram(TSCORPION1_20::kRamSize, '\0');
    // This byte follows the RAM file through the test: it must be there after the load and after
    // the run, and be 0 once a game without a RAM file is loaded.
    ram[0x1F00] = 0x5A;
    writeBytes(dir.file("sc1.ram"), ram);
    // Tag 83 = 1: the test program is stored plain.
    writeLayout(dir.path(), "sc1.kpw", {{83, 1}}, {}, 96);
    writeBytes(dir.file("sc1.gam"),
               "System SCORPION1\r\nGame Sc1\r\nROM sc1.p1\r\nLayout sc1.kpw\r\nProtocol 3\r\n");

    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, dir.file("sc1.gam"));
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TSCORPION1_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(d->protocol, 3);
    EXPECT_EQ(d->encryption, 1);
    EXPECT_EQ(d->dm01.switchTag, 255); // tag 52 absent
    EXPECT_EQ(h.clockRate(), 1000000);
    EXPECT_EQ(h.board.displays.lampCount, 261);
    EXPECT_EQ(h.board.persistence.nvram, d->ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, TSCORPION1_20::kRamSize);
    EXPECT_EQ(h.board.persistence.nvram[0x1F00], 0x5A);
    EXPECT_TRUE(h.mechActive);
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 70);
    EXPECT_EQ(h.board.reels.device(), &d->reels);
    EXPECT_TRUE(h.board.displays.lampRoute);
    EXPECT_TRUE(h.board.displays.alphaChar);
    EXPECT_FALSE(h.board.displays.dotMatrix); // no display board without SLAVEROM files

    // Ten slices of 100000 cycles at a clock of 1000000 make the one second that the debug line
    // reports.
    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_EQ(h.board.persistence.nvram[0x40], 1); // one boot
    // The program's counter is stored high byte first, so 977 is 3 and 209. The margin of 3 allows
    // for where the second starts and ends.
    EXPECT_NEAR(h.board.persistence.nvram[0x10] * 256 + h.board.persistence.nvram[0x11], 977, 3);
    EXPECT_EQ(h.board.persistence.nvram[0x1F00], 0x5A);
    EXPECT_EQ(h.statusLine(), formatM6809Registers(d->board));
    EXPECT_NE(h.statusLine().find("\nU="), std::string::npos);

    writeBytes(dir.file("other.gam"), "System SCORPION1\r\nGame Other\r\nROM sc1.p1\r\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, dir.file("other.gam"))) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(h.driver(), d);
    EXPECT_EQ(h.board.persistence.nvram[0x1F00], 0);
}

TEST(M6809Registers, DumpOfAFixedState)
{
    // The CPU class needs a bus to be created, but no instruction is run here, so the stubs only
    // have to exist.
    struct FixedCpu : mc6809 {
        uint8_t read(uint16_t) override { return 0; }
        void write(uint16_t, uint8_t) override {}
    } cpu;
    cpu.pc = 0xC123;
    // A and B are the high and low halves of this one register: 0x1A2B prints as A=1A and B=2B.
    cpu.dd = 0x1A2B;
    cpu.x = 0x3344;
    cpu.y = 0x5566;
    cpu.u = 0x7788;
    cpu.s = 0x99AA;
    cpu.dp = 0x0B;
    cpu.cc = 0xD0;
    EXPECT_EQ(formatM6809Registers(cpu),
              "PC=C123  A=1A B=2B (D=1A2B)  X=3344 Y=5566\nU=7788 S=99AA  DP=0B  CC=D0");
}

#endif

} // namespace
