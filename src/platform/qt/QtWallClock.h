#pragma once

#include "platform/WallClock.h"

namespace nolvi {

// The real clocks: UTC from the system, the system time zone's offset, a monotonic clock.
class QtWallClock : public WallClock {
public:
    std::int64_t UtcMillis() const override;
    int LocalOffsetSeconds(std::int64_t unixSeconds) const override;
    double SteadySeconds() const override;
};

}  // namespace nolvi
