#pragma once
// The SCORPION4 board's MBUS (I2C) devices: a real-time clock with 256 bytes of registers and
// RAM at 0xA2, an 8 KB serial EEPROM at 0xA8 and two 64 KB serial memories ("rpk") at 0xA0 and
// 0xA4. The board's MBUS hooks forward each byte of a transfer with its position: the device
// address for the first byte after the address byte, one more for each byte after it.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <functional>

struct Z20Scorpion4I2C {
    static constexpr int kRtcBytes = 256;
    static constexpr int kEepBytes = 8192;
    static constexpr int kRpkBytes = 65536;

    // The calendar time the clock shows.
    struct Time {
        int millisecond = 0, second = 0, minute = 0, hour = 0;
        int day = 1, month = 1, year = 2000; // day of month 1-31, month 1-12
        int weekday = 0;                     // 0 = Sunday
    };

    uint8_t rtcCtrl = 0;
    uint16_t rtcPtr = 0;
    ZSTATE_RANGE(0, 0x1FFF) uint16_t eepPtr = 0;
    uint8_t eepChanged = 0;
    uint8_t rtcWritten = 0;
    std::array<uint8_t, kRtcBytes> rtc{};
    std::array<uint8_t, kEepBytes> eep{};
    std::array<std::array<uint8_t, kRpkBytes>, 2> rpk{};
    std::array<uint16_t, 2> rpkPtr{};
    uint8_t rpkChanged = 0;
    uint8_t rpkNoted = 0;
    // The clock's time source; empty: the host's local time.
    ZSTATE_NOT_SAVED std::function<Time()> timeSource;

    Z20Scorpion4I2C();

    void write(uint8_t device, uint8_t position, uint8_t byte);
    uint8_t read(uint8_t device, uint8_t position);
    Time now() const;

private:
    static int rpkIndex(uint8_t device) { return device == 0xA4 ? 1 : 0; }
    void noteRpk(const char* what, uint8_t device);
};
