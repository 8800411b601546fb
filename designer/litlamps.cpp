/*
 * Asks each known lamp number whether it is lit and returns those that are, in ascending order,
 * keeping the long search for extra numbers in a cache that lasts until forget() clears it.
 */
#include "designer/litlamps.h"

namespace placement {

const std::vector<int>& LitLamps::extraLamps()
{
    if (!extraKnown) {
        extra.clear();
        if (extraExists)
            for (int lamp = kPlainLamps; lamp <= kLastExtra; ++lamp)
                if (extraExists(lamp))
                    extra.push_back(lamp);
        // Set even when nothing was found, so an empty result is not searched again.
        extraKnown = true;
    }
    return extra;
}

void LitLamps::forget()
{
    extra.clear();
    extraKnown = false;
}

std::vector<int> LitLamps::litNow()
{
    std::vector<int> lit;
    auto isLit = [this](int lamp) {
        if (level && level(lamp) > 0)
            return true;
        uint32_t value = 0;
        return reelLamp && reelLamp(lamp, value) && value != 0;
    };
    for (int lamp = 0; lamp < kPlainLamps; ++lamp)
        if (isLit(lamp))
            lit.push_back(lamp);
    for (int lamp : extraLamps())
        if (isLit(lamp))
            lit.push_back(lamp);
    return lit;
}

} // namespace placement
