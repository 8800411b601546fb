/*
 * Runs further device models on their own: parallel ports, counter/timers, a settings shift link,
 * a serial controller reached bit by bit, and a few records checked mainly for their defaults. The
 * tests program each one through its register calls, move time or inputs, and compare public
 * fields. Order matters in several of them, because one control byte can change what the next byte
 * means. Saved state is checked too, including a block of zeros loaded into the counter/timer.
 */
#include "devices/firstgen_other.h"

#include "legacyblock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FirstGenPpi8255, ModeSetAndPorts)
{
    PPI8255 p;
    EXPECT_EQ(p.io, (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    p.portb_in = 0x5A;
    EXPECT_EQ(p.read(1), 0x5A);
    // The value goes into the latch although the port is still an input. That is why 0x33 turns up
    // as changed when the mode set makes the port an output.
    p.write(1, 0x33);
    EXPECT_EQ(p.portb, 0xFF) << "an input pin reads as 1";
    p.write(3, 0x80 | 0x10 | 0x08 | 0x01); // port B and nothing else an output
    EXPECT_EQ(p.read(1), 0x00) << "the mode set cleared the latch";
    EXPECT_EQ(p.portb, 0x00);
    EXPECT_EQ(p.portb_changed, 0x33) << "the latch bits that became outputs";
    EXPECT_EQ(p.porta_changed, 0x00);
    p.write(1, 0x81);
    EXPECT_EQ(p.portb, 0x81);
    EXPECT_EQ(p.portb_changed, 0x81);
    EXPECT_EQ(p.read(3), 0xFF);

    // Port C halves and bit set/reset.
    p.write(3, 0x80 | 0x08); // upper C input, lower C output
    p.portc_in = 0xA5;
    // With bit 7 clear the byte addresses one port C bit: bits 3 to 1 are its number and bit 0 the
    // level, so 0x05 sets bit 2 and 0x0F sets bit 7.
    p.write(3, 0x05); // set PC2
    p.write(3, 0x0F); // set PC7 (an input pin)
    // The upper half comes from the pins, 0xA5 & 0xF0, and the lower half from the latch.
    EXPECT_EQ(p.read(2), 0xA0 | 0x04);
    p.write(3, 0x04); // clear PC2
    EXPECT_EQ(p.read(2), 0xA0);

    PPI8255 m;
    m.write(3, 0xA0); // group A in mode 1: stored, nothing else
    EXPECT_EQ(m.groupA_mode, 1);
    EXPECT_EQ(m.io[0], 0xFF);
    expectRoundTrip(p);
}

TEST(FirstGenZ80Pio, ModesAndInterrupts)
{
    z80pio p;
    EXPECT_EQ(p.port[0].mode, 1);
    p.writeControl(0, 0x0F); // mode 0
    p.writeData(0, 0x5A);
    EXPECT_EQ(p.readData(0), 0x5A);
    p.writeControl(0, 0x20); // vector
    EXPECT_EQ(p.port[0].vector, 0x20);

    p.writeControl(1, 0xCF); // mode 3, direction next
    // The mode 3 byte before makes this a direction mask, where 1 is an input. Reads then mix pins
    // and latch: 0x90 from the inputs and 0x0C from the outputs give 0x9C.
    p.writeControl(1, 0xF0); // upper four bits inputs
    p.writeData(1, 0x0C);
    p.setInput(1, 0x90);
    EXPECT_EQ(p.readData(1), 0x9C);

    // Interrupt when all of bits 4 and 5 go high (AND, active high), mask word follows.
    p.writeControl(1, 0xF7);
    // A 0 bit is watched, so this is 0xCF, the same byte that selected mode 3 above. It is read as
    // a mask only because the word before announced one.
    p.writeControl(1, static_cast<uint8_t>(~0x30));
    p.setInput(1, 0x10);
    EXPECT_FALSE(p.irq());
    p.setInput(1, 0x30);
    EXPECT_TRUE(p.irq());
    p.writeControl(1, 0x03); // disable
    p.setInput(1, 0x30);
    EXPECT_FALSE(p.irq());

    z80pio s;
    s.writeControl(0, 0x87); // enable, input mode
    // The strobe latches the input pins, still 0, and raises the interrupt enabled by 0x87.
    s.strobe(0);
    EXPECT_EQ(s.readData(0), 0);
    EXPECT_TRUE(s.irq());
    expectRoundTrip(p);
    expectRoundTrip(s);
}

TEST(FirstGenZ80Ctc, CountsAndVectors)
{
    z80ctc c;
    c.write(0, 0x10); // vector
    c.write(1, 0x85); // interrupt, prescaler 16, constant follows
    c.write(1, 0x00); // 0 means 256
    EXPECT_EQ(c.ch[1].constant, 256);
    // A time-out needs 16 * 256 = 4096 cycles, so 4080 are still one prescaler step short.
    c.tick(16 * 255);
    EXPECT_FALSE(c.irq());
    c.tick(16);
    EXPECT_TRUE(c.irq());
    EXPECT_EQ(c.ch[1].counter, 256);
    // The vector base 0x10 plus twice the channel number gives 0x12 for channel 1.
    EXPECT_EQ(c.acknowledge(), 0x12);
    EXPECT_FALSE(c.irq());
    EXPECT_EQ(c.ch[1].inService, 1);

    c.write(2, 0xA5); // prescaler 256
    c.write(2, 4);
    // 1024 cycles time out once and reload 4, the next 512 count down to 2, and 100 remain in the
    // prescaler.
    c.tick(256 * 4 + 256 * 2 + 100);
    EXPECT_EQ(c.ch[2].counter, 2) << "the overshoot carries over";
    EXPECT_EQ(c.ch[2].prescale, 100);
    EXPECT_EQ(c.read(2), 2);
    c.write(2, 0x03); // software reset clears the pending interrupt
    EXPECT_FALSE(c.ch[2].pending);
    c.tick(100000);
    EXPECT_EQ(c.ch[0].counter, 256) << "channels in reset do not count";
    expectRoundTrip(c);

    // A damaged block cannot leave a channel without a usable constant.
    std::vector<uint8_t> bad(z80ctc::kStateSize, 0);
    const uint8_t* r = bad.data();
    c.load(r);
    // This announces a constant that is never written, so the tick has to run on what the zero
    // block left.
    c.write(0, 0x85);
    c.tick(1000);
    EXPECT_EQ(c.ch[0].constant, 256);
}

TEST(FirstGenSpaceTimer, ChannelsAndSquareWaves)
{
    spacetimer t;
    auto& plain = t.ch[0];
    plain.enable = 1;
    plain.freeRun = 1;
    plain.counter = 10;
    plain.reload = 10;
    t.tick(10, true);
    EXPECT_EQ(plain.counter, 10);
    EXPECT_EQ(plain.output, 1);
    // The counter expires again, but without a clock edge the output keeps its level.
    t.tick(10, false);
    EXPECT_EQ(plain.output, 1) << "toggles only on clock edges";
    // An expiry that reloads 0 must still end the tick.
    plain.reload = 0;
    t.tick(10, true);
    EXPECT_EQ(plain.output, 0);

    auto& dual = t.ch[1];
    dual.enable = 1;
    dual.dual = 1;
    // The two bytes count separately: the low byte passes through 3, 2, 1, 0 in four cycles, and
    // each pass takes one from the high byte.
    dual.counter = 0x0203;
    dual.reload = 0x0003;
    t.tick(4, false);
    EXPECT_EQ(dual.counter, 0x0203) << "not free-running: waits for a clock edge";
    t.tick(4, true);
    EXPECT_EQ(dual.counter >> 8, 1);
    EXPECT_EQ(dual.output, 0);
    t.tick(4, true);
    EXPECT_EQ(dual.counter >> 8, 0);
    EXPECT_EQ(dual.output, 1) << "high as the high byte passes 1";
    t.tick(4, true);
    EXPECT_EQ(dual.output, 0);
    t.tick(INT32_MAX, true);

    auto& w = t.wave[0];
    w.tick(2999);
    EXPECT_EQ(w.changed, 0);
    // The first edge comes after 3000 cycles and the next one 1800 later.
    w.tick(1);
    EXPECT_EQ(w.changed, 1);
    EXPECT_EQ(w.level, 1);
    w.changed = 0;
    w.tick(1800);
    EXPECT_EQ(w.level, 0);
    EXPECT_EQ(t.wave[1].period, 600);
    EXPECT_EQ(t.periods, (std::array<int32_t, 3>{820, 500, 10000}));
    t.wave[1].tick(600 * 1001);
    EXPECT_EQ(t.wave[1].level, 1) << "an odd number of periods toggles once in all";
    expectRoundTrip(t);
}

TEST(FirstGenMpu5Settings, ShiftsPreambleAndFrame)
{
    mpu5settings s;
    // Exchanges one byte, highest bit first: 0xD4 sets the outgoing bit, 0xD7 raises the clock,
    // the incoming bit is read, and 0xD6 lowers the clock and shifts.
    const auto readByte = [&s](uint8_t sendBits) {
        uint8_t in = 0;
        for (int i = 0; i < 8; ++i) {
            s.write(0xD4, (sendBits >> (7 - i)) & 1);
            s.write(0xD7, 0);
            in = static_cast<uint8_t>(in << 1 | s.read(0xD6));
            s.write(0xD6, 0);
        }
        return in;
    };
    EXPECT_EQ(readByte(0), 0x57);
    EXPECT_EQ(readByte(0), 0x01);
    EXPECT_EQ(readByte(0), 0x52);
    s.settings = {0x0C, 0x21, 0x03, 78};
    // Ends the preamble and starts the settings frame. The bank byte 0x21 goes out as two reversed
    // nibbles, low one first: 1 becomes 8 and 2 becomes 4.
    s.write(0xD5, 0);
    EXPECT_EQ(readByte(0xA5), 0x0C);
    EXPECT_EQ(s.received, 0xA5);
    EXPECT_EQ(readByte(0), 8) << "bank nibble 1 reversed";
    EXPECT_EQ(readByte(0), 4) << "bank nibble 2 reversed";
    EXPECT_EQ(readByte(0), 12) << "stake 3 reversed";
    EXPECT_EQ(readByte(0), 78);
    EXPECT_EQ(readByte(0), 0) << "past the frame";

    // A data write with the clock high suppresses the next shift.
    s.reset();
    s.write(0xD7, 0);
    s.write(0xD4, 1);
    s.write(0xD6, 0);
    EXPECT_EQ(s.current, 0x57);
    EXPECT_EQ(mpu5settings::reverseNibble(1), 8);
    EXPECT_EQ(mpu5settings::reverseNibble(14), 7);

    int hooked = 0;
    // Once a hook is set, its result is what read() returns.
    s.readHook = [&](int) { return static_cast<uint8_t>(++hooked); };
    EXPECT_EQ(s.read(0xD6), 1);
}

TEST(FirstGenScorpion4, Records)
{
    bfmhopper h;
    EXPECT_EQ(h.coin_on_period, 5);
    EXPECT_EQ(h.coin_off_period, 15);
    EXPECT_EQ(h.start_delay, 200);
    EXPECT_EQ(h.motor, 0);
    sc4display d;
    EXPECT_EQ(d.cells[15], 32);
    EXPECT_EQ(d.brightness, 31);
    EXPECT_EQ(d.winEnd, 15);
    sc4message m;
    // Cleared first, so the value below can only come from reset().
    m.status = 0;
    m.reset();
    EXPECT_EQ(m.status, 0x3800000u);
}

TEST(FirstGenTms9902, RegistersThroughTheCru)
{
    tms9902 t;
    EXPECT_EQ(t.readCru(22), 1) << "transmit buffer empty after reset";
    // Bits go in from the lowest up, and writing a register's top bit moves the load on to the
    // next one. The calls below must therefore keep to the order control, interval, rates,
    // transmit buffer.
    const auto load = [&t](uint16_t value, int bits) {
        for (int b = 0; b < bits; ++b) {
            t.writeCru(b, (value >> b) & 1);
        }
    };
    load(0x8B, 8); // control, CLK4M set: its top bit ends the load
    EXPECT_EQ(t.ctrl, 0x8B);
    EXPECT_EQ(t.ldctrl, 0);
    load(0x40, 8); // interval
    EXPECT_EQ(t.interval, 0x40);
    load(0x41A, 11); // both rate registers
    EXPECT_EQ(t.rdr, 0x41A);
    EXPECT_EQ(t.xdr, 0x41A);
    // The clock divider is 4 because CLK4M is set, bit 10 of 0x41A adds the factor 8, and the low
    // ten bits give 0x1A. The product is 106496.
    EXPECT_EQ(t.receiveRate, 4 * 2 * 8 * 0x1A * 64);
    load(0x55, 8); // now the transmit buffer
    EXPECT_EQ(t.xbr, 0x55);
    EXPECT_EQ(t.readCru(22), 0);

    t.writeCru(16, 1);
    EXPECT_EQ(t.readCru(26), 1);
    t.rbr = 0xA6;
    // Inputs 0 upward show the receive buffer: 0xA6 has bit 1 set and bit 0 clear.
    EXPECT_EQ(t.readCru(1), 1);
    EXPECT_EQ(t.readCru(0), 0);
    t.rbrl = 1;
    EXPECT_FALSE(t.irq());
    t.writeCru(18, 1);
    EXPECT_FALSE(t.irq()) << "enabling clears the pending receive flag";
    t.rbrl = 1;
    EXPECT_TRUE(t.irq());
    EXPECT_EQ(t.readCru(31), 1);
    // Output 31 resets the chip, which also puts the load sequence back at the control register.
    t.writeCru(31, 1);
    EXPECT_EQ(t.ctrl, 0);
    EXPECT_EQ(t.ldctrl, 1);
    EXPECT_FALSE(t.irq());
    EXPECT_EQ(t.readCru(99), 0);
    t.writeCru(-1, 1);
    load(0x8B, 8);
    t.rbrl = 1;
    const std::vector<uint8_t> block = saveBlock(t);
    tms9902 copy;
    const uint8_t* r = block.data();
    copy.load(r);
    // The copy is saved again and its bytes compared, then receiveRate is checked as a field of
    // its own.
    EXPECT_EQ(saveBlock(copy), block);
    EXPECT_EQ(copy.receiveRate, t.receiveRate);
}

TEST(FirstGenSn76496, VolumeTable)
{
    sn76496rec s;
    EXPECT_EQ(s.baseClock, 1250000);
    EXPECT_EQ(s.outputRate, 64000);
    EXPECT_EQ(s.attenuation, (std::array<uint8_t, 4>{15, 15, 15, 15}));
    EXPECT_EQ(s.volTable[0], 10922);
    // 10922 * 10^(-2/20) is about 8675.6, and the fraction is dropped.
    EXPECT_EQ(s.volTable[1], 8675); // 2 dB down
    EXPECT_EQ(s.volTable[15], 0);
    for (size_t i = 1; i < 15; ++i) {
        EXPECT_LT(s.volTable[i], s.volTable[i - 1]);
    }
    s.setGain(10);
    EXPECT_EQ(s.volTable[0], 10922) << "never above 10922";
}

} // namespace
