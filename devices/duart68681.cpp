/*
 * Emulates a two-channel serial chip by running countdowns in 1/64-cycle units. Register accesses
 * change the state and set bits in s.flags, and tick advances the parts whose bit is set. A sent
 * byte goes from thr to txShift and, one character time later, to the transmit callback or back
 * into the channel's own receiver; queued input reaches the same receive FIFO through
 * deliverQueue. Character times and counter reloads scale with s.clk64, which this code only
 * reads, so the owner must supply it.
 */
#include "devices/duart68681.h"

#include <algorithm>
#include <limits>

namespace {

// The row comes from ACR bit 7 and the column from the low four bits of CSR. A 0 entry makes
// updateCharTime keep the previous character time.
constexpr int32_t kBaud[2][16] = {
    {50, 110, 134, 200, 300, 600, 1200, 1050, 2400, 4800, 7200, 9600, 38400, 0, 16, 1},
    {75, 110, 134, 150, 300, 600, 1200, 2000, 2400, 4800, 1800, 9600, 19200, 0, 16, 1},
};

constexpr int64_t kCrystal = 3686400;
// Interrupt status bits, indexed by channel. The status registers in sr use the same bit positions
// for both channels instead.
constexpr uint8_t kRxRdy[2] = {0x02, 0x20};
constexpr uint8_t kTxRdy[2] = {0x01, 0x10};
constexpr uint8_t kBreakChange[2] = {0x04, 0x40};
constexpr uint8_t kCounterReady = 0x08;

int32_t clampToInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

Z20Duart68681::Z20Duart68681()
{
    reset(0);
}

int32_t Z20Duart68681::baudRate(int tableSet, int nibble)
{
    return kBaud[tableSet & 1][nibble & 0x0F];
}

void Z20Duart68681::reset(uint32_t id)
{
    // Taken before opr is cleared below, so op_changed shows the output bits that the reset turns
    // off.
    s.op_changed = s.opr;
    s.id = id;
    s.ctlr = 0x02;
    s.isr = 0;
    s.imr = 0;
    s.ivr = 0x0F;
    s.counter = 0;
    s.mrPtr = {0, 0};
    s.counterStarted = 0;
    s.acr = 0;
    s.ctur = 0;
    s.opr = 0;
    s.op = 0xFF;
    s.mr1 = {0, 0};
    s.ip = 0x20;
    s.ipLast = 0x0F;
    s.prescale = 0;
    s.txTimer = {0, 0};
    s.rxEnabled = {0, 0};
    s.inCallback = {0, 0};
    s.queueDelay = {0, 0};
    s.rxCount = {0, 0};
    s.lastTx = {0, 0};
    s.toggle = 0;
    s.thrPending = {-1, -1};
    s.queueRd = {0, 0};
    s.queueWr = {0, 0};
    s.baud = {50, 50};
    s.opcr = 0;
    // Nothing is shifting, pending or delivering any more, and the counter is stopped (ACR 0).
    s.flags = 0;
}

void Z20Duart68681::updateCharTime()
{
    for (int ch = 0; ch < 2; ++ch) {
        int64_t baud = s.baud[ch];
        if (baud <= 0) {
            continue; // no rate: keep the last character time
        }
        // The 7 covers five data bits, a start bit and a stop bit; MR1 adds up to three data bits
        // and a parity bit, MR2 bit 3 a second stop bit. With mr1 = 0x13 and mr2 = 0x07 this gives
        // 10 bits, so at 9600 baud a character lasts 10 * 384 = 3840 crystal periods.
        int64_t bits = (s.mr1[ch] & 3) + ((s.mr2[ch] >> 3) & 1) + ((s.mr1[ch] & 0x10) ? 0 : 1) + 7;
        int64_t t = bits * (kCrystal / baud) * int64_t{s.clk64};
        s.charTime[ch] = static_cast<int32_t>(std::clamp<int64_t>(t, 0, std::numeric_limits<int32_t>::max()));
    }
}

int32_t Z20Duart68681::reloadUnits() const
{
    return clampToInt32((int64_t{s.ctur} * 256 + s.ctlr) * int64_t{s.clk64});
}

// Timer mode runs as soon as ACR selects it, while counter mode also needs the start command, a
// read of register 14. The flag must be refreshed after a change to acr or counterStarted, because
// tick looks only at the flag.
void Z20Duart68681::updateCounterRunning()
{
    bool timerMode = (s.acr & 0x60) == 0x60;
    bool counterMode = (s.acr & 0x70) == 0x30 && s.counterStarted;
    if (timerMode || counterMode) {
        s.flags |= kCounterRunning;
    } else {
        s.flags &= ~kCounterRunning;
    }
}

// Reads can change the chip: they move the mode pointer, pop the FIFO, clear status bits, and
// start or stop the counter. Do not call this merely to inspect a register.
uint8_t Z20Duart68681::readRegister(int reg)
{
    reg &= 0x0F;
    int ch = reg >> 3;
    switch (reg) {
    case 0:
    case 8: {
        uint8_t v = s.mrPtr[ch] ? s.mr2[ch] : s.mr1[ch];
        s.mrPtr[ch] = 1;
        return v;
    }
    case 1:
    case 9: return s.sr[ch];
    case 3:
    case 11: {
        uint8_t* fifo = &s.rxFifo[3 * ch];
        uint8_t v = fifo[0];
        if (s.rxCount[ch] > 0) {
            fifo[0] = fifo[1];
            fifo[1] = fifo[2];
            --s.rxCount[ch];
            // While bytes remain, receiver ready stays set in sr and isr; a read that empties the
            // FIFO, or finds it empty, goes on to clear it.
            if (s.rxCount[ch] > 0) {
                s.sr[ch] &= static_cast<uint8_t>(~0x02);
                return v;
            }
        }
        s.rxCount[ch] = 0;
        s.isr &= static_cast<uint8_t>(~kRxRdy[ch]);
        s.sr[ch] &= static_cast<uint8_t>(~0x03);
        return v;
    }
    case 4: {
        uint8_t v = static_cast<uint8_t>((s.ipcrDelta & 0xF0) | (s.ip & 0x0F));
        s.ipcrDelta = 0;
        s.isr &= 0x7F;
        return v;
    }
    case 5: return s.isr;
    case 6:
    case 7: {
        uint32_t value = s.clk64 > 0 ? static_cast<uint32_t>(s.counter / s.clk64) : 0;
        return static_cast<uint8_t>(reg == 6 ? value >> 8 : value);
    }
    case 12: return s.ivr;
    case 13: return static_cast<uint8_t>((s.ip & 0x3F) | 0x80);
    case 14:
        s.counterStarted = 1;
        s.counter = reloadUnits();
        updateCounterRunning();
        return 0;
    case 15:
        s.counterStarted = 0;
        updateCounterRunning();
        s.isr &= static_cast<uint8_t>(~kCounterReady);
        return 0;
    default: return 0;
    }
}

void Z20Duart68681::writeRegister(int reg, uint8_t value)
{
    reg &= 0x0F;
    int ch = reg >> 3;
    s.op_changed = 0;
    switch (reg) {
    case 0:
    case 8:
        (s.mrPtr[ch] ? s.mr2[ch] : s.mr1[ch]) = value;
        s.mrPtr[ch] = 1;
        updateCharTime();
        break;
    case 1:
    case 9:
        s.csr[ch] = value;
        s.baud[ch] = baudRate(s.acr >> 7, value);
        updateCharTime();
        break;
    case 2:
    case 10: {
        s.cr[ch] = value;
        if (value & 0x01) {
            s.rxEnabled[ch] = 1;
        }
        if (value & 0x02) {
            s.rxEnabled[ch] = 0;
        }
        // Drops a byte still waiting in thr, but one already in txShift finishes, because its
        // shifting flag is left alone.
        auto disableTx = [&] {
            s.txEnabled[ch] = 0;
            s.flags &= ~(kThrA << ch);
            s.thrPending[ch] = -1;
            s.isr &= static_cast<uint8_t>(~kTxRdy[ch]);
            s.sr[ch] &= static_cast<uint8_t>(~0x0C);
        };
        // Enabling an enabled transmitter does nothing; otherwise it would report ready while a
        // byte still waits in thr. The disable bit is handled afterwards, so a command with both
        // leaves the transmitter off.
        if ((value & 0x04) && !s.txEnabled[ch]) {
            s.txEnabled[ch] = 1;
            s.isr |= kTxRdy[ch];
            s.sr[ch] |= 0x0C;
        }
        if (value & 0x08) {
            disableTx();
        }
        switch ((value >> 4) & 7) {
        case 1: s.mrPtr[ch] = 0; break;
        case 2: s.rxEnabled[ch] = 0; break;
        case 3: disableTx(); break;
        case 4: s.sr[ch] &= 0x0F; break;
        case 5: s.isr &= static_cast<uint8_t>(~kBreakChange[ch]); break;
        default: break;
        }
        break;
    }
    case 3:
    case 11:
        if (s.txEnabled[ch] && (s.sr[ch] & 0x04)) {
            s.thr[ch] = value;
            s.thrPending[ch] = value;
            s.flags |= kThrA << ch;
            s.sr[ch] &= static_cast<uint8_t>(~0x0C);
            s.isr &= static_cast<uint8_t>(~kTxRdy[ch]);
        }
        break;
    case 4:
        s.acr = value;
        updateCounterRunning();
        s.baud[0] = baudRate(value >> 7, s.csr[0]);
        s.baud[1] = baudRate(value >> 7, s.csr[1]);
        updateCharTime();
        break;
    case 5: s.imr = value; break;
    case 6: s.ctur = value; break;
    case 7: s.ctlr = value; break;
    case 12: s.ivr = value; break;
    case 13: s.opcr = value; break;
    case 14:
    case 15: {
        uint8_t old = s.opr;
        // Register 14 sets the given bits and 15 clears them; op holds the complement. Writing
        // 0x05 to 14 with opr at 0 gives opr 0x05, op 0xFA and op_changed 0x05.
        s.opr = reg == 14 ? static_cast<uint8_t>(old | value) : static_cast<uint8_t>(old & ~value);
        s.op_changed = old ^ s.opr;
        s.op = static_cast<uint8_t>(~s.opr);
        break;
    }
    default: break;
    }
}

void Z20Duart68681::counterExpired()
{
    if (s.acr & 0x40) {
        // Timer mode: a square wave, ready once per full period.
        uint8_t was = s.toggle;
        s.toggle ^= 1;
        if (was == 1) {
            s.isr |= kCounterReady;
        }
    } else {
        s.isr |= kCounterReady;
    }
    // Adding the reload instead of assigning it keeps the overshoot, so the period does not drift:
    // -30 plus a reload of 100 continues from 70.
    s.counter = clampToInt32(int64_t{s.counter} + reloadUnits());
}

void Z20Duart68681::receive(int ch, uint8_t byte)
{
    s.isr |= kRxRdy[ch];
    s.sr[ch] |= 0x01;
    if (s.rxCount[ch] < 3) {
        s.rxFifo[3 * ch + s.rxCount[ch]] = byte;
        ++s.rxCount[ch];
    } else {
        s.sr[ch] |= 0x03;
    }
}

void Z20Duart68681::echo(int channel, uint8_t byte, int holdChars)
{
    if (channel < 0 || channel > 1 || !s.rxEnabled[channel])
        return;
    receive(channel, byte);
    // The flag is set even with an empty queue, so queueBusy stays true until deliverQueue has run
    // the delay down.
    s.flags |= kQueueA << channel;
    s.queueDelay[channel] = clampToInt32(int64_t{s.charTime[channel]} * holdChars);
}

bool Z20Duart68681::queueByte(int channel, uint8_t byte)
{
    if (channel < 0 || channel > 1) {
        return false;
    }
    int32_t& wr = s.queueWr[channel];
    int32_t rd = s.queueRd[channel];
    if (wr < 0 || wr >= kQueue) {
        wr = 0;
    }
    // One slot stays free to tell full from empty, so the queue holds at most 99 bytes: with rd =
    // 0 and wr = 99, next wraps to 0 and the byte is refused.
    int32_t next = wr + 1 == kQueue ? 0 : wr + 1;
    if (next == rd) {
        return false;
    }
    s.queue[channel * kQueue + wr] = byte;
    wr = next;
    uint32_t delivering = kQueueA << channel;
    // The delay starts only when the queue was idle; restarting it for each byte would push back
    // the one already waiting.
    if (!(s.flags & delivering)) {
        s.flags |= delivering;
        s.queueDelay[channel] = s.charTime[channel];
    }
    return true;
}

void Z20Duart68681::deliverQueue(int ch, int64_t t)
{
    s.queueDelay[ch] = clampToInt32(int64_t{s.queueDelay[ch]} - t);
    if (s.queueDelay[ch] > 0) {
        return;
    }
    int32_t& rd = s.queueRd[ch];
    int32_t wr = s.queueWr[ch];
    if (rd < 0 || rd >= kQueue) {
        rd = wr >= 0 && wr < kQueue ? wr : 0;
    }
    if (rd == wr) {
        s.flags &= ~(kQueueA << ch);
        return;
    }
    uint8_t byte = s.queue[ch * kQueue + rd];
    bool advance = true;
    if (ch == 1 && s.queueEscB && byte == 0x7F) {
        // The link doubles 0x7F on this channel: send it twice.
        if (!s.queueEscPendB) {
            advance = false;
            s.queueEscPendB = 1;
        } else {
            s.queueEscPendB = 0;
        }
    }
    if (advance) {
        rd = rd + 1 == kQueue ? 0 : rd + 1;
    }
    if (s.rxEnabled[ch]) {
        receive(ch, byte);
    }
    if (rd == wr) {
        s.flags &= ~(kQueueA << ch);
    } else {
        s.queueDelay[ch] = s.charTime[ch];
    }
}

void Z20Duart68681::tick(int32_t cycles)
{
    if (cycles <= 0) {
        return;
    }
    const int64_t t = int64_t{cycles} * 64;
    if (s.flags & kCounterRunning) {
        int64_t take = t;
        if (s.acr & 0x10) {
            // Only every sixteenth cycle counts, and the remainder is carried over: prescale 5
            // plus 20 cycles is 25, which takes one step of 64 units and leaves 9.
            int64_t acc = int64_t{s.prescale} + cycles;
            take = (acc / 16) * 64;
            s.prescale = static_cast<int32_t>(acc % 16);
        }
        s.counter = clampToInt32(int64_t{s.counter} - take);
        if (s.counter <= 0) {
            counterExpired();
        }
    }
    // Bits 0 to 5 are the shifting, queue and thr flags of both channels, so without serial work
    // the tick ends here.
    if ((s.flags & 0x3F) == 0) {
        return;
    }
    for (int ch = 0; ch < 2; ++ch) {
        uint32_t shifting = kShiftingA << ch;
        uint32_t thrBit = kThrA << ch;
        if (s.flags & shifting) {
            s.txTimer[ch] = clampToInt32(int64_t{s.txTimer[ch]} - t);
            if (s.txTimer[ch] <= 0) {
                s.flags &= ~shifting;
                if (!(s.flags & thrBit)) {
                    s.sr[ch] |= 0x08;
                }
                uint8_t byte = s.txShift[ch];
                if (!(s.mr2[ch] & 0x80)) {
                    s.lastTx[ch] = byte;
                    if (transmit[ch]) {
                        s.inCallback[ch] = 1;
                        transmit[ch](byte);
                        s.inCallback[ch] = 0;
                    }
                } else if (s.rxEnabled[ch]) {
                    receive(ch, byte);
                }
                if (s.mr2[ch] & 0x20) {
                    s.txEnabled[ch] = 0;
                    s.flags &= ~thrBit;
                    s.thrPending[ch] = -1;
                    s.isr &= static_cast<uint8_t>(~kTxRdy[ch]);
                    s.sr[ch] &= static_cast<uint8_t>(~0x04);
                }
            }
        }
        // Checked after the callback, so a byte it wrote to thr can start in this same tick.
        // Loading frees thr, which is why ready is raised here and not at the end of the
        // character.
        if (!(s.flags & shifting) && (s.flags & thrBit)) {
            s.txShift[ch] = s.thr[ch];
            s.thrPending[ch] = -1;
            s.flags &= ~thrBit;
            s.flags |= shifting;
            s.txTimer[ch] = s.charTime[ch];
            s.sr[ch] |= 0x04;
            s.isr |= kTxRdy[ch];
        }
    }
    if (s.flags & kQueueA) {
        deliverQueue(0, t);
    }
    if (s.flags & (kQueueA << 1)) {
        deliverQueue(1, t);
    }
}
