// MOVE family, MOVEM, MOVEP, EXG, EXT and SWAP, and the addressing modes they share.
#include "cpu/tests/m68000_cases.h"

#include <gtest/gtest.h>

using namespace m68ktest;

namespace {

// The 68000's source time S and destination time D of MOVE by mode field and register (byte/word,
// long), -1 where the mode has no such operand.
int moveTime(int mode, int reg, bool isLong, bool dst)
{
    switch (mode) {
    case 0: return 0;
    // An as a destination means MOVEA, which the cycle test times itself with D = 0, so -1 here
    // keeps mode 1 out of the plain MOVE destinations.
    case 1: return dst ? -1 : 0;
    case 2:
    case 3: return isLong ? 8 : 4;
    // Predecrement costs two cycles more as a source than as a destination: MOVE.W -(A0),-(A1)
    // takes 4 + 6 + 4 = 14.
    case 4: return dst ? (isLong ? 8 : 4) : (isLong ? 10 : 6);
    case 5: return isLong ? 12 : 8;
    case 6: return isLong ? 14 : 10;
    default:
        // Mode 7 uses the register field to pick the form: 0 and 1 are absolute short and long, 2
        // and 3 are PC-relative, 4 is immediate. The last three can't be written to, hence -1 when
        // dst is set.
        switch (reg) {
        case 0: return isLong ? 12 : 8;
        case 1: return isLong ? 16 : 12;
        case 2: return dst ? -1 : (isLong ? 12 : 8);
        case 3: return dst ? -1 : (isLong ? 14 : 10);
        case 4: return dst ? -1 : (isLong ? 8 : 4);
        default: return -1;
        }
    }
}
} // namespace

// Every opcode of lines 1-3 either runs as MOVE or MOVEA in 4 + S + D cycles or is illegal exactly
// where the encoding has no such instruction.
TEST(M68000Move, CycleRuleForEveryRow)
{
    auto b = std::make_unique<TestBoard>();
    // The loop runs 12288 opcodes on one board and checks no bus accesses, so the log is switched
    // off.
    b->logging = false;
    b->start(1);
    int moves = 0, moveas = 0;
    for (uint32_t op = 0x1000; op < 0x4000; ++op) {
        // MOVE has its own size encoding: 1 is byte, 3 is word and 2 is long.
        const int size = (op >> 12) & 3;
        const bool isLong = size == 2;
        // The destination has its register above its mode, the reverse of the source. For 0x1F00
        // this gives dr 7, dm 4, sm 0 and sr 0, which is MOVE.B D0,-(A7).
        const int sm = (op >> 3) & 7, sr = op & 7, dm = (op >> 6) & 7, dr = (op >> 9) & 7;
        const int s = moveTime(sm, sr, isLong, false);
        int d = dm == 1 ? 0 : moveTime(dm, dr, isLong, true);
        // Address registers have no byte access, neither as a source nor as a MOVEA destination,
        // although moveTime returns 0 for an An source of whatever size.
        const bool byteWithAn = size == 1 && (sm == 1 || dm == 1);
        const bool valid = s >= 0 && d >= 0 && !byteWithAn;
        // The board is reused, so PC, code and A0-A7 must be set again for each opcode: an illegal
        // one ends in a handler with a frame on the stack, and valid ones may load or step an
        // address register. The zero words after the opcode serve as its extension words, of which
        // the longest form needs four.
        b->setPc(kCode);
        b->code({static_cast<uint16_t>(op), 0, 0, 0, 0, 0, 0, 0});
        b->a(7) = kStack;
        for (int i = 0; i < 7; ++i)
            b->a(i) = 0x3000 + i * 0x100;
        const uint32_t cycles = b->execute();
        if (!valid) {
            // Vector 4 is the illegal-instruction exception. The continue keeps such opcodes out
            // of the two counts below.
            EXPECT_EQ(b->pc(), handler(4)) << std::hex << op;
            continue;
        }
        // For MOVE.L (xxx).L,(xxx).L this is 4 + 16 + 16 = 36, the same figure that MoveCases
        // expects.
        EXPECT_EQ(cycles, static_cast<uint32_t>(4 + s + d)) << std::hex << op;
        (dm == 1 ? moveas : moves)++;
    }
    // Opcodes: 61 sources of a word or long (7 modes x 8 registers + 5), 53 of a byte, and 50
    // destinations (6 modes x 8 registers + 2).
    EXPECT_EQ(moveas, 2 * 8 * 61);
    // Bytes lose the eight An sources, 61 - 8 = 53. The totals, 976 MOVEA and 8750 MOVE, check
    // moveTime itself: if the table and the core wrongly agreed that a mode is illegal, the loop
    // would pass but the counts would not.
    EXPECT_EQ(moves, 53 * 50 + 2 * 61 * 50);
}

TEST(M68000Move, MoveCases)
{
    // A row holds the name, the instruction words, registers and memory before, registers and
    // memory expected after, and the cycles. Several rows use one register on both sides to pin
    // the order: MOVE.B (A7)+,(A7)+ reads at kStack, steps A7 by 2, writes at kStack + 2 and ends
    // at kStack + 4, while MOVE.L A0,-(A0) stores 0x3004, the value from before the decrement.
    runCases({
        {"MOVE.B (A7)+,D0",
         {0x101F},
         {},
         {{kStack, 1, 0x80}},
         {{A7, kStack + 2}, {D0, 0x80}, {CCR, N}},
         {},
         8},
        {"MOVE.B D0,-(A7)", {0x1F00}, {{D0, 0x42}}, {}, {{A7, kStack - 2}}, {{kStack - 2, 1, 0x42}}, 8},
        {"MOVE.B (A0)+,D0", {0x1018}, {{A0, 0x3000}}, {}, {{A0, 0x3001}, {CCR, Z}}, {}, 8},
        {"MOVE.B (A7)+,(A7)+",
         {0x1EDF},
         {},
         {{kStack, 1, 0x12}},
         {{A7, kStack + 4}},
         {{kStack + 2, 1, 0x12}},
         12},
        {"MOVE.B (A7)+,-(A7)", {0x1F1F}, {}, {{kStack, 1, 0x12}}, {{A7, kStack}}, {{kStack, 1, 0x12}}, 12},
        {"MOVE.W (A0)+,(A0)",
         {0x3098},
         {{A0, 0x3000}},
         {{0x3000, 2, 0x1234}},
         {{A0, 0x3002}},
         {{0x3002, 2, 0x1234}},
         12},
        {"MOVE.L -(A1),-(A1)",
         {0x2321},
         {{A1, 0x3008}},
         {{0x3004, 4, 0xCAFEF00D}},
         {{A1, 0x3000}},
         {{0x3000, 4, 0xCAFEF00D}},
         22},
        {"MOVE.L A0,-(A0)", {0x2108}, {{A0, 0x3004}}, {}, {{A0, 0x3000}}, {{0x3000, 4, 0x3004}}, 12},
        {"MOVE.W A0,(A0)+", {0x30C8}, {{A0, 0x3000}}, {}, {{A0, 0x3002}}, {{0x3000, 2, 0x3000}}, 8},
        {"MOVE.B #$80,D1",
         {0x123C, 0x0080},
         {{D1, 0x12345678}, {CCR, X | Z | V | C}},
         {},
         {{D1, 0x12345680}, {CCR, X | N}},
         {},
         8},
        {"MOVE.W D0,D1 keeps the upper word",
         {0x3200},
         {{D0, 0xAAAA0000}, {D1, 0x12345678}},
         {},
         {{D1, 0x12340000}, {CCR, Z}},
         {},
         4},
        {"MOVE.W A0,D0", {0x3008}, {{A0, 0x00018000}}, {}, {{D0, 0x8000}, {CCR, N}}, {}, 4},
        {"MOVE.W -(A0),-(A1)", {0x3320}, {{A0, 0x3002}, {A1, 0x3102}}, {}, {}, {}, 14},
        {"MOVE.L (xxx).L,(xxx).L",
         {0x23F9, 0, 0x3000, 0, 0x3100},
         {},
         {{0x3000, 4, 7}},
         {{PC, kCode + 10}},
         {{0x3100, 4, 7}},
         36},
        {"MOVE.W (d16,PC),D0", {0x303A, 0x0002}, {}, {{kCode + 4, 2, 0x1234}}, {{D0, 0x1234}}, {}, 12},
        {"MOVE.L (d8,A0,D0),(d8,A1,D0)",
         {0x23B0, 0x0004, 0x0008},
         {{A0, 0x3000}, {A1, 0x3100}, {D0, 0}},
         {{0x3004, 4, 9}},
         {},
         {{0x3108, 4, 9}},
         32},
        {"MOVEA.W #$8000,A0", {0x307C, 0x8000}, {{CCR, Z}}, {}, {{A0, 0xFFFF8000}, {CCR, Z}}, {}, 8},
        {"MOVEA.L (A0)+,A0", {0x2058}, {{A0, 0x3000}}, {{0x3000, 4, 0x12345678}}, {{A0, 0x12345678}}, {}, 12},
        {"MOVEA.W (A0),A1", {0x3250}, {{A0, 0x3000}}, {}, {}, {}, 8},
        {"MOVEA.L #imm,A0", {0x207C, 0, 0}, {}, {}, {}, {}, 12},
        {"MOVEQ #-1,D0", {0x70FF}, {}, {}, {{D0, 0xFFFFFFFF}, {CCR, N}}, {}, 4},
        {"MOVEQ #0,D0", {0x7000}, {{D0, 5}}, {}, {{D0, 0}, {CCR, Z}}, {}, 4},
        {"MOVEQ with bit 8 set has no row", {0x7100}, {}, {}, {{PC, handler(4)}}, {}, 34},
    });
    // The destination's extension words follow the source's, fetched after the source read.
    auto b = makeBoard();
    b->code({0x23F9, 0, 0x3000, 0, 0x3100});
    b->execute();
    // The whole log is compared, so an extra or missing access fails as well as a wrong order.
    // Each 32-bit address is expected as one four-byte fetch, not two words.
    const std::vector<BusAccess> want = {{'O', kCode, 2, 0x23F9, 5},
                                         {'P', kCode + 2, 4, 0x3000, 6},
                                         {'R', 0x3000, 4, 0, 5},
                                         {'P', kCode + 6, 4, 0x3100, 6},
                                         {'W', 0x3100, 4, 0, 5}};
    EXPECT_EQ(b->log, want);
}

TEST(M68000Move, StatusRegisterMoves)
{
    // The optional last number of a row selects the model: 1 is the 68000, 2 the 68010, 4 the
    // 68020 and 8 the CPU32. Moves to CCR take just the low byte, so $FF00 leaves SR at 0x2700. In
    // the privilege violations (vector 8) the predecrement of A0 stays in effect, but MOVE SR on
    // the 68010 must leave memory unwritten.
    runCases({
        {"MOVE #$001F,CCR", {0x44FC, 0x001F}, {}, {}, {{SR, 0x271F}}, {}, 16},
        {"MOVE #$FF00,CCR", {0x44FC, 0xFF00}, {{CCR, 0x1F}}, {}, {{SR, 0x2700}}, {}, 16},
        {"MOVE D0,CCR", {0x44C0}, {{D0, 0x4}}, {}, {{CCR, Z}}, {}, 12},
        {"MOVE D0,SR", {0x46C0}, {{D0, 0x2015}}, {}, {{SR, 0x2015}}, {}, 12},
        {"MOVE (A0),SR", {0x46D0}, {{A0, 0x3000}}, {{0x3000, 2, 0x2300}}, {{SR, 0x2300}}, {}, 16},
        {"MOVE -(A0),SR in user mode",
         {0x46E0},
         {{A0, 0x3002}, {SR, 0}},
         {},
         {{A0, 0x3000}, {PC, handler(8)}},
         {},
         34},
        {"MOVE SR,D0", {0x40C0}, {{D0, 0xFFFFFFFF}, {CCR, X}}, {}, {{D0, 0xFFFF2710}}, {}, 6},
        {"MOVE SR,-(A0) in user mode on the 68000",
         {0x40E0},
         {{A0, 0x3002}, {SR, 0x0004}},
         {},
         {{A0, 0x3000}},
         {{0x3000, 2, 0x0004}},
         14,
         1},
        {"MOVE SR,-(A0) in user mode on the 68010",
         {0x40E0},
         {{A0, 0x3002}, {SR, 0x0004}},
         {},
         {{A0, 0x3000}, {PC, handler(8)}},
         {{0x3000, 2, 0}},
         34,
         2},
        {"MOVE SR,(xxx).L", {0x40F9, 0, 0x3000}, {}, {}, {}, {{0x3000, 2, 0x2700}}, 20},
        {"MOVE CCR,D0 on the 68000",
         {0x42C0},
         {{D0, 0x12345678}},
         {},
         {{D0, 0x12345678}, {PC, handler(4)}},
         {},
         34,
         1},
        {"MOVE CCR,D0 on the 68010",
         {0x42C0},
         {{D0, 0x12345678}, {CCR, 0x15}},
         {},
         {{D0, 0x12340015}},
         {},
         4,
         2},
        {"MOVE CCR,(A0) in user mode",
         {0x42D0},
         {{A0, 0x3000}, {SR, 0x1F}},
         {},
         {},
         {{0x3000, 2, 0x1F}},
         12,
         4},
        {"MOVE A0,USP", {0x4E60}, {{A0, 0x9000}}, {}, {{USP, 0x9000}}, {}, 4},
        {"MOVE USP,A1", {0x4E69}, {{USP, 0x9000}}, {}, {{A1, 0x9000}}, {}, 4},
    });
    // MOVE to SR from memory reads before it tests the privilege.
    auto b = makeBoard();
    b->code({0x46D0});
    b->a(0) = 0x3000;
    // Clearing SR drops to user mode, so the instruction traps and only the log can show that the
    // operand was read.
    b->setSr(0);
    b->execute();
    // This has to be an ASSERT, since the next line indexes the first read and would run past an
    // empty vector.
    ASSERT_FALSE(b->accesses('R').empty());
    EXPECT_EQ(b->accesses('R')[0].address, 0x3000u);
}

TEST(M68000Move, Movem)
{
    // Word loads sign-extend into the full register, address or data: 0x8000 arrives as
    // 0xFFFF8000. The mask is reversed for -(An), so bit 0 means A7 there, while elsewhere A7 is
    // bit 15. MOVEM.L A7,-(A7) stores A7 as it was before the instruction.
    runCases({
        {"empty mask to -(A7)", {0x48E7, 0x0000}, {}, {}, {{A7, kStack}}, {}, 8},
        {"empty mask from (A0)+", {0x4CD8, 0x0000}, {{A0, 0x3000}}, {}, {{A0, 0x3000}}, {}, 12},
        {"MOVEM.W (A0)+,D0/A1",
         {0x4C98, 0x0201},
         {{A0, 0x3000}},
         {{0x3000, 2, 0x8000}, {0x3002, 2, 0x1234}},
         {{D0, 0xFFFF8000}, {A1, 0x1234}, {A0, 0x3004}},
         {},
         20},
        {"MOVEM.L (A7)+,D0/A7",
         {0x4CDF, 0x8001},
         {},
         {{kStack, 4, 1}, {kStack + 4, 4, 0x5555}},
         {{D0, 1}, {A7, kStack + 8}},
         {},
         28},
        {"MOVEM.L A7,-(A7)", {0x48E7, 0x0001}, {}, {}, {{A7, kStack - 4}}, {{kStack - 4, 4, kStack}}, 16},
        {"MOVEM.W D0,(A0)",
         {0x4890, 0x0001},
         {{D0, 0x12345678}, {A0, 0x3000}},
         {},
         {},
         {{0x3000, 4, 0x56780000}},
         12},
        {"MOVEM.L (xxx).L,D0-D1",
         {0x4CF9, 0x0003, 0, 0x3000},
         {},
         {{0x3000, 4, 1}, {0x3004, 4, 2}},
         {{D0, 1}, {D1, 2}},
         {},
         36},
        {"MOVEM.W (d16,PC),D0",
         {0x4CBA, 0x0001, 0x0002},
         {},
         {{kCode + 6, 2, 0x7FFF}},
         {{D0, 0x7FFF}},
         {},
         20},
        {"MOVEM.L (A0),A0 loads A0",
         {0x4CD0, 0x0100},
         {{A0, 0x3000}},
         {{0x3000, 4, 0x1234}},
         {{A0, 0x1234}},
         {},
         20},
        {"MOVEM.L D0/D1,(d8,A0,D2)",
         {0x48F0, 0x0003, 0x2000},
         {{A0, 0x3000}, {D0, 1}, {D1, 2}},
         {},
         {},
         {{0x3000, 4, 1}, {0x3004, 4, 2}},
         30},
    });
    auto b = makeBoard();
    // In the reversed mask D0 is bit 15 and A6 is bit 1; the clear bit 0 leaves out A7.
    b->code({0x48E7, 0xFFFE}); // D0-D7/A0-A6
    for (int i = 0; i < 8; ++i)
        b->d(i) = 0xD0 + i;
    for (int i = 0; i < 7; ++i)
        b->a(i) = 0xA0 + i;
    // 8 cycles plus 8 for each of the 15 longs make 128, and 15 * 4 = 60 bytes go onto the stack.
    EXPECT_EQ(b->execute(), 128u);
    EXPECT_EQ(b->a(7), kStack - 60);
    // A6 lies at the top and D0 at the bottom, so memory holds the registers in ascending order,
    // as an (A7)+ load reads them.
    EXPECT_EQ(b->get32(kStack - 4), 0xA6u);
    EXPECT_EQ(b->get32(kStack - 60), 0xD0u);
    // Written from the highest address down.
    const auto w = b->accesses('W');
    ASSERT_EQ(w.size(), 15u);
    EXPECT_EQ(w.front().address, kStack - 4);
    EXPECT_EQ(w.back().address, kStack - 60);

    // The mask word comes before the address words.
    auto m = makeBoard();
    m->code({0x4CF9, 0x0003, 0, 0x3000});
    m->execute();
    // Opcode fetches are logged as 'O', so the 'P' entries are just the extension words: the mask
    // 3 (D0 and D1), then the address.
    const std::vector<BusAccess> prog = {{'P', kCode + 2, 2, 3, 6}, {'P', kCode + 4, 4, 0x3000, 6}};
    EXPECT_EQ(m->accesses('P'), prog);
}

TEST(M68000Move, MovepExgExtSwap)
{
    // MOVEP touches every second byte and leaves the address register alone: -1 from 0x3001 reads
    // 0x3000 and 0x3002 and replaces only the low word of D2. EXT and SWAP clear V and C but keep
    // X, and SWAP sets N from bit 31 of the swapped result.
    runCases({
        {"MOVEP.W (-1,A1),D2",
         {0x0509, 0xFFFF},
         {{A1, 0x3001}, {D2, 0x12345678}},
         {{0x3000, 1, 0xAB}, {0x3002, 1, 0xCD}},
         {{D2, 0x1234ABCD}, {A1, 0x3001}},
         {},
         16},
        {"MOVEP.L (0,A0),D0",
         {0x0148, 0},
         {{A0, 0x3000}},
         {{0x3000, 1, 1}, {0x3002, 1, 2}, {0x3004, 1, 3}, {0x3006, 1, 4}},
         {{D0, 0x01020304}},
         {},
         24},
        {"EXG D3,A3", {0xC78B}, {{D3, 1}, {A3, 2}}, {}, {{D3, 2}, {A3, 1}}, {}, 6},
        {"EXG D1,D2", {0xC342}, {{D1, 1}, {D2, 2}}, {}, {{D1, 2}, {D2, 1}}, {}, 6},
        {"EXG A1,A1", {0xC349}, {{A1, 1}}, {}, {{A1, 1}}, {}, 6},
        {"EXT.W", {0x4880}, {{D0, 0x12345680}}, {}, {{D0, 0x1234FF80}, {CCR, N}}, {}, 4},
        {"EXT.L of $FFFF", {0x48C0}, {{D0, 0x0000FFFF}}, {}, {{D0, 0xFFFFFFFF}, {CCR, N}}, {}, 4},
        {"EXT.L to zero", {0x48C0}, {{D0, 0xFFFF0000}, {CCR, X | V | C}}, {}, {{D0, 0}, {CCR, X | Z}}, {}, 4},
        {"EXTB.L on the 68020", {0x49C0}, {{D0, 0xFF}}, {}, {{D0, 0xFFFFFFFF}, {CCR, N}}, {}, 4, 4},
        {"EXTB.L on the CPU32", {0x49C0}, {{D0, 0x7F}}, {}, {{D0, 0x7F}}, {}, 4, 8},
        {"EXTB.L on the 68000", {0x49C0}, {{D0, 0xFF}}, {}, {{D0, 0xFF}, {PC, handler(4)}}, {}, 34, 1},
        {"SWAP", {0x4840}, {{D0, 0x0000FFFF}, {CCR, V | C}}, {}, {{D0, 0xFFFF0000}, {CCR, N}}, {}, 4},
    });
    auto b = makeBoard();
    b->code({0x01C8, 0x0000}); // MOVEP.L D0,(0,A0)
    b->d(0) = 0x11223344;
    b->a(0) = 0x3000;
    b->execute();
    // The high byte goes out first, in four separate byte writes, and the odd addresses between
    // them must not be touched.
    const std::vector<BusAccess> want = {{'W', 0x3000, 1, 0x11, 5},
                                         {'W', 0x3002, 1, 0x22, 5},
                                         {'W', 0x3004, 1, 0x33, 5},
                                         {'W', 0x3006, 1, 0x44, 5}};
    EXPECT_EQ(b->accesses('W'), want);
}

TEST(M68000Ea, IndexedModes)
{
    // One extension-word layout per row. For 0x1608 the index is D1.W, the scale 8 and the
    // displacement 8: 0x1000 + 8 + 2 * 8 = 0x1018 on the 68020, but 0x100A where the scale is
    // ignored. Post-indexing adds D0 after the pointer is read from 0x3010 (0x5000 + 4);
    // pre-indexing adds it before, so the pointer comes from 0x3014.
    struct IxCase {
        const char* name;
        uint32_t model;
        std::vector<uint16_t> ext;
        std::vector<Set> in;
        std::vector<Mem> mem;
        uint32_t address;
    };
    // LEA (d8,A0,Xn),A1 with the extension words given.
    const IxCase cases[] = {
        {"68000 ignores the scale", 1, {0x1608}, {{A0, 0x1000}, {D1, 0x00010002}}, {}, 0x100A},
        {"68020 scales", 4, {0x1608}, {{A0, 0x1000}, {D1, 0x00010002}}, {}, 0x1018},
        {"long index", 4, {0x1808}, {{A0, 0x1000}, {D1, 0x00010002}}, {}, 0x1100A},
        {"full, long base displacement",
         4,
         {0x0130, 0x0001, 0x0000},
         {{A0, 0x1000}, {D0, 0xFFFF}},
         {},
         0x10FFF},
        {"full, base suppressed", 4, {0x01A0, 0x0100}, {{A0, 0x1000}}, {}, 0x100},
        {"full, index suppressed", 4, {0x0160, 0x0100}, {{A0, 0x1000}, {D0, 5}}, {}, 0x1100},
        {"post-indexed", 4, {0x0125, 0x0010}, {{A0, 0x3000}, {D0, 4}}, {{0x3010, 4, 0x5000}}, 0x5004},
        {"pre-indexed", 4, {0x0121, 0x0010}, {{A0, 0x3000}, {D0, 4}}, {{0x3014, 4, 0x5000}}, 0x5000},
        {"pre-indexed, word outer",
         4,
         {0x0122, 0x0010, 0xFFFF},
         {{A0, 0x3000}, {D0, 4}},
         {{0x3014, 4, 0x5000}},
         0x4FFF},
        {"post-indexed, long outer",
         4,
         {0x0127, 0x0010, 0x0001, 0x0000},
         {{A0, 0x3000}, {D0, 4}},
         {{0x3010, 4, 0x5000}},
         0x15004},
        {"68010 reads a full word as brief", 2, {0x0130}, {{A0, 0x1000}}, {}, 0x1030},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard(c.model);
        b->code({0x43F0});
        // After the loop this is the address following the last extension word, which is also
        // where PC must end up.
        uint32_t at = kCode + 2;
        for (auto w : c.ext) {
            b->put16(at, w);
            at += 2;
        }
        for (const auto& s : c.in)
            setReg(*b, s.reg, s.value);
        for (const auto& m : c.mem)
            putMem(*b, m);
        // The same 12 cycles are expected for each row, memory-indirect forms included.
        EXPECT_EQ(b->execute(), 12u);
        EXPECT_EQ(b->a(1), c.address);
        // Catches a decoder that takes too few or too many extension words even when the address
        // comes out right.
        EXPECT_EQ(b->pc(), at);
    }
    // The PC form with a suppressed base ignores the extension word's address.
    auto p = makeBoard(4);
    p->code({0x43FB, 0x01A0, 0x0100});
    p->execute();
    EXPECT_EQ(p->a(1), 0x100u);
    // (d8,PC,Xn) reads its extension word as data.
    auto d = makeBoard(1);
    d->code({0x43FB, 0x0004});
    // User mode makes the last field of the logged read 1, where the supervisor reads in MoveCases
    // have 5.
    d->setSr(0);
    d->execute();
    const std::vector<BusAccess> want = {{'R', kCode + 2, 2, 4, 1}};
    EXPECT_EQ(d->accesses('R'), want);
    // The PC base is the address of the extension word, not of the opcode: kCode + 2 + 4.
    EXPECT_EQ(d->a(1), kCode + 6);
}

TEST(M68000Ea, SimpleModes)
{
    // The -2 row reads its own opcode 0x303A back, because the base is kCode + 2. The (xxx).W row
    // shows that a short address is sign-extended, so $8000 reaches 0xFFFF8000.
    runCases({
        {"MOVE.W (A7)+,D0", {0x301F}, {}, {}, {{A7, kStack + 2}}, {}, 8},
        {"MOVE.B (A6)+,D0", {0x101E}, {{A6, 0x3000}}, {}, {{A6, 0x3001}}, {}, 8},
        {"(d16,PC) with -2 addresses the opcode", {0x303A, 0xFFFE}, {}, {}, {{D0, 0x303A}}, {}, 12},
        {"(xxx).W $8000", {0x3038, 0x8000}, {}, {{0xFFFF8000, 2, 0x4242}}, {{D0, 0x4242}}, {}, 12},
    });
}
