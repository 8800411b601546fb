// Branches, conditions, jumps, stack frames, traps and system control.
#include "cpu/tests/m68000_cases.h"

#include <gtest/gtest.h>

using namespace m68ktest;

// These tests run single instructions, mostly as table rows: a name, the code words at kCode,
// registers and memory before, registers and memory after, and the cycles charged. A model number
// may follow, where the row names show 1 for the 68000, 2 for the 68010, 4 for the 68020 and 8 for
// the CPU32. Trap rows add one more number behind the model. Where a row cannot express the check,
// such as bus order, a second instruction or the saved stack pointers, the test builds a board and
// steps it by hand.
TEST(M68000Flow, Conditions)
{
    // Bcc.B +2 over each condition, with CCR values that make it true and false.
    struct Cond {
        // The condition field of the opcode, bits 8 to 11. It starts at 2 because 0 and 1 in this
        // place encode BRA and BSR.
        int code;
        uint32_t ccrTrue, ccrFalse;
    };
    // A condition on two flags gets a row for each way to fail: condition 2 needs C and Z both
    // clear, so either flag alone makes it false. Conditions 12 to 15 compare N with V and are
    // tried with both set, both clear and one set.
    const Cond conds[] = {
        {2, 0, C},
        {2, 0, Z},
        {3, Z, 0},
        {3, C, 0},
        {4, Z | N | V, C},
        {5, C, 0},
        {6, C, Z},
        {7, Z, 0},
        {8, C, V},
        {9, V, 0},
        {10, V, N},
        {11, N, 0},
        {12, N | V, N},
        {12, 0, V},
        {13, N, N | V},
        {13, V, 0},
        {14, N | V, Z | N | V},
        {14, 0, N},
        {15, Z, 0},
        {15, N, N | V},
    };
    for (const auto& c : conds) {
        SCOPED_TRACE(testing::Message() << "condition " << c.code);
        // Condition 7 gives 0x6702. The displacement counts from kCode + 2, so a taken branch ends
        // at kCode + 4 and one not taken at kCode + 2.
        const uint16_t op = static_cast<uint16_t>(0x6002 | c.code << 8);
        runCase({"true", {op}, {{CCR, c.ccrTrue}}, {}, {{PC, kCode + 4}, {CCR, c.ccrTrue}}, {}, 10});
        runCase({"false", {op}, {{CCR, c.ccrFalse}}, {}, {{PC, kCode + 2}}, {}, 8});
    }
}

TEST(M68000Flow, Branches)
{
    // A displacement byte of 0 means that a word follows, 0xFF that a long word follows. All sizes
    // count from kCode + 2, even when the displacement itself is longer: 0x0010 leads to kCode +
    // 0x12, and the byte 0xFE, which is -2, back to the instruction itself. Models without the
    // long form are expected at handler(4), the illegal instruction vector.
    runCases({
        {"BEQ.B loops on itself", {0x67FE}, {{CCR, Z}}, {}, {{PC, kCode}}, {}, 10},
        {"BEQ.B falls through", {0x67FE}, {}, {}, {{PC, kCode + 2}}, {}, 8},
        {"BEQ.W taken", {0x6700, 0x0010}, {{CCR, Z}}, {}, {{PC, kCode + 0x12}}, {}, 10},
        {"BEQ.W not taken", {0x6700, 0x0010}, {}, {}, {{PC, kCode + 4}}, {}, 12},
        {"BEQ.L on the 68000 is illegal", {0x67FF, 0, 0x10}, {{CCR, Z}}, {}, {{PC, handler(4)}}, {}, 34},
        {"BEQ.L taken on the 68020", {0x67FF, 0, 0x10}, {{CCR, Z}}, {}, {{PC, kCode + 0x12}}, {}, 6, 4},
        {"BEQ.L not taken on the 68020", {0x67FF, 0, 0x10}, {}, {}, {{PC, kCode + 6}}, {}, 6, 4},
        {"BRA.B backwards", {0x60F0}, {}, {}, {{PC, kCode + 2 - 0x10}}, {}, 10},
        {"BRA.W", {0x6000, 0xFFFE}, {}, {}, {{PC, kCode}}, {}, 10},
        {"BRA.L on the CPU32", {0x60FF, 0x0001, 0}, {}, {}, {{PC, kCode + 2 + 0x10000}}, {}, 6, 8},
        {"BSR.B", {0x6110}, {}, {}, {{PC, kCode + 0x12}, {A7, kStack - 4}}, {}, 18},
        {"BSR.W pushes the address after its word",
         {0x6100, 0x0010},
         {},
         {},
         {{PC, kCode + 0x12}, {A7, kStack - 4}},
         {},
         18,
         1},
        {"BSR.L", {0x61FF, 0, 0x10}, {}, {}, {{PC, kCode + 0x12}}, {}, 7, 4},
        {"BSR.L on the 68010 is illegal", {0x61FF, 0, 0x10}, {}, {}, {{PC, handler(4)}}, {}, 34, 2},
    });
    auto b = makeBoard();
    b->code({0x6100, 0x0010});
    b->execute();
    // The instruction is four bytes long, so the return address is kCode + 4 although the branch
    // counts from kCode + 2.
    EXPECT_EQ(b->get32(kStack - 4), kCode + 4);
    // The return address is pushed before the displacement is read, and the displacement is data.
    const std::vector<BusAccess> want = {
        {'O', kCode, 2, 0x6100, 5}, {'W', kStack - 4, 4, kCode + 4, 5}, {'R', kCode + 2, 2, 0x10, 5}};
    // Compares the complete log, so an additional access or a changed order fails as well.
    EXPECT_EQ(b->log, want);
}

TEST(M68000Flow, DbccAndScc)
{
    // DBcc counts in the low word only: 0x12340000 becomes 0x1234FFFF and the loop ends, while the
    // upper half stays. A true condition ends the loop before the counter is touched. Scc writes
    // 0xFF or 0 to one byte and keeps the other 24 bits of a data register. Byte accesses through
    // (A7)+ and -(A7) move A7 by 2, which keeps the stack even.
    runCases({
        {"DBF with counter 0 falls through",
         {0x51C8, 0xFFFE},
         {{D0, 0x12340000}},
         {},
         {{D0, 0x1234FFFF}, {PC, kCode + 4}},
         {},
         14},
        {"DBF with counter 1 branches",
         {0x51C8, 0xFFFE},
         {{D0, 0x12340001}},
         {},
         {{D0, 0x12340000}, {PC, kCode}},
         {},
         10},
        {"DBEQ with Z set", {0x57C9, 0xFFFE}, {{D1, 5}, {CCR, Z}}, {}, {{D1, 5}, {PC, kCode + 4}}, {}, 12},
        {"DBT", {0x50CA, 0xFFFE}, {{D2, 5}}, {}, {{D2, 5}, {PC, kCode + 4}}, {}, 12},
        {"SNE.B D1 true", {0x56C1}, {{D1, 0x12345600}}, {}, {{D1, 0x123456FF}}, {}, 6},
        {"SNE.B D1 false", {0x56C1}, {{D1, 0x123456AA}, {CCR, Z}}, {}, {{D1, 0x12345600}}, {}, 4},
        {"SNE.B (A7)+", {0x56DF}, {}, {}, {{A7, kStack + 2}}, {}, 12, 1},
        {"ST.B -(A7)", {0x50E7}, {}, {}, {{A7, kStack - 2}}, {}, 14, 1},
        {"SF.B (xxx).L", {0x51F9, 0, 0x3000}, {}, {{0x3000, 1, 0x55}}, {}, {{0x3000, 1, 0}}, 20},
        {"ST.B (d8,A0,D0)", {0x50F0, 0x0004}, {{A0, 0x3000}, {D0, 2}}, {}, {}, {{0x3006, 1, 0xFF}}, 18},
    });
    // Scc writes without reading.
    auto b = makeBoard();
    // ST (A0): one write is expected and no read of the old byte.
    b->code({0x50D0});
    b->a(0) = 0x3000;
    b->execute();
    EXPECT_TRUE(b->accesses('R').empty());
    EXPECT_EQ(b->accesses('W').size(), 1u);
}

TEST(M68000Flow, JumpsAndAddresses)
{
    // PC-relative forms count from the extension word at kCode + 2. A word index is sign-extended
    // from its low half: D1 = 0xFFFF0002 contributes 2, so 0x4000 + 2 + 0x10 gives 0x4012. A short
    // absolute address is sign-extended too, 0x8000 to 0xFFFF8000. JSR and PEA through A7 work out
    // the address before the push lowers A7, so they use kStack and not kStack - 4.
    runCases({
        {"JMP (A0)", {0x4ED0}, {{A0, 0x4000}}, {}, {{PC, 0x4000}}, {}, 8},
        {"JMP (d16,A0)", {0x4EE8, 0xFFFE}, {{A0, 0x4000}}, {}, {{PC, 0x3FFE}}, {}, 10},
        {"JMP (d8,A0,D1.W)", {0x4EF0, 0x1010}, {{A0, 0x4000}, {D1, 0xFFFF0002}}, {}, {{PC, 0x4012}}, {}, 14},
        {"JMP (xxx).W sign-extends", {0x4EF8, 0x8000}, {}, {}, {{PC, 0xFFFF8000}}, {}, 10},
        {"JMP (xxx).L", {0x4EF9, 0x0001, 0x2345}, {}, {}, {{PC, 0x12345}}, {}, 12},
        {"JMP (d16,PC)", {0x4EFA, 0x0010}, {}, {}, {{PC, kCode + 2 + 0x10}}, {}, 10},
        {"JMP (d8,PC,D0)", {0x4EFB, 0x0010}, {{D0, 4}}, {}, {{PC, kCode + 2 + 0x14}}, {}, 14},
        {"JSR (A0)", {0x4E90}, {{A0, 0x4000}}, {}, {{PC, 0x4000}, {A7, kStack - 4}}, {}, 16},
        {"JSR (xxx).L", {0x4EB9, 0, 0x4000}, {}, {}, {{PC, 0x4000}}, {}, 20, 1},
        {"JSR (d8,PC,Xn)", {0x4EBB, 0x0010}, {}, {}, {{PC, kCode + 0x12}}, {}, 22},
        {"JSR (A7) uses A7 before the push", {0x4E97}, {}, {}, {{PC, kStack}, {A7, kStack - 4}}, {}, 16},
        {"LEA (A0),A1", {0x43D0}, {{A0, 0x1234}}, {}, {{A1, 0x1234}}, {}, 4},
        {"LEA (d16,A0),A1", {0x43E8, 0x0010}, {{A0, 0x1234}}, {}, {{A1, 0x1244}}, {}, 8},
        {"LEA (d8,A0,A2.L),A1", {0x43F0, 0xA8FE}, {{A0, 0x1000}, {A2, 0x10000}}, {}, {{A1, 0x10FFE}}, {}, 12},
        {"LEA (xxx).W,A1", {0x43F8, 0x1000}, {}, {}, {{A1, 0x1000}}, {}, 8},
        {"LEA (xxx).L,A1", {0x43F9, 0x0012, 0x3456}, {}, {}, {{A1, 0x123456}}, {}, 12},
        {"LEA (d16,PC),A1", {0x43FA, 0xFFFE}, {}, {}, {{A1, kCode}}, {}, 8},
        {"LEA (d8,PC,Xn),A1", {0x43FB, 0x0000}, {}, {}, {{A1, kCode + 2}}, {}, 12},
        {"PEA (A0)", {0x4850}, {{A0, 0x1234}}, {}, {{A7, kStack - 4}}, {{kStack - 4, 4, 0x1234}}, 12},
        {"PEA (A7) pushes the old A7", {0x4857}, {}, {}, {}, {{kStack - 4, 4, kStack}}, 12},
        {"PEA (d8,A0,Xn)", {0x4870, 0x0000}, {{A0, 0x10}}, {}, {}, {{kStack - 4, 4, 0x10}}, 20},
        {"PEA (xxx).L", {0x4879, 0, 0x20}, {}, {}, {}, {{kStack - 4, 4, 0x20}}, 20},
        {"PEA (d16,PC)", {0x487A, 0x0010}, {}, {}, {}, {{kStack - 4, 4, kCode + 0x12}}, 16},
    });
}

TEST(M68000Flow, FramesAndReturns)
{
    // LINK pushes the register, copies A7 into it and then adds the displacement: with -8, A6 ends
    // at kStack - 4 and A7 at kStack - 12. With A7 as the register, the value pushed is already
    // lowered by 4. UNLK A7 ends with the popped value itself, without the increment. RTR takes
    // only the five flag bits from 0xFF1F and leaves the system byte, hence 0x271F. RTD #4 removes
    // the address and four more bytes.
    runCases({
        {"LINK A6,#-8",
         {0x4E56, 0xFFF8},
         {{A6, 0x1111}},
         {},
         {{A6, kStack - 4}, {A7, kStack - 12}},
         {{kStack - 4, 4, 0x1111}},
         16},
        {"LINK A7,#0 pushes the decremented A7",
         {0x4E57, 0x0000},
         {},
         {},
         {{A7, kStack - 4}},
         {{kStack - 4, 4, kStack - 4}},
         16},
        {"LINK.L A6 on the 68020",
         {0x480E, 0xFFFF, 0xFFF0},
         {},
         {},
         {{A6, kStack - 4}, {A7, kStack - 20}},
         {},
         16,
         4},
        {"LINK.L on the 68010 is illegal", {0x480E, 0xFFFF, 0xFFF0}, {}, {}, {{PC, handler(4)}}, {}, 34, 2},
        {"UNLK A6", {0x4E5E}, {{A6, 0x3000}}, {{0x3000, 4, 0xCAFE}}, {{A6, 0xCAFE}, {A7, 0x3004}}, {}, 12},
        {"UNLK A7", {0x4E5F}, {}, {{kStack, 4, 0x2222}}, {{A7, 0x2222}}, {}, 12},
        {"RTS", {0x4E75}, {}, {{kStack, 4, 0x4000}}, {{PC, 0x4000}, {A7, kStack + 4}}, {}, 16},
        {"RTR sets the flags from the stacked word",
         {0x4E77},
         {},
         {{kStack, 2, 0xFF1F}, {kStack + 2, 4, 0x4000}},
         {{PC, 0x4000}, {A7, kStack + 6}, {SR, 0x271F}},
         {},
         20},
        {"RTD #4", {0x4E74, 0x0004}, {}, {{kStack, 4, 0x4000}}, {{PC, 0x4000}, {A7, kStack + 8}}, {}, 16, 2},
        {"RTD on the 68000 is illegal", {0x4E74, 0x0004}, {}, {}, {{PC, handler(4)}}, {}, 34, 1},
    });
    // LINK followed by UNLK has to restore both A6 and A7, including the eight bytes reserved in
    // between.
    auto b = makeBoard();
    b->code({0x4E56, 0xFFF8, 0x4E5E});
    b->a(6) = 0x1234;
    b->execute();
    b->execute();
    EXPECT_EQ(b->a(6), 0x1234u);
    EXPECT_EQ(b->a(7), kStack);
}

TEST(M68000Flow, Traps)
{
    // The stacked PC tells the kinds apart. TRAP, TRAPV and TRAPcc save the address after the
    // whole instruction, operand words included, while an illegal instruction saves its own
    // address. TRAP #3 uses vector 32 + 3 = 35. The 68000 frame has six bytes with the PC at
    // kStack - 4; in the 68020 rows a format word lies above the PC, which moves it to kStack - 6.
    runCases({
        {"TRAP #3 charges nothing now",
         {0x4E43},
         {},
         {},
         {{PC, handler(35)}, {A7, kStack - 6}},
         {{kStack - 4, 4, kCode + 2}},
         0,
         1,
         34},
        {"TRAPV with V clear", {0x4E76}, {}, {}, {{PC, kCode + 2}}, {}, 4},
        {"TRAPV with V set",
         {0x4E76},
         {{CCR, V}},
         {},
         {{PC, handler(7)}},
         {{kStack - 4, 4, kCode + 2}},
         0,
         1,
         34},
        {"TRAPEQ.W with Z set",
         {0x57FA, 0x1234},
         {{CCR, Z}},
         {},
         {{PC, handler(7)}},
         {{kStack - 6, 4, kCode + 4}},
         0,
         4,
         34},
        {"TRAPEQ.W with Z clear", {0x57FA, 0x1234}, {}, {}, {{PC, kCode + 4}}, {}, 6, 4},
        {"TRAPT.L", {0x50FB, 0, 0}, {}, {}, {{PC, handler(7)}}, {{kStack - 6, 4, kCode + 6}}, 0, 4, 34},
        {"TRAPF", {0x51FC}, {}, {}, {{PC, kCode + 2}}, {}, 4, 8},
        {"TRAPT on the 68000 is illegal", {0x50FC}, {}, {}, {{PC, handler(4)}}, {{kStack - 4, 4, kCode}}, 34},
        {"BKPT on the 68000", {0x4848}, {}, {}, {{PC, handler(4)}}, {}, 34, 1},
        {"BKPT on the 68010", {0x4848}, {}, {}, {{PC, handler(4)}}, {}, 45, 2},
        {"coprocessor word on the 68020", {0xF200}, {}, {}, {{PC, kCode + 2}}, {}, 0, 4},
        {"coprocessor word on the 68000", {0xF200}, {}, {}, {{PC, handler(11)}}, {}, 34, 1},
        {"CALLM #0,(A0)", {0x06D0, 0x0000}, {}, {}, {{PC, kCode + 4}}, {}, 38, 4},
        {"CALLM (xxx).L", {0x06F9, 0x0000, 0, 0}, {}, {}, {{PC, kCode + 8}}, {}, 46, 4},
        {"CALLM on the 68000 is illegal", {0x06D0, 0x0000}, {}, {}, {{PC, handler(4)}}, {}, 34, 1},
        {"RTM", {0x06C0}, {}, {}, {{PC, kCode + 2}}, {}, 19, 4},
        {"NOP", {0x4E71}, {}, {}, {{PC, kCode + 2}}, {}, 4},
    });
}

TEST(M68000Flow, PrivilegedInstructionsInUserMode)
{
    // Some of these need the supervisor state only because they touch SR or the user stack
    // pointer; 0x46C0 is MOVE D0,SR and 0x4E70 is RESET.
    const std::vector<uint16_t> ops[] = {{0x4E73}, {0x4E72, 0x2000}, {0x4E70},    {0x46C0},   {0x4E60},
                                         {0x4E68}, {0x027C, 0xFFFF}, {0x007C, 0}, {0x0A7C, 0}};
    for (uint32_t model : {1u, 2u, 4u}) {
        for (const auto& code : ops) {
            SCOPED_TRACE(testing::Message() << "model " << model << " op " << std::hex << code[0]);
            auto b = makeBoard(model);
            uint32_t at = kCode;
            for (auto w : code) {
                b->put16(at, w);
                at += 2;
            }
            // The user stack pointer is set while the board is still in supervisor state. The next
            // line clears the S bit, after which A7 is the user stack.
            b->m68k_cpu.sp[0] = 0x8000;
            b->setSr(0x0005);
            b->d(0) = 0x1234;
            EXPECT_EQ(b->execute(), 34u);
            EXPECT_EQ(b->pc(), handler(8));
            // The exception has switched back to the supervisor stack, where SR lies at A7 and the
            // PC at A7 + 2. The saved PC is that of the refused instruction, so a handler can
            // emulate or repeat it.
            EXPECT_EQ(b->get32(b->a(7) + 2), kCode);
            // The saved SR still has S clear, although the handler itself runs in supervisor
            // state.
            EXPECT_EQ(b->get16(b->a(7)), 0x0005u);
            EXPECT_EQ(b->d(0), 0x1234u);
            // The RESET opcode must be refused before it reaches the board.
            EXPECT_EQ(b->resetInstructions, 0);
        }
    }
}

TEST(M68000Flow, Rte)
{
    // 68000: six-byte frame.
    runCase({"68000",
             {0x4E73},
             {{USP, 0x9000}},
             {{kStack, 2, 0x0015}, {kStack + 2, 4, 0x4000}},
             {{PC, 0x4000}, {SR, 0x0015}, {A7, 0x9000}, {USP, 0x9000}},
             {},
             20,
             1});
    auto b = makeBoard(2);
    b->m68k_cpu.sp[0] = 0x9000;
    b->code({0x4E73});
    b->put16(kStack, 0x0015);
    b->put32(kStack + 2, 0x4000);
    // On the 68010 a format word follows SR and PC; 0 in its top four bits marks the short frame
    // of eight bytes.
    b->put16(kStack + 6, 0x0000);
    EXPECT_EQ(b->execute(), 20u);
    EXPECT_EQ(b->pc(), 0x4000u);
    EXPECT_EQ(b->a(7), 0x9000u);
    // The supervisor pointer is saved after the whole frame has been popped: 2 + 4 + 2 = 8.
    EXPECT_EQ(b->m68k_cpu.sp[1], kStack + 8);
    // All frame reads on the supervisor stack with function code 5.
    for (const auto& r : b->accesses('R'))
        EXPECT_EQ(r.fc, 5u);

    // A format other than 0 restores SR, pops 8 bytes and goes to the format-error entry.
    auto f = makeBoard(2);
    f->code({0x4E73});
    f->put16(kStack, 0x2700);
    f->put32(kStack + 2, 0x4000);
    // The top four bits of 0x2018 are the format, here 2.
    f->put16(kStack + 6, 0x2018);
    EXPECT_EQ(f->execute(), 20u);
    EXPECT_EQ(f->pc(), handler(14));
    // The restored SR, 0x2700, keeps S set, so A7 is still the supervisor stack and shows the
    // eight bytes popped.
    EXPECT_EQ(f->a(7), kStack + 8);
    EXPECT_EQ(f->srImage(), 0x2700u);
}

TEST(M68000Flow, ResetInstruction)
{
    auto b = makeBoard();
    b->code({0x4E70});
    b->d(0) = 5;
    // The whole 132 cycles are charged by the one execute call, and the board sees the instruction
    // exactly once.
    EXPECT_EQ(b->execute(), 132u);
    EXPECT_EQ(b->resetInstructions, 1);
    EXPECT_EQ(b->resetInstrPending, 1u);
    // RESET acts on external devices; the registers of the processor keep their values.
    EXPECT_EQ(b->d(0), 5u);
}
