#pragma once
// Tells when a machine has finished its power-on start, by a rule that holds for any board: it
// looks at what a player sees (reels, lamps, displays) every 16 ms of machine time and calls the
// boot settled once something has shown, the reels have stood still for a while and the lamps and
// displays have fallen into a steady picture (unchanged, or repeating the same pattern) for two
// windows in a row. Free of Qt and of threads: whoever runs the machine feeds it machine time.
// Owned by value by the emulation clock, or by the window that runs the machine on a worker.
#include <cstdint>
#include <functional>
#include <vector>

class BootWatch {
public:
    // What the watch reads of the machine; an empty entry is a machine without that output.
    struct Machine {
        std::function<int(int)> reelPosition;
        std::function<bool(int)> lampOn;
        // A fingerprint of everything the text and digit displays show, 0 when they are blank.
        std::function<std::uint64_t()> displays;
        std::function<bool()> bootAssistBusy;
        std::function<bool()> videoUp;
    };

    enum class Verdict { Booting, Settled, VideoUp, TimeLimit };

    static constexpr double kLookMs = 16.0;
    // The reels stand still this long before the boot counts as settled.
    static constexpr double kSettleQuietMs = 4800.0;
    // Lamps and displays are summed up over windows of this length; two equal windows in a row
    // are a steady picture. Attract patterns that repeat within a window count as steady.
    static constexpr double kWindowMs = 2400.0;
    static constexpr double kBootLimitMs = 60000.0;
    static constexpr double kAssistedBootLimitMs = 240000.0;
    static constexpr double kVideoBootMs = 18000.0;
    static constexpr int kReels = 4;
    static constexpr int kLamps = 128;
    // Distinct display pictures a window remembers; more is a display that is still busy.
    static constexpr std::size_t kDisplayPictures = 32;

    Machine machine;

    double machineMs = 0.0; // machine time watched since the start
    std::int64_t looks = 0;
    bool reelsMoved = false;
    bool lampsSeen = false; // a lamp has been lit since the start
    bool textSeen = false;  // a display has shown something since the start
    double quietMs = 0.0;   // machine time since a reel last moved
    int steadyWindows = 0;  // windows in a row equal to the one before
    int reelPositions[kReels] = {-1, -1, -1, -1};

    // A fresh start: positions read from the machine, nothing seen yet.
    void start();
    // One look after kLookMs more of machine time. Once the verdict is not Booting the watch is
    // done until the next start.
    Verdict look();
    // Feeds machine time; looks once per kLookMs of it and stops at the first verdict.
    Verdict advance(double ms);
    Verdict verdict() const { return verdict_; }

private:
    struct Window {
        std::uint64_t anyLit[2] = {0, 0};
        std::uint64_t allLit[2] = {~0ull, ~0ull};
        std::vector<std::uint64_t> pictures; // sorted
        bool overflow = false;
        bool operator==(const Window& o) const;
    };
    void closeWindow();

    Window current_, previous_;
    bool havePrevious_ = false;
    double windowMs_ = 0.0;
    double owedMs_ = 0.0;
    Verdict verdict_ = Verdict::Booting;
};
