#pragma once

#include <cstdint>
#include <string>

#include "app/LocalDateTime.h"

namespace nolvi {

class Clock;

// The start of an organised event as the "race" form takes it: the local wall time and the
// whole hours of the UTC offset in force at that very start, so that an event set across a
// daylight-saving change starts when it says.
struct EventStart {
    std::string startAt;   // "2026-03-07 18:05:00"
    std::string timezone;  // "2", "-3": hours toward zero

    // A start entered as local figures (seconds are written as ":00").
    static EventStart FromLocal(const LocalDateTime& local, const Clock& clock);
    // A start at a Unix time, written as the device's clock shows it.
    static EventStart FromUnix(std::int64_t unixSeconds, const Clock& clock);
};

}  // namespace nolvi
