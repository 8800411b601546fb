#pragma once
// The devices on the SCORPION5 board's I2C bus: a clock with a watchdog and a 512-byte EEPROM
// (0xDE registers, 0xAE memory), a second 256-byte EEPROM (0x36), an RGB LED driver (0x06) and
// a volume control (0x20). The ColdFire core's bus controller turns the program's accesses into
// address, start, stop and data calls; the board passes them here. Also collects the five
// auxiliary output bits that the board shows as LED segments after a debounce.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>

struct Z20Led;

struct Z20Scorpion5I2C {
    static constexpr int32_t kEepromBytes = 512;
    static constexpr int32_t kEeprom2Bytes = 256;
    static constexpr int32_t kRgbBytes = 40;
    static constexpr int32_t kRgbSegments = 400;
    static constexpr int32_t kRgbLeds = 112;

    std::array<uint8_t, kEepromBytes> eeprom{};
    std::array<uint8_t, kEeprom2Bytes> eeprom2{};
    uint8_t volumeCommand = 0;
    uint8_t auxPending = 0, auxRequested = 0xFF, auxApplied = 0xFF;
    int32_t rtcPointer = 0;
    uint8_t rtcStatus = 0;
    uint8_t e2Pointer = 0;
    uint8_t e2Mode = 0;
    uint8_t eepromWritten = 0, eeprom2Written = 0;
    int32_t watchdog = 0;
    uint8_t rtcBlock = 0;
    uint8_t rtcReg12 = 0, rtcReg13 = 0;
    uint32_t rgbColour = 0;
    std::array<uint8_t, kRgbBytes> rgbBytes{};
    uint8_t rgbCount = 0;
    uint8_t rgbIndex = 0;
    int32_t ledCountdown = 0;
    int32_t ledMode = 0;

    ZSTATE_WIRED Z20Led* led = nullptr;
    ZSTATE_NOT_SAVED std::function<uint8_t(int)> keyRead;
    ZSTATE_NOT_SAVED std::function<void(int)> volume;
    ZSTATE_NOT_SAVED std::function<void()> ledChanged;
    ZSTATE_NOT_SAVED std::function<std::tm()> timeSource;

    Z20Scorpion5I2C() { eeprom.fill(0xFF); }

    bool addressByte(uint8_t address) const;
    void start();
    void stop(uint8_t address);
    void writeData(uint8_t address, uint8_t index, uint8_t byte);
    void readData(uint8_t address, uint8_t index, uint8_t& byte);
    // What the board reset clears; the EEPROM images and the LED driver's bytes stay.
    void resetState();
    // The EEPROM address the memory device uses: always inside its 512 bytes.
    int32_t eepromAddress() const { return rtcPointer & (kEepromBytes - 1); }
};
