/*
 * Runs three count-down timers that can be chained. A count passes the sample window, the gate
 * and, for the third timer, an optional divide-by-eight, then decrements the counter or times out,
 * which reloads it and normally raises a status flag and changes the output. A changed output goes
 * through propagate, which may set another timer's gate or count it, so one pulse can run through
 * several timers. Bit 7 of status is derived from the flags and irqEnable and has to follow a
 * change to either.
 */
#include "devices/ptm6840.h"

namespace {

// Timers chained in a loop by a driver must not recurse without end.
constexpr int kMaxChainDepth = 4;

// Bit 0 differs by timer: it holds all timers in the first one's register, selects the target of
// register 0 in the second's, and divides by eight in the third's.
constexpr int32_t kCrReset = 0x01;       // CR1: all timers held
constexpr int32_t kCrInternalClk = 0x02; // count processor cycles
constexpr int32_t kCrDual8 = 0x04;
constexpr int32_t kCrCompare = 0x08; // frequency/pulse-width comparison modes
constexpr int32_t kCrNoLatchInit = 0x10;
constexpr int32_t kCrSingleShot = 0x20;
constexpr int32_t kCrIrqEnable = 0x40;
constexpr int32_t kCrOutput = 0x80;

} // namespace

Z20Ptm6840::Z20Ptm6840()
{
    for (int i = 0; i < 3; ++i) {
        t[i].mask = 1 << i;
        t[i].index = i;
    }
}

void Z20Ptm6840::reset(int32_t rate)
{
    for (int i = 0; i < 3; ++i) {
        Timer& tm = t[i];
        tm.counter = 0xFFFF;
        tm.latch = 0xFFFF;
        tm.out = 0;
        tm.oneShotDone = 0;
        tm.gate = 0;
        tm.fallEdge = 0;
        tm.cr = 0;
        tm.mask = 1 << i;
        tm.index = i;
    }
    t[0].cr = kCrReset;
    irqEnable = 0;
    status = 0;
    flagsRead = 0;
    outXor = 0;
    prescale = 0;
    sampleRate = rate;
}

void Z20Ptm6840::updateComposite()
{
    status = (status & 0x7F) | ((status & irqEnable & 7) ? 0x80 : 0);
}

uint8_t Z20Ptm6840::read(int address)
{
    int reg = address & 7;
    switch (reg) {
    case 0: return 0xFF;
    case 1: flagsRead = status; return static_cast<uint8_t>(status);
    case 2:
    case 4:
    case 6: {
        Timer& tm = t[(reg - 2) / 2];
        // The data sheet's clear sequence: a status read that saw the flag, then this read.
        if (flagsRead & tm.mask) {
            flagsRead &= ~tm.mask;
            status &= ~tm.mask;
            updateComposite();
        }
        // The low byte is captured together with the high one, so a count between the two reads,
        // such as 0x0100 to 0x00FF, cannot yield 0x01FF.
        lsbBuf = tm.counter & 0xFF;
        return static_cast<uint8_t>((tm.counter >> 8) & 0xFF);
    }
    default: return static_cast<uint8_t>(lsbBuf);
    }
}

void Z20Ptm6840::writeControl(int timer, uint8_t value)
{
    Timer& tm = t[timer];
    tm.cr = value;
    if (value & kCrIrqEnable) {
        irqEnable |= tm.mask;
    } else {
        irqEnable &= ~tm.mask;
    }
    if (!(value & kCrOutput)) {
        tm.out = 0;
        tm.outSeen = 0;
    }
    updateComposite();
    if (timer == 0 && (value & kCrReset)) {
        status = 0;
        for (Timer& x : t) {
            x.counter = x.latch;
            x.out = 0;
            x.outSeen = 0;
        }
    }
}

void Z20Ptm6840::write(int address, uint8_t value)
{
    int reg = address & 7;
    switch (reg) {
    case 0: writeControl((t[1].cr & 1) ? 0 : 2, value); break;
    case 1: writeControl(1, value); break;
    case 2:
    case 4:
    case 6: msbBuf = value; break;
    default: {
        Timer& tm = t[(reg - 3) / 2];
        // The high byte waits in msbBuf until the low one arrives: 0x01 then 0xF4 makes a latch of
        // 500.
        tm.latch = (msbBuf & 0xFF) * 256 + value;
        if (!(tm.cr & (kCrCompare | kCrNoLatchInit))) {
            tm.counter = tm.latch;
            tm.out = 0;
            tm.outSeen = 0;
        }
        status &= ~tm.mask;
        updateComposite();
        break;
    }
    }
}

void Z20Ptm6840::countOnce(int timer)
{
    if (timer >= 0 && timer < 3) {
        count(timer, 0);
    }
}

void Z20Ptm6840::timeout16(Timer& tm, int timer, int depth)
{
    ++tm.underflows;
    // Zero itself takes a count, so a latch of 2 times out on every third count: 2, 1, 0, reload.
    tm.counter = tm.latch;
    // A finished one-shot keeps reloading and counting time-outs, but raises no flag and leaves
    // its output alone.
    if (tm.oneShotDone) {
        return;
    }
    status |= tm.mask;
    if (irqEnable & tm.mask) {
        status |= 0x80;
    }
    tm.out ^= 1;
    propagate(timer, depth);
    if ((tm.cr & (kCrSingleShot | kCrCompare)) == kCrSingleShot && tm.out == 1) {
        tm.oneShotDone = 1;
    }
}

void Z20Ptm6840::closeSampleWindow()
{
    // Timer 1's time-outs per window give the frequency of the tone it makes.
    Timer& tm = t[0];
    tm.freq = tm.underflows >> 4;
    tm.sampleCnt = 0;
    tm.underflows = 0;
}

void Z20Ptm6840::count(int timer, int depth)
{
    Timer& tm = t[timer];
    if (timer == 0 && ++tm.sampleCnt >= sampleRate) {
        closeSampleWindow();
    }
    if (tm.gate && !(tm.cr & kCrSingleShot)) {
        return;
    }
    if (timer == 2 && (tm.cr & 1)) {
        // Only the count that wraps prescale to 0 goes on, one in eight.
        prescale = (prescale + 1) & 7;
        if (prescale != 0) {
            return;
        }
    }
    countEdge(timer, depth);
}

// The rest of one count, after the window, the gate and the prescaler let it through.
void Z20Ptm6840::countEdge(int timer, int depth)
{
    Timer& tm = t[timer];
    if (!(tm.cr & kCrDual8)) {
        if ((tm.counter & 0xFFFF) != 0) {
            tm.counter = (tm.counter - 1) & 0xFFFF;
        } else {
            timeout16(tm, timer, depth);
        }
        return;
    }
    // Two 8-bit counters in series: with latch 0x0203 the low half runs from 3 to 0 for each value
    // of the high half, giving 3 * 4 = 12 counts per time-out, and the output is high for the last
    // 4.
    int lo = tm.counter & 0xFF;
    int hi = (tm.counter >> 8) & 0xFF;
    if (lo != 0) {
        tm.counter = (hi << 8) | (lo - 1);
    } else if (hi != 0) {
        --hi;
        tm.counter = (hi << 8) | (tm.latch & 0xFF);
        if (hi == 0 && !tm.oneShotDone) {
            tm.out = 1;
            propagate(timer, depth);
        }
    } else {
        ++tm.underflows;
        tm.counter = tm.latch & 0xFFFF;
        status |= tm.mask;
        if (irqEnable & tm.mask) {
            status |= 0x80;
        }
        if ((tm.cr & (kCrSingleShot | kCrCompare)) == kCrSingleShot && tm.out == 1) {
            tm.oneShotDone = 1;
        }
        if (tm.latch & 0xFF) {
            tm.out = 0;
        } else if (!(tm.latch & 0xFF00)) {
            tm.out ^= 1;
        }
        propagate(timer, depth);
    }
}

void Z20Ptm6840::outputChanged(int timer)
{
    if (timer >= 0 && timer < 3) {
        propagate(timer, 0);
    }
}

void Z20Ptm6840::propagate(int timer, int depth)
{
    Timer& tm = t[timer];
    if (!(tm.cr & kCrOutput)) {
        // Forgetting the level makes a later enable with out at 1 count as a change.
        tm.outSeen = 0;
        return;
    }
    if (tm.out == tm.outSeen) {
        return;
    }
    tm.outSeen = tm.out;
    bool held = (t[0].cr & kCrReset) != 0;
    if (tm.gateLink >= 0 && tm.gateLink < 3) {
        Timer& g = t[tm.gateLink];
        if (g.gate != tm.out) {
            g.gate = tm.out;
            // A falling gate restarts the linked timer from its latch, except in comparison mode
            // or while all timers are held.
            if (tm.out == 0 && !held && !(g.cr & kCrCompare)) {
                g.counter = g.latch;
                g.out = 0;
                g.outSeen = 0;
            }
        }
    }
    if (tm.out == 0) {
        tm.fallEdge = 1;
        // Only a falling output clocks the next timer. At most four linked counts follow the
        // first, so a loop of links ends.
        if (tm.clockLink >= 0 && tm.clockLink < 3 && !(t[tm.clockLink].cr & kCrInternalClk) && !held &&
            depth < kMaxChainDepth) {
            count(tm.clockLink, depth + 1);
        }
    }
}
