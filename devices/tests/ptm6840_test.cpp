/*
 * Runs Z20Ptm6840 through register writes and counted clocks and compares counters, outputs and
 * status flags. Timers are numbered from 0 in the code, so t[0] is the chip's timer 1. A typical
 * test releases the counters through bit 0 of CR1, sets a mode and a latch, then clocks an exact
 * number of cycles. The link tests also join one timer's output to another's clock or gate.
 */
#include "devices/ptm6840.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Register addresses.
enum : int { CR13 = 0, CR2 = 1, STATUS = 1, MSB1 = 2, LSB1 = 3, MSB2 = 4, LSB2 = 5, MSB3 = 6, LSB3 = 7 };

void setLatch(Z20Ptm6840& p, int timer, uint16_t value)
{
    // The high byte must go first: on the 6840 it waits in a buffer until the low byte's write
    // moves both into the latch.
    p.write(2 + 2 * timer, static_cast<uint8_t>(value >> 8));
    p.write(3 + 2 * timer, static_cast<uint8_t>(value));
}

// CR1 is written through address 0 while CR2 bit 0 is set, CR3 otherwise.
void setCr(Z20Ptm6840& p, int timer, uint8_t value)
{
    if (timer == 1) {
        p.write(CR2, value);
        return;
    }
    // Bit 0 of CR2 is only borrowed to pick the register, then the old value is put back. With CR2
    // at 0x82, writing CR1 sends 0x83, the value and 0x82 again.
    uint8_t cr2 = static_cast<uint8_t>(p.t[1].cr);
    p.write(CR2, static_cast<uint8_t>(timer == 0 ? cr2 | 1 : cr2 & ~1));
    p.write(CR13, value);
    p.write(CR2, cr2);
}

struct PtmTest : ::testing::Test {
    Z20Ptm6840 p;
    void SetUp() override { p.reset(1000000); }
};

TEST_F(PtmTest, ResetHoldsEverythingUntilCr1Releases)
{
    EXPECT_EQ(p.t[0].cr, 1);
    EXPECT_EQ(p.t[2].latch, 0xFFFF);
    EXPECT_EQ(p.t[1].mask, 2);
    setCr(p, 1, 0x82);
    setLatch(p, 1, 3);
    p.clock(100);
    EXPECT_EQ(p.t[1].counter, 3) << "held by CR1 bit 0";
    setCr(p, 0, 0x00);
    // A latch of N times out after N + 1 counts: 3, 2, 1, 0, then the fourth clock sets the flag
    // and reloads 3.
    p.clock(3);
    EXPECT_EQ(p.t[1].counter, 0);
    p.clock(1);
    EXPECT_EQ(p.status & 2, 2) << "times out after latch + 1 counts";
    EXPECT_EQ(p.t[1].counter, 3);
}

TEST_F(PtmTest, InternalResetReloadsCountersAndClearsStatus)
{
    setCr(p, 0, 0x00);
    setCr(p, 1, 0x82);
    setLatch(p, 1, 0);
    p.clock(1);
    ASSERT_NE(p.status, 0);
    // Set directly, past the register writes, so the counter can only get 0x1234 from the reload
    // that CR1 bit 0 causes.
    p.t[2].latch = 0x1234;
    setCr(p, 0, 0x01);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.t[2].counter, 0x1234);
    EXPECT_EQ(p.t[1].out, 0);
}

TEST_F(PtmTest, LatchZeroTogglesOnEveryCount)
{
    setCr(p, 0, 0x82);
    setLatch(p, 0, 0);
    std::string outs;
    for (int i = 0; i < 6; ++i) {
        p.clock(1);
        outs += static_cast<char>('0' + p.t[0].out);
    }
    EXPECT_EQ(outs, "101010");
    EXPECT_EQ(p.t[0].underflows, 6);
}

TEST_F(PtmTest, FlagClearsOnlyAfterAStatusReadSawIt)
{
    // Bit 6 enables the interrupt. After the time-out the status holds bit 0 for timer 1 and bit 7
    // for the pending interrupt, 0x81.
    setCr(p, 0, 0x40 | 0x02);
    setLatch(p, 0, 1);
    p.clock(2);
    ASSERT_EQ(p.status, 0x81);
    EXPECT_TRUE(p.interruptPending());
    p.read(MSB1);
    EXPECT_EQ(p.status, 0x81) << "no status read before";
    EXPECT_EQ(p.read(STATUS), 0x81);
    EXPECT_EQ(p.read(MSB2), 0xFF) << "another timer's counter leaves timer 1's flag";
    EXPECT_EQ(p.status, 0x81);
    p.read(MSB1);
    EXPECT_EQ(p.status, 0x00);
    EXPECT_FALSE(p.interruptPending());
}

TEST_F(PtmTest, CounterReadLatchesTheLsb)
{
    setCr(p, 0, 0x00);
    setCr(p, 2, 0x02);
    setLatch(p, 2, 0x1234);
    // 0x1234 - 0x34 leaves 0x1200. The next clock makes it 0x11FF, so an unlatched LSB would read
    // 0xFF instead of 0x00.
    p.clock(0x34);
    EXPECT_EQ(p.read(MSB3), 0x12);
    p.clock(1);
    EXPECT_EQ(p.read(LSB3), 0x00) << "the LSB as it was at the MSB read";
    EXPECT_EQ(p.read(0), 0xFF);
}

TEST_F(PtmTest, Dual8ModeOutputHighAtHighByteZeroLowAtTimeout)
{
    setCr(p, 0, 0x86); // output on, dual 8-bit, internal clock
    // The period is (3 + 1) * (2 + 1) = 12 counts. Count 9 reaches 0x0002, counts 10 and 11 go
    // down to 0x0000, and count 12 times out, reloads and drops the output.
    setLatch(p, 0, 0x0302);
    std::string outs;
    for (int i = 0; i < 12; ++i) {
        p.clock(1);
        outs += static_cast<char>('0' + p.t[0].out);
    }
    // Counts: low byte 2,1,0 per high byte step; the high byte reaches 0 at count 9.
    EXPECT_EQ(outs, "000000001110");
    EXPECT_EQ(p.status & 1, 1);
    EXPECT_EQ(p.t[0].counter, 0x0302);
}

TEST_F(PtmTest, Timer3PrescalerDividesByEight)
{
    setCr(p, 0, 0x00);
    setCr(p, 2, 0x03);
    setLatch(p, 2, 1000);
    // Bit 0 of CR3 is the prescaler: 800 cycles make 100 counts, 1000 to 900. Without it the next
    // 100 cycles count one by one, down to 800.
    p.clock(800);
    EXPECT_EQ(p.t[2].counter, 900);
    setCr(p, 2, 0x02);
    p.clock(100);
    EXPECT_EQ(p.t[2].counter, 800);
}

TEST_F(PtmTest, LatchWriteInitialisesOnlyInCountingModesWithoutBit4)
{
    setCr(p, 0, 0x00);
    setCr(p, 1, 0x12); // bit 4: latch writes do not load the counter
    setLatch(p, 1, 0x0100);
    EXPECT_EQ(p.t[1].counter, 0xFFFF);
    EXPECT_EQ(p.t[1].latch, 0x0100);
    setCr(p, 1, 0x02);
    setLatch(p, 1, 0x0200);
    EXPECT_EQ(p.t[1].counter, 0x0200);
    setCr(p, 1, 0x0A); // comparison mode: no counting, no initialisation
    setLatch(p, 1, 0x0300);
    p.clock(50);
    EXPECT_EQ(p.t[1].counter, 0x0200);
}

TEST_F(PtmTest, GateHighHoldsAContinuousTimer)
{
    setCr(p, 0, 0x00);
    setCr(p, 1, 0x02);
    setLatch(p, 1, 10);
    p.t[1].gate = 1;
    p.clock(5);
    EXPECT_EQ(p.t[1].counter, 10);
    setCr(p, 1, 0x22); // single-shot counts with the gate high
    p.clock(5);
    EXPECT_EQ(p.t[1].counter, 5);
}

TEST_F(PtmTest, SingleShotTimesOutOnce)
{
    setCr(p, 0, 0x00);
    setCr(p, 1, 0xA2);
    setLatch(p, 1, 2);
    p.clock(3);
    EXPECT_EQ(p.t[1].out, 1);
    EXPECT_EQ(p.t[1].oneShotDone, 1);
    p.read(STATUS);
    p.read(MSB2);
    // Thirty more cycles would be ten periods of the latch value 2, yet neither the flag nor the
    // output may change again.
    p.clock(30);
    EXPECT_EQ(p.t[1].out, 1);
    EXPECT_EQ(p.status, 0);
}

TEST_F(PtmTest, ChainedTimerCountsOnTheFallingOutput)
{
    setCr(p, 0, 0x00);
    // Timer 1's output becomes timer 2's clock. With latch 0 it toggles on each cycle, so 10
    // cycles give 5 falling edges and 100 becomes 95.
    p.t[0].clockLink = 1;
    setCr(p, 0, 0x82);
    setLatch(p, 0, 0);
    setCr(p, 1, 0x80); // external clock
    setLatch(p, 1, 100);
    p.clock(10); // five falling edges
    EXPECT_EQ(p.t[1].counter, 95);
    EXPECT_EQ(p.t[0].fallEdge, 1);
}

TEST_F(PtmTest, GateLinkRetriggersOnAFallingLevel)
{
    setCr(p, 0, 0x00);
    p.t[0].gateLink = 2;
    setCr(p, 0, 0x82);
    setLatch(p, 0, 0);
    setCr(p, 2, 0x22); // single-shot, counts with its gate high
    setLatch(p, 2, 50);
    p.clock(1);
    EXPECT_EQ(p.t[2].gate, 1);
    EXPECT_EQ(p.t[2].counter, 49);
    p.clock(1);
    EXPECT_EQ(p.t[2].gate, 0);
    EXPECT_EQ(p.t[2].counter, 49) << "retriggered from its latch, then counted in the same cycle";
}

TEST_F(PtmTest, LinksInALoopDoNotRecurseForever)
{
    setCr(p, 0, 0x00);
    for (int i = 0; i < 3; ++i) {
        p.t[i].clockLink = (i + 1) % 3;
        p.t[i].latch = p.t[i].counter = 0;
    }
    setCr(p, 0, 0x82);
    setCr(p, 1, 0x80);
    setCr(p, 2, 0x80);
    p.t[0].clockLink = 1;
    p.t[1].clockLink = 2;
    p.t[2].clockLink = 0;
    // The links form a ring, 0 to 1 to 2 and back to 0, so an output change could travel round
    // without end. The calls after it pass indexes outside 0 to 2, which must be tolerated.
    p.clock(1000);
    p.countOnce(5);
    p.countOnce(-1);
    p.outputChanged(3);
    for (const auto& tm : p.t) {
        EXPECT_GE(tm.counter, 0);
        EXPECT_LE(tm.counter, 0xFFFF);
    }
    EXPECT_EQ(p.t[0].underflows, 1000) << "timer 1 still counts every cycle";
}

TEST_F(PtmTest, Timer1MeasuresItsToneFrequency)
{
    // Makes the measuring window 100 cycles long, so 100 time-outs give 100 >> 4 = 6.
    p.reset(100);
    setCr(p, 0, 0x82);
    setLatch(p, 0, 0); // a time-out every count
    p.clock(100);
    EXPECT_EQ(p.t[0].freq, 100 >> 4);
    p.reset(0); // a zero window is measured every count and stays defined
    setCr(p, 0, 0x82);
    p.clock(10);
    EXPECT_EQ(p.t[0].sampleCnt, 0);
}

} // namespace
