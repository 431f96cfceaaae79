/*
 * Computes wall time as a base plus the seconds advanced since it was set, and steady time as a
 * fixed start plus all seconds advanced. AdvanceSeconds feeds both sums, while SetUtcMillis
 * restarts just the wall one. One mutex guards the times and the zone.
 */
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nolvi::testing {

std::int64_t VirtualClock::UtcMillis() const {
    std::lock_guard lock(mutex_);
    // Rounds to the nearest millisecond: 1/60 s reads as 17, not 16.
    return utcBaseMillis_ + static_cast<std::int64_t>(std::llround(sinceBase_ * 1000));
}

int VirtualClock::LocalOffsetSeconds(std::int64_t unixSeconds) const {
    std::lock_guard lock(mutex_);
    return zone_.OffsetAt(unixSeconds);
}

double VirtualClock::SteadySeconds() const {
    std::lock_guard lock(mutex_);
    return kSteadyStart + static_cast<double>(elapsed_);
}

double VirtualClock::ElapsedSeconds() const {
    std::lock_guard lock(mutex_);
    return static_cast<double>(elapsed_);
}

void VirtualClock::SetUtcMillis(std::int64_t millis) {
    std::lock_guard lock(mutex_);
    utcBaseMillis_ = millis;
    // Without this reset, 5 s advanced earlier would be added on top of the new time.
    sinceBase_ = 0;
}

void VirtualClock::AdvanceSeconds(double seconds) {
    if (!(seconds > 0)) return;  // time never runs backwards (NaN included)
    std::lock_guard lock(mutex_);
    sinceBase_ += seconds;
    elapsed_ += seconds;
}

void VirtualClock::SetFixedOffset(int seconds) {
    std::lock_guard lock(mutex_);
    zone_ = ZoneInfo::Fixed(seconds);
}

bool VirtualClock::SetTimeZone(const std::string& ianaName) {
    // Loaded into a local first, so a failure leaves zone_ untouched and the lock is not held
    // during the load.
    auto zone = ZoneInfo::Load(ianaName);
    if (!zone) {
        ADD_FAILURE() << "VirtualClock: unknown time zone \"" << ianaName
                      << "\" (is tzdata installed?)";
        return false;
    }
    std::lock_guard lock(mutex_);
    zone_ = std::move(*zone);
    return true;
}

}  // namespace nolvi::testing
