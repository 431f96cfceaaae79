/*
 * Plays the native BLE plug-in: Call records the method and arguments, picks the prepared reply
 * and runs the hook, while Post goes the other way, through link_ to the receiver the app
 * registered. mutex_ guards the calls, replies, hook and receiver.
 */
#include "support/TestBle.h"

#include <algorithm>

namespace nolvi::testing {

std::string TestBle::Call(const std::string& method, const std::vector<std::string>& args) {
    std::string reply;
    CallHook hook;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({method, args});
        if (auto it = replies_.find(method); it != replies_.end()) reply = it->second;
        hook = hook_;
    }
    // Runs on a copy after the lock is released, since a hook that uses SetReply or CountCalls
    // would otherwise lock a mutex its own thread holds. The reply is already chosen, so SetReply
    // here affects the next Call.
    if (hook) hook(method, args);
    return reply;
}

void TestBle::SetReceiver(Receiver receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
}

void TestBle::SetDispatcher(Dispatcher* dispatcher) {
    link_.Set(dispatcher);
    if (dispatcher) return;
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

std::vector<TestBle::BleCall> TestBle::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<TestBle::BleCall> TestBle::CallsTo(const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<BleCall> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

int TestBle::CountCalls(const std::string& method) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [&](const BleCall& c) { return c.method == method; }));
}

void TestBle::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void TestBle::SetReply(const std::string& method, const std::string& text) {
    std::lock_guard lock(mutex_);
    replies_[method] = text;
}

void TestBle::SetCallHook(CallHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void TestBle::Post(const std::string& message) {
    link_.Post([this, message] {
        Receiver receiver;
        {
            // The receiver is looked up at delivery, so a message in flight goes to whichever is
            // set by then, or nowhere.
            std::lock_guard lock(mutex_);
            receiver = receiver_;
        }
        if (receiver) receiver(message);
    });
}

bool TestBle::hasReceiver() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(receiver_);
}

}  // namespace nolvi::testing
