/*
 * Reads the system time afresh on each call and splits it into local date or time fields.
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
    // tm_year counts from 1900 and tm_mon from 0: 93 and 11 give December 1993.
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

TimeOfDay SystemClock::now() {
    std::tm tm = localnow();
    return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace ttafel::platform
