// The ColdFire instruction set on the flat test board: edge cases of every instruction group as one
// table run on both model codes, the illegal encodings, and a sweep of all 65,536 opcodes.
#include "cpu/tests/mcf5206e_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace cftest;

namespace {

// One row of an instruction table: the machine words, the state to prepare, the state to verify
// and the cost on either model. The check function is called without a null test, so a row has to
// supply one, while setup may be nullptr.
struct IsaCase {
    const char* name;
    // Opcode first, then its extension words in instruction order, stored as consecutive 16-bit
    // words from kCfCode.
    std::vector<uint16_t> code;
    std::function<void(CfBoard&)> setup;
    std::function<void(CfBoard&)> check;
    // Expected cycles on kModel5206e.
    uint32_t cycles16; // 0: not checked
    // Expected cycles on the other model, kModel5372; 0 skips the comparison here too.
    uint32_t cycles32;
};

// Starts a board for the model and applies the common starting point of the tables: chip select 0
// with ws at 0, A0 at 0x2000 and A1 at 0x3000. Many rows rely on these addresses without setting
// them, as (d16,A0) with 4 reading 0x2004, so changing them here breaks those rows.
std::unique_ptr<CfBoard> isaBoard(uint32_t model)
{
    auto b = std::make_unique<CfBoard>();
    b->start(model);
    b->sim.cs[0].ws = 0;
    b->a(0) = 0x2000;
    b->a(1) = 0x3000;
    return b;
}

// Runs each row on both models, one execute() per row. Code is written before setup runs, so setup
// can place data near the code or replace any register default from isaBoard.
void runIsaCases(const std::vector<IsaCase>& cases)
{
    for (uint32_t model : {mcf5206e::kModel5206e, mcf5206e::kModel5372}) {
        for (const auto& tc : cases) {
            SCOPED_TRACE(std::string(tc.name) + " model " + std::to_string(model));
            // A new board per row keeps flags, registers and memory from leaking into the next
            // one, so rows can be reordered or removed freely.
            auto b = isaBoard(model);
            std::vector<uint16_t> words = tc.code;
            for (size_t i = 0; i < words.size(); ++i)
                b->put16(kCfCode + 2 * static_cast<uint32_t>(i), words[i]);
            if (tc.setup)
                tc.setup(*b);
            const uint32_t cycles = b->execute();
            tc.check(*b);
            // Exception rows carry 0 in both columns, which leaves only their state checks active.
            const uint32_t want = model == mcf5206e::kModel5206e ? tc.cycles16 : tc.cycles32;
            if (want)
                EXPECT_EQ(cycles, want);
        }
    }
}

} // namespace

// Z is held inverted: not_z_flag at 0 means Z is set. The ADDX and NEGX rows seed it that way
// because these instructions may clear Z but not set it; a zero result has to leave the earlier Z
// standing, so that a multiword sum ends with Z describing the whole number. In ADDQ.L #8 the
// three-bit count field is 0, which encodes 8, hence 1 + 8 = 9.
TEST(Mcf5206eIsa, ArithmeticAndLogic)
{
    runIsaCases({
        {"ADD.L overflow",
         {0xD081},
         [](CfBoard& b) { b.d(0) = 0x7FFFFFFF, b.d(1) = 1; },
         [](CfBoard& b) {
             // Two positive operands give a result with bit 31 set, so V and N are set, but
             // nothing carries out of bit 31 and C and X stay clear.
             EXPECT_EQ(b.d(0), 0x80000000u);
             EXPECT_TRUE(b.n() && b.v() && !b.c() && !b.x() && !b.z());
         },
         1,
         1},
        {"SUB.L borrow",
         {0x9081},
         [](CfBoard& b) { b.d(0) = 0, b.d(1) = 1; },
         [](CfBoard& b) {
             // 0 - 1 needs a borrow, which sets both C and X; as a signed result -1 fits, so V
             // stays clear.
             EXPECT_EQ(b.d(0), 0xFFFFFFFFu);
             EXPECT_TRUE(b.n() && b.c() && b.x() && !b.v());
         },
         1,
         1},
        {"CMPI.L #0 keeps X",
         {0x0C80, 0, 0},
         [](CfBoard& b) { b.d(0) = 0, b.m68k_cpu.x_flag = 1; },
         [](CfBoard& b) { EXPECT_TRUE(b.z() && !b.n() && !b.v() && !b.c() && b.x()); },
         1,
         1},
        {"ADDX.L zero keeps Z",
         {0xD181},
         [](CfBoard& b) { b.d(0) = 0, b.d(1) = 0, b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) { EXPECT_TRUE(b.z()); },
         1,
         1},
        {"ADDX.L nonzero clears Z",
         {0xD181},
         [](CfBoard& b) { b.d(0) = 1, b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) { EXPECT_FALSE(b.z()); },
         1,
         1},
        {"ADDQ.L #8",
         {0x5080},
         [](CfBoard& b) { b.d(0) = 1; },
         [](CfBoard& b) { EXPECT_EQ(b.d(0), 9u); },
         1,
         1},
        {"SUBQ.L #1,A7 no flags",
         {0x538F},
         [](CfBoard& b) { b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) {
             // Arithmetic on an address register leaves the condition codes alone: the Z seeded by
             // setup must survive although the result is nonzero. A7 may also become odd.
             EXPECT_EQ(b.a(7), kCfStack - 1);
             EXPECT_TRUE(b.z());
         },
         1,
         1},
        {"AND.L D0,(A0)+",
         {0xC198},
         [](CfBoard& b) { b.d(0) = 0xF0F0F0F0, b.put32(0x2000, 0xFF00FF00); },
         [](CfBoard& b) {
             // 0xF0F0F0F0 & 0xFF00FF00 = 0xF000F000. The result goes back to the address that was
             // read, and A0 advances by 4 once, not once for the read and again for the write.
             EXPECT_EQ(b.get32(0x2000), 0xF000F000u);
             EXPECT_EQ(b.a(0), 0x2004u);
         },
         3,
         3},
        {"SUB.L #imm", {0x90BC, 0, 1}, nullptr, [](CfBoard& b) { EXPECT_EQ(b.d(0), 0xFFFFFFFFu); }, 1, 16},
        {"NEGX.L zero keeps Z",
         {0x4080},
         [](CfBoard& b) { b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) { EXPECT_TRUE(b.z()); },
         1,
         1},
        {"NEG.L",
         {0x4480},
         [](CfBoard& b) { b.d(0) = 5; },
         [](CfBoard& b) {
             // Computed as 0 - 5, so any nonzero operand borrows and sets C and X.
             EXPECT_EQ(b.d(0), 0xFFFFFFFBu);
             EXPECT_TRUE(b.c() && b.x() && b.n());
         },
         1,
         1},
    });
}

// Covers operand widths, sign extension and address calculation. A byte access through (A7)+ moves
// A7 by 1 here, unlike the 68000, which moves it by 2 to keep the stack even. In the indexed row
// the extension word 0x2800 selects D2 as a long index with scale 1 and displacement 0, so the
// byte lands at 0x3000 + 4 = 0x3004.
TEST(Mcf5206eIsa, DataMovement)
{
    runIsaCases({
        {"MOVE.W keeps high word",
         {0x3001},
         [](CfBoard& b) { b.d(0) = 0x12345678, b.d(1) = 0x8000, b.m68k_cpu.x_flag = 1; },
         [](CfBoard& b) {
             // Only the low word is replaced: 0x12345678 becomes 0x12348000. N comes from bit 15
             // of the moved word, not from bit 31 of the register, and X is preserved.
             EXPECT_EQ(b.d(0), 0x12348000u);
             EXPECT_TRUE(b.n() && !b.z() && !b.v() && !b.c() && b.x());
         },
         1,
         1},
        {"MOVEA.W sign-extends",
         {0x307C, 0x8000},
         [](CfBoard& b) { b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) {
             // 0x8000 is widened to 32 bits before the write. MOVEA leaves the flags alone, so the
             // seeded Z remains although the value is nonzero.
             EXPECT_EQ(b.a(0), 0xFFFF8000u);
             EXPECT_TRUE(b.z());
         },
         1,
         1},
        {"MOVEQ -1",
         {0x70FF},
         nullptr,
         [](CfBoard& b) {
             EXPECT_EQ(b.d(0), 0xFFFFFFFFu);
             EXPECT_TRUE(b.n());
         },
         1,
         1},
        {"MOVE.B (A7)+ steps 1",
         {0x101F},
         nullptr,
         [](CfBoard& b) { EXPECT_EQ(b.a(7), kCfStack + 1); },
         3,
         3},
        {"MOVE.L (d16,PC)",
         {0x203A, 0x0010},
         [](CfBoard& b) { b.put32(kCfCode + 0x12, 0xCAFEF00D); },
         [](CfBoard& b) {
             // The displacement counts from the extension word, not from the opcode: kCfCode + 2 +
             // 0x10 = kCfCode + 0x12, where setup put the value.
             EXPECT_EQ(b.d(0), 0xCAFEF00Du);
             EXPECT_EQ(b.pc(), kCfCode + 4);
         },
         2,
         16},
        {"MOVE.L (d16,A0),(d16,A1)",
         {0x2368, 0x0004, 0x0008},
         [](CfBoard& b) { b.put32(0x2004, 0x11223344); },
         [](CfBoard& b) { EXPECT_EQ(b.get32(0x3008), 0x11223344u); },
         2,
         2},
        {"MOVE.B (d16,A0),(d8,A1,D2.L)",
         {0x13A8, 0x0001, 0x2800},
         [](CfBoard& b) { b.put8(0x2001, 0x5A), b.d(2) = 4; },
         [](CfBoard& b) { EXPECT_EQ(b.get8(0x3004), 0x5Au); },
         3,
         3},
        {"MOVEM.L D0-D2/A6,(A0)",
         {0x48D0, 0x4007},
         [](CfBoard& b) { b.d(0) = 1, b.d(1) = 2, b.d(2) = 3, b.a(6) = 4; },
         [](CfBoard& b) {
             // Mask 0x4007 has bits 0 to 2 for D0 to D2 and bit 14 for A6. Selected registers are
             // stored in ascending order without gaps for skipped ones, so A6 follows D2 directly
             // at 0x200C.
             EXPECT_EQ(b.get32(0x2000), 1u);
             EXPECT_EQ(b.get32(0x2004), 2u);
             EXPECT_EQ(b.get32(0x2008), 3u);
             EXPECT_EQ(b.get32(0x200C), 4u);
             // Plain (A0) is a fixed base; the transfer must not write an advanced address back.
             EXPECT_EQ(b.a(0), 0x2000u);
         },
         5,
         5},
    });
}

TEST(Mcf5206eIsa, BranchesAndSystem)
{
    runIsaCases({
        {"BNE.B -4 taken", {0x66FC}, nullptr, [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode - 2); }, 2, 3},
        {"BNE.B -4 not taken",
         {0x66FC},
         [](CfBoard& b) { b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode + 2); },
         3,
         1},
        {"BRA.L",
         {0x60FF, 0x0000, 0x0100},
         nullptr,
         [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode + 2 + 0x100); },
         2,
         2},
        {"BEQ.W +16 taken",
         {0x6700, 0x0010},
         [](CfBoard& b) { b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode + 2 + 0x10); },
         3,
         3},
        {"BEQ.W -4 taken",
         {0x6700, 0xFFFC},
         [](CfBoard& b) { b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode - 2); },
         2,
         3},
        {"BEQ.W -4 not taken",
         {0x6700, 0xFFFC},
         nullptr,
         [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode + 4); },
         3,
         1},
        {"BEQ.W +16 not taken",
         {0x6700, 0x0010},
         nullptr,
         [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode + 4); },
         1,
         1},
        {"BEQ.L -4 taken",
         {0x67FF, 0xFFFF, 0xFFFC},
         [](CfBoard& b) { b.m68k_cpu.not_z_flag = 0; },
         [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode - 2); },
         3,
         3},
        {"BEQ.L not taken",
         {0x67FF, 0xFFFF, 0xFFFC},
         nullptr,
         [](CfBoard& b) { EXPECT_EQ(b.pc(), kCfCode + 6); },
         1,
         1},
        {"BSR.L pushes next",
         {0x61FF, 0x0000, 0x0100},
         nullptr,
         [](CfBoard& b) {
             // The return address lies past the whole six-byte instruction, while the target still
             // counts from kCfCode + 2.
             EXPECT_EQ(b.get32(b.a(7)), kCfCode + 6);
             EXPECT_EQ(b.pc(), kCfCode + 2 + 0x100);
         },
         3,
         3},
        {"BSR.W pushes next",
         {0x6100, 0x0010},
         nullptr,
         [](CfBoard& b) {
             // The word form is four bytes long, so the pushed address is two lower than for
             // BSR.L.
             EXPECT_EQ(b.get32(b.a(7)), kCfCode + 4);
             EXPECT_EQ(b.pc(), kCfCode + 2 + 0x10);
         },
         3,
         3},
        {"TRAP #3",
         {0x4E43},
         nullptr,
         [](CfBoard& b) {
             // TRAP vectors start at 32, so #3 takes vector 35. The saved program counter, 4 bytes
             // above A7, is the following instruction, so RTE resumes after the trap; the faults
             // tested below save the faulting instruction instead.
             EXPECT_EQ(b.pc(), cfHandler(35));
             EXPECT_EQ(b.get32(b.a(7) + 4), kCfCode + 2);
         },
         15,
         15},
        {"MOVE #0x2700,SR",
         {0x46FC, 0x2700},
         nullptr,
         [](CfBoard& b) { EXPECT_EQ(b.m68k_cpu.int_mask, 7u); },
         7,
         7},
        {"MOVE #,SR in user mode",
         {0x46FC, 0x2700},
         [](CfBoard& b) { b.setStatusRegister(0); },
         [](CfBoard& b) { EXPECT_EQ(b.pc(), cfHandler(8)); },
         0,
         0},
        {"RTE format 4",
         {0x4E73},
         [](CfBoard& b) {
             // Builds an exception frame by hand. The shift binds tighter than the OR, giving
             // 0x40782000: format 4 in the top four bits, vector offset 0x78 (vector 30) in the
             // upper word and status 0x2000 in the lower word. The return address follows at
             // 0x8004.
             b.a(7) = 0x8000, b.put32(0x8000, 0x40002000u | 0x78u << 16), b.put32(0x8004, 0x4000);
         },
         [](CfBoard& b) {
             // Format 4 releases just the 8-byte frame. The format 7 row releases 3 more bytes,
             // ending at 0x800B, which restores a stack pointer that was misaligned on entry.
             // Format 8 is not a valid frame and must raise the format error, vector 14.
             EXPECT_EQ(b.a(7), 0x8008u);
             EXPECT_EQ(b.pc(), 0x4000u);
         },
         10,
         14},
        {"RTE format 7",
         {0x4E73},
         [](CfBoard& b) { b.a(7) = 0x8000, b.put32(0x8000, 0x70002000u), b.put32(0x8004, 0x4000); },
         [](CfBoard& b) { EXPECT_EQ(b.a(7), 0x800Bu); },
         10,
         14},
        {"RTE format 8",
         {0x4E73},
         [](CfBoard& b) { b.a(7) = 0x8000, b.put32(0x8000, 0x80002000u); },
         [](CfBoard& b) { EXPECT_EQ(b.pc(), cfHandler(14)); },
         0,
         0},
        {"LINK",
         {0x4E56, 0xFFF0},
         [](CfBoard& b) { b.a(6) = 0x1234; },
         [](CfBoard& b) {
             // A6 takes the stack pointer after the old A6 has been pushed. The displacement
             // 0xFFF0 is -16 and is added last, reserving 16 bytes below the saved register.
             EXPECT_EQ(b.a(6), kCfStack - 4);
             EXPECT_EQ(b.a(7), kCfStack - 4 - 16);
             EXPECT_EQ(b.get32(kCfStack - 4), 0x1234u);
         },
         2,
         2},
        {"line A", {0xA123}, nullptr, [](CfBoard& b) { EXPECT_EQ(b.pc(), cfHandler(10)); }, 0, 0},
        {"line F", {0xF123}, nullptr, [](CfBoard& b) { EXPECT_EQ(b.pc(), cfHandler(11)); }, 0, 0},
    });
}

TEST(Mcf5206eIsa, BitsShiftsMultiplyDivide)
{
    runIsaCases({
        {"BTST #33,D0",
         {0x0800, 0x0021},
         [](CfBoard& b) { b.d(0) = 2; },
         [](CfBoard& b) { EXPECT_FALSE(b.z()); },
         1,
         1},
        {"BTST #9,(A0)",
         {0x0810, 0x0009},
         [](CfBoard& b) { b.put8(0x2000, 0); },
         [](CfBoard& b) { EXPECT_TRUE(b.z()); },
         3,
         3},
        {"BSET D1,(A7)+",
         {0x03DF},
         [](CfBoard& b) { b.d(1) = 12, b.put8(kCfStack, 0), b.m68k_cpu.c_flag = 1; },
         [](CfBoard& b) {
             // Bit number 12 wraps to 4 for a memory byte, giving 0x10. Z reports the bit before
             // it was set, and C keeps its seeded value.
             EXPECT_EQ(b.get8(kCfStack), 0x10u);
             EXPECT_EQ(b.a(7), kCfStack + 1);
             EXPECT_TRUE(b.c() && b.z());
         },
         4,
         4},
        {"LSR.L #8",
         {0xE088},
         [](CfBoard& b) { b.d(0) = 0x1234; },
         [](CfBoard& b) { EXPECT_EQ(b.d(0), 0x12u); },
         1,
         1},
        {"ASR.L by 64",
         {0xE2A0},
         [](CfBoard& b) { b.d(0) = 0x80000001, b.d(1) = 64, b.m68k_cpu.x_flag = 1, b.m68k_cpu.c_flag = 1; },
         [](CfBoard& b) {
             // Shift counts are taken modulo 64, so 64 acts as 0: the value stays, C is cleared
             // and X is kept.
             EXPECT_EQ(b.d(0), 0x80000001u);
             EXPECT_TRUE(!b.c() && b.x());
         },
         1,
         1},
        {"ASR.L by 40 negative",
         {0xE2A0},
         [](CfBoard& b) { b.d(0) = 0x80000000, b.d(1) = 40; },
         [](CfBoard& b) {
             // Counts from 32 to 63 are real shifts and do not wrap to count - 32. The register
             // fills with the sign, and C and X take the sign bit as the last bit shifted out. A
             // host shift by 40 on a 32-bit value would be undefined.
             EXPECT_EQ(b.d(0), 0xFFFFFFFFu);
             EXPECT_TRUE(b.c() && b.x() && b.n() && !b.z());
         },
         1,
         1},
        {"LSL.L by 32",
         {0xE3A8},
         [](CfBoard& b) { b.d(0) = 1, b.d(1) = 32; },
         [](CfBoard& b) {
             // With count 32 the last bit out is the original bit 0, here 1, so C and X are set
             // although the result is 0. With count 33 a filled-in zero leaves last, and both are
             // clear.
             EXPECT_EQ(b.d(0), 0u);
             EXPECT_TRUE(b.c() && b.x() && b.z());
         },
         1,
         1},
        {"LSL.L by 33",
         {0xE3A8},
         [](CfBoard& b) { b.d(0) = 1, b.d(1) = 33; },
         [](CfBoard& b) { EXPECT_TRUE(!b.c() && !b.x() && b.z()); },
         1,
         1},
        {"DIVU.W #0",
         {0x80FC, 0x0000},
         [](CfBoard& b) { b.d(0) = 7, b.m68k_cpu.c_flag = 1; },
         [](CfBoard& b) {
             EXPECT_EQ(b.pc(), cfHandler(5));
             // The saved address is the division itself, not its successor, so a handler can find
             // the instruction that failed.
             EXPECT_EQ(b.get32(b.a(7) + 4), kCfCode);
             // The status word sits at A7 + 2 with C in bit 0. Setup had C set, so this proves it
             // is cleared before the frame is pushed.
             EXPECT_EQ(b.get16(b.a(7) + 2) & 1, 0u);
             EXPECT_EQ(b.d(0), 7u);
         },
         0,
         0},
        {"DIVU.W (A0)+ by zero steps A0",
         {0x80D8},
         [](CfBoard& b) { b.put16(0x2000, 0); },
         [](CfBoard& b) { EXPECT_EQ(b.a(0), 0x2002u); },
         0,
         0},
        {"DIVU.W overflow",
         {0x80FC, 0x0001},
         [](CfBoard& b) { b.d(0) = 0x10000; },
         [](CfBoard& b) {
             // 0x10000 / 1 does not fit the 16-bit quotient; V is set and the destination keeps
             // its dividend.
             EXPECT_TRUE(b.v());
             EXPECT_EQ(b.d(0), 0x10000u);
         },
         20,
         144},
        {"DIVS.W INT_MIN by -1",
         {0x81FC, 0xFFFF},
         [](CfBoard& b) { b.d(0) = 0x80000000; },
         [](CfBoard& b) {
             // The quotient would be +2147483648. The same division in host 32-bit signed
             // arithmetic is undefined, so the emulation cannot simply perform it.
             EXPECT_TRUE(b.v());
             EXPECT_EQ(b.d(0), 0x80000000u);
         },
         20,
         162},
        {"DIVS.W 0x8000 by -1",
         {0x81FC, 0xFFFF},
         [](CfBoard& b) { b.d(0) = 0x8000; },
         [](CfBoard& b) {
             // The dividend is the full 32-bit register, so 0x8000 is +32768 and the quotient
             // -32768 just fits. N comes from bit 15 of the quotient; the zero remainder leaves
             // the upper word 0.
             EXPECT_EQ(b.d(0), 0x8000u);
             EXPECT_TRUE(b.n());
         },
         20,
         162},
        {"DIVS.W -7 by 2",
         {0x81FC, 0x0002},
         [](CfBoard& b) { b.d(0) = static_cast<uint32_t>(-7); },
         [](CfBoard& b) { EXPECT_EQ(b.d(0), 0xFFFFFFFDu); },
         20,
         162},
        {"MULS.W -1 by 0x8000",
         {0xC1FC, 0xFFFF},
         [](CfBoard& b) { b.d(0) = 0x8000; },
         [](CfBoard& b) { EXPECT_EQ(b.d(0), 0x8000u); },
         9,
         4},
        {"MULU.W (A0)",
         {0xC0D0},
         [](CfBoard& b) { b.d(0) = 3, b.put16(0x2000, 5); },
         [](CfBoard& b) { EXPECT_EQ(b.d(0), 15u); },
         11,
         7},
        {"MULU.W (A0)+",
         {0xC0D8},
         [](CfBoard& b) { b.d(0) = 3, b.put16(0x2000, 5); },
         [](CfBoard& b) { EXPECT_EQ(b.d(0), 15u); },
         11,
         58},
        {"SF D0",
         {0x51C0},
         [](CfBoard& b) { b.d(0) = 0x123456FF, b.m68k_cpu.c_flag = 1; },
         [](CfBoard& b) {
             // Only the low byte is written, and the condition codes are left alone.
             EXPECT_EQ(b.d(0), 0x12345600u);
             EXPECT_TRUE(b.c());
         },
         1,
         1},
        {"DIVU.L D1,D0",
         {0x4C41, 0x0000},
         [](CfBoard& b) { b.d(0) = 100, b.d(1) = 7; },
         [](CfBoard& b) { EXPECT_EQ(b.d(0), 14u); },
         35,
         78},
        {"REMU.L D1,D2:D0",
         {0x4C41, 0x0002},
         [](CfBoard& b) { b.d(0) = 100, b.d(1) = 7; },
         [](CfBoard& b) {
             // 100 = 14 * 7 + 2. The extension word names D2 for the remainder, and D0 keeps the
             // dividend because the quotient is dropped when the two registers differ.
             EXPECT_EQ(b.d(2), 2u);
             EXPECT_EQ(b.d(0), 100u);
             EXPECT_TRUE(!b.z() && !b.n());
         },
         35,
         78},
        {"DIVS.L INT_MIN by -1",
         {0x4C41, 0x0800},
         [](CfBoard& b) { b.d(0) = 0x80000000, b.d(1) = 0xFFFFFFFF; },
         [](CfBoard& b) {
             EXPECT_TRUE(b.v());
             EXPECT_EQ(b.d(0), 0x80000000u);
         },
         35,
         78},
        {"DIVU.L by zero",
         {0x4C41, 0x0000},
         [](CfBoard& b) { b.d(1) = 0; },
         [](CfBoard& b) {
             EXPECT_EQ(b.pc(), cfHandler(5));
             EXPECT_EQ(b.get32(b.a(7) + 4), kCfCode);
         },
         0,
         0},
        {"MULS.L",
         {0x4C01, 0x0800},
         [](CfBoard& b) { b.d(0) = static_cast<uint32_t>(-3), b.d(1) = 5; },
         [](CfBoard& b) {
             EXPECT_EQ(b.d(0), static_cast<uint32_t>(-15));
             EXPECT_TRUE(b.n());
         },
         18,
         4},
        // 64-bit dividends: negative dividends divide by magnitude and overflow only past 32 bits.
        {"DIVS.L 64 negative",
         {0x4C41, 0x0C02},
         [](CfBoard& b) { b.d(2) = 0xFFFFFFFF, b.d(0) = static_cast<uint32_t>(-100), b.d(1) = 7; },
         [](CfBoard& b) {
             // D2:D0 holds -100 as 64 bits. Division truncates toward zero and the remainder takes
             // the dividend's sign: -14 * 7 - 2 = -100.
             EXPECT_FALSE(b.v());
             EXPECT_EQ(b.d(0), static_cast<uint32_t>(-14));
             EXPECT_EQ(b.d(2), static_cast<uint32_t>(-2));
         },
         78,
         78},
        {"DIVS.L 64 INT64_MIN",
         {0x4C41, 0x0C02},
         [](CfBoard& b) { b.d(2) = 0x80000000, b.d(0) = 0, b.d(1) = 0xFFFFFFFF; },
         [](CfBoard& b) {
             // The magnitude 2^63 divided by 1 is far beyond 32 bits, so V is set and the high
             // half of the dividend stays in D2.
             EXPECT_TRUE(b.v());
             EXPECT_EQ(b.d(2), 0x80000000u);
         },
         78,
         78},
        {"DIVU.L 64 overflow",
         {0x4C41, 0x0402},
         [](CfBoard& b) { b.d(2) = 7, b.d(0) = 0, b.d(1) = 7; },
         [](CfBoard& b) { EXPECT_TRUE(b.v()); },
         78,
         78},
        {"DIVU.L 64",
         {0x4C41, 0x0402},
         [](CfBoard& b) { b.d(2) = 1, b.d(0) = 0, b.d(1) = 4; },
         [](CfBoard& b) {
             // 2^32 / 4 = 0x40000000 with remainder 0. The overflow row above is the nearest
             // failing case: 7 * 2^32 / 7 is exactly 2^32, one more than an unsigned 32-bit
             // quotient can hold.
             EXPECT_EQ(b.d(0), 0x40000000u);
             EXPECT_EQ(b.d(2), 0u);
         },
         78,
         78},
    });
}

// Encodings, several of them valid on a 68000, that must take vector 4 with the saved address on
// the opcode itself, so no extension word may have been consumed in the frame.
TEST(Mcf5206eIsa, IllegalEncodingsRaiseVector4)
{
    const uint16_t illegal[] = {
        0x33A8,        // MOVE.W (d16,A0),(d8,A1,Xn)
        0x23A8,        // MOVE.L (d16,A0),(d8,A1,Xn)
        0x2370,        // MOVE.L (d8,A0,Xn),(d16,A1)
        0x217C,        // MOVE.L #imm,(d16,A0)
        0x1008,        // MOVE.B A0,D0
        0xD001,        // ADD.B
        0xD041,        // ADD.W
        0xB041,        // CMP.W
        0xB0C1,        // CMPA.W
        0x0C40,        // CMPI.W
        0xD189,        // ADDX.L -(A1),-(A0)
        0xC088,        // AND.L A0,D0
        0x8088,        // OR.L A0,D0
        0xE098,        // ROR.L
        0x51C8,        // DBF
        0x51FC,        // TPF
        0x4AC8,        // HALT
        0x4ACC,        // PULSE
        0x4E74,        // RTD
        0x4840 | 0x08, // BKPT (vector 4 as well)
    };
    for (uint16_t op : illegal) {
        SCOPED_TRACE(op);
        auto b = isaBoard(mcf5206e::kModel5206e);
        b->code({op, 0, 0, 0});
        b->execute();
        EXPECT_EQ(b->pc(), cfHandler(4));
        EXPECT_EQ(b->get32(b->a(7) + 4), kCfCode);
    }
}

// Every opcode on both models with a few operand values: each step leaves a valid state and the
// sanitizer build catches host undefined behaviour.
TEST(Mcf5206eIsa, AllOpcodesOnBothModels)
{
    for (uint32_t model : {mcf5206e::kModel5206e, mcf5206e::kModel5372}) {
        auto b = isaBoard(model);
        b->logging = false;
        // 0x4AFC is the architected ILLEGAL instruction, so its table entry identifies the handler
        // shared by unassigned opcodes.
        const m68k_handler illegal = b->opcode_table[0x4AFC];
        for (uint32_t op = 0; op < 0x10000; ++op) {
            SCOPED_TRACE(op);
            // One board serves the whole sweep of a model, so everything an earlier opcode may
            // have changed and the checks depend on is set again: code, registers, vector base,
            // status and the stopped state.
            b->setPc(kCfCode);
            b->code({static_cast<uint16_t>(op), 0x0800, 0x0000, 0xFFFF});
            for (int i = 0; i < 8; ++i) {
                // Even registers hold -1 and odd ones the most negative value, pairing operands
                // that provoke overflow in division, negation and shifts.
                b->d(i) = i & 1 ? 0x80000000u : 0xFFFFFFFFu;
                b->a(i) = 0x4000 + 0x100 * static_cast<uint32_t>(i);
            }
            // Replaces the loop's value for A7, since the frame checks measure from kCfStack.
            b->a(7) = kCfStack;
            b->m68k_cpu.vbr = 0;
            b->setStatusRegister(0x2700);
            b->m68k_cpu.stopped = 0;
            b->execute();
            // 0 means no fixed expectation: the opcode may run normally or raise another
            // exception, such as a trap. Lines A and F are separated first because they have
            // vectors of their own.
            uint32_t vector = 0;
            if ((op & 0xF000) == 0xA000)
                vector = 10;
            else if ((op & 0xF000) == 0xF000)
                vector = 11;
            else if (b->opcode_table[op] == illegal || op == 0x4AFC)
                vector = 4;
            if (vector) {
                ASSERT_EQ(b->pc(), cfHandler(vector));
                ASSERT_EQ(b->get32(b->a(7) + 4), kCfCode);
                ASSERT_EQ(b->a(7), kCfStack - 8);
            }
            // Passes only when s_flag is 0 or 1, so a raw status bit stored there would be caught.
            ASSERT_EQ(b->m68k_cpu.s_flag | 1u, 1u);
        }
    }
}

// Every opcode on both models, once in a single step on the bus and once through the batch runner on
// the page caches: the same registers, status register, cycles and memory (low memory with the
// vectors, the operand areas, the code and the stack).
TEST(Mcf5206eIsa, AllOpcodesRunTheSameThroughTheBatchRunner)
{
    // Start and size of the compared ranges. The second covers 0x3F00 to 0x4EFF, reaching below A0
    // at 0x4000 for predecrement and above A6 at 0x4602.
    const std::pair<uint32_t, uint32_t> areas[] = {{0, 0x1400}, {0x3F00, 0x1000}, {kCfStack - 0x100, 0x100}};
    for (uint32_t model : {mcf5206e::kModel5206e, mcf5206e::kModel5372}) {
        auto plain = isaBoard(model);
        auto batched = isaBoard(model);
        plain->logging = batched->logging = false;
        batched->pages = true;
        batched->batchMode = 1;
        for (uint32_t op = 0; op < 0x10000; ++op) {
            SCOPED_TRACE(std::to_string(op) + " model " + std::to_string(model));
            for (CfBoard* b : {plain.get(), batched.get()}) {
                b->setPc(kCfCode);
                b->code({static_cast<uint16_t>(op), 0x0800, 0x0000, 0xFFFF});
                for (int i = 0; i < 8; ++i) {
                    b->d(i) = i & 1 ? 0x80000000u : 0xFFFFFFFFu;
                    // Adding i & 2 puts A2, A3 and A6 on addresses such as 0x4202, which are even
                    // but not multiples of 4, so long accesses there straddle a longword boundary.
                    b->a(i) = 0x4000 + 0x100 * static_cast<uint32_t>(i) + (i & 2);
                }
                b->a(7) = kCfStack;
                b->m68k_cpu.vbr = 0;
                b->setStatusRegister(0x2700);
                b->m68k_cpu.stopped = 0;
            }
            const uint32_t cycles = plain->execute();
            // Budget and pending cycles are renewed for each opcode because the batched board is
            // reused; leftovers would distort the next comparison.
            batched->batchBudget = 0xFFFFFFFF;
            batched->pendingCycles = 0;
            // Starting one below the limit leaves room for a single instruction, to match the one
            // execute() on the plain board.
            uint32_t steps = mcf5206e::kStepLimit - 1, last = 0;
            uint64_t total = 0;
            const bool stopped = batched->runBatch(0, ~0ull, steps, total, 0xFFFFFFFF, last);
            // The cycles of the instruction are read from last when runBatch returns true, and
            // from total otherwise.
            ASSERT_EQ(stopped ? last : total, cycles);
            ASSERT_EQ(batched->pc(), plain->pc());
            ASSERT_EQ(batched->statusRegister(), plain->statusRegister());
            ASSERT_EQ(batched->m68k_cpu.stopped, plain->m68k_cpu.stopped);
            for (int i = 0; i < 8; ++i) {
                ASSERT_EQ(batched->d(i), plain->d(i)) << "D" << i;
                ASSERT_EQ(batched->a(i), plain->a(i)) << "A" << i;
            }
            for (const auto& [from, size] : areas)
                ASSERT_EQ(std::memcmp(batched->mem + from, plain->mem + from, size), 0)
                    << "memory at " << from;
        }
    }
}

// Counts the implemented opcodes twice, from the finished table and from the mask and match rows,
// so an opcode claimed by a row but left illegal in the table shows up as a difference.
TEST(Mcf5206eIsa, OpcodeCensusMatchesHandlerList)
{
    const auto& list = coldFireHandlerList();
    EXPECT_GT(list.size(), 600u);
    m68k_opcode_table table;
    buildColdFireOpcodeTable(list, table);
    const m68k_handler illegal = table[0x4AFC];
    uint32_t handled = 0;
    for (uint32_t op = 0; op < 0x10000; ++op)
        if (table[op] != illegal && (op & 0xF000) != 0xA000 && (op & 0xF000) != 0xF000)
            ++handled;
    // Every row claims at least one opcode, and the claimed opcodes are the union of the rows.
    uint32_t expect = 0;
    std::vector<uint8_t> seen(0x10000, 0);
    for (const auto& e : list) {
        // Leaves out the same groups as the table count above, otherwise the two totals could not
        // be compared.
        if ((e.match & 0xF000) == 0xA000 || (e.match & 0xF000) == 0xF000 || e.handler == illegal)
            continue;
        for (uint32_t op = 0; op < 0x10000; ++op)
            if ((op & e.mask) == e.match && !seen[op]) {
                // Rows may overlap; marking the opcode makes one matched by two rows count once,
                // as it fills only one table entry.
                seen[op] = 1;
                ++expect;
            }
    }
    EXPECT_EQ(handled, expect);
    // Compares addresses, not contents: both calls have to return the same table object.
    EXPECT_EQ(&coldFireSharedOpcodeTable(), &coldFireSharedOpcodeTable());
}
