// The PLUTO6 FPGA's I/O functions: the input word with what the board's simulations feed back
// into it, the lamp matrix and LED digits, the direct outputs' reel drives and the meter lines.
#include "drivers/tpluto6.h"

#include "base/diagswitch.h"

#include <algorithm>
#include <cstdio>

namespace {

const vorn::DiagSwitch kP6MeterLog("SEC_LOG", vorn::EnvMeaning::Set);

// Coil phase of a reel pattern; -1 for a pattern that is no phase.
constexpr int8_t kP6ReelPhase[16] = {-1, 0, 2, 1, 4, -1, 3, -1, 6, 7, -1, -1, 5, -1, -1, -1};

} // namespace

// Begins with the switch inputs ANDed with wireIn and then applies each simulated source in turn.
// The reflexSec and astraMeterFitted steps replace their bit in both directions; every other step
// can only clear bits, so a line that one source holds low is not raised by those.
uint32_t PLUTO6::inputWord() const
{
    uint32_t w = inputs & wireIn;
    // Reels 0 to 5 use bits 24 to 29. The bit drops when the opto state differs from
    // optoActiveHigh: with that flag false a seen tab reads 0, with it true a missing one does.
    for (int i = 0; i < reelsFitted && i < 6; ++i) {
        const bool o = (reels.optos >> i) & 1;
        if (o != optoActiveHigh)
            w &= ~(1u << (24 + i));
    }
    // One reply line from the meter unit, brought to bit 12, 30, 1 or 11 depending on the wiring
    // fitted. reflexSec takes precedence over secFitted.
    const uint8_t out = secUnit.dataOut;
    if (reflexSec)
        w = (w & ~(1u << 12)) | (out ? 1u << 12 : 0u);
    else if (secFitted && !out)
        w &= ~(1u << 30);
    if (gamesoftSec && !out)
        w &= ~(1u << 1);
    if (astraMeterFitted)
        w = (w & ~(1u << 11)) | (out ? 1u << 11 : 0u);
    // The coin pulse is low from pulseHopperNext for pulseHopperWidthMs. timerStep() moves
    // pulseHopperNext on only after that window has passed, so the two tests must use the same
    // width.
    if (pulseHopperSense >= 0 && pulseHopperSense < 32 && pulseHopperRunning && pulseHopperCoins != 0 &&
        pulseHopperNext <= cycles64 &&
        cycles64 < pulseHopperNext + uint64_t{kCyclesPerMs} * pulseHopperWidthMs)
        w &= ~(1u << pulseHopperSense);
    // Low at the start of each ticket's travel, and also at rest while ticketTravel is 0. A notch
    // length of zero or less never pulls the line down.
    if (ticketNotchLine >= 0 && ticketNotchLine < 32 &&
        ticketTravel < uint64_t{kCyclesPerMs} * static_cast<uint32_t>(std::max(0, ticketNotchMs)))
        w &= ~(1u << ticketNotchLine);
    // The end time is tested here as well as the mask, so a pulse ends on its exact cycle even
    // before timerStep() has cleared its mask bit.
    for (int i = 0; i < 32; ++i)
        if ((linePulseMask >> i & 1) && cycles64 < linePulseEnd[static_cast<size_t>(i)])
            w &= ~(1u << i);
    for (const Pluto6Loopback& l : inputLoopbacks)
        if (l.output >= 0 && l.output < 64 && outputOn(l.output))
            w &= ~l.mask;
    return w;
}

// Copies the lamp data registers into the column given by the low four bits of v, then refreshes
// the 32 lamps and the LED digits wired to that column.
void PLUTO6::latchLampColumn(uint8_t v)
{
    const int c = v & 15;
    // Eight big-endian longwords are ORed together, so a bit set in any of them lights its lamp.
    // Column 3, bit 5 becomes lamp 101.
    uint32_t word = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t at = kFpgaLampData + 4 * i;
        word |= static_cast<uint32_t>(fpga[at]) << 24 | static_cast<uint32_t>(fpga[at + 1]) << 16 |
                static_cast<uint32_t>(fpga[at + 2]) << 8 | fpga[at + 3];
    }
    mpxLatch[static_cast<size_t>(c)] = word;
    for (int b = 0; b < 32; ++b)
        lampDisp.setLamp(32 * c + b, (word >> b) & 1);
    // segMap holds pairs of column and byte number: a byte number of 2 takes bits 16 to 23. An odd
    // last entry is ignored, and kDigits bounds the writes to the digit array.
    const size_t pairs = std::min<size_t>(segMap.size() / 2, kDigits);
    for (size_t i = 0; i < pairs; ++i)
        if (segMap[2 * i] == c)
            ledDisp.digits[i] = static_cast<uint8_t>(word >> ((8 * segMap[2 * i + 1]) & 31));
}

void PLUTO6::configureReels()
{
    reels = Z20Reels();
    reels.fittedMask = 0;
    reels.fitted = 0;
    for (int i = 0; i < 6; ++i) {
        Z20Reels::Reel& r = reels.r[static_cast<size_t>(i)];
        // A length of zero or less means the usual 96 half-steps.
        const int32_t halfSteps =
            reelHalfSteps[static_cast<size_t>(i)] > 0 ? reelHalfSteps[static_cast<size_t>(i)] : 96;
        if (i >= reelsFitted)
            continue;
        reels.fittedMask |= 1u << i;
        ++reels.fitted;
        r.steps = halfSteps;
        r.optoStart = 6;
        r.optoEnd = 8;
        if (!reels.optoFreeze)
            reels.updateOpto(r, i);
    }
    // The second pass replaces the 6 to 8 window set above: map 4 has its own, and a configured
    // optoWinStart overrides both. The opto is worked out again because its window may have moved.
    for (int i = 0; i < reelsFitted && i < 6; ++i) {
        Z20Reels::Reel& r = reels.r[static_cast<size_t>(i)];
        if (fpgaMap == 4) {
            r.optoStart = 90;
            r.optoEnd = 96;
            optoActiveHigh = true;
        }
        if (optoWinStart >= 0) {
            r.optoStart = optoWinStart;
            r.optoEnd = optoWinEnd;
        }
        if (!reels.optoFreeze)
            reels.updateOpto(r, i);
    }
}

// Swaps bits 0 and 3 of the nibble to get the coil pattern: nibble 1 becomes pattern 8, phase 6,
// and nibble 8 becomes pattern 1, phase 0.
void PLUTO6::driveReel(int reel, int nibble)
{
    const int x = nibble & 15;
    const int p = ((x & 1) << 3) | ((x >> 3) & 1) | (x & 6);
    Z20Reels::Reel& r = reels.r[static_cast<size_t>(reel)];
    reels.now = static_cast<uint32_t>(cycles64);
    // Single-coil patterns have even phases, so the test below can only match when the reel stands
    // on an odd one. Going up from phase 1, pattern 2 is phase 2, one ahead, and is ignored; going
    // down from phase 3 the same pattern gives 7 and is ignored too.
    const bool single = p == 1 || p == 2 || p == 4 || p == 8;
    if (single && r.dir != 0) {
        const int ahead = (kP6ReelPhase[p] - r.phase) & 7;
        // The coil one half-step ahead of a reel still moving on would pull it back a step.
        if ((r.dir == 1 && ahead == 1) || (r.dir == -1 && ahead == 7))
            return;
    }
    reels.step(reel, p);
}

// Holds an input line low for ms from now. A second call replaces the end time instead of adding
// to it, and a negative length counts as zero.
void PLUTO6::pulseLine(int line, int ms)
{
    if (line < 0 || line > 31)
        return;
    linePulseEnd[static_cast<size_t>(line)] =
        cycles64 + uint64_t{kCyclesPerMs} * static_cast<uint32_t>(std::max(0, ms));
    linePulseMask |= 1u << line;
}

// Whole tickets plus the part of the next one: three out and half a pitch travelled gives 3.5. A
// pitch of zero or less would divide by zero, so only the count is returned.
double PLUTO6::ticketProgress() const
{
    if (ticketPitchMs <= 0)
        return ticketsOut;
    const double part = static_cast<double>(ticketTravel) / (double{kCyclesPerMs} * ticketPitchMs);
    return ticketsOut + std::min(1.0, part);
}

// Only the ticket travel uses d; pulses and hopper compare against the absolute cycles64.
void PLUTO6::timerStep(uint32_t d)
{
    for (int i = 0; i < 32; ++i)
        if ((linePulseMask >> i & 1) && linePulseEnd[static_cast<size_t>(i)] <= cycles64)
            linePulseMask &= ~(1u << i);
    if (pulseHopperOut >= 0) {
        if (pulseHopperOut < 64 && outputOn(pulseHopperOut)) {
            const uint64_t period =
                uint64_t{kCyclesPerMs} * static_cast<uint32_t>(std::max(0, pulseHopperPeriodMs));
            if (pulseHopperRunning) {
                // A coin counts at the end of its pulse, at most one per call. The next time is
                // derived from the previous one, not from now, so the step size causes no drift.
                // Switching the output off before then loses the coin, and a restart waits a full
                // period.
                if (cycles64 >= pulseHopperNext + uint64_t{kCyclesPerMs} * static_cast<uint32_t>(std::max(
                                                                               0, pulseHopperWidthMs))) {
                    // A negative coin count is an unlimited supply; zero pays nothing, though the
                    // timing runs on.
                    if (pulseHopperCoins != 0) {
                        ++pulseHopperPaid;
                        if (pulseHopperCoins > 0)
                            --pulseHopperCoins;
                    }
                    pulseHopperNext += period;
                }
            } else {
                pulseHopperRunning = true;
                pulseHopperNext = cycles64 + period;
            }
        } else {
            pulseHopperRunning = false;
        }
    }
    // A negative ticketPowerOut means there is no separate power output to check.
    if (ticketMotorOut >= 0 && ticketMotorOut < 64 && outputOn(ticketMotorOut) &&
        (ticketPowerOut < 0 || outputOn(ticketPowerOut))) {
        ticketTravel += d;
        const uint64_t pitch = uint64_t{kCyclesPerMs} * static_cast<uint32_t>(std::max(0, ticketPitchMs));
        if (ticketTravel >= pitch) {
            if (ticketStock != 0) {
                ++ticketsOut;
                // Subtracting the pitch carries the excess travel into the next ticket. With no
                // stock the travel is held at one pitch, so a ticket comes out as soon as stock is
                // added.
                ticketTravel -= pitch;
                if (ticketStock > 0)
                    --ticketStock;
            } else {
                ticketTravel = pitch;
            }
        }
    }
}

// Called with the register just written; it passes new line levels to the meter unit only if that
// register belongs to the fitted wiring. In each wiring dataIn is set before clockIn(), which is
// given only the clock level and the time.
void PLUTO6::meterWiring(uint32_t r)
{
    const auto t = static_cast<int32_t>(static_cast<uint32_t>(cycles64));
    // The unit's enable line: enabling clears its reply line, disabling holds it in reset.
    auto enableLine = [this](bool on) {
        if (on && !secUnit.enabled) {
            secUnit.enabled = 1;
            secUnit.dataOut = 0;
            if (kP6MeterLog.on())
                std::fputs("[SEC enabled]\n", stderr);
        } else if (!on && secUnit.enabled) {
            secUnit.enabled = 0;
            secUnit.dataOut = 1;
            secUnit.reset(secUnit.clk);
        }
    };
    // A write to any byte of the longword counts, but the levels come from 0x1807, inverted: 0x00
    // enables the unit with data and clock high, 0x08 disables it.
    if (astraMeterFitted && r >= 0x1804 && r <= 0x1807) {
        const uint8_t h = fpga[0x1807];
        enableLine(!(h & 8));
        secUnit.dataIn = !(h & 4);
        secUnit.clockIn(!(h & 0x10), t);
    }
    if (gamesoftSec && r >= 0x1903 && r <= 0x1905)
        serial.pluto6SecLines();
    if (reflexSec && r == 0x1803) {
        const uint8_t h = fpga[0x1803];
        enableLine(!(h & 0x40));
        secUnit.dataIn = !(h & 0x20);
        secUnit.clockIn(!(h & 0x10), t);
    }
    // Here each line has a whole register, and zero means high. This wiring drives no enable line.
    if (secFitted && !reflexSec && (r == 0x1903 || r == 0x1904)) {
        secUnit.dataIn = fpga[0x1904] == 0;
        secUnit.clockIn(fpga[0x1903] == 0, t);
    }
}
