#pragma once

#include <cstdint>

namespace nolvi {

class Clock;

// A date and time as the device's clock shows it, without its zone: what a rider reads on the
// phone. Turned into an instant only through the clock's local offset for that very moment, so
// that time spans across a daylight-saving change come out in real seconds.
struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;   // 0 to 23
    int minute = 0;
    int second = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;

    // The local date and time of the Unix time, at the clock's offset for it.
    static LocalDateTime At(std::int64_t unixSeconds, const Clock& clock);
    // The figures of a count of seconds from 1970-01-01 00:00:00 on the same wall.
    static LocalDateTime FromWallSeconds(std::int64_t wallSeconds);
    // The figures as seconds from 1970-01-01 00:00:00 on the same wall (no offset applied).
    std::int64_t WallSeconds() const;
    // The Unix time this local time names. A time that a change to summer time skips is read
    // with the offset before the change (so 02:30 becomes 03:30 of the new offset); one that the
    // change back repeats is the first of its two instants.
    std::int64_t ToUnix(const Clock& clock) const;
    // 1 for the 1st of January.
    int DayOfYear() const;
};

}  // namespace nolvi
