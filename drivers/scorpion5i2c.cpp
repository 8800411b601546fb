/*
 * Answers for several devices on one I2C bus, selected by address byte: an RGB LED driver, a
 * volume control, two EEPROMs and a clock with a watchdog setting. Written bytes pass through
 * writeData(), whose index tells command and address bytes from data. The memory and clock
 * pointers persist between transfers, so a write can set the place from which readData()
 * continues. LED bytes are only collected until stop() applies them.
 */
#include "drivers/scorpion5i2c.h"

#include "devices/led.h"

#include <algorithm>

namespace {

// Puts the tens digit in the high four bits: 47 gives 0x47. Hundreds are dropped, so 123 gives
// 0x23.
uint8_t s5Bcd(int value)
{
    return static_cast<uint8_t>((value / 10 % 10) << 4 | value % 10);
}

// Advances within a 64-byte page and wraps at its end: 0x7F goes to 0x40, not 0x80.
int32_t s5NextInPage(int32_t pointer)
{
    return (pointer & 0x1C0) | ((pointer + 1) & 0x3F);
}

} // namespace

bool Z20Scorpion5I2C::addressByte(uint8_t address) const
{
    return address == 0x06 || address == 0x20 || address == 0x36 || address == 0xAE || address == 0xDE;
}

void Z20Scorpion5I2C::start()
{
    // Any bit set outside bits 3 and 4 switches the countdown off; otherwise those two bits choose
    // the value it restarts from.
    if (rtcBlock & 0xE7) {
        watchdog = 0;
        return;
    }
    switch (rtcBlock & 0x18) {
    case 0x00: watchdog = 70000000; break;
    case 0x08: watchdog = 30000000; break;
    case 0x10: watchdog = 10000000; break;
    default: break; // 0x18 leaves the countdown running as it is
    }
}

void Z20Scorpion5I2C::stop(uint8_t address)
{
    // A colour needs five bytes: the command 3, three colour bytes and the LED number. Shorter
    // transfers are ignored.
    if (address != 0x06 || rgbCount < 1 || rgbBytes[0] != 3 || rgbCount < 5)
        return;
    const uint32_t colour =
        static_cast<uint32_t>(rgbBytes[1]) << 16 | static_cast<uint32_t>(rgbBytes[2]) << 8 | rgbBytes[3];
    // A fifth byte of 0xFF means that the number follows in a sixth: 03 FF 00 00 FF 02 sets LED 2
    // to 0xFF0000. Without a sixth byte the number stays 0xFF.
    const int number = rgbBytes[4] == 0xFF ? (rgbCount >= 6 ? rgbBytes[5] : 0xFF) : rgbBytes[4];
    rgbColour = colour;
    rgbIndex = static_cast<uint8_t>(number);
    if (number >= kRgbLeds || !led)
        return;
    const auto seg = static_cast<size_t>(kRgbSegments + number);
    // Sending the same colour again ends here, so the change count and the callback react only to
    // real changes.
    if (led->segLev[seg] == colour)
        return;
    led->segLev[seg] = colour;
    led->segOn[seg] = colour != 0;
    ++led->changes;
    if (ledChanged)
        ledChanged();
}

void Z20Scorpion5I2C::writeData(uint8_t address, uint8_t index, uint8_t byte)
{
    const int n = static_cast<uint8_t>(index - address);
    switch (address) {
    case 0x06:
        if (n == 0) {
            rgbBytes[0] = byte;
            rgbCount = 1;
        } else if (rgbCount < kRgbBytes) {
            // Bytes past the driver's 40 are dropped: they reach nothing else.
            rgbBytes[rgbCount++] = byte;
        }
        break;
    // Larger values are quieter: 0 gives 255, 41 gives 50, and 51 or more gives 0.
    case 0x20:
        if (n == 0)
            volumeCommand = byte;
        else if (n == 1 && volumeCommand == 3 && volume)
            volume(byte == 0x7F ? 0 : std::clamp((51 - byte) * 5, 0, 255));
        break;
    case 0x36:
        if (n == 0) {
            e2Mode = byte;
        } else if (n == 1) {
            e2Pointer = byte;
        } else {
            if (eeprom2[e2Pointer] != byte) {
                eeprom2[e2Pointer] = byte;
                eeprom2Written = 1;
            }
            ++e2Pointer;
        }
        break;
    case 0xAE:
    case 0xDE:
        // The pointer arrives high byte first: 0x01 then 0x23 gives 0x0123.
        if (n == 0) {
            rtcPointer = byte;
        } else if (n == 1) {
            rtcPointer = (rtcPointer << 8 | byte) & 0xFFFF;
        } else if (address == 0xAE) {
            const int32_t at = eepromAddress();
            // Bit 1 of rtcStatus enables writing. With it clear the byte is dropped, yet the
            // pointer still advances.
            if ((rtcStatus & 2) && eeprom[static_cast<size_t>(at)] != byte) {
                eeprom[static_cast<size_t>(at)] = byte;
                eepromWritten = 1;
            }
            rtcPointer = s5NextInPage(at);
        } else {
            // Clock registers need bits 1 and 2 of rtcStatus set. Register 0x3F is exempt because
            // it is the one that sets them. A refused write also leaves the pointer where it was.
            if (!((rtcStatus & 6) == 6 || rtcPointer == 0x3F))
                break;
            switch (rtcPointer) {
            case 0x10: rtcBlock = byte & 0xF8; break;
            case 0x12: rtcReg12 = byte & 0x3F; break;
            case 0x13: rtcReg13 = byte & 7; break;
            case 0x3F: rtcStatus = byte; break;
            default: break;
            }
            // Steps within a group of eight registers: 0x37 goes back to 0x30.
            rtcPointer = (rtcPointer & 0x38) | ((rtcPointer + 1) & 7);
        }
        break;
    default: break;
    }
}

void Z20Scorpion5I2C::readData(uint8_t address, uint8_t /*index*/, uint8_t& byte)
{
    switch (address) {
    case 0xDE: {
        std::tm t{};
        if (timeSource) {
            t = timeSource();
        } else {
            const std::time_t now = std::time(nullptr);
            localtime_r(&now, &t);
        }
        switch (rtcPointer) {
        case 0x10: byte = rtcBlock; break;
        case 0x12: byte = rtcReg12; break;
        case 0x13: byte = rtcReg13; break;
        case 0x30: byte = s5Bcd(t.tm_sec); break;
        case 0x31: byte = s5Bcd(t.tm_min); break;
        case 0x32: byte = s5Bcd(t.tm_hour) | 0x80; break;
        case 0x33: byte = s5Bcd(t.tm_mday); break;
        case 0x34: byte = s5Bcd(t.tm_mon + 1); break;
        case 0x35:
            // The year 2024 gives 0x24, sent as 0xA4 unless ledMode is 2, when bit 7 stays clear.
            byte = static_cast<uint8_t>(s5Bcd(t.tm_year + 1900 - 2000) | (ledMode == 2 ? 0 : 0x80));
            break;
        case 0x36: byte = static_cast<uint8_t>(t.tm_wday); break;
        case 0x3F: byte = rtcStatus; break;
        default: byte = 0; break;
        }
        rtcPointer = (rtcPointer & 0x38) | ((rtcPointer + 1) & 7);
        break;
    }
    case 0xAE: {
        const int32_t at = eepromAddress();
        byte = eeprom[static_cast<size_t>(at)];
        // In LED mode 2 the addresses 0x30-0x37 are answered by keyRead() with 0-7 in place of the
        // stored byte.
        if (at >= 0x30 && at <= 0x37 && ledMode == 2 && keyRead)
            byte = keyRead(at - 0x30);
        rtcPointer = s5NextInPage(at);
        break;
    }
    case 0x36: byte = eeprom2[e2Pointer++]; break;
    // These addresses leave the caller's byte as it was, while unknown ones read 0xFF.
    case 1:
    case 2:
    case 3: break;
    default: byte = 0xFF; break;
    }
}

// Clears the clock, watchdog and auxiliary state; EEPROM contents and their written flags are
// kept.
void Z20Scorpion5I2C::resetState()
{
    rtcPointer = 0;
    rtcStatus = 0;
    rtcBlock = rtcReg12 = rtcReg13 = 0;
    watchdog = 0;
    ledCountdown = 0;
    auxPending = 0;
    auxRequested = auxApplied = 0xFF;
}
