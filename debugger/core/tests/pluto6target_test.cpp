// The PLUTO6 debug target: the ColdFire's register table and the memory view's cases: the module
// registers, the card and the FPGA read -1 and change nothing; the internal SRAM, the battery RAM
// (mirrored), the DRAM and the boot ROM (mirrored) read their bytes; writes are the processor's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tpluto6.h"

TEST(Pluto6Target, RegistersAndTheMemoryViewsCases)
{
    std::string text;
#ifdef DEBUGGER_PLUTO6_PROGRAM
    std::ifstream in(DEBUGGER_PLUTO6_PROGRAM, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#endif
    if (text.empty()) {
        if (testsupport::underCi())
            FAIL() << "pluto6prog.s19 was not built";
        GTEST_SKIP() << "pluto6prog.s19 was not built";
    }
    testsupport::TempDir dir;
    std::ofstream(dir.file("p.s19"), std::ios::binary) << text;
    std::vector<std::string> roms{dir.file("p.s19")};
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    TPluto6 d(dir.path() + "/game.", dir.path(), &roms, table);
    d.board.ata.disk.assign(4 * 512, 0x3C);
    d.load_intelhex();
    d.hard_reset();
    while (d.board.cycles64 < 20000)
        d.step();

    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 26);
    const int n = debugger::registerCount(0);
    const debugger::RegisterInfo* regs = debugger::registerTable(0);
    int pc = -1;
    for (int i = 0; i < n; ++i)
        if (std::string(regs[i].name) == "MCF5206ePC")
            pc = i;
    ASSERT_GE(pc, 0);
    EXPECT_EQ(debugger::getRegister(0, pc), d.board.m68k_cpu.pc);

    PLUTO6& b = d.board;
    b.sram[0x1234] = 0x5A;
    b.dram[0x10] = 0x6B;
    b.mcf5206e::sram[0x10] = 0x77;
    b.fpga[0x1803] = 0x12;
    // A read command in progress: the view must not take its data.
    b.ata.write8(4, 1);
    b.ata.write8(14, 0x20);
    const int32_t pos = b.ata.bufPos;
    struct Case {
        const char* what;
        uint32_t address;
        int expect;
    };
    const Case cases[] = {
        {"ROM", 0x400, b.rom[0x400]},      {"ROM mirrored", 0x80400, b.rom[0x400]},
        {"battery RAM", 0x10001234, 0x5A}, {"battery RAM mirrored", 0x10041234, 0x5A},
        {"DRAM", 0x60000010, 0x6B},        {"the module registers", 0x50000036, -1},
        {"the card", 0x12000000, -1},      {"the FPGA", 0x20001803, -1},
        {"a hole", 0x32000000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debugger::readMemory(0, c.address), c.expect) << c.what;
    EXPECT_EQ(b.ata.bufPos, pos) << "the card's data are not consumed";
    b.rambarBase = 0x30000000;
    b.rambarValid = 1;
    EXPECT_EQ(debugger::readMemory(0, 0x30000010), 0x77);
    debugger::writeMemory(0, 0x10001235, 0x66);
    EXPECT_EQ(b.sram[0x1235], 0x66);
    EXPECT_EQ(debugger::memorySize(0, 0), uint64_t{1} << 32);
    debugger::reset();
}
