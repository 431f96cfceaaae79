#pragma once

#include <functional>
#include <mutex>

#include "platform/Dispatcher.h"

namespace nolvi {

// The engine's dispatcher as seen by the Qt services: set while an engine runs, cleared when it
// stops. Work posted while no engine runs is dropped, since its callbacks belong to an app that
// is gone. Safe to use from any thread.
class QtDispatchLink {
public:
    void Set(Dispatcher* dispatcher);
    // True when the work was handed to the main thread.
    bool Post(std::function<void()> work);

private:
    std::mutex mutex_;
    Dispatcher* dispatcher_ = nullptr;
};

}  // namespace nolvi
