// The SCORPION5 debug target: the ColdFire's register table, and the memory view's cases: the
// module register area and the devices read -1 and change nothing, the internal SRAM, ROM and
// RAM read their bytes; writes are the processor's own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tscorpion5.h"

// Boots a ColdFire program image in a complete driver until at least 20000 cycles have run, then
// inspects the machine through the debugger's slot 0 calls and compares each answer with the
// driver's own fields. The image goes through a temporary file because the driver takes its ROMs
// as a list of paths. The RAM, SRAM and tick values are planted only after the last step, so the
// running program cannot overwrite them before they are checked.
TEST(Scorpion5Target, RegistersAndTheMemoryViewsCases)
{
    std::vector<uint8_t> image;
#ifdef DEBUGGER_SCORPION5_PROGRAM
    std::ifstream in(DEBUGGER_SCORPION5_PROGRAM, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#endif
    // The image is empty both when the macro is undefined and when the file cannot be read. Either
    // way the test returns here: as a failure under CI, as a skip elsewhere.
    if (image.empty()) {
        if (testsupport::underCi())
            FAIL() << "scorpion5prog.bin was not built";
        GTEST_SKIP() << "scorpion5prog.bin was not built";
    }
    testsupport::TempDir dir;
    std::ofstream(dir.file("p.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::vector<std::string> roms{dir.file("p.bin")};
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    TSCORPION5_20 d(dir.path() + "/game.", dir.path(), &roms, table);
    d.board.ygvSize = {64, 48, 64, 48};
    d.load_intelhex();
    d.hard_reset();
    while (d.runCycles < 20000)
        d.step();

    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 26);
    const int n = debugger::registerCount(0);
    const debugger::RegisterInfo* regs = debugger::registerTable(0);
    // A name that is not in the table leaves its index at -1, which the two ASSERT_GE checks catch
    // before it is used.
    int d0 = -1, pc = -1;
    for (int i = 0; i < n; ++i) {
        if (std::string(regs[i].name) == "MCF5206eD0")
            d0 = i;
        if (std::string(regs[i].name) == "MCF5206ePC")
            pc = i;
        EXPECT_NE(std::string(regs[i].name), "MCF5206eMBAR") << "no module base getter on this board";
        EXPECT_NE(std::string(regs[i].name), "MCF5206eUSP");
    }
    ASSERT_GE(d0, 0);
    ASSERT_GE(pc, 0);
    EXPECT_EQ(debugger::getRegister(0, pc), d.board.m68k_cpu.pc);
    debugger::setRegister(0, d0, 0xCAFEF00Du);
    EXPECT_EQ(d.board.m68k_cpu.dr[0], 0xCAFEF00Du);

    d.board.ram[0x1234] = 0x5A;
    d.board.sram[0x10] = 0x77;
    // Nonzero on purpose, so that a read below which cleared the tick would show.
    d.board.tick = 1;
    struct Case {
        const char* what;
        uint32_t address;
        int expect;
    };
    // RAM sits at 0x02000000 in the view, so 0x02001234 is ram[0x1234]; ROM starts at 0, so its
    // row expects the image's own byte.
    const Case cases[] = {
        {"ROM", 0x400, image[0x400]},
        {"RAM", 0x02001234, 0x5A},
        {"the module registers", 0x10000036, -1},
        {"the DUART", 0x01000000, -1},
        {"the I/O registers", 0x02020290, -1},
        {"video memory", 0x03000000, -1},
        {"no chip select", 0x07000000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debugger::readMemory(0, c.address), c.expect) << c.what;
    EXPECT_EQ(d.board.tick, 1) << "reading the tick register through the view clears nothing";
    // The internal SRAM once RAMBAR places it.
    d.board.rambarBase = 0x20000000;
    // With base 0x20000000 and the valid flag set, address 0x20000010 is offset 0x10, where 0x77
    // was planted.
    d.board.rambarValid = 1;
    EXPECT_EQ(debugger::readMemory(0, 0x20000010), 0x77);
    debugger::writeMemory(0, 0x02001235, 0x66);
    EXPECT_EQ(d.board.ram[0x1235], 0x66);
    // The size is 4294967296, one more than 32 bits can hold, hence the 64-bit constant.
    EXPECT_EQ(debugger::memorySize(0, 0), uint64_t{1} << 32);
    debugger::reset();
}
