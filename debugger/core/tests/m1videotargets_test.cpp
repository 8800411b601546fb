// The M1 video machine's two debug targets: the 68000's bus and RAM views, the reel
// controller's code, internal RAM and SFR views, and the gate its interleaved step asks for both.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tm1video.h"

namespace m1vtargets {

TEST(HostTargets, M1VideoSlotsAndTheirViews)
{
    TM1VIDEO m("", "", nullptr, {});
    std::vector<uint8_t> rom(0x1000, 0);
    const uint8_t boot[] = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}; // SSP 0xA0000, PC 0x400
    std::copy(std::begin(boot), std::end(boot), rom.begin());
    rom[0x400] = 0x4E; // NOP, NOP, BRA.S to 0x400
    rom[0x401] = 0x71;
    rom[0x402] = 0x4E;
    rom[0x403] = 0x71;
    rom[0x404] = 0x60;
    rom[0x405] = 0xFA;
    m.loadRomImages({rom});
    m.loadReelRomImages({std::vector<uint8_t>(0x10000, 0)}); // NOPs
    m.hard_reset();

    ASSERT_TRUE(debugger::attachDriver(&m));
    EXPECT_EQ(debugger::presentCount(), 2);
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 42);
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 43);
    EXPECT_EQ(m.dbgGate, debugger::gate());
    debugger::setEnabled(0, true);
    EXPECT_FALSE(debugger::sliceGates()) << "the driver gates both processors itself";

    // Slot 0: the bus through peek, space 2 the RAM.
    EXPECT_EQ(debugger::readMemory(0, 0x400), 0x4E);
    EXPECT_EQ(debugger::readMemory(0, 0x200000), -1);
    EXPECT_EQ(debugger::memorySize(0, 0), 0x1000000u);
    EXPECT_EQ(debugger::memorySize(0, 2), 0x20000u);
    debugger::writeMemory(0, 0x1FFFF, 0x5A, 2);
    EXPECT_EQ(m.ram[0x1FFFF], 0x5A);
    EXPECT_EQ(debugger::readMemory(0, 0x1FFFF, 2), 0x5A);
    EXPECT_EQ(debugger::readMemory(0, 0x20000, 2), -1);
    debugger::writeMemory(0, 0x080010, 0x33, 0); // through the 68000's byte write
    EXPECT_EQ(m.ram[0x10], 0x33);
    char line[200];
    debugger::disassemble(0, 0x400, line, sizeof line);
    EXPECT_NE(std::string(line).find("nop"), std::string::npos) << line;

    // Slot 1: code in spaces 0 and 1, internal RAM in 3, SFRs 128-255 in 4.
    struct Case {
        int space;
        uint32_t address;
        int expected;
    };
    m.reel.iram[0x20] = 0x44;
    m.reel.sfr[0x90] = 0x66;
    for (const Case c : {Case{0, 0x1234, 0}, Case{1, 0xFFFF, 0}, Case{3, 0x20, 0x44}, Case{3, 0x100, -1},
                         Case{4, 0x90, 0x66}, Case{4, 0x7F, -1}, Case{2, 0x10, -1}}) {
        SCOPED_TRACE(std::to_string(c.space) + ":" + std::to_string(c.address));
        EXPECT_EQ(debugger::readMemory(1, c.address, c.space), c.expected);
    }
    debugger::writeMemory(1, 0x1234, 0x77, 3); // any space writes the code memory
    EXPECT_EQ(m.reelRom[0x1234], 0x77);
    m.reelRom[0x1234] = 0;
    EXPECT_EQ(debugger::memorySize(1, 4), 0x10000u);

    // A stopped reel controller stays put while the 68000 runs on, and runs again after.
    debugger::setEnabled(1, true);
    debugger::setRunMode(1, debugger::kStopped);
    const uint16_t reelPc = m.reel.pc;
    const uint64_t before68 = m.clock68;
    for (int i = 0; i < 500; ++i)
        m.step();
    EXPECT_EQ(m.reel.pc, reelPc);
    EXPECT_GT(m.clock68, before68);
    debugger::setRunMode(1, debugger::kRunning);
    for (int i = 0; i < 500; ++i)
        m.step();
    EXPECT_NE(m.reel.pc, reelPc);
    debugger::reset();
}

} // namespace m1vtargets
