/*
 * Turns coil patterns into reel positions. A driver's write is split into nibbles or two-bit
 * codes, and step looks up the movement from the reel's phase and the pattern, then keeps pos,
 * phase, dispPos and the opto bits in agreement. It also records moving, lastStep and the sound
 * requests, from which the settling code later stops the reel, so now must be kept up to date by
 * the owner. The opto windows have to be configured before the opto bits mean anything.
 */
#include "devices/reels.h"

#include "base/diagswitch.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Steps to move for a coil pattern (column) seen in a coil phase (row).
constexpr int8_t kStepTable[8][16] = {
    {0, 0, 2, 1, 0, 0, 3, 0, -2, -1, 0, 0, -3, 0, 0, 0}, {0, -1, 1, 0, 3, 0, 2, 0, -3, -2, 0, 0, 0, 0, 0, 0},
    {0, -2, 0, -1, 2, 0, 1, 0, 0, -3, 0, 0, 3, 0, 0, 0}, {0, -3, -1, -2, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0},
    {0, 0, -2, -3, 0, 0, -1, 0, 2, 3, 0, 0, 1, 0, 0, 0}, {0, 3, -3, 0, -1, 0, -2, 0, 1, 2, 0, 0, 0, 0, 0, 0},
    {0, 2, 0, 3, -2, 0, -3, 0, 0, 1, 0, 0, -1, 0, 0, 0}, {0, 1, 3, 2, -3, 0, 0, 0, -1, 0, 0, 0, -2, 0, 0, 0},
};

// Boards that wire coil lines 1 and 2 the other way round.
constexpr uint8_t kSwapMiddleLines[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

int32_t wrap(int64_t value, int32_t steps)
{
    int64_t m = value % steps;
    return static_cast<int32_t>(m < 0 ? m + steps : m);
}

uint32_t reelLogMask()
{
    static const uint32_t mask = [] {
        const auto v = vorn::environmentText("REEL_LOG");
        return v ? static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 10)) : 0u;
    }();
    return mask;
}

} // namespace

Z20Reels::Z20Reels()
{
    for (int i = 0; i < kReels; ++i) {
        r[i].index = i;
        r[i].bit = 1u << i;
    }
}

// Steps, positions and opto windows keep their values; emStop at 1 leaves motor-driven reels held
// until they are released.
void Z20Reels::resetSetup()
{
    optos = 0;
    optosInv = 255;
    fittedMask = 255;
    fitted = 0;
    for (Reel& reel : r) {
        reel.scale = 1;
        reel.invert = 0;
        reel.emStop = 1;
        reel.lastLatch = 0;
        reel.f88 = 0;
        reel.dir = 0;
        reel.kind = 0;
    }
}

void Z20Reels::updateOpto(Reel& reel, int index)
{
    // Equal bounds mean no window, and the bit stays as it was.
    if (index < 0 || index > 31 || reel.optoStart == reel.optoEnd) {
        return;
    }
    uint32_t bit = 1u << index;
    // Both bounds are exclusive: 4 to 8 covers 5, 6 and 7, while 93 to 2 on 96 steps wraps and
    // covers 94, 95, 0 and 1.
    bool inside = reel.optoStart < reel.optoEnd ? (reel.pos > reel.optoStart && reel.pos < reel.optoEnd)
                                                : (reel.pos > reel.optoStart || reel.pos < reel.optoEnd);
    if (inside != (reel.invert != 0)) {
        optos |= bit;
    } else {
        optos &= ~bit;
    }
    optos &= fittedMask;
    optosInv = ~optos;
}

bool Z20Reels::step(int reel, int pattern)
{
    if (reel < 0 || reel >= kReels) {
        return false;
    }
    Reel& rl = r[reel];
    uint8_t coils = static_cast<uint8_t>(pattern & 0x0F);
    if ((reelLogMask() >> reel) & 1u) {
        if (coils != rl.lastLatch) {
            std::fprintf(stderr, "[reel %d pat %X last %X pos %d optos %02X]\n", reel, coils, rl.lastLatch,
                         rl.pos, optos);
        }
    }
    uint8_t last = rl.lastLatch & 0x0F;
    // An empty, repeated or complementary pattern is dropped without replacing lastLatch, so the
    // next one is still compared with the last accepted pattern.
    if (coils == 0 || coils == last || coils == (~last & 0x0F)) {
        return false;
    }
    // In phase 0 pattern 3 moves one step on; in phase 1, where that leaves the reel, the same
    // pattern gives 0.
    int delta = kStepTable[rl.phase & 7][coils];
    if (delta == 0) {
        rl.lastLatch = coils;
        return false;
    }
    if (rl.moving) {
        // The first step sets stepCount to 0, so the fourth of a run asks for the sound, once, and
        // shorter nudges stay silent.
        if (++rl.stepCount == 3) {
            soundStart |= rl.bit;
        }
    } else {
        rl.moving = 1;
        active |= 1u << (2 * reel);
        rl.stepCount = 0;
    }
    int32_t steps = rl.turnSteps();
    rl.pos = wrap(int64_t{rl.pos} + delta, steps);
    rl.phase = rl.pos & 7;
    rl.dispPos = wrap(int64_t{rl.offset} + 2 * int64_t{steps} - rl.pos, steps);
    if (!optoFreeze) {
        updateOpto(rl, rl.index);
    }
    // dir follows dispPos, which runs against pos, and gives the bounce its sign.
    rl.dir = delta > 0 ? -1 : 1;
    rl.lastStep = now;
    rl.lastLatch = coils;
    return true;
}

bool Z20Reels::writeTwoBit(int byte)
{
    static constexpr int kPattern[4] = {3, 9, 6, 12};
    bool moved = false;
    for (int n = 0; n < 4; ++n) {
        // The codes are read from the low end: 0xE4 gives reels 0 to 3 the patterns 3, 9, 6 and
        // 12. With |= step runs for each reel even after one has moved.
        moved |= step(n, kPattern[(byte >> (2 * n)) & 3]);
    }
    return moved;
}

bool Z20Reels::stepAlternating(int reel, int pattern)
{
    if (reel < 0 || reel >= kReels) {
        return false;
    }
    Reel& rl = r[reel];
    bool moved = false;
    if (pattern != rl.lastLatch && (pattern == 6 || pattern == 9)) {
        // Pattern 9 belongs to odd positions and 6 to even ones, so the reel moves one step
        // forward only when the parity differs: from 4, pattern 9 leads to 5 and pattern 6 does
        // nothing.
        if ((pattern & 1) != (rl.pos & 1)) {
            int32_t steps = rl.turnSteps();
            rl.pos = wrap(int64_t{rl.pos} + 1, steps);
            rl.dispPos = wrap(2 * int64_t{steps} - rl.pos, steps);
            moved = true;
        }
    }
    rl.lastLatch = static_cast<uint8_t>(pattern);
    uint32_t bit = 1u << reel;
    // The opto here is position 0 alone; the window and invert play no part.
    if (rl.pos == 0) {
        optos |= bit;
    } else {
        optos &= ~bit;
    }
    optosInv = ~optos;
    return moved;
}

bool Z20Reels::writePair(int byte, int firstReel)
{
    bool moved = false;
    for (int k = 0; k < 2; ++k) {
        int64_t reel = int64_t{firstReel} + k;
        if (reel < 0 || reel >= kReels) {
            continue;
        }
        int nibble = (byte >> (4 * k)) & 0x0F;
        if (r[reel].kind == 3) {
            moved |= stepAlternating(static_cast<int>(reel), nibble);
        } else {
            moved |= step(static_cast<int>(reel), kSwapMiddleLines[nibble]);
        }
    }
    return moved;
}

void Z20Reels::placeReel(int reel, int position)
{
    if (reel < 0 || reel >= kReels) {
        return;
    }
    Reel& rl = r[reel];
    int32_t steps = rl.turnSteps();
    // Negative or oversized positions are accepted: -1 on 96 steps becomes 95.
    rl.pos = wrap(position, steps);
    rl.phase = rl.pos & 7;
    rl.dispPos = wrap(int64_t{rl.offset} + 2 * int64_t{steps} - rl.pos, steps);
    // Unlike a step, this updates the opto even under optoFreeze.
    updateOpto(rl, rl.index);
}

namespace {

struct Window {
    int type;
    int start;
    int end;
};

template <size_t N> bool pick(const Window (&table)[N], int type, int& start, int& end)
{
    for (const Window& w : table) {
        if (w.type == type) {
            start = w.start;
            end = w.end;
            return true;
        }
    }
    return false;
}

constexpr Window kMpu3[] = {{1, 4, 6}, {2, 6, 8}, {3, 8, 10}, {4, 10, 12}};
constexpr Window kMpu4[] = {{1, 4, 12}, {2, 92, 3}, {3, 93, 2}, {4, 95, 1}, {5, 0, 5}, {6, 94, 2}};
constexpr Window kImpact[] = {{1, 4, 8}};
constexpr Window kM1ab[] = {{0, 0, 2}, {1, 2, 4}, {2, 4, 6}, {3, 0, 4}, {4, 6, 10}};
constexpr Window kPhoenix[] = {{1, 95, 1}, {2, 3, 5}, {3, 1, 3}, {4, 5, 7}};
constexpr Window kOther[] = {{1, 4, 6},   {2, 1, 4}, {3, 0, 4},  {4, 6, 10}, {5, 0, 2},
                             {6, 118, 2}, {7, 2, 4}, {8, 2, 14}, {9, 4, 8},  {10, 0, 7}};

} // namespace

void configureReelType(int platform, Z20Reels::Reel& reel)
{
    int start = 0, end = 0;
    int type = reel.optoType;
    switch (platform) {
    case 1: // MPU3
        if (!pick(kMpu3, type, start, end)) {
            start = 4, end = 8;
        }
        break;
    case 24: // MPU2
        start = 4, end = 8;
        break;
    case 2:  // MPU4
    case 32: // MPU4PLASMA
        if (!pick(kMpu4, type, start, end)) {
            start = 92, end = 4;
        }
        break;
    case 3: // IMPACT
        if (!pick(kImpact, type, start, end)) {
            start = 6, end = 8;
        }
        break;
    case 4: // M1AB
        if (!pick(kM1ab, type, start, end)) {
            // An unlisted type keeps the reel's present window, where the other tables have a
            // fallback.
            return;
        }
        break;
    case 25: // IGTS+
    case 29: // IGTS2000
        // Equal bounds make updateOpto leave these reels' bits alone.
        start = 0, end = 0;
        break;
    case 39: // PHOENIX
    case 47: // PHOENIX2
        if (!pick(kPhoenix, type, start, end)) {
            start = 94, end = 2;
        }
        break;
    default:
        if (!pick(kOther, type, start, end)) {
            start = 6, end = 8;
        }
        break;
    }
    reel.optoStart = start;
    reel.optoEnd = end;
    // Called for its effect on steps, which becomes 96 when it was 0 or less.
    reel.turnSteps();
}

bool Z20Reels::driveWord(uint16_t value)
{
    bool moved = false;
    for (int i = 0; i < 4; ++i)
        moved |= step(i, kCoilSwap[(value >> (4 * i)) & 15]);
    return moved;
}

bool Z20Reels::driveLong(uint32_t value)
{
    bool moved = false;
    for (int i = 0; i < 8; ++i)
        moved |= step(i, kCoilSwap[(value >> (4 * i)) & 15]);
    return moved;
}
