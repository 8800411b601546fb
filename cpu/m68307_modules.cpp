// The 68307's timers with the watchdog, its UART and its MBUS master.
#include "cpu/mc68307.h"

// ---- timers
// -----------------------------------------------------------------------------------------------------

void timer307::reset()
{
    timer.fill(0);
    for (int t : {1, 2}) {
        // With WRR at 0xFFFF its bit 0 is set, so clock() runs the watchdog straight after a
        // reset. The first count wraps WCN from 0xFFFF to 0, and the reference is 0xFFFF >> 1 =
        // 0x7FFF.
        setReg(t, kTrr, 0xFFFF);
        setReg(t, kWrr, 0xFFFF);
        setReg(t, kWcn, 0xFFFF);
    }
    prescale = 0;
    ticks = {};
    wdogticks = 0;
    enabled = {};
    acc = {};
    // clock() divides by pre, so it must never be 0; 1 is also what a TMR of 0 would give.
    pre = {1, 1};
    f40 = {};
    wdAcc = divAcc = wdCount = 0;
    wdFired = false;
}

void timer307::sideEffect(uint32_t windowOffset, uint8_t oldTer)
{
    const int t = windowOffset < 0x130 ? 1 : 2;
    const int e = entry(t);
    // Clearing bit 0 makes a byte write to either half of a register act like a write to the whole
    // word.
    switch ((windowOffset - block(t)) & ~1u) {
    case kTmr: {
        const uint16_t tmr = reg(t, kTmr);
        // The high byte of TMR holds the divider less one: 0x00 divides by 1, 0xFF by 256.
        pre[e] = (tmr >> 8) + 1u;
        // A timer whose enable bit is written as 0 goes back to its idle values. For timer 1 that
        // includes WRR and WCN, which clock() uses for the watchdog.
        if (!(tmr & 1)) {
            setReg(t, kTmr, 0);
            setReg(t, kTrr, 0xFFFF);
            setReg(t, kTcr, 0);
            setReg(t, kTcn, 0);
            setReg(t, 8, 0);
            setReg(t, kWrr, 0xFFFF);
            setReg(t, kWcn, 0xFFFF);
            f40[e] = 0;
            acc[e] = 0;
        }
        break;
    }
    // Whatever value is written, the counter restarts at 0. The partial prescaler count goes too,
    // so the next tick is a full period away.
    case kTcn:
        setReg(t, kTcn, 0);
        acc[e] = 0;
        break;
    case 8: {
        // Events are cleared by writing ones; a written zero keeps the event.
        const uint8_t written = reg8(t, kTer);
        // The new byte is already in the image here, which is why the earlier value comes in as
        // oldTer: old 0x03 with 0x02 written leaves 0x01.
        m68340img::put8(timer, index(block(t) + kTer), oldTer & ~(written & 3));
        break;
    }
    case kWrr:
        if (!(reg(t, kWrr) & 1))
            setReg(t, kWcn, 0xFFFF);
        break;
    // Any write restarts the watchdog period. Both fractions are dropped, or the next count would
    // come early.
    case kWcn:
        setReg(t, kWcn, 0);
        wdCount = 0;
        wdAcc = 0;
        break;
    default: break;
    }
}

void timer307::writeByte(uint32_t windowOffset, uint8_t value)
{
    const int t = windowOffset < 0x130 ? 1 : 2;
    // Must be read before the store, which may overwrite the event byte that sideEffect() needs.
    const uint8_t oldTer = reg8(t, kTer);
    m68340img::put8(timer, index(windowOffset), value);
    sideEffect(windowOffset, oldTer);
}

void timer307::writeWord(uint32_t windowOffset, uint16_t value)
{
    const int t = windowOffset < 0x130 ? 1 : 2;
    const uint8_t oldTer = reg8(t, kTer);
    m68340img::put16(timer, index(windowOffset), value);
    sideEffect(windowOffset, oldTer);
}

void timer307::writeLong(uint32_t windowOffset, uint32_t value)
{
    const int t = windowOffset < 0x130 ? 1 : 2;
    // The long acts as two word writes and can straddle the two blocks: at 0x12E the first half
    // belongs to timer 1, the second, at 0x130, to timer 2.
    const int t2 = windowOffset + 2 < 0x130 ? 1 : 2;
    const uint8_t oldTer = reg8(t, kTer), oldTer2 = reg8(t2, kTer);
    m68340img::put32(timer, index(windowOffset), value);
    sideEffect(windowOffset, oldTer);
    sideEffect(windowOffset + 2, oldTer2);
}

void timer307::clock(uint32_t cycles)
{
    // divAcc carries the remainder between calls so that no cycles are lost: 10 left over plus 25
    // new gives 35, which is 2 divided ticks with 3 kept.
    const uint32_t t16 = divAcc + cycles;
    const uint32_t divided = t16 >> 4;
    divAcc = t16 & 0xF;
    // The watchdog counts in timer 1's WCN, 16 cycles a unit and 256 units a count, and fires
    // when WCN reaches the reference in WRR bits 15-1.
    const uint16_t wrr = reg(1, kWrr);
    if (wrr & 1) {
        wdAcc += cycles;
        wdCount += wdAcc >> 4;
        wdAcc &= 0xF;
        // It takes 257 units to pass this test and the mask then leaves 1, so stepping in small
        // pieces the next count comes 256 units later.
        if (wdCount > 256) {
            const uint16_t wcn = static_cast<uint16_t>(reg(1, kWcn) + 1);
            setReg(1, kWcn, wcn);
            wdCount &= 0xFF;
            if ((wrr >> 1) == wcn)
                wdFired = true;
        }
    }
    for (int t : {2, 1}) {
        const uint16_t tmr = reg(t, kTmr);
        if (!(tmr & 1))
            continue;
        const int e = entry(t);
        // Source 1 counts cycles and source 2 cycles divided by 16; 0 and 3 add nothing, so the
        // timer stands still.
        const uint32_t source = (tmr >> 1) & 3;
        if (source == 1)
            acc[e] += cycles;
        else if (source == 2)
            acc[e] += divided;
        if (acc[e] < pre[e])
            continue;
        // One call may hold several ticks: with a divider of 4, 11 accumulated cycles add 2 to the
        // count and 3 stay in acc.
        uint32_t tcn = (reg(t, kTcn) + acc[e] / pre[e]) & 0xFFFF;
        acc[e] %= pre[e];
        const uint16_t trr = reg(t, kTrr);
        // The count can jump past the reference, so equality would miss it. With TMR bit 3 set the
        // overshoot is kept: 103 against a reference of 100 restarts at 3. Without it the count
        // runs on, and each later tick above the reference sets the event again.
        if (tcn >= trr) {
            if (tmr & 0x08)
                tcn -= trr;
            m68340img::put8(timer, index(block(t) + kTer), reg8(t, kTer) | 0x02);
        }
        setReg(t, kTcn, tcn);
    }
}

// ---- UART
// ------------------------------------------------------------------------------------------------------

void Z20Uart307::reset()
{
    umr1 = umr2 = usr = ucsr = ucr = utb = uipcr = uacr = uisr = uimr = ubg1 = ubg2 = uivr = uip = op = 0;
    // Bit 1 of flags marks a byte waiting in utb, bit 0 a character being shifted out;
    // transmitStep() turns the first into the second.
    flags = 0;
    txCount = 0;
    txLogPos = 0;
}

uint8_t Z20Uart307::peekRegister(uint32_t offset) const
{
    // Reading here moves neither the mode register pointer nor the receive FIFO, unlike
    // readRegister().
    switch (offset) {
    case 0x101: return ptr == 0 ? umr1 : umr2;
    case 0x103: return usr;
    case 0x107: return rxFifo[0];
    case 0x109: return uipcr;
    case 0x10B: return uisr;
    case 0x10D: return ubg1;
    case 0x10F: return ubg2;
    case 0x119: return uivr;
    case 0x11B: return uip;
    default: return 0;
    }
}

uint8_t Z20Uart307::readRegister(uint32_t offset)
{
    if (offset == 0x101) {
        const uint8_t v = ptr == 0 ? umr1 : umr2;
        // The first access reaches umr1 and later ones umr2, until command 1 in UCR sets the
        // pointer back.
        ptr = 1;
        return v;
    }
    if (offset == 0x107) {
        const uint8_t v = rxFifo[0];
        // On an empty FIFO the byte in slot 0 is returned again and the count stays at 0.
        if (rxCount) {
            rxFifo[0] = rxFifo[1];
            rxFifo[1] = rxFifo[2];
            --rxCount;
        }
        if (rxCount == 0) {
            usr &= ~0x01;
            uisr &= ~0x02;
        }
        return v;
    }
    return peekRegister(offset);
}

void Z20Uart307::writeRegister(uint32_t offset, uint8_t v)
{
    switch (offset) {
    case 0x101:
        (ptr == 0 ? umr1 : umr2) = v;
        ptr = 1;
        break;
    case 0x103: ucsr = v; break;
    case 0x105: {
        ucr = v;
        if ((v & 3) == 1)
            rxEnabled = true;
        else if ((v & 3) == 2)
            rxEnabled = false;
        const uint32_t tx = (v >> 2) & 3;
        // Enabling twice must not raise the ready and empty bits again while a written byte is
        // still waiting.
        if (tx == 1 && !txEnabled) {
            usr |= 0x0C;
            uisr |= 0x01;
            txEnabled = true;
        } else if (tx == 2) {
            // Only the waiting byte is dropped. Bit 0 stays, so a character already shifting is
            // still finished by transmitStep().
            flags &= ~2u;
            usr &= ~0x0C;
            uisr &= ~0x01;
            txEnabled = false;
        }
        // These commands run after the enable bits, so a reset in the same byte wins: 0x25 enables
        // the receiver and then leaves it disabled.
        switch ((v >> 4) & 7) {
        case 1: ptr = 0; break;
        case 2:
            usr &= ~0x03;
            rxEnabled = false;
            break;
        case 3:
            flags &= ~2u;
            usr &= ~0x0C;
            uisr &= ~0x01;
            txEnabled = false;
            break;
        case 4: usr &= 0x0F; break;
        default: break;
        }
        break;
    }
    case 0x107:
        // A byte written while the transmitter is disabled is dropped.
        if (txEnabled) {
            usr &= ~0x0C;
            uisr &= ~0x01;
            flags |= 2;
            utb = v;
        }
        break;
    case 0x109: uacr = v; break;
    case 0x10B: uimr = v; break;
    case 0x10D: ubg1 = v; break;
    case 0x10F: ubg2 = v; break;
    case 0x119: uivr = v; break;
    case 0x11D: op |= v; break;
    case 0x11F: op &= ~v; break;
    default: break;
    }
}

// Returns a character when it has been fully shifted out, otherwise -1. The call that loads it
// sets txCount to 16, so it comes out on the sixteenth call after that.
int Z20Uart307::transmitStep()
{
    if (flags == 0)
        return -1;
    if (txCount) {
        if (--txCount == 0) {
            // Ready still set means no new byte was written meanwhile, so the transmitter is
            // empty. Otherwise the next call loads the waiting byte.
            if (usr & 0x04)
                usr |= 0x08;
            flags &= ~1u;
            return txShift;
        }
        return -1;
    }
    if (!(usr & 0x04) && txEnabled) {
        txShift = utb;
        txLog[txLogPos % txLog.size()] = utb;
        txLogPos = static_cast<uint8_t>((txLogPos + 1) % txLog.size());
        flags = (flags & ~2u) | 1u;
        usr |= 0x04;
        uisr |= 0x01;
        txCount = 16;
    }
    return -1;
}

// ---- MBUS
// -------------------------------------------------------------------------------------------------------

void mbus_module::reset()
{
    // The assignment below resets every member, so the link to the owner is carried across it.
    mc68307* p = parent;
    *this = mbus_module{};
    parent = p;
}

uint8_t mbus_module::peekRegister(uint32_t offset) const
{
    switch (offset) {
    case 0x141: return madr;
    case 0x143: return mfdr;
    case 0x145: return mbcr & ~0x04;
    case 0x147: return mbsr;
    case 0x149: return z20data;
    default: return 0;
    }
}

uint8_t mbus_module::readRegister(uint32_t offset)
{
    if (offset == 0x149) {
        mbsr &= ~0x80;
        // The byte returned was fetched when the last byte time ended, and this read starts the
        // next one. The first read after the address byte therefore only starts the fetching.
        if (z20state != 0)
            timer = kByteTime;
        return z20data;
    }
    return peekRegister(offset);
}

void mbus_module::writeRegister(uint32_t offset, uint8_t v)
{
    switch (offset) {
    case 0x141: madr = v; break;
    case 0x143: mfdr = v; break;
    case 0x145: {
        z20men = v >> 7;
        // Bit 5 rising is a start, after which the next data byte is an address; falling is a
        // stop, which abandons a byte in progress. Bit 2 asks for another address byte when bit 5
        // does not change.
        const bool was = mbcr & 0x20, now = v & 0x20;
        if (!was && now) {
            z20state = 2;
        } else if (was && !now) {
            mbsr &= ~0x20;
            timer = 0;
            z20state = 0;
        } else if (v & 0x04) {
            z20state = 2;
        }
        mbcr = v;
        break;
    }
    case 0x147:
        // Interrupt and arbitration-lost are cleared by writing zeros; nothing else is written.
        mbsr &= static_cast<uint8_t>(v | ~0x12);
        break;
    case 0x149:
        mbdr = v;
        if (mbcr & 0x30) {
            // Clears bit 7 and sets bits 5 and 0; clock() clears bit 0 again once an address or
            // data byte is through.
            mbsr = (mbsr & 0x5E) | 0x21;
            timer = kByteTime;
            if (z20state == 2) {
                // The address also sets the starting index: 0xA1 selects 0xA0 for reading,
                // beginning at index 0xA0.
                z20zid = v & 0xFE;
                z20index = v & 0xFE;
                z20rw = v & 1;
            } else if (z20state == 3) {
                z20data = v;
            }
        }
        break;
    default: break;
    }
}

void mbus_module::clock(uint32_t cycles)
{
    if (timer <= 0)
        return;
    // The clamp keeps the cast from turning a huge cycle count negative. One call finishes at most
    // one byte.
    timer -= static_cast<int32_t>(cycles > 0x7FFFFFFF ? 0x7FFFFFFF : cycles);
    if (timer > 0)
        return;
    timer = 0;
    mbsr |= 0x82;
    switch (z20state) {
    case 2:
        mbsr &= ~0x01;
        z20state = z20rw ? 4 : 3;
        break;
    case 3:
        // Without a parent the byte is discarded, but the index still advances.
        if (parent)
            parent->mbusWrite(z20zid, static_cast<uint8_t>(z20index), z20data);
        ++z20index;
        mbsr &= ~0x01;
        break;
    case 4:
        z20data = parent ? parent->mbusRead(z20zid, static_cast<uint8_t>(z20index)) : 0;
        ++z20index;
        mbsr &= ~0x01;
        break;
    default: break;
    }
}
