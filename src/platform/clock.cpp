/*
 * Splits the system time, read afresh on each call, into a local date or time of day, and formats
 * given seconds as UTC.
 */
#include "platform/clock.h"

#include <ctime>

namespace ttafel::platform {

namespace {
std::tm localnow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
}  // namespace

Date SystemClock::today() {
    std::tm tm = localnow();
    // tm_year counts from 1900 and tm_mon from 0: 99 and 11 give December 1999.
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

TimeOfDay SystemClock::now() {
    std::tm tm = localnow();
    return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string utctime(std::int64_t seconds, const char* format) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[64];
    // strftime returns 0 when the result and its terminator exceed 64 bytes, which gives an empty
    // string.
    return std::string(text, std::strftime(text, sizeof text, format, &utc));
}

}  // namespace ttafel::platform
