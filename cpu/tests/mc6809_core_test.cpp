// Interrupt entries of both board generations, the CWAI and SYNC waits, reset, the word helpers
// and the legacy state block.
#include "cpu/tests/mc6809_testboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint8_t C = 0x01, V = 0x02, Z = 0x04, N = 0x08, I = 0x10, H = 0x20, F = 0x40, E = 0x80;

// These index irq_state, which checkInterrupts() looks at. takeInterrupt() numbers the same lines
// differently: 1 is NMI, 2 FIRQ, 3 IRQ.
enum Line { Irq = 0, Firq = 1, Nmi = 2 };

// Vectors point at distinct handlers: FIRQ 0x2100, IRQ 0x2200, NMI 0x2300.
Mc6809TestBoard& withVectors(Mc6809TestBoard& b)
{
    b.setWord(0xFFF6, 0x2100);
    b.setWord(0xFFF8, 0x2200);
    b.setWord(0xFFFC, 0x2300);
    return b;
}

std::vector<uint16_t> writeAddresses(const Mc6809TestBoard& b)
{
    std::vector<uint16_t> out;
    for (const auto& a : b.log)
        if (a.write)
            out.push_back(a.address);
    return out;
}

} // namespace

TEST(Mc6809Interrupts, EntryCyclesStackAndVectorPerPath)
{
    struct Case {
        const char* name;
        Line line;
        int cycles;
        uint16_t handler;
        int stacked;
        uint8_t ccAfter; // from cc = 0x0F
        int irqs;
    };
    const Case cases[] = {
        {"NMI", Nmi, 19, 0x2300, 12, 0x0F | E | I | F, 0},
        {"FIRQ", Firq, 10, 0x2100, 3, 0x0F | I | F, 0},
        {"IRQ", Irq, 19, 0x2200, 12, 0x0F | E | I, 1},
    };
    for (const auto& c : cases) {
        for (bool classic : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (classic ? " classic" : " second generation"));
            Mc6809TestBoard b({0x12}); // NOP
            withVectors(b);
            b.cc = 0x0F | E;
            // takeInterrupt() needs this bit to enter an NMI. The carry of 100 set next shows that
            // the second generation adds to irqCarry, 100 + 19 = 119, while the classic path adds
            // to cycles, 2 for the NOP + 19 = 21.
            b.int_state = mc6809::NmiArmed;
            b.irqCarry = 100;
            b.execute();
            b.log.clear();
            if (classic) {
                b.irq_state[c.line] = 1;
                b.checkInterrupts();
                EXPECT_EQ(b.cycles, 2 + c.cycles);
                EXPECT_EQ(b.irqCarry, 100);
                EXPECT_EQ(b.irqs, 0);
            } else {
                b.takeInterrupt(c.line == Nmi ? 1 : c.line == Firq ? 2 : 3);
                EXPECT_EQ(b.cycles, 2);
                EXPECT_EQ(b.irqCarry, 100 + c.cycles);
                EXPECT_EQ(b.irqs, c.irqs);
            }
            EXPECT_EQ(b.pc, c.handler);
            EXPECT_EQ(b.cc, c.ccAfter);
            EXPECT_EQ(b.s, 0x8000u - c.stacked);
            EXPECT_EQ(b.writes(), c.stacked);
            EXPECT_EQ(b.mem[0x8000 - c.stacked], c.ccAfter & ~(I | F)); // stacked CC, E as entered
            EXPECT_EQ(b.word(0x7FFE), 0x1001);                          // return address on top
        }
    }
}

// Same memory image, different bus order: the classic entry writes byte by byte downwards, the
// second-generation entry writes each word high byte first.
TEST(Mc6809Interrupts, PushOrderOfTheTwoEntries)
{
    for (bool classic : {true, false}) {
        SCOPED_TRACE(classic ? "classic" : "second generation");
        Mc6809TestBoard b;
        withVectors(b);
        // Rising values let every byte name its own place in the frame. DP is held in the high
        // byte, so 0x0300 is stacked as 0x03, and CC is stacked as 0x80 because E is set before
        // the push.
        b.dd = 0x0102;
        b.dp = 0x0300;
        b.x = 0x0405;
        b.y = 0x0607;
        b.u = 0x0809;
        b.pc = 0x0A0B;
        b.cc = 0;
        b.log.clear();
        if (classic) {
            b.irq_state[Irq] = 1;
            b.checkInterrupts();
        } else {
            b.takeInterrupt(3);
        }
        const std::vector<uint8_t> image = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05,
                                            0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
        for (size_t i = 0; i < image.size(); ++i)
            EXPECT_EQ(b.mem[0x8000 - 12 + i], image[i]) << i;
        const std::vector<uint16_t> classicOrder = {0x7FFF, 0x7FFE, 0x7FFD, 0x7FFC, 0x7FFB, 0x7FFA,
                                                    0x7FF9, 0x7FF8, 0x7FF7, 0x7FF6, 0x7FF5, 0x7FF4};
        const std::vector<uint16_t> wordOrder = {0x7FFE, 0x7FFF, 0x7FFC, 0x7FFD, 0x7FFA, 0x7FFB,
                                                 0x7FF8, 0x7FF9, 0x7FF7, 0x7FF6, 0x7FF5, 0x7FF4};
        EXPECT_EQ(writeAddresses(b), classic ? classicOrder : wordOrder);
    }
}

TEST(Mc6809Interrupts, MasksAndPriority)
{
    Mc6809TestBoard b;
    withVectors(b);
    b.pc = 0x1000;
    b.cc = I | F;
    b.irq_state[Irq] = b.irq_state[Firq] = 1;
    b.checkInterrupts();
    EXPECT_EQ(b.pc, 0x1000u) << "masked lines enter nothing";
    EXPECT_EQ(b.writes(), 0);

    b.takeInterrupt(2);
    b.takeInterrupt(3);
    EXPECT_EQ(b.pc, 0x1000u);
    EXPECT_EQ(b.irqCarry, 0);

    // F clear, I set: FIRQ only. F set, I clear: IRQ only.
    b.cc = I;
    // Both lines stay asserted, so the masks alone decide which one is entered; PC is put back
    // between calls so that each vector shows.
    b.checkInterrupts();
    EXPECT_EQ(b.pc, 0x2100u);
    b.pc = 0x1000;
    b.cc = F;
    b.checkInterrupts();
    EXPECT_EQ(b.pc, 0x2200u);

    // All three lines with both masks clear: NMI wins, and a held line enters again.
    b.pc = 0x1000;
    b.s = 0x8000;
    b.cc = 0;
    // Entry does not clear irq_state and NMI has no mask, so a second call stacks another 12 bytes
    // and adds another 19 cycles.
    b.irq_state[Nmi] = 1;
    b.cycles = 0;
    b.checkInterrupts();
    EXPECT_EQ(b.pc, 0x2300u);
    EXPECT_EQ(b.cycles, 19);
    b.checkInterrupts();
    EXPECT_EQ(b.pc, 0x2300u);
    EXPECT_EQ(b.cycles, 38);
    EXPECT_EQ(b.s, 0x8000u - 24);
}

// NMI starts unarmed, so the first request only ends the SYNC. Loading S arms it, which keeps an
// NMI from stacking registers before the program has chosen a stack.
TEST(Mc6809Interrupts, NmiWaitsForTheStack)
{
    Mc6809TestBoard b({0x13, 0x10, 0xCE, 0x80, 0x00}); // SYNC; LDS #$8000
    withVectors(b);
    b.cc = I | F;
    b.execute();
    ASSERT_EQ(b.int_state, mc6809::WaitSync);
    b.takeInterrupt(1);
    EXPECT_EQ(b.int_state, 0) << "the SYNC wait ends";
    EXPECT_EQ(b.pc, 0x1001u) << "but no NMI is entered";
    EXPECT_EQ(b.irqCarry, 0);
    EXPECT_EQ(b.writes(), 0);

    b.execute(); // LDS
    EXPECT_EQ(b.int_state, mc6809::NmiArmed);
    b.takeInterrupt(1);
    EXPECT_EQ(b.pc, 0x2300u);
    EXPECT_EQ(b.irqCarry, 19);
    EXPECT_EQ(b.cc, E | I | F | N); // N from the LDS

    // The classic path does not consult the armed bit.
    Mc6809TestBoard c;
    withVectors(c);
    c.irq_state[Nmi] = 1;
    c.checkInterrupts();
    EXPECT_EQ(c.pc, 0x2300u);
}

TEST(Mc6809Waits, CwaiThenFirq)
{
    // CWAI #$BF clears F, keeps I; the FIRQ handler at 0x2100 is a bare RTI.
    Mc6809TestBoard b({0x3C, 0xBF, 0x12});
    withVectors(b);
    b.mem[0x2100] = 0x3B;
    b.cc = I | F | N;
    b.dd = 0xA1B2;
    b.x = 0x1122;
    b.y = 0x3344;
    b.u = 0x5566;
    b.dp = 0x7700;
    // CWAI ands CC with 0xBF, which drops F, then sets E and stacks all 12 bytes before it waits.
    EXPECT_EQ(b.execute(), 20);
    EXPECT_EQ(b.cc, E | I | N);
    EXPECT_EQ(b.s, 0x8000u - 12);
    EXPECT_EQ(b.int_state, mc6809::WaitCwai);

    for (int i = 0; i < 3; ++i) {
        b.log.clear();
        EXPECT_EQ(b.execute(), 2);
        EXPECT_TRUE(b.log.empty()) << "no bus activity while waiting";
    }
    b.irq_state[Irq] = 1;
    b.checkInterrupts();
    EXPECT_EQ(b.int_state, mc6809::WaitCwai) << "a masked IRQ leaves the wait";
    EXPECT_EQ(b.pc, 0x1002u);
    b.irq_state[Irq] = 0;

    // Entry from CWAI costs 7 cycles instead of 10 and keeps E set, where a plain FIRQ clears it.
    // The frame is an entire one and its CC holds E as well, so RTI pulls 12 bytes, not 3.
    b.irq_state[Firq] = 1;
    b.log.clear();
    const int before = b.cycles;
    b.checkInterrupts();
    EXPECT_EQ(b.cycles - before, 7);
    EXPECT_EQ(b.writes(), 0) << "CWAI has stacked already";
    EXPECT_EQ(b.int_state, 0);
    EXPECT_EQ(b.cc, E | I | F | N);
    EXPECT_EQ(b.pc, 0x2100u);
    b.irq_state[Firq] = 0;

    // Cleared so that the values checked below can only have come from the stack. CC returns as
    // CWAI stacked it, with F clear again.
    b.dd = b.x = b.y = b.u = b.dp = 0;
    EXPECT_EQ(b.execute(), 15) << "RTI pulls the entire state CWAI stacked";
    EXPECT_EQ(b.pc, 0x1002u);
    EXPECT_EQ(b.cc, E | I | N);
    EXPECT_EQ(b.dd, 0xA1B2u);
    EXPECT_EQ(b.x, 0x1122u);
    EXPECT_EQ(b.y, 0x3344u);
    EXPECT_EQ(b.u, 0x5566u);
    EXPECT_EQ(b.dp, 0x7700u);
    EXPECT_EQ(b.s, 0x8000u);
}

TEST(Mc6809Waits, CwaiEndsWithSevenCyclesOnEitherPath)
{
    struct Case {
        const char* name;
        int kind;
        uint16_t handler;
    };
    const Case cases[] = {{"NMI", 1, 0x2300}, {"FIRQ", 2, 0x2100}, {"IRQ", 3, 0x2200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // LDS comes first because NMI must be armed, and CWAI #0 clears both masks so that all
        // three kinds can enter. int_state also holds the armed bit, so only WaitCwai is tested.
        Mc6809TestBoard b({0x10, 0xCE, 0x80, 0x00, 0x3C, 0x00}); // LDS #$8000; CWAI #0
        withVectors(b);
        b.execute();
        b.execute();
        b.log.clear();
        b.takeInterrupt(c.kind);
        EXPECT_EQ(b.irqCarry, 7);
        EXPECT_EQ(b.writes(), 0);
        EXPECT_EQ(b.pc, c.handler);
        EXPECT_EQ(b.int_state & mc6809::WaitCwai, 0);
    }
}

TEST(Mc6809Waits, SyncReleasedWithAndWithoutAMaskedLine)
{
    // SYNC; LDA #$42 with the IRQ line asserted and masked: no entry, the program goes on.
    Mc6809TestBoard b({0x13, 0x86, 0x42});
    withVectors(b);
    b.cc = I;
    // SYNC holds PC on its own opcode and spends 2 cycles a step; checkInterrupts() with no line
    // asserted leaves it there.
    for (int i = 0; i < 3; ++i) {
        b.log.clear();
        EXPECT_EQ(b.execute(), 2);
        EXPECT_EQ(b.pc, 0x1000u);
        EXPECT_EQ(b.log.size(), 1u) << "each step re-reads the SYNC opcode";
        b.checkInterrupts();
    }
    // A masked line still ends SYNC, by moving PC past the opcode, so a program can wait for a
    // line without a handler.
    b.irq_state[Irq] = 1;
    b.checkInterrupts();
    EXPECT_EQ(b.pc, 0x1001u);
    EXPECT_EQ(b.int_state, 0);
    EXPECT_EQ(b.s, 0x8000u) << "nothing stacked";
    b.execute();
    EXPECT_EQ(b.a(), 0x42);

    // Unmasked: released and entered in the same call, returning past the SYNC.
    b.start({0x13, 0x12});
    b.cc = 0;
    b.execute();
    b.irq_state[Irq] = 1;
    b.checkInterrupts();
    EXPECT_EQ(b.pc, 0x2200u);
    EXPECT_EQ(b.word(0x7FFE), 0x1001);

    // Second generation: kind 0 leaves the wait; other kinds release it, even unknown ones.
    for (int kind : {0, 2, 3, 7}) {
        SCOPED_TRACE(kind);
        b.start({0x13});
        // Kinds 2 and 3 are masked here, so they can only release the wait: PC moves to 0x1001 and
        // no cycles are charged.
        b.cc = I | F;
        b.execute();
        b.takeInterrupt(kind);
        EXPECT_EQ(b.int_state, kind ? 0 : mc6809::WaitSync);
        EXPECT_EQ(b.pc, kind ? 0x1001u : 0x1000u);
        EXPECT_EQ(b.irqCarry, 0);
    }
}

TEST(Mc6809Core, ReadWordWrapsAtTheTop)
{
    // The second byte's address wraps from 0xFFFF to 0x0000. The high byte goes over the bus
    // first, for the read and the write alike.
    Mc6809TestBoard b;
    b.mem[0xFFFF] = 0x12;
    b.mem[0x0000] = 0x34;
    EXPECT_EQ(b.readWord(0xFFFF), 0x1234);
    ASSERT_EQ(b.log.size(), 2u);
    EXPECT_EQ(b.log[0].address, 0xFFFF);
    EXPECT_EQ(b.log[1].address, 0x0000);
    b.log.clear();
    b.writeWord(0xFFFF, 0xABCD);
    EXPECT_EQ(b.mem[0xFFFF], 0xAB);
    EXPECT_EQ(b.mem[0x0000], 0xCD);
    EXPECT_EQ(b.log[0], (Mc6809BusAccess{0xFFFF, 0xAB, true}));
}

TEST(Mc6809Core, ResetKeepsTheWorkingRegisters)
{
    Mc6809TestBoard b;
    b.setWord(0xFFFE, 0xC000);
    b.dd = 0x1234;
    b.x = 0x1111;
    b.y = 0x2222;
    b.u = 0x3333;
    b.s = 0x4444;
    b.dp = 0x5500;
    b.cc = E | H | N | Z | V | C;
    b.ea = 0x6666;
    b.ireg = 0x3C;
    b.irq_state[0] = b.irq_state[1] = b.irq_state[2] = 1;
    b.int_state = mc6809::WaitCwai | mc6809::WaitSync | mc6809::NmiArmed;
    b.irqCarry = 5;
    b.irqs = 6;
    b.log.clear();
    b.reset();
    EXPECT_EQ(b.pc, 0xC000u);
    EXPECT_EQ(b.cc, 0xFF);
    EXPECT_EQ(b.dp, 0u);
    EXPECT_EQ(b.int_state, 0);
    EXPECT_EQ(b.irq_state[0] | b.irq_state[1] | b.irq_state[2], 0);
    EXPECT_EQ(b.dd, 0x1234u);
    EXPECT_EQ(b.x, 0x1111u);
    EXPECT_EQ(b.y, 0x2222u);
    EXPECT_EQ(b.u, 0x3333u);
    EXPECT_EQ(b.s, 0x4444u);
    EXPECT_EQ(b.ea, 0x6666u);
    EXPECT_EQ(b.ireg, 0x3C);
    EXPECT_EQ(b.irqCarry, 5);
    EXPECT_EQ(b.irqs, 6);
    const std::vector<Mc6809BusAccess> expected = {{0xFFFE, 0xC0, false}, {0xFFFF, 0x00, false}};
    EXPECT_EQ(b.log, expected);
}

TEST(Mc6809Core, StateBlockRoundTrip)
{
    Mc6809TestBoard a;
    a.pc = 0x1234;
    a.ppc = 0x89ABCDEF;
    a.dd = 0xA1B2;
    a.dp = 0x5600;
    a.u = 0x1111;
    a.s = 0x2222;
    a.x = 0x3333;
    a.y = 0x4444;
    a.ea = 0x5555;
    a.cc = 0xD5;
    a.ireg = 0x10;
    a.irq_state[0] = 1;
    a.irq_state[1] = 2;
    a.irq_state[2] = 3;
    a.int_state = 0x38;
    a.extra_cycles = 9;

    uint8_t block[64] = {};
    // Starting at offset 3 shows that the block need not be aligned. Both calls move the caller's
    // cursor on by legacyStateSize, so other data can follow directly.
    uint8_t* w = block + 3;
    a.saveState(w);
    EXPECT_EQ(w - block, 3 + mc6809::legacyStateSize);
    const uint8_t* at = block + 3;
    // Values are stored low byte first, and each 16-bit register has a 4-byte slot: PC at 0, ppc
    // at 4, D at 8, DP at 12. So ppc 0x89ABCDEF starts with EF at 4 and ends with 89 at 7. The
    // byte fields follow from 36 on.
    EXPECT_EQ(at[0], 0x34);
    EXPECT_EQ(at[1], 0x12);
    EXPECT_EQ(at[4], 0xEF);
    EXPECT_EQ(at[7], 0x89);
    EXPECT_EQ(at[8], 0xB2) << "B";
    EXPECT_EQ(at[9], 0xA1) << "A";
    EXPECT_EQ(at[13], 0x56) << "DP";
    EXPECT_EQ(at[32], 0x55) << "ea";
    EXPECT_EQ(at[36], 0xD5);
    EXPECT_EQ(at[37], 0x10);
    EXPECT_EQ(at[38], 1);
    EXPECT_EQ(at[39], 2);
    EXPECT_EQ(at[40], 3);
    EXPECT_EQ(at[41], 0x38);

    Mc6809TestBoard b;
    // These presets differ from the saved board, so a load that touched the fields would show:
    // a.extra_cycles was 9 and must not arrive here.
    b.extra_cycles = 7;
    b.nmi_state = 8;
    b.cycles = 11;
    b.irqCarry = 12;
    b.irqs = 13;
    const uint8_t* r = block + 3;
    b.loadState(r);
    EXPECT_EQ(r - block, 3 + mc6809::legacyStateSize);
    EXPECT_EQ(b.pc, a.pc);
    EXPECT_EQ(b.ppc, a.ppc);
    EXPECT_EQ(b.dd, a.dd);
    EXPECT_EQ(b.dp, a.dp);
    EXPECT_EQ(b.u, a.u);
    EXPECT_EQ(b.s, a.s);
    EXPECT_EQ(b.x, a.x);
    EXPECT_EQ(b.y, a.y);
    EXPECT_EQ(b.ea, a.ea);
    EXPECT_EQ(b.cc, a.cc);
    EXPECT_EQ(b.ireg, a.ireg);
    EXPECT_EQ(b.irq_state[0], 1);
    EXPECT_EQ(b.irq_state[1], 2);
    EXPECT_EQ(b.irq_state[2], 3);
    EXPECT_EQ(b.int_state, 0x38);
    // Not in the block: left as they were.
    EXPECT_EQ(b.extra_cycles, 7);
    EXPECT_EQ(b.nmi_state, 8);
    EXPECT_EQ(b.cycles, 11);
    EXPECT_EQ(b.irqCarry, 12);
    EXPECT_EQ(b.irqs, 13);

    // loadState() must also accept a cursor to non-const bytes, which cannot bind to a reference
    // to a const uint8_t pointer.
    uint8_t* mutableCursor = block + 3;
    b.loadState(mutableCursor);
    EXPECT_EQ(mutableCursor - block, 3 + mc6809::legacyStateSize);
}

TEST(Mc6809Core, IregHoldsThePrefix)
{
    // For a two-byte opcode ireg keeps the prefix 0x10, not the 0x8E after it; the next plain
    // opcode replaces it.
    Mc6809TestBoard b({0x10, 0x8E, 0x12, 0x34, 0x86, 0x01});
    b.execute();
    EXPECT_EQ(b.ireg, 0x10);
    EXPECT_EQ(b.y, 0x1234u);
    b.execute();
    EXPECT_EQ(b.ireg, 0x86);
}
