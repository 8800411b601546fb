/*
 * Mirrors bit 3 of the control register into one bit of the switch matrix and tells the caller
 * when that bit flipped.
 */
#include "devices/dm01busy.h"

int Z20BfmDm01BusyLine::switchNumber() const
{
    if (busySwitch != kNoSwitch) {
        return busySwitch;
    }
    switch (boardKind) {
    case 7: return 64;
    case 12: return 14;
    case 16: return 20;
    default: return -1;
    }
}

bool Z20BfmDm01BusyLine::write(uint16_t address, uint8_t value)
{
    return address == kControlRegister ? writeControl(value) : false;
}

bool Z20BfmDm01BusyLine::writeControl(uint8_t value)
{
    const uint8_t before = control;
    control = value;
    if (((before ^ value) & 0x08) == 0) {
        return false;
    }
    const int sw = switchNumber();
    // The change is still reported when there is no switch or matrix to update.
    if (sw < 0 || matrix == nullptr) {
        return true;
    }
    // Switch 20, for instance, is bit 4 of byte 2.
    uint8_t& byte = matrix[sw / 8];
    const uint8_t bit = static_cast<uint8_t>(1u << (sw % 8));
    byte = (value & 0x08) ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    return true;
}
