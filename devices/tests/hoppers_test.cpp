#include "devices/cabinethooks.h"
#include "devices/hoppers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<int, bool>> gHopperCalls;

struct HoppersTest : ::testing::Test {
    void SetUp() override
    {
        gHopperCalls.clear();
        cabinetHopperCoin = [](int n, bool on) { gHopperCalls.emplace_back(n, on); };
    }
    void TearDown() override { clearCabinetHooks(); }
};

TEST_F(HoppersTest, StretchDrawsFromTheSharedSeed)
{
    EXPECT_EQ(stretchHopperTime(40, nullptr), 40);
    uint32_t seed = 12345;
    std::map<int, int> factors;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        uint32_t before = seed;
        int32_t t = stretchHopperTime(10, &seed);
        EXPECT_EQ(seed, before * 134775813u + 1u);
        ++factors[t / 10];
        ASSERT_EQ(t % 10, 0);
    }
    // 90% plain, 5% double, 3% triple, 2% quadruple.
    EXPECT_NEAR(factors[1], draws * 0.90, draws * 0.01);
    EXPECT_NEAR(factors[2], draws * 0.05, draws * 0.01);
    EXPECT_NEAR(factors[3], draws * 0.03, draws * 0.01);
    EXPECT_NEAR(factors[4], draws * 0.02, draws * 0.01);
    EXPECT_EQ(factors.size(), 4u);
    // A fixed seed gives a fixed sequence (factors worked out from the recurrence on the side).
    uint32_t fixed = 2024;
    std::string factorsSeen;
    for (int i = 0; i < 40; ++i) {
        factorsSeen += static_cast<char>('0' + stretchHopperTime(10, &fixed) / 10);
    }
    EXPECT_EQ(factorsSeen, "1111111111111111311111112111111111111111");
}

// The two-opto hopper's timeline: what the optos show tick by tick.
std::string trace(Z20Mpu5Hopper& h, int ticks)
{
    std::string out;
    for (int i = 0; i < ticks; ++i) {
        h.tick();
        out += h.optic ? (h.optic2 ? 'B' : '1') : (h.optic2 ? '2' : '.');
    }
    return out;
}

TEST_F(HoppersTest, TwoOptoHopperPhaseTimeline)
{
    Z20Mpu5Hopper h;
    h.cfgStart = 3;
    h.cfgBlock = 2;
    h.cfgOn = 4;
    h.cfgGap = 5;
    h.index = 2;
    std::vector<std::pair<int, int>> optos, events;
    h.optoChanged = [&](int idx, int level) { optos.emplace_back(idx, level); };
    h.enabled = [] { return true; };
    h.event = [&](int kind, int idx) { events.emplace_back(kind, idx); };
    h.reset();
    EXPECT_EQ(trace(h, 3), "...") << "idle until the motor runs";
    h.setMotor(true);
    // start 3, then per coin: first opto alone for block (2), both for on (4), second alone for
    // block (2), then the gap (5).
    EXPECT_EQ(trace(h, 3 + 13 + 13), "..1"
                                     "1BBBB22....."
                                     "1"
                                     "1BBBB22....."
                                     "1");
    EXPECT_EQ(optos, (std::vector<std::pair<int, int>>{{2, 1}, {2, 0}, {2, 1}, {2, 0}, {2, 1}}));
    EXPECT_EQ(gHopperCalls.size(), 5u);
    EXPECT_EQ(gHopperCalls[0], std::make_pair(2, true));
    EXPECT_EQ(gHopperCalls[1], std::make_pair(2, false));
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(1, 2)) << "the start delay (3) is shorter than the sound delay";
    h.setMotor(false);
    EXPECT_EQ(trace(h, 10), "1BBBB22...") << "the coin in progress completes, then the hopper stops";
    EXPECT_EQ(h.counter, 0);
}

TEST_F(HoppersTest, MotorSoundStartsFiveTicksAfterTheMotor)
{
    Z20Mpu5Hopper h;
    h.cfgStart = 20;
    h.cfgBlock = h.cfgOn = h.cfgGap = 2;
    std::vector<int> kinds;
    h.enabled = [] { return true; };
    h.event = [&](int kind, int) { kinds.push_back(kind); };
    h.reset();
    h.setMotor(true);
    for (int i = 0; i < 4; ++i) {
        h.tick();
    }
    EXPECT_TRUE(kinds.empty());
    h.tick();
    EXPECT_EQ(kinds, std::vector<int>{0});
    EXPECT_EQ(h.soundOn, 1);
    h.setMotor(true);
    EXPECT_EQ(h.counter, 15) << "switching on again does not restart the start delay";
    h.setMotor(false);
    EXPECT_EQ(kinds, (std::vector<int>{0, 2}));
    EXPECT_EQ(h.soundOn, 0);
    h.enabled = [] { return false; };
    h.setMotor(true);
    for (int i = 0; i < 10; ++i) {
        h.tick();
    }
    EXPECT_EQ(kinds.size(), 2u) << "disabled: no events";
}

TEST_F(HoppersTest, CoinsReachOnlyAReadyListener)
{
    struct Case {
        bool listener, answer, sink;
        bool ready;
    };
    // Without a listener, with one that says no, or with nobody to tell, the coin still passes
    // the optos but is not reported.
    for (const Case c : {Case{false, true, true, false}, Case{true, false, true, false},
                         Case{true, true, false, false}, Case{true, true, true, true}}) {
        Z20Mpu5Hopper h;
        h.cfgStart = 1;
        h.cfgBlock = h.cfgOn = h.cfgGap = 2;
        std::vector<int> kinds;
        int optoEdges = 0;
        if (c.listener)
            h.enabled = [answer = c.answer] { return answer; };
        if (c.sink)
            h.event = [&](int kind, int) { kinds.push_back(kind); };
        h.optoChanged = [&](int, int) { ++optoEdges; };
        h.reset();
        EXPECT_EQ(h.coinListenerReady(), c.ready);
        h.setMotor(true);
        trace(h, 2);
        EXPECT_EQ(optoEdges, 1);
        EXPECT_EQ(kinds, c.ready ? std::vector<int>{1} : std::vector<int>{})
            << c.listener << c.answer << c.sink;
    }
}

TEST_F(HoppersTest, ResetRestoresConfiguredTimes)
{
    Z20Mpu5Hopper h;
    h.cfgOn = 9;
    h.cfgGap = 8;
    h.cfgStart = 7;
    h.cfgBlock = 6;
    h.onTicks = 1;
    h.soundOn = 1;
    int stops = 0;
    h.enabled = [] { return true; };
    h.event = [&](int kind, int) { stops += kind == 2; };
    h.reset();
    EXPECT_EQ(h.onTicks, 9);
    EXPECT_EQ(h.gapTicks, 8);
    EXPECT_EQ(h.startTicks, 7);
    EXPECT_EQ(h.blockTicks, 6);
    EXPECT_EQ(stops, 1);
}

TEST_F(HoppersTest, ZeroTimesStillPayCoins)
{
    Z20HopperB h;
    h.number = 1;
    h.setMotor(true);
    for (int i = 0; i < 40; ++i) {
        h.tick();
    }
    EXPECT_EQ(h.coinsOut, 10u) << "each phase takes one tick";
    Z20Hopper one;
    one.setMotor(true, false);
    for (int i = 0; i < 40; ++i) {
        one.tick();
    }
    EXPECT_EQ(one.coinsOut, 20u);
}

TEST_F(HoppersTest, HopperBCountsCoinsAndStretchesGaps)
{
    uint32_t seed = 99;
    Z20HopperB h;
    h.number = 3;
    h.startTicks = 1;
    h.edgeTicks = 1;
    h.onTicks = 1;
    h.gapTicks = 10;
    h.seed = &seed;
    h.setMotor(true);
    std::vector<int> gaps;
    int last = 0;
    for (int i = 1; i < 20000; ++i) {
        uint32_t before = h.coinsOut;
        h.tick();
        if (h.coinsOut != before) {
            if (last) {
                gaps.push_back(i - last - 3);
            }
            last = i;
        }
    }
    int stretched = 0;
    for (int g : gaps) {
        EXPECT_TRUE(g == 10 || g == 20 || g == 30 || g == 40) << g;
        stretched += g > 10;
    }
    EXPECT_NEAR(double(stretched) / gaps.size(), 0.10, 0.02);
    EXPECT_EQ(gHopperCalls.front(), std::make_pair(3, true));
}

TEST_F(HoppersTest, OneOptoHopperLetsTheCoinInTheOptoLeave)
{
    Z20Hopper h;
    h.number = 2;
    h.coinTicks = 3;
    h.gapTicks = 4;
    std::vector<int> kinds;
    h.enabled = [] { return true; };
    h.event = [&](int kind) { kinds.push_back(kind); };
    h.setMotor(true, true);
    EXPECT_EQ(h.forced, 1);
    EXPECT_EQ(h.timer, 4);
    std::string optic;
    for (int i = 0; i < 11; ++i) {
        h.tick();
        optic += h.coinInOptic ? 'C' : '.';
    }
    EXPECT_EQ(optic, "...CCC....C");
    EXPECT_EQ(h.coinsOut, 1u);
    h.setMotor(false, false);
    EXPECT_EQ(h.timer, 3) << "the coin in the opto keeps its time";
    for (int i = 0; i < 3; ++i) {
        h.tick();
    }
    EXPECT_EQ(h.coinsOut, 2u);
    EXPECT_EQ(h.coinInOptic, 0);
    EXPECT_EQ(h.timer, 0);
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(gHopperCalls.front(), std::make_pair(1, true)) << "hook numbers are 0-based";
    h.setMotor(true, false);
    h.reset();
    EXPECT_EQ(h.motor, 0);
    EXPECT_EQ(kinds.back(), 2);
}

} // namespace
