#include "sound/core/upd7759.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A ROM with the phrases given as block data: byte 0 the highest phrase, start addresses from 5.
Bytes romWith(const std::vector<Bytes>& phrases)
{
    Bytes rom(0x100, 0);
    rom[0] = static_cast<std::uint8_t>(phrases.size() - 1);
    std::size_t at = 0x40;
    for (std::size_t p = 0; p < phrases.size(); ++p) {
        // start = high x 512 + low x 2 + 1; the byte at the start is the dummy before the first header
        rom[5 + 2 * p] = static_cast<std::uint8_t>(at / 512);
        rom[6 + 2 * p] = static_cast<std::uint8_t>((at % 512) / 2);
        std::size_t start = (at / 512) * 512 + ((at % 512) / 2) * 2 + 1;
        if (rom.size() < start + phrases[p].size() + 1)
            rom.resize(start + phrases[p].size() + 1, 0);
        std::copy(phrases[p].begin(), phrases[p].end(), rom.begin() + static_cast<std::ptrdiff_t>(start));
        at = (start + phrases[p].size() + 2) & ~std::size_t(1);
    }
    return rom;
}

struct Chip {
    Bytes rom;
    UPD7759 u;
    std::uint64_t now = 0;
    explicit Chip(Bytes r) : rom(std::move(r))
    {
        u.cpuHz_ = 640000; // one processor cycle per chip clock
        u.installRom(rom.data(), rom.size());
        u.gain_ = 1.0;
    }
    void start(int phrase)
    {
        u.runTo(now);
        u.setData(static_cast<std::uint8_t>(phrase));
        u.startPulse();
    }
    void run(std::uint64_t n)
    {
        now += n;
        u.runTo(now);
    }
};

// Runs a started phrase a clock at a time until the chip is idle again, collecting the output
// levels (the stream empty before the start).
std::vector<std::int16_t> levelsUntilIdle(Chip& c)
{
    std::vector<std::int16_t> levels;
    for (int i = 0; i < 4000 && (c.u.busy() || levels.empty()); ++i) {
        c.run(1);
        if (c.u.stream.steps.size() > levels.size())
            levels.push_back(c.u.stream.steps.back().level);
    }
    return levels;
}

} // namespace

TEST(UPD7759, StateAndClockSequence)
{
    Chip c(romWith({{0x40 | 0, 0x70}}));
    c.start(0);
    std::vector<std::pair<int, int>> seen{{c.u.state_, c.u.clocksLeft_}};
    for (int i = 0; i < 700 && seen.size() < 16; ++i) {
        const int before = c.u.state_;
        c.run(1);
        if (c.u.state_ != before)
            seen.emplace_back(c.u.state_, c.u.clocksLeft_);
    }
    const std::vector<std::pair<int, int>> want = {
        {3, 70}, {1, 21}, {4, 23}, {1, 21}, {5, 7},  {1, 21}, {6, 11},  {1, 21},
        {7, 23}, {1, 21}, {8, 15}, {1, 21}, {9, 15}, {1, 21}, {11, 15}, {1, 21},
    };
    EXPECT_EQ(seen, want);
    EXPECT_EQ(c.u.drq_, 1);
    EXPECT_TRUE(c.u.busy());
}

TEST(UPD7759, PlaysAPhraseThenIdles)
{
    // Rate 5: 20 clocks a nibble; 4 nibbles 7, 7, 8, 0; then silence of 1024 clocks and the end.
    Chip c(romWith({{0x84, 0x03, 0x77, 0x80, 0x00, 0x00}}));
    c.start(0);
    const std::vector<std::int16_t> levels = levelsUntilIdle(c);
    EXPECT_FALSE(c.u.busy());
    EXPECT_EQ(levels, (std::vector<std::int16_t>{1280, 3712, 0}));
    EXPECT_EQ(c.u.sampleRate_, 5);
    EXPECT_EQ(c.u.lastLevel_, 0) << "idle outputs 0";
    for (std::size_t i = 1; i < c.u.stream.steps.size(); ++i)
        EXPECT_GE(c.u.stream.steps[i].cyc, c.u.stream.steps[i - 1].cyc);
    std::int32_t out[4] = {};
    c.u.stream.render(out, 4, c.now);
}

TEST(UPD7759, StartRulesAndMissingPhrases)
{
    Chip c(romWith({{0x40, 0x70}, {0x40, 0x70}}));
    c.start(5); // above the highest phrase
    c.run(400);
    EXPECT_FALSE(c.u.busy());
    EXPECT_TRUE(c.u.stream.steps.empty()) << "no sound";

    c.start(1);
    c.run(100);
    const int state = c.u.state_;
    const std::uint8_t req = c.u.reqSample_;
    c.start(0); // busy: ignored
    EXPECT_EQ(c.u.reqSample_, req);
    EXPECT_EQ(c.u.state_, state);

    c.u.setReset(0);
    EXPECT_FALSE(c.u.busy());
    EXPECT_EQ(c.u.sample_, 0);
    c.start(0); // held in reset: ignored
    EXPECT_FALSE(c.u.busy());
    c.u.setReset(1);
    c.start(0);
    EXPECT_TRUE(c.u.busy());
}

TEST(UPD7759, NoRomStaysBusyAndSilentUntilReset)
{
    UPD7759 u;
    u.cpuHz_ = 640000;
    u.setData(200);
    u.startPulse();
    u.runTo(200000);
    EXPECT_TRUE(u.busy());
    EXPECT_EQ(u.lastSample_, 255);
    EXPECT_EQ(u.lastLevel_, 0);
    u.setReset(0);
    EXPECT_FALSE(u.busy());
}

TEST(UPD7759, RateOneRequestOverrunsAndBadClocks)
{
    // At rate 1 a nibble lasts 4 clocks, less than the 21-clock request state.
    Chip c(romWith({{0x40, 0x77, 0x77}}));
    c.start(0);
    while (c.u.state_ != 11 && c.now < 2000)
        c.run(1);
    EXPECT_EQ(c.u.state_, 11);
    while (c.u.state_ != 1 && c.now < 2000)
        c.run(1);
    while (c.u.state_ == 1 && c.now < 2000)
        c.run(1);
    EXPECT_EQ(c.u.state_, 12);
    EXPECT_EQ(c.u.clocksLeft_, 4 - 21);
    const int nibbles = c.u.nibblesLeft_;
    c.run(500);
    EXPECT_EQ(c.u.nibblesLeft_, nibbles - 1) << "the whole span is used and the state steps once";

    UPD7759 z;
    z.chipHz_ = 0;
    z.setData(0);
    z.startPulse();
    z.runTo(100000);
    z.cpuHz_ = 0;
    z.chipHz_ = 640000;
    z.runTo(200000);
    z.cpuHz_ = 1000000;
    z.runTo(100); // backwards: nothing to do
    z.runTo(300000);
    EXPECT_TRUE(z.busy());
}

TEST(UPD7759, StepVectorIsBounded)
{
    UPD7759 u;
    u.stream.steps.resize(UPD7759::kMaxSteps, {5, 9});
    u.stream.steps.back() = {777, 42};
    u.state_ = 9;
    u.sample_ = 10;
    u.updateOutput();
    EXPECT_EQ(u.stream.steps.size(), 1u);
    EXPECT_EQ(u.stream.level, 42);
    EXPECT_EQ(u.stream.renderPos, 777u);
}

// The board's reset in the middle of a phrase: silent and idle at once, its clock started again
// with the processor's count, the pins released; the ROM, bank and gain stay, so the same phrase
// plays again from a processor count restarted at 0 as it did the first time.
TEST(UPD7759, RestartStopsAPhraseAndKeepsTheRom)
{
    Chip c(romWith({{0x84, 0x03, 0x77, 0x80, 0x00, 0x00}}));
    c.u.bankBase_ = 0;
    c.start(0);
    for (int i = 0; i < 4000 && c.u.lastLevel_ == 0; ++i)
        c.run(1);
    ASSERT_TRUE(c.u.busy());
    ASSERT_NE(c.u.lastLevel_, 0);
    c.u.setData(9);
    c.u.restart();
    EXPECT_FALSE(c.u.busy());
    EXPECT_EQ(c.u.lastLevel_, 0);
    EXPECT_EQ(c.u.stream.steps.back().level, 0);
    EXPECT_EQ(c.u.fifoIn_, 0);
    EXPECT_EQ(c.u.reset_, 1);
    EXPECT_EQ(c.u.start_, 1);
    EXPECT_EQ(c.u.drq_, 0);
    EXPECT_EQ(c.u.chipClk_, 0u);
    EXPECT_EQ(c.u.lastCpu_, 0u);
    EXPECT_EQ(c.u.gain_, 1.0);
    EXPECT_EQ(c.u.rom_, c.rom.data());

    c.now = 0;
    c.u.stream.steps.clear();
    c.start(0);
    const std::vector<std::int16_t> levels = levelsUntilIdle(c);
    EXPECT_EQ(levels, (std::vector<std::int16_t>{1280, 3712, 0}));
}
