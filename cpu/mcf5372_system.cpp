// The MCF5372's system modules behind the register window: the general-purpose ports, the I2C
// master, the edge port, the watchdog and the chip configuration module with the software reset.
#include "cpu/mcf5372.h"

#include <algorithm>

namespace {

// Writable bits of each port, by port number. Zero marks a position without a port: it reads as
// zero and drops writes.
constexpr uint8_t kPortMask[18] = {0xFF, 0xFF, 0x1F, 0x0F, 0x0F, 0x3E, 0x3C, 0x0F, 0x00,
                                   0xFF, 0x3F, 0x0F, 0x00, 0x03, 0xFF, 0xFF, 0x01, 0xFF};
// Bus ticks that one byte takes, whatever divider was written to i2fdr. At an 80 MHz bus clock it
// is one millisecond.
constexpr uint32_t kI2cByteTicks = 80000;

enum : uint32_t {
    kI2cModule = 0x16,
    kEdgeModule = 0x25,
    kWdogModule = 0x26,
    kCcmModule = 0x28,
    kGpioModule = 0x29
};

} // namespace

// Port data, directions and pin assignments return to their start values, while ext and pins, the
// levels seen on the pins, are left as they were.
void mcf5372::Gpio::reset()
{
    const uint8_t out[12] = {0xFF, 0xFF, 0x1F, 0x0F, 0x0F, 0x3E, 0x3E, 0x0F, 0, 0xFF, 0x3F, 0x0F};
    for (size_t p = 0; p < 12; ++p) {
        // Port 8 does not exist; its mask in kPortMask is zero as well.
        if (p == 8)
            continue;
        podr[p] = out[p];
        // Direction zero makes each of these ports an input.
        pddr[p] = 0;
    }
    par.fill(0);
    par[0x52] = 0xF8;
    par[0x54] = 0x0F;
    par[0x55] = 0x3E;
    par[0x64] = 0x3F;
    par[0x65] = 0x3F;
    par16.fill(0);
}

// A module, offset or access size that is not handled reads as zero. Most registers answer to one
// size only, so a byte read of a 16-bit watchdog register gives zero.
uint32_t mcf5372::systemRead(uint32_t module, uint32_t offset, int size)
{
    switch (module) {
    case kI2cModule: return size == 1 ? i2cRead(offset) : 0;
    case kEdgeModule:
        if (size == 2 && offset == 0)
            return edge.eppar;
        if (size != 1)
            return 0;
        switch (offset) {
        case 2: return edge.epddr;
        case 3: return edge.epier;
        case 4: return edge.epdr;
        case 5: return edge.eppdr;
        case 6: return edge.epfr;
        default: return 0;
        }
    case kWdogModule:
        if (size != 2)
            return 0;
        switch (offset & 0xFF) {
        case 0x00: return wdog.wcr;
        case 0x02: return wdog.wmr;
        case 0x04: return wdog.wcntr;
        case 0x06: return wdog.wsr;
        default: return 0;
        }
    case kCcmModule:
        if (size == 1)
            return offset == 0 ? rcr : offset == 1 ? rsr : 0;
        // MISCCR reads back its fixed pattern whatever the program stored.
        return size == 2 && offset == 0x10 ? 0x2000 : 0;
    case kGpioModule:
        if (size == 2)
            return offset == 0x58 ? gpio.par16[0] : offset == 0x60 ? gpio.par16[2] : 0;
        return size == 1 ? gpioRead(offset) : 0;
    default: return 0;
    }
}

void mcf5372::systemWrite(uint32_t module, uint32_t offset, uint32_t value, int size)
{
    const auto b = static_cast<uint8_t>(value);
    const auto w = static_cast<uint16_t>(value);
    switch (module) {
    case kI2cModule:
        if (size == 1)
            i2cWrite(offset, b);
        return;
    case kEdgeModule:
        if (size == 2 && offset == 0) {
            edge.eppar = w;
        } else if (size == 1) {
            switch (offset) {
            case 2: edge.epddr = b; break;
            case 3: edge.epier = b; break;
            case 4: edge.epdr = b; break;
            case 5: edge.eppdr = b; break;
            // Flags are cleared by writing ones: with epfr 0x0C, writing 0x04 leaves 0x08.
            case 6: edge.epfr &= static_cast<uint8_t>(~b); break;
            default: break;
            }
        }
        return;
    case kWdogModule:
        if (size != 2)
            return;
        switch (offset & 0xFF) {
        case 0x00:
            // Only the first write counts; later ones are ignored for as long as the flag stays
            // set. wmr below follows the same rule, and its accepted write also loads the counter.
            if (!wdog.wcrWritten) {
                wdog.wcrWritten = true;
                wdog.wcr = w & 0xF;
            }
            break;
        case 0x02:
            if (!wdog.wmrWritten) {
                wdog.wmrWritten = true;
                wdog.wmr = wdog.wcntr = w;
            }
            break;
        case 0x06:
            wdog.wsr = w;
            // With the watchdog enabled, the counter is reloaded only by 0x5555 followed by
            // 0xAAAA. seq holds the last accepted half, so a value out of turn changes nothing and
            // the sequence can still be completed afterwards.
            if (wdog.wcr & 1) {
                if (w == 0x5555 && wdog.seq == 0xAAAA) {
                    wdog.seq = 0x5555;
                } else if (w == 0xAAAA && wdog.seq == 0x5555) {
                    wdog.seq = 0xAAAA;
                    wdog.wcntr = wdog.wmr;
                }
            }
            break;
        default: break;
        }
        return;
    case kCcmModule:
        if (size == 1 && offset == 0) {
            rcr = b;
            if (b & 0x40)
                cf_reset_executed = 1;
            if (b & 0x80) {
                // The count and the program counter are recorded before reset() runs, while ppc
                // still belongs to the instruction that asked for it.
                ++softResets;
                softResetPc = m68k_cpu.ppc;
                reset();
            }
        } else if (size == 2) {
            switch (offset) {
            case 0x10:
                misccr = w;
                // The SSI clock depends on misccr and cdr. A transmitter that was waiting for a
                // usable clock can start with this write.
                refreshSsiClock();
                break;
            case 0x12:
                cdr = w;
                refreshSsiClock();
                break;
            case 0x14: uhcsr = w; break;
            case 0x16: uocsr = w; break;
            default: break;
            }
        }
        return;
    case kGpioModule:
        if (size == 1)
            gpioWrite(offset, b);
        else if (size == 2)
            gpioWrite16(offset, w);
        return;
    default: return;
    }
}

// ---- general-purpose ports -------------------------------------------------------------------------------

uint8_t mcf5372::gpioRead(uint32_t offset)
{
    if (offset < 0x50) {
        // The space below 0x50 is four banks of 0x14 ports: output data, direction, pins or set,
        // and clear. Offset 0x2A is 42, so port 2 in bank 2.
        const uint32_t p = offset % 0x14, reg = offset / 0x14;
        if (p >= 18 || !kPortMask[p])
            return 0;
        switch (reg) {
        case 0: return p == 6 ? gpio.podr[p] & 0x3C : gpio.podr[p];
        case 1: return gpio.pddr[p];
        case 2:
            // Output bits read back the port data and input bits the outside level: with pddr
            // 0x0F, ext 0xA5 and podr 0x3C the result is 0xA0 | 0x0C = 0xAC.
            if (p == 6 || p == 9 || p == 10)
                return static_cast<uint8_t>((gpio.ext[p] & ~gpio.pddr[p]) | (gpio.podr[p] & gpio.pddr[p]));
            return 0;
        default: return 0;
        }
    }
    return offset == 0x55 ? gpio.par[0x55] : 0;
}

void mcf5372::gpioWrite(uint32_t offset, uint8_t value)
{
    if (offset >= 0x50) {
        // A byte written to a 16-bit assignment register replaces the whole register, with the
        // upper half zero.
        if (offset == 0x58 || offset == 0x5A || offset == 0x60)
            gpioWrite16(offset, value);
        else if (offset < gpio.par.size())
            gpio.par[offset] = value;
        return;
    }
    const uint32_t p = offset % 0x14, reg = offset / 0x14;
    if (p >= 18 || !kPortMask[p])
        return;
    const uint8_t mask = kPortMask[p];
    switch (reg) {
    case 0: gpio.podr[p] = value & mask; break;
    case 1: gpio.pddr[p] = value & mask; break;
    // Writing here sets the bits that are one, and the next bank clears the bits that are zero.
    // From 0x0F, setting 0x30 gives 0x3F, then clearing with 0xFD gives 0x3D. Clearing needs no
    // mask because an AND cannot add bits.
    case 2: gpio.podr[p] |= value & mask; break;
    default: gpio.podr[p] &= value; break;
    }
    if (p != 6 && p != 9 && p != 10)
        return;
    const uint8_t old = gpio.pins[p];
    // Driven bits take the port data, and input bits keep their last level. The handlers below are
    // called even when nothing changed, with changed equal to zero.
    const auto pins = static_cast<uint8_t>((gpio.podr[p] & gpio.pddr[p]) | (old & ~gpio.pddr[p]));
    gpio.pins[p] = pins;
    const auto changed = static_cast<uint8_t>(pins ^ old);
    if (p == 6)
        portOutput6(pins, changed, 6);
    else if (p == 9)
        portOutput9(pins, changed, 9);
    else
        portOutput10(pins, changed, 10);
}

void mcf5372::gpioWrite16(uint32_t offset, uint16_t value)
{
    if (offset == 0x58)
        gpio.par16[0] = value;
    else if (offset == 0x5A)
        gpio.par16[1] = value;
    else if (offset == 0x60)
        gpio.par16[2] = value;
}

// ---- I2C master
// --------------------------------------------------------------------------------------------

uint8_t mcf5372::i2cRead(uint32_t offset)
{
    // Reads are synchronised too, because reading the data register can start a transfer and the
    // status depends on time.
    syncOnIoWrite();
    switch (offset) {
    case 0x00: return i2c.i2adr;
    case 0x04: return i2c.i2fdr;
    // The repeated-start bit always reads as zero.
    case 0x08: return i2c.i2cr & static_cast<uint8_t>(~4u);
    case 0x0C: return i2c.i2sr;
    case 0x10:
        // In master mode, reading the data register returns the byte already in latch and starts
        // the next transfer. The program therefore gets each byte one read later, and the first
        // read after the address serves only to start the clock.
        if (i2c.i2cr & 0x20) {
            i2c.i2sr &= static_cast<uint8_t>(~0x80u);
            i2c.running = true;
            i2c.timer = kI2cByteTicks;
        }
        return i2c.latch;
    default: return 0;
    }
}

void mcf5372::i2cWrite(uint32_t offset, uint8_t value)
{
    syncOnIoWrite();
    switch (offset) {
    case 0x00: i2c.i2adr = value; break;
    case 0x04: i2c.i2fdr = value; break;
    case 0x08:
        // Switching the module off abandons the byte in transfer.
        if (!(value & 0x80)) {
            i2c.running = false;
            i2c.state = 0;
        }
        // A change of the master bit is a start or a stop condition. After a start, state 2 makes
        // the next data byte count as an address.
        if ((value ^ i2c.i2cr) & 0x20) {
            if (value & 0x20) {
                i2c.state = 2;
            } else {
                i2c.state = 0;
                i2c.running = false;
            }
        } else if (value & 0x04) {
            i2c.state = 2;
        }
        i2c.i2cr = value;
        break;
    case 0x0C:
        // Only these two status bits can be cleared by the program, and by writing zero to them.
        if (!(value & 0x02))
            i2c.i2sr &= static_cast<uint8_t>(~0x02u);
        if (!(value & 0x10))
            i2c.i2sr &= static_cast<uint8_t>(~0x10u);
        break;
    case 0x10:
        i2c.i2dr = value;
        if (i2c.i2cr & 0x30) {
            // Clears the transfer-complete bit and sets the no-acknowledge bit, which stays set
            // unless clockI2c sees an acknowledge.
            i2c.i2sr = static_cast<uint8_t>((i2c.i2sr & ~0x81u) | 0x01);
            i2c.running = true;
            i2c.timer = kI2cByteTicks;
            if (i2c.state == 2) {
                // An address byte of 0xA1 gives slave 0xA0, rw 1 and a starting index of 0xA0.
                i2c.slave = value & 0xFE;
                i2c.rw = value & 1;
                i2c.index = value & 0xFE;
            } else if (i2c.state == 4) {
                i2c.latch = value;
            }
        }
        break;
    default: break;
    }
}

void mcf5372::clockI2c(uint32_t ticks)
{
    // The clamp keeps a large tick count from turning negative in the cast, which would lengthen
    // the wait.
    i2c.timer -= static_cast<int32_t>(std::min<uint32_t>(ticks, 0x7FFFFFFF));
    if (i2c.timer > 0)
        return;
    i2c.running = false;
    // Reports the byte as complete and raises the interrupt flag, whatever state the transfer was
    // in.
    i2c.i2sr |= 0x82;
    const auto clearAck = [this] { i2c.i2sr &= static_cast<uint8_t>(~0x01u); };
    switch (i2c.state) {
    case 2: {
        // The address byte only settles the direction, 6 for reading and 4 for writing. No data
        // moves until the program touches the data register and the timer runs out again.
        i2c.state = i2c.rw ? 6 : 4;
        bool ack = true;
        mbusAddressByte(i2c.slave, i2c.rw, ack);
        if (ack)
            clearAck();
        break;
    }
    case 4:
        mbusWriteData(i2c.slave, i2c.index, i2c.latch);
        // The index is a byte, so after 0xFF it goes on at 0x00.
        ++i2c.index;
        clearAck();
        break;
    case 6:
        // Fetches into latch, from which the program's next read of the data register takes it.
        mbusReadData(i2c.slave, i2c.index, i2c.latch);
        ++i2c.index;
        clearAck();
        break;
    default: break;
    }
}
