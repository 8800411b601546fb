// The debug targets of ACEVIDEO and the first-generation ACE1 and Proconn: kinds, register tables
// (ACEVIDEO's refresh register), memory views and their reset.
#include <gtest/gtest.h>

#include <string>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/acez80.h"

namespace {

// Each driver gets a two-byte program and is checked through slot 0 alone, with values set on one
// side, driver or debugger, and read back on the other.
TEST(AceZ80Targets, KindsRegistersAndViews)
{
    struct Case {
        const char* system;
        int kind;
        int registers;    // the writable Z80 table with "Z80_IM" (and "Z80_I"), ACEVIDEO's "Z80_R" last
        const char* last; // the table's last name
        uint16_t ramByte;
    };
    const Case cases[] = {
        {"ACEVIDEO", 31, 18, "Z80_R", 0x4000},
        {"ACE1", 6, 16, "Z80_IM", 0x8000},
        {"Proconn", 15, 17, "Z80_I", 0xF800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<TLeastZ80> d = makeAceZ80(c.system, "", "", nullptr, nullptr);
        ASSERT_TRUE(d->loadRomImages({{0x3E, 0x42}})); // LD A,42h
        d->hard_reset();
        bool podsCleared = false;
        ASSERT_TRUE(debugger::attachDriver(d.get(), [&podsCleared] { podsCleared = true; }));
        debugger::CpuInfo info;
        ASSERT_TRUE(debugger::cpuInfo(0, &info));
        EXPECT_EQ(info.kind, c.kind);
        ASSERT_EQ(debugger::registerCount(0), c.registers);
        const debugger::RegisterInfo* table = debugger::registerTable(0);
        EXPECT_STREQ(table[c.registers - 1].name, c.last);
        EXPECT_TRUE(table[0].writable);
        d->board.regs.SP = 0x4700;
        // Index 7 is the stack pointer in all three tables, which is why one index serves every
        // case.
        EXPECT_EQ(debugger::getRegister(0, 7), 0x4700u);
        debugger::setRegister(0, 7, 0x1234);
        EXPECT_EQ(d->board.regs.SP, 0x1234u);
        uint32_t from = 0, to = 0;
        ASSERT_TRUE(debugger::stackRange(0, &from, &to));
        EXPECT_EQ(from, 0x1234u);
        // The window runs 0x80 bytes up from the stack pointer: 0x1234 + 0x80 = 0x12B4.
        EXPECT_EQ(to, 0x12B4u);
        // Address 1 holds the operand of the loaded instruction, whose two bytes also give the
        // length of 2 expected from the disassembler below.
        EXPECT_EQ(debugger::readMemory(0, 1), 0x42);
        debugger::writeMemory(0, c.ramByte, 0x5A);
        EXPECT_EQ(d->peekByte(c.ramByte), 0x5A);
        EXPECT_EQ(debugger::memorySize(0, 0), 0x10000u);
        char line[96];
        EXPECT_EQ(debugger::disassemble(0, 0, line, sizeof line), 2);
        debugger::resetCpu(0);
        EXPECT_EQ(podsCleared, c.kind != 31); // the first-generation drivers clear their devices first
        debugger::reset();
    }
}

TEST(AceZ80Targets, AceVideoRefreshRegisterAndSpaces)
{
    TACEVIDEO20 d("", "", nullptr, nullptr);
    ASSERT_TRUE(debugger::attachDriver(&d));
    const int r = debugger::registerCount(0) - 1;
    struct Case {
        uint32_t counter, loaded, want;
    };
    // The shown value takes its low seven bits from R and bit 7 from R_2: 0x1234 & 0x7F = 0x34,
    // and with 0x80 that gives 0xB4. In the last case the counter's own bit 7 is dropped and R_2
    // supplies it.
    for (const Case& c : {Case{0x1234, 0x80, 0xB4}, Case{0x7F, 0x00, 0x7F}, Case{0x80, 0x80, 0x80}}) {
        d.board.regs.R = c.counter;
        d.board.regs.R_2 = c.loaded;
        EXPECT_EQ(debugger::getRegister(0, r), c.want) << c.counter;
    }
    d.mem[0x2005] = 0x11;
    d.vidrom[0x1FFF] = 0x22;
    EXPECT_EQ(debugger::memorySize(0, 2), 256u);
    EXPECT_EQ(debugger::memorySize(0, 9), 0x2000u);
    EXPECT_EQ(debugger::memorySize(0, 3), 0u);
    // Space 2 counts from the start of the RAM at 0x2000, so offset 5 is mem[0x2005]; space 9
    // indexes vidrom directly.
    EXPECT_EQ(debugger::readMemory(0, 5, 2), 0x11);
    EXPECT_EQ(debugger::readMemory(0, 0x1FFF, 9), 0x22);
    EXPECT_EQ(debugger::readMemory(0, 0x3000, 0), -1);
    debugger::writeMemory(0, 0x6004, 0xF3, 0);
    // Only the low nibble of 0xF3 is kept.
    EXPECT_EQ(d.nib[4], 0x03);
    EXPECT_EQ(debugger::readMemory(0, 0x6004, 1), 0x03);
    debugger::reset();
}

} // namespace
