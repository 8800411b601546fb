#include "devices/scc8530.h"

namespace {

// WR4 bits 7-6: x1, x16, x32 and x64 clock modes, as prescaler shifts per clock factor.
constexpr uint8_t kModeShift[4] = {1, 5, 6, 7};
// WR9 bits 7-6: 1 resets channel B, 2 channel A, 3 the whole chip.
constexpr int kResetB = 1, kResetA = 2, kHardReset = 3;

} // namespace

Z20Scc8530::Z20Scc8530()
{
    for (Chan& h : ch)
        h.rr[0] = kTxEmpty;
}

void Z20Scc8530::write(int select, uint8_t value)
{
    writeChan(select & 2 ? kChannelA : kChannelB, (select & 1) != 0, value);
}

uint8_t Z20Scc8530::read(int select)
{
    return readChan(select & 2 ? kChannelA : kChannelB, (select & 1) != 0);
}

void Z20Scc8530::dataWrite(Chan& h, uint8_t value)
{
    h.txData = value;
    h.rr[0] = static_cast<uint8_t>(h.rr[0] & ~kTxEmpty);
    // Bits per character (5-8 from WR5 bits 6-5) plus start and stop, plus one more for parity
    // (WR4 bit 0) and for a second stop bit (WR4 bit 2): 10 for 8N1.
    h.txBits = static_cast<uint8_t>(((h.wr[5] >> 5) & 3) + 6 + ((h.wr[4] >> 2) & 1) + (h.wr[4] & 1));
}

void Z20Scc8530::writeChan(int c, bool data, uint8_t value)
{
    Chan& h = ch[static_cast<size_t>(c)];
    if (log)
        log(data ? 'T' : 'w', c, data ? 8 : h.ptr, value);
    if (data) {
        dataWrite(h, value);
        return;
    }
    const int reg = h.ptr & 15;
    h.wr[static_cast<size_t>(reg)] = value;
    switch (reg) {
    case 0: {
        const int command = (value >> 3) & 7;
        h.ptr = static_cast<uint8_t>(value & 7);
        if (command == 1) // point high
            h.ptr = static_cast<uint8_t>((value & 7) | 8);
        else if (command == 5) // reset the transmit-empty interrupt
            h.rr[0] = static_cast<uint8_t>(h.rr[0] & ~kTxEmpty);
        return; // the pointer stays where the command put it
    }
    case 4: h.shift = static_cast<uint8_t>(clk * kModeShift[value >> 6]); break;
    case 5: {
        h.rts = static_cast<uint8_t>((value >> 1) & 1);
        h.dtr = static_cast<uint8_t>((value >> 7) & 1);
        if ((value ^ h.wr5Last) & 0x80) {
            const auto& cb = c == kChannelA ? dtrA : dtrB;
            if (cb)
                cb(h.dtr);
        }
        if ((value ^ h.wr5Last) & 0x02)
            h.rtsChg = 1;
        h.wr5Last = value;
        break;
    }
    case 8: dataWrite(h, value); break;
    case 9:
        switch (value >> 6) {
        case kResetB: resetChan(ch[kChannelB]); break;
        case kResetA: resetChan(ch[kChannelA]); break;
        case kHardReset:
            for (Chan& r : ch) {
                resetChan(r);
                r.brg = 0;
                r.shift = static_cast<uint8_t>(2 * clk);
            }
            break;
        default: break;
        }
        break;
    default: break;
    }
    h.ptr = 0;
}

void Z20Scc8530::resetChan(Chan& h)
{
    h.wr.fill(0);
    h.rr.fill(0);
    h.ptr = h.dtr = h.rts = h.rtsChg = h.txBits = h.wr5Last = h.rxCount = 0;
    h.rr[0] = kTxEmpty;
}

uint8_t Z20Scc8530::popRx(Chan& h)
{
    const uint8_t v = h.rx[0];
    if (h.rxCount == 0)
        return v; // an empty FIFO gives its last byte again
    h.rx[0] = h.rx[1];
    h.rx[1] = h.rx[2];
    if (--h.rxCount == 0)
        h.rr[0] = static_cast<uint8_t>(h.rr[0] & ~kRxAvailable);
    return v;
}

uint8_t Z20Scc8530::readChan(int c, bool data)
{
    Chan& h = ch[static_cast<size_t>(c)];
    if (data)
        return popRx(h);
    uint8_t v = 0;
    switch (h.ptr & 15) {
    case 0: v = h.rr[0]; break;
    case 1: v = h.rr[1]; break;
    case 2: v = c == kChannelA ? h.wr[2] : 0; break;
    case 3: v = h.rr[3]; break;
    case 8: v = popRx(h); break;
    case 10: v = h.rr[10]; break;
    case 12: v = h.wr[12]; break;
    case 13: v = h.wr[13]; break;
    case 15: v = h.wr[15]; break;
    default: break;
    }
    h.ptr = 0;
    return v;
}

void Z20Scc8530::clockChan(int c, int32_t cycles)
{
    Chan& h = ch[static_cast<size_t>(c)];
    if ((h.wr[14] & 3) != 3) // generator on, clocked from the processor
        return;
    const uint32_t wrap = h.shift <= 7 ? 0xFFu : 0xFFFFu;
    const uint32_t total = (uint32_t{h.acc} + static_cast<uint32_t>(cycles)) & wrap;
    const uint32_t n = total >> h.shift;
    h.acc = static_cast<uint16_t>(total);
    if (n == 0)
        return;
    h.acc = static_cast<uint16_t>(total & ((1u << h.shift) - 1));
    int32_t brg = h.brg - static_cast<int32_t>(n);
    if (brg > 0) {
        h.brg = brg;
        return;
    }
    // A zero count: reload from the time constant, the overshoot carried into the next count.
    brg += h.wr[13] * 256 + h.wr[12];
    h.brg = brg;
    h.rr[0] |= kZeroCount;
    if ((h.wr[11] & 0x18) == 0x10 && (h.wr[5] & 0x08) && h.txBits != 0) {
        if (--h.txBits == 0) {
            h.rr[0] |= kTxEmpty;
            const auto& cb = c == kChannelA ? txA : txB;
            if (cb)
                cb(h.txData);
        }
    }
}

bool Z20Scc8530::interruptPending() const
{
    if (!(ch[kChannelA].wr[9] & 0x08)) // master interrupt enable
        return false;
    for (const Chan& h : ch) {
        if ((h.wr[1] & 0x02) && (h.rr[0] & kTxEmpty))
            return true;
        if ((h.wr[1] & 0x18) == 0x18 && (h.rr[0] & kRxAvailable))
            return true;
    }
    return false;
}

bool Z20Scc8530::clock(int32_t cycles)
{
    clockChan(kChannelA, cycles);
    clockChan(kChannelB, cycles);
    return interruptPending();
}

void Z20Scc8530::boardReset()
{
    for (Chan& h : ch) {
        resetChan(h);
        h.brg = 0;
        h.shift = 4;
    }
    clk = 2;
}

void Z20Scc8530::receiveA(uint8_t byte)
{
    Chan& a = ch[kChannelA];
    if (log)
        log('R', kChannelA, 8, byte);
    if (a.rxCount >= a.rx.size())
        return; // the fourth byte into a full FIFO is lost
    a.rx[a.rxCount++] = byte;
    a.rr[0] |= kRxAvailable;
}

int Z20Scc8530::linkTxBit()
{
    Chan& a = ch[kChannelA];
    if ((a.wr[11] & 0x18) != 0x08 || !(a.wr[5] & 0x08))
        return 1;
    const int n = a.txBits;
    if (n == 10) {
        a.txBits = 9;
        return 0; // start bit
    }
    if (n >= 2 && n <= 9) {
        a.txBits = static_cast<uint8_t>(n - 1);
        return (a.txData >> (9 - n)) & 1;
    }
    if (n == 1) {
        a.txBits = 0;
        a.rr[0] |= kTxEmpty;
    }
    return 1; // stop bit, or idle
}
