/*
 * Checks the conversion of calendar dates to seconds since 1970 and the clock the emulated
 * machines read. The conversion is compared with Python's own count, and the clock with the system
 * time under different TZ and TAMB_CLOCK values. Both variables belong to the whole process, so
 * the tests change them through a scoped object and call tzset after setting TZ.
 */
#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"
#include "machine/loader/machineclock.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Date {
    int y, mo, d, h, mi, s;
};

// Python's calendar.timegm of each date, in one run: the independent count of the same seconds.
std::vector<std::int64_t> pythonTimegm(const std::vector<Date>& dates)
{
    std::string list;
    for (const auto& d : dates)
        list += "(" + std::to_string(d.y) + "," + std::to_string(d.mo) + "," + std::to_string(d.d) + "," +
                std::to_string(d.h) + "," + std::to_string(d.mi) + "," + std::to_string(d.s) + ",0,0,0),";
    // timegm takes a time tuple of nine fields but counts from the first six, so the last three
    // are zeros.
    const std::string cmd = std::string(ZENDRY_PYTHON) + " -c \"import calendar\nfor t in [" + list +
                            "]: print(calendar.timegm(t))\"";
    std::vector<std::int64_t> out;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    // An empty list is the sign of failure; the caller's size check turns it into a failed test.
    if (!p)
        return out;
    char buf[64] = {};
    while (std::fgets(buf, sizeof buf, p))
        out.push_back(std::atoll(buf));
    ::pclose(p);
    return out;
}

TEST(MachineClock, CivilSecondsAgreeWithPython)
{
    // The dates cover a century that is a leap year (2000) and one that is not (2100), the second
    // before 1970, which counts as -1, and the first second past 32 signed bits in 2038.
    const std::vector<Date> dates = {
        {1970, 1, 1, 0, 0, 0},   {2024, 3, 1, 0, 0, 0},   {2024, 2, 29, 23, 59, 59},
        {2000, 2, 29, 12, 0, 0}, {2100, 3, 1, 1, 2, 3},   {1969, 12, 31, 23, 59, 59},
        {1600, 1, 1, 0, 0, 0},   {2038, 1, 19, 3, 14, 8}, {9999, 12, 31, 23, 59, 59}};
    const std::vector<std::int64_t> want = pythonTimegm(dates);
    ASSERT_EQ(want.size(), dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const Date& d = dates[i];
        SCOPED_TRACE(std::to_string(d.y) + "-" + std::to_string(d.mo) + "-" + std::to_string(d.d));
        EXPECT_EQ(civilSeconds(d.y, d.mo, d.d, d.h, d.mi, d.s), want[i]);
    }
}

// Declared before the scoped TZ: the C library reads the zone again once TZ is back as it was.
struct ZoneReset {
    ~ZoneReset() { ::tzset(); }
};

// The local wall time is counted as it shows, so the result follows the time zone.
TEST(MachineClock, LocalWallTimeUnderTwoZones)
{
    const ZoneReset zoneReset;
    testsupport::ScopedEnv env;
    env.unset("TAMB_CLOCK");
    // In a POSIX TZ string a minus sign means ahead of UTC, so XXX-5:30 adds 19,800 seconds.
    const std::array<std::pair<const char*, int>, 2> zones{{{"UTC0", 0}, {"XXX-5:30", 5 * 3600 + 1800}}};
    for (const auto& [zone, offset] : zones) {
        SCOPED_TRACE(zone);
        env.set("TZ", zone);
        ::tzset();
        // The system time is read on both sides of the call, so a second ticking over in between
        // cannot fail the test.
        const std::int64_t before = std::time(nullptr);
        const std::int64_t clock = machineClockSeconds();
        const std::int64_t after = std::time(nullptr);
        EXPECT_GE(clock, before + offset);
        EXPECT_LE(clock, after + offset);
    }
}

TEST(MachineClock, FixedClock)
{
    const ZoneReset zoneReset;
    testsupport::ScopedEnv env;
    struct ClockCase {
        const char* value;
        bool fixed;
        std::int64_t fixedValue;
    };
    // Zero is a valid fixed clock. A negative value is returned as it is by fixedClockSeconds, but
    // the machine clock then runs on real time.
    const ClockCase cases[] = {{"0", true, 0}, {"1700000000", true, 1700000000}, {"-5", false, -5}};
    // With zone UTC0 the local wall time equals std::time, which the running-clock case relies on.
    env.set("TZ", "UTC0");
    ::tzset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        env.set("TAMB_CLOCK", c.value);
        EXPECT_EQ(fixedClockSeconds(), c.fixedValue);
        if (c.fixed)
            EXPECT_EQ(machineClockSeconds(), c.fixedValue);
        else
            EXPECT_NEAR(static_cast<double>(machineClockSeconds()), static_cast<double>(std::time(nullptr)),
                        2.0);
    }
    env.unset("TAMB_CLOCK");
    EXPECT_EQ(fixedClockSeconds(), -1);
}

} // namespace
