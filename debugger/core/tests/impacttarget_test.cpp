/*
 * Boots an IMPACT driver from a hand-made ROM image, attaches it to the debugger and compares what
 * slot 0 shows with the driver's own board. The image must be placed before the hard reset, which
 * takes the start address from its vectors. The ROM is cut short after that, so the view is tested
 * against a size the boot never saw.
 */
#include <gtest/gtest.h>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/timpact.h"

#include <string>
#include <vector>

// The IMPACT's slot: the 68000 over its ROM image and RAM; the views answer -1 where neither is,
// never read past a short image, and never touch a device.
TEST(HostTargets, ImpactSlotViewsItsRomAndRam)
{
    std::vector<std::string> roms;
    TIMPACT d("game.", "", &roms);
    std::vector<uint8_t> prog(0x800, 0);
    // Reset vectors, big-endian: stack 0x0040FF00, PC 0x00000400, where the NOP sits.
    const uint8_t head[] = {0x00, 0x40, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(head), std::end(head), prog.begin());
    prog[0x400] = 0x4E;
    prog[0x401] = 0x71; // NOP
    d.placeRoms({prog});
    d.hard_reset();
    d.board.rom.resize(0x1000); // an image shorter than the window

    ASSERT_TRUE(debugger::attachDriver(&d));
    EXPECT_EQ(debugger::presentCount(), 1);
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 3);
    EXPECT_EQ(debugger::memorySize(0, 0), 0x1000000u);

    struct Case {
        uint32_t address;
        int value;
    };
    d.board.ram[0x10] = 0x5A;
    // With 0x1000 bytes of ROM left, 0x000FFF still reads and 0x001000 does not; RAM answers up to
    // 0x40FFFF.
    for (const Case& c : {Case{0x000401, 0x71}, Case{0x000FFF, 0xFF}, Case{0x001000, -1}, Case{0x0FFFFF, -1},
                          Case{0x400010, 0x5A}, Case{0x40FFFF, 0x00}, Case{0x410000, -1}, Case{0x480000, -1},
                          Case{0x1000000, -1}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(debugger::readMemory(0, c.address), c.value);
    }
    // Reading a mode register over the bus would move the DUART's pointer on from 0.
    EXPECT_EQ(d.board.duart.s.mrPtr[0], 0) << "a peek at the DUART changes nothing";

    debugger::writeMemory(0, 0x400020, 0x33);
    EXPECT_EQ(d.board.ram[0x20], 0x33);
    char line[200];
    debugger::disassemble(0, 0x400, line, sizeof line);
    EXPECT_NE(std::string(line).find("nop"), std::string::npos) << line;
    EXPECT_EQ(debugger::getRegister(0, 0), 0x400u) << "PC";
    debugger::reset();
}
