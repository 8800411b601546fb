// Add and subtract, compare, negate, clear, test, test-and-set and the logical operations.
#include "cpu/tests/m68000_cases.h"

#include <gtest/gtest.h>

using namespace m68ktest;

// The rows pin down where the operand size matters and where it doesn't. Data registers change
// only in the low byte or word, so ADD.B of 0xFF and 0x01 leaves 0x12345600 with X, Z and C set.
// Address registers take the full 32 bits and leave the flags alone: ADDQ.W #1 turns 0xFFFF into
// 0x10000, and ADDA.W sign-extends 0x8000, so 0x10000 becomes 0x8000. Byte steps through A7 move
// it by 2 to keep the stack even.
TEST(M68000Alu, AddSubResultsAndFlags)
{
    // Each row gives a name, the opcode words, the starting registers, the starting memory as
    // address, size and value, the expected registers, the expected memory, and the cycle count. A
    // trailing number picks the model: 1 is the 68000, 2 the 68010, 4 the 68020 and 8 the CPU32.
    // ADDX and SUBX may clear Z but never set it, so a zero result appears twice, once per
    // starting Z. Encodings with no instruction must end at the vector 4 handler.
    runCases({
        {"ADD.B keeps the upper bits",
         {0xD001},
         {{D0, 0x123456FF}, {D1, 0xAAAAAA01}},
         {},
         {{D0, 0x12345600}, {CCR, X | Z | C}},
         {},
         4},
        {"ADD.W overflow", {0xD041}, {{D0, 0x7FFF}, {D1, 1}}, {}, {{D0, 0x8000}, {CCR, N | V}}, {}, 4},
        {"ADD.L carry",
         {0xD081},
         {{D0, 0x80000000}, {D1, 0x80000000}},
         {},
         {{D0, 0}, {CCR, X | Z | V | C}},
         {},
         8},
        {"ADD.L #imm,D0", {0xD0BC, 0x0001, 0x0000}, {{D0, 1}}, {}, {{D0, 0x10001}}, {}, 16},
        {"ADD.W A1,D0", {0xD049}, {{A1, 0x12340001}}, {}, {{D0, 1}}, {}, 4},
        {"ADD.B (A7)+,D0 moves A7 by 2", {0xD01F}, {}, {{kStack, 1, 5}}, {{D0, 5}, {A7, kStack + 2}}, {}, 8},
        {"ADD.B (A3)+,D0 moves A3 by 1",
         {0xD01B},
         {{A3, 0x3000}},
         {{0x3000, 1, 5}},
         {{D0, 5}, {A3, 0x3001}},
         {},
         8},
        {"ADD.L (A0),D0", {0xD090}, {{A0, 0x3000}}, {{0x3000, 4, 0x11111111}}, {{D0, 0x11111111}}, {}, 14},
        {"ADD.W (d16,PC),D0", {0xD07A, 0x0002}, {}, {{kCode + 4, 2, 0x0102}}, {{D0, 0x0102}}, {}, 12},
        {"ADD.W D0,(A0)",
         {0xD150},
         {{D0, 0xFFFF}, {A0, 0x3000}},
         {{0x3000, 2, 1}},
         {{CCR, X | Z | C}},
         {{0x3000, 2, 0}},
         12},
        {"ADD.L D0,(xxx).L", {0xD1B9, 0, 0x3000}, {{D0, 2}}, {{0x3000, 4, 3}}, {}, {{0x3000, 4, 5}}, 28},
        {"SUB.W borrow", {0x9041}, {{D0, 0}, {D1, 1}}, {}, {{D0, 0xFFFF}, {CCR, X | N | C}}, {}, 4},
        {"SUB.B overflow", {0x9001}, {{D0, 0x80}, {D1, 1}}, {}, {{D0, 0x7F}, {CCR, V}}, {}, 4},
        {"SUB.L -(A0),D0",
         {0x90A0},
         {{A0, 0x3004}, {D0, 10}},
         {{0x3000, 4, 3}},
         {{D0, 7}, {A0, 0x3000}},
         {},
         16},
        {"SUB.B D0,-(A7)",
         {0x9127},
         {{D0, 1}},
         {{kStack - 2, 1, 3}},
         {{A7, kStack - 2}},
         {{kStack - 2, 1, 2}},
         14},
        {"ADDA.W #0x8000,A0",
         {0xD0FC, 0x8000},
         {{A0, 0x10000}, {CCR, Z | C}},
         {},
         {{A0, 0x8000}, {CCR, Z | C}},
         {},
         12},
        {"ADDA.L D1,A0", {0xD1C1}, {{A0, 1}, {D1, 2}}, {}, {{A0, 3}}, {}, 8},
        {"ADDA.L #imm,A0", {0xD1FC, 0, 1}, {}, {}, {{A0, 1}}, {}, 16},
        {"ADDA.L (A0)+,A0", {0xD1D8}, {{A0, 0x3000}}, {{0x3000, 4, 0x100}}, {{A0, 0x3104}}, {}, 14},
        {"SUBA.W -(A1),A1", {0x92E1}, {{A1, 0x3002}}, {{0x3000, 2, 0xFFFF}}, {{A1, 0x3001}}, {}, 14},
        {"ADDI.W #imm,(d16,A1)",
         {0x0669, 0x0001, 0x0010},
         {{A1, 0x3000}},
         {{0x3010, 2, 1}},
         {{PC, kCode + 6}},
         {{0x3010, 2, 2}},
         20},
        {"ADDI.L #imm,D0", {0x0680, 0, 5}, {{D0, 1}}, {}, {{D0, 6}}, {}, 16},
        {"SUBI.B #1,D0", {0x0400, 0x0001}, {}, {}, {{D0, 0xFF}, {CCR, X | N | C}}, {}, 8},
        {"ADDQ.B #8,D0", {0x5000}, {}, {}, {{D0, 8}}, {}, 4},
        {"SUBQ.L #8,D0", {0x5180}, {{D0, 9}}, {}, {{D0, 1}}, {}, 8},
        {"ADDQ.W #1,A0 on the 68000",
         {0x5248},
         {{A0, 0xFFFF}, {CCR, N}},
         {},
         {{A0, 0x10000}, {CCR, N}},
         {},
         8,
         1},
        {"ADDQ.W #1,A0 on the 68010", {0x5248}, {{A0, 0xFFFF}}, {}, {{A0, 0x10000}}, {}, 4, 2},
        {"ADDQ.W #1,A0 on the CPU32", {0x5248}, {}, {}, {{A0, 1}}, {}, 4, 8},
        {"SUBQ.W #1,A0 on the 68010", {0x5348}, {}, {}, {{A0, 0xFFFFFFFF}}, {}, 8, 2},
        {"ADDQ.L #1,(A0)",
         {0x5290},
         {{A0, 0x3000}},
         {{0x3000, 4, 0xFFFFFFFF}},
         {{CCR, X | Z | C}},
         {{0x3000, 4, 0}},
         20},
        {"ADDX.B with X",
         {0xD101},
         {{D0, 0x10}, {D1, 0x01}, {CCR, X | Z}},
         {},
         {{D0, 0x12}, {CCR, 0}},
         {},
         4},
        {"ADDX.W zero result keeps Z set",
         {0xD141},
         {{D0, 0xFFFF}, {D1, 0}, {CCR, X | Z}},
         {},
         {{D0, 0}, {CCR, X | Z | C}},
         {},
         4},
        {"ADDX.W zero result keeps Z clear",
         {0xD141},
         {{D0, 0xFFFF}, {D1, 0}, {CCR, X}},
         {},
         {{D0, 0}, {CCR, X | C}},
         {},
         4},
        {"SUBX.L", {0x9181}, {{D0, 0}, {D1, 0}, {CCR, X}}, {}, {{D0, 0xFFFFFFFF}, {CCR, X | N | C}}, {}, 8},
        {"ADDX.B -(A7),-(A2)",
         {0xD50F},
         {{A2, 0x3001}},
         {{kStack - 2, 1, 1}, {0x3000, 1, 2}},
         {{A7, kStack - 2}, {A2, 0x3000}},
         {{0x3000, 1, 3}},
         18},
        {"SUBX.B -(A7),-(A7)",
         {0x9F0F},
         {},
         {{kStack - 2, 1, 1}, {kStack - 4, 1, 3}},
         {{A7, kStack - 4}},
         {{kStack - 4, 1, 2}},
         18},
        {"SUBX.L -(A0),-(A0)",
         {0x9188},
         {{A0, 0x3008}},
         {{0x3004, 4, 1}, {0x3000, 4, 3}},
         {{A0, 0x3000}},
         {{0x3000, 4, 2}},
         30},
        {"ADD.B A0,D0 has no row", {0xD008}, {}, {}, {{PC, handler(4)}}, {}, 34},
        {"ADDQ.B #8,A0 has no row", {0x5008}, {}, {}, {{PC, handler(4)}}, {}, 34},
        {"ADDI.W to A0 has no row", {0x0648}, {}, {}, {{PC, handler(4)}}, {}, 34},
        {"ADD.B D0 to an immediate has no row", {0xD13C}, {}, {}, {{PC, handler(4)}}, {}, 34},
    });
}

// Checks the bus traffic rather than the results: the order, address, size, value and function
// code of each access. Device registers can react to a read or a write, so an extra or reordered
// access would matter even when the sum is right.
TEST(M68000Alu, MemoryDestinationReadsThenWrites)
{
    // ADD.W D0,(A0): one read, one write at the same address, data function code.
    auto b = makeBoard();
    b->code({0xD150});
    b->a(0) = 0x3000;
    b->d(0) = 1;
    b->put16(0x3000, 0x41);
    b->execute();
    // The whole log is compared, so a second read or a write ahead of the read fails. The value
    // written is 0x41 + 1 = 0x42, and function code 5 on the read and the write means supervisor
    // data.
    const std::vector<BusAccess> want = {
        {'O', kCode, 2, 0xD150, 5}, {'R', 0x3000, 2, 0x41, 5}, {'W', 0x3000, 2, 0x42, 5}};
    EXPECT_EQ(b->log, want);

    // ADDI.W #1,(d16,A1): immediate, then displacement, both as program reads.
    auto i = makeBoard();
    i->code({0x0669, 0x0001, 0x0010});
    // Clearing SR drops the S bit, which turns the expected function code of the program reads
    // into 2, user program. A1 is left unset because only the 'P' entries are compared, so the
    // operand's address plays no part.
    i->setSr(0);
    i->execute();
    const std::vector<BusAccess> prog = {{'P', kCode + 2, 2, 1, 2}, {'P', kCode + 4, 2, 0x10, 2}};
    EXPECT_EQ(i->accesses('P'), prog);

    // (d16,PC) reads its displacement as data, in user mode with function code 1.
    auto p = makeBoard();
    p->code({0xD07A, 0x0002});
    p->setSr(0);
    p->execute();
    // The displacement counts from the address of its own extension word, so 2 added to kCode + 2
    // gives the operand at kCode + 4. Both reads carry function code 1, user data, and the opcode
    // fetch isn't among the 'R' entries.
    const std::vector<BusAccess> data = {{'R', kCode + 2, 2, 2, 1}, {'R', kCode + 4, 2, 0, 1}};
    EXPECT_EQ(p->accesses('R'), data);
}

// Compares subtract without storing, and they leave X as it was. In CMP.W overflow the low words
// give 0x8000 - 0x0001 = 0x7FFF, which sets V but neither N nor C, while the upper words are
// ignored. CMPA.W instead sign-extends its source and compares 32 bits, so 0xFFFF equals an A0 of
// 0xFFFFFFFF.
TEST(M68000Alu, Compare)
{
    // Where one address register is both pointer and operand, the step comes first: CMPA.L
    // (A0)+,A0 matches 0x3004, not 0x3000. The PC-relative CMPI on the 68020 reads its own opcode:
    // displacement 0xFFFC is -4, taken from kCode + 4, which lands on kCode, where 0x0C7A equals
    // the immediate. On the 68000 the same form traps, and the stacked PC is the address of the
    // instruction itself.
    runCases({
        {"CMP.W overflow",
         {0xB041},
         {{D0, 0xFFFF8000}, {D1, 0x12340001}, {CCR, X}},
         {},
         {{D0, 0xFFFF8000}, {CCR, X | V}},
         {},
         4},
        {"CMP.L borrow keeps X", {0xB081}, {{D0, 0}, {D1, 1}}, {}, {{CCR, N | C}}, {}, 6},
        {"CMP.L (A0),D0", {0xB090}, {{A0, 0x3000}}, {}, {{CCR, Z}}, {}, 14},
        {"CMP.B (A7)+,D0", {0xB01F}, {}, {}, {{A7, kStack + 2}}, {}, 8},
        {"CMP.B (A0)+,D0", {0xB018}, {{A0, 0x3000}}, {}, {{A0, 0x3001}}, {}, 8},
        {"CMPA.W #$FFFF,A0", {0xB0FC, 0xFFFF}, {{A0, 0xFFFFFFFF}}, {}, {{CCR, Z}}, {}, 10},
        {"CMPA.L (A0)+,A0 compares with the updated A0",
         {0xB1D8},
         {{A0, 0x3000}},
         {{0x3000, 4, 0x3004}},
         {{CCR, Z}},
         {},
         14},
        {"CMPA.W -(A0),A0", {0xB0E0}, {{A0, 0x3002}}, {{0x3000, 2, 0x3000}}, {{CCR, Z}}, {}, 12},
        {"CMPI.B #$80,D0", {0x0C00, 0x0080}, {{D0, 0x80}}, {}, {{PC, kCode + 4}, {CCR, Z}}, {}, 8},
        {"CMPI.L #imm,D0", {0x0C80, 0, 1}, {{D0, 1}}, {}, {{CCR, Z}}, {}, 14},
        {"CMPI.L #imm,(xxx).L", {0x0CB9, 0, 0, 0, 0x3000}, {}, {}, {{CCR, Z}}, {}, 28},
        {"CMPI.W #0,(d16,PC) on the 68000",
         {0x0C7A, 0, 0},
         {},
         {},
         {{PC, handler(4)}},
         {{kStack - 4, 4, kCode}},
         34},
        {"CMPI.W #0,(d16,PC) on the 68020",
         {0x0C7A, 0x0C7A, 0xFFFC},
         {},
         {},
         {{CCR, Z}, {PC, kCode + 6}},
         {},
         8,
         4},
        {"CMPM.W (A0)+,(A0)+",
         {0xB148},
         {{A0, 0x3000}},
         {{0x3000, 2, 1}, {0x3002, 2, 2}},
         {{A0, 0x3004}, {CCR, 0}},
         {},
         12},
        {"CMPM.B (A7)+,(A7)+",
         {0xBF0F},
         {},
         {{kStack, 1, 1}, {kStack + 2, 1, 1}},
         {{A7, kStack + 4}, {CCR, Z}},
         {},
         12},
        {"CMPM.L", {0xB389}, {{A1, 0x3000}}, {}, {{A1, 0x3008}}, {}, 20},
    });
}

// NEG is zero minus the operand, so 0x80 stays 0x80 with V and the borrow set, while zero clears X
// and C. NEGX also subtracts X and follows the sticky Z rule: 0 - 0 - 1 gives 0xFFFF and clears Z,
// but a zero result leaves Z as it was.
TEST(M68000Alu, NegClrTstTas)
{
    // TAS takes its flags from the byte before bit 7 is set, so 0 gives Z and stores 0x80. TST on
    // an address register or an immediate depends on the model: the 68000 and 68010 rows trap,
    // while the 68020 and CPU32 rows run. TST.W of 0x18000 sets N because only the low word,
    // 0x8000, is tested.
    runCases({
        {"NEG.B of $80", {0x4400}, {{D0, 0x12345680}}, {}, {{D0, 0x12345680}, {CCR, X | N | V | C}}, {}, 4},
        {"NEG.B of zero",
         {0x4400},
         {{D0, 0x12345600}, {CCR, X | C}},
         {},
         {{D0, 0x12345600}, {CCR, Z}},
         {},
         4},
        {"NEG.L (xxx).L",
         {0x44B9, 0, 0x3000},
         {},
         {{0x3000, 4, 1}},
         {{CCR, X | N | C}},
         {{0x3000, 4, 0xFFFFFFFF}},
         28},
        {"NEGX.W with X on zero", {0x4040}, {{CCR, X | Z}}, {}, {{D0, 0xFFFF}, {CCR, X | N | C}}, {}, 4},
        {"NEGX.L without X on zero keeps Z", {0x4080}, {{CCR, Z}}, {}, {{D0, 0}, {CCR, Z}}, {}, 6},
        {"NEGX.L without X on zero keeps Z clear", {0x4080}, {}, {}, {{D0, 0}, {CCR, 0}}, {}, 6},
        {"CLR.W -(A0)",
         {0x4260},
         {{A0, 0x3002}, {CCR, X | N | V | C}},
         {{0x3000, 2, 0xFFFF}},
         {{A0, 0x3000}, {CCR, X | Z}},
         {{0x3000, 2, 0}},
         14},
        {"CLR.B (A7)+", {0x421F}, {}, {{kStack, 1, 0xFF}}, {{A7, kStack + 2}}, {{kStack, 1, 0}}, 12},
        {"CLR.L D0", {0x4280}, {{D0, 0xFFFFFFFF}}, {}, {{D0, 0}}, {}, 6},
        {"TST.B D0 looks at the low byte", {0x4A00}, {{D0, 0xFFFFFF00}}, {}, {{CCR, Z}}, {}, 4},
        {"TST.L (d16,A0)", {0x4AA8, 0x0010}, {{A0, 0x3000}}, {{0x3010, 4, 0x80000000}}, {{CCR, N}}, {}, 16},
        {"TST.W A0 on the 68000", {0x4A48}, {}, {}, {{PC, handler(4)}}, {}, 34, 1},
        {"TST.W A0 on the 68020", {0x4A48}, {{A0, 0x18000}}, {}, {{CCR, N}}, {}, 4, 4},
        {"TST.L #imm on the CPU32", {0x4ABC, 0, 0}, {}, {}, {{CCR, Z}, {PC, kCode + 6}}, {}, 4, 8},
        {"TST.B #imm on the 68010", {0x4A3C, 0}, {}, {}, {{PC, handler(4)}}, {}, 34, 2},
        {"TAS D0", {0x4AC0}, {{D0, 0}}, {}, {{D0, 0x80}, {CCR, Z}}, {}, 4},
        {"TAS (A0) on the 68000",
         {0x4AD0},
         {{A0, 0x3000}},
         {{0x3000, 1, 0x81}},
         {{CCR, N}},
         {{0x3000, 1, 0x81}},
         14,
         1},
        {"TAS (A0) on the 68010", {0x4AD0}, {{A0, 0x3000}}, {}, {{CCR, Z}}, {{0x3000, 1, 0x80}}, 18, 2},
        {"TAS (xxx).L on the 68020", {0x4AF9, 0, 0x3000}, {}, {}, {}, {}, 26, 4},
    });
    // CLR writes once and never reads; TAS always writes back.
    auto b = makeBoard();
    // Two instructions sit back to back, and each execute() call runs one of them, so the second
    // call picks up TAS where CLR.W left the PC.
    b->code({0x4250, 0x4AD0});
    b->a(0) = 0x3000;
    b->put8(0x3000, 0x80);
    b->execute();
    EXPECT_TRUE(b->accesses('R').empty());
    EXPECT_EQ(b->accesses('W').size(), 1u);
    // CLR.W has just zeroed this byte. Bit 7 is put back so that TAS stores the value it read,
    // which shows that the write happens even when nothing changes.
    b->put8(0x3000, 0x80);
    // The log keeps growing across execute() calls, so without this the write from CLR would be
    // counted with the one from TAS.
    b->log.clear();
    b->execute();
    EXPECT_EQ(b->accesses('R').size(), 1u);
    EXPECT_EQ(b->accesses('W').size(), 1u);
}

// Logical operations clear V and C, set N and Z from the operand size alone, and keep X. AND.B of
// 0xF0 into 0x10F leaves 0x100 yet sets Z, because the low byte is zero.
TEST(M68000Logic, Operations)
{
    // The CCR forms reach only the five flag bits, so ORI #$E0 leaves SR at 0x2700, and they also
    // run in user mode. Writing SR can swap stacks: 0x2700 & 0xDFFF = 0x0700 clears S, and A7 then
    // reads the user stack pointer, 0x9000. EORI #$1000 has no effect on the 68000, which has no M
    // bit.
    runCases({
        {"AND.W keeps the upper word",
         {0xC441},
         {{D1, 0x0000F0F0}, {D2, 0xFFFF8F00}},
         {},
         {{D2, 0xFFFF8000}, {CCR, N}},
         {},
         4},
        {"AND.B sets Z from the byte",
         {0xC401},
         {{D1, 0xF0}, {D2, 0x10F}},
         {},
         {{D2, 0x100}, {CCR, Z}},
         {},
         4},
        {"AND.B (A7)+,D0", {0xC01F}, {}, {}, {{A7, kStack + 2}}, {}, 8},
        {"AND.L (A7)+,D0", {0xC09F}, {}, {}, {{A7, kStack + 4}}, {}, 14},
        {"AND.B -(A7),D0", {0xC027}, {}, {}, {{A7, kStack - 2}}, {}, 10},
        {"OR.L #0,D0", {0x80BC, 0, 0}, {{CCR, X | N | V | C}}, {}, {{CCR, X | Z}}, {}, 16},
        {"OR.L D1,D0", {0x8081}, {}, {}, {}, {}, 8},
        {"OR.L (A0),D0", {0x8090}, {{A0, 0x3000}}, {}, {}, {}, 14},
        {"OR.W D0,(xxx).L",
         {0x8179, 0, 0x3000},
         {{D0, 0x0F}},
         {{0x3000, 2, 0xF0}},
         {},
         {{0x3000, 2, 0xFF}},
         20},
        {"EOR.L D0,D1",
         {0xB181},
         {{D0, 0xFFFFFFFF}, {D1, 0x0F0F0F0F}},
         {},
         {{D1, 0xF0F0F0F0}, {CCR, N}},
         {},
         8},
        {"EOR.B D0,(A0)+",
         {0xB118},
         {{D0, 0xFF}, {A0, 0x3000}},
         {{0x3000, 1, 0x0F}},
         {{A0, 0x3001}},
         {{0x3000, 1, 0xF0}},
         12},
        {"NOT.B $80", {0x4600}, {{D0, 0x12345680}}, {}, {{D0, 0x1234567F}, {CCR, 0}}, {}, 4},
        {"NOT.L D0", {0x4680}, {}, {}, {{D0, 0xFFFFFFFF}}, {}, 6},
        {"NOT.L (A0)", {0x4690}, {{A0, 0x3000}}, {}, {}, {{0x3000, 4, 0xFFFFFFFF}}, 20},
        {"ANDI.L on the 68000", {0x0280, 0xFFFF, 0}, {{D0, 0x12345678}}, {}, {{D0, 0x12340000}}, {}, 16, 1},
        {"ANDI.L on the 68010", {0x0280, 0xFFFF, 0}, {}, {}, {}, {}, 14, 2},
        {"ORI.L on the 68020", {0x0080, 0, 0}, {}, {}, {}, {}, 16, 4},
        {"EORI.L on the CPU32", {0x0A80, 0, 0}, {}, {}, {}, {}, 16, 8},
        {"EORI.W #imm,(A0)", {0x0A50, 0xFFFF}, {{A0, 0x3000}}, {}, {{CCR, N}}, {{0x3000, 2, 0xFFFF}}, 16},
        {"ORI.L #imm,(xxx).L", {0x00B9, 0, 1, 0, 0x3000}, {}, {}, {}, {{0x3000, 4, 1}}, 36},
        {"ORI #$1F,CCR", {0x003C, 0x001F}, {}, {}, {{CCR, 0x1F}, {SR, 0x271F}}, {}, 20},
        {"ORI #$E0,CCR", {0x003C, 0x00E0}, {}, {}, {{SR, 0x2700}}, {}, 20},
        {"ANDI #$FB,CCR", {0x023C, 0x00FB}, {{CCR, 0x1F}}, {}, {{CCR, 0x1B}}, {}, 20},
        {"EORI #$11,CCR in user mode", {0x0A3C, 0x0011}, {{SR, 0x0001}}, {}, {{SR, 0x0010}}, {}, 20},
        {"ANDI #$DFFF,SR goes to user mode",
         {0x027C, 0xDFFF},
         {{USP, 0x9000}},
         {},
         {{SR, 0x0700}, {A7, 0x9000}},
         {},
         20},
        {"EORI #$1000,SR on the 68000", {0x0A7C, 0x1000}, {}, {}, {{SR, 0x2700}, {A7, kStack}}, {}, 20, 1},
        {"AND.B A0,D0 is not an AND", {0xC008}, {}, {}, {{PC, handler(4)}}, {}, 34},
    });
    // On the 68020 the same EORI does flip M, giving 0x2700 ^ 0x1000 = 0x3700. A7 must then come
    // from sp[3], the master stack pointer, so that slot is loaded with a distinct value
    // beforehand.
    auto b = makeBoard(4);
    b->m68k_cpu.sp[3] = 0x7000;
    b->code({0x0A7C, 0x1000});
    EXPECT_EQ(b->execute(), 20u);
    EXPECT_EQ(b->srImage(), 0x3700u);
    EXPECT_EQ(b->a(7), 0x7000u);
    // The old A7 has to be saved when the stacks swap, or the interrupt stack pointer would be
    // lost on the way back.
    EXPECT_EQ(b->m68k_cpu.sp[1], kStack);
}

// A read-modify-write instruction sets its flags and adds its cycles after its last bus write.
TEST(M68000Alu, FlagsAndCyclesFollowTheWrite)
{
    // Everything here writes through (A0) except the last, 0xD308, which is ADDX.B -(A0),-(A1). It
    // reads 0x2FFF and writes 0x30FF, which is why A1 and those two locations are also set up
    // below.
    const std::vector<uint16_t> ops[] = {
        {0xD150}, {0x0650, 0x0001}, {0x5250}, {0x4450}, {0x4050},
        {0xC150}, {0x0A50, 0xFFFF}, {0x4650}, {0x3080}, {0xD308},
    };
    for (const auto& code : ops) {
        // Names the opcode in hex when a check fails, since all the entries share the same
        // assertions.
        SCOPED_TRACE(testing::Message() << std::hex << code[0]);
        auto b = makeBoard();
        uint32_t at = kCode;
        for (auto w : code) {
            b->put16(at, w);
            at += 2;
        }
        b->a(0) = 0x3000;
        b->a(1) = 0x3100;
        b->put16(0x3000, 0x7FFF);
        b->put16(0x30FE, 0x7FFF);
        b->put8(0x2FFF, 1);
        b->d(0) = 0xFFFF;
        // X, Z and C start set. With the operands above, every result is nonzero, so each
        // instruction has to clear Z and the final flags can't match 0x15 by chance. ADD.W, for
        // example, gives 0xFFFF + 0x7FFF = 0x7FFE with carry, leaving 0x11.
        b->setCcr(0x15);
        b->m68k_cpu.int_cycles = 0;
        const uint32_t cycles = b->execute();
        // The values captured at the write mean nothing if no write took place, so this one stops
        // the test instead of carrying on.
        ASSERT_FALSE(b->accesses('W').empty());
        // The old flags must still be in place during the write, and no cycles may have been
        // charged yet. The last two checks show that both did change by the end, so the first two
        // can't pass merely because the instruction did nothing.
        EXPECT_EQ(b->ccrAtWrite, 0x15u);
        EXPECT_EQ(b->clksAtWrite, 0u);
        EXPECT_NE(b->ccrImage(), 0x15u);
        EXPECT_GT(cycles, 0u);
    }
}
