#include "drivers/powerfail.h"

#include "base/tsystem.h"

bool runPowerFail(TSystem& driver, int32_t clockHz, const std::function<void()>& holdMains,
                  const std::function<void()>& step)
{
    const uint64_t due = static_cast<uint64_t>(clockHz) * kPowerFailHoldUpMs / 1000;
    uint64_t done = 0;
    // Every instruction takes at least one cycle: more steps than cycles means the board has
    // stopped counting, and running on would never end.
    for (uint64_t steps = 0; done < due; ++steps) {
        if (steps > due)
            return false;
        if (holdMains)
            holdMains();
        const uint32_t before = driver.Total_cycles;
        step();
        done += static_cast<uint32_t>(driver.Total_cycles - before);
    }
    return true;
}
