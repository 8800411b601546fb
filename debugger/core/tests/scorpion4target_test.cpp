// The SCORPION4 debug targets: the 68307 board in slot 0 (its register table with the module base,
// a memory view that changes no device, a reset that keeps the run state) and the Adder4 in slot
// 1, or without it the display board.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tscorpion4.h"

namespace {

std::vector<uint8_t> sc4DebugProgram(const char* name)
{
#ifdef DEBUGGER_SC4_PROGRAMS
    std::ifstream in(std::string(DEBUGGER_SC4_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

void writeSc4Debug(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int registerIndex(int slot, const std::string& name)
{
    const debugger::RegisterInfo* table = debugger::registerTable(slot);
    for (int i = 0; i < debugger::registerCount(slot); ++i)
        if (name == table[i].name)
            return i;
    return -1;
}

} // namespace

TEST(Scorpion4Target, BothSlotsRegistersViewsAndAResetThatKeepsTheRunState)
{
    const std::vector<uint8_t> prog = sc4DebugProgram("sc4prog.bin");
    const std::vector<uint8_t> video = sc4DebugProgram("adder4prog.bin");
    if (prog.empty() || video.empty()) {
        if (testsupport::underCi())
            FAIL() << "the SCORPION4 test programs were not built";
        GTEST_SKIP() << "the SCORPION4 test programs were not built";
    }
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    testsupport::TempDir dir;
    std::vector<uint8_t> odd, even;
    for (size_t i = 0; i < prog.size(); ++i)
        (i & 1 ? odd : even).push_back(prog[i]);
    writeSc4Debug(dir.file("p1.bin"), odd);
    writeSc4Debug(dir.file("p2.bin"), even);
    writeSc4Debug(dir.file("vid.bin"), video);
    std::vector<std::string> roms{dir.file("p1.bin"), dir.file("p2.bin")};
    TSCORPION4 d(dir.path() + "/game.", dir.path(), &roms, table);
    Scorpion4Options o;
    o.videoRoms = {dir.file("vid.bin")};
    configureScorpion4(d, o);
    d.load_intelhex();
    d.hard_reset();
    while (d.runCycles < 100000)
        d.step();

    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 16);
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 101);
    EXPECT_EQ(d.board.adder4->dbgGate, debugger::gate()) << "the Adder4 asks the gate itself";

    const int mbar0 = registerIndex(0, "M68340MBAR"), mbar1 = registerIndex(1, "M68340MBAR");
    ASSERT_GE(mbar0, 0);
    ASSERT_GE(mbar1, 0);
    EXPECT_EQ(debugger::getRegister(0, mbar0), 0x00F00000u);
    EXPECT_EQ(debugger::getRegister(1, mbar1), 0x00FFF000u);
    const int d0 = registerIndex(0, "M68340D0");
    ASSERT_GE(d0, 0);
    debugger::setRegister(0, d0, 0x12345678u);
    EXPECT_EQ(d.board.m68k_cpu.dr[0], 0x12345678u);

    // Views: RAM and ROM of the main board, nothing past them; the strobe acknowledge is not read.
    d.board.ram[0x200] = 0x5A;
    EXPECT_EQ(debugger::readMemory(0, 0x400200), 0x5A);
    EXPECT_EQ(debugger::readMemory(0, 0x400), prog[0x400]);
    d.board.z20MuxPending = 1;
    EXPECT_EQ(debugger::readMemory(0, 0x410290), -1);
    EXPECT_EQ(d.board.z20MuxPending, 1);
    debugger::writeMemory(0, 0x400201, 0x66);
    EXPECT_EQ(d.board.ram[0x201], 0x66);
    // The Adder4's RAM and video memory; the latch read is not counted.
    d.board.adder4->ram[0x10] = 0x77;
    EXPECT_EQ(debugger::readMemory(1, 0x400010), 0x77);
    const uint32_t latchReads = d.board.adder4->latchReads;
    EXPECT_EQ(debugger::readMemory(1, 0xC00000), d.board.adder4->latch);
    EXPECT_EQ(d.board.adder4->latchReads, latchReads);

    // A slot-0 reset keeps the run state.
    d.state = 10;
    debugger::resetCpu(0);
    EXPECT_EQ(d.state, 10);
    EXPECT_EQ(d.z20ResetType, 3);
    EXPECT_EQ(d.board.m68k_cpu.pc, 0x400u);
    debugger::reset();

    // Without the Adder4 the display board takes slot 1.
    d.board.adder4.reset();
    const std::vector<uint8_t> dm(0xC000, 0x12);
    d.board.dm01.loadRomImages({dm});
    ASSERT_TRUE(debugger::attachDriver(&d));
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 8);
    EXPECT_EQ(debugger::readMemory(1, 0x8000), 0x12);
    debugger::reset();
    d.board.dm01.dbgGate = nullptr;
}
