// Every opcode on the 68000, the 68010 and a 68020 model: the instructions the later models add
// are illegal exactly where the model lacks them, and the bit fields run on every model.
#include "cpu/tests/m68000_board.h"

#include "cpu/m68000_ops.h"

#include <gtest/gtest.h>

#include <bitset>

using namespace m68ktest;

namespace {

// Runs op with zero extension words in supervisor mode; true when it took the illegal-instruction
// exception with its own address stacked.
bool illegalOn(TestBoard& b, uint32_t model, uint32_t op)
{
    b.setCpuType(model);
    b.m68k_cpu.stopped = 0;
    b.setSr(0x2700);
    b.m68k_cpu.vbr = 0;
    for (int i = 0; i < 8; ++i) {
        b.d(i) = 0;
        b.a(i) = 0x3000;
    }
    b.a(7) = kStack;
    b.put16(kCode, op);
    for (uint32_t i = 1; i < 6; ++i)
        b.put16(kCode + 2 * i, 0);
    b.setPc(kCode);
    b.execute();
    return b.pc() == kHandlers + 4 * 16 && b.get32(b.a(7) + 2) == kCode;
}

// The families of this sweep that only the 68020 models have, and those the 68010 adds.
bool only68020(uint32_t op)
{
    const uint32_t top = op & 0xFFC0;
    return (op & 0xF1C0) == 0x4100                               // CHK.L
           || top == 0x00C0 || top == 0x02C0 || top == 0x04C0    // CMP2, CHK2
           || (op & 0xF1F0) == 0x8140 || (op & 0xF1F0) == 0x8180 // PACK, UNPK
           || (op & 0xFF80) == 0x4C00                            // MULx.L, DIVx.L
           || top == 0x0AC0 || top == 0x0CC0 || top == 0x0EC0;   // CAS, CAS2
}
bool only68010(uint32_t op)
{
    return op == 0x4E7A || op == 0x4E7B || ((op & 0xFF00) == 0x0E00 && (op & 0xC0) != 0xC0);
}

} // namespace

TEST(M68000Sweep, LaterModelAdditionsAreIllegalOnlyWhereMissing)
{
    auto b = std::make_unique<TestBoard>();
    b->logging = false;
    b->start(1);
    std::bitset<65536> on68000, on68010, on68020;
    for (uint32_t op = 0; op < 0x10000; ++op) {
        on68000[op] = illegalOn(*b, 1, op);
        on68010[op] = illegalOn(*b, 2, op);
        on68020[op] = illegalOn(*b, 4, op);
    }
    // Rows of the groups that test no model.
    m68k::Rows open;
    m68k::addShiftRows(open);
    m68k::addBitRows(open);
    m68k::addBitFieldRows(open);
    auto openTable = std::make_unique<m68k_opcode_table>();
    buildOpcodeTable(open, &m68kIllegal, *openTable);

    int added020 = 0, added010 = 0, bitFields = 0;
    for (uint32_t op = 0; op < 0x10000; ++op) {
        SCOPED_TRACE(op);
        // Nothing the 68000 runs is missing from a later model.
        EXPECT_FALSE(!on68000[op] && on68020[op]);
        if (only68020(op) && !on68020[op]) {
            ++added020;
            EXPECT_TRUE(on68000[op]);
            EXPECT_TRUE(on68010[op]);
        }
        if (only68010(op) && !on68010[op]) {
            ++added010;
            EXPECT_TRUE(on68000[op]);
            EXPECT_FALSE(on68020[op]);
        }
        if ((*openTable)[op] != &m68kIllegal) {
            EXPECT_FALSE(on68000[op]);
            EXPECT_FALSE(on68020[op]);
            bitFields += (op & 0xF8C0) == 0xE8C0;
        }
    }
    // CHK.L (53 sources, 8 registers), CMP2/CHK2 (28 per size), PACK and UNPK (16 per register),
    // MULx.L and DIVx.L (53 each), CAS (42 per size) and the two CAS2.
    EXPECT_EQ(added020, 8 * 53 + 3 * 28 + 2 * 8 * 16 + 2 * 53 + 3 * 42 + 2);
    // MOVEC both ways and MOVES (42 per size).
    EXPECT_EQ(added010, 2 + 3 * 42);
    EXPECT_EQ(bitFields, 8 * (3 * 8 + 2) + 4 * 2 + 8 * 8);
}
