// The ASTRASYSA1 debug target: the 68340's register table with the module base, and a memory view
// of ROM and RAM that leaves the FPGA as it is.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tsysa1.h"

// Boots a 68340 program image in a complete driver, then reads registers and memory through the
// debugger and compares them with the driver's fields. To show that the view has no side effects,
// the test records the FPGA and sound chip state before reading their addresses and compares it
// afterwards.
TEST(Sysa1Target, RegistersAndAViewThatChangesNoFpgaState)
{
    std::vector<uint8_t> image;
#ifdef DEBUGGER_SYSA1_PROGRAM
    std::ifstream in(DEBUGGER_SYSA1_PROGRAM, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#endif
    if (image.empty()) {
        if (testsupport::underCi())
            FAIL() << "sysa1prog.bin was not built";
        GTEST_SKIP() << "sysa1prog.bin was not built";
    }
    // Padding makes sure that the byte at 0x10000 exists before it is set. An image longer than
    // 0x12000 bytes would be cut to that size.
    image.resize(0x12000, 0);
    image[0x10000] = 1; // the panel part
    testsupport::TempDir dir;
    std::ofstream(dir.file("p.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::vector<std::string> roms{dir.file("p.bin")};
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    TSYSA1 d(dir.path() + "/game.", dir.path(), &roms, table);
    d.load_intelhex();
    d.hard_reset();
    d.switchMatrix()[2] = 0x08;
    while (d.cycles64 < 20000)
        d.frameStep();

    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 37);
    const int n = debugger::registerCount(0);
    const debugger::RegisterInfo* regs = debugger::registerTable(0);
    // -1 stands for a name not found; the ASSERT_GE checks stop the test before such an index is
    // used.
    int mbar = -1, d0 = -1;
    for (int i = 0; i < n; ++i) {
        if (std::string(regs[i].name) == "M68340MBAR")
            mbar = i;
        if (std::string(regs[i].name) == "M68340D0")
            d0 = i;
    }
    ASSERT_GE(mbar, 0);
    ASSERT_GE(d0, 0);
    EXPECT_EQ(debugger::getRegister(0, mbar), 0x00FFF000u);
    debugger::setRegister(0, d0, 0xCAFEF00Du);
    EXPECT_EQ(d.board.m68k_cpu.dr[0], 0xCAFEF00Du);

    // RAM starts at 0x900000 in the view, so 0x901234 is ram[0x1234].
    d.board.ram[0x1234] = 0x5A;
    EXPECT_EQ(debugger::readMemory(0, 0x901234), 0x5A);
    EXPECT_EQ(debugger::readMemory(0, 0x400), image[0x400]);
    // The FPGA's coin routing, lamp-frame port and the sound chip are out of the view.
    const uint8_t routed = d.routedCoin;
    // A known marker stands in the field during the reads, so a read that routed a coin would
    // replace it. The saved value is put back before the peek check below.
    d.routedCoin = 0x33;
    // The boot run may already have raised these counters, so they are compared with their values
    // from before the reads and not with 0.
    const uint32_t unmapped = d.unmappedReads, ymz = d.ymzReads;
    EXPECT_EQ(debugger::readMemory(0, 0xA00022), -1);
    EXPECT_EQ(debugger::readMemory(0, 0xA00099), -1);
    EXPECT_EQ(debugger::readMemory(0, 0xB00001), -1);
    EXPECT_EQ(d.routedCoin, 0x33);
    EXPECT_EQ(d.unmappedReads, unmapped);
    EXPECT_EQ(d.ymzReads, ymz);
    d.routedCoin = routed;
    // The driver's peek leaves the FPGA alone too.
    EXPECT_EQ(d.peekByte(0xA00022), 0xFF);
    EXPECT_EQ(d.routedCoin, routed);
    debugger::writeMemory(0, 0x901235, 0x66);
    EXPECT_EQ(d.board.ram[0x1235], 0x66);
    EXPECT_EQ(debugger::memorySize(0, 0), uint64_t{1} << 32);
    debugger::reset();
}
