/*
 * Carries a board's accesses to the card over a 24-bit bus and splits each 16-bit access into two
 * byte accesses. A byte access is tested against the IDE/UART window first, then against the
 * byte-order register, and only then goes to the board's own memory object or, without one, to the
 * built card. Counters and trace calls are kept along the way.
 */
#include "devices/calypsobus.h"

namespace {

constexpr uint32_t kAddressMask = 0xFFFFFF;

} // namespace

bool CalypsoCard::inRegisterBank(uint32_t address) const
{
    // A size that is not a power of two of at least 256 KB is all registers' room: the whole
    // block then counts as its top.
    if (memSize < kRegisterSpan || (memSize & (memSize - 1)) != 0) {
        return true;
    }
    // The block repeats through the address space: with 4 MB, 0x7C0000 folds to 0x3C0000, the
    // first register byte.
    return (address & (memSize - 1)) >= memSize - kRegisterSpan;
}

uint8_t CalypsoCard::busRead8(uint32_t address)
{
    address &= kAddressMask;
    if (inIdeWindow(address)) {
        ++ideAccesses;
        note("rd ide/uart", address, 0xFF);
        return 0xFF;
    }
    if (address == kByteOrderRegister) {
        note("rd byte order", address, byteOrder);
        return byteOrder;
    }
    const uint8_t value = memory ? memory->read8(address) : built() ? read8(address) : 0xFF;
    if (inRegisterBank(address)) {
        note("rd", address, value);
    }
    return value;
}

void CalypsoCard::busWrite8(uint32_t address, uint8_t value)
{
    address &= kAddressMask;
    if (inIdeWindow(address)) {
        ++ideAccesses;
        note("wr ide/uart", address, value);
        return;
    }
    if (address == kByteOrderRegister) {
        byteOrder = value & 1;
        note("wr byte order", address, value);
        return;
    }
    if (inRegisterBank(address)) {
        note("wr", address, value);
    } else {
        ++vramByteWrites;
    }
    if (memory) {
        memory->write8(address, value);
    } else if (built()) {
        write8(address, value);
    }
}

uint16_t CalypsoCard::read16(uint32_t address)
{
    address &= kAddressMask;
    const uint8_t first = busRead8(address);
    const uint8_t second = busRead8(address + 1);
    // Bytes 0x12 and 0x34 at rising addresses read as 0x1234 with the high byte first, otherwise
    // as 0x3412.
    const bool highFirst = inIdeWindow(address) || (byteOrder && address < kOrderedLimit);
    return highFirst ? static_cast<uint16_t>(first << 8 | second)
                     : static_cast<uint16_t>(second << 8 | first);
}

void CalypsoCard::write16(uint32_t address, uint16_t value)
{
    address &= kAddressMask;
    const uint8_t high = static_cast<uint8_t>(value >> 8);
    const uint8_t low = static_cast<uint8_t>(value);
    bool highFirst;
    if (inIdeWindow(address)) {
        highFirst = true;
    } else {
        // The byte-order register needs its own test: in a 4 MB block 0xF80004 folds to 0x380004,
        // below the banks at 0x3C0000.
        if (address != kByteOrderRegister && !inRegisterBank(address)) {
            // The two byte writes below count themselves; this is one word write instead.
            ++vramWordWrites;
            // The unsigned counter may wrap below zero here; the additions in busWrite8 bring it
            // back.
            vramByteWrites -= 2;
            if (write16Hook) {
                write16Hook(hookContext, address, value, 2);
            }
        }
        highFirst = byteOrder && address < kOrderedLimit;
    }
    busWrite8(address, highFirst ? high : low);
    busWrite8(address + 1, highFirst ? low : high);
}
