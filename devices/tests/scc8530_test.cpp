// The plasma board's Z8530: the register pointer, the receive FIFO, the baud-rate generator that
// paces the transmitter, the DTR callbacks, the interrupt request and the resets.
#include "devices/scc8530.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kCtrlA = 2, kDataA = 3, kCtrlB = 0, kDataB = 1;

void reg(Z20Scc8530& s, int ctrl, int r, uint8_t v)
{
    if (r != 0)
        s.write(ctrl, static_cast<uint8_t>((r & 7) | (r & 8 ? 0x08 : 0)));
    s.write(ctrl, v);
}

// Channel B set for 8N1, transmit clock from its generator, time constant tc, x1 mode.
void paceB(Z20Scc8530& s, uint8_t tc, uint8_t wr4 = 0x04)
{
    reg(s, kCtrlB, 4, wr4);
    reg(s, kCtrlB, 5, 0x68); // 8 bits, transmitter on
    reg(s, kCtrlB, 11, 0x10);
    reg(s, kCtrlB, 12, tc);
    reg(s, kCtrlB, 13, 0);
    reg(s, kCtrlB, 14, 0x03);
}

} // namespace

TEST(Scc8530, PointerAndRegisterReads)
{
    Z20Scc8530 s;
    s.write(kCtrlA, 0x09); // point high: register 9
    EXPECT_EQ(s.ch[0].ptr, 9);
    s.write(kCtrlA, 0x08); // WR9 = 0x08, master interrupt enable
    EXPECT_EQ(s.ch[0].wr[9], 0x08);
    EXPECT_EQ(s.ch[0].ptr, 0) << "the pointer returns to 0 after the access";
    struct Case {
        const char* name;
        int ctrl;
        int reg;
        uint8_t stored;
        int expect;
    };
    const Case cases[] = {
        {"WR2 through A", kCtrlA, 2, 0x5C, 0x5C}, {"WR2 through B reads 0", kCtrlB, 2, 0x5C, 0},
        {"WR12", kCtrlB, 12, 0x34, 0x34},         {"WR13", kCtrlA, 13, 0x12, 0x12},
        {"WR15", kCtrlA, 15, 0x80, 0x80},         {"WR7 reads 0", kCtrlA, 7, 0x7E, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg(s, c.ctrl, c.reg, c.stored);
        s.write(c.ctrl, static_cast<uint8_t>((c.reg & 7) | (c.reg & 8 ? 0x08 : 0)));
        EXPECT_EQ(s.read(c.ctrl), c.expect);
        EXPECT_EQ(s.read(c.ctrl), s.ch[c.ctrl == kCtrlA ? 0 : 1].rr[0]) << "then RR0 again";
    }
    s.write(kCtrlB, 0x28); // command 5: the transmit-empty bit clears
    EXPECT_EQ(s.ch[1].rr[0] & Z20Scc8530::kTxEmpty, 0);
}

TEST(Scc8530, ReceiveFifo)
{
    Z20Scc8530 s;
    std::vector<char> kinds;
    s.log = [&](char k, int, int, uint8_t) { kinds.push_back(k); };
    for (uint8_t b : {0x11, 0x22, 0x33, 0x44})
        s.receiveA(b);
    EXPECT_EQ(s.ch[0].rxCount, 3) << "the fourth byte is lost";
    EXPECT_EQ(kinds, std::vector<char>(4, 'R'));
    EXPECT_EQ(s.ch[0].rr[0] & 1, 1);
    EXPECT_EQ(s.read(kDataA), 0x11);
    s.write(kCtrlA, 0x08); // register 8 through the pointer reads the FIFO too
    EXPECT_EQ(s.read(kCtrlA), 0x22);
    EXPECT_EQ(s.read(kDataA), 0x33);
    EXPECT_EQ(s.ch[0].rxCount, 0);
    EXPECT_EQ(s.ch[0].rr[0] & 1, 0);
    const uint8_t rr0 = s.ch[0].rr[0];
    EXPECT_EQ(s.read(kDataA), 0x33) << "an empty FIFO gives its last byte again";
    EXPECT_EQ(s.ch[0].rr[0], rr0);
}

TEST(Scc8530, GeneratorPacesTheTransmitter)
{
    struct Case {
        const char* name;
        bool boardReset;
        uint8_t wr4;
        int shift;
        int32_t cyclesPerBit; // time constant 3
    };
    const Case cases[] = {
        {"x1 at construction", false, 0x04, 1, 3 * 2},
        {"x1 after a board reset", true, 0x04, 2, 3 * 4},
        {"x16 after a board reset", true, 0x44, 10, 3 * 1024},
        {"x64 after a board reset", true, 0xC4, 14, 3 * 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Scc8530 s;
        if (c.boardReset)
            s.boardReset();
        std::vector<uint8_t> sent;
        s.txB = [&](uint8_t b) { sent.push_back(b); };
        paceB(s, 3, c.wr4);
        EXPECT_EQ(s.ch[1].shift, c.shift);
        s.write(kDataB, 0xA7);
        EXPECT_EQ(s.ch[1].txBits, 10);
        EXPECT_EQ(s.ch[1].rr[0] & Z20Scc8530::kTxEmpty, 0);
        // Ten bit times, given a few cycles at a time; the first count also takes the generator
        // from 0, so the character ends in the tenth reload.
        int32_t cycles = 0;
        while (sent.empty() && cycles < c.cyclesPerBit * 12) {
            s.clock(2);
            cycles += 2;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], 0xA7);
        EXPECT_GE(cycles, c.cyclesPerBit * 9);
        EXPECT_LE(cycles, c.cyclesPerBit * 10);
        EXPECT_EQ(s.ch[1].rr[0] & Z20Scc8530::kTxEmpty, Z20Scc8530::kTxEmpty);
    }
    // A zero time constant: every counted period is a zero count.
    Z20Scc8530 s;
    paceB(s, 0);
    s.write(kDataB, 1);
    for (int i = 0; i < 10; ++i)
        s.clock(2);
    EXPECT_EQ(s.ch[1].txBits, 0);
    EXPECT_NE(s.ch[1].rr[0] & Z20Scc8530::kZeroCount, 0);
}

TEST(Scc8530, DtrCallbacksAndInterrupt)
{
    Z20Scc8530 s;
    std::vector<int> a, b;
    s.dtrA = [&](int l) { a.push_back(l); };
    s.dtrB = [&](int l) { b.push_back(l); };
    reg(s, kCtrlA, 5, 0x80);
    reg(s, kCtrlA, 5, 0x82); // DTR unchanged: no call; RTS changed
    reg(s, kCtrlB, 5, 0x80);
    reg(s, kCtrlB, 5, 0x00);
    EXPECT_EQ(a, std::vector<int>{1});
    EXPECT_EQ(b, (std::vector<int>{1, 0}));
    EXPECT_EQ(s.ch[0].rtsChg, 1);
    EXPECT_EQ(s.ch[0].rts, 1);

    EXPECT_FALSE(s.clock(1));
    reg(s, kCtrlB, 1, 0x18); // receive interrupts on every character, on channel B
    s.ch[1].rr[0] |= Z20Scc8530::kRxAvailable;
    EXPECT_FALSE(s.interruptPending()) << "not without the master enable of channel A's WR9";
    reg(s, kCtrlA, 9, 0x08);
    EXPECT_TRUE(s.clock(1));
    reg(s, kCtrlA, 1, 0x02); // transmit interrupt, and channel A's transmitter is empty
    s.ch[1].rr[0] = 0;
    EXPECT_TRUE(s.interruptPending());
}

TEST(Scc8530, Resets)
{
    Z20Scc8530 s;
    s.receiveA(0x42);
    reg(s, kCtrlA, 14, 3);
    s.ch[0].brg = 77;
    reg(s, kCtrlA, 9, 0x80); // channel A reset
    EXPECT_EQ(s.ch[0].wr[14], 0);
    EXPECT_EQ(s.ch[0].rxCount, 0);
    EXPECT_EQ(s.ch[0].rr[0], Z20Scc8530::kTxEmpty);
    EXPECT_EQ(s.ch[0].brg, 77) << "the generator keeps counting through a channel reset";
    EXPECT_EQ(s.ch[0].rx[0], 0x42);
    reg(s, kCtrlA, 9, 0xC0); // hardware reset
    EXPECT_EQ(s.ch[0].brg, 0);
    EXPECT_EQ(s.ch[1].shift, 2);
    s.boardReset();
    EXPECT_EQ(s.clk, 2u);
    EXPECT_EQ(s.ch[0].shift, 4);
    reg(s, kCtrlA, 4, 0x04);
    EXPECT_EQ(s.ch[0].shift, 2) << "x1 mode times clk 2";
}

TEST(Scc8530, LinkBitsOfChannelA)
{
    Z20Scc8530 s;
    EXPECT_EQ(s.linkTxBit(), 1) << "not linked: idle high";
    reg(s, kCtrlA, 4, 0x04); // one stop bit: ten bit times with the start bit
    reg(s, kCtrlA, 11, 0x08);
    reg(s, kCtrlA, 5, 0x68);
    s.write(kDataA, 0xB4);
    std::vector<int> bits;
    for (int i = 0; i < 11; ++i)
        bits.push_back(s.linkTxBit());
    EXPECT_EQ(bits, (std::vector<int>{0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 1}));
    EXPECT_EQ(s.ch[0].rr[0] & Z20Scc8530::kTxEmpty, Z20Scc8530::kTxEmpty);
}
