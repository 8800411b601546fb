// The M1A main board's memory map, interrupts, watchdog and outputs, on a bare board around a
// few instructions of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/buswatch.h"
#include "drivers/m1a.h"

namespace {

// LDS #$1F00 then BRA *; the NMI handler counts at $0010 and returns; the FIRQ handler counts
// at $0011 and reads the FIRQ acknowledge.
struct Board {
    M1A b;
    Board()
    {
        const std::vector<uint8_t> reset = {0x10, 0xCE, 0x1F, 0x00, 0x1C, 0xAF, 0x20, 0xFE};
        const std::vector<uint8_t> nmi = {0x7C, 0x00, 0x10, 0x3B};
        const std::vector<uint8_t> firq = {0x7C, 0x00, 0x11, 0xB6, 0x24, 0x10, 0x3B};
        put(0xE000, reset);
        put(0xE010, nmi);
        put(0xE020, firq);
        put(0xFFFC, {0xE0, 0x10});
        put(0xFFFE, {0xE0, 0x00});
        put(0xFFF6, {0xE0, 0x20});
        b.reset();
    }
    void put(uint32_t at, const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            b.memory[at + i] = bytes[i];
    }
    int64_t run(int64_t cycles)
    {
        int64_t done = 0;
        while (done < cycles)
            done += b.step();
        return done;
    }
};

} // namespace

TEST(M1AMap, RomPagesFollowSrsel)
{
    Board t;
    t.b.memory[0xDFFF] = 0x01;
    t.b.memory[0x1DFFF] = 0x02;
    t.b.memory[0xE000] = 0x10;
    t.b.memory[0x12800] = 0x03;
    t.b.memory[0x2800] = 0x04;
    struct Case {
        const char* name;
        uint8_t select;
        uint16_t address;
        uint8_t expected;
    };
    const Case cases[] = {
        {"page 0 top of the window", 0, 0xDFFF, 0x01},    {"page 1 top of the window", 1, 0xDFFF, 0x02},
        {"page 1 bottom of the window", 1, 0x2800, 0x03}, {"page 0 bottom", 0, 0x2800, 0x04},
        {"fixed page with srsel", 1, 0xE000, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.b.writeMemory(0x20C6, c.select);
        EXPECT_EQ(t.b.srsel, c.select);
        EXPECT_EQ(t.b.readMemory(c.address), c.expected);
    }
    const uint32_t before = t.b.unmappedWrites;
    t.b.writeMemory(0xE000, 0x55);
    EXPECT_EQ(t.b.memory[0xE000], 0x10);
    EXPECT_EQ(t.b.unmappedWrites, before + 1);
}

namespace {

std::vector<uint16_t> m1aWatchedReads;

void m1aRecordRead(int cpu, bool write, int, uint32_t address, uint32_t, uint32_t, bool)
{
    if (cpu == 0 && !write)
        m1aWatchedReads.push_back(static_cast<uint16_t>(address));
}

} // namespace

// The processor's own reads (not only the map's) follow srsel from the instruction after the
// switch, see a replaced memory block, and reach the bus watch while it watches.
TEST(M1AMap, ProcessorReadsFollowSrselAndTheWatch)
{
    // LDA $C000; STA $0100; LDB #1; STB $20C6; LDA $C000; STA $0101; CLR $20C6; LDA $C000;
    // STA $0102; BRA *
    const std::vector<uint8_t> program = {0xB6, 0xC0, 0x00, 0xB7, 0x01, 0x00, 0xC6, 0x01, 0xF7, 0x20,
                                          0xC6, 0xB6, 0xC0, 0x00, 0xB7, 0x01, 0x01, 0x7F, 0x20, 0xC6,
                                          0xB6, 0xC0, 0x00, 0xB7, 0x01, 0x02, 0x20, 0xFE};
    struct Case {
        const char* name;
        bool watched;
        bool replaceMemory;
    };
    const Case cases[] = {
        {"unwatched", false, false},
        {"watched", true, false},
        {"memory block replaced after a step", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board t;
        t.put(0xE100, program);
        t.b.memory[0xC000] = 0x11;
        t.b.memory[0x1C000] = 0x22;
        t.b.pc = 0xE100;
        t.b.step();
        if (c.replaceMemory) {
            std::vector<uint8_t> other(t.b.memory);
            other[0xC000] = 0x33;
            t.b.memory.swap(other);
        }
        m1aWatchedReads.clear();
        const BusWatch saved = vorn::busWatch;
        if (c.watched) {
            vorn::busWatch.readWatch[0] = 1;
            vorn::busWatch.callback = &m1aRecordRead;
        }
        for (int i = 0; i < 10; ++i)
            t.b.step();
        vorn::busWatch = saved;
        EXPECT_EQ(t.b.memory[0x0100], 0x11);
        EXPECT_EQ(t.b.memory[0x0101], 0x22);
        EXPECT_EQ(t.b.memory[0x0102], c.replaceMemory ? 0x33 : 0x11);
        EXPECT_EQ(t.b.pc, 0xE11A);
        if (c.watched) {
            // The two later reads of the window and the opcode fetches are all reported.
            EXPECT_EQ(std::count(m1aWatchedReads.begin(), m1aWatchedReads.end(), 0xC000), 2);
            EXPECT_EQ(std::count(m1aWatchedReads.begin(), m1aWatchedReads.end(), 0xE111), 1);
        } else {
            EXPECT_TRUE(m1aWatchedReads.empty());
        }
    }
}

TEST(M1AMap, AyPortAReadsComplemented)
{
    Board t;
    t.b.writeMemory(0x2091, 7);
    t.b.writeMemory(0x2090, 0xC0); // both ports out
    t.b.writeMemory(0x2091, 14);
    t.b.writeMemory(0x2090, 0x5A);
    t.b.writeMemory(0x2091, 15);
    t.b.writeMemory(0x2090, 0x0F);
    EXPECT_EQ(t.b.readMemory(0x20B0), 0xA5);
    // Port A went to the meters (no hopper fitted) and port B's low bits to the inhibit lamps.
    EXPECT_EQ(t.b.meter.state, 0x5A);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.b.lamps.lamp[static_cast<size_t>(256 + i)].state, (0x0F >> i) & 1);
    }
}

TEST(M1AMap, Second8279ReadsDisplayRamInFifoMode)
{
    Board t;
    t.b.writeMemory(0x2041, 0x90); // write display RAM from 0, auto-increment
    for (int i = 0; i < 4; ++i)
        t.b.writeMemory(0x2040, static_cast<uint8_t>(0x11 * (i + 1)));
    t.b.writeMemory(0x2041, 0x50); // FIFO read mode, auto-increment
    t.b.io2.addr = 0;
    t.b.io2.ramInc = 1;
    EXPECT_EQ(t.b.readMemory(0x2040), 0x11);
    EXPECT_EQ(t.b.readMemory(0x2040), 0x22);
    EXPECT_EQ(t.b.readMemory(0x2041), 0x00);
}

TEST(M1AMap, LampsThroughBoth8279sWithTheNibbleSwap)
{
    Board t;
    struct Case {
        const char* name;
        uint16_t base;
        int firstLamp;
    };
    const Case cases[] = {{"8279 #1", 0x2030, 0}, {"8279 #2", 0x2040, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.b.writeMemory(static_cast<uint16_t>(c.base + 1), 0x83); // write display RAM at column 3
        t.b.writeMemory(c.base, 0x1E);                            // low nibble E, high nibble 1
        const int first = c.firstLamp + 24;
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.b.lamps.lamp[static_cast<size_t>(first + i)].state, (0xE1 >> i) & 1);
        }
    }
    // A dimmed lamp survives the clear command; fully lit ones go out and can be lit again.
    t.b.lamps.lamp[25].level = 100;
    t.b.writeMemory(0x2031, 0xC1);
    EXPECT_EQ(t.b.lamps.lamp[24].state, 0);
    EXPECT_EQ(t.b.lamps.lamp[25].level, 100);
    EXPECT_EQ(t.b.lamps.lamp[152].state, 1); // the other chip's lamps stay
    t.b.writeMemory(0x2031, 0xC2);           // other clear commands do nothing here
    EXPECT_EQ(t.b.lamps.lamp[152].state, 1);
    t.b.writeMemory(0x2031, 0x83);
    t.b.writeMemory(0x2030, 0x10);
    EXPECT_EQ(t.b.lamps.lamp[24].state, 1);
    EXPECT_EQ(t.b.lampWrites, 8u);
}

TEST(M1AMap, KeypadRowsReturnTheKeyBytes)
{
    Board t;
    for (int i = 0; i < 8; ++i)
        t.b.matrix[i] = static_cast<uint8_t>(0x10 + i);
    t.b.stakeKey = 0x21;
    t.b.jackpotKey = 0x42;
    t.b.pctKey = 0x0D;
    const uint8_t expected[8] = {0x21, 0x13, 0x15, 0x11, 0x42, static_cast<uint8_t>((0x12 & 0x3C) | 1 | 0xC0),
                                 0x14, 0x10};
    t.b.writeMemory(0x2031, 0x50); // FIFO from row 0, auto-increment
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(t.b.readMemory(0x2030), static_cast<uint8_t>(~expected[row]));
    }
    EXPECT_EQ(t.b.keypadRow(8), 0xFF);
}

TEST(M1AInterrupts, NmiEveryVmmPeriodOnceEnabled)
{
    Board t;
    t.run(100);
    EXPECT_EQ(t.b.readMemory(0x0010), 0); // not enabled yet
    t.b.writeMemory(0x20C2, 1);
    const bool highAtEnable = t.b.vmm != 0;
    t.run(19800 * 10);
    const int nmis = t.b.readMemory(0x0010);
    EXPECT_GE(nmis, highAtEnable ? 10 : 9);
    EXPECT_LE(nmis, 11);
    EXPECT_EQ(t.b.nmiTaken, static_cast<uint32_t>(nmis));
}

TEST(M1AInterrupts, EnablingWhileVmmIsHighGivesOneAtOnce)
{
    Board t;
    t.run(100);
    while (!t.b.vmm)
        t.b.step();
    t.b.writeMemory(0x20C2, 1);
    EXPECT_EQ(t.b.nmiPend, 1);
    t.b.step();
    EXPECT_EQ(t.b.nmiTaken, 1u);
    // Disabled, then enabled while low: nothing until the next rising edge.
    t.b.writeMemory(0x20C2, 0);
    while (t.b.vmm)
        t.b.step();
    t.b.writeMemory(0x20C2, 1);
    EXPECT_EQ(t.b.nmiPend, 0);
}

TEST(M1AInterrupts, FirqHoldsUntilAcknowledged)
{
    Board t;
    t.run(50);
    t.b.cc &= static_cast<uint8_t>(~mc6809::CC_F);
    t.b.firq = 1;
    t.run(40);
    EXPECT_EQ(t.b.readMemory(0x0011), 1); // the handler read 0x2410
    EXPECT_EQ(t.b.firq, 0);
    EXPECT_EQ(t.b.firqTaken, 1u);
}

TEST(M1AWatchdog, FiresFiftyThousandCyclesAfterAKickOnly)
{
    Board t;
    t.run(200000);
    EXPECT_FALSE(t.b.wdReset);
    EXPECT_EQ(t.b.watchdog, 0);
    t.b.writeMemory(0x20C5, 1); // bit 0 set: no kick
    EXPECT_EQ(t.b.watchdog, 0);
    t.b.writeMemory(0x20C5, 0);
    EXPECT_EQ(t.b.watchdog, M1A::kWatchdog);
    int64_t cycles = 0;
    while (!t.b.wdReset)
        cycles += t.b.step();
    EXPECT_GE(cycles, M1A::kWatchdog);
    EXPECT_LT(cycles, M1A::kWatchdog + 20);
    t.b.memory[0x40] = 0x77;
    t.b.writeMemory(0x20C6, 1);
    t.b.step(); // the reset and the first instruction after it
    EXPECT_EQ(t.b.srsel, 0);
    EXPECT_EQ(t.b.watchdog, 0);
    EXPECT_EQ(t.b.memory[0x40], 0x77); // RAM survives
    EXPECT_EQ(t.b.stepCount, 1u);
}

TEST(M1AOutputs, PiaDigitsAndTriacs)
{
    Board t;
    t.b.writeMemory(0x20A0, 0xFF); // DDR A all out
    t.b.writeMemory(0x20A2, 0xFF); // DDR B all out
    t.b.writeMemory(0x20A1, 0x04);
    t.b.writeMemory(0x20A3, 0x04);
    t.b.writeMemory(0x20A0, 0x03); // bit 7 low: digit 0 shows 3
    EXPECT_EQ(t.b.led.segs[0], 0x4F);
    EXPECT_EQ(t.b.led.segs[1], 0x4F); // port B bit 6 is low too
    t.b.writeMemory(0x20A2, 0x40);    // digit 1 latched off; triacs off while not enabled
    t.b.writeMemory(0x20A0, 0x85);
    EXPECT_EQ(t.b.led.segs[0], 0x4F);
    EXPECT_EQ(t.b.udi & 0x1FF, 0x185);
    EXPECT_EQ(t.b.triac.value, 0);
    t.b.writeMemory(0x20A2, 0x45);
    EXPECT_EQ(t.b.triac.value, 0);
    t.b.writeMemory(0x20C2, 1); // enable applies port B's triacs
    EXPECT_EQ(t.b.triac.value, 0x05);
    t.b.writeMemory(0x20A2, 0x85); // only bits 6-7 change: triacs alone
    EXPECT_EQ(t.b.triac.value, 0x05);
}
