/*
 * Works out how many cycles the linked machines owe for each tick, and keeps one process-wide
 * record of when runs happened and how far apart they were.
 */
#include "ui/cabinet/linkclock.h"

#include <algorithm>
#include <chrono>

std::int32_t LinkClock::tick(std::int64_t nowNs, std::int32_t rate, double speed, bool running)
{
    const std::int64_t dt = std::max<std::int64_t>(0, nowNs - lastTickNs);
    lastTickNs = nowNs;
    if (!running) {
        carry = 0.0;
        return 0;
    }
    // At 1 MHz and speed 1 an 80 ms gap counts as 50 ms, so 50000 cycles plus the carry are owed.
    const double cycles =
        static_cast<double>(rate) / 1e9 * static_cast<double>(std::min(dt, kMaxGapNs)) * speed + carry;
    const auto n = static_cast<std::int32_t>(cycles);
    if (n <= 0) {
        // Less than a cycle owed: the time is kept for the next tick rather than lost.
        carry = cycles > 0.0 ? cycles : 0.0;
        return 0;
    }
    carry = cycles - n;
    return n;
}

LinkRunStats& linkRunStats()
{
    static LinkRunStats stats;
    return stats;
}

void noteLinkClockTick(std::int64_t nowNs)
{
    LinkRunStats& s = linkRunStats();
    if (s.firstRunUs == 0)
        s.firstRunUs = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The first run has no predecessor (-1), so it sets no gap.
    if (s.previousRunNs >= 0)
        s.longestGapMs = std::max(s.longestGapMs, static_cast<double>(nowNs - s.previousRunNs) / 1e6);
    s.previousRunNs = nowNs;
    ++s.runs;
}
