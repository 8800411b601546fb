// The six-reel controller of the first-generation SCORPION2 board: half-stepped coil patterns.
#include "devices/reels.h"

#include <cstddef>

namespace {

// The coil patterns in phase order; a pattern's phase against the reel's position gives the move.
constexpr std::array<int, 8> kPhasePatterns = {1, 5, 4, 6, 2, 10, 8, 9};

int phaseChange(int row, int pattern)
{
    for (int q = 0; q < 8; ++q) {
        if (kPhasePatterns[static_cast<std::size_t>(q)] != pattern)
            continue;
        const int d = (q - row + 8) % 8;
        // Half a turn away is ambiguous; the wiring resolves it backwards on two phases.
        if (d == 4)
            return (row == 5 || row == 7) ? -4 : 4;
        return d < 4 ? d : d - 8;
    }
    return 0;
}

} // namespace

void jpmreels::reset()
{
    for (auto& r : reels) {
        r.pos = 0;
        r.steps_remaining = 0;
        r.inverted = false;
        r.present = false;
        r.pat = 0;
    }
    scaler = 0;
    optos = 0;
    speed = 0;
    changed.fill(false);
}

void jpmreels::stepReel(int pattern, int reel)
{
    if (reel < 0 || reel >= static_cast<int>(reels.size()))
        return;
    auto& r = reels[static_cast<std::size_t>(reel)];
    if (pattern == r.pat)
        return;
    const int steps = r.steps > 0 ? r.steps : 96;
    const int change = phaseChange(r.pos & 7, pattern);
    if (change != 0) {
        r.pos = ((r.pos + change) % steps + steps) % steps;
        changed[static_cast<std::size_t>(reel)] = true;
    }
    r.reelpos = ((r.adjust + steps - r.pos) % steps + steps) % steps;
    const bool outside = r.pos <= r.startopto || r.pos >= r.endopto;
    const uint8_t bit = static_cast<uint8_t>(1u << reel);
    // The opto is lit inside the window, and outside it on an inverted reel.
    if (outside == r.inverted)
        optos = static_cast<uint8_t>(optos | bit);
    else
        optos = static_cast<uint8_t>(optos & ~bit);
    r.pat = static_cast<uint8_t>(pattern);
}
