// Timed services of the MPU4 board: meters, hoppers, the prize unit, the Crystal and serial
// sound interfaces and the video link's interrupt.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/mpu4.h"
#include "mpu4idleboard.h"
#include "tools/asm6809.h"

namespace {

// The services run on a 16 KiB program ROM at 0xC000.
struct Machine : IdleMpu4Board {
    explicit Machine(const char* src = kIdleAtC000) : IdleMpu4Board(src, 0xC000) {}
    static constexpr const char* kIdleAtC000 = R"(
        org $C000
start   lds #$07F0
loop    bra loop
        org $FFFE
        fdb start
)";
};

} // namespace

TEST(Mpu4Services, MeterCountsAClickAfterFiveTicks)
{
    Machine m;
    uint8_t meterState = 0;
    m.b->meterOut = &meterState;
    m.b->reset();
    m.outputs(0x0E00);
    m.b->write(0x0E03, 0x00);
    m.b->write(0x0E02, 0x7F); // PB7 is the meter sense input
    m.b->write(0x0E03, 0x04);
    m.b->write(0x0E02, 0x04); // meter 2
    m.run(100);
    EXPECT_EQ(m.b->meterBank.last, 0x04);
    EXPECT_EQ(meterState, 0x04);
    EXPECT_EQ(m.b->read(0x0E02) & 0x80, 0x80); // meter sense
    m.run(4 * 4200);
    EXPECT_EQ(m.b->meterBank.counted[2], 0u);
    m.run(2 * 4200);
    EXPECT_EQ(m.b->meterBank.counted[2], 1u);
}

TEST(Mpu4Services, HopperPaysThroughItsOpto)
{
    Machine m;
    m.b->hopperType = 10;
    m.b->reset();
    m.outputs(0x0F00);
    m.b->write(0x0F02, 0x01);
    ASSERT_EQ(m.b->hopper[0].motor, 1);
    // Start delay, then a coin covers the opto, seen on DUART IP4.
    bool seen = false;
    for (int ms = 0; ms < 1000 && !seen; ++ms) {
        m.run(1720);
        seen = (m.b->read(0x08ED) & 0x10) != 0;
    }
    EXPECT_TRUE(seen);
}

TEST(Mpu4Services, PrizeUnitSequence)
{
    Machine m;
    m.b->hopperType = 7;
    m.b->reset();
    m.outputs(0x0E00);
    m.outputs(0x0F00);
    m.b->write(0x0E02, 0x30); // prize 3 on the IC7 latch
    m.run(100);
    m.b->write(0x0F02, 0x10); // request
    EXPECT_EQ(m.b->prize, 3);
    const uint8_t* sw = m.b->switches;
    struct Phase {
        int64_t at;
        uint8_t s1, s2;
    };
    // Busy high 200 ms, low 600 ms, prize bits high 200 ms, low 600 ms, ready high 200 ms.
    const Phase phases[] = {{1000, 0, 0x01},        {344000 + 2000, 0, 0},     {1376000 + 3000, 3, 0},
                            {1720000 + 4000, 0, 0}, {2752000 + 5000, 0, 0x02}, {3096000 + 6000, 0, 0}};
    int64_t t = 0;
    for (const Phase& p : phases) {
        m.run(p.at - t);
        t = p.at;
        EXPECT_EQ(sw[1], p.s1) << p.at;
        EXPECT_EQ(sw[2], p.s2) << p.at;
    }
    EXPECT_EQ(m.b->prizeTimer, 0);
}

TEST(Mpu4Services, CrystalInterface)
{
    Machine m;
    m.b->soundType = 5;
    m.b->reset();
    auto& s = m.b->sm.samples[0x23];
    s.data.assign(100, 1);
    s.rate = 16000;
    s.loaded = 1;
    m.b->sm.bankMaskByte = 3;
    m.b->sm.map[1 * 256 + 3] = 0x23;
    m.b->write(0x0880, 0x23); // bank 1, phrase 3
    EXPECT_EQ(m.b->sndSample, 0x23);
    m.b->write(0x0881, 0x09); // enabled, bit 0 rising: play
    ASSERT_NE(m.b->sm.slot[0], nullptr);
    EXPECT_EQ(m.b->sm.slot[0]->state, 3);
    m.b->write(0x0881, 0x00); // bit 3 clear: stop
    EXPECT_EQ(m.b->sm.slot[0]->state, 4);
    m.b->write(0x0882, 0x55); // ignored
    EXPECT_EQ(m.b->unmappedWrites, 0);
}

TEST(Mpu4Services, CrystalBusyBitOfScrambledBoards)
{
    Machine m;
    m.b->scramble = 1;
    m.b->reset();
    EXPECT_EQ(m.b->read(0x0885), 0x00);
    m.b->snd881 = 1;
    EXPECT_EQ(m.b->read(0x0885), 0x08);
}

TEST(Mpu4Services, VideoAciaInterruptGatesTheVideoBoardsClearToSend)
{
    Machine m(R"(
        org $C000
start   lds #$07F0
        andcc #$EF
loop    bra loop
irq     lda $0801            ; reading the data clears the request
        rti
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
)");
    m.b->videoMode = 1;
    Z20Acia6850 video;
    video.cts = 0x08;
    video.cr = 0x20; // transmit interrupt enabled
    video.tdrEmpty = 1;
    m.b->videoAcia = &video;
    m.b->reset();
    m.b->step();
    m.b->step();
    m.b->write(0x0800, 0x80); // receive interrupt enabled
    m.b->acia.sr |= 0x81;     // a byte arrived
    m.b->step();
    EXPECT_EQ(m.b->ctsFlag, 1);
    EXPECT_EQ(m.b->pc, m.b->readWord(0xFFF8));
    m.run(100);
    EXPECT_EQ(m.b->ctsFlag, 0);
    EXPECT_EQ(video.cts, 0);
    EXPECT_EQ(video.sr & 0x82, 0x82);
}
