/*
 * Emulates the clock chip one bus sample at a time. clock() compares SCL and SDA with the previous
 * sample to find starts, stops and bits; full bytes go to receiveByte(), and loadTransmitByte()
 * supplies the bytes of a read. Time is not counted in the registers: refreshRegisters() derives
 * them from clockTime(), and setTimeField() turns a written field into a new offset or frozen
 * time. Registers are refreshed at each start condition, so a read sees one moment even if the
 * time source moves on during the transfer.
 */
#include "drivers/plutortc.h"

#include <cstdio>
#include <ctime>

namespace {

uint8_t rtcBcd(int v)
{
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

// Rounds down where C++ rounds towards zero. A time of -1 then gives day -1 and second 86399, not
// day 0 and a negative second.
int64_t rtcFloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

// Counts years from March, so that the leap day comes last and month lengths follow one formula.
// 1970-01-01 becomes year 1969, era 4, day 135080 of the era: 584388 + 135080 - 719468 = 0.
int64_t PlutoI2cRtc::daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = rtcFloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void PlutoI2cRtc::civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = rtcFloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: 146096 - 100 + 4 - 1 gives year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

int64_t PlutoI2cRtc::now() const
{
    if (timeSource)
        return timeSource();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Adding the zone offset makes the later split into days and seconds yield local time.
    return static_cast<int64_t>(t) + local.tm_gmtoff;
}

void PlutoI2cRtc::resetBus()
{
    started = phase = bitcount = byteindex = sda_low = pending_tx = acked = master_nak = 0;
    // Both lines idle high; other values would make the next sample look like an edge.
    prev_scl = prev_msda = 1;
}

void PlutoI2cRtc::refreshRegisters()
{
    const int64_t t = clockTime();
    const int64_t days = rtcFloorDiv(t, 86400);
    const int64_t secs = t - days * 86400;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    const int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60),
              second = static_cast<int>(secs % 60);
    if (!(reg[0] & 0x80))
        reg[1] = rtcBcd(subsec % 100);
    reg[2] = rtcBcd(second);
    reg[3] = rtcBcd(minute);
    // Bit 7 selects 12-hour form and must survive the rewrite. Hour 15 becomes 0xC3, hour 0
    // becomes 0x92.
    if (reg[4] & 0x80) {
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        reg[4] = static_cast<uint8_t>(0x80 | (hour >= 12 ? 0x40 : 0) | rtcBcd(h12));
    } else {
        reg[4] = rtcBcd(hour);
    }
    // The chip holds only the year modulo 4; the added 4 keeps years before 0 in range.
    reg[5] = static_cast<uint8_t>(((y % 4 + 4) % 4) << 6 | rtcBcd(static_cast<int>(d)));
    // Day 0 was a Thursday, 4 when Sunday is 0. wdayAdj keeps a weekday the program set that
    // differs from the calendar's.
    const int wday = static_cast<int>(((days + 4 + wdayAdj) % 7 + 7) % 7);
    reg[6] = static_cast<uint8_t>(wday << 5 | rtcBcd(static_cast<int>(m)));
}

// Splits the current clock time into fields, replaces the one that register r holds and joins them
// again, so the other fields keep their running values.
void PlutoI2cRtc::setTimeField(int r, uint8_t v)
{
    refreshRegisters();
    const int64_t t = clockTime();
    int64_t days = rtcFloorDiv(t, 86400);
    const int64_t secs = t - days * 86400;
    int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60),
        second = static_cast<int>(secs % 60);
    switch (r) {
    case 2: second = ((v & 15) + 10 * ((v >> 4) & 7)) % 60; break;
    case 3: minute = ((v & 15) + 10 * ((v >> 4) & 7)) % 60; break;
    case 4:
        // Only the mode bit is kept here; the refresh at the end fills in the hour in that mode.
        reg[4] = static_cast<uint8_t>(v & 0x80);
        if (v & 0x80)
            hour = ((v & 0x40) ? 12 : 0) + (((v & 0x10) ? 10 : 0) + (v & 15)) % 12;
        else
            hour = ((v & 15) + 10 * ((v >> 4) & 3)) % 24;
        break;
    case 5: {
        const int want = v >> 6;
        // Four consecutive years contain each remainder once. From 2024, a written 3 selects 2023
        // and a 2 selects 2026.
        for (int64_t c : {year - 1, year, year + 1, year + 2}) {
            if (((c % 4) + 4) % 4 == want) {
                year = c;
                break;
            }
        }
        day = (v & 15) + 10 * ((v >> 4) & 3);
        if (day == 0)
            day = 1;
        break;
    }
    case 6: {
        month = (v & 15) + 10 * ((v >> 4) & 1);
        if (month < 1 || month > 12)
            month = 1;
        const int64_t nd = daysFromCivil(year, month, 1) + day - 1;
        const int calendar = static_cast<int>(((nd + 4) % 7 + 7) % 7);
        wdayAdj = (v >> 5) - calendar;
        break;
    }
    default: return refreshRegisters();
    }
    // A day past the month's end runs into the next month.
    const int64_t nd = daysFromCivil(year, month, 1) + day - 1;
    const int64_t next = nd * 86400 + hour * 3600 + minute * 60 + second;
    // A stopped clock takes the new time directly; a running one takes it as a distance from the
    // time source.
    if (reg[0] & 0x80)
        frozen = next;
    else
        offset = next - now();
    refreshRegisters();
}

void PlutoI2cRtc::loadTransmitByte()
{
    uint8_t b = reg[static_cast<size_t>(regptr)];
    // With bit 3 of register 0 set, the year and weekday bits read as 0, while the stored
    // registers keep them.
    if (reg[0] & 0x08) {
        if (regptr == 5)
            b &= 0x3F;
        else if (regptr == 6)
            b &= 0x1F;
    }
    if (log)
        std::fprintf(stderr, "[RTC] TX reg%d = %02X\n", regptr, b);
    bitcount = 0;
    acked = 0;
    regptr = (regptr + 1) & 255;
    // The top bit goes out at once, before the master's next rising edge; shift holds the other
    // seven.
    sda_low = !(b & 0x80);
    shift = static_cast<uint8_t>(b << 1);
}

void PlutoI2cRtc::receiveByte(uint8_t b)
{
    if (byteindex == 0) {
        rw = b & 1;
        byteindex = 1;
        // The switch to sending waits in pending_tx until clock() has finished the acknowledge
        // bit.
        if (rw)
            pending_tx = 1;
        if (log)
            std::fprintf(stderr, "[RTC] addr %02X rw=%d\n", b, rw);
        return;
    }
    if (byteindex == 1 && !rw) {
        // A start does not clear regptr, so a write of just the pointer followed by a new start
        // reads from that register.
        regptr = b;
        byteindex = 2;
        if (log)
            std::fprintf(stderr, "[RTC] regptr=%d\n", regptr);
        return;
    }
    // t is taken before reg[0] changes, because clockTime() depends on its stop bit. On restart
    // the clock resumes where it stopped: frozen at 1050 with the source at 1200, offset becomes
    // -150.
    if (regptr == 0) {
        const int64_t t = clockTime();
        const bool stopped = reg[0] & 0x80;
        if ((b & 0x80) && !stopped)
            frozen = t;
        else if (!(b & 0x80) && stopped)
            offset = frozen - now();
        reg[0] = b;
    } else if (regptr <= 6) {
        setTimeField(regptr, b);
    } else {
        reg[static_cast<size_t>(regptr)] = b;
    }
    if (log)
        std::fprintf(stderr, "[RTC] wrote %02X -> reg%d\n", b, regptr);
    regptr = (regptr + 1) & 255;
}

void PlutoI2cRtc::clock(uint8_t ddra)
{
    const int scl = !(ddra & 0x10);
    // This is the master's side of SDA alone; the chip's own pull is kept in sda_low, so an
    // acknowledge cannot pass for a start.
    const int sda = !(ddra & 0x20);
    if (scl && prev_scl) {
        if (prev_msda && !sda) {
            started = 1;
            phase = 1;
            bitcount = 0;
            shift = 0;
            byteindex = 0;
            sda_low = 0;
            pending_tx = 0;
            refreshRegisters();
            if (log)
                std::fputs("[RTC] START\n", stderr);
        } else if (!prev_msda && sda) {
            started = 0;
            phase = 0;
            sda_low = 0;
            if (log)
                std::fputs("[RTC] STOP\n", stderr);
        }
    } else if (started && scl != prev_scl) {
        const bool rising = scl;
        if (phase == 1) {
            if (rising && bitcount < 8) {
                shift = static_cast<uint8_t>(shift << 1 | sda);
                ++bitcount;
            } else if (!rising && bitcount == 8) {
                // The eighth bit is sampled on a rise and the byte handled on the fall after it.
                // SDA then stays low until the next fall, which ends the acknowledge.
                receiveByte(shift);
                sda_low = 1;
                bitcount = 9;
            } else if (!rising && bitcount == 9) {
                sda_low = 0;
                bitcount = 0;
                shift = 0;
                if (pending_tx) {
                    phase = 2;
                    pending_tx = 0;
                    loadTransmitByte();
                }
            }
        } else if (phase == 2) {
            // Rises count the bits and falls put out the next one. The eighth fall releases SDA,
            // the ninth rise samples the master's answer, and the ninth fall loads another byte or
            // ends the transfer.
            if (rising) {
                if (bitcount < 8) {
                    ++bitcount;
                } else if (bitcount == 8) {
                    acked = 1;
                    master_nak = sda;
                }
            } else if (bitcount < 8) {
                sda_low = !(shift & 0x80);
                shift = static_cast<uint8_t>(shift << 1);
            } else if (bitcount == 8) {
                if (acked && !master_nak) {
                    loadTransmitByte();
                } else if (acked) {
                    phase = 3;
                    sda_low = 0;
                } else {
                    sda_low = 0;
                }
            }
        }
    }
    prev_scl = scl;
    prev_msda = sda;
}
