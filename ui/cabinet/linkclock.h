#pragma once
// The 1 ms clock of linked play: turns the wall time between two ticks into machine cycles for the
// lock-step run of the linked machines, with at most 50 ms owed however long the gap was, and the
// process-wide run statistics the link log reads. Free of Qt so that the arithmetic can be driven
// by an injected clock; owned by value by its Cabinet.
#include <cstdint>

class LinkClock {
public:
    static constexpr std::int64_t kIntervalMs = 1;
    static constexpr std::int64_t kMaxGapNs = 50000000;

    std::int64_t lastTickNs = 0;
    double carry = 0.0;

    // A fresh start at nowNs: nothing owed, no fraction carried.
    void restart(std::int64_t nowNs)
    {
        lastTickNs = nowNs;
        carry = 0.0;
    }
    // One tick at nowNs: the whole cycles owed at rate (cycles per second) and speed, the fraction
    // carried to the next tick. A machine that does not run now drops the carry and gets 0.
    std::int32_t tick(std::int64_t nowNs, std::int32_t rate, double speed, bool running);
};

// Run statistics shared by the Cabinet's clocks and read (and partly reset) by the link log.
struct LinkRunStats {
    std::int64_t runs = 0;
    double longestGapMs = 0.0;
    double longestPaintMs = 0.0;
    // Microseconds since the epoch of the very first run; never reset. 0 until then.
    long long firstRunUs = 0;
    // Monotonic nanoseconds of the previous run, -1 before the first.
    std::int64_t previousRunNs = -1;
};
LinkRunStats& linkRunStats();
// One machine run at monotonic time nowNs; the first run is stamped with the wall time.
void noteLinkClockTick(std::int64_t nowNs);
