/*
 * Exercises a 68681 dual serial port through its register interface, with time supplied by tick().
 * Received bytes enter through queueByte() and reach the FIFO one character time apart, while
 * transmitted bytes leave through the two callbacks into sentA and sentB. A channel must have its
 * mode, rate and enable bits set before bytes flow, so most serial tests begin with setUp9600()
 * and then a command write. The counter/timer and the port pins are tested on the same state.
 */
#include "devices/duart68681.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Register numbers.
enum : int { MRA = 0, SRA = 1, CSRA = 1, CRA = 2, RHRA = 3, THRA = 3, IPCR = 4, ACR = 4, ISR = 5, IMR = 5 };
enum : int { CTU = 6, CTL = 7, MRB = 8, SRB = 9, CSRB = 9, CRB = 10, RHRB = 11, IVR = 12, IP = 13 };
// Reads and writes of one number reach different functions: reading 14 or 15 starts or stops the
// counter, while writing them sets or resets output bits.
enum : int { OPCR = 13, START = 14, SETOP = 14, STOP = 15, RESETOP = 15 };

// A DUART whose processor runs at the crystal rate: one crystal period = 64 units = one cycle.
struct DuartTest : ::testing::Test {
    Z20Duart68681 d;
    std::vector<uint8_t> sentA, sentB;
    void SetUp() override
    {
        d.s.clk64 = 64;
        d.transmit[0] = [this](uint8_t b) { sentA.push_back(b); };
        d.transmit[1] = [this](uint8_t b) { sentB.push_back(b); };
    }
    // 8 data bits, no parity, 1 stop bit at 9600 baud: 10 bits of 384 crystal periods.
    void setUp9600(int ch)
    {
        // Channel B's registers sit eight above channel A's.
        int base = ch * 8;
        // MR1 and MR2 share one address and a write moves the pointer on, so without this reset
        // the first mode byte could land in MR2.
        d.writeRegister(base + CRA, 0x10); // MR pointer to MR1
        d.writeRegister(base + MRA, 0x13);
        d.writeRegister(base + MRA, 0x07);
        d.writeRegister(base + CSRA, 0xBB);
    }
    // A 3.6864 MHz crystal gives 3686400 / 9600 = 384 periods per bit, so one character takes 3840
    // cycles.
    static constexpr int kChar = 10 * 384;
};

TEST_F(DuartTest, ResetValues)
{
    d.writeRegister(SETOP, 0x81);
    d.reset(7);
    // op holds the pin levels, which are the inverse of the output bits. Reset returns it to 0xFF
    // and reports the bits that were set, here 0x81, as changed.
    EXPECT_EQ(d.s.op_changed, 0x81) << "the old output bits";
    EXPECT_EQ(d.s.id, 7u);
    EXPECT_EQ(d.s.ctlr, 0x02);
    EXPECT_EQ(d.s.ivr, 0x0F);
    EXPECT_EQ(d.s.op, 0xFF);
    EXPECT_EQ(d.s.ip, 0x20);
    EXPECT_EQ(d.s.ipLast, 0x0F);
    EXPECT_EQ(d.s.thrPending[0], -1);
    EXPECT_EQ(d.s.thrPending[1], -1);
    EXPECT_EQ(d.s.baud[0], 50);
    EXPECT_EQ(d.readRegister(IVR), 0x0F);
    EXPECT_EQ(d.readRegister(IP), 0xA0);
}

TEST_F(DuartTest, BaudTableBothSets)
{
    const int32_t set0[16] = {50,   110,  134,  200,  300,   600, 1200, 1050,
                              2400, 4800, 7200, 9600, 38400, 0,   16,   1};
    const int32_t set1[16] = {75,   110,  134,  150,  300,   600, 1200, 2000,
                              2400, 4800, 1800, 9600, 19200, 0,   16,   1};
    for (int acr : {0x00, 0x80}) {
        for (int nibble = 0; nibble < 16; ++nibble) {
            SCOPED_TRACE(testing::Message() << "acr " << acr << " nibble " << nibble);
            d.reset(0);
            d.writeRegister(ACR, static_cast<uint8_t>(acr));
            // Multiplying by 0x11 puts the nibble in both halves, so receiver and transmitter get
            // the same rate: 11 becomes 0xBB.
            d.writeRegister(CSRA, static_cast<uint8_t>(nibble * 0x11));
            EXPECT_EQ(d.s.baud[0], acr ? set1[nibble] : set0[nibble]);
        }
    }
    // ACR bit 7 looks the rate up again for a CSR already written.
    d.reset(0);
    d.writeRegister(CSRB, 0xCC);
    EXPECT_EQ(d.s.baud[1], 38400);
    d.writeRegister(ACR, 0x80);
    EXPECT_EQ(d.s.baud[1], 19200);
}

TEST_F(DuartTest, CharacterTimeFromFrameAndRate)
{
    struct Case {
        uint8_t mr1;
        uint8_t mr2;
        uint8_t csr;
        int64_t expected; // units
    };
    // A frame is one start bit, the data bits, optional parity and the stop bits. Five data bits
    // at 300 baud make 7 bits of 3686400 / 300 = 12288 periods. At 1 baud the product 10 * 3686400
    // * 64 = 2359296000 passes the 32-bit limit and is clamped.
    const Case cases[] = {
        {0x13, 0x00, 0xBB, 10 * 384 * 64}, // 8N1 at 9600
        {0x03, 0x00, 0xBB, 11 * 384 * 64}, // with parity
        {0x13, 0x08, 0xBB, 11 * 384 * 64}, // two stop bits
        {0x10, 0x00, 0x44, 7 * 12288 * 64},
        {0x13, 0x00, 0xEE, 10 * 230400 * 64},
        {0x13, 0x00, 0xFF, std::numeric_limits<int32_t>::max()}, // 1 baud: clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mr1 " << int(c.mr1) << " csr " << int(c.csr));
        d.reset(0);
        // After a reset the mode pointer stands at MR1, so these two writes to one address fill
        // MR1 and then MR2.
        d.writeRegister(MRA, c.mr1);
        d.writeRegister(MRA, c.mr2);
        d.writeRegister(CSRA, c.csr);
        EXPECT_EQ(d.s.charTime[0], c.expected);
    }
    // Nibble 13 has no rate: the last character time stays.
    d.reset(0);
    setUp9600(0);
    d.writeRegister(CSRA, 0xDD);
    EXPECT_EQ(d.s.baud[0], 0);
    EXPECT_EQ(d.s.charTime[0], kChar * 64);
}

TEST_F(DuartTest, ReceiveFifoHoldsThreeAndReportsOverflow)
{
    setUp9600(0);
    d.writeRegister(CRA, 0x01);
    // One byte more than the FIFO holds: the reads below return the first three and then 0x30
    // again, so 0x40 does not appear.
    for (uint8_t b : {0x10, 0x20, 0x30, 0x40}) {
        ASSERT_TRUE(d.queueByte(0, b));
    }
    for (int i = 0; i < 4; ++i) {
        d.tick(kChar);
    }
    EXPECT_EQ(d.s.rxCount[0], 3);
    EXPECT_EQ(d.readRegister(SRA) & 0x03, 0x03) << "ready and FIFO full";
    EXPECT_EQ(d.readRegister(ISR) & 0x02, 0x02);
    EXPECT_EQ(d.readRegister(RHRA), 0x10);
    EXPECT_EQ(d.readRegister(SRA) & 0x03, 0x01);
    EXPECT_EQ(d.readRegister(RHRA), 0x20);
    EXPECT_EQ(d.readRegister(RHRA), 0x30);
    EXPECT_EQ(d.readRegister(SRA) & 0x03, 0x00);
    EXPECT_EQ(d.readRegister(ISR) & 0x02, 0x00);
    EXPECT_EQ(d.readRegister(RHRA), 0x30) << "an empty FIFO reads its oldest byte again";
}

TEST_F(DuartTest, QueueDeliversOneCharacterTimeApartWithEscapeDoubling)
{
    setUp9600(1);
    d.writeRegister(CRB, 0x01);
    // Turns on doubling for channel B: the 0x7F in the middle is delivered twice, and each copy
    // takes its own character time.
    d.s.queueEscB = 1;
    for (uint8_t b : {0x41, 0x7F, 0x42}) {
        d.queueByte(1, b);
    }
    std::vector<uint8_t> got;
    // Six rounds for four deliveries, so the last two show that nothing follows. Reading RHRB in
    // each round empties the FIFO, which the next check for zero relies on.
    for (int i = 0; i < 6; ++i) {
        d.tick(kChar - 1);
        EXPECT_EQ(d.s.rxCount[1], 0) << "not before a full character time";
        d.tick(1);
        if (d.s.rxCount[1]) {
            got.push_back(d.readRegister(RHRB));
        }
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{0x41, 0x7F, 0x7F, 0x42}));
    EXPECT_EQ(d.s.flags & (Z20Duart68681::kQueueA << 1), 0u) << "delivery stopped";
}

TEST_F(DuartTest, QueueIntoADisabledReceiverIsLostAndAFullQueueRefuses)
{
    setUp9600(0);
    d.queueByte(0, 0x55);
    // The byte leaves the queue on time even though no receiver takes it. The count of kQueue - 1
    // below would be one lower if it were still waiting.
    d.tick(kChar);
    EXPECT_EQ(d.s.rxCount[0], 0);
    int taken = 0;
    // The limit of 200 ends the loop even if the queue never refuses.
    while (d.queueByte(0, 1) && taken < 200) {
        ++taken;
    }
    EXPECT_EQ(taken, Z20Duart68681::kQueue - 1);
    EXPECT_FALSE(d.queueByte(2, 1));
    EXPECT_FALSE(d.queueByte(-1, 1));
}

TEST_F(DuartTest, TransmitterTakesThrOnlyWhenEnabled)
{
    setUp9600(0);
    // This byte is dropped and not kept for later: after the transmitter is enabled, sentA starts
    // with 0x5A.
    d.writeRegister(THRA, 0x99);
    d.tick(3 * kChar);
    EXPECT_TRUE(sentA.empty()) << "transmitter disabled";
    d.writeRegister(CRA, 0x04);
    EXPECT_EQ(d.readRegister(SRA) & 0x0C, 0x0C);
    EXPECT_EQ(d.readRegister(ISR) & 0x01, 0x01);
    d.writeRegister(THRA, 0x5A);
    EXPECT_EQ(d.readRegister(SRA) & 0x0C, 0x00);
    d.writeRegister(THRA, 0x5B);
    EXPECT_EQ(d.s.thr[0], 0x5A) << "THR full: the second byte is not taken";
    // A single cycle is enough to move the byte from THR to the shift register, and its character
    // time starts from there.
    d.tick(1);
    EXPECT_EQ(d.readRegister(SRA) & 0x0C, 0x04) << "moved to the shift register: THR free, not empty";
    d.writeRegister(THRA, 0x5B);
    d.tick(kChar - 1);
    EXPECT_TRUE(sentA.empty()) << "one character time in the shift register";
    d.tick(1);
    EXPECT_EQ(sentA, std::vector<uint8_t>{0x5A});
    EXPECT_EQ(d.s.lastTx[0], 0x5A);
    // The second byte waited in THR and followed the first without a gap, so one more character
    // time completes it.
    d.tick(kChar);
    EXPECT_EQ(sentA, (std::vector<uint8_t>{0x5A, 0x5B}));
    EXPECT_EQ(d.readRegister(SRA) & 0x08, 0x08) << "transmitter empty";
    d.writeRegister(CRA, 0x08);
    EXPECT_EQ(d.readRegister(SRA) & 0x0C, 0x00);
    EXPECT_TRUE(sentB.empty());
}

TEST_F(DuartTest, LoopbackAndSelfDisablingTransmitter)
{
    setUp9600(0);
    // setUp9600() leaves the pointer at MR2, so it must go back before MR1 and MR2 are written
    // again.
    d.writeRegister(CRA, 0x10);
    d.writeRegister(MRA, 0x13);
    d.writeRegister(MRA, 0x80 | 0x20 | 0x07); // local loopback, transmitter off after the byte
    // Enables receiver and transmitter together; loopback needs both, since the byte comes back
    // through the channel's own FIFO instead of the callback.
    d.writeRegister(CRA, 0x05);
    d.writeRegister(THRA, 0x3C);
    d.tick(1);
    d.tick(kChar);
    EXPECT_TRUE(sentA.empty());
    EXPECT_EQ(d.readRegister(RHRA), 0x3C);
    EXPECT_EQ(d.s.txEnabled[0], 0);
    EXPECT_EQ(d.readRegister(ISR) & 0x01, 0x00);
}

TEST_F(DuartTest, TimerModeSetsReadyOnEverySecondExpiry)
{
    d.writeRegister(CTU, 0x00);
    d.writeRegister(CTL, 0x10); // 16 crystal periods = 16 cycles
    // Timer mode on the undivided crystal. Each expiry flips toggle, and the ready bit is set when
    // it flips back, so ready comes every 32 cycles here.
    d.writeRegister(ACR, 0x60);
    d.readRegister(START); // load the counter from CTUR:CTLR
    d.tick(16);
    EXPECT_EQ(d.s.toggle, 1) << "first expiry";
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0);
    d.tick(15);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0);
    d.tick(1);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0x08);
    // In timer mode a read of STOP just clears the ready bit. Counting goes on, and two further
    // expiries set it again.
    d.readRegister(STOP);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0);
    d.tick(16);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0) << "the stop command does not stop timer mode";
    d.tick(16);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0x08);
}

TEST_F(DuartTest, CounterModeRunsFromStartToStop)
{
    d.writeRegister(CTU, 0x00);
    d.writeRegister(CTL, 0x02);
    d.writeRegister(ACR, 0x30); // counter, crystal ÷ 16
    d.tick(1000);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0) << "not started";
    EXPECT_EQ(d.readRegister(START), 0);
    EXPECT_EQ(d.readRegister(CTL), 2);
    d.tick(31);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0);
    d.tick(1);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0x08) << "2 × 16 crystal periods";
    EXPECT_EQ(d.readRegister(STOP), 0);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0);
    d.tick(1000);
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0);
}

TEST_F(DuartTest, StartCommandReloadsTheCounterInAnyMode)
{
    d.writeRegister(CTU, 0x12);
    d.writeRegister(CTL, 0x34);
    d.writeRegister(ACR, 0x60);
    // The counter is let run before START, so reading back 0x1234 shows a reload and not a value
    // left standing.
    d.tick(100);
    d.readRegister(START);
    EXPECT_EQ(d.readRegister(CTU), 0x12);
    EXPECT_EQ(d.readRegister(CTL), 0x34);
}

TEST_F(DuartTest, ZeroReloadAndOddInputStayDefined)
{
    // A reload of zero must still let time advance: ten single-cycle ticks are enough to set the
    // ready bit.
    d.writeRegister(CTU, 0);
    d.writeRegister(CTL, 0);
    d.writeRegister(ACR, 0x60);
    for (int i = 0; i < 10; ++i) {
        d.tick(1);
    }
    EXPECT_EQ(d.readRegister(ISR) & 0x08, 0x08);
    // At 64 units per cycle this is far beyond 32 bits. The negative tick and the zero clock rate
    // after it must be survived too.
    d.tick(std::numeric_limits<int32_t>::max());
    d.tick(-5);
    d.s.clk64 = 0;
    EXPECT_EQ(d.readRegister(CTU), 0);
    EXPECT_EQ(d.readRegister(16 + IVR), d.readRegister(IVR)) << "only four address lines";
    d.writeRegister(-1, 0x01); // register 15: reset output bits
    EXPECT_EQ(d.s.op, 0xFF);
}

TEST_F(DuartTest, PortsAndCommands)
{
    d.writeRegister(SETOP, 0x0F);
    EXPECT_EQ(d.s.op_changed, 0x0F);
    EXPECT_EQ(d.s.op, 0xF0);
    d.writeRegister(RESETOP, 0x03);
    EXPECT_EQ(d.s.op_changed, 0x03);
    EXPECT_EQ(d.s.op, 0xF3);
    d.writeRegister(IMR, 0x22);
    EXPECT_EQ(d.s.op_changed, 0) << "every write clears the change bits";
    // State is set directly to isolate the read: the change bits 0x50 join the low four pins 0x0A
    // to give 0x5A, and the read then clears both the change bits and ISR bit 7.
    d.s.ip = 0x7A;
    d.s.ipcrDelta = 0x50;
    d.s.isr = 0x80;
    EXPECT_EQ(d.readRegister(IPCR), 0x5A);
    EXPECT_EQ(d.s.ipcrDelta, 0);
    EXPECT_EQ(d.readRegister(ISR), 0);
    // The low six pins are returned with bit 7 set and bit 6 clear, so 0x7A reads as 0xBA.
    EXPECT_EQ(d.readRegister(IP), 0xBA);
    // MR pointer: MR1 then MR2, reset by command 1.
    d.writeRegister(MRB, 0x11);
    d.writeRegister(MRB, 0x22);
    d.writeRegister(CRB, 0x10);
    EXPECT_EQ(d.readRegister(MRB), 0x11);
    EXPECT_EQ(d.readRegister(MRB), 0x22);
    d.s.sr[1] = 0xF0;
    d.writeRegister(CRB, 0x40);
    EXPECT_EQ(d.s.sr[1], 0x00) << "reset error status";
    // Both channels' break-change bits are set, 0x04 for A and 0x40 for B, to show that the
    // command leaves the other channel's alone.
    d.s.isr = 0x44;
    d.writeRegister(CRB, 0x50);
    EXPECT_EQ(d.s.isr, 0x04) << "reset break change of B only";
    d.writeRegister(CRB, 0x01);
    d.writeRegister(CRB, 0x20);
    EXPECT_EQ(d.s.rxEnabled[1], 0);
    EXPECT_EQ(d.readRegister(CRB), 0) << "reserved";
}

} // namespace
