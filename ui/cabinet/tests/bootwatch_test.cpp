// The boot watch against machines made of functions of machine time: when each kind of start
// counts as settled, and which never does before its limit.
#include "ui/cabinet/bootwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Verdict = BootWatch::Verdict;

// What a machine shows at a machine time in ms.
struct Show {
    // The defaults describe a machine that shows nothing, so a case names just the signals it is
    // about.
    std::function<int(double t, int reel)> reel = [](double, int) { return 0; };
    std::function<bool(double t, int lamp)> lamp = [](double, int) { return false; };
    std::function<std::uint64_t(double t)> display = [](double) { return std::uint64_t{0}; };
    std::function<bool(double t)> assisting = [](double) { return false; };
    std::function<bool(double t)> video = [](double) { return false; };
};

struct Outcome {
    Verdict verdict = Verdict::Booting;
    double atMs = 0.0;
};

// Runs one watch from its start to a verdict, or to uptoMs if none comes. In that event the
// verdict returned is still Booting, which no case expects, so a watch that hangs fails its case
// instead of looping on.
Outcome watch(const Show& show, double uptoMs = 300000.0)
{
    // The machine calls capture t by reference and read it at each look. Stepping t is therefore
    // all it takes to move the whole machine on.
    double t = 0.0;
    BootWatch w;
    w.machine.reelPosition = [&](int r) { return show.reel(t, r); };
    w.machine.lampOn = [&](int n) { return show.lamp(t, n); };
    w.machine.displays = [&] { return show.display(t); };
    w.machine.bootAssistBusy = [&] { return show.assisting(t); };
    w.machine.videoUp = [&] { return show.video(t); };
    w.start();
    Verdict v = Verdict::Booting;
    while (v == Verdict::Booting && t < uptoMs) {
        // The machine runs its 16 ms, then the watch looks.
        t += BootWatch::kLookMs;
        v = w.look();
    }
    // The watch keeps its own count of machine time, which has to agree with the time stepped
    // here.
    EXPECT_DOUBLE_EQ(w.machineMs, t);
    return {v, t};
}

// Reels that home in the first second and stand.
int homing(double t, int reel)
{
    // Reels 0 to 2 advance one position every 10 ms, so they stand at 48 after 480 ms and stop at
    // 100 from 1000 ms on. The other reels stay at 0.
    return reel < 3 ? static_cast<int>(std::min(t, 1000.0) / 10) : 0;
}

} // namespace

TEST(BootWatch, SettlesWhenThePictureIsSteady)
{
    struct Case {
        const char* name;
        Show show;
        double earliestMs, latestMs;
    };
    // The earliest time is the last real change plus the quiet the watch asks for, and the latest
    // leaves some room for its looks. In the chase, lamps 32 to 39 take turns of 100 ms, a pattern
    // that counts as steady because it repeats. The sweep lights lamps 0 to 124 once each, 160 ms
    // apiece, so nothing repeats until 20 s and a whole window must pass after it. With the boot
    // assistance, the verdict has to come within 100 ms of its end.
    const Case cases[] = {
        {"reels home, eleven lamps stay lit",
         {.reel = homing, .lamp = [](double t, int n) { return t > 500 && n < 11; }},
         1000 + BootWatch::kSettleQuietMs,
         9000},
        {"an attract chase that repeats every 800 ms",
         {.reel = homing,
          .lamp = [](double t, int n) { return n == 32 + static_cast<int>(t / 100) % 8 || n == 48; }},
         1000 + BootWatch::kSettleQuietMs,
         9000},
        {"no reels, a steady text and no lamps",
         {.display = [](double t) { return t > 300 ? std::uint64_t{77} : 0; }},
         BootWatch::kSettleQuietMs,
         7300},
        {"two texts in turn every second",
         {.lamp = [](double, int n) { return n == 3; },
          .display = [](double t) { return static_cast<std::uint64_t>(static_cast<int>(t / 1000) % 2 + 5); }},
         BootWatch::kSettleQuietMs,
         8000},
        {"a lamp test that sweeps for 20 s first",
         {.reel = homing,
          .lamp = [](double t, int n) { return t < 20000 ? n == static_cast<int>(t / 160) : n < 5; }},
         20000 + BootWatch::kWindowMs,
         28000},
        {"the boot assistance at work for 100 s",
         {.lamp = [](double, int n) { return n < 4; }, .assisting = [](double t) { return t < 100000; }},
         100000,
         100100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = watch(c.show);
        EXPECT_EQ(o.verdict, Verdict::Settled);
        EXPECT_GE(o.atMs, c.earliestMs);
        EXPECT_LE(o.atMs, c.latestMs);
    }
}

TEST(BootWatch, GivesUpAtTheLimits)
{
    struct Case {
        const char* name;
        Show show;
        Verdict verdict;
        double atMs;
    };
    // Each case withholds one thing needed to settle. The moving reels change by one position at
    // every look, and the wandering lamp comes round again only after 128 * 500 ms, which is 64 s.
    // Endless assistance gets the longer limit of its own. The video case has moving reels too, so
    // its verdict can come only from the display being up.
    const Case cases[] = {
        {"a machine that shows nothing", {}, Verdict::TimeLimit, BootWatch::kBootLimitMs},
        {"reels that never stop",
         {.reel = [](double t, int) { return static_cast<int>(t / 16); },
          .lamp = [](double, int n) { return n < 30; }},
         Verdict::TimeLimit,
         BootWatch::kBootLimitMs},
        {"lamps that never repeat",
         {.lamp = [](double t, int n) { return n == static_cast<int>(t / 500) % 128; }},
         Verdict::TimeLimit,
         BootWatch::kBootLimitMs},
        {"the boot assistance never done",
         {.lamp = [](double, int n) { return n < 4; }, .assisting = [](double) { return true; }},
         Verdict::TimeLimit,
         BootWatch::kAssistedBootLimitMs},
        {"a video display, up from the start",
         {.reel = [](double t, int) { return static_cast<int>(t / 16); },
          .video = [](double) { return true; }},
         Verdict::VideoUp,
         BootWatch::kVideoBootMs + BootWatch::kLookMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = watch(c.show);
        EXPECT_EQ(o.verdict, c.verdict);
        EXPECT_DOUBLE_EQ(o.atMs, c.atMs);
    }
}

TEST(BootWatch, MachineTimeIsFedInAnySlices)
{
    // Fed in slices of 1 ms, 7 ms or a whole second, the watch looks once per 16 ms of machine
    // time and stops feeding at its verdict.
    for (const double slice : {1.0, 7.0, 1000.0}) {
        SCOPED_TRACE(slice);
        // No machine calls are set, so the watch sees nothing to settle on and must run into its
        // time limit.
        BootWatch w;
        w.start();
        double fed = 0.0;
        // The second condition ends the loop if the watch never reaches a verdict.
        while (w.verdict() == Verdict::Booting && fed < 100000.0) {
            w.advance(slice);
            fed += slice;
        }
        EXPECT_EQ(w.verdict(), Verdict::TimeLimit);
        // Even a slice of 1000 ms that reaches past the limit leaves the clock exactly on it,
        // because the rest of the slice is dropped at the verdict.
        EXPECT_DOUBLE_EQ(w.machineMs, BootWatch::kBootLimitMs);
        EXPECT_EQ(w.looks, static_cast<std::int64_t>(BootWatch::kBootLimitMs / BootWatch::kLookMs));
        EXPECT_EQ(w.look(), Verdict::TimeLimit) << "done until the next start";
        // A new start has to clear both the verdict and the count of looks, or the next boot would
        // be over before its first look.
        w.start();
        EXPECT_EQ(w.verdict(), Verdict::Booting);
        EXPECT_EQ(w.looks, 0);
    }
}
