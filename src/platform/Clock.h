#pragma once

#include <cstdint>
#include <memory>

#include "platform/WallClock.h"

namespace nolvi {

// App time is the sum of scaled frame times: what every "N seconds" of the app means unless it
// says UTC or local time. The wall and steady clocks come from the platform.
class Clock {
public:
    explicit Clock(std::shared_ptr<WallClock> wall) : wall_(std::move(wall)) {}

    double Time() const { return time_; }
    double UnscaledTime() const { return unscaledTime_; }
    double DeltaTime() const { return deltaTime_; }
    double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
    std::int64_t FrameCount() const { return frameCount_; }

    std::int64_t UtcMillis() const { return wall_->UtcMillis(); }
    std::int64_t UtcSeconds() const { return FloorDiv(wall_->UtcMillis(), 1000); }
    int LocalOffsetSeconds(std::int64_t unixSeconds) const {
        return wall_->LocalOffsetSeconds(unixSeconds);
    }
    int LocalOffsetSecondsNow() const { return wall_->LocalOffsetSeconds(UtcSeconds()); }
    double SteadySeconds() const { return wall_->SteadySeconds(); }
    WallClock& Wall() const { return *wall_; }

    void BeginFrame(double unscaledDelta) {
        if (unscaledDelta < 0) unscaledDelta = 0;
        unscaledDeltaTime_ = unscaledDelta;
        deltaTime_ = unscaledDelta * timeScale_;
        unscaledTime_ += unscaledDelta;
        time_ += deltaTime_;
        ++frameCount_;
    }

private:
    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    }
    std::shared_ptr<WallClock> wall_;
    double time_ = 0, unscaledTime_ = 0, deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double timeScale_ = 1;
    std::int64_t frameCount_ = 0;
};

}  // namespace nolvi
