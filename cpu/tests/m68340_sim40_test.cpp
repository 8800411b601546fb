// The 68340's system integration module: port pins, the periodic interrupt timer, the watchdog and
// autovectored external interrupts.
#include "cpu/tests/m68340_board.h"

#include <gtest/gtest.h>

using namespace m68340test;

namespace {

// The register block is stored backwards: offset 0 is byte 95, offset 0x11 is byte 78. A word or
// long is named by the offset of its high byte, so simIndex(0x10) as a word covers offsets 0x10
// and 0x11. Offsets above 95 would wrap around.
constexpr uint32_t simIndex(uint32_t offset)
{
    return 95 - offset;
}

// a and b are the levels the board puts on the pins. The vectors record each output call, so a
// test can check how often the port was driven as well as with what value.
struct PortPins {
    uint8_t a = 0, b = 0;
    std::vector<uint8_t> writesA, writesB;
};

void attachPins(sim40_module& s, PortPins& p)
{
    // The module keeps the address of p, so p must exist for as long as ports are accessed.
    s.portCtx = &p;
    s.portARead = [](void* ctx) { return static_cast<PortPins*>(ctx)->a; };
    s.portBRead = [](void* ctx) { return static_cast<PortPins*>(ctx)->b; };
    s.portAWrite = [](void* ctx, uint8_t v) { static_cast<PortPins*>(ctx)->writesA.push_back(v); };
    s.portBWrite = [](void* ctx, uint8_t v) { static_cast<PortPins*>(ctx)->writesB.push_back(v); };
}

// Cycles until the PIT first requests, clocked in steps of `step`; 0 when it never does.
uint64_t cyclesToPitRequest(sim40_module& s, uint32_t step, uint64_t limit)
{
    // The result is a multiple of step. The request is left standing, so a caller that measures
    // again must clear it first or gets step back at once.
    for (uint64_t t = step; t <= limit; t += step) {
        s.clock(step);
        if (s.interrupt)
            return t;
    }
    return 0;
}

} // namespace

TEST(Mc68340Sim40, PortAReads)
{
    auto b = makeBoard340();
    PortPins pins;
    pins.a = 0xA5;
    attachPins(b->sim40, pins);
    b->sim40.writeByte(sim40_module::kDdrAIndex, 0x0F);
    b->sim40.latchA = 0x03;
    b->sim40.inA = 0;
    // Direction 0x0F makes the low four bits outputs, read from the latch (0x03), and the high
    // four inputs, read from the pins (0xA0 of 0xA5): together 0xA3.
    EXPECT_EQ(b->sim40.readRegister(simIndex(0x11)), 0xA3);
    EXPECT_EQ(b->sim40.inA, 0) << "a byte read keeps nothing";
    EXPECT_EQ(b->sim40.readWord(simIndex(0x10)), 0x00A3);
    // The word read keeps all eight pin levels in inA, not the merged 0xA3 it returns.
    EXPECT_EQ(b->sim40.inA, 0xA5);
    EXPECT_EQ(b->sim40.readRegister(sim40_module::kPparA1Index), 0x0F) << "other registers read as stored";
}

TEST(Mc68340Sim40, PortOutputs)
{
    auto b = makeBoard340();
    PortPins pins;
    attachPins(b->sim40, pins);
    // Port A: only bits selected by PPARA1 reach the board, and only when they change.
    b->sim40.writeByte(simIndex(0x13), 0xFF); // DDRA all outputs
    b->sim40.writeByte(simIndex(0x11), 0x35);
    b->sim40.writeByte(simIndex(0x11), 0x35);
    // The second, equal write makes no call. 0x35 with the selecting 0x0F leaves 0x05.
    ASSERT_EQ(pins.writesA.size(), 1u);
    EXPECT_EQ(pins.writesA[0], 0x05);
    EXPECT_EQ(b->sim40.ddraChg, 0xFF);
    // Port B: nothing at all while PPARB is 0xFF.
    b->sim40.writeByte(simIndex(0x1F), 0xFF);
    b->sim40.writeByte(simIndex(0x1D), 0xFF);
    b->sim40.writeByte(simIndex(0x19), 0xFF);
    EXPECT_TRUE(pins.writesB.empty());
    // Changing PPARB alone drives the port with the 0xFF latched earlier: the bits clear in 0x0F
    // give 0xF0, and the mask 0xF1 keeps them all.
    b->sim40.writeByte(simIndex(0x1F), 0x0F);
    ASSERT_EQ(pins.writesB.size(), 1u);
    EXPECT_EQ(pins.writesB[0], 0xF0 & 0xF1) << "MCR bit 12 clear: mask 0xF1";
}

TEST(Mc68340Sim40, PeriodicInterruptTimer)
{
    struct Case {
        const char* name;
        uint16_t pitr;
        uint16_t picr;
        uint32_t prescale;
        uint64_t firstRequest;
    };
    // The first request comes after modulus times prescale cycles: 16 * 1600 = 25600. PITR bit 8
    // makes the prescale 512 times larger, 819200, and the first request then takes 13,107,200
    // cycles, a full second. The limit of 20 million lies beyond that, so 0 means no request came
    // in time.
    const Case cases[] = {
        {"modulus 16", 0x0010, 0x0540, 1600, 25600},
        {"prescaled", 0x0110, 0x0540, 819200, 16ull * 819200},
        {"level 0 requests nothing", 0x0010, 0x0040, 1600, 0},
        {"modulus 0 stops", 0x0100, 0x0540, 819200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard340();
        auto& s = b->sim40;
        // The expected cycle counts hold only for this clock, so a different one ends the test
        // here.
        ASSERT_EQ(s.cpu_hz, 13107200u);
        s.writeWord(simIndex(0x22), c.picr);
        s.writeWord(simIndex(0x24), c.pitr);
        EXPECT_EQ(s.prescale, c.prescale);
        EXPECT_EQ(cyclesToPitRequest(s, 100, 20'000'000), c.firstRequest);
    }
}

TEST(Mc68340Sim40, PitRequestsRepeatAndReachTheProcessor)
{
    auto b = makeBoard340();
    b->sim40.writeWord(simIndex(0x22), 0x0540);
    b->sim40.writeWord(simIndex(0x24), 0x0010);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cyclesToPitRequest(b->sim40, 100, 100000), 25600u);
        // Stands in for the processor's acknowledge; without it the next round would return 100.
        b->sim40.interrupt = false;
    }
    // Supervisor mode with interrupt mask 0 lets the level 5 request through. Taking it enters the
    // handler of vector 0x40, the low byte of PICR, and clears the request.
    b->setSr(0x2000);
    b->code({0x4E71});
    b->sim40.interrupt = true;
    b->execute();
    EXPECT_EQ(b->pc(), handler340(0x40));
    EXPECT_FALSE(b->sim40.interrupt);
}

TEST(Mc68340Sim40, PitPeriodIsDerivedWhenNeverWritten)
{
    struct Case {
        const char* name;
        uint32_t cpuHz;
        uint64_t firstRequest;
    };
    // A long write at $22 programs PICR and PITR together; a clock of 0 Hz never counts.
    const Case cases[] = {{"long write", 13107200, 25600}, {"no clock", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard340();
        b->sim40.cpu_hz = c.cpuHz;
        b->sim40.reset();
        b->sim40.writeLong(simIndex(0x22), 0x05400010);
        EXPECT_EQ(cyclesToPitRequest(b->sim40, 100, 1'000'000), c.firstRequest);
    }
    // Registers put in place without their write (a restored image) still count.
    auto b = makeBoard340();
    // put16 stores the bytes without the register write, so prescale is still 0 and clocking has
    // to work it out from PITR.
    m68340img::put16(b->sim40.sim40, simIndex(0x22), 0x0540);
    m68340img::put16(b->sim40.sim40, simIndex(0x24), 0x0010);
    ASSERT_EQ(b->sim40.prescale, 0u);
    EXPECT_EQ(cyclesToPitRequest(b->sim40, 100, 1'000'000), 25600u);
}

TEST(Mc68340Sim40, LongWriteAtSwivLeavesThePitAlone)
{
    auto b = makeBoard340();
    b->sim40.writeWord(simIndex(0x24), 0x0010);
    const uint32_t before = b->sim40.prescale;
    // The long covers offsets 0x20 to 0x23 and ends just below PITR at 0x24, so the prescale must
    // not change.
    b->sim40.writeLong(simIndex(0x20), 0x0F000000);
    EXPECT_EQ(b->sim40.prescale, before);
    EXPECT_EQ(b->sim40.reg8(0x20), 0x0F);
}

TEST(Mc68340Sim40, Watchdog)
{
    struct Case {
        const char* name;
        uint8_t first, second;
        bool cleared;
    };
    const Case cases[] = {{"55 then AA", 0x55, 0xAA, true}, {"AA then 55", 0xAA, 0x55, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard340();
        auto& s = b->sim40;
        s.writeByte(simIndex(0x21), 0x80); // SYPCR: watchdog on, shortest period
        // 13107200 >> 15 is 400, times 512 gives 204800 cycles.
        EXPECT_EQ(s.swTimeout, (13107200u >> 15) * 512);
        s.clock(1000);
        EXPECT_EQ(s.swCount, 1000u);
        s.writeByte(simIndex(0x27), c.first);
        s.writeByte(simIndex(0x27), c.second);
        EXPECT_EQ(s.swCount, c.cleared ? 0u : 1000u);
        EXPECT_EQ(s.reg8(0x27), 0) << "SWSR reads back 0";
        // A full timeout fires in both cases, whether the count starts again from 0 or goes on
        // from 1000.
        s.clock(s.swTimeout);
        EXPECT_TRUE(s.swFired);
    }
}

TEST(Mc68340Sim40, AutovectorRegister)
{
    struct Case {
        uint8_t avr;
        uint32_t level, vector, taken;
    };
    // Bit n of the register turns on autovectoring for level n, which takes vector 24 + level:
    // 0x20 is bit 5 and gives 29, 0x04 is bit 2 and gives 26. Level 5 with its bit clear keeps the
    // supplied vector 0x40.
    const Case cases[] = {
        {0x20, 5, 0x40, 29}, {0x00, 5, 0x40, 0x40}, {0x04, 5, 0x40, 0x40}, {0x04, 2, 0x40, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "avr " << int(c.avr) << " level " << c.level);
        auto b = makeBoard340();
        b->setSr(0x2000);
        b->sim40.writeByte(simIndex(0x06), c.avr);
        // A false result does not mean the interrupt was refused, as pc already stands in its
        // handler.
        EXPECT_FALSE(b->sim40.raiseExternalInterrupt(c.level, c.vector));
        EXPECT_EQ(b->pc(), handler340(c.taken));
    }
}

TEST(Mc68340Sim40, ResetKeepsStatusAndClearsDecode)
{
    auto b = makeBoard340();
    EXPECT_EQ(b->sim40.reg8(0x07), 0x40) << "power-on reset status";
    EXPECT_EQ(b->sim40.reg16(0x00), 0x608F);
    EXPECT_EQ(b->sim40.reg16(0x04), 0x3F00);
    b->sim40.writeLong(simIndex(0x44), 0x00000001);
    b->sim40.writeLong(simIndex(0x40), 0x000FFFF0);
    EXPECT_EQ(b->sim40.cs0amaddr, 0xFFF00000u);
    b->sim40.reset();
    EXPECT_EQ(b->sim40.cs0amaddr, 0u);
    // The decode set up above covered 1 MB from address 0. After the reset an address outside it,
    // 0x00500000, is selected again.
    EXPECT_EQ(b->chipSelect(0x00500000, 5), 1u);
}
