/*
 * Checks Z20Meters and Z20Triacs, which turn the levels of 16 output lines into counted pulses,
 * hook calls and cabinet outputs. A meter line is raised by write and counted by tick once it has
 * stayed up for five ticks, so the two must be called in turn. Triacs act directly in set. The
 * fixture records the pulses through its own StatusHooks, while the cabinet hooks and their record
 * lists are global.
 */
#include "base/statushooks.h"
#include "devices/cabinethooks.h"
#include "devices/meters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Global because the cabinet fakes below are lambdas that capture nothing; SetUp clears both
// lists.
std::vector<std::pair<int, bool>> gOutputs;
std::vector<std::pair<int, bool>> gLeds;

struct MetersTest : ::testing::Test {
    StatusHooks hooks;
    std::vector<int> pulsesA, pulsesB;
    void SetUp() override
    {
        gOutputs.clear();
        gLeds.clear();
        // The lambdas hold the fixture's address, so a device using these hooks must not outlive
        // the test.
        hooks.meterPulseA = [this](int m) { pulsesA.push_back(m); };
        hooks.meterPulseB = [this](int m) { pulsesB.push_back(m); };
    }
    void TearDown() override { clearCabinetHooks(); }
};

// The fifth tick counts the line, and further ticks while it stays up add nothing. A line dropped
// earlier is counted in shortPulses instead, so each pulse lands in exactly one of the two
// counters.
TEST_F(MetersTest, LineCountsOnceWhenHeldFiveTicks)
{
    struct Case {
        int held;
        uint32_t counted;
        uint32_t shortPulses;
    };
    const Case cases[] = {{1, 0, 1}, {4, 0, 1}, {5, 1, 0}, {6, 1, 0}, {50, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        Z20Meters m;
        m.hooks = &hooks;
        pulsesA.clear();
        EXPECT_TRUE(m.write(0x0004));
        EXPECT_EQ(m.active, 1);
        int countedTicks = 0;
        for (int t = 0; t < c.held; ++t) {
            countedTicks += m.tick() ? 1 : 0;
        }
        EXPECT_TRUE(m.write(0));
        EXPECT_EQ(m.active, 0);
        // One more tick after the drop shows that a line that was let go is not counted late.
        m.tick();
        EXPECT_EQ(m.counted[2], c.counted);
        EXPECT_EQ(m.shortPulses, c.shortPulses);
        EXPECT_EQ(countedTicks, static_cast<int>(c.counted));
        EXPECT_EQ(pulsesA.size(), c.counted);
        // The done bit is still set after the line has gone down.
        EXPECT_EQ((m.done >> 2) & 1, c.counted);
    }
}

TEST_F(MetersTest, SameLevelsAgainChangeNothing)
{
    Z20Meters m;
    m.hooks = &hooks;
    EXPECT_TRUE(m.write(0x0101));
    EXPECT_EQ(m.rising, 0x0101);
    m.tick();
    EXPECT_FALSE(m.write(0x0101));
    // The countdown starts at 5 and one tick has passed. Writing the same levels must not start it
    // again, or a program that repeats its writes would never get a pulse counted.
    EXPECT_EQ(m.ticks[0], 4) << "the count-down goes on";
    EXPECT_TRUE(m.write(0x0100));
    EXPECT_EQ(m.falling, 0x0001);
    EXPECT_EQ(m.rising, 0);
}

TEST_F(MetersTest, ReRaisingBeforeCountingRestartsTheFiveTicks)
{
    Z20Meters m;
    m.hooks = &hooks;
    m.write(1);
    for (int t = 0; t < 3; ++t) {
        m.tick();
    }
    // Dropping after three ticks records a short pulse and throws the progress away, so the fifth
    // tick after the new rise is the one that counts.
    m.write(0);
    m.write(1);
    for (int t = 0; t < 4; ++t) {
        EXPECT_FALSE(m.tick()) << t;
    }
    EXPECT_TRUE(m.tick());
    EXPECT_EQ(m.counted[0], 1u);
    EXPECT_EQ(m.shortPulses, 1u);
}

TEST_F(MetersTest, LinesCountInOrderAndReachTheCabinet)
{
    cabinetOutputMapped = [](int n) { return n != 3; };
    cabinetSetOutput = [](int n, bool on) { gOutputs.emplace_back(n, on); };
    Z20Meters m;
    m.hooks = &hooks;
    m.write(0x8009);
    for (int t = 0; t < 5; ++t) {
        m.tick();
    }
    EXPECT_EQ(pulsesA, (std::vector<int>{0, 3, 15}));
    EXPECT_EQ(gOutputs, (std::vector<std::pair<int, bool>>{{0, true}, {15, true}}));
}

TEST_F(MetersTest, WithoutHooksTheProcessHooksAreUsed)
{
    int seen = -1;
    processStatusHooks().meterPulseA = [&](int mtr) { seen = mtr; };
    Z20Meters m;
    m.write(0x0040);
    for (int t = 0; t < 5; ++t) {
        m.tick();
    }
    // The lambda refers to the local variable seen, so it must be removed before the test returns.
    processStatusHooks().meterPulseA = nullptr;
    EXPECT_EQ(seen, 6);
    Z20Meters silent; // and an empty hook is skipped
    silent.write(1);
    for (int t = 0; t < 5; ++t) {
        silent.tick();
    }
    EXPECT_EQ(silent.counted[0], 1u);
}

TEST_F(MetersTest, TriacsToggleTheirStateAndCountSwitchOns)
{
    cabinetSetLed = [](int n, bool on) { gLeds.emplace_back(n, on); };
    Z20Triacs tr;
    tr.hooks = &hooks;
    tr.counted = true;
    // The triac for bit 1 goes on and off twice. Switching on sets its state to 6 and hold to 5,
    // and switching off sets 0 and 1. Pulses are reported for the two switch-ons only, while the
    // cabinet LED hears all four changes.
    const uint16_t writes[] = {0x0002, 0x0000, 0x0002, 0x0000};
    const int holds[] = {5, 1, 5, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(tr.set(writes[i]));
        EXPECT_EQ(tr.hold, holds[i]);
        EXPECT_EQ(tr.state[1], i % 2 ? 0 : 6);
        EXPECT_EQ(tr.anyOn, writes[i] != 0);
    }
    EXPECT_EQ(tr.state[1], 0);
    EXPECT_EQ(pulsesB, (std::vector<int>{1, 1}));
    EXPECT_EQ(gLeds.size(), 4u);
    EXPECT_EQ(gLeds[0], std::make_pair(1, true));
    EXPECT_EQ(gLeds[1], std::make_pair(1, false));
    EXPECT_FALSE(tr.set(0));
    EXPECT_TRUE(tr.set(0x8001));
    EXPECT_EQ(tr.on, 0x8001);
    // From 0x8001 to 0x0003, bit 0 stays up and appears in neither edge mask; bit 1 is the
    // switch-on and bit 15 the switch-off, together 0x8002.
    EXPECT_TRUE(tr.set(0x0003));
    EXPECT_EQ(tr.on, 0x0002);
    EXPECT_EQ(tr.off, 0x8000);
    EXPECT_EQ(tr.changed, 0x8002);
    tr.counted = false;
    // The switch-ons just above were reported too, so the list is emptied before checking that an
    // uncounted one is silent.
    pulsesB.clear();
    tr.set(0x0007);
    EXPECT_TRUE(pulsesB.empty());
}

} // namespace
