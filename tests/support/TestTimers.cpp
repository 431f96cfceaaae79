#include "support/TestTimers.h"

#include <algorithm>
#include <thread>

namespace nolvi::testing {

struct TestTimers::Entry : PoolTimer {
    mutable std::mutex mutex;
    double period = 0;
    double next = 0;  // steady seconds of the next tick
    bool stopped = false;
    std::function<void()> tick;

    ~Entry() override = default;
    void Stop() override {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    bool Stopped() const {
        std::lock_guard lock(mutex);
        return stopped;
    }
};

TestTimers::TestTimers(std::shared_ptr<VirtualClock> clock) : clock_(std::move(clock)) {}

std::shared_ptr<PoolTimer> TestTimers::StartRepeating(double periodSeconds,
                                                      std::function<void()> tick) {
    auto entry = std::make_shared<Entry>();
    entry->period = periodSeconds > 0.001 ? periodSeconds : 0.001;
    entry->next = clock_->SteadySeconds() + entry->period;
    entry->tick = std::move(tick);
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    return entry;
}

void TestTimers::Pump() {
    constexpr double kSlack = 1e-9;  // frames of 1/120 s add up to periods within this
    const double now = clock_->SteadySeconds();
    // The earliest due tick of a timer still running, one at a time, so that ticks of several
    // timers interleave in time order and a Stop made by one tick holds for the rest.
    for (;;) {
        std::shared_ptr<Entry> due;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(entries_, [](const std::weak_ptr<Entry>& w) {
                auto e = w.lock();
                return !e || e->Stopped();
            });
            double best = now + kSlack;
            for (auto& w : entries_) {
                auto e = w.lock();
                if (!e) continue;
                std::lock_guard entryLock(e->mutex);
                if (!e->stopped && e->next <= best) {
                    best = e->next;
                    due = e;
                }
            }
            if (!due) return;
            ++ticks_;
        }
        {
            std::lock_guard entryLock(due->mutex);
            due->next += due->period;
        }
        std::thread worker([&due] { due->tick(); });
        worker.join();
    }
}

int TestTimers::RunningCount() const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(entries_.begin(), entries_.end(), [](const std::weak_ptr<Entry>& w) {
        auto e = w.lock();
        return e && !e->Stopped();
    }));
}

int TestTimers::TickCount() const {
    std::lock_guard lock(mutex_);
    return ticks_;
}

}  // namespace nolvi::testing
