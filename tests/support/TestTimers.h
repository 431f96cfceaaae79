#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Timers.h"
#include "support/VirtualClock.h"

namespace nolvi::testing {

// Repeating timers on the virtual steady clock. Nothing ticks by itself: Pump runs every tick
// that is due, in due order, on a thread of its own which it joins before returning, so a test
// stays deterministic while the ticks still cross threads as on a phone.
class TestTimers : public Timers {
public:
    explicit TestTimers(std::shared_ptr<VirtualClock> clock);

    std::shared_ptr<PoolTimer> StartRepeating(double periodSeconds,
                                              std::function<void()> tick) override;

    // Runs what is due now (a timer late by several periods ticks once per period missed).
    void Pump();

    // Timers started and not stopped.
    int RunningCount() const;
    // Ticks run in all.
    int TickCount() const;

    struct Entry;

private:
    std::shared_ptr<VirtualClock> clock_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<Entry>> entries_;
    int ticks_ = 0;
};

}  // namespace nolvi::testing
