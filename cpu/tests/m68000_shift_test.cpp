// Shifts, rotates and single-bit operations of the 68000-family core: counts at and around the
// operand width, the rotates through X, the bit-number rules and the model-dependent cycles.
#include "cpu/tests/m68000_cases.h"

using namespace m68ktest;

// Feeds single shift, rotate and bit instructions to a 68000-family core and compares flags,
// registers, memory and cycles. Most tests are tables handed to runCases: a row holds a name, the
// instruction words, the starting registers and memory, the registers and memory expected
// afterwards, the cycles and sometimes a model number, 1 for the 68000, 2 for the 68010 and 4 for
// the 68020. Two tests drive a board from makeBoard by hand, because they check the order or
// number of bus accesses.
TEST(M68000Shift, RegisterCounts)
{
    // Register counts are taken modulo 64, so 64 and 128 act as 0. A byte or word costs 6 + 2n
    // cycles and a long 8 + 2n: asr.l by 40 gives 88. Rotates through X turn a ring one bit wider
    // than the operand, so roxr.w by 20 moves 20 - 17 = 3 places, 0x0005 with X set passing
    // through 0x8002 and 0xC001 to 0x6000, yet it still costs 6 + 40 = 46 cycles.
    runCases({
        {"lsl.w by 16 clears the word",
         {0xE368},
         {{D1, 16}, {D0, 0x12348001}},
         {},
         {{D0, 0x12340000}, {CCR, X | Z | C}},
         {},
         38},
        {"count 64 is a count of 0",
         {0xE368},
         {{D1, 64}, {D0, 0x12348001}, {CCR, X | C}},
         {},
         {{D0, 0x12348001}, {CCR, X | N}},
         {},
         6},
        {"count 64 on a long", {0xE3A8}, {{D1, 128}, {D0, 0}, {CCR, V | C}}, {}, {{D0, 0}, {CCR, Z}}, {}, 8},
        {"roxl count 64 copies X to C",
         {0xE370},
         {{D1, 64}, {D0, 0x8001}, {CCR, X}},
         {},
         {{D0, 0x8001}, {CCR, X | N | C}},
         {},
         6},
        {"asl.b #8 shifts everything out",
         {0xE100},
         {{D0, 0x181}},
         {},
         {{D0, 0x100}, {CCR, X | Z | V | C}},
         {},
         22},
        {"asl.b #8 of zero", {0xE100}, {{D0, 0x100}}, {}, {{D0, 0x100}, {CCR, Z}}, {}, 22},
        {"asl.w #1 sign change sets V", {0xE340}, {{D0, 0x4000}}, {}, {{D0, 0x8000}, {CCR, N | V}}, {}, 8},
        {"asl.w #2 of 0xE000 keeps V clear",
         {0xE540},
         {{D0, 0xE000}},
         {},
         {{D0, 0x8000}, {CCR, X | N | C}},
         {},
         10},
        {"asl.l by 31", {0xE3A0}, {{D1, 31}, {D0, 3}}, {}, {{D0, 0x80000000}, {CCR, X | N | V | C}}, {}, 70},
        {"asl.l by 33 of non-zero", {0xE3A0}, {{D1, 33}, {D0, 1}}, {}, {{D0, 0}, {CCR, Z | V}}, {}, 74},
        {"asr.l by 40 negative",
         {0xE2A0},
         {{D1, 40}, {D0, 0x80000000}},
         {},
         {{D0, 0xFFFFFFFF}, {CCR, X | N | C}},
         {},
         88},
        {"asr.l by 40 positive",
         {0xE2A0},
         {{D1, 40}, {D0, 0x7FFFFFFF}, {CCR, X | C}},
         {},
         {{D0, 0}, {CCR, Z}},
         {},
         88},
        {"asr.b by 3 fills with the sign", {0xE600}, {{D0, 0x1290}}, {}, {{D0, 0x12F2}, {CCR, N}}, {}, 12},
        {"lsr.l by 32 keeps bit 31 in C",
         {0xE2A8},
         {{D1, 32}, {D0, 0x80000001}},
         {},
         {{D0, 0}, {CCR, X | Z | C}},
         {},
         72},
        {"lsr.l by 33", {0xE2A8}, {{D1, 33}, {D0, 0x80000001}, {CCR, X}}, {}, {{D0, 0}, {CCR, Z}}, {}, 74},
        {"lsr.w by 8 keeps the upper word",
         {0xE048},
         {{D0, 0xABCD8001}},
         {},
         {{D0, 0xABCD0080}, {CCR, 0}},
         {},
         22},
        {"rol.w by 16", {0xE378}, {{D1, 16}, {D0, 0x8001}}, {}, {{D0, 0x8001}, {CCR, N | C}}, {}, 38},
        {"ror.w by 16",
         {0xE278},
         {{D1, 16}, {D0, 0x8001}, {CCR, X}},
         {},
         {{D0, 0x8001}, {CCR, X | N | C}},
         {},
         38},
        {"rol.b by 3", {0xE71A}, {{D2, 0xE1}}, {}, {{D2, 0x0F}, {CCR, C}}, {}, 12},
        {"roxl.l by 33 is a full turn",
         {0xE3B0},
         {{D1, 33}, {D0, 0x12345678}, {CCR, X}},
         {},
         {{D0, 0x12345678}, {CCR, X | C}},
         {},
         74},
        {"roxl.w by 17 is a full turn",
         {0xE370},
         {{D1, 17}, {D0, 0x1234}},
         {},
         {{D0, 0x1234}, {CCR, 0}},
         {},
         40},
        {"roxr.b by 9 is a full turn",
         {0xE230},
         {{D1, 9}, {D0, 0x81}, {CCR, X}},
         {},
         {{D0, 0x81}, {CCR, X | N | C}},
         {},
         24},
        {"roxl.b by 1 brings X in", {0xE310}, {{D0, 0x80}, {CCR, X}}, {}, {{D0, 0x01}, {CCR, X | C}}, {}, 8},
        {"roxr.w by 20 is a turn by 3",
         {0xE270},
         {{D1, 20}, {D0, 0x0005}, {CCR, X}},
         {},
         {{D0, 0x6000}, {CCR, X | C}},
         {},
         46},
    });
}

// By 8 + 2n a long rotate by 1 takes 10 cycles, but roxl.l takes 8 on the 68010 and 68020. The
// roxr.l and lsl.l rows keep that exception narrow: on the 68010 they still give 10 and 8 + 16 =
// 24.
TEST(M68000Shift, RoxlLongImmediateCyclesByModel)
{
    runCases({
        {"roxl.l #1 on the 68000", {0xE390}, {}, {}, {}, {}, 10, 1},
        {"roxl.l #1 on the 68010", {0xE390}, {}, {}, {}, {}, 8, 2},
        {"roxl.l #1 on the 68020", {0xE390}, {}, {}, {}, {}, 8, 4},
        {"roxr.l #1 on the 68000", {0xE290}, {}, {}, {}, {}, 10, 1},
        {"roxr.l #1 on the 68010", {0xE290}, {}, {}, {}, {}, 10, 2},
        {"lsl.l #8 on the 68010", {0xE188}, {}, {}, {}, {}, 24, 2},
    });
}

// The memory forms shift one word by one place. The cost is 8 plus the time of the addressing
// mode: 12 for (A0) and (A0)+, 14 for -(A0), 16 with a displacement and 20 for a long absolute
// address.
TEST(M68000Shift, MemoryWords)
{
    // The bit pushed out lands in C, and also in X except for ror and rol. The predecrement row
    // starts with A0 at 0x3002 because the step down comes before the access.
    runCases({
        {"asr keeps bit 15",
         {0xE0D0},
         {{A0, 0x3000}},
         {{0x3000, 2, 0x8001}},
         {{CCR, X | N | C}},
         {{0x3000, 2, 0xC000}},
         12},
        {"ror leaves X",
         {0xE6D0},
         {{A0, 0x3000}},
         {{0x3000, 2, 0x0001}},
         {{CCR, N | C}},
         {{0x3000, 2, 0x8000}},
         12},
        {"asl sets V on a sign change",
         {0xE1D0},
         {{A0, 0x3000}},
         {{0x3000, 2, 0x4000}},
         {{CCR, N | V}},
         {{0x3000, 2, 0x8000}},
         12},
        {"roxl brings X in",
         {0xE5D8},
         {{A0, 0x3000}, {CCR, X}},
         {{0x3000, 2, 0x8000}},
         {{A0, 0x3002}, {CCR, X | C}},
         {{0x3000, 2, 0x0001}},
         12},
        {"lsr -(An)",
         {0xE2E0},
         {{A0, 0x3002}},
         {{0x3000, 2, 0x0002}},
         {{A0, 0x3000}, {CCR, 0}},
         {{0x3000, 2, 0x0001}},
         14},
        {"lsl (xxx).L",
         {0xE3F9, 0x0000, 0x3000},
         {},
         {{0x3000, 2, 0xC000}},
         {{CCR, X | N | C}},
         {{0x3000, 2, 0x8000}},
         20},
        {"rol (d16,An)",
         {0xE7E8, 0x0010},
         {{A0, 0x3000}},
         {{0x3010, 2, 0x8000}},
         {{CCR, C}},
         {{0x3010, 2, 0x0001}},
         16},
    });
}

TEST(M68000Shift, MemoryFormReadsThenWritesWithFlagsAfter)
{
    auto b = makeBoard();
    b->code({0xE1D0});
    b->a(0) = 0x3000;
    b->put16(0x3000, 0x4000);
    // Z is set beforehand because the result 0x8000 gives N and V instead, so flags updated ahead
    // of the write would show up in ccrAtWrite.
    b->setCcr(Z);
    b->execute();
    ASSERT_EQ(b->log.size(), 3u);
    EXPECT_EQ(b->log[1], (BusAccess{'R', 0x3000, 2, 0x4000, 5}));
    EXPECT_EQ(b->log[2], (BusAccess{'W', 0x3000, 2, 0x8000, 5}));
    EXPECT_EQ(b->ccrAtWrite, Z);
}

// A bit number is taken modulo 32 on a data register and modulo 8 on a memory byte: 0x0109 is 265,
// which becomes bit 9 in D0 and bit 1 at (A0). Z reports the bit as it was before the change.
TEST(M68000Bits, BitNumbersAndCycles)
{
    // On the 68000 a bit in the upper half of a register costs 2 cycles more, 12 for bchg #17
    // against 10 for #15, while the 68010 rows take 12 for both. Byte steps on A7 are 2 so that
    // the stack pointer stays even. In the PC-relative row the displacement counts from its own
    // word, so 2 leads to the 0x8000 right behind it.
    runCases({
        {"bset #33,D0 sets bit 1", {0x08C0, 0x0021}, {{D0, 0}}, {}, {{D0, 2}, {CCR, Z}}, {}, 10},
        {"bset #9,(A0) sets bit 1",
         {0x08D0, 0x0009},
         {{A0, 0x3000}},
         {{0x3000, 1, 0}},
         {{CCR, Z}},
         {{0x3000, 1, 2}},
         16},
        {"btst D1,D0 with 35 tests bit 3", {0x0300}, {{D1, 35}, {D0, 8}}, {}, {{CCR, 0}}, {}, 6},
        {"static word 0x0109 on a register is bit 9",
         {0x0840, 0x0109},
         {{D0, 0}},
         {},
         {{D0, 0x200}, {CCR, Z}},
         {},
         10},
        {"static word 0x0109 on a byte is bit 1",
         {0x0850, 0x0109},
         {{A0, 0x3000}},
         {{0x3000, 1, 0xFF}},
         {{CCR, 0}},
         {{0x3000, 1, 0xFD}},
         16},
        {"bchg D0,D0 uses the old value", {0x0140}, {{D0, 3}}, {}, {{D0, 0xB}, {CCR, Z}}, {}, 6},
        {"bclr D1,(A7)+ moves A7 by 2",
         {0x039F},
         {{D1, 0}, {A7, 0x4000}},
         {{0x4000, 1, 0x01}},
         {{A7, 0x4002}, {CCR, 0}},
         {{0x4000, 1, 0}},
         12},
        {"bset #2,-(A7) moves A7 by 2",
         {0x08E7, 0x0002},
         {{A7, 0x4002}},
         {{0x4000, 1, 0}},
         {{A7, 0x4000}},
         {{0x4000, 1, 4}},
         18},
        {"btst Dn,#data on the 68000", {0x033C, 0x00AA}, {{D1, 9}}, {}, {{CCR, 0}}, {}, 10, 1},
        {"btst Dn,#data on the 68010", {0x033C, 0x00AA}, {{D1, 8}}, {}, {{CCR, Z}}, {}, 8, 2},
        {"bchg #17,D0 on the 68000", {0x0840, 0x0011}, {}, {}, {{D0, 0x20000}}, {}, 12, 1},
        {"bchg #17,D0 on the 68010", {0x0840, 0x0011}, {}, {}, {{D0, 0x20000}}, {}, 12, 2},
        {"bchg #15,D0 on the 68000", {0x0840, 0x000F}, {}, {}, {{D0, 0x8000}}, {}, 10, 1},
        {"bchg #15,D0 on the 68010", {0x0840, 0x000F}, {}, {}, {{D0, 0x8000}}, {}, 12, 2},
        {"bset D1,D0 low bit on the 68000", {0x03C0}, {{D1, 3}}, {}, {{D0, 8}}, {}, 6, 1},
        {"bset D1,D0 low bit on the 68020", {0x03C0}, {{D1, 3}}, {}, {{D0, 8}}, {}, 8, 4},
        {"bset D1,D0 high bit on the 68000", {0x03C0}, {{D1, 20}}, {}, {{D0, 0x100000}}, {}, 8, 1},
        {"bclr D1,D0 low bit on the 68000", {0x0380}, {{D1, 0}, {D0, 1}}, {}, {{D0, 0}, {CCR, 0}}, {}, 8, 1},
        {"bclr #31,D0", {0x0880, 0x001F}, {{D0, 0x80000000}}, {}, {{D0, 0}}, {}, 14, 1},
        {"btst #7,(d16,PC)", {0x083A, 0x0007, 0x0002, 0x8000}, {}, {}, {{CCR, 0}}, {}, 16},
        {"other flags kept",
         {0x01C0},
         {{D0, 0}, {CCR, X | N | V | C}},
         {},
         {{D0, 1}, {CCR, X | N | Z | V | C}},
         {},
         6},
    });
}

TEST(M68000Bits, MemoryAccesses)
{
    struct Access {
        const char* name;
        uint16_t op;
        uint8_t before;
        size_t writes;
        // The whole flag image is compared, so a stray X, N, V or C fails as well.
        uint32_t ccr;
    };
    const Access cases[] = {
        {"btst reads once and writes nothing", 0x0310, 0x02, 0, 0},
        {"bset of a set bit still writes", 0x03D0, 0x02, 1, 0},
        {"bclr of a clear bit still writes", 0x0390, 0x00, 1, Z},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard();
        b->code({c.op});
        // D1 picks bit 1 in all three cases: 0x02 has it set, which leaves Z clear, and 0x00 has
        // it clear, which sets Z.
        b->d(1) = 1;
        b->a(0) = 0x3000;
        b->put8(0x3000, c.before);
        b->execute();
        EXPECT_EQ(b->accesses('R').size(), 1u);
        EXPECT_EQ(b->accesses('W').size(), c.writes);
        EXPECT_EQ(b->ccrImage(), c.ccr);
    }
}
