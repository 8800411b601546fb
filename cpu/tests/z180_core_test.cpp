/*
 * Drives the Z180 core through short machine code programs and checks registers, flags, cycle
 * counts and interrupt entry. A test hands code bytes to the board, which places them at address
 * 0, sets the registers it needs and steps with run(). That call returns the cycles of one
 * instruction, one pass of a repeating instruction or one idle step while halted. When an
 * interrupt is accepted, the same call also runs the handler's first instruction, so those
 * expectations are sums of entry and instruction cost.
 */
#include "cpu/tests/z180_testboard.h"

#include <gtest/gtest.h>

namespace {

// Peeks at the word SP points to, low byte first, without popping it. The mask lets a word at
// 0xFFFF take its high byte from address 0.
uint16_t stackWord(const Z180TestBoard& b)
{
    return static_cast<uint16_t>(b.mem[b.sp] | (b.mem[(b.sp + 1) & 0xFFFF] << 8));
}

TEST(Z180Core, ResetState)
{
    Z180TestBoard b;
    b.af = 0x1234;
    b.iff1 = 1;
    b.zidQuirks = 5;
    b.illegalOps = 3;
    // Reset must overwrite AF and IFF1 but keep zidQuirks and illegalOps, so all four hold values
    // beforehand that a reset default could not be mistaken for.
    b.reset();
    EXPECT_EQ(b.af, 0x0040u);
    EXPECT_EQ(b.ix, 0xFFFFu);
    EXPECT_EQ(b.iy, 0xFFFFu);
    EXPECT_EQ(b.sp, 0u);
    EXPECT_EQ(b.pc, 0u);
    EXPECT_EQ(b.im, 0);
    EXPECT_EQ(b.iff1 | b.iff2, 0);
    EXPECT_EQ(b.zidQuirks, 5u);
    EXPECT_EQ(b.illegalOps, 3u);
}

// Cycles of one run call (one instruction without DMA) for instructions whose cost depends on
// the path taken. F = 0x40 (Z set) and B = 1 unless the case says otherwise.
TEST(Z180Core, BranchCycles)
{
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint8_t f;
        int cycles;
    };
    // A taken JR costs 2 more than one not taken (8 against 6). With a dropped DD in front, the
    // opcode is charged 4 as for DD 00, and the taken branch still adds its 2, giving 6.
    const Case cases[] = {
        {"JR NZ not taken", {0x20, 0x10}, 0x40, 6},
        {"JR NZ taken", {0x20, 0x10}, 0x00, 8},
        {"JP NZ not taken", {0xC2, 0x00, 0x10}, 0x40, 6},
        {"JP NZ taken", {0xC2, 0x00, 0x10}, 0x00, 6},
        {"CALL Z taken", {0xCC, 0x00, 0x10}, 0x40, 16},
        {"CALL Z not taken", {0xCC, 0x00, 0x10}, 0x00, 6},
        {"RET C taken", {0xD8}, 0x01, 10},
        {"RET C not taken", {0xD8}, 0x00, 5},
        {"DJNZ not taken", {0x10, 0xFE}, 0x00, 7},
        {"JR e", {0x18, 0x00}, 0x00, 8},
        {"LD (nn),HL", {0x22, 0x00, 0x90}, 0x00, 16},
        {"LD IX,(nn)", {0xDD, 0x2A, 0x00, 0x90}, 0x00, 18},
        {"LD IXH,n", {0xDD, 0x26, 0x12}, 0x00, 15},
        {"BIT 0,(IX+d)", {0xDD, 0xCB, 0x01, 0x46}, 0x00, 15},
        {"SET 0,(IX+d)", {0xDD, 0xCB, 0x01, 0xC6}, 0x00, 19},
        {"MLT BC", {0xED, 0x4C}, 0x00, 17},
        {"TST L", {0xED, 0x2C}, 0x00, 10},
        {"TST H", {0xED, 0x24}, 0x00, 9},
        {"IN0 A,(n)", {0xED, 0x38, 0x80}, 0x00, 12},
        {"OUT0 (n),A", {0xED, 0x39, 0x80}, 0x00, 13},
        {"ED 80 undefined", {0xED, 0x80}, 0x00, 6},
        {"DD 00 dropped prefix", {0xDD, 0x00}, 0x00, 4},
        {"DD JR taken keeps its extra", {0xDD, 0x20, 0x00}, 0x00, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z180TestBoard b(c.code);
        b.af = 0x0000 | c.f;
        b.bc = 0x0100;
        b.sp = 0x8000;
        EXPECT_EQ(b.run(), c.cycles);
    }
}

TEST(Z180Core, DroppedPrefixCountsAnIllegalOperation)
{
    Z180TestBoard b({0xDD, 0x00, 0xED, 0x80});
    EXPECT_EQ(b.run(), 4);
    EXPECT_EQ(b.pc, 2u);
    EXPECT_EQ(b.illegalOps, 1u);
    EXPECT_EQ(b.run(), 6);
    EXPECT_EQ(b.pc, 4u);
    EXPECT_EQ(b.illegalOps, 2u);
}

TEST(Z180Core, LdirCostsPerPass)
{
    Z180TestBoard b({0xED, 0xB0});
    b.hl = 0x4000;
    b.de = 0x5000;
    b.bc = 3;
    b.mem[0x4000] = 1, b.mem[0x4001] = 2, b.mem[0x4002] = 3;
    // Each call makes one pass: two that repeat at 16 cycles, then the one that brings BC to 0 at
    // 12. PC moves past the instruction after that last pass.
    EXPECT_EQ(b.run(), 16);
    EXPECT_EQ(b.run(), 16);
    EXPECT_EQ(b.run(), 12);
    EXPECT_EQ(b.pc, 2u);
    EXPECT_EQ(b.mem[0x5002], 3);
}

TEST(Z180Core, SleepEndsTheRunCall)
{
    Z180TestBoard b({0xED, 0x76, 0x00});
    EXPECT_EQ(b.run(), 208);
    // SLP is told apart from HALT by the value 2; HALT leaves 1.
    EXPECT_EQ(b.halt, 2);
    EXPECT_EQ(b.slpCount, 1u);
    EXPECT_EQ(b.run(), 3);
    EXPECT_EQ(b.run(), 3);
    EXPECT_EQ(b.pc, 2u);
    // An NMI wakes it without moving PC past anything.
    b.setInputLine(3, 1);
    b.run();
    EXPECT_EQ(stackWord(b), 2);
    EXPECT_EQ(b.halt, 0);
}

TEST(Z180Core, RefreshRegisterCountsOpcodeBytes)
{
    // LD A,0x80; LD R,A; 4 x NOP; LD A,R
    Z180TestBoard b({0x3E, 0x80, 0xED, 0x4F, 0x00, 0x00, 0x00, 0x00, 0xED, 0x5F});
    for (int n = 0; n < 7; ++n)
        b.run();
    // LD R,A leaves R at 0x80, the four NOPs take it to 0x84, and LD A,R adds its own two opcode
    // bytes before R is read, giving 0x86. Bit 7 stays as loaded.
    EXPECT_EQ(b.a(), 0x86);
}

TEST(Z180Core, NmiDuringHaltReturnsPastIt)
{
    Z180TestBoard b({0xFB, 0x76, 0x00});
    b.load({0xED, 0x45}, 0x66);
    b.sp = 0x8000;
    b.run(); // EI
    b.run(); // HALT
    EXPECT_EQ(b.run(), 3);
    b.setInputLine(3, 1);
    EXPECT_EQ(b.run(), 11 + 12); // entry and RETN
    // NMI entry clears IFF1 and RETN restores it from IFF2, which EI had set.
    EXPECT_EQ(b.iff1, 1);
    EXPECT_EQ(b.pc, 2u);
    // Held high: no second entry; dropped and raised: entered again.
    EXPECT_EQ(b.run(), 3);
    EXPECT_EQ(b.pc, 3u);
    // The input acts on its rising edge, so it has to drop before another NMI can be taken.
    b.setInputLine(3, 0);
    b.setInputLine(3, 1);
    EXPECT_EQ(b.run(), 11 + 12);
    EXPECT_EQ(b.pc, 3u);
}

TEST(Z180Core, EiDelaysInt1)
{
    Z180TestBoard b({0xFB, 0x00, 0x00});
    b.i = 0x12;
    b.sp = 0x8000;
    b.io[Z20Z180::IL] = 0x40;
    b.io[Z20Z180::ITC] = 0x02;
    b.mem[0x1240] = 0x00;
    b.mem[0x1241] = 0x30;
    b.setInputLine(1, 1);
    b.run(); // EI
    b.run(); // NOP runs before the interrupt
    EXPECT_EQ(b.pc, 2u);
    // The vector address is I, then IL: 0x1240 holds 0x3000. Entry costs 16 and the NOP at 0x3000
    // adds 3, which leaves PC at 0x3001. The pushed address 2 shows that the NOP after EI had
    // completed.
    EXPECT_EQ(b.run(), 16 + 3);
    EXPECT_EQ(b.pc, 0x3001u);
    EXPECT_EQ(stackWord(b), 2);
    EXPECT_EQ(b.irqCount[3], 1u);
}

TEST(Z180Core, Int0Modes)
{
    struct Case {
        const char* name;
        uint8_t im;
        uint8_t ack;
        uint16_t pc;
        int cycles;
    };
    const Case cases[] = {
        {"mode 1", 1, 0xFF, 0x0038, 9},
        {"mode 0 default byte", 0, 0xFF, 0x0038, 9},
        {"mode 0 RST 10h", 0, 0xD7, 0x0010, 9},
        {"mode 2 odd vector address", 2, 0xFF, 0x5678, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z180TestBoard b;
        b.load({0x00}, c.pc); // the handler's first instruction, 3 cycles
        b.im = c.im;
        b.ack = c.ack;
        b.i = 0x20;
        b.mem[0x20FF] = 0x78;
        b.mem[0x2100] = 0x56;
        b.iff1 = b.iff2 = 1;
        b.sp = 0x8000;
        b.setInputLine(0, 1);
        EXPECT_EQ(b.run(), c.cycles + 3);
        EXPECT_EQ(b.pc, c.pc + 1u);
        EXPECT_EQ(b.iff1, 0);
    }
}

TEST(Z180Core, OnlyTheHighestInputIsLatchedPerStep)
{
    Z180TestBoard b({0x00, 0x00, 0x00});
    b.io[Z20Z180::ITC] = 0x03;
    b.iff1 = b.iff2 = 1;
    b.sp = 0x8000;
    b.setInputLine(0, 1);
    b.setInputLine(1, 1);
    b.run();
    EXPECT_EQ(b.irqCount[2], 1u);
    // Input n uses index n + 2 in these arrays. INT1 is active and enabled too, yet must not
    // become pending in the step that takes INT0.
    EXPECT_EQ(b.intPending[3], 0);
}

TEST(Z180Core, Z180Instructions)
{
    // MLT SP leaves the flags alone.
    Z180TestBoard mlt({0xED, 0x7C});
    mlt.sp = 0x0C0B;
    mlt.af = 0x00D7;
    mlt.run();
    EXPECT_EQ(mlt.sp, 0x0Cu * 0x0Bu);
    EXPECT_EQ(mlt.f(), 0xD7);

    // OTIMR with B = 2 writes (HL) to ports C and C+1.
    Z180TestBoard ot({0xED, 0x93});
    ot.bc = 0x0250;
    ot.hl = 0x4000;
    ot.mem[0x4000] = 0xAA;
    ot.mem[0x4001] = 0xBB;
    // The pass that repeats costs 10 and the final one 6. B counts down to 0 while C goes from
    // 0x50 to 0x52, and the logged ports have upper byte 0 although B was not 0.
    EXPECT_EQ(ot.run(), 10);
    EXPECT_EQ(ot.run(), 6);
    EXPECT_EQ(ot.bc, 0x0052u);
    EXPECT_EQ(ot.f(), 0x42);
    ASSERT_EQ(ot.ports.size(), 2u);
    EXPECT_EQ(ot.ports[0], (Z180TestBoard::PortAccess{0x0050, 0xAA}));
    EXPECT_EQ(ot.ports[1], (Z180TestBoard::PortAccess{0x0051, 0xBB}));

    // TSTIO reads port C with upper byte 0.
    Z180TestBoard tio({0xED, 0x74, 0x0F});
    tio.bc = 0x1280;
    tio.run();
    ASSERT_EQ(tio.ports.size(), 1u);
    EXPECT_EQ(tio.ports[0].port, 0x0080);
    // The board answers a read with the port's low byte XOR 0xA5, here 0x25. Masked with 0x0F that
    // is 5, so Z must be clear.
    EXPECT_EQ(tio.f() & 0x40, (0x80 ^ 0xA5) & 0x0F ? 0 : 0x40);
}

TEST(Z180Core, BlockIoFlags)
{
    struct Case {
        const char* name;
        uint8_t op;
        uint8_t c;
        uint8_t f;
    };
    // B = 0x35 before, the byte moved is 0x03 (the board's port pattern or memory).
    const Case cases[] = {
        {"INI", 0xA2, 0xA6, 0x20}, // the board answers port 0x35A6 with 0x03
        {"OUTI", 0xA3, 0x07, 0x24},
        {"OUTD", 0xAB, 0x07, 0x20},
    };
    // OUTI and OUTD start from the same registers and byte, so their different P/V (0x04) comes
    // from the direction HL moves. The 0x20 in all three results matches bit 5 of the decremented
    // B, 0x34.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z180TestBoard b({0xED, c.op});
        b.bc = 0x3500 | c.c;
        b.hl = 0x4000;
        b.mem[0x4000] = 0x03;
        b.run();
        EXPECT_EQ(b.bc >> 8, 0x34u);
        EXPECT_EQ(b.f(), c.f);
    }
}

TEST(Z180Core, InternalPortsStillReachTheBoard)
{
    Z180TestBoard b({0xDB, 0x34, 0x3E, 0x01, 0xDB, 0x34});
    b.run();
    // The on-chip register supplies the value, as the board's own answer would be 0x91, but the
    // board still logs the access.
    EXPECT_EQ(b.a(), 0x01); // ITC after reset
    ASSERT_EQ(b.ports.size(), 1u);
    EXPECT_EQ(b.ports[0].port, 0x0034);
    b.run();
    b.run();
    // IN A,(n) puts A on the upper address byte, so A = 1 moves the access out of the on-chip
    // range.
    EXPECT_EQ(b.a(), 0x34 ^ 0xA5); // port 0x0134 goes to the board only
    EXPECT_EQ(b.ports.back().port, 0x0134);
}

} // namespace
