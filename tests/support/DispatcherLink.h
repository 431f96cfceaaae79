#pragma once

#include <functional>
#include <mutex>

#include "platform/Dispatcher.h"

namespace nolvi::testing {

// The engine's dispatcher as a test service sees it: set by the engine while it runs, cleared
// when it goes. Work posted while no engine runs is dropped, as a real platform's would be once
// the app is gone. Safe from any thread.
class DispatcherLink {
public:
    void Set(Dispatcher* dispatcher) {
        std::lock_guard lock(mutex_);
        dispatcher_ = dispatcher;
    }
    bool Connected() const {
        std::lock_guard lock(mutex_);
        return dispatcher_ != nullptr;
    }
    // False when no engine runs.
    bool Post(std::function<void()> work) const {
        std::lock_guard lock(mutex_);
        if (!dispatcher_) return false;
        dispatcher_->Post(std::move(work));
        return true;
    }

private:
    mutable std::mutex mutex_;
    Dispatcher* dispatcher_ = nullptr;
};

}  // namespace nolvi::testing
