// The reel bank's motion after the coils: settling and bouncing, the layout's reel set-up and
// the motor-driven reels.
#include <algorithm>
#include <bit>

#include "devices/reels.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

namespace {

constexpr int32_t floatBits(float f)
{
    return std::bit_cast<int32_t>(f);
}

// Settle time of a reel when the bank bounces nothing.
constexpr int32_t kPlainSettle = 50000;
// Effect event of a stepper motor, and the first of the reels' effect slots.
constexpr int kStepperEvent = 21;
constexpr int kReelFxSlot = 32;

struct OptoWindow {
    int32_t start;
    int32_t end;
};
// Indexed by opto type 1 to 10, with entry 0 for any other type. A start above the end, as in 118
// to 2, is a window that runs through position 0.
constexpr OptoWindow kOptoWindows[] = {{6, 8},   {4, 6}, {1, 4},  {0, 4}, {6, 10}, {0, 2},
                                       {118, 2}, {2, 4}, {2, 14}, {4, 8}, {0, 7}};
constexpr OptoWindow kFixedWindow{4, 8};

int32_t wrap(int64_t value, int32_t steps)
{
    // The remainder of a negative value is negative in C++, so -3 over 96 steps needs the
    // correction to become 93.
    const int64_t m = value % steps;
    return static_cast<int32_t>(m < 0 ? m + steps : m);
}

} // namespace

const std::array<int32_t, 27> Z20Reels::kDefaultSettleTable = {
    75000, 75000, 75000, 7, 2, 3, floatBits(0.15f), floatBits(-0.2f),  floatBits(0.0f), 0, 0,
    20,    16,    0,     0, 0, 3, floatBits(0.2f),  floatBits(-0.25f), floatBits(0.0f), 0, 0,
    20,    16,    0,     0, 0,
};

int32_t Z20Reels::settleEntry(int index) const
{
    const int32_t* table = animTable ? animTable : kDefaultSettleTable.data();
    const int32_t len = animTable ? animTableLen : static_cast<int32_t>(kDefaultSettleTable.size());
    return index >= 0 && index < len ? table[index] : 0;
}

// Takes each reel through two stages: a moving reel that has not stepped for its settle time is
// stopped, then it may start a bounce whose frames are counted down one call at a time. The paired
// bits in active let idle reels be skipped.
bool Z20Reels::settleFrames(bool bounce)
{
    bool shown = false;
    const bool anim = bounce && hasAnimTable;
    for (int n = 0; n < kReels; ++n) {
        const uint32_t movingBit = 1u << (2 * n);
        const uint32_t bouncingBit = 1u << (2 * n + 1);
        if (!(active & (movingBit | bouncingBit)))
            continue;
        Reel& rl = r[static_cast<size_t>(n)];
        if (rl.moving) {
            const int32_t wait = anim ? settleEntry(rl.kind) : kPlainSettle;
            // Unsigned subtraction keeps the gap right when now wraps past its maximum.
            if (static_cast<int32_t>(now - rl.lastStep) > wait) {
                rl.moving = 0;
                active &= ~movingBit;
                soundStop |= rl.bit;
                // A bounce needs a profile and a long enough run: with the default table, a
                // profile no higher than 2 and a stepCount above 7.
                if (anim && rl.f88 != 0 && rl.f88 <= settleEntry(4) && settleEntry(3) < rl.stepCount) {
                    rl.animSel = rl.f88;
                    rl.animIdx = 0;
                    rl.animLeft = 1;
                    active |= bouncingBit;
                }
            }
        }
        if (rl.animLeft != 0 && --rl.animLeft == 0) {
            // Profile 1 has base 11, so in the default table its frame count is entry 5, its
            // offsets start at 6 and its durations at 11. It shows 0.15 for 20 ticks, -0.2 for 16,
            // then 0 with duration 0, which ends the bounce at rest.
            const int base = 11 * rl.animSel;
            if (rl.animIdx < settleEntry(base - 6)) {
                rl.bounce =
                    static_cast<float>(rl.dir) * std::bit_cast<float>(settleEntry(base - 5 + rl.animIdx));
                rl.animLeft = settleEntry(base + rl.animIdx);
                ++rl.animIdx;
                ++rl.bounceSeq;
                shown = true;
            } else {
                rl.animLeft = 0;
            }
        }
        if (rl.animLeft == 0)
            active &= ~bouncingBit;
    }
    return shown;
}

bool Z20Reels::settleTick(bool bounce)
{
    const bool shown = settleFrames(bounce);
    // No sound is played here, so stop requests are dropped unless a start is still pending.
    if (soundStart == 0)
        soundStop = 0;
    return shown;
}

bool Z20Reels::settleTickWithSounds(bool bounce, Z20CabinetEffects& fx)
{
    const bool shown = settleFrames(bounce);
    if (soundStart != 0 && fx.groupActive(Z20CabinetEffects::kReels)) {
        // Requests from unfitted reels are masked out, and the bits are cleared even when fx.sm is
        // null, so none pile up.
        const uint32_t start = soundStart & fittedMask;
        for (int k = 0; k < kReels && fx.sm; ++k)
            if ((start >> k) & 1)
                fx.sm->playEffect(kStepperEvent, kReelFxSlot + k);
        soundStart = 0;
    }
    // Runs after the starts, so a start and a stop raised by the same tick are played in that
    // order.
    if (soundStart == 0 && soundStop != 0) {
        const uint32_t stop = soundStop & fittedMask;
        for (int k = 0; k < kReels && fx.sm; ++k)
            if ((stop >> k) & 1)
                fx.sm->stopEffectSlot(kReelFxSlot + k);
        soundStop = 0;
    }
    return shown;
}

void Z20Reels::applyLayoutReels(const Z20ReelFit& fit, const Z20LayoutReel* records, int count,
                                const int32_t* positions)
{
    fittedMask = 0;
    fitted = 0;
    const int n = std::min({fit.reels, count, kReels});
    for (int i = 0; i < n && records; ++i) {
        const Z20LayoutReel& rec = records[i];
        if (!rec.present || rec.steps <= 0)
            continue;
        Reel& rl = r[static_cast<size_t>(i)];
        ++fitted;
        // updateOpto masks with fittedMask, so the reel's bit must be set before that call below.
        fittedMask |= 1u << i;
        rl.optoType = rec.type;
        rl.steps = rec.steps;
        rl.stops = rec.stops;
        if (rec.f20 >= 0)
            rl.f20 = rec.f20;
        rl.invert = rec.invert;
        rl.kind = rec.kind;
        rl.f88 = rec.f88;
        rl.offset = rl.kind == 3 ? 0 : fit.offset;
        const bool known = rec.type >= 1 && rec.type <= 10;
        const OptoWindow w = fit.fixedWindow ? kFixedWindow : kOptoWindows[known ? rec.type : 0];
        rl.optoStart = w.start;
        rl.optoEnd = w.end;
        if (positions && positions[i] >= 0) {
            const int32_t p = positions[i] % rl.steps;
            rl.pos = p;
            rl.phase = p & 7;
            // The drawn position runs against pos: with 96 steps, offset 7 and p 10 it is 7 - 10,
            // wrapped to 93.
            rl.dispPos = wrap(2 * int64_t{rl.steps} + rl.offset - p, rl.steps);
        }
        if (!optoFreeze)
            updateOpto(rl, i);
    }
}

bool Z20Reels::stepMotors(uint32_t stopMask, bool reverse)
{
    bool moved = false;
    for (int n = 0; n < 4; ++n) {
        Reel& rl = r[static_cast<size_t>(n)];
        if (stopMask & rl.bit)
            rl.emStop = 0;
        // A reel with more stops than steps has no symbol pitch to stop on: it stays put.
        if (rl.emStop || rl.steps <= 0 || rl.stops <= 0 || rl.steps / rl.stops == 0)
            continue;
        const int32_t pitch = rl.steps / rl.stops;
        rl.pos = wrap(int64_t{rl.pos} + (reverse ? -1 : 1), rl.steps);
        rl.dispPos = wrap(int64_t{rl.offset} + 2 * int64_t{rl.steps} - rl.pos, rl.steps);
        moved = true;
        const uint32_t lowBit = 1u << (2 * n);
        const uint32_t highBit = 1u << (2 * n + 1);
        const int32_t within = rl.pos % pitch;
        if (within == 0) {
            rl.emStop = 1;
            optos &= ~(lowBit | highBit);
        } else if (within >= 4 && within <= 6) {
            // With 100 steps and 10 stops the pitch is 10: the high bit is set 4 to 6 steps past
            // each symbol, and the low bit joins it only at 94 to 96, which marks one place per
            // turn.
            optos |= highBit;
            if (rl.pos >= rl.steps - 6 && rl.pos <= rl.steps - 4)
                optos |= lowBit;
        } else {
            optos &= ~(lowBit | highBit);
        }
    }
    return moved;
}
