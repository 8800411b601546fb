/*
 * Drives a bare Z20Pia6821 through register addresses 0 to 3 and its input lines, then compares
 * its public fields. Addresses 0 and 1 are side A's data and control, 2 and 3 side B's. Control
 * bit 2 decides whether a data access reaches the direction or the output register, so the tests
 * set it before they use a port. The change and write marks describe the latest write alone and
 * are therefore checked right after it.
 */
#include "devices/pia6821.h"

#include <gtest/gtest.h>

namespace {

TEST(Z20Pia6821, PortReadsDdrUntilTheControlSelectsTheOutputRegister)
{
    Z20Pia6821 p;
    p.write(0, 0xF0); // DDR A: upper half outputs
    EXPECT_EQ(p.read(0), 0xF0);
    p.cra = 0x80;
    EXPECT_EQ(p.read(0), 0xF0);
    EXPECT_EQ(p.cra, 0x80) << "a DDR read leaves the flags";
    p.write(1, 0x04);
    p.write(0, 0xA5);
    // Direction 0xF0 takes the upper half from ora and the lower half from ina: (0xA5 & 0xF0) |
    // (0x3C & 0x0F) = 0xA0 | 0x0C = 0xAC.
    p.ina = 0x3C;
    EXPECT_EQ(p.read(0), 0xAC) << "outputs from ora, inputs from the pins";
    EXPECT_EQ(p.read(5), p.read(1)) << "two address lines";
    p.write(2, 0x0F);
    p.write(3, 0x04);
    p.write(2, 0x5A);
    p.inb = 0xF0;
    EXPECT_EQ(p.read(2), 0xFA);
}

TEST(Z20Pia6821, ChangeFlagsOfOutputAndDirectionWrites)
{
    Z20Pia6821 p;
    p.write(1, 0x04);
    p.write(0, 0x0F);
    EXPECT_EQ(p.chgA, 0x00) << "all pins inputs: nothing moves";
    EXPECT_EQ(p.oraWr, 1);
    p.write(1, 0x00);
    EXPECT_EQ(p.oraWr, 0) << "cleared by every write";
    p.write(0, 0xFF);
    EXPECT_EQ(p.chgA, 0xF0) << "pins whose ora bit is 0 fall when they become outputs";
    EXPECT_EQ(p.oraWr, 1);
    p.write(0, 0xFF);
    EXPECT_EQ(p.chgA, 0x00);
    EXPECT_EQ(p.oraWr, 0);
    p.write(1, 0x04);
    // With all pins outputs, the change mask is the old ora XOR the new one: 0x0F ^ 0x3F = 0x30.
    p.write(0, 0x3F);
    EXPECT_EQ(p.chgA, 0x30);
    p.write(3, 0x04);
    p.write(2, 0x01);
    EXPECT_EQ(p.chgB, 0x00);
    EXPECT_EQ(p.orbWr, 1);
    EXPECT_EQ(p.chgA, 0x00);
}

TEST(Z20Pia6821, ReadingPortAClearsTheFlagsAndDropsTheInterrupt)
{
    uint32_t irqWord = 0;
    Z20Pia6821 p;
    p.irqWord = &irqWord;
    // Side A of a chip uses bit 2 * id of the shared word and side B the bit above it: id 2 gives
    // bit 4 here, id 1 gives bits 2 and 3 (0xC) in the table test.
    p.id = 2;
    p.write(1, 0x05); // CA1 interrupt on the falling edge, port selected
    p.setCa1(1);
    EXPECT_EQ(p.irqA, 0) << "rising edge is not active";
    p.setCa1(1);
    p.setCa1(0);
    EXPECT_EQ(p.irqA, 1);
    EXPECT_EQ(p.cra & 0x80, 0x80);
    EXPECT_EQ(p.irqFlags, 1);
    EXPECT_EQ(irqWord, 1u << 4);
    p.read(0);
    EXPECT_EQ(p.cra & 0xC0, 0);
    EXPECT_EQ(p.irqA, 0);
    EXPECT_EQ(irqWord, 0u);
}

TEST(Z20Pia6821, InterruptConditionsTable)
{
    struct Case {
        uint8_t cr;
        bool irq;
    };
    // Flag bit 7 counts only with enable bit 0, and flag bit 6 only with enable bit 3 while bit 5
    // is clear.
    const Case cases[] = {
        {0x81, true},  {0x80, false}, {0x01, false},
        {0x48, true},  {0x68, false}, // CA2 as output: bit 6 raises nothing
        {0x40, false}, {0xC9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cr));
        uint32_t word = 0;
        Z20Pia6821 p;
        p.irqWord = &word;
        p.id = 1;
        p.cra = p.crb = c.cr;
        p.updateIrqA();
        p.updateIrqB();
        EXPECT_EQ(p.irqA, c.irq);
        EXPECT_EQ(p.irqB, c.irq);
        EXPECT_EQ(word, c.irq ? 0xCu : 0u);
    }
    Z20Pia6821 big;
    uint32_t word = 0;
    big.irqWord = &word;
    big.id = 40; // no bit for it in a 32-bit word
    big.cra = 0x81;
    big.updateIrqA();
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(big.irqA, 1);
}

TEST(Z20Pia6821, Ca2SetResetOutputReportsChangesOnce)
{
    Z20Pia6821 p;
    p.write(1, 0x38);
    EXPECT_EQ(p.ca2, 1);
    EXPECT_EQ(p.ca2Chg, 1);
    EXPECT_EQ(p.ca2Out, 1);
    p.write(1, 0x38);
    EXPECT_EQ(p.ca2Chg, 0);
    EXPECT_EQ(p.ca2Out, 1);
    p.write(1, 0x30);
    EXPECT_EQ(p.ca2, 0);
    EXPECT_EQ(p.ca2Chg, 1);
    p.write(3, 0x38);
    EXPECT_EQ(p.cb2, 1);
    EXPECT_EQ(p.cb2Chg, 1);
    p.write(3, 0x00);
    EXPECT_EQ(p.cb2, 1) << "a CB2 input setting does not copy cb2in";
}

TEST(Z20Pia6821, Ca2InputSettingTakesTheStrobeLevel)
{
    Z20Pia6821 p;
    p.write(1, 0x38);
    // CA2 was left high by the 0x38 write, so taking the low level from ca2in is a real change and
    // must set ca2Chg.
    p.ca2in = 0;
    p.write(1, 0x00);
    EXPECT_EQ(p.ca2, 0);
    EXPECT_EQ(p.ca2Chg, 1);
    EXPECT_EQ(p.ca2Out, 1);
}

TEST(Z20Pia6821, ReadStrobeWithCa1Restore)
{
    Z20Pia6821 p;
    p.write(1, 0x38); // CA2 high
    p.write(1, 0x24); // read strobe with CA1 restore, port selected
    p.read(0);
    EXPECT_EQ(p.rdStrobe, 1);
    EXPECT_EQ(p.ca2, 0);
    EXPECT_EQ(p.cra & 0x40, 0x40) << "visible in CRA";
    EXPECT_EQ(p.irqA, 0) << "but raises no interrupt";
    // Control bit 1 is clear, so this rising edge is inactive; the falling edge that follows ends
    // the strobe.
    p.setCa1(1);
    p.setCa1(0);
    EXPECT_EQ(p.rdStrobe, 0);
    EXPECT_EQ(p.ca2, 1);
    EXPECT_EQ(p.ca2in, 1);
}

TEST(Z20Pia6821, WriteStrobeOnPortB)
{
    Z20Pia6821 p;
    p.write(3, 0x38);
    p.write(3, 0x26); // write strobe, CB1 rising edge restores
    p.write(2, 0x12);
    EXPECT_EQ(p.wrStrobe, 1);
    EXPECT_EQ(p.cb2, 0);
    EXPECT_EQ(p.crb & 0x40, 0x40);
    p.setCb1(1);
    EXPECT_EQ(p.wrStrobe, 0);
    EXPECT_EQ(p.cb2, 1);
    EXPECT_EQ(p.crb & 0x80, 0x80);
    EXPECT_EQ(p.irqB, 0) << "CB1 interrupt not enabled";
}

} // namespace
