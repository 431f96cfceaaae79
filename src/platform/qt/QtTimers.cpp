#include "platform/qt/QtTimers.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/Log.h"

namespace nolvi {

namespace {

// Shared by the timer object and its thread, so that a thread left running after a Stop from
// inside its own tick still has what it reads.
struct TimerState {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::function<void()> tick;
};

class QtPoolTimer : public PoolTimer {
public:
    QtPoolTimer(double periodSeconds, std::function<void()> tick)
        : state_(std::make_shared<TimerState>()) {
        state_->tick = std::move(tick);
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(periodSeconds > 0.001 ? periodSeconds : 0.001));
        thread_ = std::thread([state = state_, period] {
            auto next = Clock::now() + period;
            std::unique_lock lock(state->mutex);
            while (!state->stopped) {
                if (state->wake.wait_until(lock, next, [&] { return state->stopped; })) break;
                lock.unlock();
                try {
                    state->tick();
                } catch (const std::exception& e) {
                    Log::Error(std::string("timer tick failed: ") + e.what());
                } catch (...) {
                    Log::Error("timer tick failed");
                }
                lock.lock();
                // A late tick does not make the next ones catch up in a burst.
                next += period;
                const auto now = Clock::now();
                if (next < now) next = now + period;
            }
        });
    }
    ~QtPoolTimer() override { Stop(); }

    void Stop() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->stopped = true;
        }
        state_->wake.notify_all();
        if (!thread_.joinable()) return;
        // From inside its own tick the thread cannot wait for itself: it ends after this tick.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }

private:
    std::shared_ptr<TimerState> state_;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<PoolTimer> QtTimers::StartRepeating(double periodSeconds,
                                                    std::function<void()> tick) {
    return std::make_shared<QtPoolTimer>(periodSeconds, std::move(tick));
}

}  // namespace nolvi
