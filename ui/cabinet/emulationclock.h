#pragma once
// The emulation clock of a cabinet: turns the wall time between two widget ticks into machine
// cycles (with the 250 ms cap, the audio trim and the carried fraction), runs the turbo boot in
// 16 ms slices under a 40 ms wall budget, and watches the boot until it settles. Free of Qt so
// that every rule can be driven by an injected clock; owned by value by its Cabinet.
#include <cstdint>
#include <functional>
#include <string>

class EmulationClock {
public:
    // What the clock asks of its machine; an empty entry is a machine without that answer.
    struct Machine {
        std::function<std::int32_t()> clockRate;
        std::function<void(std::int32_t)> run;
        std::function<int(int)> reelPosition;
        std::function<bool(int)> lampOn;
        std::function<bool()> bootAssistBusy;
        std::function<bool()> videoUp;
        // The watchdog's one reset of a boot that does not settle.
        std::function<void()> reset;
    };

    static constexpr std::int64_t kMaxTickNs = 250000000;
    static constexpr double kTurboSpeed = 12.0;
    static constexpr double kTurboSliceMs = 16.0;
    static constexpr double kTurboWallMs = 40.0;
    static constexpr double kSettleQuietMs = 4800.0;
    static constexpr double kBootLimitMs = 60000.0;
    static constexpr double kAssistedBootLimitMs = 240000.0;
    static constexpr double kVideoBootMs = 18000.0;

    Machine machine;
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
    bool reelsMoved = false;
    bool lampsSeen = false;

    std::int64_t lastTickNs = 0;
    double cycleCarry = 0.0;
    double turboBudgetMs = 0.0;
    double turboMachineMs = 0.0;
    std::int64_t turboSlices = 0;
    double quietMs = 0.0;
    std::int64_t tickCount = 0;
    int bootReelPositions[4] = {-1, -1, -1, -1};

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
    // After every turbo slice: ends the boot when reels and lamps have moved and the reels have
    // been quiet long enough, or gives up (after one reset when allowed).
    void checkBootSettled();
    // A load or reset: a fresh boot state read from the machine.
    void startBoot();
    // Play resumes after a hold: no time is owed for it.
    void restart(std::int64_t nowNs);
};
