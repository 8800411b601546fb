// The MPU4 video machine's two debug targets: the main board's 6809 as on a plain MPU4 board, the
// video 68000's ROM and RAM views, and the gate its interleaved step asks for both.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tmpu4vid.h"

namespace mpu4vidtargets {

TEST(HostTargets, Mpu4VideoSlotsAndTheirViews)
{
    TMPU4VID m("", "", nullptr, {});
    std::vector<uint8_t> main(0x4000, 0x12); // 6809 NOPs, BRA to the start at the end
    main[0x3FFC] = 0x20;
    main[0x3FFD] = 0x80; // BRA back over the NOPs
    main[0x3FFE] = 0xC0;
    main[0x3FFF] = 0x00;
    m.master.loadRomImages({main});
    std::vector<uint8_t>& rom = m.video.mem.vidrom;
    const uint8_t boot[] = {0x00, 0x82, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}; // SSP 0x820000, PC 0x400
    std::copy(std::begin(boot), std::end(boot), rom.begin());
    const uint8_t loop[] = {0x4E, 0x71, 0x4E, 0x71, 0x60, 0xFA}; // NOP, NOP, BRA.S to 0x400
    std::copy(std::begin(loop), std::end(loop), rom.begin() + 0x400);
    m.hard_reset();

    ASSERT_TRUE(debugger::attachDriver(&m));
    EXPECT_EQ(debugger::presentCount(), 2);
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 2);
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 11);
    EXPECT_EQ(m.dbgGate, debugger::gate());
    debugger::setEnabled(0, true);
    EXPECT_FALSE(debugger::sliceGates()) << "the driver gates both processors itself";

    // Slot 0 reads the main board's array, slot 1 the video board's ROM and RAM; past them -1.
    m.video.mem.ram[0x10] = 0x33;
    m.video.mem.ram[MPU4VID_68K::kCharRam + 0x1FFFF] = 0x44;
    struct Case {
        int slot;
        uint32_t address;
        int expected;
    };
    for (const Case c :
         {Case{0, 0xC000, 0x12}, Case{1, 0x400, 0x4E}, Case{1, 0x7FFFFF, 0xFF}, Case{1, 0x800010, 0x33},
          Case{1, 0x820000, -1}, Case{1, 0xC1FFFF, 0x44}, Case{1, 0xC20000, -1}, Case{1, 0xE00000, -1}}) {
        SCOPED_TRACE(std::to_string(c.slot) + ":" + std::to_string(c.address));
        EXPECT_EQ(debugger::readMemory(c.slot, c.address), c.expected);
    }
    EXPECT_EQ(debugger::memorySize(1, 0), 0x1000000u);
    // A peek of the link ACIA's data register changes no device.
    m.acia1.sr = 0x01;
    EXPECT_EQ(debugger::readMemory(1, 0xE00002), -1);
    EXPECT_EQ(m.acia1.sr, 0x01);
    debugger::writeMemory(1, 0x800020, 0x5A, 0);
    EXPECT_EQ(m.video.mem.ram[0x20], 0x5A);
    char line[200];
    debugger::disassemble(1, 0x400, line, sizeof line);
    EXPECT_NE(std::string(line).find("nop"), std::string::npos) << line;

    // Each processor steps only when the gate lets it: a stopped video board stays put while
    // the main board runs on, and runs again after; the same the other way round.
    debugger::setEnabled(1, true);
    debugger::setRunMode(1, debugger::kStopped);
    const uint32_t videoPc = m.video.m68k_cpu.pc;
    const uint32_t mainPc = m.master.pc;
    for (int i = 0; i < 500; ++i)
        m.step();
    EXPECT_EQ(m.video.m68k_cpu.pc, videoPc);
    EXPECT_NE(m.master.pc, mainPc);
    debugger::setRunMode(1, debugger::kRunning);
    debugger::setRunMode(0, debugger::kStopped);
    const uint32_t heldMain = m.master.pc;
    for (int i = 0; i < 500; ++i)
        m.step();
    EXPECT_NE(m.video.m68k_cpu.pc, videoPc);
    EXPECT_EQ(m.master.pc, heldMain);
    debugger::reset();
}

} // namespace mpu4vidtargets
