#pragma once
// The date and time of the machine, for records that people read.
#include <string>

// Now, local time with its offset from UTC, ISO 8601: "2026-12-23T23:41:07+01:00".
std::string local_time_now();
