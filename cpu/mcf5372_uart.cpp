// The MCF5372's three UARTs: the register file, the three-byte receive FIFO, the frame feed with its
// 0x7F escapes, the transmitter with its log of the outgoing frame, and local loopback.
#include "cpu/mcf5372.h"

#include <algorithm>

namespace {

// Ticks a transmitted byte spends in the shifter at rates other than 1200 baud. Fed bytes arrive
// at half this pace, one per 8000 ticks.
constexpr int32_t kUartByteTicks = 4000;
constexpr int32_t kFeedByteTicks = 8000;

} // namespace

void mcf5372::resetUart(int n)
{
    auto& u = uart5372[static_cast<size_t>(n)];
    u.umr1 = u.umr2 = u.usr = u.ucsr = u.ucr = u.utb = u.uipcr = u.uacr = u.uisr = u.uimr = 0;
    u.ubg1 = u.ubg2 = u.uop = u.change = 0;
    u.txLeft = u.feedLeft = 0;
    u.logCount = 0;
    u.fifoCount = 0;
    u.feedLen = u.feedPos = 0;
    u.divider = 0;
    u.escape = 0;
    u.activity = 0;
}

// A byte arriving with three already waiting is dropped and status bit 1 is raised; the queued
// bytes stay intact. An accepted byte sets status bit 0 and the matching receive interrupt bit.
void mcf5372::pushUartByte(int n, uint8_t byte)
{
    auto& u = uart5372[static_cast<size_t>(n)];
    if (u.fifoCount < 3) {
        u.fifo[u.fifoCount++] = byte;
        u.usr = static_cast<uint8_t>((u.usr | 0x01) & ~0x02u);
        u.uisr |= 0x02;
    } else {
        u.usr |= 0x02;
    }
}

// Queues a frame for the receiver, replacing what is left of an earlier one. A 0x7F after the
// first byte is doubled, so the leading one stays recognisable as the frame start: 7F 10 7F 03
// goes in as 7F 10 7F 7F 03.
void mcf5372::feedUartFrame(int n, const uint8_t* bytes, size_t length)
{
    auto& u = uart5372[static_cast<size_t>(n)];
    uint8_t staged[120];
    size_t count = 0;
    for (size_t i = 0; i < length && count < sizeof staged; ++i) {
        staged[count++] = bytes[i];
        if (i > 0 && bytes[i] == 0x7F && count < sizeof staged)
            staged[count++] = 0x7F;
    }
    const size_t kept = std::min(count, u.feed.size());
    std::copy_n(staged, kept, u.feed.begin());
    u.feedLen = static_cast<uint8_t>(kept);
    u.feedPos = 0;
    // The first byte is due one full interval from now, not at once; clockUart pushes it into the
    // FIFO.
    u.feedLeft = kFeedByteTicks;
    u.activity |= 1;
}

uint8_t mcf5372::uartRead(int n, uint32_t offset)
{
    auto& u = uart5372[static_cast<size_t>(n)];
    // These three reads change state: the mode pointer, the FIFO and interrupt bit 7. The other
    // offsets can be polled without effect.
    if (offset == 0x00 || offset == 0x0C || offset == 0x10)
        syncOnIoWrite();
    switch (offset) {
    case 0x00: {
        // Both mode registers share this offset. After the first access the pointer stays on umr2
        // until command 1 in uartWrite puts it back to umr1.
        const uint8_t v = u.modePtr ? u.umr2 : u.umr1;
        u.modePtr = 1;
        return v;
    }
    case 0x04: return u.usr;
    case 0x0C: {
        // An empty FIFO returns the stale first slot and leaves the count at zero. The receive
        // bits clear once the last byte is taken.
        const uint8_t v = u.fifo[0];
        if (u.fifoCount) {
            u.fifo[0] = u.fifo[1];
            u.fifo[1] = u.fifo[2];
            --u.fifoCount;
        }
        if (!u.fifoCount) {
            u.usr &= static_cast<uint8_t>(~0x01u);
            u.uisr &= static_cast<uint8_t>(~0x02u);
        }
        return v;
    }
    case 0x10: u.uisr &= 0x7F; return u.uipcr;
    case 0x14: return u.uisr;
    case 0x18: return u.ubg1;
    case 0x1C: return u.ubg2;
    default: return 0;
    }
}

// Forgets a byte still waiting in utb, but one already in the shifter runs to its end because
// txLeft is left alone.
void mcf5372::uartDisableTransmitter(Uart& u)
{
    u.txEn = 0;
    u.activity &= ~4u;
    u.usr &= static_cast<uint8_t>(~0x0Cu);
    u.uisr &= static_cast<uint8_t>(~0x01u);
}

void mcf5372::uartWrite(int n, uint32_t offset, uint8_t value)
{
    auto& u = uart5372[static_cast<size_t>(n)];
    switch (offset) {
    case 0x00:
        (u.modePtr ? u.umr2 : u.umr1) = value;
        u.modePtr = 1;
        break;
    case 0x04: u.ucsr = value; break;
    case 0x08:
        u.ucr = value;
        if ((value & 3) == 1)
            u.rxEn = 1;
        else if ((value & 3) == 2)
            u.rxEn = 0;
        if (((value >> 2) & 3) == 1) {
            // Repeating the enable must not raise the ready bits, or a byte still waiting in utb
            // would look sent and could be overwritten.
            if (!u.txEn) {
                u.usr |= 0x0C;
                u.uisr |= 0x01;
            }
            u.txEn = 1;
        } else if (((value >> 2) & 3) == 2) {
            uartDisableTransmitter(u);
            if (u.umr2 & 0x20) {
                // The transmitter's RTS drops at the end of an outgoing frame: the board takes the log.
                u.change = u.uop & 1;
                u.uop &= static_cast<uint8_t>(~1u);
                u.frameLen = static_cast<uint8_t>(u.logCount);
            }
        }
        switch ((value >> 4) & 7) {
        case 1: u.modePtr = 0; break;
        case 2:
            u.rxEn = 0;
            u.usr &= static_cast<uint8_t>(~0x03u);
            break;
        case 3: uartDisableTransmitter(u); break;
        case 4: u.usr &= 0x0F; break;
        default: break;
        }
        break;
    case 0x0C:
        // Writes made while the transmit buffer is occupied or the transmitter is off are ignored.
        if (u.usr & 0x04) {
            u.utb = value;
            u.usr &= static_cast<uint8_t>(~0x0Cu);
            u.uisr &= static_cast<uint8_t>(~0x01u);
            u.activity |= 4;
        }
        break;
    case 0x10: u.uacr = value; break;
    case 0x14: u.uimr = value; break;
    case 0x18:
    case 0x1C:
        if (offset == 0x18) {
            u.ubg1 = value;
            u.divider = static_cast<uint32_t>(value) << 8 | (u.divider & 0xFF);
        } else {
            u.ubg2 = value;
            u.divider = (u.divider & 0xFF00) | value;
        }
        // ubg1 is the high byte of the divider and ubg2 the low one, so 0x01 and 0x04 give 260 and
        // a baud of inputClock / 8320. A zero divider gives baud 0 instead of a division by zero.
        u.baud = u.divider ? u.inputClock / (u.divider * 32) : 0;
        break;
    case 0x38:
        // Holds just the output bits that go from 0 to 1. Any write here also restarts the log, so
        // it collects one outgoing frame.
        u.change = value & static_cast<uint8_t>(~u.uop);
        u.uop |= value;
        u.logCount = 0;
        break;
    case 0x3C:
        u.change = value & u.uop;
        u.uop &= static_cast<uint8_t>(~value);
        break;
    default: break;
    }
}

void mcf5372::clockUart(int n, uint32_t ticks)
{
    auto& u = uart5372[static_cast<size_t>(n)];
    // The clamp keeps a huge tick count from turning negative in the signed countdowns.
    const auto t = static_cast<int32_t>(std::min<uint32_t>(ticks, 0x7FFFFFFF));
    if (u.txLeft > 0) {
        u.txLeft -= t;
        if (u.txLeft <= 0) {
            u.txLeft = 0;
            u.activity &= ~2u;
            // The shifter counts as empty only when no further byte waits in utb. The next byte
            // starts on a later call, since finishing and starting are separate branches.
            if (u.usr & 0x04)
                u.usr |= 0x08;
            // With 10 in the top two bits of umr2 the byte loops back into this UART's own FIFO
            // and does not reach the sink.
            if ((u.umr2 & 0xC0) == 0x80)
                pushUartByte(n, u.txShift);
            else if (uartByteSink)
                uartByteSink(n, u.txShift);
        }
    } else if (u.txEn && !(u.usr & 0x04) && (u.activity & 4)) {
        u.txShift = u.utb;
        // Undoes the doubling in the log: 7F 10 7F 7F 03 is recorded as 7F 10 7F 03, while all
        // five bytes are still sent.
        if (u.txShift == 0x7F && u.logCount != 0 && !u.escape) {
            u.escape = 1; // the second of a doubled 0x7F is the one logged
        } else {
            u.txLog[u.logCount % u.txLog.size()] = u.txShift;
            u.logCount = (u.logCount + 1) % static_cast<uint32_t>(u.txLog.size());
            u.escape = 0;
        }
        // At 1200 baud a byte takes ten bit times: start, eight data bits and stop.
        u.txLeft = u.baud == 1200 ? static_cast<int32_t>(10 * (u.inputClock / 1200)) : kUartByteTicks;
        u.activity = (u.activity & ~4u) | 2u;
        u.usr |= 0x04;
        u.uisr |= 0x01;
    }
    if (u.feedLeft > 0) {
        u.feedLeft -= t;
        if (u.feedLeft <= 0) {
            u.feedLeft = 0;
            // A byte that falls due while output bit 0 is set ends the feed; the rest stays unsent
            // until feedUartFrame starts again.
            if (!(u.uop & 1) && u.feedLen && u.feedPos < u.feed.size()) {
                pushUartByte(n, u.feed[u.feedPos]);
                ++u.feedPos;
                --u.feedLen;
                if (u.feedLen)
                    u.feedLeft = kFeedByteTicks;
                else
                    u.activity &= ~1u;
            } else {
                u.activity &= ~1u;
            }
        }
    }
}
