// The MPU6 FPGA UARTs and the character LCD.
#include "drivers/mpu6serial.h"

#include <algorithm>

// ---- the FPGA UARTs -------------------------------------------------------------------------------

int32_t Z20Mpu6Uarts::baudOf(int code)
{
    static constexpr std::array<int32_t, 8> kRates{38400, 19200, 9600, 4800, 2400, 1200, 600, 300};
    // Masking keeps the index within the eight rates for any int, so code 10 gives the same 9600
    // as code 2.
    return kRates[static_cast<size_t>(code & 7)];
}

int32_t Z20Mpu6Uarts::charTimeOf(int32_t baud)
{
    // The result is in the cycles that tick() counts down. The division truncates first: 9600
    // gives 8333 * 8 = 66664. A baud of 0 yields 0 instead of dividing by zero.
    return baud > 0 ? 80000000 / baud * 8 : 0;
}

void Z20Mpu6Uarts::write(int n, int r, uint8_t value)
{
    if (n < 0 || n >= kPorts)
        return;
    Uart& p = u[static_cast<size_t>(n)];
    switch (r) {
    case 0:
        // Enabling the transmitter shows an empty holding register; disabling it a full one.
        if ((value ^ p.mode) & 0x40)
            p.status = static_cast<uint8_t>((p.status & ~0x40) | (value & 0x40));
        // Stored only after the comparison above, which needs the old enable bit. A byte already
        // shifting keeps its old duration, since tick() reads charTime only when it loads a byte.
        p.mode = value;
        p.baud = baudOf(value & 7);
        p.charTime = charTimeOf(p.baud);
        break;
    case 1:
        p.level = value >> 6;
        p.control = value;
        break;
    case 3:
        // Bit 6 clear is what tick() looks for to start a transfer. A second write before that
        // replaces the waiting byte.
        p.status = static_cast<uint8_t>(p.status & ~0x40);
        p.txHold = value;
        act |= 1u << (8 + n);
        break;
    case 5: p.option = value; break;
    default: break;
    }
}

uint8_t Z20Mpu6Uarts::read(int n, int r)
{
    if (n < 0 || n >= kPorts)
        return 0;
    Uart& p = u[static_cast<size_t>(n)];
    if (r == 2)
        return p.status;
    if (r != 4)
        return 0;
    // An empty FIFO gives its stale head again.
    const uint8_t v = p.rxFifo[0];
    if (p.rxCount > 0) {
        p.rxFifo[0] = p.rxFifo[1];
        p.rxFifo[1] = p.rxFifo[2];
        --p.rxCount;
    }
    // Receive ready falls only with the last byte, so a program can read until bit 7 clears.
    if (p.rxCount == 0)
        p.status = static_cast<uint8_t>(p.status & ~0x80);
    return v;
}

void Z20Mpu6Uarts::receive(int n, uint8_t byte)
{
    if (n < 0 || n >= kPorts)
        return;
    Uart& p = u[static_cast<size_t>(n)];
    if (p.rxCount >= kFifo)
        return;
    p.rxFifo[p.rxCount++] = byte;
    p.status |= 0x80;
}

void Z20Mpu6Uarts::tick(uint32_t cycles)
{
    // Without the cap, a huge count would turn negative and lengthen the timers.
    const auto c = static_cast<int32_t>(std::min<uint32_t>(cycles, INT32_MAX));
    for (int n = 0; n < kPorts; ++n) {
        Uart& p = u[static_cast<size_t>(n)];
        if (p.txTimer > 0) {
            // Cycles left over are dropped: one call finishes at most one byte per port, and the
            // next is loaded by a later call.
            p.txTimer -= c;
            if (p.txTimer <= 0) {
                p.txTimer = 0;
                act &= ~(1u << n);
                if (loopback(n)) {
                    receive(n, p.txShift);
                } else {
                    p.txOut = p.txShift;
                    p.txDone = 1;
                }
            }
        } else if ((p.mode & 0x40) && !(p.status & 0x40)) {
            p.txShift = p.txHold;
            // The holding register is free as soon as its byte moves to the shifter, so the
            // program can queue the next while this one is going out.
            p.status |= 0x40;
            p.txTimer = p.charTime;
            act = (act & ~(1u << (8 + n))) | 1u << n;
        }
        if (p.rxTimer > 0) {
            p.rxTimer -= c;
            if (p.rxTimer <= 0) {
                p.rxTimer = 0;
                act &= ~(1u << (4 + n));
                receive(n, p.rxNext);
            }
        }
    }
}

void Z20Mpu6Uarts::clearTransfers()
{
    for (Uart& p : u) {
        // A zero status reads as a full holding register, but with mode 0 tick() sends nothing,
        // and the next enable sets bit 6. The option, and so loopback, survives.
        p.mode = p.status = p.control = p.txOut = p.txHold = 0;
        p.txTimer = p.rxTimer = 0;
        p.txDone = 0;
        p.level = 0;
        p.rxCount = 0;
    }
    act = 0;
}

// ---- the LCD --------------------------------------------------------------------------------------

void Z20Hd44780::write(uint8_t value, int rs, uint32_t time)
{
    uint8_t v = value;
    if (!dl) {
        // In 4-bit mode the high nibble comes first, each in the upper half of value: 0x40 then
        // 0x10 makes 0x41. Nothing executes until the second strobe.
        if (highNext) {
            latch = v;
            highNext = 0;
            return;
        }
        highNext = 1;
        v = static_cast<uint8_t>((latch & 0xF0) | (v >> 4));
    }
    latch = v;
    if (rs) {
        // The counter is a byte but the arrays are smaller: a data write beyond the display RAM
        // is lost, and the character RAM's addresses wrap.
        if (target == 1 && ac < kDdram) {
            if (ddram[ac] != v)
                ++changes;
            ddram[ac] = v;
        } else if (target == 2) {
            cgram[ac % kCgram] = v;
        }
        const int step = id ? 1 : -1;
        ac = static_cast<uint8_t>(ac + step);
        cursorCount = static_cast<uint8_t>(cursorCount + step);
        if (s) {
            // Adding 40 keeps the remainder non-negative: 0 stepped down becomes 39.
            shift = static_cast<uint8_t>((shift + step + 40) % 40);
            ++changes;
        }
        if (changes)
            refresh();
    } else if (v & 0x80) {
        // A command is known by its highest set bit, so the tests must run from bit 7 down. 0xC5
        // selects address 0x45, column 5 of the second line when unshifted.
        ddramAddr = ac = v & 0x7F;
        target = 1;
    } else if (v & 0x40) {
        cgramAddr = ac = v & 0x3F;
        target = 2;
    } else if (v & 0x20) {
        // highNext is 1 whenever a full command executes, so after a switch to 4 bits the next
        // strobe is taken as a high nibble.
        dl = (v >> 4) & 1;
        n = (v >> 3) & 1;
        f = (v >> 2) & 1;
    } else if (v & 0x10) {
        sc = (v >> 3) & 1;
        rl = (v >> 2) & 1;
    } else if (v & 0x08) {
        d = (v >> 2) & 1;
        c = (v >> 1) & 1;
        b = v & 1;
    } else if (v & 0x04) {
        id = (v >> 1) & 1;
        s = v & 1;
    } else if (v & 0x02) {
        ac = 0;
        target = 1;
        shift = 0;
        cursorCount = 0;
        refresh();
        ++changes;
    } else if (v & 0x01) {
        ddram.fill(0x20);
        ac = 0;
        target = 1;
        shift = 0;
        cursorCount = 0;
        // Clearing also restores upward counting, which the home command above leaves alone.
        id = 1;
        refresh();
        ++changes;
    }
    lastTime = time;
}

void Z20Hd44780::refresh()
{
    if (!n) {
        for (int i = 0; i < 16; ++i)
            shown[static_cast<size_t>(i)] = ddram[static_cast<size_t>((shift + i) % 80)];
        return;
    }
    for (int i = 0; i < 8; ++i) {
        shown[static_cast<size_t>(i)] = ddram[static_cast<size_t>((shift + i) % 40)];
        shown[static_cast<size_t>(8 + i)] = ddram[static_cast<size_t>(64 + (shift + i) % 40)];
        shown[static_cast<size_t>(16 + i)] = ddram[static_cast<size_t>((shift + 8 + i) % 40)];
        shown[static_cast<size_t>(24 + i)] = ddram[static_cast<size_t>(64 + (shift + 8 + i) % 40)];
    }
}

void Z20Hd44780::hardReset()
{
    // Drops a half-received byte, so the next nibble pair starts in step.
    highNext = 1;
    dl = 1;
    lastTime = 0;
    shown.fill(0);
}

uint32_t Z20Hd44780::cell(int line, int column) const
{
    if (line < 0 || line > 1 || column < 0 || column > 15)
        return 0;
    if (!n)
        return line == 0 ? shown[static_cast<size_t>(column)] : 0;
    const int half = column < 8 ? 0 : 16;
    return shown[static_cast<size_t>(half + line * 8 + (column & 7))];
}
