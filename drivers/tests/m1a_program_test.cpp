// A whole M1A machine built by its configure function around our own main-board (6809) and
// dot-matrix (8051) programs, assembled at build time, and run through the host's wiring.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/testsupport/tools.h"
#include "drivers/tm1a.h"

namespace {

std::vector<uint8_t> programImage(const std::string& name)
{
#ifdef ZENDRY_TEST_PROGRAMS
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

struct M1AProgramRig {
    std::unique_ptr<TM1A> d = std::make_unique<TM1A>("game.", ".", nullptr);
    std::array<uint8_t, 32> matrix{};
    BoardWiring w;
    bool ready = false;

    M1AProgramRig()
    {
        const std::vector<uint8_t> main = programImage("m1aprog.bin");
        std::vector<uint8_t> dot = programImage("m1adotprog.bin");
        if (main.size() != 0x2000 || dot.empty())
            return;
        dot.resize(0x10000, 0); // a whole ROM, so the program sits at 0
        for (int i = 0; i < 8; ++i)
            matrix[static_cast<size_t>(i)] = static_cast<uint8_t>(0x10 + i);
        M1AOptions o;
        o.dotRomImages = {dot};
        Z20LayoutReel reel;
        reel.present = true;
        reel.steps = 96;
        reel.stops = 16;
        o.reels = {reel};
        o.savedReelPositions = {40};
        o.switchMatrix = matrix.data();
        o.stakeKey = 0x21;
        o.jackpotKey = 0x42;
        o.print = false;
        w = configureM1A(*d, o);
        d->loadRomImages({main});
        d->hard_reset();
        ready = true;
    }
    void run(int64_t cycles)
    {
        const uint32_t start = d->Total_cycles;
        while (static_cast<int64_t>(d->Total_cycles - start) < cycles)
            w.run.step();
    }
    uint8_t ram(uint16_t a) const { return d->board.memory[a]; }
};

bool needPrograms(const M1AProgramRig& r)
{
    if (r.ready)
        return true;
    if (testsupport::underCi())
        ADD_FAILURE() << "the M1A test programs were not assembled";
    return false;
}

} // namespace

TEST(M1AProgram, BothBoardsBootAndDriveTheOutputs)
{
    M1AProgramRig r;
    if (!needPrograms(r))
        GTEST_SKIP() << "test programs missing";
    ASSERT_TRUE(r.w.displays.dotMatrix);
    r.run(2000000); // one second

    EXPECT_EQ(r.ram(0x0040), 1); // booted once
    const int nmis = r.ram(0x0010);
    EXPECT_GE(nmis, 100);
    EXPECT_LE(nmis, 102);

    // Lamps through both 8279s, nibbles swapped.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.d->board.lamps.lamp[static_cast<size_t>(i)].state, (0xA5 >> i) & 1);
        EXPECT_EQ(r.d->board.lamps.lamp[static_cast<size_t>(128 + i)].state, (0xC3 >> i) & 1);
    }
    // Keypad rows: stake key, matrix bytes 3, 5, 1, jackpot key, 2, 4, 0 (complemented).
    const uint8_t rows[8] = {0x21, 0x13, 0x15, 0x11, 0x42, 0x12 & 0x3C, 0x14, 0x10};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.ram(static_cast<uint16_t>(0x30 + i)), static_cast<uint8_t>(~rows[i]));
    }
    // The reel reached its opto.
    EXPECT_EQ(r.ram(0x0020), 1);
    EXPECT_EQ(r.d->board.z20reels.optosInv & 1u, 0u);
    // Two LED digits and the alphanumeric display.
    EXPECT_EQ(r.d->board.led.segs[0], 0x6D);
    EXPECT_EQ(r.d->board.led.segs[1], 0x6D);
    int written = 0;
    for (int32_t c : r.d->board.alpha.chars)
        written += (c & 0xFF) != 0 ? 1 : 0;
    EXPECT_GE(written, 2);
    // A byte to the dot board and back, one higher.
    EXPECT_EQ(r.d->dot.serialInCount, 1u);
    EXPECT_EQ(r.d->dot.serialOutCount, 1u);
    EXPECT_EQ(r.ram(0x0022), 0x42);
    // Frames of 245 bytes, each holding its number.
    std::vector<uint8_t> frame(256, 0xEE);
    ASSERT_TRUE(r.w.displays.dotMatrix(frame.data()));
    for (int i = 1; i < M1ADOT20::kFrameBytes; ++i)
        ASSERT_EQ(frame[static_cast<size_t>(i)], frame[0]);
    EXPECT_EQ(frame[245], 0xEE);
    EXPECT_GT(r.d->dot.framesMade, 2u);
}

TEST(M1AProgram, WatchdogResetsFiftyThousandCyclesAfterTheLastKick)
{
    M1AProgramRig r;
    if (!needPrograms(r))
        GTEST_SKIP() << "test programs missing";
    r.run(200000);
    EXPECT_EQ(r.ram(0x0040), 1);
    r.d->board.memory[0x0041] = 1; // the program stops kicking
    r.run(40);                     // past a kick already under way
    const int32_t left = r.d->board.watchdog;
    EXPECT_GT(left, 0);
    r.run(left - 20);
    EXPECT_EQ(r.ram(0x0040), 1);
    r.run(200);
    EXPECT_EQ(r.ram(0x0040), 2); // reset and booted again
}

namespace {

uint32_t m1aWatchCalls = 0;

void m1aCountWatch(int, bool, int, uint32_t, uint32_t, uint32_t, bool)
{
    ++m1aWatchCalls;
}

} // namespace

// A watched machine reads every byte through the board's decode, an unwatched one straight from
// its pages: both run the two programs to the same state.
TEST(M1AProgram, DirectReadsLeaveTheRunAsTheDecodeDoes)
{
    M1AProgramRig plain;
    M1AProgramRig watched;
    if (!needPrograms(plain) || !needPrograms(watched))
        return;
    plain.run(200000);
    const BusWatch saved = vorn::busWatch;
    m1aWatchCalls = 0;
    vorn::busWatch.readWatch = {1, 1};
    vorn::busWatch.callback = &m1aCountWatch;
    watched.run(200000);
    vorn::busWatch = saved;
    EXPECT_GT(m1aWatchCalls, 100000u);

    const M1A& a = plain.d->board;
    const M1A& b = watched.d->board;
    EXPECT_EQ(plain.d->Total_cycles, watched.d->Total_cycles);
    EXPECT_EQ(a.pc, b.pc);
    EXPECT_EQ(a.dd, b.dd);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.s, b.s);
    EXPECT_EQ(a.cc, b.cc);
    EXPECT_EQ(a.nmiTaken, b.nmiTaken);
    EXPECT_TRUE(std::equal(a.memory.begin(), a.memory.begin() + M1A::kRamSize, b.memory.begin()));
    const M1ADOT20& p = plain.d->dot;
    const M1ADOT20& q = watched.d->dot;
    EXPECT_EQ(p.pc, q.pc);
    EXPECT_EQ(p.sfr, q.sfr);
    EXPECT_EQ(p.iram, q.iram);
    EXPECT_EQ(p.framesMade, q.framesMade);
    EXPECT_EQ(p.serialOutCount, q.serialOutCount);
    EXPECT_GT(p.framesMade, 0u);
}

namespace {

// The dot board's internal RAM accesses the bus watch heard, by direction.
std::array<uint32_t, 2> dotInternal{};

void m1aCountDotInternal(int cpu, bool write, int, uint32_t address, uint32_t, uint32_t, bool port)
{
    // The dot program's return addresses go to its stack at 0x61 and up.
    if (cpu == 1 && !port && address >= 0x61 && address < 0x80)
        ++dotInternal[write ? 1 : 0];
}

} // namespace

// The dot board's internal RAM reaches the bus watch in the directions watched for its
// processor, and only then does the core call the board's hooks at all.
TEST(M1AProgram, DotBoardInternalRamReportsWhileWatched)
{
    struct Case {
        const char* name;
        int readWatch, writeWatch;
        bool hooks;
    };
    const Case cases[] = {
        {"unwatched", 0, 0, false},
        {"reads watched", 1, 0, true},
        {"writes watched", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M1AProgramRig r;
        if (!needPrograms(r))
            return;
        const BusWatch saved = vorn::busWatch;
        dotInternal = {};
        vorn::busWatch.readWatch[1] = c.readWatch;
        vorn::busWatch.writeWatch[1] = c.writeWatch;
        vorn::busWatch.callback = &m1aCountDotInternal;
        r.run(20000);
        vorn::busWatch = saved;
        EXPECT_EQ(r.d->dot.internalHooks, c.hooks);
        EXPECT_EQ(dotInternal[0] > 100, c.readWatch != 0) << dotInternal[0];
        EXPECT_EQ(dotInternal[1] > 100, c.writeWatch != 0) << dotInternal[1];
    }
}
