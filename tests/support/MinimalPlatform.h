#pragma once

#include <cstdint>
#include <memory>

#include "platform/Platform.h"

namespace nolvi::testing {

// A wall clock that never moves, for engine tests and benchmarks that need no other service.
class StillClock : public WallClock {
public:
    std::int64_t UtcMillis() const override { return 1'700'000'000'000; }
    int LocalOffsetSeconds(std::int64_t) const override { return 0; }
    double SteadySeconds() const override { return 0; }
};

// A platform with nothing but the still clock.
inline Platform MinimalPlatform() {
    Platform p;
    p.wallClock = std::make_shared<StillClock>();
    return p;
}

}  // namespace nolvi::testing
