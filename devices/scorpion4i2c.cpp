/*
 * Emulates the board's I2C devices behind two byte calls, with a separate address pointer for each
 * device. In a write, the first position (the first two for the memories) loads the pointer; later
 * bytes go to the cell it selects and move it on. Reads ignore the position and continue from
 * wherever the pointer stands, so reading a chosen cell takes an address write first. The time
 * registers are worked out from now() at each read instead of being stored.
 */
#include "devices/scorpion4i2c.h"

#include "base/diagswitch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Both rpk memories start with every bit set, while the EEPROM and the clock registers start at
// zero from their initialisers.
Z20Scorpion4I2C::Z20Scorpion4I2C()
{
    for (auto& m : rpk)
        m.fill(0xFF);
}

Z20Scorpion4I2C::Time Z20Scorpion4I2C::now() const
{
    if (timeSource)
        return timeSource();
    const auto clock = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(clock);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count() % 1000;
    Time out;
    out.millisecond = static_cast<int>(ms);
    out.second = tm.tm_sec;
    out.minute = tm.tm_min;
    out.hour = tm.tm_hour;
    out.day = tm.tm_mday;
    out.month = tm.tm_mon + 1;
    out.year = tm.tm_year + 1900;
    out.weekday = tm.tm_wday;
    return out;
}

void Z20Scorpion4I2C::noteRpk(const char* what, uint8_t device)
{
    // The mark is set even when logging is off, so the environment is looked up once and not for
    // every byte transferred.
    if (rpkNoted)
        return;
    rpkNoted = 1;
    if (vorn::environmentSet("VORN_RPK_LOG")) {
        std::fprintf(stderr, "[rpk] first %s, device %02X\n", what, device);
        std::fflush(stderr);
    }
}

namespace {
uint8_t bcd(int v)
{
    // Holds for 0 to 99: 59 becomes 0x59.
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}
} // namespace

void Z20Scorpion4I2C::write(uint8_t device, uint8_t position, uint8_t byte)
{
    switch (device) {
    case 0xA0:
    case 0xA4: {
        noteRpk("write", device);
        const int k = rpkIndex(device);
        uint16_t& p = rpkPtr[static_cast<size_t>(k)];
        if (position == device) {
            // The high address byte also clears the low one: 0x12 followed by 0x34 gives 0x1200,
            // then 0x1234.
            p = static_cast<uint16_t>(byte << 8);
        } else if (position == static_cast<uint8_t>(device + 1)) {
            p = static_cast<uint16_t>((p & 0xFF00) | byte);
        } else {
            uint8_t& cell = rpk[static_cast<size_t>(k)][p];
            if (cell != byte)
                rpkChanged = 1;
            cell = byte;
            // Page writes wrap within their 128-byte page.
            p = static_cast<uint16_t>((p & 0xFF80) | ((p + 1) & 0x7F));
        }
        return;
    }
    case 0xA2:
        if (position == device) {
            rtcPtr = byte;
            return;
        }
        rtcWritten = 1;
        if (rtcPtr == 0) {
            rtcCtrl = byte;
        } else if (rtcPtr == 9) {
            // The clock keeps only two bits of year; a nonzero year is the host's.
            const int year = (byte & 0x7F) ? now().year - 1996 : 0;
            // In 2026 this stores 30 (0x1E); its low two bits, 2, are the part the day register
            // can show.
            rtc[9] = static_cast<uint8_t>(year | (byte & 0x80));
        } else if (rtcPtr >= 10) {
            rtc[rtcPtr & 0xFF] = byte;
        }
        // The pointer also moves past registers 1 to 8, whose written values are dropped because
        // reads take the time from now().
        rtcPtr = static_cast<uint16_t>(rtcPtr + 1);
        return;
    case 0xA8:
        if (position == 0xA8) {
            eepPtr = static_cast<uint16_t>((byte << 8) & 0x1F00);
        } else if (position == 0xA9) {
            eepPtr = static_cast<uint16_t>((eepPtr & 0x1F00) | byte);
        } else {
            uint8_t& cell = eep[eepPtr & 0x1FFF];
            if (cell != byte)
                eepChanged = 1;
            cell = byte;
            // Writes wrap inside a 32-byte page: after 0x123F comes 0x1220.
            eepPtr = static_cast<uint16_t>(((eepPtr + 1) & 0x1F) | (eepPtr & 0x1FE0));
        }
        return;
    default: return;
    }
}

uint8_t Z20Scorpion4I2C::read(uint8_t device, uint8_t /*position*/)
{
    switch (device) {
    case 0xA0:
    case 0xA4: {
        noteRpk("read", device);
        const int k = rpkIndex(device);
        uint16_t& p = rpkPtr[static_cast<size_t>(k)];
        const uint8_t v = rpk[static_cast<size_t>(k)][p];
        // Reads cross page borders, unlike writes: 0x12FF is followed by 0x1300, and the 16-bit
        // type takes 0xFFFF back to 0.
        p = static_cast<uint16_t>(p + 1);
        return v;
    }
    case 0xA2: {
        const int n = rtcPtr;
        rtcPtr = static_cast<uint16_t>(rtcPtr + 1);
        if (n >= 9)
            return rtc[n & 0xFF];
        if (n == 0)
            return rtcCtrl;
        if (n >= 7)
            return 0;
        const Time t = now();
        const bool plain = (rtcCtrl & 0x08) != 0;
        switch (n) {
        case 1: return static_cast<uint8_t>(t.millisecond);
        case 2: return bcd(t.second);
        case 3: return bcd(t.minute);
        case 4: return bcd(t.hour);
        // With control bit 3 clear, the top two bits carry the year: day 15 and a stored year of
        // 30 give 0x15 | 0x80 = 0x95, the cast dropping the higher bits.
        case 5: return static_cast<uint8_t>(bcd(t.day) | (plain ? 0 : rtc[9] << 6));
        default: return static_cast<uint8_t>(bcd(t.month) | (plain ? 0 : t.weekday << 5));
        }
    }
    case 0xA8: {
        const uint8_t v = eep[eepPtr & 0x1FFF];
        eepPtr = static_cast<uint16_t>((eepPtr + 1) & 0x1FFF);
        return v;
    }
    default: return 0xFF;
    }
}
