// The emulation clock driven by an injected wall clock and a counting machine.
#include "ui/cabinet/emulationclock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Rig {
    EmulationClock clock;
    std::vector<std::int32_t> runs;
    std::int64_t wall = 0;
    std::int64_t wallPerSlice = 0;
    int queued = -1;
    int reels[4] = {};
    int litLamps = 0;
    int resets = 0;
    std::vector<std::string> settled;

    explicit Rig(std::int32_t rate = 1000000)
    {
        clock.machine.clockRate = [rate] { return rate; };
        clock.machine.run = [this](std::int32_t c) {
            runs.push_back(c);
            wall += wallPerSlice;
        };
        clock.boot.machine.reelPosition = [this](int r) { return reels[r]; };
        clock.boot.machine.lampOn = [this](int n) { return n < litLamps; };
        clock.machine.reset = [this] { ++resets; };
        clock.wallNs = [this] { return wall; };
        clock.audioQueuedMs = [this] { return queued; };
        clock.bootSettledHook = [this](const std::string& why) { settled.push_back(why); };
    }
};

} // namespace

TEST(EmulationClock, WallTimeBecomesCycles)
{
    Rig r;
    // A stalled event loop: exactly 250 ms of machine time, no carry.
    r.clock.cycleCarry = 0.7;
    auto t = r.clock.tick(1000000000);
    EXPECT_EQ(t.cycles, 250000);
    EXPECT_EQ(r.clock.cycleCarry, 0.0);
    // 16.4 ms at 1 MHz: 16,400 cycles, nothing carried.
    t = r.clock.tick(1000000000 + 16400000);
    EXPECT_EQ(t.cycles, 16400);
    // Three ticks of 16.0004 ms: the fraction is carried into the third.
    std::int64_t now = r.clock.lastTickNs;
    std::vector<std::int32_t> got;
    for (int i = 0; i < 3; ++i) {
        now += 16000400;
        got.push_back(r.clock.tick(now).cycles);
    }
    EXPECT_EQ(got, (std::vector<std::int32_t>{16000, 16000, 16001}));
    EXPECT_EQ(r.runs.size(), 5u);
}

TEST(EmulationClock, AudioTrim)
{
    struct Case {
        const char* name;
        int queued;
        double speed;
        bool turbo;
        double trim;
    };
    const Case cases[] = {
        {"empty queue runs fast", 0, 1.0, false, 1.005},
        {"full queue runs slow", 120, 1.0, false, 0.995},
        {"overfull queue is limited", 500, 1.0, false, 0.995},
        {"balanced queue", 60, 1.0, false, 1.0},
        {"no queue figure", -1, 1.0, false, 1.0},
        {"double speed", 0, 2.0, false, 1.0},
        {"turbo", 0, 12.0, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.queued = c.queued;
        r.clock.speed = c.speed;
        r.clock.turbo = c.turbo;
        EXPECT_DOUBLE_EQ(r.clock.audioTrim(), c.trim);
    }
    Rig r;
    r.queued = 0;
    EXPECT_NEAR(r.clock.tick(100000000).cycles, 100500, 1) << "100 ms with an empty queue";
}

TEST(EmulationClock, DeterministicAndHeld)
{
    Rig r;
    r.clock.deterministic = true;
    r.clock.setTurbo(true); // never used in deterministic runs
    for (std::int64_t ns : {1000000LL, 90000000LL, 90000001LL}) {
        const auto t = r.clock.tick(ns);
        EXPECT_EQ(t.cycles, 10000);
        EXPECT_EQ(t.elapsedMs, 10);
    }
    EXPECT_EQ(r.runs, (std::vector<std::int32_t>{10000, 10000, 10000}));
    EXPECT_EQ(r.clock.tickCount, 3);

    Rig h;
    h.clock.held = true;
    EXPECT_TRUE(h.clock.tick(50000000).skipped);
    EXPECT_TRUE(h.runs.empty());
}

TEST(EmulationClock, TurboSlicesUnderTheWallBudget)
{
    Rig r;
    r.clock.setTurbo(true);
    EXPECT_EQ(r.clock.speed, 12.0);
    // 16 ms at 12 times owes 192 ms: twelve 16 ms slices when the machine is fast.
    auto t = r.clock.tick(16000000);
    EXPECT_EQ(t.turboSlicesRun, 12);
    EXPECT_EQ(r.runs.size(), 12u);
    EXPECT_EQ(r.runs.front(), 16000);
    EXPECT_DOUBLE_EQ(r.clock.turboMachineMs, 192.0);
    // A slow machine: 15 ms of wall time a slice stops the loop once 40 ms are used.
    r.runs.clear();
    r.wallPerSlice = 15000000;
    t = r.clock.tick(32000000);
    EXPECT_EQ(t.turboSlicesRun, 3);
    // What was not run stays owed, up to 250 ms at turbo speed.
    EXPECT_DOUBLE_EQ(r.clock.turboBudgetMs, 192.0 - 3 * 16.0);
    for (int i = 0; i < 40; ++i)
        r.clock.tick(32000000 + 16000000LL * (i + 1));
    EXPECT_LE(r.clock.turboBudgetMs, 12.0 * 250.0);
}

TEST(EmulationClock, BootWatchdog)
{
    // Reels that move once, lamps lit, then 4.8 s of quiet: settled.
    Rig ok;
    ok.clock.setTurbo(true);
    ok.clock.startBoot();
    ok.litLamps = 21;
    ok.reels[0] = 5;
    std::int64_t now = 0;
    while (ok.clock.turbo && now < 100000000000LL) {
        now += 16000000;
        ok.clock.tick(now);
    }
    ASSERT_EQ(ok.settled, (std::vector<std::string>{"settled"}));
    EXPECT_TRUE(ok.clock.booted);
    EXPECT_GT(ok.clock.turboMachineMs, BootWatch::kSettleQuietMs);
    EXPECT_LT(ok.clock.turboMachineMs, 6000.0);

    // A machine that never shows anything: one reset when allowed, then the time limit.
    Rig stuck;
    stuck.clock.bootResetAllowed = true;
    stuck.clock.setTurbo(true);
    stuck.clock.startBoot();
    now = 0;
    while (stuck.settled.empty() && now < 1000000000000LL) {
        now += 16000000;
        stuck.clock.tick(now);
    }
    EXPECT_EQ(stuck.resets, 1);
    EXPECT_EQ(stuck.settled, (std::vector<std::string>{"time limit"}));
    EXPECT_FALSE(stuck.clock.turbo);

    // Without leave to reset: the time limit at once.
    Rig plain;
    plain.clock.setTurbo(true);
    plain.clock.startBoot();
    now = 0;
    while (plain.settled.empty() && now < 1000000000000LL) {
        now += 16000000;
        plain.clock.tick(now);
    }
    EXPECT_EQ(plain.resets, 0);
    EXPECT_EQ(plain.settled, (std::vector<std::string>{"time limit"}));
    EXPECT_NEAR(plain.clock.turboMachineMs, BootWatch::kBootLimitMs, 16.0);
}
