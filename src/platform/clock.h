#pragma once
#include <cstdint>
#include <string>

namespace ttafel::platform {

struct Date {
    int year = 0;
    // Counts from 1, as SystemClock fills it.
    int month = 0;
    int day = 0;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date today() = 0;
    virtual TimeOfDay now() = 0;
};

// The system's local date and time.
class SystemClock : public Clock {
public:
    Date today() override;
    TimeOfDay now() override;
};

// A moment given in seconds since 1970-01-01 00:00 UTC, as UTC text in the
// form strftime's `format` gives.
std::string utctime(std::int64_t seconds, const char* format);

}  // namespace ttafel::platform
