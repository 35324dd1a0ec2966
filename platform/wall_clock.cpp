#include "platform/wall_clock.h"

#include <ctime>

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[40];
    // %z gives +0100; ISO 8601's extended form puts a colon in the offset.
    const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string stamp(text, size);
    if (size >= 5) stamp.insert(stamp.size() - 2, ":");
    return stamp;
}
