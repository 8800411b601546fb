/*
 * Stores the new flag before any lamp is re-queued, and returns early when the flag already
 * matches.
 */
#include <algorithm>

#include "devices/lamps.h"

bool Z20Lamps::showLevels(int count, bool shown)
{
    const uint8_t want = shown ? 1 : 0;
    if (levels == want)
        return false;
    levels = want;
    const int n = std::clamp(count, 0, static_cast<int>(kLamps));
    for (int i = 0; i < n; ++i)
        notifyLamp(i);
    return true;
}
