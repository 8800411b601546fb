// The MCF5206e's on-chip modules: SIM write handling and interrupt pending register, the two timers,
// the two UARTs, the MBUS controller, and the clocking after every instruction.
#include "cpu/mcf5206e.h"

#include <algorithm>

#include <cstdio>

namespace {

// Indexed by the low six bits written to mfdr. The MBUS write multiplies the entry by 8 to get the
// time of a byte in cycles: entry 0 gives 8 * 28 = 224, the value resetState() sets.
constexpr uint16_t kMbusDividers[64] = {
    28,  30,  34,  40,  44,  48,  56,  68,  80,   88,   104,  128,  144,  160,  192,  240,
    288, 320, 384, 480, 576, 640, 768, 960, 1152, 1280, 1536, 1920, 2304, 2560, 3072, 3840,
    20,  22,  24,  26,  28,  32,  36,  40,  48,   56,   64,   72,   80,   96,   112,  128,
    160, 192, 224, 256, 320, 384, 448, 512, 640,  768,  896,  1024, 1280, 1536, 1792, 2048};

// The UART derives its character time from this rate. The longest frame, 12 bits, makes a product
// of 480000000, which still fits 32 bits.
constexpr uint32_t kClock = 40000000;

template <typename... A>
void logf(const std::function<void(const std::string&)>& log, const char* fmt, A... a)
{
    // Returns before any formatting when no log function is set; snprintf cuts a longer message at
    // 95 characters.
    if (!log)
        return;
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a...);
    log(buf);
}

} // namespace

// ---- SIM --------------------------------------------------------------------------------------------------

void mcf5206e::simWrite(uint32_t off)
{
    // The written bytes must already be in sim.regs, since only the offset is passed and the new
    // value is read back from there.
    auto& s = sim.regs;
    const uint32_t pc = sim.currentPc ? sim.currentPc() : 0;
    if (off == 0x40) {
        logf(sim.log, "SIM write RSR %02x @ %08x", s[0x40], pc);
        return;
    }
    if (off == 0x41) {
        if (s[0x41] & 0x80)
            logf(sim.log, "Watchdog enabled %02x @ %08x", s[0x41], pc);
        // Bits 4-3 pick the timeout: 0 gives 1 << 9 = 512, and each step multiplies it by 4, up to
        // 32768.
        sim.wdTimeout = 1u << (9 + 2 * ((s[0x41] >> 3) & 3));
        return;
    }
    if (off < 0x64 || off > 0xC2)
        return;
    sim.refillLookup();
    // Each chip select has 12 bytes from 0x64 on. The last accepted offset, 0xC2, is 94 bytes in:
    // block 7, offset 10. The switch matches only the offset of a register's first byte.
    const uint32_t rel = off - 0x64;
    const uint32_t n = rel / 12;
    if (n > 7)
        return;
    auto& c = sim.cs[n];
    switch (rel % 12) {
    case 0: c.base = static_cast<uint32_t>(s[off] << 8 | s[off + 1]) << 16; break;
    case 4: {
        const uint32_t v = static_cast<uint32_t>(s[off]) << 24 | static_cast<uint32_t>(s[off + 1]) << 16 |
                           static_cast<uint32_t>(s[off + 2]) << 8 | s[off + 3];
        // A set bit in the register means an address bit to ignore, so the stored mask is the
        // inverse: v = 0x000F0000 leaves 0xFFF00000, a window of 1 MB.
        c.mask = ~v & 0xFFFF0000;
        c.wpam = (v >> 1) & 0xF;
        if (n == 0)
            sim.csProgrammed = 1;
        break;
    }
    case 10: {
        const uint32_t v = static_cast<uint32_t>(s[off] << 8 | s[off + 1]);
        c.ws = (v >> 10) & 0xF;
        c.en = v & 3;
        break;
    }
    default: break;
    }
}

uint16_t mcf5206e::interruptPending()
{
    // Built afresh from the modules' state on each call, without the mask that clockModules()
    // applies. External levels keep bits 1 to 7, and the modules use bits 9 to 13.
    uint16_t v = static_cast<uint16_t>(externalInterruptLevels() & 0xFE);
    if (timer.interruptCondition(1))
        v |= 1u << 9;
    if (timer.interruptCondition(2))
        v |= 1u << 10;
    if ((mbus.mbcr & 0x40) && (mbus.mbsr & 2))
        v |= 1u << 11;
    if (uart.ch[0].uisr & uart.ch[0].uimr)
        v |= 1u << 12;
    if (uart.ch[1].uisr & uart.ch[1].uimr)
        v |= 1u << 13;
    return v;
}

// ---- clocking ---------------------------------------------------------------------------------------------

void mcf5206e::moduleRequest(uint8_t icr, uint32_t vector)
{
    // The level sits in bits 4-2 of the control byte: 0x8C gives 3. The autovectors in
    // clockModules() use the same field, here 24 + 3 = 27.
    requestInterrupt((icr >> 2) & 7, vector);
}

void mcf5206e::clockPeripherals(uint32_t c)
{
    // The common case after most instructions: nothing counts, shifts or asks for service.
    const bool timersIdle =
        !((timer.regs[0x01] | timer.regs[0x21]) & 1) && !(timer.regs[0x11] | timer.regs[0x31]);
    // Stopped timers alone are not enough: in lazy mode the cycles must still reach timer.pending,
    // and a standing interrupt condition must be requested again on each step.
    if (timersIdle && !timer.lazy && !uart.busy && !(uart.ch[0].uisr & uart.ch[0].uimr) &&
        !(uart.ch[1].uisr & uart.ch[1].uimr) && !mbus.timer && !((mbus.mbcr & 0x40) && (mbus.mbsr & 2))) {
        // The divide-by-16 phase runs on even with both timers off, just as timer.clock() would
        // leave it.
        timer.sysDiv16 = (timer.sysDiv16 + c) & 0xF;
        return;
    }
    // Out of line, so that the idle test above needs no stack frame.
    clockModules(c);
}

void mcf5206e::clockModules(uint32_t c)
{
    const auto& s = sim.regs;
    // This byte supplies mask bits 8-15, where the module sources lie: 0x02 becomes 0x0200 and
    // blocks timer 1.
    uint32_t mask = static_cast<uint32_t>(s[0x36]) << 8;
    // With rteGrace set, the step that executed an RTE (opcode 0x4E73) requests no module
    // interrupt; a later step does.
    if (rteGrace && m68k_cpu.ir == 0x4E73)
        mask = 0xFFFF;
    if (timer.lazy) {
        // Cycles are saved up, and the timers run once with the whole sum when the earliest
        // reference event is due. In between, the counters lag by timer.pending cycles.
        timer.pending += c;
        if (timer.pending >= timer.nextEvent) {
            if (timer.pending)
                timer.clock(timer.pending);
            timer.pending = 0;
            timer.nextEvent = timer.cyclesToNextEvent();
        }
    } else {
        timer.clock(c);
    }
    // The request is repeated on each step while the condition holds and is unmasked, until the
    // event bit or its enable is cleared.
    if (timer.interruptCondition(1) && !(mask & (1u << 9)))
        moduleRequest(s[0x1C], 24 + ((s[0x1C] >> 2) & 7));
    if (timer.interruptCondition(2) && !(mask & (1u << 10)))
        moduleRequest(s[0x1D], 24 + ((s[0x1D] >> 2) & 7));
    if (uart.busy)
        uart.clock(c);
    for (int n = 0; n < 2; ++n) {
        const auto& ch = uart.ch[n];
        if ((ch.uisr & ch.uimr) && !(mask & (1u << (12 + n)))) {
            const uint8_t icr = s[static_cast<size_t>(0x1F + n)];
            // The UART's own vector is used only when avecLive is set and bit 7 of the control
            // byte is clear; otherwise the autovector is.
            const uint32_t vec = (avecLive && !(icr & 0x80)) ? ch.uivr : 24 + ((icr >> 2) & 7);
            moduleRequest(icr, vec);
        }
    }
    if (mbus.timer)
        mbus.clock(c);
    if ((mbus.mbcr & 0x40) && (mbus.mbsr & 2) && !(mask & (1u << 11)))
        moduleRequest(s[0x1E], 24 + ((s[0x1E] >> 2) & 7));
}

void mcf5206e::syncTimers()
{
    // Brings lazy timers up to the present. The distance below is worked out again even when
    // nothing was pending, because a register change makes the old one wrong.
    if (timer.pending) {
        const uint32_t p = timer.pending;
        timer.pending = 0;
        timer.clock(p);
    }
    timer.nextEvent = timer.cyclesToNextEvent();
}

// ---- timers -----------------------------------------------------------------------------------------------

uint16_t Z20Mcf5206Timer::reg16(int t, uint32_t off) const
{
    // Registers are big-endian, timer 1 from 0x00 and timer 2 from 0x20: offset 0x0C of timer 2 is
    // regs[0x2C] and regs[0x2D].
    const uint32_t o = (t == 1 ? 0x00 : 0x20) + off;
    return static_cast<uint16_t>(regs[o] << 8 | regs[o + 1]);
}

void Z20Mcf5206Timer::setReg16(int t, uint32_t off, uint16_t v)
{
    const uint32_t o = (t == 1 ? 0x00 : 0x20) + off;
    regs[o] = static_cast<uint8_t>(v >> 8);
    regs[o + 1] = static_cast<uint8_t>(v);
}

bool Z20Mcf5206Timer::interruptCondition(int t) const
{
    // Event bit 1, which clock() sets when the reference is reached, needs mode bit 4; event bit 0
    // needs mode bit 7 or 6.
    const uint16_t tmr = reg16(t, 0);
    const uint8_t terv = regs[(t == 1 ? 0x00 : 0x20) + 0x11];
    return ((terv & 2) && (tmr & 0x10)) || ((terv & 1) && (tmr & 0xC0));
}

void Z20Mcf5206Timer::clock(uint32_t c)
{
    // The remainder is carried, so no part of a tick is lost: 10 left over plus 9 cycles is 19,
    // one tick with 3 kept. The final mask waits until both timers have read the sum.
    sysDiv16 += c;
    for (int t = 2; t >= 1; --t) {
        auto& p = pre[t == 2 ? 0 : 1];
        const uint16_t tmr = reg16(t, 0);
        if (!(tmr & 1))
            continue;
        const uint32_t iclk = (tmr >> 1) & 3;
        if (iclk == 1)
            p.acc += c;
        else if (iclk == 2)
            p.acc += sysDiv16 >> 4;
        else if (log)
            logf(log, "TMR %d clock src set to %04X", t == 2 ? 0 : 1, tmr);
        if (p.acc < p.div)
            continue;
        uint32_t counts;
        if (p.div == 1) {
            counts = p.acc;
            p.acc = 0;
        } else {
            counts = p.acc / p.div;
            p.acc %= p.div;
        }
        const uint32_t trr = reg16(t, 4);
        const uint32_t tcn = reg16(t, 0x0C);
        // The counts that take TCN one past TRR, where 0 stands for a full lap of 65536. With TRR
        // = 99 and TCN = 90 it is 10, so 12 counts raise the event; restart mode then leaves (12 -
        // 10) % 100 = 2, while otherwise TCN runs on to 102.
        uint32_t dist = (trr + 1 - tcn) & 0xFFFF;
        if (dist == 0)
            dist = 0x10000;
        uint32_t ntcn = (tcn + counts) & 0xFFFF;
        if (counts >= dist) {
            ter(t) |= 2;
            if (tmr & 8)
                ntcn = (counts - dist) % (trr + 1);
        }
        setReg16(t, 0x0C, static_cast<uint16_t>(ntcn));
    }
    sysDiv16 &= 0xF;
}

uint32_t Z20Mcf5206Timer::cyclesToNextEvent() const
{
    // The bound returned when no timer is enabled.
    uint32_t best = 0x40000000;
    for (int t = 2; t >= 1; --t) {
        const auto& p = pre[t == 2 ? 0 : 1];
        const uint16_t tmr = reg16(t, 0);
        if (!(tmr & 1))
            continue;
        uint32_t dist = (static_cast<uint32_t>(reg16(t, 4)) + 1 - reg16(t, 0x0C)) & 0xFFFF;
        if (dist == 0)
            dist = 0x10000;
        const uint64_t need = static_cast<uint64_t>(dist) * p.div;
        const uint32_t iclk = (tmr >> 1) & 3;
        uint64_t ev;
        if (iclk == 1) {
            ev = p.acc >= need ? 1 : need - p.acc;
        } else if (iclk == 2) {
            const uint64_t n = p.acc >= need ? 1 : need - p.acc;
            // A tick takes 16 cycles, of which sysDiv16 have already passed: 10 ticks at phase 5
            // are due in 160 - 5 = 155 cycles.
            const int64_t e = static_cast<int64_t>(n << 4) - static_cast<int64_t>(sysDiv16);
            ev = e <= 0 ? 1 : static_cast<uint64_t>(e);
        } else {
            ev = 1;
        }
        if (ev < best)
            best = static_cast<uint32_t>(ev);
    }
    return best ? best : 1;
}

void Z20Mcf5206Timer::resetState()
{
    for (int t = 1; t <= 2; ++t) {
        setReg16(t, 0, 0);
        setReg16(t, 4, 0xFFFF);
        setReg16(t, 8, 0);
        setReg16(t, 0x0C, 0);
        ter(t) = 0;
    }
    for (auto& p : pre)
        p = Prescale{};
    sysDiv16 = 0;
    pending = 0;
    // Makes the next lazy step run the timers and work out the true distance.
    nextEvent = 1;
}

void mcf5206e::timerWrite(uint32_t off, int size, uint8_t w1, uint8_t w2, bool ter1, bool ter2,
                          uint8_t oldTer1, uint8_t oldTer2)
{
    const int t = off < 0x20 ? 1 : 2;
    const uint32_t rel = off & 0x1F;
    auto& p = timer.pre[t == 2 ? 0 : 1];
    if (rel == 0 || rel == 1) {
        const uint16_t tmr = timer.reg16(t, 0);
        // latch records that the timer was enabled. When the enable bit then goes to 0, the whole
        // timer returns to its reset values, the mode bits just written included.
        if (!(tmr & 1) && p.latch) {
            timer.setReg16(t, 0, 0);
            timer.setReg16(t, 4, 0xFFFF);
            timer.setReg16(t, 8, 0);
            timer.setReg16(t, 0x0C, 0);
            timer.ter(t) = 0;
            p.latch = 0;
            p.acc = 0;
        } else if (!p.latch && (tmr & 1)) {
            p.latch = 1;
        }
        // The mode is read again because the branch above may have cleared it, which gives a
        // divider of 1. A mode of 0x7C1B gives 0x7C + 1 = 125.
        p.div = (timer.reg16(t, 0) >> 8) + 1u;
    } else if (rel == 0x0C || rel == 0x0D) {
        // A write to the counter clears it, whatever the value written, and restarts the
        // prescaler.
        timer.setReg16(t, 0x0C, 0);
        p.acc = 0;
    } else if (!((rel >= 4 && rel <= 9) || rel == 0x11)) {
        logf(timer.log, "Timer address ? %04X %04X", off, rel);
    }
    (void)size;
    // Writing 1 clears an event bit and writing 0 keeps it: old value 3 with 2 written leaves 1.
    if (ter1)
        timer.ter(1) = static_cast<uint8_t>(oldTer1 & ~w1 & 3);
    if (ter2)
        timer.ter(2) = static_cast<uint8_t>(oldTer2 & ~w2 & 3);
}

// ---- UART -------------------------------------------------------------------------------------------------

void Z20Mcf5206Uart::resetState()
{
    for (auto& c : ch) {
        c.rxEn = c.txEn = 0;
        c.txLeft = 0;
        c.umr1 = c.umr2 = c.usr = c.ucsr = c.ucr = c.uipcr = c.uacr = c.uisr = c.uimr = c.ubg1 = c.uivr =
            c.uip = c.uop = c.txShift = 0;
        c.ubg2 = 2;
        c.baud = 0;
        c.rxReady = 1;
        c.queueLeft = 0;
        c.queueCount = 0;
    }
    busy = 0;
    b16 = b20 = 0;
}

// Takes as many bytes as fit and returns that number, so the caller must keep the rest. The
// countdown starts only if the queue was not running; otherwise the new bytes wait behind the old
// ones.
size_t Z20Mcf5206Uart::queueReceive(int n, const uint8_t* bytes, size_t length)
{
    auto& c = ch[n & 1];
    const size_t take = std::min<size_t>(length, kQueueSize - c.queueCount);
    for (size_t i = 0; i < take; ++i)
        c.queue[c.queueCount++] = bytes[i];
    const uint32_t queueBit = 4u << (n & 1);
    if (c.queueCount && !(busy & queueBit)) {
        busy |= queueBit;
        c.queueLeft = static_cast<int32_t>(c.charTime ? c.charTime : 1);
    }
    return take;
}

// A divider of 0 leaves the character time alone rather than dividing by a baud rate of 0.
void Z20Mcf5206Uart::recomputeCharTime(Channel& c)
{
    const uint32_t divider = static_cast<uint32_t>(c.ubg1 << 8 | c.ubg2);
    if (divider == 0) {
        c.baud = 0;
        return;
    }
    c.baud = kClock / (32 * divider);
    if (c.baud == 0)
        return;
    // Start bit, data bits, parity unless umr1 bit 4 is set, and stop bits. With umr1 = 0x13 and
    // umr2 = 0x07 this is 10; a divider of 130 gives 9615 baud and a charTime of 41601 cycles.
    const uint32_t bits = 7u + (c.umr1 & 3u) + ((c.umr2 >> 3) & 1u) + ((c.umr1 & 0x10) ? 0u : 1u);
    c.charTime = bits * kClock / c.baud;
}

uint8_t Z20Mcf5206Uart::read(uint32_t offset)
{
    const int n = offset >= 0x40 ? 1 : 0;
    auto& c = ch[n];
    switch (offset & 0x3F) {
    case 0x00: {
        // The first access after a pointer reset reaches umr1 and later ones umr2, for reads and
        // writes alike. Command 1 in the control register resets the pointer.
        const uint8_t v = c.modePtr ? c.umr2 : c.umr1;
        c.modePtr = 1;
        return v;
    }
    case 0x04: return c.usr;
    case 0x0C: {
        const uint8_t v = c.fifo[0];
        if (c.fifoCount) {
            c.fifo[0] = c.fifo[1];
            c.fifo[1] = c.fifo[2];
            --c.fifoCount;
        }
        // The ready bits fall only when the last byte is taken, so the receive interrupt stays up
        // while bytes remain. A read of an empty FIFO returns whatever slot 0 still holds.
        if (c.fifoCount == 0) {
            c.usr &= static_cast<uint8_t>(~1);
            c.uisr &= static_cast<uint8_t>(~2);
        }
        c.rxReady = 1;
        return v;
    }
    case 0x10: c.uisr &= 0x7F; return c.uipcr;
    case 0x14: return c.uisr;
    case 0x18: return c.ubg1;
    case 0x1C: return c.ubg2;
    case 0x30: return c.uivr;
    case 0x34: return c.uip;
    case 0x08:
    case 0x38:
    case 0x3C: return 0;
    default: logf(log, "serial bad register read @ %02x", offset); return 0;
    }
}

void Z20Mcf5206Uart::write(uint32_t offset, uint8_t v)
{
    const int n = offset >= 0x40 ? 1 : 0;
    auto& c = ch[n];
    const uint32_t holdBit = n ? 0x20u : 0x10u;
    // Drops a byte still waiting in txHold. A byte already being shifted is left alone, and
    // clock() still delivers it.
    auto txOff = [&] {
        c.usr &= 0xF3;
        c.uisr &= 0xFE;
        busy &= ~holdBit;
        c.txEn = 0;
    };
    switch (offset & 0x3F) {
    case 0x00:
        if (c.modePtr)
            c.umr2 = v;
        else
            c.umr1 = v;
        c.modePtr = 1;
        recomputeCharTime(c);
        break;
    case 0x04: c.ucsr = v; break;
    case 0x08: {
        c.ucr = v;
        const uint32_t rx = v & 3;
        if (rx == 1)
            c.rxEn = 1;
        else if (rx == 2)
            c.rxEn = 0;
        const uint32_t tx = (v >> 2) & 3;
        if (tx == 1) {
            if (!c.txEn) {
                c.usr |= 0x0C;
                c.uisr |= 1;
            }
            c.txEn = 1;
            if (n == 1)
                busy &= ~holdBit;
        } else if (tx == 2) {
            txOff();
        }
        switch ((v >> 4) & 7) {
        case 1: c.modePtr = 0; break;
        case 2:
            c.usr &= 0xFC;
            c.rxEn = 0;
            break;
        case 3: txOff(); break;
        case 4: c.usr &= 0x0F; break;
        default: break;
        }
        break;
    }
    case 0x0C:
        // A byte written while the transmitter is off or not ready is dropped. An accepted one
        // waits in txHold until clock() moves it to the shift register.
        if (c.txEn && (c.usr & 4)) {
            c.uisr &= 0xFE;
            busy |= holdBit;
            c.txHold = v;
            c.usr &= 0xF3;
        }
        break;
    case 0x10: c.uacr = v; break;
    case 0x14: c.uimr = v; break;
    case 0x18:
        c.ubg1 = v;
        recomputeCharTime(c);
        break;
    case 0x1C:
        c.ubg2 = v;
        recomputeCharTime(c);
        break;
    case 0x30: c.uivr = v; break;
    case 0x34: break;
    case 0x38: c.uop |= v; break;
    case 0x3C: c.uop &= static_cast<uint8_t>(~v); break;
    default: logf(log, "serial bad register write @ %02x", offset); break;
    }
}

void Z20Mcf5206Uart::clock(uint32_t cycles)
{
    for (int n = 0; n < 2; ++n) {
        auto& c = ch[n];
        const uint32_t shiftBit = 1u << n;
        const uint32_t holdBit = n ? 0x20u : 0x10u;
        if (c.txLeft > 0) {
            c.txLeft -= static_cast<int32_t>(cycles);
            // The byte is handed out only after its full character time. Empty, bit 3, is set only
            // if no other byte waits; a waiting byte is loaded by a later call.
            if (c.txLeft <= 0) {
                busy &= ~shiftBit;
                c.txLeft = 0;
                if (c.usr & 4)
                    c.usr |= 8;
                if (transmitted[n])
                    transmitted[n](c.txShift);
            }
        } else if (c.txEn && !(c.usr & 4) && (busy & holdBit)) {
            c.txShift = static_cast<uint8_t>(c.txHold);
            c.txLeft = static_cast<int32_t>(c.charTime ? c.charTime : 1);
            c.usr |= 4;
            c.uisr |= 1;
            busy = (busy & ~holdBit) | shiftBit;
        }
        const uint32_t queueBit = 4u << n;
        if (busy & queueBit) {
            c.queueLeft -= static_cast<int32_t>(cycles);
            // One step may cover several characters, and the overshoot carries over: with charTime
            // 100, 30 left and 250 cycles, three queued bytes arrive and 80 cycles remain.
            while (c.queueLeft <= 0 && c.queueCount) {
                receive(n, c.queue[0]);
                std::copy(c.queue.begin() + 1, c.queue.begin() + c.queueCount, c.queue.begin());
                --c.queueCount;
                c.queueLeft += static_cast<int32_t>(c.charTime ? c.charTime : 1);
            }
            if (!c.queueCount) {
                busy &= ~queueBit;
                c.queueLeft = 0;
            }
        }
    }
}

void Z20Mcf5206Uart::receive(int n, uint8_t byte)
{
    auto& c = ch[n & 1];
    if (!c.rxEn)
        return;
    // Three bytes fit; a fourth is dropped and recorded in bit 1 of usr. With umr1 bit 7 set, a
    // full FIFO clears rxReady until the next read.
    if (c.fifoCount < 3) {
        c.fifo[c.fifoCount++] = byte;
        c.usr = static_cast<uint8_t>((c.usr & ~2) | 1);
        c.uisr |= 2;
        if (c.fifoCount == 3 && (c.umr1 & 0x80))
            c.rxReady = 0;
    } else {
        c.usr |= 2;
        c.uisr |= 2;
    }
}

// ---- MBUS -------------------------------------------------------------------------------------------------

void Z20Mcf5206Mbus::resetState()
{
    madr = mfdr = mbcr = mbdr = 0;
    mbsr = 0x81;
    state = enabled = stopPending = rw = index = 0;
    timer = 0;
    byteTime = 224;
}

uint8_t Z20Mcf5206Mbus::read(uint32_t offset)
{
    switch (offset) {
    case 0x00: return madr;
    case 0x04: return mfdr;
    case 0x08: return mbcr & 0xFB;
    case 0x0C: return mbsr;
    case 0x10:
        mbsr &= 0x7F;
        // Reading the data register also starts the next byte, so the value returned is the one
        // received before. With masterReceiveOnly set this needs bit 5 set and bit 4 clear.
        if (!(masterReceiveOnly && (mbcr & 0x30) != 0x20))
            timer = static_cast<int32_t>(byteTime);
        return data;
    default: return 0;
    }
}

void Z20Mcf5206Mbus::write(uint32_t offset, uint8_t v)
{
    switch (offset) {
    case 0x00: madr = v; break;
    case 0x04:
        byteTime = 8u * kMbusDividers[v & 0x3F];
        mfdr = v;
        break;
    case 0x08:
        // Start and stop are seen as a change of bit 5 against the previous mbcr, so mbcr is
        // stored only afterwards. The write that enables the module generates neither.
        if (!(v & 0x80)) {
            enabled = stopPending = state = 0;
            timer = 0;
            mbsr = 0x81;
        } else if (!enabled) {
            enabled = 1;
        } else if ((v ^ mbcr) & 0x20) {
            if (v & 0x20) {
                mbsr |= 0x20;
                state = 1;
                if (start)
                    start();
            } else {
                if (state != 0 && state != 1 && stop)
                    stop(addr, rw);
                // A byte still on the bus is allowed to finish; clock() then completes the stop.
                if (timer > 0) {
                    stopPending = 1;
                } else {
                    mbsr &= static_cast<uint8_t>(~0x20);
                    state = 0;
                }
            }
        } else if (v & 0x04) {
            state = 1;
        }
        mbcr = v;
        if ((v & 0x40) && log)
            log("MBUS interrupt enabled");
        break;
    case 0x0C:
        if (!(v & 2))
            mbsr &= static_cast<uint8_t>(~2);
        if (!(v & 0x10))
            mbsr &= static_cast<uint8_t>(~0x10);
        break;
    case 0x10:
        mbdr = v;
        if (mbcr & 0x30) {
            mbsr = static_cast<uint8_t>((mbsr & 0x5E) | 0x21);
            timer = static_cast<int32_t>(byteTime);
        }
        // The first byte after a start is the address: 0xA1 gives addr 0xA0 and rw 1. In state 3
        // the byte is kept in data until clock() delivers it.
        if (state == 1) {
            state = 2;
            addr = v & 0xFE;
            rw = v & 1;
            index = v & 0xFE;
        } else if (state == 3) {
            data = v;
        }
        break;
    default: break;
    }
}

void Z20Mcf5206Mbus::clock(uint32_t cycles)
{
    timer -= static_cast<int32_t>(cycles);
    if (timer > 0)
        return;
    mbsr |= 0x82;
    timer = 0;
    if (state == 2) {
        // After the address, state 4 reads bytes and state 3 writes them. With no addressPhase
        // callback the address counts as acknowledged.
        state = rw ? 4 : 3;
        bool ack = true;
        if (addressPhase)
            addressPhase(addr, rw, ack);
        mbsr = static_cast<uint8_t>((mbsr & ~1) | (ack ? 0 : 1));
    } else if (state == 3) {
        if (dataWritten)
            dataWritten(addr, index, data);
        ++index;
        mbsr &= static_cast<uint8_t>(~1);
    } else if (state == 4) {
        if (dataRead)
            dataRead(addr, index, data);
        ++index;
        mbsr &= static_cast<uint8_t>(~1);
    }
    // Comes after the callbacks, so the last byte is delivered before the state is cleared.
    if (stopPending) {
        state = 0;
        mbsr &= static_cast<uint8_t>(~0x20);
        stopPending = 0;
    }
}
