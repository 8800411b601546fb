#pragma once
// The time the machine's real-time clocks start from: the PC's local wall time counted as if it
// were UTC, so that the emulated clocks show what the PC's clock shows.
#include <cstdint>

// Seconds from 1970-01-01 00:00:00 to the given date and time on the proleptic Gregorian
// calendar, without any time-zone correction.
std::int64_t civilSeconds(std::int64_t year, int month, int day, int hour, int minute, int second);
// "TAMB_CLOCK" when it is set and not negative; otherwise the local date and time of now.
std::int64_t machineClockSeconds();
// "TAMB_CLOCK" when it is set (also a negative value), else -1.
std::int64_t fixedClockSeconds();
