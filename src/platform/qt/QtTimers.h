#pragma once

#include <functional>
#include <memory>

#include "platform/Timers.h"

namespace nolvi {

// Repeating timers on the real steady clock, one thread per timer. Stateless: every timer owns
// its thread, so one QtTimers may be shared or made anew.
class QtTimers : public Timers {
public:
    std::shared_ptr<PoolTimer> StartRepeating(double periodSeconds,
                                              std::function<void()> tick) override;
};

}  // namespace nolvi
