#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace nolvi {

// Drives the frame loop from a precise Qt timer: each frame calls the tick with the measured
// time since the previous frame, clamped to at most 0.1 s (a stall or a debugger pause does not
// become one giant step). Frames keep to a schedule of deadlines, so the rate holds on average
// even though the timer counts whole milliseconds. A tick that re-enters (a nested event loop
// inside a frame) is skipped.
class QtFrameLoop {
public:
    using Tick = std::function<void(double deltaSeconds)>;
    static constexpr double kMaxDelta = 0.1;

    explicit QtFrameLoop(Tick tick, int framesPerSecond = 120);
    ~QtFrameLoop();
    QtFrameLoop(const QtFrameLoop&) = delete;
    QtFrameLoop& operator=(const QtFrameLoop&) = delete;

    void Start();
    void Stop();
    bool Running() const { return running_; }
    void SetFrameRate(int framesPerSecond);
    int FrameRate() const { return fps_; }
    std::int64_t Frames() const { return frames_; }

    static double ClampDelta(double seconds) { return std::clamp(seconds, 0.0, kMaxDelta); }

private:
    using Clock = std::chrono::steady_clock;
    void Fire();
    void Arm();
    Clock::duration Period() const;

    Tick tick_;
    std::unique_ptr<QTimer> timer_;
    Clock::time_point last_, next_;
    int fps_;
    bool running_ = false;
    bool ticking_ = false;
    std::int64_t frames_ = 0;
};

}  // namespace nolvi
