#pragma once

#include <functional>
#include <memory>

namespace nolvi {

// A repeating timer whose ticks run on a thread of the platform's pool, never on the main
// thread: a tick may touch only atomics, state behind its own lock and the log.
class PoolTimer {
public:
    virtual ~PoolTimer() = default;
    // No tick starts after this returns, and none is running then (unless Stop is called from
    // inside a tick, which then is the last).
    virtual void Stop() = 0;
};

class Timers {
public:
    virtual ~Timers() = default;
    // Ticks every `periodSeconds`, the first one period after the start. Dropping the last
    // reference stops the timer as Stop does.
    virtual std::shared_ptr<PoolTimer> StartRepeating(double periodSeconds,
                                                      std::function<void()> tick) = 0;
};

}  // namespace nolvi
