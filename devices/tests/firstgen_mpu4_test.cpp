/*
 * Runs the small MPU4-era device models directly: a PIA, a programmable timer, a serial data port
 * and several tick-driven latches and flashers. Each test writes registers or feeds inputs,
 * advances time with clock() or tick() where the device has it, and then looks at public fields.
 * Many of the devices end with a round-trip check from legacyblock.h, made once the state has
 * moved away from its defaults.
 */
#include "devices/firstgen_mpu4.h"

#include "legacyblock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FirstGenPia, PortReadsAndWrites)
{
    pia p;
    EXPECT_EQ(p.ca2In, 1);
    p.write(0, 0x0F); // DDR A
    EXPECT_EQ(p.ddra, 0x0F);
    // Control bit 2 decides what address 0 reaches: the direction register while clear, as above,
    // and the data register once set.
    p.write(1, 0x04);
    p.write(0, 0x05);
    EXPECT_EQ(p.ora, 0x05);
    EXPECT_EQ(p.changeA, 0x05);
    EXPECT_EQ(p.portAWritten, 1);
    p.ina = 0x81;
    EXPECT_EQ(p.read(0), (0x0F & 0x05) | 0x81) << "inputs are OR-ed in even on output bits";
    p.cra |= 0xC0;
    p.read(0);
    EXPECT_EQ(p.cra & 0xC0, 0) << "a data read clears the interrupt flags";

    p.write(2, 0xF0);
    p.write(3, 0x04);
    p.write(2, 0x30);
    p.inb = 0x0F;
    // Port B masks by direction, unlike port A: input pins give 0x0F and output bits 0x30, so the
    // read is 0x3F.
    EXPECT_EQ(p.read(2), (0x0F & ~0xF0) | (0x30 & 0xF0));
    p.write(3, 0x00);
    EXPECT_EQ(p.read(2), 0xF0) << "DDR B when bit 2 is clear";
    EXPECT_EQ(p.changeB, 0) << "every write clears the change masks first";
}

TEST(FirstGenPia, ControlLinesAndStrobes)
{
    pia p;
    p.write(1, 0x38); // CA2 output high
    EXPECT_EQ(p.ca2, 1);
    EXPECT_EQ(p.ca2Changed, 1);
    p.write(1, 0x38);
    EXPECT_EQ(p.ca2Changed, 0) << "the same level again is no change";
    p.write(1, 0x30); // output low
    EXPECT_EQ(p.ca2, 0);
    EXPECT_EQ(p.ca2Changed, 1);
    // The input level ca2In starts at 1, so leaving output-low mode counts as a change from 0 to
    // 1.
    p.write(1, 0x00); // input: takes the input level
    EXPECT_EQ(p.ca2, 1);
    EXPECT_EQ(p.ca2Changed, 1);

    p.write(1, 0x2C); // pulse mode, data register selected
    p.read(0);
    EXPECT_EQ(p.readStrobe, 1);
    // The strobe lasts until the next access; even a control register read ends it.
    p.read(1);
    EXPECT_EQ(p.readStrobe, 0);
    // On the B side it is a data write, not a read, that produces the strobe.
    p.write(3, 0x2C);
    p.write(2, 0x55);
    EXPECT_EQ(p.writeStrobe, 1);

    // CA1 sets CRA bit 7 on its active edge only.
    pia e;
    e.setCa1(1);
    EXPECT_EQ(e.cra & 0x80, 0) << "falling edge selected";
    e.setCa1(0);
    EXPECT_EQ(e.cra & 0x80, 0x80);
    // Bit 1 selects the rising edge for CB1. Bit 0 stays clear, and the flag is set all the same.
    e.write(3, 0x02);
    e.setCb1(0);
    EXPECT_EQ(e.crb & 0x80, 0);
    e.setCb1(1);
    EXPECT_EQ(e.crb & 0x80, 0x80);
    e.setCb2Input(0);
    EXPECT_EQ(e.cb2, 0);
    expectRoundTrip(e);
}

TEST(FirstGenPtm, LatchesCountersAndStatus)
{
    ptm t;
    EXPECT_EQ(t.cr[0], 1);
    EXPECT_EQ(t.counter[0], 0xFFFF);
    t.clock(10);
    EXPECT_EQ(t.counter[1], 0xFFFF) << "held while CR1 bit 0 is set";
    // This must come first: address 0 reaches CR1 only while CR2 bit 0 is set, and CR1 bit 0 holds
    // all the timers until it is cleared.
    t.write(1, 0x43); // CR2: internal clock, interrupt enabled, CR1 selected
    t.write(0, 0x00); // CR1: run
    t.write(4, 0x00);
    // The high byte is written first, and the counter is loaded when the low byte completes the
    // latch.
    t.write(5, 0x05); // timer 2 latch 5
    EXPECT_EQ(t.counter[1], 5);
    t.clock(3);
    EXPECT_EQ(t.read(4), 0x00) << "reads give the latch, not the counter";
    EXPECT_EQ(t.read(5), 0x05);
    EXPECT_EQ(t.counter[1], 2);
    // Three clocks plus two make five, so a latch of 5 times out after exactly five clocks.
    t.clock(2);
    EXPECT_EQ(t.status & 0x02, 0x02);
    EXPECT_TRUE(t.irq());
    EXPECT_EQ(t.counter[1], 5) << "reloaded";
    // The flag clears on a counter read only after the status was read.
    t.read(4);
    EXPECT_TRUE(t.irq());
    // 0x82 is timer 2's flag together with bit 7, the combined interrupt flag. This status read
    // arms the clearing by the counter read that follows.
    EXPECT_EQ(t.read(1) & 0x82, 0x82);
    t.read(4);
    EXPECT_FALSE(t.irq());
    EXPECT_EQ(t.status, 0);

    // A latch write clears its timer's flag; a CR1 reset bit clears the status.
    t.clock(5);
    EXPECT_TRUE(t.irq());
    t.write(5, 0x05);
    EXPECT_FALSE(t.irq());
    t.clock(5);
    // CR2 bit 0 is still set, so this reaches CR1 and puts the timers back into reset.
    t.write(0, 0x01);
    EXPECT_EQ(t.status, 0);
    expectRoundTrip(t);
}

TEST(FirstGenPtm, TimerThreeDividesAndChains)
{
    ptm t;
    t.write(1, 0x01); // CR2 selects CR1
    t.write(0, 0x00); // CR1: external clock, running
    t.write(1, 0x00); // CR2: external clock; next control write goes to CR3
    t.write(0, 0x03); // CR3: internal clock, divide by 8
    t.write(2, 0x00);
    t.write(3, 0x02); // timer 1 latch 2
    t.write(6, 0x00);
    t.write(7, 0x01); // timer 3 latch 1
    // Timer 3 times out every 8 cycles and each time-out clocks timer 1 once. With a latch of 2,
    // timer 1 therefore sets its flag after 16 cycles.
    t.chain = 1;
    t.clock(7);
    EXPECT_EQ(t.status & 0x04, 0);
    t.clock(1);
    EXPECT_EQ(t.status & 0x04, 0x04) << "timer 3 counts every eighth cycle";
    EXPECT_EQ(t.counter[0], 1) << "its time-out clocks timer 1";
    t.clock(8);
    EXPECT_EQ(t.status & 0x01, 0x01);
    t.chain = 0;
    const uint16_t c1 = t.counter[0];
    t.clock(16);
    EXPECT_EQ(t.counter[0], c1) << "no chaining without the flag";
}

TEST(FirstGenDataPort, AnswersGoodFramesOnly)
{
    // Frames are a 0 start bit, eight data bits from the lowest up, parity and a stop bit. Both
    // bytes sent below have four ones, so the parity bit of 1 suits odd parity for each, and the
    // stop bit alone tells the good frame from the bad.
    const auto sendFrame = [](dataport& d, uint8_t byte, int stop) {
        d.receiveBit(1); // idle line: keeps waiting
        d.receiveBit(0);
        for (int i = 0; i < 8; ++i) {
            d.receiveBit((byte >> i) & 1);
        }
        d.receiveBit(1); // parity
        d.receiveBit(stop);
        d.receiveBit(1);
    };
    dataport d;
    sendFrame(d, 0xA5, 1);
    EXPECT_EQ(d.received, 0xA5);
    EXPECT_EQ(d.txPending, 1);
    std::vector<int> line;
    for (int t = 0; t < 11; ++t) {
        d.tick();
        line.push_back(d.line);
    }
    EXPECT_EQ(line, (std::vector<int>{0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1})) << "start bit, 0x06 LSB first, idle";
    expectRoundTrip(d);

    dataport bad;
    sendFrame(bad, 0x5A, 0);
    EXPECT_EQ(bad.txPending, 0);
    EXPECT_EQ(bad.rxStep, 0) << "the 1 after the broken stop bit is idle line, no start bit";
    for (int t = 0; t < 12; ++t) {
        bad.tick();
        EXPECT_EQ(bad.line, 1);
    }
}

TEST(FirstGenSmallTimers, Behaviour)
{
    statuslatch s;
    s.write(1);
    EXPECT_EQ(s.value, 1);
    // The write raises the flag, which holds for four ticks and falls on the fifth.
    for (int t = 0; t < 4; ++t) {
        s.tick();
        EXPECT_EQ(s.flag, 1);
    }
    s.tick();
    EXPECT_EQ(s.flag, 0);
    s.writeBit1(1);
    s.writeBit2(1);
    // Replaces bit 0 and leaves the two bits set above, so the value is 2 + 4 = 6.
    s.write(0);
    EXPECT_EQ(s.value, 6);
    expectRoundTrip(s);

    sensetimers st;
    st.setInput(0, 1);
    st.setInput(1, 0);
    // Channel 1 is inverted, so its low input counts as active and gives 0x20 next to channel 0's
    // 0x10.
    st.setInvert(1, 1);
    EXPECT_EQ(st.read13(), 0x30);
    for (int t = 0; t < 10; ++t) {
        st.tick();
    }
    EXPECT_EQ(st.read13(), 0x20) << "channel A's flag ends with its count";
    st.setInput(0, 1);
    EXPECT_EQ(st.read13(), 0x20) << "only a rising input restarts it";
    st.setInput(0, 0);
    st.setInput(0, 1);
    EXPECT_EQ(st.read13(), 0x30);
    st.setInput(5, 1);
    expectRoundTrip(st);

    flasher f;
    std::vector<int> toggles;
    for (int t = 1; t <= 40; ++t) {
        const uint8_t before = f.c[0].flag;
        f.tick();
        if (f.c[0].flag != before) {
            toggles.push_back(t);
        }
    }
    // The flag repeats every 20 ticks, with one state lasting 5 ticks and the other 15.
    EXPECT_EQ(toggles, (std::vector<int>{5, 20, 25, 40}));
    expectRoundTrip(f);

    outputlatch o;
    o.write(13, 0x42);
    o.write(14, 0x09);
    EXPECT_EQ(o.output, 0x09);
    EXPECT_EQ(o.status, 1);
    // Address 15 takes the given bits off the output: 0x09 without 0x08 leaves 0x01.
    o.write(15, 0x08);
    EXPECT_EQ(o.output, 0x01);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.control, 0x42);
    expectRoundTrip(o);

    levelrecord l;
    l.write(0xFF);
    EXPECT_EQ(l.level, 0x7F);
    expectRoundTrip(l);
}

} // namespace
