/*
 * Models the register side of two peripheral chips that a driver owns and calls on bus accesses.
 * For the 8255, a write stores the latch, masks it with the pin directions to form the outputs,
 * and leaves changed and written describing that one write, so the driver must read them before
 * the next write. For the 8279, commands set the pointers and the source that later data reads and
 * writes use.
 */
#include "devices/ppi8255.h"

uint8_t Z20Ppi8255::read(int address) const
{
    switch (address & 3) {
    case 0: return dir[0] ? in[0] : latch[0];
    case 1: return dir[1] ? in[1] : latch[1];
    case 2: return static_cast<uint8_t>((latch[2] & ~dir[2]) | (in[2] & dir[2]));
    default: return 0xFF;
    }
}

uint8_t Z20Ppi8255::writePort(int port, uint8_t value)
{
    latch[port] = value;
    uint8_t newOut = static_cast<uint8_t>(value & ~dir[port]);
    changed[port] = static_cast<uint8_t>((out[port] ^ newOut) | dirChanged[port]);
    dirChanged[port] = 0;
    out[port] = newOut;
    written[port] = 1;
    return newOut;
}

uint8_t Z20Ppi8255::write(int address, uint8_t value)
{
    changed = {};
    written = {};
    int reg = address & 3;
    if (reg < 3) {
        return writePort(reg, value);
    }
    // With bit 7 clear the byte sets or clears one bit of port C: 0x0D picks bit 6 and sets it.
    // The latch is the starting value, so bits masked as inputs keep what was written to them.
    if (!(value & 0x80)) {
        int bit = (value >> 1) & 7;
        uint8_t c = latch[2];
        c = (value & 1) ? static_cast<uint8_t>(c | (1u << bit)) : static_cast<uint8_t>(c & ~(1u << bit));
        return writePort(2, c);
    }
    // A mode set returns port C as it was before, while a port write returns the new outputs.
    uint8_t previousC = out[2];
    modeA = (value >> 5) & 3;
    modeB = (value >> 2) & 1;
    if (modeA != 0 || modeB != 0) {
        return previousC;
    }
    std::array<uint8_t, 3> newDir = {
        static_cast<uint8_t>((value & 0x10) ? 0xFF : 0),
        static_cast<uint8_t>((value & 0x02) ? 0xFF : 0),
        static_cast<uint8_t>(((value & 0x08) ? 0xF0 : 0) | ((value & 0x01) ? 0x0F : 0)),
    };
    for (int p = 0; p < 3; ++p) {
        uint8_t newOut = static_cast<uint8_t>(latch[p] & ~newDir[p]);
        // A pin that turns direction counts as changed even when its output level stays the same.
        changed[p] = static_cast<uint8_t>((out[p] ^ newOut) | (dir[p] ^ newDir[p]));
        out[p] = newOut;
        dir[p] = newDir[p];
        dirChanged[p] = 0;
        written[p] = 1;
    }
    return previousC;
}

Z20I8279::~Z20I8279() = default;

bool Z20I8279::command(uint8_t byte)
{
    switch (byte >> 5) {
    case 0: mode = byte & 0x1F; break;
    case 1: clock = byte & 0x1F; break;
    case 2:
        readFifo = 1;
        row = byte & 7;
        fifoInc = (byte >> 4) & 1;
        break;
    case 3:
        readFifo = 0;
        addr = byte & 15;
        ramInc = (byte >> 4) & 1;
        break;
    case 4:
        addr = byte & 15;
        ramInc = (byte >> 4) & 1;
        break;
    case 6:
        if (byte == 0xC1) {
            ram.fill(0);
            return true;
        }
        break;
    default: break; // display write inhibit and end of interrupt change nothing kept here
    }
    return false;
}

uint8_t Z20I8279::readData(uint8_t sensor)
{
    if (readFifo) {
        if (fifoInc)
            row = static_cast<uint8_t>((row + 1) & 7);
        return sensor;
    }
    const uint8_t v = ram[addr & 15];
    if (ramInc)
        addr = static_cast<uint8_t>((addr + 1) & 15);
    return v;
}

int Z20I8279::writeData(uint8_t byte)
{
    const int cell = addr & 15;
    // Compared before the store, since afterwards the old byte is gone.
    changed = ram[static_cast<size_t>(cell)] != byte;
    ram[static_cast<size_t>(cell)] = byte;
    if (ramInc)
        addr = static_cast<uint8_t>((addr + 1) & 15);
    return cell;
}
