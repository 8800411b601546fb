#include <gtest/gtest.h>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tmpu6.h"

#include "base/testsupport/tempdir.h"

#include <fstream>
#include <string>
#include <vector>

// The MPU6 bring-up board's slot: the ColdFire register table over the flash image and SDRAM; the
// view never reads past a short ROM and answers -1 for devices and the rest of the map.
TEST(HostTargets, Mpu6OldSlotViewsItsRomAndSdram)
{
    testsupport::TempDir dir;
    std::vector<uint8_t> prog(0x800, 0xFF);
    const uint8_t head[] = {0x20, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(head), std::end(head), prog.begin());
    prog[0x400] = 0x4E;
    prog[0x401] = 0x71; // NOP
    {
        std::ofstream out(dir.file("p.bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(prog.data()), static_cast<std::streamsize>(prog.size()));
    }
    std::vector<std::string> roms{dir.file("p.bin")};
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    TMPU6 d(dir.path() + "/g.", dir.path(), &roms, table);
    testing::internal::CaptureStderr();
    d.load_intelhex();
    d.hard_reset();
    testing::internal::GetCapturedStderr();

    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 33);
    EXPECT_EQ(debugger::memorySize(0, 0), uint64_t{1} << 32);

    d.board.sdram[0x10] = 0x5A;
    d.board.busWrite8(0xFC06000C, 0x42, 0); // a byte waits in the UART0 ring
    struct Case {
        uint32_t address;
        int value;
    };
    for (const Case& c :
         {Case{0x000401, 0x71}, Case{0x0007FF, 0xFF}, Case{0x000800, -1}, Case{0x100401, 0x71},
          Case{0x100800, -1}, Case{0x6FFFFF, -1}, Case{0x700000, -1}, Case{0x80000010, 0x5A},
          Case{0x81000000, -1}, Case{0xFC06000C, -1}, Case{0x10000000, -1}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(debugger::readMemory(0, c.address), c.value);
    }
    EXPECT_EQ(d.board.uart0Rx.count(), 1) << "the view never touches a device";

    debugger::writeMemory(0, 0x80000020, 0x33);
    EXPECT_EQ(d.board.sdram[0x20], 0x33);
    // The register table: PC first, then D0-D7 and A0-A7; no USP on this model; writable.
    EXPECT_EQ(debugger::getRegister(0, 0), 0x400u) << "PC";
    EXPECT_EQ(debugger::getRegister(0, 16), 0x2001F000u) << "A7";
    debugger::setRegister(0, 1, 0x12345678);
    EXPECT_EQ(d.board.m68k_cpu.dr[0], 0x12345678u);
    const debugger::Slot* s = debugger::slot(0);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->target.registers.empty());
    EXPECT_EQ(std::string(s->target.registers[0].name), "MCF5206ePC");
    bool usp = false, mbar = false;
    for (const auto& r : s->target.registers) {
        usp |= std::string(r.name).ends_with("USP");
        mbar |= std::string(r.name).ends_with("MBAR");
    }
    EXPECT_FALSE(usp);
    EXPECT_FALSE(mbar);
    debugger::reset();
}
