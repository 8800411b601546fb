/*
 * Runs single TMS34010 instructions and compares registers, the whole status register, the PC and
 * the cycle count with worked values. Most tests are tables handed to one runner, which boots a
 * fresh rig per row, loads memory, registers and status, and executes one instruction. The
 * expected values therefore depend only on their own row and on what booting sets, such as the
 * stack pointer. The XY conversion, the jump conditions and a call through the stack pointer are
 * tested outside the tables.
 */
#include "video/tests/tms34010_rig.h"

#include <gtest/gtest.h>

using namespace tms34010test;

namespace {

// The four flags are the top bits of the status register. The low bits hold field 0 (size in bits
// 0 to 4, extend in bit 5) and field 1 (the same in bits 6 to 11), which is why rows write values
// such as 8 << 6.
constexpr uint32_t fN = 0x80000000u;
constexpr uint32_t fC = 0x40000000u;
constexpr uint32_t fZ = 0x20000000u;
constexpr uint32_t fV = 0x10000000u;

constexpr uint32_t opsAt(int words)
{
    // Addresses count bits, so a word is 16; opsAt(1) is where a one-word instruction leaves the
    // PC.
    return kOrigin + uint32_t(words) * 16;
}
constexpr uint32_t opsXy(int x, int y)
{
    // The mask keeps a negative X out of the Y half: opsXy(-1, 1) is 0x0001FFFF.
    return (uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF);
}

using RegValues = std::vector<std::pair<int, uint32_t>>;

// One instruction with the state before and after it. Registers missing from out are not compared,
// so a row must list a register to prove that it is unchanged; status, PC and cycles are compared
// in every row.
struct OpRow {
    const char* name;
    std::vector<uint16_t> code;
    RegValues in;
    uint32_t stIn;
    RegValues out;
    uint32_t stOut;
    uint32_t pc;
    int cycles;
    RegValues longs = {}; // memory (bit address, value) set before the run
};

void runOpRows(const std::vector<OpRow>& rows)
{
    for (const OpRow& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.boot(row.code);
        // Pairs store the address as int, so a vector address such as 0xFFFFFC00 is negative
        // there, and the cast restores it.
        for (const auto& [address, value] : row.longs)
            rig.setLong(uint32_t(address), value);
        // This has to follow boot, so that a row's own SP replaces the one boot sets.
        for (const auto& [reg, value] : row.in)
            rig.r(reg) = value;
        rig.cpu.m_st = row.stIn;
        // A budget of one cycle still completes the instruction it starts, so exactly one runs and
        // the return value is its full cost, for example 40 for a DIVS.
        EXPECT_EQ(rig.cpu.runCycles(1), row.cycles);
        for (const auto& [reg, value] : row.out) {
            SCOPED_TRACE(reg);
            EXPECT_EQ(rig.r(reg), value);
        }
        // The whole register is compared, so changed field sizes or a flag that should have been
        // kept fail the row too.
        EXPECT_EQ(rig.cpu.m_st, row.stOut);
        EXPECT_EQ(rig.cpu.m_pc, row.pc);
    }
}

} // namespace

TEST(Tms34010Ops, RegisterRegister)
{
    // C is a borrow in subtraction: 1 - 2 sets it. The logical operations change only Z, so AND
    // keeps N and C, while MOVE clears V and keeps C. BTST takes the bit number modulo 32: 33
    // tests bit 1. LMO returns 31 minus the position of the leftmost one: bit 16 gives 15, and 0
    // gives 0 with Z set. MOVEX writes the same-numbered register of the other file.
    runOpRows({
        {"ADD carry and zero",
         enc("ADD", A1, A2),
         {{A1, 1}, {A2, 0xFFFFFFFF}},
         0x10,
         {{A2, 0}},
         fZ | fC | 0x10,
         opsAt(1),
         1},
        {"ADD overflow",
         enc("ADD", B1, B2),
         {{B1, 1}, {B2, 0x7FFFFFFF}},
         0,
         {{B2, 0x80000000}},
         fN | fV,
         opsAt(1),
         1},
        {"ADDC carry in only",
         enc("ADDC", A1, A2),
         {{A1, 1}, {A2, 0xFFFFFFFE}},
         fC,
         {{A2, 0}},
         fZ,
         opsAt(1),
         1},
        {"SUB borrow", enc("SUB", A1, A2), {{A1, 2}, {A2, 1}}, 0, {{A2, 0xFFFFFFFF}}, fN | fC, opsAt(1), 1},
        {"SUB overflow",
         enc("SUB", A1, A2),
         {{A1, 1}, {A2, 0x80000000}},
         0,
         {{A2, 0x7FFFFFFF}},
         fV,
         opsAt(1),
         1},
        {"SUBB Rd = Rs with C", enc("SUBB", A1, A1), {{A1, 5}}, fC, {{A1, 0xFFFFFFFF}}, fN, opsAt(1), 1},
        {"CMP equal", enc("CMP", A1, A2), {{A1, 5}, {A2, 5}}, fN, {{A2, 5}}, fZ, opsAt(1), 1},
        {"BTST Rs bit 1 set", enc("BTST", A1, A2), {{A1, 33}, {A2, 2}}, fZ | fN, {{A2, 2}}, fN, opsAt(1), 2},
        {"AND to zero keeps N C",
         enc("AND", A1, A2),
         {{A1, 0x0F}, {A2, 0xF0}},
         fN | fC,
         {{A2, 0}},
         fN | fC | fZ,
         opsAt(1),
         1},
        {"ANDN", enc("ANDN", A1, A2), {{A1, 0x0F}, {A2, 0xFF}}, fZ, {{A2, 0xF0}}, 0, opsAt(1), 1},
        {"OR", enc("OR", A1, A2), {{A1, 0x0F}, {A2, 0xF0}}, 0, {{A2, 0xFF}}, 0, opsAt(1), 1},
        {"XOR to zero", enc("XOR", A1, A2), {{A1, 0x0F}, {A2, 0x0F}}, 0, {{A2, 0}}, fZ, opsAt(1), 1},
        {"LMO", enc("LMO", A1, A2), {{A1, 0x00010000}}, fZ, {{A2, 15}}, 0, opsAt(1), 1},
        {"LMO of 0", enc("LMO", A1, A2), {{A1, 0}, {A2, 9}}, 0, {{A2, 0}}, fZ, opsAt(1), 1},
        {"MOVE clears V",
         enc("MOVE", B3, B0),
         {{B3, 0x80000000}},
         fV | fC,
         {{B0, 0x80000000}},
         fN | fC,
         opsAt(1),
         1},
        {"MOVE A to B", enc("MOVEX", A1, 2), {{A1, 7}, {A2, 1}}, 0, {{B2, 7}, {A2, 1}}, 0, opsAt(1), 1},
        {"MOVE B to A", enc("MOVEX", B1, B2), {{B1, 0}, {A2, 1}}, 0, {{A2, 0}}, fZ, opsAt(1), 1},
        {"SP is shared", enc("MOVE", SP, B0), {}, 0, {{B0, kStackTop}}, 0, opsAt(1), 1},
    });
}

TEST(Tms34010Ops, Constants)
{
    // Constants run from 1 to 32, and 32 is held as 0 in the 5-bit field, so a 0 must not add or
    // load nothing. 5 - 32 gives 0xFFFFFFE5 with a borrow. BTST holds the complement of the bit
    // number, so bit 31 is field 0.
    runOpRows({
        {"ADDK 32", enc("ADDK", 32, A0), {{A0, 0xFFFFFFF0}}, 0, {{A0, 0x10}}, fC, opsAt(1), 1},
        {"ADDK sign change",
         enc("ADDK", 1, A0),
         {{A0, 0x7FFFFFFF}},
         0,
         {{A0, 0x80000000}},
         fN | fV,
         opsAt(1),
         1},
        {"SUBK 32 borrows", enc("SUBK", 32, A0), {{A0, 5}}, 0, {{A0, 0xFFFFFFE5}}, fN | fC, opsAt(1), 1},
        {"SUBK sign change", enc("SUBK", 1, A0), {{A0, 0x80000000}}, 0, {{A0, 0x7FFFFFFF}}, fV, opsAt(1), 1},
        {"MOVK 32 keeps flags", enc("MOVK", 32, B7), {}, fZ, {{B7, 32}}, fZ, opsAt(1), 1},
        {"BTST field 0 is bit 31", enc("BTSTK", 31, A0), {{A0, 0x80000000}}, fZ, {}, 0, opsAt(1), 1},
        {"BTST field 31 is bit 0", enc("BTSTK", 0, A0), {{A0, 0xFFFFFFFE}}, 0, {}, fZ, opsAt(1), 1},
    });
}

TEST(Tms34010Ops, Shifts)
{
    // C is the last bit shifted out: 0x10000001 shifted left by 4 loses bit 28, a one. SLA also
    // sets V when the sign changes on the way; 0xE0000000 by 2 keeps it, as bits 31 to 29 are
    // equal. Right shifts take the negated count, in the opcode and in a register: a register
    // holding 1 shifts by 31, so SRA turns 0x40000000 into 0 with C from bit 30. Left counts in a
    // register are taken modulo 32.
    runOpRows({
        {"SLA 1 sign change",
         enc("SLA", 1, A0),
         {{A0, 0x40000000}},
         fC,
         {{A0, 0x80000000}},
         fN | fV,
         opsAt(1),
         3},
        {"SLA 4 carry", enc("SLA", 4, A0), {{A0, 0x10000001}}, 0, {{A0, 0x10}}, fC | fV, opsAt(1), 3},
        {"SLA keeps a negative sign",
         enc("SLA", 2, A0),
         {{A0, 0xE0000000}},
         fV,
         {{A0, 0x80000000}},
         fN | fC,
         opsAt(1),
         3},
        {"SLA 0 sets N Z only", enc("SLA", 0, A0), {{A0, 0}}, fC | fV | fN, {{A0, 0}}, fZ, opsAt(1), 3},
        {"SLL 4 carry, keeps N V",
         enc("SLL", 4, A0),
         {{A0, 0x10000001}},
         fN | fV,
         {{A0, 0x10}},
         fN | fV | fC,
         opsAt(1),
         1},
        {"SRA by 31", enc("SRA", 31, A0), {{A0, 0x80000000}}, 0, {{A0, 0xFFFFFFFF}}, fN, opsAt(1), 1},
        {"SRA field 0 shifts nothing",
         enc("SRA", 32, A0),
         {{A0, 0x80000001}},
         fC | fZ,
         {{A0, 0x80000001}},
         fN,
         opsAt(1),
         1},
        {"SRL by 1 carry", enc("SRL", 1, A0), {{A0, 3}}, fN | fV, {{A0, 1}}, fN | fV | fC, opsAt(1), 1},
        {"SRL field 0 sets Z", enc("SRL", 32, A0), {{A0, 0}}, fC, {{A0, 0}}, fZ, opsAt(1), 1},
        {"RL 4", enc("RL", 4, A0), {{A0, 0x80000001}}, fC, {{A0, 0x18}}, 0, opsAt(1), 1},
        {"RL 1 carry", enc("RL", 1, A0), {{A0, 0x80000000}}, 0, {{A0, 1}}, fC, opsAt(1), 1},
        {"SLA by register",
         enc("SLAR", A1, A0),
         {{A1, 33}, {A0, 0x40000000}},
         0,
         {{A0, 0x80000000}},
         fN | fV,
         opsAt(1),
         3},
        {"SLL by register",
         enc("SLLR", A1, A0),
         {{A1, 4}, {A0, 0x10000001}},
         0,
         {{A0, 0x10}},
         fC,
         opsAt(1),
         1},
        {"SRA by register field 1",
         enc("SRAR", A1, A0),
         {{A1, 1}, {A0, 0x40000000}},
         0,
         {{A0, 0}},
         fC | fZ,
         opsAt(1),
         1},
        {"SRL by register field 1",
         enc("SRLR", A1, A0),
         {{A1, 1}, {A0, 0x80000000}},
         0,
         {{A0, 1}},
         0,
         opsAt(1),
         1},
        {"RL by register", enc("RLR", A1, A0), {{A1, 36}, {A0, 0x80000001}}, 0, {{A0, 0x18}}, 0, opsAt(1), 1},
    });
}

// Some rows divide the most negative number by -1, whose quotient does not fit. Signed division of
// such values is undefined in C++, so an emulator has to catch them before dividing, just like a
// zero divisor.
TEST(Tms34010Ops, MultiplyDivide)
{
    // An even Rd uses the pair Rd:Rd+1, high half first; a division leaves the quotient in Rd and
    // the remainder in Rd+1. An odd Rd keeps only the low product half, yet the flags follow all
    // 64 bits: 0x10000 squared stores 0 without Z. FS1 sets the width of the multiplier, so 0xFF
    // at size 8 is -1 for MPYS. Division truncates toward zero: -7 / 2 is -3, remainder -1. A
    // failed division sets V and leaves the registers alone.
    runOpRows({
        {"MPYS pair",
         enc("MPYS", A2, A0),
         {{A0, uint32_t(-3)}, {A2, 5}},
         fC | fV,
         {{A0, 0xFFFFFFFF}, {A1, uint32_t(-15)}},
         fN | fC | fV,
         opsAt(1),
         20},
        {"MPYS odd Rd keeps the low half",
         enc("MPYS", A2, A1),
         {{A1, 0x10000}, {A2, 0x10000}},
         0,
         {{A1, 0}},
         0,
         opsAt(1),
         20},
        {"MPYS FS1 8 sign-extends",
         enc("MPYS", A2, A0),
         {{A0, 3}, {A2, 0xFF}},
         8 << 6,
         {{A0, 0xFFFFFFFF}, {A1, uint32_t(-3)}},
         fN | 8 << 6,
         opsAt(1),
         20},
        {"MPYU FS1 8 masks",
         enc("MPYU", A2, A0),
         {{A0, 2}, {A2, 0x1FF}},
         fN | 8 << 6,
         {{A0, 0}, {A1, 0x1FE}},
         fN | 8 << 6,
         opsAt(1),
         21},
        {"MPYU zero", enc("MPYU", A2, A0), {{A0, 0}, {A2, 7}}, 0, {{A0, 0}, {A1, 0}}, fZ, opsAt(1), 21},
        {"DIVS pair",
         enc("DIVS", A2, A0),
         {{A0, 0}, {A1, 7}, {A2, 2}},
         fN | fC,
         {{A0, 3}, {A1, 1}},
         fC,
         opsAt(1),
         40},
        {"DIVS pair negative",
         enc("DIVS", A2, A0),
         {{A0, 0xFFFFFFFF}, {A1, uint32_t(-7)}, {A2, 2}},
         0,
         {{A0, uint32_t(-3)}, {A1, uint32_t(-1)}},
         fN,
         opsAt(1),
         40},
        {"DIVS by 0",
         enc("DIVS", A2, A0),
         {{A0, 0}, {A1, 7}, {A2, 0}},
         fZ,
         {{A0, 0}, {A1, 7}},
         fV,
         opsAt(1),
         40},
        {"DIVS quotient out of range",
         enc("DIVS", A2, A0),
         {{A0, 1}, {A1, 0}, {A2, 1}},
         0,
         {{A0, 1}, {A1, 0}},
         fV,
         opsAt(1),
         40},
        {"DIVS -2^63 by -1",
         enc("DIVS", A2, A0),
         {{A0, 0x80000000}, {A1, 0}, {A2, 0xFFFFFFFF}},
         0,
         {{A0, 0x80000000}, {A1, 0}},
         fV,
         opsAt(1),
         40},
        {"DIVS odd Rd",
         enc("DIVS", A2, A1),
         {{A1, uint32_t(-9)}, {A2, 2}},
         0,
         {{A1, uint32_t(-4)}},
         fN,
         opsAt(1),
         39},
        {"DIVS odd Rd by 0", enc("DIVS", A2, A1), {{A1, 9}, {A2, 0}}, 0, {{A1, 9}}, fV, opsAt(1), 39},
        {"DIVS odd 0x80000000 by -1",
         enc("DIVS", A2, A1),
         {{A1, 0x80000000}, {A2, 0xFFFFFFFF}},
         0,
         {{A1, 0x80000000}},
         fV,
         opsAt(1),
         39},
        {"DIVU pair",
         enc("DIVU", A2, A0),
         {{A0, 1}, {A1, 0}, {A2, 2}},
         fN,
         {{A0, 0x80000000}, {A1, 0}},
         fN,
         opsAt(1),
         37},
        {"DIVU out of range",
         enc("DIVU", A2, A0),
         {{A0, 2}, {A1, 0}, {A2, 2}},
         fZ,
         {{A0, 2}, {A1, 0}},
         fV,
         opsAt(1),
         37},
        {"DIVU odd Rd", enc("DIVU", A2, A3), {{A3, 1}, {A2, 2}}, 0, {{A3, 0}}, fZ, opsAt(1), 37},
        {"MODS",
         enc("MODS", A2, A0),
         {{A0, uint32_t(-7)}, {A2, 2}},
         0,
         {{A0, uint32_t(-1)}},
         fN,
         opsAt(1),
         40},
        {"MODS 0x80000000 by -1",
         enc("MODS", A2, A0),
         {{A0, 0x80000000}, {A2, 0xFFFFFFFF}},
         0,
         {{A0, 0x80000000}},
         fV,
         opsAt(1),
         40},
        {"MODU by 0", enc("MODU", A2, A0), {{A0, 7}, {A2, 0}}, fZ, {{A0, 7}}, fV, opsAt(1), 35},
        {"MODU", enc("MODU", A2, A0), {{A0, 7}, {A2, 7}}, fN, {{A0, 0}}, fN | fZ, opsAt(1), 35},
    });
}

TEST(Tms34010Ops, XyArithmetic)
{
    // The halves are computed separately and the flags change meaning: N is set for a zero X, Z
    // for a zero Y, C and V for the signs of Y and X. So (5,5) - (5,7) gives (0,-2) with N and C.
    // In SUBXY and CMPXY, C and V report borrows. CPW collects 0x20 left, 0x40 right, 0x80 above
    // and 0x100 below, so left and above make 0xA0; both window corners are inside.
    runOpRows({
        {"ADDXY",
         enc("ADDXY", A1, A0),
         {{A0, opsXy(-1, 1)}, {A1, opsXy(1, 1)}},
         fZ,
         {{A0, opsXy(0, 2)}},
         fN,
         opsAt(1),
         1},
        {"ADDXY no carry between halves",
         enc("ADDXY", A1, A0),
         {{A0, opsXy(0x7FFF, -1)}, {A1, opsXy(1, 1)}},
         0,
         {{A0, opsXy(-0x8000, 0)}},
         fZ | fV,
         opsAt(1),
         1},
        {"SUBXY",
         enc("SUBXY", A1, A0),
         {{A0, opsXy(5, 5)}, {A1, opsXy(5, 7)}},
         0,
         {{A0, opsXy(0, -2)}},
         fN | fC,
         opsAt(1),
         1},
        {"CMPXY",
         enc("CMPXY", A1, A0),
         {{A0, opsXy(1, 1)}, {A1, opsXy(2, 1)}},
         0,
         {{A0, opsXy(1, 1)}},
         fZ | fV,
         opsAt(1),
         1},
        {"CPW left and above",
         enc("CPW", A1, A0),
         {{B5, opsXy(10, 10)}, {B6, opsXy(100, 100)}, {A1, opsXy(5, 5)}},
         fN,
         {{A0, 0xA0}},
         fN | fV,
         opsAt(1),
         1},
        {"CPW right and below",
         enc("CPW", A1, A0),
         {{B5, opsXy(10, 10)}, {B6, opsXy(100, 100)}, {A1, opsXy(101, 101)}},
         0,
         {{A0, 0x140}},
         fV,
         opsAt(1),
         1},
        {"CPW inside",
         enc("CPW", B1, B0),
         {{B5, opsXy(10, 10)}, {B6, opsXy(100, 100)}, {B1, opsXy(10, 100)}},
         fV,
         {{B0, 0}},
         0,
         opsAt(1),
         1},
        {"MOVX",
         enc("MOVX", A1, A0),
         {{A0, 0x11112222}, {A1, 0x33334444}},
         0,
         {{A0, 0x11114444}},
         0,
         opsAt(1),
         1},
        {"MOVY",
         enc("MOVY", A1, A0),
         {{A0, 0x11112222}, {A1, 0x33334444}},
         0,
         {{A0, 0x33332222}},
         0,
         opsAt(1),
         1},
    });
}

TEST(Tms34010Ops, CvxylUsesPitchShiftAndOffset)
{
    Rig rig;
    rig.boot(enc("CVXYL", A1, A0));
    // The low five bits of ~9 are 22, and 31 - 22 = 9 is the shift applied to Y.
    rig.cpu.writeIoRegister(tms340x0_device::REG_CONVDP, uint16_t(~9u), 0xFFFF); // pitch 512
    rig.cpu.writeIoRegister(tms340x0_device::REG_PSIZE, 8, 0xFFFF);
    rig.r(B4) = 0x100000;
    rig.r(A1) = opsXy(3, 2);
    EXPECT_EQ(rig.cpu.runCycles(1), 3);
    // Y 2 gives 1024 and X 3 times 8 bits gives 24; with the offset from B4 the sum is 0x100418.
    EXPECT_EQ(rig.r(A0), 2u * 512 + (3u << 3) + 0x100000);
}

TEST(Tms34010Ops, SingleRegister)
{
    const uint32_t after = opsAt(1);
    // Jump targets lose their low four bits, so 0x00400005 goes to 0x00400000. ABS takes N from
    // the negated value: 5 sets it and -5 does not. A field size of 0 means 32, so SEXT and ZEXT
    // then change nothing. EXGF swaps six bits: with status 0x7D0, field 1 is 0x1F and goes to the
    // register, while the 5 from the register becomes 0x140, leaving 0x150.
    runOpRows({
        {"REV", enc("REV", A3), {{A3, 77}}, 0, {{A3, 8}}, 0, after, 1},
        {"EXGPC", enc("EXGPC", A0), {{A0, 0x00400005}}, 0, {{A0, after}}, 0, 0x00400000, 2},
        {"GETPC", enc("GETPC", B2), {}, 0, {{B2, after}}, 0, after, 1},
        {"JUMP", enc("JUMP", A0), {{A0, 0x00400007}}, 0, {}, 0, 0x00400000, 2},
        {"GETST", enc("GETST", A0), {}, 0xF000003F, {{A0, 0xF000003F}}, 0xF000003F, after, 1},
        {"PUTST", enc("PUTST", A0), {{A0, 0xF000003F}}, 0x10, {}, 0xF000003F, after, 3},
        {"ABS of 0x80000000",
         enc("ABS", A0),
         {{A0, 0x80000000}},
         fC | fZ,
         {{A0, 0x80000000}},
         fN | fV | fC,
         after,
         1},
        {"ABS of 5", enc("ABS", A0), {{A0, 5}}, 0, {{A0, 5}}, fN, after, 1},
        {"ABS of -5", enc("ABS", A0), {{A0, uint32_t(-5)}}, fN, {{A0, 5}}, 0, after, 1},
        {"ABS of 0", enc("ABS", A0), {{A0, 0}}, 0, {{A0, 0}}, fZ, after, 1},
        {"NEG of 0", enc("NEG", A0), {{A0, 0}}, fC, {{A0, 0}}, fZ, after, 1},
        {"NEG of 1", enc("NEG", A0), {{A0, 1}}, 0, {{A0, 0xFFFFFFFF}}, fN | fC, after, 1},
        {"NEG of 0x80000000",
         enc("NEG", A0),
         {{A0, 0x80000000}},
         0,
         {{A0, 0x80000000}},
         fN | fC | fV,
         after,
         1},
        {"NEGB with C", enc("NEGB", A0), {{A0, 0xFFFFFFFF}}, fC, {{A0, 0}}, fZ, after, 1},
        {"NEGB without C", enc("NEGB", A0), {{A0, 2}}, 0, {{A0, uint32_t(-2)}}, fN | fC, after, 1},
        {"NOT", enc("NOT", A0), {{A0, 0xFFFFFFFF}}, fN, {{A0, 0}}, fN | fZ, after, 1},
        {"SEXT FS0 8", enc("SEXT0", A0), {{A0, 0x180}}, fC | 8, {{A0, 0xFFFFFF80}}, fN | fC | 8, after, 3},
        {"SEXT FS1 4", enc("SEXT1", A0), {{A0, 0xF}}, 4 << 6, {{A0, 0xFFFFFFFF}}, fN | 4 << 6, after, 3},
        {"SEXT FS0 0 keeps", enc("SEXT0", A0), {{A0, 0x80000000}}, 0, {{A0, 0x80000000}}, fN, after, 3},
        {"ZEXT FS0 16", enc("ZEXT0", A0), {{A0, 0xFFFFFFFF}}, fN | 16, {{A0, 0xFFFF}}, fN | 16, after, 1},
        {"ZEXT FS1 0 keeps", enc("ZEXT1", A0), {{A0, 0}}, 0, {{A0, 0}}, fZ, after, 1},
        {"EXGF 0", enc("EXGF0", A0), {{A0, 0x7F}}, fN | 0x7D0, {{A0, 0x10}}, fN | 0x7FF, after, 1},
        {"EXGF 1", enc("EXGF1", A0), {{A0, 0x05}}, 0x7D0, {{A0, 0x1F}}, 0x150, after, 1},
    });
}

TEST(Tms34010Ops, StatusAndNoOperand)
{
    const uint32_t after = opsAt(1);
    const uint32_t ie = tms340x0_device::ST_IE;
    // SETF replaces only its own six bits: size 5 with extend is 0x25, so 0xFFF becomes 0xFE5. For
    // field 1, size 0 with extend is 0x20 << 6, or 0x800. POPST replaces the whole status, flags
    // and fields together.
    runOpRows({
        {"EMU", enc("EMU"), {}, 0x10, {}, 0x10, after, 6},
        {"NOP", enc("NOP"), {}, 0x10, {}, 0x10, after, 1},
        {"CLRC", enc("CLRC"), {}, fC | fN, {}, fN, after, 1},
        {"SETC", enc("SETC"), {}, fN, {}, fN | fC, after, 1},
        {"DINT", enc("DINT"), {}, ie | 0x10, {}, 0x10, after, 3},
        {"EINT", enc("EINT"), {}, 0x10, {}, ie | 0x10, after, 3},
        {"SETF field 0", enc("SETF0", 5, 1), {}, fN | 0xFFF, {}, fN | 0xFE5, after, 1},
        {"SETF field 1", enc("SETF1", 0, 1), {}, 0x10, {}, 0x810, after, 2},
        {"PUSHST", enc("PUSHST"), {}, 0x1234, {{SP, kStackTop - 32}}, 0x1234, after, 2},
        {"POPST",
         enc("POPST"),
         {{SP, 0x300000}},
         0x10,
         {{SP, 0x300020}},
         0xC0000005,
         after,
         8,
         {{0x300000, 0xC0000005}}},
    });
}

TEST(Tms34010Ops, Immediates)
{
    // A short immediate makes two words and a long one three, which fixes the expected PC and
    // cycles. Short values are sign-extended to 32 bits, so 0xFFFF loads -1. CMPI sets flags as a
    // subtraction but leaves the register as it was.
    runOpRows({
        {"MOVI IW sign-extends",
         enc("MOVIW", 0xFFFF, A0),
         {},
         fV | fC,
         {{A0, 0xFFFFFFFF}},
         fN | fC,
         opsAt(2),
         2},
        {"MOVI IL", enc("MOVIL", 0, A0), {{A0, 9}}, 0, {{A0, 0}}, fZ, opsAt(3), 3},
        {"ADDI IW", enc("ADDIW", -1, A0), {{A0, 1}}, 0, {{A0, 0}}, fZ | fC, opsAt(2), 2},
        {"ADDI IL", enc("ADDIL", 0x7FFFFFFF, A0), {{A0, 1}}, 0, {{A0, 0x80000000}}, fN | fV, opsAt(3), 3},
        {"CMPI IW equal", enc("CMPIW", 5, A0), {{A0, 5}}, 0, {{A0, 5}}, fZ, opsAt(2), 2},
        {"CMPI IL below", enc("CMPIL", 0x10000, A0), {{A0, 5}}, 0, {{A0, 5}}, fN | fC, opsAt(3), 3},
        {"ANDI", enc("ANDIL", 0x0F, A0), {{A0, 0xFF}}, 0, {{A0, 0x0F}}, 0, opsAt(3), 3},
        {"ORI", enc("ORIL", 0xF0000000, A0), {{A0, 0x0F}}, fZ, {{A0, 0xF000000F}}, 0, opsAt(3), 3},
        {"XORI", enc("XORIL", 0xFF, A0), {{A0, 0xFF}}, 0, {{A0, 0}}, fZ, opsAt(3), 3},
        {"SUBI IW", enc("SUBIW", 1, A0), {{A0, 0}}, 0, {{A0, 0xFFFFFFFF}}, fN | fC, opsAt(2), 2},
        {"SUBI IL", enc("SUBIL", 0x10000, A0), {{A0, 0x10001}}, 0, {{A0, 1}}, 0, opsAt(3), 3},
    });
}

// Relative displacements count words from the end of the instruction: CALLR with 3 goes to word 2
// + 3, and DSJEQ with 0xFFFE goes back to word 0. DSJEQ and DSJNE test Z first and do not
// decrement when it is wrong.
TEST(Tms34010Ops, ProgramControl)
{
    const uint32_t top = kStackTop;
    // RETS 2 pops the PC and two more words, 64 bits in all. RETI pops the status first and then
    // the PC. TRAP takes its vector 32 bits lower per number, so 31 reads 0xFFFFFC00, and it
    // resets the status to 0x10. A short jump with displacement byte 0 takes a word displacement,
    // and with 0x80 an absolute address. DSJS costs more when it falls through, unlike DSJ.
    runOpRows({
        {"CALL", enc("CALL", A0), {{A0, 0x00400009}}, 0, {{SP, top - 32}}, 0, 0x00400000, 3},
        {"CALLR", {0x0D3F, 3}, {}, 0, {{SP, top - 32}}, 0, opsAt(2 + 3), 3},
        {"CALLA", {0x0D5F, 0x000F, 0x0040}, {}, 0, {{SP, top - 32}}, 0, 0x00400000, 4},
        {"RETS 2",
         enc("RETS", 2),
         {{SP, 0x300000}},
         0,
         {{SP, 0x300040}},
         0,
         0x00400000,
         7,
         {{0x300000, 0x00400003}}},
        {"RETI",
         enc("RETI"),
         {{SP, 0x300000}},
         0x10,
         {{SP, 0x300040}},
         0xA0000010,
         0x00400000,
         11,
         {{0x300000, 0xA0000010}, {0x300020, 0x0040000C}}},
        {"TRAP 0 pushes nothing", enc("TRAP", 0), {}, fN | 0x10, {{SP, top}}, 0x10, kOrigin, 16},
        {"TRAP 31",
         enc("TRAP", 31),
         {},
         fN,
         {{SP, top - 64}},
         0x10,
         0x00500000,
         16,
         {{0xFFFFFC00, 0x00500007}}},
        {"DSJ taken", {0x0D80, 4}, {{A0, 2}}, fZ, {{A0, 1}}, fZ, opsAt(2 + 4), 3},
        {"DSJ falls through", {0x0D80, 4}, {{A0, 1}}, 0, {{A0, 0}}, 0, opsAt(2), 2},
        {"DSJEQ with Z clear", {0x0DA0, 4}, {{A0, 5}}, 0, {{A0, 5}}, 0, opsAt(2), 2},
        {"DSJEQ with Z set", {0x0DA0, 0xFFFE}, {{A0, 5}}, fZ, {{A0, 4}}, fZ, opsAt(0), 3},
        {"DSJNE with Z set", {0x0DC0, 4}, {{A0, 5}}, fZ, {{A0, 5}}, fZ, opsAt(2), 2},
        {"DSJNE with Z clear", {0x0DC0, 4}, {{A0, 5}}, 0, {{A0, 4}}, 0, opsAt(6), 3},
        {"DSJS Rd 1", {uint16_t(0x3800 | 3 << 5)}, {{A0, 1}}, 0, {{A0, 0}}, 0, opsAt(1), 3},
        {"DSJS forward", {uint16_t(0x3800 | 3 << 5)}, {{A0, 2}}, 0, {{A0, 1}}, 0, opsAt(4), 2},
        {"DSJS back", {uint16_t(0x3C00 | 1 << 5 | 0x10)}, {{B0, 2}}, 0, {{B0, 1}}, 0, opsAt(0), 2},
        {"JRUC short", {0xC002}, {}, 0, {}, 0, opsAt(3), 2},
        {"JREQ short not taken", {0xCA02}, {}, 0, {}, 0, opsAt(1), 1},
        {"JRNE word taken", {0xCB00, 0xFFFF}, {}, 0, {}, 0, opsAt(1), 3},
        {"JRNE word not taken", {0xCB00, 0xFFFF}, {}, fZ, {}, fZ, opsAt(2), 2},
        {"JAUC", {0xC080, 0x0005, 0x0040}, {}, 0, {}, 0, 0x00400000, 3},
        {"JAC not taken", {0xC880, 0x0005, 0x0040}, {}, 0, {}, 0, opsAt(3), 4},
    });
}

TEST(Tms34010Ops, ConditionCodes)
{
    for (uint32_t flags = 0; flags < 16; ++flags) {
        // The counter becomes the four flags directly, N from its bit 3 down to V from bit 0, so
        // the loops cover all 256 pairs of flags and condition.
        const uint32_t st = flags << 28;
        const bool n = st & fN, c = st & fC, z = st & fZ, v = st & fV;
        // Indexed by condition code. From code 2 on, each odd entry is the opposite of the even
        // one before it: 4 is signed less (n != v) and 5 is greater or equal.
        const bool want[16] = {true, !n && !z, c || z, !c && !z, n != v, n == v, z || n != v, !z && n == v,
                               c,    !c,       z,      !z,       v,      !v,     n,           !n};
        for (int cc = 0; cc < 16; ++cc) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " cc " << cc);
            Rig rig;
            // The condition sits in bits 8 to 11. The displacement of 2 words counts from word 1,
            // so a taken jump ends at word 3 and an untaken one at word 1.
            rig.boot({uint16_t(0xC002 | cc << 8)});
            rig.cpu.m_st = st;
            rig.cpu.runCycles(1);
            EXPECT_EQ(rig.cpu.m_pc, want[cc] ? opsAt(3) : opsAt(1));
        }
    }
}

// Uses SP as both the call target and the push pointer, which makes the order of the two steps
// visible.
TEST(Tms34010Ops, CallPushesTheReturnAddress)
{
    Rig rig;
    rig.boot(enc("CALL", SP));
    rig.cpu.runCycles(1);
    // CALL SP reads SP after the push.
    EXPECT_EQ(rig.cpu.m_pc, kStackTop - 32);
    // The pushed value is the address after the one-word CALL, not that of the CALL itself, so a
    // return continues behind it.
    EXPECT_EQ(rig.longAt(kStackTop - 32), opsAt(1));
}
