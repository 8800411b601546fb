/*
 * Loads a small program file into an MPU6 driver, resets it, and checks how the debugger's slot 0
 * splits memory between spaces. The space number picks the memory, so the same address can name a
 * ROM byte in space 0 and a RAM byte in space 2. Values are planted on one side, board or
 * debugger, and read on the other.
 */
#include <gtest/gtest.h>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tmpu6_20.h"

#include "base/testsupport/tempdir.h"

#include <fstream>
#include <string>
#include <vector>

// The MPU6 board's slot: the ColdFire register table (the 5206e's, writable, no module base) over
// the two memories by space: space 2 the battery RAM, the others the program ROM; -1 past them.
TEST(HostTargets, Mpu6SlotViewsItsRomAndRamBySpace)
{
    testsupport::TempDir dir;
    std::vector<uint8_t> prog(0x800, 0x00);
    // Reset vectors, big-endian: stack 0x20007FF0, PC 0x00100400, which is offset 0x400 of the
    // image seen at 0x100000.
    const uint8_t head[] = {0x20, 0x00, 0x7F, 0xF0, 0x00, 0x10, 0x04, 0x00};
    std::copy(std::begin(head), std::end(head), prog.begin());
    prog[0x400] = 0x4E;
    prog[0x401] = 0x71; // NOP
    {
        std::ofstream out(dir.file("p.bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(prog.data()), static_cast<std::streamsize>(prog.size()));
    }
    std::vector<std::string> roms{dir.file("p.bin")};
    // Declared before the driver that takes the table, so both outlive it.
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    TMPU6_20 d(dir.path() + "/g.", dir.path(), &roms, table);
    d.load_intelhex();
    d.hard_reset();

    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 33);
    // The size of space 0 is not its readable length: 0x800000 already answers -1 there.
    EXPECT_EQ(debugger::memorySize(0, 0), 0x90000000u);
    EXPECT_EQ(debugger::memorySize(0, 1), 0x800000u);
    EXPECT_EQ(debugger::memorySize(0, 2), 0x80000u);

    d.board.ram()[0x10] = 0x5A;
    struct Case {
        uint32_t address;
        int space, value;
    };
    for (const Case& c : {Case{0x100401, 0, 0x71}, Case{0x000005, 0, 0x10}, Case{0x7FFFFF, 1, 0x00},
                          Case{0x800000, 0, -1}, Case{0x800010, 1, -1}, Case{0x10, 2, 0x5A},
                          Case{0x7FFFF, 2, 0x00}, Case{0x80000, 2, -1}, Case{0xC000000A, 0, -1}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(debugger::readMemory(0, c.address, c.space), c.value);
    }
    debugger::writeMemory(0, 0x20, 0x33, 2);
    EXPECT_EQ(d.board.ram()[0x20], 0x33);
    debugger::writeMemory(0, 0x20, 0x44, 0);
    EXPECT_EQ(d.board.rom()[0x20], 0x44);
    EXPECT_EQ(d.board.ram()[0x20], 0x33);
    // Were the address wrapped into RAM, 0x900000 less the ROM's 0x800000 would leave 0x100000,
    // which masks to byte 0, so that byte must still be 0.
    debugger::writeMemory(0, 0x900000, 0x55, 0);
    EXPECT_EQ(d.board.ram()[0x100000 & 0x7FFFF], 0) << "nothing past the ROM";

    EXPECT_EQ(debugger::getRegister(0, 0), 0x100400u) << "PC";
    // PC is index 0, D0-D7 are 1 to 8 and A0-A7 are 9 to 16.
    EXPECT_EQ(debugger::getRegister(0, 16), 0x20007FF0u) << "A7";
    debugger::setRegister(0, 1, 0x12345678);
    EXPECT_EQ(d.board.m68k_cpu.dr[0], 0x12345678u);
    const debugger::Slot* s = debugger::slot(0);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->target.registers.empty());
    EXPECT_EQ(std::string(s->target.registers[0].name), "MCF5206ePC");
    debugger::reset();
}
