#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

void QtDispatchLink::Set(Dispatcher* dispatcher) {
    std::lock_guard lock(mutex_);
    dispatcher_ = dispatcher;
}

bool QtDispatchLink::Post(std::function<void()> work) {
    // Held while posting, so that the engine cannot go away in the middle of a post.
    std::lock_guard lock(mutex_);
    if (!dispatcher_) return false;
    dispatcher_->Post(std::move(work));
    return true;
}

}  // namespace nolvi
