/*
 * Emulates a TMS34061 video controller by turning (column, row, function) accesses into register
 * accesses, VRAM byte accesses or row transfers. Register writes also refresh derived state
 * (`xmask`, `yshift`, the timer fields and `irqLine`) that later accesses and the owning board
 * use. XY accesses take their address from two registers and step it afterwards. VRAM writes put
 * `latchdata` at the same offset of `latchram`, so the two arrays stay in step.
 */
#include "video/tms34061.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::array<uint16_t, Tms34061::kRegisterCount> kResetRegisters = {
    0x0010, 0x0020, 0x01F0, 0x0200, 0x0004, 0x0010, 0x00F0, 0x0100, 0,
    0,      0,      0x7000, 0x0600, 0,      0x0010, 0,      0,      0,
};

// Columns past the last register read open bus.
constexpr uint32_t kRegisterColumns = Tms34061::kRegisterCount * 4;

constexpr uint16_t kControl1InterruptEnable = 1u << 10;
constexpr uint16_t kControl2HighAddressEnable = 1u << 6;

// The XY offset register's low byte names the X field width by a single set bit; any other value
// leaves the split as it was.
int yshiftForOffset(uint8_t low)
{
    switch (low) {
    case 0x01: return 2;
    case 0x02: return 3;
    case 0x04: return 4;
    case 0x08: return 5;
    case 0x10: return 6;
    case 0x20: return 7;
    case 0x40: return 8;
    case 0x80: return 9;
    default: return -1;
    }
}

} // namespace

void Tms34061::reset()
{
    regs = kResetRegisters;
    xmask = 0;
    yshift = 0;
    latchdata = 0;
    shiftOffs = 0;
    vram.fill(0);
    latchram.fill(0);
    timerArmed = false;
    timerLine = 0;
    timerPixel = 0;
    irqLine = false;
    beamLine = 0;
}

uint32_t Tms34061::rowBytes() const
{
    // A row never exceeds the memory, whatever the board set.
    return 1u << std::min<uint32_t>(rowshift, 18);
}

uint32_t Tms34061::highBitsFromControl2() const
{
    // With the enable bit set, Control2 bits 0-1 become address bits 16-17: 0x0042 gives 0x20000.
    return (regs[Control2] & kControl2HighAddressEnable) ? uint32_t(regs[Control2] & 3) << 16 : 0;
}

uint32_t Tms34061::rowAddress(uint32_t column) const
{
    // The column carries the row number here: with `rowshift` 8, column 3 is offset 0x300.
    const uint64_t shifted = uint64_t(column) << std::min<uint32_t>(rowshift, 18);
    return uint32_t((shifted | highBitsFromControl2()) & kVramMask);
}

uint32_t Tms34061::xyAddress() const
{
    // Offset bits 8-9 become address bits 16-17: XyOffset 0x0300 with XyAddress 0x1234 gives
    // 0x31234.
    return ((uint32_t(regs[XyOffset] & 0xFF00) << 8) | regs[XyAddress]) & kVramMask;
}

int Tms34061::readRegister(uint32_t column)
{
    if (column >= kRegisterColumns) {
        return 0xFF;
    }
    const int index = int(column >> 2);
    const bool high = (column & 2) != 0;
    uint16_t value = regs[size_t(index)];
    if (index == VerticalCounter) {
        const int total = regs[VerticalTotal];
        if (total == 0) {
            value = 0;
        } else {
            // The counter follows the beam, not the stored register: end blank 16, `beamLine` 245
            // and total 256 give 261 % 256 = 5.
            const int64_t line = (int64_t(regs[VerticalEndBlank]) + beamLine) % total;
            value = uint16_t(line < 0 ? line + total : line);
        }
    }
    const int byte = high ? value >> 8 : value & 0xFF;
    // Reading either byte of Status acknowledges the interrupt, so `byte` is taken before the
    // clear.
    if (index == Status) {
        regs[Status] = 0;
        irqLine = false;
    }
    return byte;
}

void Tms34061::writeRegister(uint32_t column, uint8_t data)
{
    if (column >= kRegisterColumns) {
        return;
    }
    const int index = int(column >> 2);
    uint16_t& reg = regs[size_t(index)];
    reg = (column & 2) ? uint16_t((reg & 0x00FF) | (data << 8)) : uint16_t((reg & 0xFF00) | data);
    switch (index) {
    case VerticalInterrupt: {
        int line = int(regs[VerticalInterrupt]) - int(regs[VerticalEndBlank]);
        if (line < 0) {
            line += regs[VerticalTotal];
        }
        timerLine = line;
        timerPixel = regs[HorizontalStartBlank];
        timerArmed = true;
        break;
    }
    // Enabling while Status bit 0 is pending raises the line at once; disabling drops the line but
    // keeps the bit.
    case Control1: irqLine = (regs[Status] & 1) && (regs[Control1] & kControl1InterruptEnable); break;
    case XyOffset: {
        const int shift = yshiftForOffset(uint8_t(regs[XyOffset] & 0xFF));
        if (shift >= 0) {
            yshift = uint8_t(shift);
        }
        // Low byte 0x20 gives `yshift` 7 and `xmask` 0x7F, so X is the low seven bits and Y the
        // rest.
        xmask = uint16_t((1u << yshift) - 1);
        break;
    }
    default: break;
    }
}

int Tms34061::read(uint32_t column, uint32_t row, int function)
{
    switch (function) {
    case RegisterAccess:
    case RegisterAccessAlt: return readRegister(column);
    case XyAccess: {
        const int value = vram[xyAddress()];
        adjustXyAddress(column);
        return value;
    }
    case DirectAccess: {
        const uint64_t address = uint64_t(column) | (uint64_t(row) << std::min<uint32_t>(rowshift, 18));
        return vram[address & kVramMask];
    }
    case ShiftToMemory:
    // The access itself starts the transfer, and `write` ignores the data for these functions.
    case MemoryToShift: write(column, row, function, 0); return 0;
    default: return 0;
    }
}

void Tms34061::write(uint32_t column, uint32_t row, int function, uint8_t data)
{
    switch (function) {
    case RegisterAccess:
    case RegisterAccessAlt: writeRegister(column, data); break;
    case XyAccess: {
        const uint32_t address = xyAddress();
        vram[address] = data;
        latchram[address] = latchdata;
        adjustXyAddress(column);
        break;
    }
    case DirectAccess: {
        const uint64_t base = uint64_t(column) | (uint64_t(row) << std::min<uint32_t>(rowshift, 18));
        const uint32_t address = uint32_t((base | highBitsFromControl2()) & kVramMask);
        vram[address] = data;
        latchram[address] = latchdata;
        break;
    }
    case ShiftToMemory: {
        const uint32_t bytes = rowBytes();
        // Both offsets are row-aligned, so a row never runs past the end of the memory.
        const uint32_t dest = rowAddress(column) & ~(bytes - 1);
        // MemoryToShift saved an offset, not bytes, so the copy takes what the source row holds
        // now. Source and destination may be the same row.
        std::memmove(&vram[dest], &vram[shiftOffs & kVramMask & ~(bytes - 1)], bytes);
        std::memset(&latchram[dest], latchdata, bytes);
        break;
    }
    case MemoryToShift: shiftOffs = rowAddress(column); break;
    default: break;
    }
}

void Tms34061::raiseVerticalInterrupt()
{
    // Recorded even while disabled, so a later Control1 write can still raise the line.
    regs[Status] |= 1;
    irqLine = (regs[Control1] & kControl1InterruptEnable) != 0;
}

void Tms34061::adjustXyAddress(uint32_t column)
{
    const uint16_t xy = regs[XyAddress];
    const uint16_t mask = xmask;
    const uint16_t yStep = uint16_t(1u << yshift);
    const auto xPlus = [&] { return uint16_t(((xy + 1) & mask) | (xy & ~mask)); };
    const auto xMinus = [&] { return uint16_t(((xy - 1) & mask) | (xy & ~mask)); };
    const uint16_t xZero = uint16_t(xy & ~mask);
    uint16_t next = xy;
    // Column bits 1-2 pick the X step and bits 3-4 the Y step. X alone carries into Y, but beside
    // a Y step it wraps in its own field: with `xmask` 0xFF and `xy` 0x12FF, 0x02 gives 0x1300,
    // while 0x12 gives 0x1200 - 0x100 = 0x1100.
    switch (column & 0x1E) {
    case 0x00: break;
    case 0x02: next = uint16_t(xy + 1); break;
    case 0x04: next = uint16_t(xy - 1); break;
    case 0x06: next = xZero; break;
    case 0x08: next = uint16_t(xy + yStep); break;
    case 0x0A: next = uint16_t(xPlus() + yStep); break;
    case 0x0C: next = uint16_t(xMinus() + yStep); break;
    case 0x0E: next = uint16_t(xZero + yStep); break;
    case 0x10: next = uint16_t(xy - yStep); break;
    case 0x12: next = uint16_t(xPlus() - yStep); break;
    case 0x14: next = uint16_t(xMinus() - yStep); break;
    case 0x16: next = uint16_t(xZero - yStep); break;
    case 0x18: next = uint16_t(xy & mask); break;
    case 0x1A: next = uint16_t((xy + 1) & mask); break;
    case 0x1C: next = uint16_t((xy - 1) & mask); break;
    case 0x1E: next = 0; break;
    default: break;
    }
    regs[XyAddress] = next;
}
