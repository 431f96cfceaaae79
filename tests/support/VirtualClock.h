#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/WallClock.h"
#include "support/ZoneInfo.h"

namespace nolvi::testing {

// Wall, zone and steady time that move only when a test moves them. Starts at
// 2026-01-15T12:00:00Z in UTC. Thread-safe.
class VirtualClock : public WallClock {
public:
    static constexpr std::int64_t kDefaultUtcMillis = 1768478400000;  // 2026-01-15T12:00:00Z
    // Where the steady clock starts: a device that has been up a while, not zero.
    static constexpr double kSteadyStart = 1000;

    std::int64_t UtcMillis() const override;
    int LocalOffsetSeconds(std::int64_t unixSeconds) const override;
    double SteadySeconds() const override;

    // Sets the wall clock (as a user changing the device's time would); steady time stays.
    void SetUtcMillis(std::int64_t millis);
    // Moves wall and steady time forward.
    void AdvanceSeconds(double seconds);
    // A zone without summer time, at the offset east of UTC.
    void SetFixedOffset(int seconds);
    // An IANA zone ("Europe/Berlin", "Asia/Kolkata", "UTC"), DST aware. An unknown name fails
    // the current test and leaves the zone as it was.
    bool SetTimeZone(const std::string& ianaName);

    // Virtual seconds advanced since the clock was made.
    double ElapsedSeconds() const;

private:
    mutable std::mutex mutex_;
    std::int64_t utcBaseMillis_ = kDefaultUtcMillis;
    // Extended precision, so that many frames of 1/120 s add up to whole milliseconds (120 of
    // them read as 1000 ms, not 999).
    long double sinceBase_ = 0;  // advanced since the wall clock was last set
    long double elapsed_ = 0;    // advanced in all
    ZoneInfo zone_ = ZoneInfo::Fixed(0);
};

}  // namespace nolvi::testing
