#include "devices/acia6850.h"

#include <gtest/gtest.h>

namespace {

TEST(Z20Acia6850, MasterResetWhateverTheOtherBits)
{
    for (uint8_t cr : {0x03, 0x57, 0xFF}) {
        SCOPED_TRACE(int(cr));
        Z20Acia6850 a;
        a.sr = 0xA1;
        a.dcdLatch = 0x04;
        a.tdr = 0x55;
        EXPECT_TRUE(a.write(0, cr));
        EXPECT_EQ(a.read(0) & 0x02, 0x02) << "transmit data register empty";
        EXPECT_EQ(a.tdrEmpty, 1);
        EXPECT_EQ(a.tdr, 0);
        EXPECT_EQ(a.dcdLatch, 0);
        EXPECT_EQ(a.sr & 0x80, 0);
    }
    Z20Acia6850 held;
    held.inReset = 1;
    held.write(0, 0x03);
    EXPECT_EQ(held.rts, 1) << "a reset while the driver holds the line raises RTS";
    EXPECT_EQ(held.rtsChanged, 1);
    EXPECT_EQ(held.inReset, 0);
}

TEST(Z20Acia6850, SecondTransmitByteIsRefused)
{
    Z20Acia6850 a;
    a.write(0, 0x03);
    a.write(0, 0x15);
    EXPECT_TRUE(a.write(1, 0x41));
    EXPECT_FALSE(a.write(1, 0x42));
    EXPECT_EQ(a.tdr, 0x41);
    EXPECT_EQ(a.sr & 0x02, 0);
    a.tdrEmpty = 1; // the driver took the byte
    EXPECT_TRUE(a.write(1, 0x43));
    EXPECT_EQ(a.tdr, 0x43);
}

TEST(Z20Acia6850, FrameAndBitTimeTable)
{
    struct Case {
        uint8_t cr;
        int bits;
        int bitTime;
        uint8_t tc;
        uint8_t rts;
    };
    const Case cases[] = {
        {0x00, 11, 5, 0, 0},  {0x05, 11, 80, 0, 0}, {0x0A, 10, 320, 0, 0}, {0x0C, 10, 5, 0, 0},
        {0x11, 11, 80, 0, 0}, {0x15, 10, 80, 0, 0}, {0x19, 11, 80, 0, 0},  {0x1D, 11, 80, 0, 0},
        {0x35, 10, 80, 1, 0}, {0x55, 10, 80, 2, 1}, {0x75, 10, 80, 3, 0},  {0x95, 10, 80, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cr));
        Z20Acia6850 a;
        a.divBase = 5;
        a.write(0, c.cr);
        EXPECT_EQ(a.bitsPerChar, c.bits);
        EXPECT_EQ(a.bitTime, c.bitTime);
        EXPECT_EQ(a.tc, c.tc);
        EXPECT_EQ(a.rts, c.rts);
        EXPECT_EQ(a.rie, c.cr >> 7);
        EXPECT_EQ(a.charCycles(), int64_t{c.bits} * c.bitTime);
    }
    Z20Acia6850 big;
    big.divBase = 0x7FFFFFFF;
    big.write(0, 0x16);
    EXPECT_EQ(big.bitTime, 0x7FFFFFFF) << "clamped, not wrapped";
}

TEST(Z20Acia6850, DcdLatchKeepsTheInterruptUntilStatusThenDataRead)
{
    Z20Acia6850 a;
    a.write(0, 0x03);
    a.write(0, 0x95); // receive interrupts on
    a.dcdLatch = 0x04;
    a.sr |= 0x01;
    a.rdr = 0x77;
    EXPECT_EQ(a.read(1), 0x77);
    EXPECT_EQ(a.sr & 0x80, 0x80) << "DCD still latched";
    EXPECT_EQ(a.sr & 0x01, 0);
    EXPECT_EQ(a.read(0) & 0x84, 0x84);
    a.read(1);
    EXPECT_EQ(a.dcdLatch, 0);
    EXPECT_EQ(a.sr & 0x80, 0);
}

TEST(Z20Acia6850, StatusCombinesLinesAndTransmitInterrupt)
{
    Z20Acia6850 a;
    a.write(0, 0x03);
    a.dcd = 0x04;
    a.cts = 0x08;
    EXPECT_EQ(a.read(0), 0x0E);
    EXPECT_EQ(a.lastStatus, 0x0E);
    EXPECT_EQ(a.statusRead, 1);
    a.write(0, 0x35); // transmit interrupt enabled, register empty
    EXPECT_EQ(a.sr & 0x80, 0x80);
    a.write(1, 0x10);
    EXPECT_EQ(a.sr & 0x80, 0);
    EXPECT_EQ(a.read(3), a.read(1)) << "one register-select line";
}

// The interrupt condition boards ask of the chip, and the status bit it sets.
TEST(Z20Acia6850, IrqConditionTable)
{
    struct Case {
        const char* name;
        uint8_t cr, sr, dcdLatch;
        bool irq;
    };
    const Case cases[] = {
        {"receive enabled, character waiting", 0x80, 0x01, 0, true},
        {"receive enabled, overrun", 0x80, 0x20, 0, true},
        {"receive enabled, carrier lost", 0x80, 0x00, 0x04, true},
        {"receive enabled, nothing waiting", 0x80, 0x02, 0, false},
        {"receive disabled, character waiting", 0x00, 0x21, 0x04, false},
        {"transmit enabled, register empty", 0x20, 0x02, 0, true},
        {"transmit enabled, register full", 0x20, 0x00, 0, false},
        {"transmit bits 0x60: break, no interrupt", 0x60, 0x02, 0, false},
        {"IRQ bit alone is no reason", 0x00, 0x80, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Acia6850 a;
        a.cr = c.cr;
        a.sr = c.sr;
        a.dcdLatch = c.dcdLatch;
        EXPECT_EQ(a.irqCondition(), c.irq);
        a.updateIrq();
        EXPECT_EQ((a.sr & 0x80) != 0, c.irq);
        EXPECT_EQ(a.sr & 0x7F, c.sr & 0x7F) << "only the IRQ bit changes";
    }
}

// A written character leaves one character time later: the data register is empty again, shown
// in the status unless clear-to-send is high, with the transmit interrupt when it is enabled.
TEST(Z20Acia6850, TransmitTimingAndItsStatus)
{
    struct Case {
        const char* name;
        uint8_t control;
        uint8_t cts;
        uint8_t srAfter;
    };
    // Control 0x15: divide by 16, 8 bits + 1 stop (10 bits a character); 0x35 adds the transmit
    // interrupt.
    const Case cases[] = {
        {"no interrupt", 0x15, 0, 0x02},
        {"transmit interrupt", 0x35, 0, 0x82},
        {"clear-to-send high hides the empty register", 0x15, 0x08, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Acia6850 a;
        a.divBase = 2;
        a.cts = c.cts;
        a.resetTransmitter();
        a.write(0, c.control);
        ASSERT_EQ(a.charCycles(), 320);
        a.write(1, 0x5A);
        EXPECT_FALSE(a.tdrEmpty);
        EXPECT_FALSE(a.irqAsserted());
        EXPECT_FALSE(a.transmitTick(319));
        EXPECT_FALSE(a.tdrEmpty);
        EXPECT_TRUE(a.transmitTick(1));
        EXPECT_EQ(a.tdr, 0x5A);
        EXPECT_TRUE(a.tdrEmpty);
        EXPECT_EQ(a.sr, c.srAfter);
        EXPECT_EQ(a.irqAsserted(), (c.srAfter & 0x80) != 0);
        EXPECT_EQ(a.tickAcc, 0);
    }
}

// The board's reset empties the transmitter and restarts its timing; a waiting received character
// keeps its status and its interrupt, a transmit interrupt without the empty register goes.
TEST(Z20Acia6850, BoardResetOfTheTransmitter)
{
    Z20Acia6850 a;
    a.divBase = 1;
    a.write(0, 0x95); // receive interrupt on
    a.write(1, 0x41);
    a.tickAcc = 7;
    a.receive(0x33);
    ASSERT_TRUE(a.irqAsserted());
    a.resetTransmitter();
    EXPECT_TRUE(a.tdrEmpty);
    EXPECT_EQ(a.tickAcc, 0);
    EXPECT_EQ(a.sr, 0x83); // IRQ, transmit register empty, receive register full
    EXPECT_EQ(a.read(1), 0x33);
    EXPECT_FALSE(a.irqAsserted());

    Z20Acia6850 b;
    b.write(0, 0x15);
    b.sr = 0x80; // a stale IRQ bit with no condition behind it
    b.resetTransmitter();
    EXPECT_EQ(b.sr, 0x02);
}

} // namespace

// The bit-clocked transmitter: the register empties as the character moves to the shifter, the
// next byte can wait behind it, and each bit takes one bit time.
TEST(Z20Acia6850, BitClockedTransmitter)
{
    struct Case {
        const char* name;
        uint8_t control;
        uint8_t cts;
        uint8_t srAfterLoad;
    };
    // Control 0x15: divide by 16, 10 bits a character; 0x35 adds the transmit interrupt.
    const Case cases[] = {
        {"no interrupt", 0x15, 0, 0x02},
        {"transmit interrupt", 0x35, 0, 0x82},
        {"clear-to-send high holds the empty bit back", 0x15, 0x08, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Acia6850 a;
        a.divBase = 1;
        a.cts = c.cts;
        a.resetTransmitter();
        a.write(0, c.control);
        a.write(1, 0x5A);
        ASSERT_EQ(a.bitTime, 16);
        EXPECT_FALSE(a.tickTransmit(0)) << "the character moves to the shifter";
        EXPECT_EQ(a.shiftByte, 0x5A);
        EXPECT_TRUE(a.tdrEmpty);
        EXPECT_EQ(a.sr, c.srAfterLoad);
        EXPECT_TRUE(a.write(1, 0x33)) << "the next byte waits in the register";
        int calls = 0;
        bool done = false;
        while (!done && calls < 1000) {
            done = a.tickTransmit(4);
            ++calls;
        }
        EXPECT_EQ(calls, 10 * 16 / 4);
        EXPECT_EQ(a.shiftByte, 0x5A);
        EXPECT_FALSE(a.tickTransmit(0));
        EXPECT_EQ(a.shiftByte, 0x33) << "the waiting byte follows";
    }
    Z20Acia6850 idle;
    EXPECT_FALSE(idle.tickTransmit(100)) << "nothing to send";
    EXPECT_EQ(idle.txBits, 0);
}
