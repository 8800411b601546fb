// The 68340's two general-purpose timers: square wave (mode 1) and variable duty cycle (mode 2)
// counted from the system clock or a board's pulses.
#include "cpu/mc68340.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

using m68340img::get16;
using m68340img::put16;
using m68340img::put32;
using m68340img::put8;

namespace {
// Log throttles shared by all timer modules in the process. They guard no other data, so relaxed
// ordering is enough.
std::atomic<uint32_t> g_tglCount{0};
std::atomic<uint32_t> g_tmrLogCount{0};

// The timer and register a byte of the image belongs to.
int timerOf(uint32_t index)
{
    return index < 64 ? 0 : 1;
}
// Each timer's 64 bytes are stored in reverse, and the result is rounded down to a word: index 58
// is offset 5 and yields 4, so both bytes of a register map to the same value.
uint32_t regOf(uint32_t index)
{
    return (63 - (index & 63)) & ~1u;
}
} // namespace

void timer_module::reset(bool keepConfiguration)
{
    // Both MCR values must be read before the fill wipes them; they are put back only when the
    // caller asks to keep the configuration.
    const uint16_t mcr0 = reg(0, kMcr), mcr1 = reg(1, kMcr);
    timer.fill(0);
    for (int t = 0; t < 2; ++t) {
        setReg(t, kMcr, 0x0080);
        setReg(t, kIr, 0x000F);
        setReg(t, kSr, 0x00FF);
        setReg(t, kPrel1, 0xFFFF);
        setReg(t, kPrel2, 0xFFFF);
    }
    if (keepConfiguration) {
        setReg(0, kMcr, mcr0);
        setReg(1, kMcr, mcr1);
    }
    prescale = 2;
    ticks = 0;
    zidShift = {1, 1};
    zidMask = {1, 1};
    zidAcc = {};
    zidMode = {};
    zidToggle = {};
    zidOut = {};
    zidDuty = {};
    enabled = {};
    zidPre = {0xFF, 0xFF};
}

// SR bit 15 summarises the three status bits 12 to 14: it is set while at least one of them is
// also enabled in CR. SR 0x4000 with CR 0x4000 becomes 0xC000.
void timer_module::recomputeIrq(int t)
{
    uint16_t sr = reg(t, kSr);
    sr = (sr & reg(t, kCr) & 0x7000) ? (sr | 0x8000) : (sr & 0x7FFF);
    setReg(t, kSr, sr);
}

// Refreshes the values derived from CR and the preloads after the image has changed. The counter
// itself is loaded or cleared in writeWord, which can still see the old CR.
void timer_module::sideEffects(uint32_t idx)
{
    const int t = timerOf(idx);
    const uint32_t r = regOf(idx);
    if (r == kCr) {
        const uint16_t cr = reg(t, kCr);
        zidMode[t] = (cr >> 2) & 7;
        const bool pse = cr & 0x0400, clk = cr & 0x0100;
        // The shift is the power of two by which cycles are divided. Without CR bits 10 and 8 it
        // is 1; with bit 10 alone it comes from bits 5 to 7, where 0 stands for 8, a division by
        // 256. With bit 8 set the previous shift stays.
        if (!pse && !clk)
            zidShift[t] = 1;
        else if (pse && !clk) {
            const uint32_t pot = (cr >> 5) & 7;
            zidShift[t] = pot == 0 ? 8 : pot;
        }
        zidMask[t] = (1u << zidShift[t]) - 1;
        recomputeIrq(t);
        // SR is read again because recomputeIrq may just have changed bit 15. Bit 10 marks a
        // running timer, and both clockSlow and externalClock refuse to count without it.
        uint16_t sr = reg(t, kSr);
        sr = (cr & 0x8A00) == 0x8200 ? (sr | 0x0400) : (sr & ~0x0400);
        setReg(t, kSr, sr);
        // While the timer is disabled, the two low CR bits set the output level directly; value 0
        // leaves it as it was.
        if (!(cr & 0x8000)) {
            switch (cr & 3) {
            case 1: zidOut[t] = zidToggle[t] = 0; break;
            case 2: zidOut[t] = 0; break;
            case 3: zidOut[t] = 1; break;
            default: break;
            }
        }
    } else if (r == kPrel1 || r == kPrel2) {
        const uint32_t p1 = reg(t, kPrel1), p2 = reg(t, kPrel2);
        // Two zero preloads would divide by zero, so the old duty value is kept. PREL1 0x0100 with
        // PREL2 0x0300 gives 256 * 255 / 1024 = 63.
        if (p1 + p2 != 0)
            zidDuty[t] = static_cast<uint8_t>(p1 * 255 / (p1 + p2));
    }
}

void timer_module::writeByte(uint32_t idx, uint8_t value)
{
    if (idx >= timer.size())
        return;
    put8(timer, idx, value);
    sideEffects(idx);
}

void timer_module::writeWord(uint32_t idx, uint16_t value)
{
    // A word also occupies the byte at idx - 1, so index 0 cannot start one.
    if (idx < 1 || idx >= timer.size())
        return;
    const int t = timerOf(idx);
    const uint32_t r = 63 - (idx & 63);
    if (r == kCr) {
        const uint16_t old = reg(t, kCr);
        // The old CR has to be compared before put16 overwrites it. Switching off clears the
        // counter; switching on loads PREL1 and drops any fraction of a count, so PREL1 should be
        // written before the enable bit.
        if ((old & 0x8000) && !(value & 0x8000)) {
            setReg(t, kCntr, 0);
            setReg(t, kSr, (reg(t, kSr) & ~0x0100) | 0x00FF);
        } else if (!(old & 0x8000) && (value & 0x8000)) {
            setReg(t, kCntr, reg(t, kPrel1));
            zidAcc[t] = 0;
        }
    } else if (r == kSr) {
        // Status bits are cleared by writing ones; nothing else of the written word is kept.
        uint16_t sr = reg(t, kSr) & ~(value & 0x7000);
        sr = (sr & reg(t, kCr) & 0x7000) ? (sr | 0x8000) : (sr & 0x7FFF);
        value = sr;
    }
    put16(timer, idx, value);
    sideEffects(idx);
}

void timer_module::writeLong(uint32_t idx, uint32_t value)
{
    if (idx < 3 || idx >= timer.size())
        return;
    put32(timer, idx, value);
    sideEffects(idx);
    // The second word of the long lies two indices lower because the image is reversed.
    sideEffects(idx - 2);
}

// Counts board pulses for a timer whose CR selects the external source. The low byte of SR follows
// zidPre.
void timer_module::externalClock(int t, uint32_t pulses)
{
    if (t < 0 || t > 1 || (reg(t, kCr) & 0x0B00) != 0x0300)
        return;
    --zidPre[t];
    setReg(t, kSr, (reg(t, kSr) & 0xFF00) | zidPre[t]);
    // Only the square-wave and duty-cycle modes count; the others keep their registers.
    if ((reg(t, kSr) & 0x0400) && (zidMode[t] == 1 || zidMode[t] == 2))
        count(t, pulses);
}

// Expects mode 1 or 2, which both callers check; another mode would fall into the mode 2 code.
// zidAcc carries the cycles that do not yet make a whole count over to the next call.
void timer_module::count(int t, uint32_t cycles)
{
    const uint32_t shift = zidShift[t];
    if (zidMode[t] == 1) {
        // Most steps only count down, far from the compare value and from zero.
        const uint32_t cntr = reg(t, kCntr);
        const uint32_t n = (zidAcc[t] + cycles) >> shift;
        // With shift 1, counter 1000, compare value 100 and 20 cycles, n is 10 and the counter
        // simply becomes 990. SR needs no update because neither event was reached.
        if (cntr != 0 && n < cntr && cntr - n > reg(t, kCom)) {
            zidAcc[t] = (zidAcc[t] + cycles) & ((1u << shift) - 1);
            setReg(t, kCntr, cntr - n);
            return;
        }
    }
    uint16_t sr = reg(t, kSr);
    const uint16_t cr = reg(t, kCr);
    const uint32_t com = reg(t, kCom);
    if (zidMode[t] == 1) {
        // PREL1 0 is a full 65,536-count period, as the 16-bit counter wraps.
        const int64_t period = reg(t, kPrel1) ? reg(t, kPrel1) : 65536;
        int64_t cntr = reg(t, kCntr);
        // A stored 0 stands for a full period still to run.
        if (cntr == 0)
            cntr = period;
        zidAcc[t] += cycles;
        const uint32_t n = zidAcc[t] >> shift;
        if (n == 0) {
            setReg(t, kCntr, static_cast<uint32_t>(cntr));
            return;
        }
        zidAcc[t] &= (1u << shift) - 1;
        // Signed, because a long step can carry the count below zero.
        int64_t e = cntr - n;
        if (e <= static_cast<int64_t>(com))
            sr |= 0x1100;
        if (e <= 0) {
            sr = (sr & ~0x0100) | 0x4000;
            switch (cr & 3) {
            case 1:
                zidOut[t] ^= 1;
                sr = zidOut[t] ? (sr | 0x0200) : (sr & ~0x0200);
                break;
            case 2:
                zidOut[t] = 0;
                sr &= ~0x0200;
                break;
            case 3:
                zidOut[t] = 1;
                sr |= 0x0200;
                break;
            default: break;
            }
            // The remainder keeps its sign, so the result is lifted back into 1 to period. With
            // period 100, counter 5 and 10 counts, e is -5 and becomes 95.
            e %= period;
            if (e <= 0)
                e += period;
        }
        setReg(t, kCntr, static_cast<uint32_t>(e));
        setReg(t, kSr, sr);
        recomputeIrq(t);
        return;
    }
    // Mode 2: jump over counts that can produce no event, then take the event's count.
    uint32_t cntr = reg(t, kCntr);
    if (cntr == 0)
        cntr = reg(t, kPrel1);
    zidAcc[t] += cycles;
    while (zidAcc[t] >> shift) {
        const uint32_t n = zidAcc[t] >> shift;
        // A distance of 0 means a full wrap of 65536 counts, so d is at least 1 and the loop
        // advances on each pass. With counter 10, compare 4 and 12 counts it steps 6 to the
        // compare, 4 to zero, and runs the last 2 from the new preload.
        const uint32_t toCom = ((cntr - com) & 0xFFFF) ? ((cntr - com) & 0xFFFF) : 0x10000;
        const uint32_t toZero = cntr ? cntr : 0x10000;
        const uint32_t d = std::min(toCom, toZero);
        if (n < d) {
            cntr = (cntr - n) & 0xFFFF;
            zidAcc[t] -= n << shift;
            break;
        }
        cntr = (cntr - d) & 0xFFFF;
        zidAcc[t] -= d << shift;
        if (cntr == com) {
            sr |= 0x1100;
            sr = (sr & cr & 0x7000) ? (sr | 0x8000) : (sr & 0x7FFF);
        }
        if (cntr == 0) {
            sr = (sr & ~0x0100) | 0x4000;
            // zidToggle picks the preload and flips at each zero, so PREL1 and PREL2 alternate and
            // SR bit 9 changes with them.
            cntr = zidToggle[t] ? reg(t, kPrel2) : reg(t, kPrel1);
            zidToggle[t] ^= 1;
            sr ^= 0x0200;
            // Worked out on the local copy, since recomputeIrq would read the register, which is
            // written only after the loop.
            sr = (sr & cr & 0x7000) ? (sr | 0x8000) : (sr & 0x7FFF);
        }
    }
    setReg(t, kCntr, cntr);
    setReg(t, kSr, sr);
}

void timer_module::clockSlow(uint32_t cycles)
{
    const auto& sw = m68340Switches();
    for (int t = 0; t < 2; ++t) {
        // A quick test of the running bit in the high byte of SR. With tglLog on, stopped timers
        // get past it to be logged, so the full condition is tested again before counting.
        if (!(timer[index(t, kSr)] & 0x04) && !sw.tglLog)
            continue;
        if (sw.tglLog) [[unlikely]] {
            const uint32_t k = g_tglCount.fetch_add(1, std::memory_order_relaxed);
            if (k % 524288 <= 1)
                std::fprintf(
                    stderr,
                    "[tmr%d] cr=%04x mode=%x shift=%d com=%04x prel1=%04x prel2=%04x cntr=%04x sr=%04x\n", t,
                    reg(t, kCr), zidMode[t], zidShift[t], reg(t, kCom), reg(t, kPrel1), reg(t, kPrel2),
                    reg(t, kCntr), reg(t, kSr));
        }
        // Bit 8 must be clear here and set in externalClock, so a timer is never driven by both
        // sources.
        if ((reg(t, kSr) & 0x0400) && (reg(t, kCr) & 0x0B00) == 0x0200) {
            if (zidMode[t] == 1 || zidMode[t] == 2)
                count(t, cycles);
            else if (sw.tmrLog && g_tmrLogCount.fetch_add(1, std::memory_order_relaxed) < 6)
                std::printf("[timer%d] mode %d not counted by ZOR's step cr=%04x\r\n", t, zidMode[t],
                            reg(t, kCr));
        }
    }
}
