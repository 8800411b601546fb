#pragma once
// The emulation clock of a cabinet: turns the wall time between two widget ticks into machine
// cycles (with the 250 ms cap, the audio trim and the carried fraction), runs the turbo boot in
// 16 ms slices under a 40 ms wall budget, and watches the boot until it settles. Free of Qt so
// that every rule can be driven by an injected clock; owned by value by its Cabinet.
#include "ui/cabinet/bootwatch.h"

#include <cstdint>
#include <functional>
#include <string>

class EmulationClock {
public:
    // What the clock asks of its machine; an empty entry is a machine without that answer.
    struct Machine {
        std::function<std::int32_t()> clockRate;
        std::function<void(std::int32_t)> run;
        // The watchdog's one reset of a boot that does not settle.
        std::function<void()> reset;
    };

    static constexpr std::int64_t kMaxTickNs = 250000000;
    static constexpr double kTurboSpeed = 12.0;
    static constexpr double kTurboSliceMs = 16.0;
    static constexpr double kTurboWallMs = 40.0;

    Machine machine;
    // The boot's settling rule; it reads the machine through its own entries.
    BootWatch boot;
    // Wall time in nanoseconds for the turbo budget (a monotonic clock; tests inject their own).
    std::function<std::int64_t()> wallNs;
    // Milliseconds of sound the audio output holds, or below 0 when it has no figure.
    std::function<int()> audioQueuedMs;
    // Called with the reason when a turbo boot ends ("settled", "time limit", "video display up").
    std::function<void(const std::string&)> bootSettledHook;
    // In the deterministic mode, before the tick is counted: the scripted save and pictures of
    // that tick; true when they ended the run (the tick then runs nothing).
    std::function<bool()> deterministicHook;

    double speed = 1.0;
    bool turbo = false;
    bool held = false;
    bool deterministic = false;
    // A machine run by someone else: its worker thread (a bound machine) or the link clock.
    bool runElsewhere = false;
    bool bootResetAllowed = false;
    bool bootResetUsed = false;
    bool booted = false;
    bool turboSinceLoad = false;

    std::int64_t lastTickNs = 0;
    double cycleCarry = 0.0;
    double turboBudgetMs = 0.0;
    double turboMachineMs = 0.0;
    std::int64_t turboSlices = 0;
    std::int64_t tickCount = 0;
    // Counts the boots started (loads and resets), so that a watch kept elsewhere knows to start
    // over.
    std::uint64_t bootGeneration = 0;

    struct Tick {
        bool skipped = false; // held: the time was thrown away
        bool ended = false;   // the deterministic hook ended the run
        std::int64_t elapsedMs = 0;
        std::int32_t cycles = 0; // cycles owed by the wall time (10 ms worth when deterministic)
        bool ran = false;        // a normal slice ran
        int turboSlicesRun = 0;
    };

    // One tick at the wall reading nowNs (any monotonic origin).
    Tick tick(std::int64_t nowNs);
    // The factor applied to the wall-time cycles: 1 + 0.005 x, x = (60 - queued) / 60 in -1..1,
    // when the machine runs at plain real time on this thread with a queue figure; else 1.
    double audioTrim() const;
    void setTurbo(bool on);
    // After every turbo slice: one look of the boot watch, and what its verdict asks.
    void checkBootSettled();
    // Ends the boot on a settled verdict, or gives up on the time limit (after one reset when
    // allowed); nothing while the machine is still booting.
    void applyBootVerdict(BootWatch::Verdict verdict);
    // A load: a fresh boot state read from the machine.
    void startBoot();
    // A reset: the same, but the watchdog's one reset stays used.
    void restartBoot();
    // Play resumes after a hold: no time is owed for it.
    void restart(std::int64_t nowNs);
};
