#include "platform/wall_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "tests/support/scoped_env.h"

namespace {

// The offset is the zone's, with a colon: what a spreadsheet and date(1) read.
TEST(WallClock, LocalTimeIsIso8601WithItsUtcOffset) {
    const std::pair<const char*, const char*> zones[] = {
        {"UTC0", "\\+00:00$"}, {"CET-1", "\\+01:00$"}, {"NST+3:30", "-03:30$"}};
    for (auto [zone, offset] : zones) {
        ScopedEnv in_zone("TZ", zone);
        ::tzset();
        const std::string now = local_time_now();
        EXPECT_TRUE(std::regex_match(now, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d")))
            << now;
        EXPECT_TRUE(std::regex_search(now, std::regex(offset))) << zone << " " << now;
    }
    ::tzset();
}

}  // namespace
