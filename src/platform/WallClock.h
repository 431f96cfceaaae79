#pragma once

#include <cstdint>

namespace nolvi {

// The time sources the engine does not own: the UTC wall clock, the device's time zone and a
// steady clock for watchdogs. The test platform makes all three virtual.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::int64_t UtcMillis() const = 0;
    // Offset of local time from UTC, in seconds, at the given Unix time (DST aware).
    virtual int LocalOffsetSeconds(std::int64_t unixSeconds) const = 0;
    virtual double SteadySeconds() const = 0;
};

}  // namespace nolvi
