// The debug targets of the PHOENIX family (the driver's platform code, the Z180 table, the
// logical view through the MMU and the stack window below 0xE300) and of IGTS+.
#include <gtest/gtest.h>

#include <string>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tigtsplus.h"
#include "drivers/tphoenix.h"

namespace {

TEST(PhoenixTargets, KindsRegistersViewsAndStackWindow)
{
    struct Case {
        const char* system;
        int kind;
    };
    for (const Case& c : {Case{"PHOENIX", 39}, Case{"PHOENIX2", 47}, Case{"OXO", 47}}) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<TPHOENIXBASE20> d = makePhoenix(c.system, "", "", nullptr);
        ASSERT_TRUE(d->loadRomImages({{0x3E, 0x42}})); // LD A,42h
        d->hard_reset();
        ASSERT_TRUE(debugger::attachDriver(d.get()));
        debugger::CpuInfo info;
        ASSERT_TRUE(debugger::cpuInfo(0, &info));
        EXPECT_EQ(info.kind, c.kind);
        ASSERT_EQ(debugger::registerCount(0), 26);
        EXPECT_STREQ(debugger::registerTable(0)[25].name, "Z180_ICR");
        debugger::setRegister(0, 2, 0xBEEF); // BC, writable
        EXPECT_EQ(d->board.bc, 0xBEEFu);

        struct Window {
            uint32_t sp, from, to;
        };
        for (const Window& w : {Window{0xE2F0, 0xE2F0, 0xE300}, Window{0xE200, 0xE200, 0xE280},
                                Window{0xE300, 0xE300, 0xE300}, Window{0xF000, 0xE300, 0xE300}}) {
            d->board.sp = w.sp;
            uint32_t from = 0, to = 0;
            ASSERT_TRUE(debugger::stackRange(0, &from, &to));
            EXPECT_EQ(from, w.from) << w.sp;
            EXPECT_EQ(to, w.to) << w.sp;
        }

        EXPECT_EQ(debugger::memorySize(0, 0), 0x10000u);
        EXPECT_EQ(debugger::readMemory(0, 1), 0x42);
        EXPECT_EQ(debugger::readMemory(0, 0x10000), -1);
        // Logical E000h onto the RAM, logical 1000h onto nothing.
        d->board.io[Z20Z180::CBAR] = 0xE1;
        d->board.io[Z20Z180::CBR] = 0x02;
        d->board.io[Z20Z180::BBR] = 0x20;
        d->board.updateMmu();
        debugger::writeMemory(0, 0xE004, 0x5A);
        EXPECT_EQ(d->ram[4], 0x5A);
        EXPECT_EQ(debugger::readMemory(0, 0xE004), 0x5A);
        EXPECT_EQ(debugger::readMemory(0, 0x1000), -1);
        EXPECT_EQ(debugger::readMemory(0, 0x0000), 0x3E); // below the bank area: the ROM
        char line[96];
        EXPECT_EQ(debugger::disassemble(0, 0, line, sizeof line), 2);
        d->board.pc = 0x1234;
        debugger::resetCpu(0);
        EXPECT_EQ(d->board.pc, 0u);
        debugger::reset();
    }
}

} // namespace

namespace {

// IGTS+: kind 25, the writable MCS-51 table, the program memory in every space, no stack window.
TEST(IgtsPlusTargets, KindRegistersAndView)
{
    TIGTSPLUS_20 d("", "", nullptr, nullptr);
    ASSERT_TRUE(d.loadRomImages({{0x74, 0x42}})); // MOV A,#42h
    d.hard_reset();
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 25);
    ASSERT_GT(debugger::registerCount(0), 0);
    EXPECT_TRUE(debugger::registerTable(0)[0].writable);
    uint32_t from = 0, to = 0;
    EXPECT_FALSE(debugger::stackRange(0, &from, &to));
    for (int space : {0, 1, 2, 5})
        EXPECT_EQ(debugger::memorySize(0, space), 0x10000u) << space;
    EXPECT_EQ(debugger::readMemory(0, 1), 0x42);
    EXPECT_EQ(debugger::readMemory(0, 1, 3), 0x42);
    EXPECT_EQ(debugger::readMemory(0, 0x10000), -1);
    debugger::writeMemory(0, 0x0100, 0x5A);
    EXPECT_EQ(d.rom[0x100], 0x5A);
    debugger::writeMemory(0, 0x10100, 0x5A); // outside: ignored
    char line[96];
    EXPECT_EQ(debugger::disassemble(0, 0, line, sizeof line), 2);
    d.board.pc = 0x1234;
    debugger::resetCpu(0);
    EXPECT_EQ(d.board.pc, 0u);
    debugger::reset();
}

} // namespace
