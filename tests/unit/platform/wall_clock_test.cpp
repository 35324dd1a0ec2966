#include "platform/wall_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace {

// The offset is the zone's, with a colon: what a spreadsheet and date(1) read.
TEST(WallClock, LocalTimeIsIso8601WithItsUtcOffset) {
    const char* before = std::getenv("TZ");
    const std::string kept = before ? before : "";
    const std::pair<const char*, const char*> zones[] = {
        {"UTC0", "\\+00:00$"}, {"CET-1", "\\+01:00$"}, {"NST+3:30", "-03:30$"}};
    for (auto [zone, offset] : zones) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        const std::string now = local_time_now();
        EXPECT_TRUE(std::regex_match(now, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d")))
            << now;
        EXPECT_TRUE(std::regex_search(now, std::regex(offset))) << zone << " " << now;
    }
    if (before)
        ::setenv("TZ", kept.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
