#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/Dispatcher.h"

namespace nolvi::qttest {

// A dispatcher that runs posted work only when asked, as the engine does at a frame's start,
// and remembers whether work is running so that tests can see where callbacks ran.
class TestDispatcher : public Dispatcher {
public:
    void Post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    int Run() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(queue_);
        }
        running_ = true;
        for (auto& w : batch) w();
        running_ = false;
        return int(batch.size());
    }
    bool Running() const { return running_; }
    std::size_t Queued() {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    bool running_ = false;
};

}  // namespace nolvi::qttest
