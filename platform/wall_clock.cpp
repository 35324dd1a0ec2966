#include "platform/wall_clock.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// The broken-down time as seconds, read as if it were UTC.
std::int64_t seconds_of(const std::tm& t) {
    return days_from_civil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday)) *
               86400 +
           t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

}  // namespace

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    // Copied at once: the program asks for the time from one thread only.
    const std::tm local = *std::localtime(&now);
    const std::tm utc = *std::gmtime(&now);
    // The offset from the two readings of the same moment, on every system
    // (strftime's %z is not an offset everywhere).
    const long offset = static_cast<long>((seconds_of(local) - seconds_of(utc)) / 60);
    const long size = offset < 0 ? -offset : offset;
    char text[128];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  size / 60, size % 60);
    return text;
}
