#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tm1a.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// Loads the game without its report on the standard output; the M1A driver it built, or null.
TM1A* loadM1aGame(MachineHost& h, const std::string& gam)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, gam);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok) << h.lastLoadError();
    return ok ? dynamic_cast<TM1A*>(h.driver()) : nullptr;
}

TEST(M1abLoad, SyntheticGameLoadsAndRunsOneSecond)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("m1a.p1"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/m1aprog.bin"));
    std::string ram(M1A::kRamSize, '\0');
    ram[0x1F80] = 0x5A;
    writeBytes(dir.file("m1a.ram"), ram);
    writeLayout(dir.path(), "m1a.kpw", {}, {}, 96);
    writeBytes(dir.file("m1a.gam"),
               "System M1AB\r\nGame M1a\r\nROM m1a.p1\r\nLayout m1a.kpw\r\nProtocol 2\r\n");

    Machine m;
    MachineHost& h = *m.host;
    TM1A* d = loadM1aGame(h, dir.file("m1a.gam"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), 2000000);
    EXPECT_EQ(h.board.displays.lampCount, 519);
    EXPECT_EQ(h.board.persistence.nvramLength, M1A::kRamSize);
    EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0x5A);
    EXPECT_TRUE(h.mechActive);
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 70);
    ASSERT_NE(h.board.inputs.coinSwitches, nullptr); // coins 0-4 pulse switches 0-4
    EXPECT_EQ(h.board.inputs.coinSwitches[0], 0);
    EXPECT_EQ(h.board.inputs.coinSwitches[4], 4);
    // A layout coin button's pattern reaches the mech's byte with its low nibble reversed.
    ASSERT_TRUE(h.board.inputs.button);
    EXPECT_TRUE(h.board.inputs.button(0x01, 0, 0));
    EXPECT_EQ(h.matrix()[0] & 0x0F, 0x08);
    h.hostMech.clear();
    h.matrix()[0] = 0;
    EXPECT_EQ(h.board.reels.device(), &d->board.z20reels);
    EXPECT_TRUE(h.board.displays.lampRoute);
    EXPECT_TRUE(h.board.displays.alphaChar);

    for (int i = 0; i < 10; ++i)
        h.runSlice(200000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_EQ(h.board.persistence.nvram[0x40], 1); // one boot
    EXPECT_NE(h.board.persistence.nvram[0x10], 0); // NMIs counted
    EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0x5A);
    EXPECT_EQ(h.statusLine(), formatM6809Registers(d->board));

    writeBytes(dir.file("other.gam"), "System M1AB\r\nGame Other\r\nROM m1a.p1\r\n");
    ASSERT_NE(loadM1aGame(h, dir.file("other.gam")), nullptr);
    EXPECT_NE(h.driver(), d);
    EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0);
}

// A DOTROM line is the dot-matrix board's program: the main board's ROM list holds only the ROM
// lines, so its program sits where it belongs, and the dot board runs the DOTROM file.
TEST(M1abLoad, TheDotRomRunsOnTheDotBoardNotInTheMainProgram)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("m1a.p1"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/m1aprog.bin"));
    std::string dot = readBytes(std::string(LOADER_6800_PROGRAMS) + "/m1adotprog.bin");
    ASSERT_FALSE(dot.empty());
    dot.resize(0x10000, '\0'); // a whole ROM, so the program sits at 0
    writeBytes(dir.file("dot.bin"), dot);
    writeLayout(dir.path(), "m1a.kpw", {}, {}, 96);
    writeBytes(dir.file("m1a.gam"), "System M1AB\r\nGame M1a\r\nROM m1a.p1\r\nDOTROM dot.bin\r\nLayout "
                                    "m1a.kpw\r\nProtocol 2\r\n");

    Machine m;
    MachineHost& h = *m.host;
    TM1A* d = loadM1aGame(h, dir.file("m1a.gam"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    ASSERT_EQ(h.romList.size(), 1u);
    EXPECT_TRUE(h.romList[0].ends_with("m1a.p1")) << h.romList[0];
    EXPECT_EQ(d->dot.codeBytes, 0x10000u);

    for (int i = 0; i < 10; ++i)
        h.runSlice(200000);
    EXPECT_EQ(h.board.persistence.nvram[0x40], 1) << "the main program booted from its own ROM";
    EXPECT_NE(h.board.persistence.nvram[0x22], 0) << "the dot board answered the main board";

    // A DOTROM file that is not there is named as the dot board's.
    std::filesystem::remove(dir.file("dot.bin"));
    ASSERT_NE(loadM1aGame(h, dir.file("m1a.gam")), nullptr);
    EXPECT_EQ(h.missingFiles(), std::vector<std::string>{"Dot ROM dot.bin"});
}

#endif

} // namespace
