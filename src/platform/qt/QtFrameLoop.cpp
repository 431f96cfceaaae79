/*
 * Runs a single-shot timer that is armed again after each frame against a stored deadline. Start
 * sets the first deadline; Fire measures the time since the last frame, runs the tick, moves the
 * deadline on by one period and calls Arm. The tick may call Stop, so the running flag is read
 * again before arming.
 */
#include "platform/qt/QtFrameLoop.h"

#include <QTimer>

namespace nolvi {

QtFrameLoop::QtFrameLoop(Tick tick, int framesPerSecond)
    : tick_(std::move(tick)),
      timer_(std::make_unique<QTimer>()),
      fps_(std::max(1, framesPerSecond)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Fire(); });
}

QtFrameLoop::~QtFrameLoop() {
    Stop();
}

QtFrameLoop::Clock::duration QtFrameLoop::Period() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps_));
}

void QtFrameLoop::Start() {
    if (running_) return;
    running_ = true;
    last_ = Clock::now();
    next_ = last_ + Period();
    Arm();
}

void QtFrameLoop::Stop() {
    running_ = false;
    timer_->stop();
}

void QtFrameLoop::SetFrameRate(int framesPerSecond) {
    fps_ = std::max(1, framesPerSecond);
}

void QtFrameLoop::Arm() {
    // The cut to whole milliseconds does not add up: at 120 frames a second the deadlines 8.33,
    // 16.67 and 25 ms give punctual waits of 8, 8 and 9 ms.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_ - Clock::now());
    timer_->start(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
}

void QtFrameLoop::Fire() {
    if (!running_) return;
    const auto now = Clock::now();
    if (ticking_) {
        // Re-entered from an event loop inside the running frame: that frame is not over.
        next_ = now + Period();
        Arm();
        return;
    }
    const double delta = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    ticking_ = true;
    ++frames_;
    tick_(ClampDelta(delta));
    ticking_ = false;
    if (!running_) return;
    const auto after = Clock::now();
    next_ += Period();
    // Far behind (a long frame): start a fresh schedule rather than racing to catch up.
    if (next_ < after - Period()) next_ = after + Period();
    Arm();
}

}  // namespace nolvi
