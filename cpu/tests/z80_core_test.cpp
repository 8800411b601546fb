/*
 * Steps a Z80 core on a test board and checks cycles, registers, flags and the internal latches
 * after each step. A test loads a program through the board's constructor, then sets registers and
 * memory, because a reset would clear them, and calls execute. One execute call runs an
 * instruction and, if a request is pending and allowed, also takes the interrupt, so the cycles
 * returned cover both. In request, -2 stands for an NMI and other values carry what the
 * interrupting device puts on the bus. The board's counters show which memory, port or return hook
 * the core used.
 */
#include "cpu/tests/z80_testboard.h"

#include <gtest/gtest.h>

namespace {

// Reads the word on top of the stack, low byte first. The address of the high byte wraps, so SP =
// 0xFFFF takes it from address 0.
uint16_t stackWord(const Z80TestBoard& b)
{
    return static_cast<uint16_t>(b.mem[b.regs.SP] | (b.mem[(b.regs.SP + 1) & 0xFFFF] << 8));
}

TEST(Z80Core, ResetState)
{
    Z80TestBoard b({0x00});
    b.regs.AF = 0x1234;
    b.regs.IFF1 = 1;
    b.reset();
    EXPECT_EQ(b.regs.PC, 0u);
    // Later tests count on this start value: one push from 0xF000 leaves SP at 0xEFFE.
    EXPECT_EQ(b.regs.SP, 0xF000u);
    EXPECT_EQ(b.regs.AF, 0u);
    EXPECT_EQ(b.regs.IFF1 | b.regs.IFF2 | b.regs.IM, 0u);
    EXPECT_EQ(b.Z80_IRQ, -1);
    EXPECT_EQ(b.Z80_ICount, 20000);
    EXPECT_EQ(b.execute(), 4);
    EXPECT_EQ(b.Z80_Running, 1u);
}

// A board without an interrupt source is not asked for one: a request it would answer is never
// taken, and it runs as a polled board that never answers.
TEST(Z80Core, ABoardThatDoesNotPollIsNeverAskedForAnInterrupt)
{
    // EI, IM 1, then a loop: INC A, JR back.
    const std::initializer_list<uint8_t> program = {0xFB, 0xED, 0x56, 0x3C, 0x18, 0xFD};
    Z80TestBoard polled(program), quiet(program);
    quiet.pollInterrupts = false;
    quiet.reset();
    EXPECT_FALSE(quiet.pollInterrupts) << "a reset keeps how the board is made";
    // The request is set on the quiet board alone. Taking it would push a return address and jump
    // to 0x38, and the two boards would drift apart at that step.
    quiet.request = 0xFF;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(quiet.execute(), polled.execute());
        ASSERT_EQ(quiet.regs.PC, polled.regs.PC);
    }
    EXPECT_EQ(quiet.polls, 0);
    EXPECT_EQ(polled.polls, 200) << "once a step";
    EXPECT_EQ(quiet.regs.AF, polled.regs.AF);
    EXPECT_EQ(quiet.regs.SP, polled.regs.SP) << "nothing was pushed";
    EXPECT_EQ(quiet.regs.R, polled.regs.R);
    EXPECT_EQ(quiet.Z80_ICount, polled.Z80_ICount);
    // The same board polled takes the request at once.
    quiet.pollInterrupts = true;
    quiet.execute();
    EXPECT_EQ(quiet.polls, 1);
    EXPECT_EQ(quiet.regs.PC, 0x38u);
}

TEST(Z80Core, CountdownReloadsButStepReturnsOwnCycles)
{
    Z80TestBoard b({0x00});
    // A 4-cycle NOP takes the countdown from 3 to -1. The reload adds the period to that
    // remainder, so the overshoot is carried into the next period, while execute still returns the
    // 4 cycles of the step.
    b.Z80_ICount = 3;
    EXPECT_EQ(b.execute(), 4);
    EXPECT_EQ(b.Z80_ICount, -1 + b.Z80_IPeriod);
}

TEST(Z80Core, LonePrefixIsAStepOfItsOwn)
{
    Z80TestBoard b({0xDD, 0x00});
    b.request = 0x38; // with interrupts enabled it may be taken between prefix and opcode
    EXPECT_EQ(b.execute(), 4);
    EXPECT_EQ(b.regs.PC, 1u);
    EXPECT_EQ(b.execute(), 4);
    EXPECT_EQ(b.regs.PC, 2u);
    // Two bytes were run, yet R ends at 3: the lone prefix step leaves it one higher than the byte
    // count.
    EXPECT_EQ(b.regs.R, 3u);
}

TEST(Z80Core, EiDelaysAcceptanceByOneInstruction)
{
    Z80TestBoard b({0xFB, 0x00, 0x00});
    b.regs.IM = 1;
    b.request = 0xFF;
    // One call covers EI (4), the NOP it protects (4) and the acceptance (13). The return address
    // is 2, past the NOP; accepting right after EI would have pushed 1.
    EXPECT_EQ(b.execute(), 4 + 4 + 13);
    EXPECT_EQ(b.regs.PC, 0x38u);
    EXPECT_EQ(b.regs.IFF1, 0u);
    EXPECT_EQ(b.regs.IFF2, 0u);
    EXPECT_EQ(stackWord(b), 2);
}

TEST(Z80Core, EiWithInterruptsAlreadyOnHasNoWindow)
{
    Z80TestBoard b({0xFB, 0x00});
    b.regs.IM = 1;
    b.regs.IFF1 = b.regs.IFF2 = 1;
    b.request = 0xFF;
    // With interrupts on beforehand, EI opens no delay: the request is taken straight after it,
    // and 1 is pushed.
    EXPECT_EQ(b.execute(), 4 + 13);
    EXPECT_EQ(stackWord(b), 1);
}

TEST(Z80Core, NmiWhileHalted)
{
    Z80TestBoard b({0x76});
    b.regs.IFF2 = 1;
    EXPECT_EQ(b.execute(), 4);
    EXPECT_EQ(b.regs.HALT, 1u);
    // HALT leaves PC on its own byte. The NMI has to step over it before pushing, hence the return
    // address 1 below; pushing 0 would halt the processor again after the return.
    EXPECT_EQ(b.regs.PC, 0u);
    b.request = -2;
    b.oneShot = true;
    EXPECT_EQ(b.execute(), 4 + 11);
    EXPECT_EQ(b.regs.PC, 0x66u);
    EXPECT_EQ(b.WZ, 0x66u);
    EXPECT_EQ(stackWord(b), 1);
    EXPECT_EQ(b.regs.IFF2, 1u);
    EXPECT_EQ(b.regs.HALT, 0u);
}

TEST(Z80Core, RequestWhileDisabledIsDropped)
{
    Z80TestBoard b({0x00, 0xFB, 0x00, 0x00});
    b.regs.IM = 1;
    b.request = 0xFF;
    // The request is offered once, during the first NOP, while interrupts are still off.
    b.oneShot = true;
    EXPECT_EQ(b.execute(), 4);
    EXPECT_EQ(b.execute(), 8); // EI and NOP; the request was not remembered
    EXPECT_EQ(b.regs.PC, 3u);
}

TEST(Z80Core, InterruptModes)
{
    struct Case {
        const char* name;
        uint32_t im;
        int request;
        int cycles;
        uint16_t pc;
        bool pushed;
    };
    const Case cases[] = {
        {"IM 2 vector", 2, 0x37, 4 + 19, 0xBEEF, true},  {"IM 0 CALL", 0, 0xCD1234, 4 + 19, 0x1234, true},
        {"IM 0 JP", 0, 0xC31234, 4 + 12, 0x1234, false}, {"IM 0 RST 38h", 0, 0xFF, 4 + 13, 0x0038, true},
        {"IM 1", 1, 0x12, 4 + 13, 0x0038, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z80TestBoard b({0x00});
        b.mem[0x1237] = 0xEF;
        b.mem[0x1238] = 0xBE;
        b.regs.I = 0x12;
        b.regs.IM = c.im;
        b.regs.IFF1 = b.regs.IFF2 = 1;
        b.request = c.request;
        b.oneShot = true;
        EXPECT_EQ(b.execute(), c.cycles);
        EXPECT_EQ(b.regs.PC, c.pc);
        EXPECT_EQ(b.WZ, c.pc);
        EXPECT_EQ(b.regs.SP, c.pushed ? 0xEFFEu : 0xF000u);
        if (c.pushed)
            EXPECT_EQ(stackWord(b), 1);
        EXPECT_EQ(b.regs.IFF1 | b.regs.IFF2, 0u);
        EXPECT_EQ(b.regs.R, 2u);
    }
}

TEST(Z80Core, RetnRestoresIff1AndRetiDoesNot)
{
    // NMI over code running with interrupts on, then RETN.
    Z80TestBoard b({0x00, 0x00});
    b.load({0xED, 0x45}, 0x66);
    b.regs.IFF1 = b.regs.IFF2 = 1;
    b.request = -2;
    b.oneShot = true;
    b.execute();
    // The NMI clears IFF1 but leaves IFF2 set, which is what lets RETN at 0x66 bring IFF1 back.
    EXPECT_EQ(b.regs.IFF1, 0u);
    EXPECT_EQ(b.execute(), 14);
    EXPECT_EQ(b.regs.IFF1, 1u);
    EXPECT_EQ(b.regs.PC, 1u);
    EXPECT_EQ(b.retns, 1);

    Z80TestBoard r({0xED, 0x4D});
    r.regs.SP = 0x8000;
    r.mem[0x8000] = 0x34;
    r.mem[0x8001] = 0x12;
    // IFF1 is 0 from reset and IFF2 is 1, so a RETI that copied one to the other would show.
    r.regs.IFF2 = 1;
    EXPECT_EQ(r.execute(), 14);
    EXPECT_EQ(r.regs.IFF1, 0u);
    EXPECT_EQ(r.regs.PC, 0x1234u);
    EXPECT_EQ(r.retis, 1);
}

TEST(Z80Core, StackReadsGoThroughFetchAndExSpThroughRead)
{
    // POP BC makes three fetches, the opcode and two stack bytes. EX (SP),HL uses the plain read
    // and write hooks, and CALL pushes through the stack write hook. A board that overrides one of
    // these hooks must not expect to see the whole stack traffic there.
    Z80TestBoard pop({0xC1});
    pop.execute();
    EXPECT_EQ(pop.reads, 0);
    EXPECT_EQ(pop.fetches, 3);

    Z80TestBoard ex({0xE3});
    ex.execute();
    EXPECT_EQ(ex.reads, 2);
    EXPECT_EQ(ex.writes, 2);
    EXPECT_EQ(ex.stackWrites, 0);

    Z80TestBoard call({0xCD, 0x00, 0x10});
    call.execute();
    EXPECT_EQ(call.stackWrites, 2);
    EXPECT_EQ(call.writes, 0);
}

// WZ after an instruction; the setup leaves A = 0x12, BC = 0x3456, DE = 0x78FF, HL = 0x2000,
// IX = 0x1000, SP = 0x8000 with 0x4321 on the stack.
TEST(Z80Core, InternalAddressLatch)
{
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint32_t wz;
    };
    // Addresses ending in 0xFF bring out the carry. A load from 0x50FF leaves 0x5100, but a store
    // from A leaves A as high byte and the low byte plus one without carry: 0x12 and 0x00. OUTI
    // lowers B before it forms the address (0x3356 + 1), INI afterwards (0x3456 + 1). A repeating
    // LDIR leaves its own address plus one.
    const Case cases[] = {
        {"LD A,(BC)", {0x0A}, 0x3457},
        {"LD (DE),A", {0x12}, 0x1200},
        {"LD A,(nn)", {0x3A, 0xFF, 0x50}, 0x5100},
        {"LD (nn),A", {0x32, 0xFF, 0x50}, 0x1200},
        {"LD HL,(nn)", {0x2A, 0x00, 0x50}, 0x5001},
        {"LD (nn),DE", {0xED, 0x53, 0x00, 0x50}, 0x5001},
        {"JP nn", {0xC3, 0x00, 0x30}, 0x3000},
        {"JP NZ,nn not taken", {0xC2, 0x00, 0x30}, 0x3000},
        {"CALL NZ,nn not taken", {0xC4, 0x00, 0x30}, 0x3000},
        {"RET", {0xC9}, 0x4321},
        {"RST 28h", {0xEF}, 0x0028},
        {"JR e", {0x18, 0x10}, 0x0012},
        {"EX (SP),HL", {0xE3}, 0x4321},
        {"ADD HL,BC", {0x09}, 0x2001},
        {"SBC HL,DE", {0xED, 0x52}, 0x2001},
        {"(IX+d)", {0xDD, 0x7E, 0xFE}, 0x0FFE},
        {"IN A,(n)", {0xDB, 0x40}, 0x1241},
        {"OUT (n),A", {0xD3, 0xFF}, 0x1200},
        {"IN r,(C)", {0xED, 0x40}, 0x3457},
        {"RLD", {0xED, 0x6F}, 0x2001},
        {"CPI", {0xED, 0xA1}, 0x7778},
        {"CPD", {0xED, 0xA9}, 0x7776},
        {"INI", {0xED, 0xA2}, 0x3457},
        {"IND", {0xED, 0xAA}, 0x3455},
        {"OUTI", {0xED, 0xA3}, 0x3357},
        {"OUTD", {0xED, 0xAB}, 0x3355},
        {"LDIR repeating", {0xED, 0xB0}, 0x0001},
        {"LD r,(HL) leaves it", {0x7E}, 0x7777},
        {"JR NZ not taken leaves it", {0x20, 0x10}, 0x7777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z80TestBoard b(c.code);
        b.regs.AF = 0x1240; // Z set: jumps and calls on NZ fall through
        b.regs.BC = 0x3456;
        b.regs.DE = 0x78FF;
        b.regs.HL = 0x2000;
        b.regs.IX = 0x1000;
        b.regs.SP = 0x8000;
        b.mem[0x8000] = 0x21;
        b.mem[0x8001] = 0x43;
        // A marker value: rows that must leave WZ alone expect 0x7777, and CPI and CPD count up
        // and down from it.
        b.WZ = 0x7777;
        b.execute();
        EXPECT_EQ(b.WZ, c.wz);
    }
}

TEST(Z80Core, ScfAndCcfFollowTheFlagHistory)
{
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint8_t f;
    };
    // A = 0x00 and F = 0x28 before the first instruction; the stack holds F = 0x08, A = 0x20.
    const Case cases[] = {
        {"after a flag instruction: from A alone", {0xB7, 0x37}, 0x45},      // OR A then SCF
        {"after LD: from A or F", {0x78, 0x37}, 0x29},                       // LD A,B; SCF
        {"after POP AF: A or (popped F and earlier F)", {0xF1, 0x37}, 0x29}, // POP AF; SCF
        {"CCF after LD", {0x78, 0x3F}, 0x29},
        {"CCF after SCF: H takes the old carry", {0x37, 0x3F}, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z80TestBoard b(c.code);
        b.regs.AF = 0x0028;
        b.regs.BC = 0x0000;
        b.regs.SP = 0x8000;
        b.mem[0x8000] = 0x08;
        b.mem[0x8001] = 0x20;
        b.execute();
        b.execute();
        EXPECT_EQ(b.f(), c.f);
    }
}

// An IM 0 interrupt that puts CB on the data bus fetches its second byte from memory like any
// prefix, and that fetch moves the Q latch: SCF after a RES takes X and Y from A or F.
TEST(Z80Core, Im0PrefixOnTheBusMovesTheQLatch)
{
    Z80TestBoard b({0xB7, 0x9F, 0x37}); // OR A, (RES 3,A for the bus's CB), SCF
    b.regs.AF = 0x2800;
    b.regs.IM = 0;
    b.regs.IFF1 = b.regs.IFF2 = 1;
    b.request = 0xCB;
    b.oneShot = true;
    // The cycles are OR A (4), the acceptance (2) and RES 3,A (8). The byte 0x9F comes from
    // address 1, so PC moves on to 2.
    EXPECT_EQ(b.execute(), 4 + 2 + 8);
    EXPECT_EQ(b.regs.PC, 2u);
    EXPECT_EQ(b.a(), 0x20);
    EXPECT_EQ(b.QT, 0x28);
    EXPECT_EQ(b.execute(), 4);
    // A is 0x20 after the RES and F still holds 0x28 from OR A. Together they give 0x28, plus P/V
    // (0x04) and carry: 0x2D. From A alone the result would be 0x25.
    EXPECT_EQ(b.f(), 0x2D);
    EXPECT_EQ(b.Q, 0x28);
    EXPECT_EQ(b.regs.R, 4u);
}

TEST(Z80Core, BitOnMemoryTakesXYFromTheLatch)
{
    Z80TestBoard b({0x3A, 0x00, 0x28, 0xCB, 0x5E});
    b.regs.HL = 0x1234;
    // Neither the tested byte (0x00) nor the high byte of HL (0x12) has bit 3 or 5 set, so the
    // flags can come from WZ's high byte 0x28 alone.
    b.mem[0x1234] = 0x00;
    b.execute();
    EXPECT_EQ(b.WZ, 0x2801u);
    EXPECT_EQ(b.execute(), 12);
    EXPECT_EQ(b.f() & 0x28, 0x28);
}

TEST(Z80Core, BlockTransfers)
{
    Z80TestBoard one({0xED, 0xB0});
    one.regs.BC = 1;
    EXPECT_EQ(one.execute(), 16);
    EXPECT_EQ(one.regs.PC, 2u);

    // Placed at 0x2800 so that the X and Y bits of a repeating pass, taken from the high byte of
    // PC, are both set.
    Z80TestBoard two({0xED, 0xB0}, 0x2800);
    two.regs.PC = 0x2800;
    two.regs.BC = 2;
    EXPECT_EQ(two.execute(), 21);
    EXPECT_EQ(two.regs.PC, 0x2800u);
    EXPECT_EQ(two.f() & 0x28, 0x28);

    Z80TestBoard all({0xED, 0xB0, 0x76});
    // BC = 0 means 65536 passes. Source and destination are the same, so each byte is copied onto
    // itself and the program survives the sweep through all memory.
    all.regs.BC = 0;
    all.regs.HL = 0x4000;
    all.regs.DE = 0x4000;
    int passes = 0;
    while (all.regs.PC == 0) {
        all.execute();
        ++passes;
    }
    EXPECT_EQ(passes, 65536);

    Z80TestBoard cp({0xED, 0xB1});
    cp.regs.AF = 0x2200;
    cp.regs.BC = 5;
    cp.regs.HL = 0x4000;
    cp.mem[0x4000] = 0x11;
    cp.mem[0x4001] = 0x22;
    EXPECT_EQ(cp.execute(), 21);
    // The second byte matches: the repeat ends with Z set, and P/V stays set because BC is still
    // 3.
    EXPECT_EQ(cp.execute(), 16);
    EXPECT_EQ(cp.regs.BC, 3u);
    EXPECT_TRUE(cp.f() & 0x40);
    EXPECT_TRUE(cp.f() & 0x04);
}

// The repeating I/O blocks work H and P/V once more on a pass that repeats.
TEST(Z80Core, BlockInputRepeatFlags)
{
    struct Case {
        const char* name;
        uint8_t op;
        uint32_t bc;
        int value;
        uint8_t f;
    };
    // Carry comes from the value plus C + 1: 0x80 + 0x11 does not overflow, 0x80 + 0xF1 does. The
    // other flags use B after its decrement. In the last row 0x7F + 0xF1 carries and B becomes
    // 0x0F; its low nibble is full, so H is set: 0x10 + 0x04 + 0x01 = 0x15. PC's high byte is 0,
    // so repeating passes leave X and Y clear.
    const Case cases[] = {
        {"INI: no carry", 0xA2, 0x0210, 0x80, 0x06},
        {"INIR repeat, carry clear: P/V flips on odd B", 0xB2, 0x0210, 0x80, 0x02},
        {"INI: carry", 0xA2, 0x02F0, 0x80, 0x17},
        {"INIR repeat, carry and bit 7 set", 0xB2, 0x02F0, 0x80, 0x07},
        {"INIR repeat, carry, bit 7 clear: H from B's low nibble", 0xB2, 0x10F0, 0x7F, 0x15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z80TestBoard b({0xED, c.op});
        b.regs.BC = c.bc;
        b.regs.HL = 0x4000;
        b.inValue = c.value;
        b.execute();
        EXPECT_EQ(b.f(), c.f);
    }
}

TEST(Z80Core, OutiWithBOneWritesPortC)
{
    Z80TestBoard b({0xED, 0xA3});
    b.regs.BC = 0x0177;
    b.regs.HL = 0x4000;
    b.mem[0x4000] = 0x99;
    b.execute();
    EXPECT_EQ(b.regs.BC, 0x0077u);
    EXPECT_TRUE(b.f() & 0x40);
    ASSERT_EQ(b.outs.size(), 1u);
    // B is lowered before the port address is formed, so the write goes to 0x0077 and not 0x0177.
    EXPECT_EQ(b.outs[0], (Z80TestBoard::PortWrite{0x0077, 0x99}));
    EXPECT_EQ(b.IOV, 0x99);
}

TEST(Z80Core, DaaExamples)
{
    Z80TestBoard add({0x80, 0x27});
    add.regs.AF = 0x1500;
    add.regs.BC = 0x2700;
    add.execute();
    add.execute();
    // 0x15 + 0x27 = 0x3C, and DAA adds 6 to reach 42. Below, 0x42 - 0x15 = 0x2D; N is set there,
    // so DAA subtracts 6 and gets 27.
    EXPECT_EQ(add.regs.AF, 0x4214u);

    Z80TestBoard sub({0xD6, 0x15, 0x27});
    sub.regs.AF = 0x4200;
    sub.execute();
    sub.execute();
    EXPECT_EQ(sub.regs.AF, 0x2726u);
}

TEST(Z80Core, IndexedRotateCopiesIntoRegister)
{
    Z80TestBoard b({0xDD, 0xCB, 0x05, 0x00});
    b.regs.IX = 0x1000;
    b.mem[0x1005] = 0x81;
    EXPECT_EQ(b.execute(), 23);
    EXPECT_EQ(b.mem[0x1005], 0x03);
    // The opcode's register field selects B, which gets the same result as memory: 0x81 rotated
    // left is 0x03.
    EXPECT_EQ(b.regs.BC >> 8, 0x03u);
    EXPECT_EQ(b.WZ, 0x1005u);
    EXPECT_EQ(b.regs.PC, 4u);
    // The two prefixes count in R; the displacement and the final opcode byte do not.
    EXPECT_EQ(b.regs.R, 2u);
}

TEST(Z80Core, IndexHalves)
{
    Z80TestBoard b({0xDD, 0x65, 0xDD, 0x64, 0xDD, 0x66, 0x01});
    b.regs.IX = 0x1234;
    b.mem[0x1235] = 0x77;
    EXPECT_EQ(b.execute(), 8);
    // The prefix turns both H and L into halves of IX, so the low half 0x34 is copied over 0x12.
    EXPECT_EQ(b.regs.IX, 0x3434u);
    EXPECT_EQ(b.execute(), 8);
    EXPECT_EQ(b.regs.IX, 0x3434u);
    b.regs.IX = 0x1234;
    EXPECT_EQ(b.execute(), 19); // LD H,(IX+1) loads the real H
    EXPECT_EQ(b.regs.HL >> 8, 0x77u);
    EXPECT_EQ(b.regs.IX, 0x1234u);
}

TEST(Z80Core, SmallCases)
{
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        int cycles;
        uint32_t pc;
    };
    const Case cases[] = {
        {"ED 4E sets IM 0", {0xED, 0x4E}, 8, 2},
        {"ED 77 is a no-op", {0xED, 0x77}, 8, 2},
        {"ED FE calls patch", {0xED, 0xFE}, 8, 2},
        {"JR -2 loops", {0x18, 0xFE}, 12, 0},
        {"DJNZ with B = 1 falls through", {0x10, 0xFE}, 8, 2},
        {"SUB A", {0x97}, 4, 1},
        {"XOR A", {0xAF}, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z80TestBoard b(c.code);
        b.regs.IM = 2;
        // B = 1 makes DJNZ count down to 0 and fall through.
        b.regs.BC = 0x0100;
        b.regs.AF = 0x3300;
        EXPECT_EQ(b.execute(), c.cycles);
        EXPECT_EQ(b.regs.PC, c.pc);
    }
    Z80TestBoard im({0xED, 0x4E});
    im.regs.IM = 2;
    im.execute();
    EXPECT_EQ(im.regs.IM, 0u);
    Z80TestBoard patch({0xED, 0xFE});
    patch.execute();
    EXPECT_EQ(patch.patches, 1);
    Z80TestBoard sub({0x97});
    sub.regs.AF = 0x3300;
    sub.execute();
    EXPECT_EQ(sub.f(), 0x42);
    Z80TestBoard x({0xAF});
    x.regs.AF = 0x3300;
    x.execute();
    EXPECT_EQ(x.f(), 0x44);
    Z80TestBoard sbc({0x9F});
    sbc.regs.AF = 0x0001;
    sbc.execute();
    // 0 - 0 - 1 gives 0xFF with borrows out of both nibbles: S, Y, H, X, N and C make 0xBB.
    EXPECT_EQ(sbc.regs.AF, 0xFFBBu);
}

TEST(Z80Core, LdAFromRMixesLoadedBitSeven)
{
    Z80TestBoard b({0x3E, 0x80, 0xED, 0x4F, 0x00, 0xED, 0x5F});
    b.execute();
    b.execute();
    EXPECT_EQ(b.regs.R, 0x80u);
    b.execute();
    b.execute();
    // R counts in its low seven bits and keeps the loaded bit 7: NOP, ED and 5F add 3 to 0x80.
    EXPECT_EQ(b.a(), 0x83);
}

} // namespace
