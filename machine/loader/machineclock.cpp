/*
 * Turns a calendar date into seconds by plain integer arithmetic and picks the start time for the
 * emulated clocks, either a fixed one from TAMB_CLOCK or the PC's local time.
 */
#include "machine/loader/machineclock.h"

#include "base/diagswitch.h"

#include <cstdlib>
#include <ctime>

std::int64_t civilSeconds(std::int64_t year, int month, int day, int hour, int minute, int second)
{
    // The year is taken to start in March, which puts the leap day last. 1970-01-01 gives y 1969,
    // era 4, yoe 369, doy 306 and doe 135080, so days is 584388 + 135080 - 719468 = 0.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::int64_t fixedClockSeconds()
{
    const auto v = vorn::environmentText("TAMB_CLOCK");
    return v ? std::atoll(v->c_str()) : -1;
}

std::int64_t machineClockSeconds()
{
    if (vorn::environmentSet("TAMB_CLOCK")) {
        const std::int64_t fixed = fixedClockSeconds();
        if (fixed >= 0)
            return fixed;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return civilSeconds(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}
