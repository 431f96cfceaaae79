/*
 * Forwards calls to the plugged radio and returns its messages through the dispatch link. The
 * mutex guards the call record and the backend; the backend pointer is copied out so that the
 * radio runs with the lock released.
 */
#include "platform/qt/QtBleNative.h"

namespace nolvi {

std::string QtBleNative::Call(const std::string& method, const std::vector<std::string>& args) {
    std::shared_ptr<BleNative> backend;
    {
        std::lock_guard lock(mutex_);
        // The recent calls only: the app logs through the plug-in several times a value.
        if (calls_.size() >= kKeptCalls)
            calls_.erase(calls_.begin(), calls_.begin() + kKeptCalls / 2);
        calls_.push_back({method, args});
        backend = backend_;
    }
    return backend ? backend->Call(method, args) : std::string();
}

void QtBleNative::SetReceiver(Receiver receiver) {
    shared_->receiver = std::move(receiver);
}

void QtBleNative::SetBackend(std::shared_ptr<BleNative> backend) {
    std::shared_ptr<BleNative> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(backend_, backend);
    }
    // Detached before the new radio is wired up, and outside the lock, as this enters the radio's
    // code.
    if (old) old->SetReceiver(nullptr);
    if (!backend) return;
    backend->SetReceiver(
        [link = link_, weak = std::weak_ptr<Shared>(shared_)](const std::string& message) {
            link->Post([weak, message] {
                // The weak pointer lets a message still queued when this object is destroyed end
                // quietly.
                if (auto s = weak.lock(); s && s->receiver) s->receiver(message);
            });
        });
}

std::vector<QtBleNative::CallRecord> QtBleNative::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace nolvi
