/*
 * Decodes the two-wire protocol from successive line levels. `clock` compares each call with the
 * previous one: a data change under a high clock is a start or stop, and a rising clock moves one
 * bit through the state machine, which fetches and stores bytes through `readMem` and `writeMem`.
 */
#include "devices/z20i2c.h"

uint8_t Z20I2C::readMem(int /*device*/, int32_t address)
{
    // The modulo keeps the index inside `mem` even if `addrMask` is set wider than the array.
    return mem[static_cast<uint32_t>(address & addrMask) % mem.size()];
}

void Z20I2C::writeMem(uint8_t byte)
{
    mem[static_cast<uint32_t>(addr & addrMask) % mem.size()] = byte;
    addr = (addr + 1) & addrMask;
}

bool Z20I2C::shiftIn(int d)
{
    // Highest bit first; older bits fall off the top, so `shift` needs no clearing between bytes.
    shift = static_cast<uint8_t>((shift << 1) | (d & 1));
    return ++bitCount >= 8;
}

void Z20I2C::clock(int scl, int d)
{
    scl &= 1;
    d &= 1;
    if (scl && lastClk) {
        // Data changing while the clock is high frames a transfer.
        if (lastData && !d) {
            bitCount = 0;
            state = AddressByte;
            sda = 1;
        } else if (!lastData && d) {
            state = Idle;
            sda = 1;
        }
    } else if (scl && !lastClk) {
        switch (state) {
        case AddressByte:
            if (shiftIn(d)) {
                command = shift;
                sda = 1;
                if ((command & zidMask) != zidAddr) {
                    state = Idle;
                } else {
                    sda = 0;
                    state = Acknowledge;
                    // `next` holds the state to enter after the acknowledge clock: 0xA1 leads to
                    // ReadData, 0xA0 to WordAddress.
                    next = (command & 1) ? ReadData : WordAddress;
                }
            }
            break;
        case Acknowledge:
            // The acknowledge clock: the line is released for the next byte.
            state = next;
            bitCount = 0;
            sda = 1;
            break;
        case MasterAcknowledge:
            bitCount = 0;
            sda = 1;
            // A low bit continues with `next`, still ReadData from the address byte; a high bit
            // ends the read.
            state = d ? uint8_t{Idle} : next;
            break;
        case WordAddress:
            if (shiftIn(d)) {
                addrByte = shift;
                addr = ((command & 2) << 7) | addrByte;
                next = WriteData;
                sda = 0;
                state = Acknowledge;
            }
            break;
        case WriteData:
            if (shiftIn(d)) {
                sda = 0;
                writeMem(shift);
                state = Acknowledge;
            }
            break;
        case ReadData:
            if (bitCount == 0)
                readByte = readMem((command >> 1) & 7, addr);
            sda = (readByte >> (7 - bitCount)) & 1;
            if (++bitCount >= 8) {
                state = MasterAcknowledge;
                addr = (addr + 1) & addrMask;
            }
            break;
        default: break;
        }
    }
    // Stored last, since the edge tests above need the previous levels.
    lastClk = static_cast<uint8_t>(scl);
    lastData = static_cast<uint8_t>(d);
}
