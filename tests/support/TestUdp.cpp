/*
 * Plays a UDP socket without a network: sends are stored for the test to read, and the test hands
 * in datagrams that go straight to the app's handler. Connect fixes that handler and decides
 * whether the socket is open; Send and Deliver then depend on that state. Errors take another
 * path, posted through the dispatcher link. The mutex guards the recorded state, and handlers run
 * without it.
 */
#include "support/TestUdp.h"

#include <thread>

#include "support/TestSockets.h"

namespace nolvi::testing {

TestUdp::TestUdp(std::shared_ptr<const DispatcherLink> link, const TestSockets* owner)
    : link_(std::move(link)), owner_(owner) {}

bool TestUdp::Connect(const std::string& host, std::uint16_t port) {
    std::lock_guard lock(mutex_);
    host_ = host;
    port_ = port;
    ++connects_;
    // The owner's switch is read at each Connect. After Detach there is no owner, and the connect
    // succeeds.
    open_ = !owner_ || owner_->udpConnectSucceeds;
    // Replacing onReceive later has no effect until the next Connect, and a failed Connect leaves
    // no handler.
    receive_ = open_ ? onReceive : nullptr;
    return open_;
}

void TestUdp::Send(std::vector<std::uint8_t> datagram) {
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        if (failNext_) {
            // The swap empties failNext_, so one FailSend fails one send. It is tested before
            // open_, so a closed socket uses it up too and the send is not counted as dropped.
            failure.swap(failNext_);
        } else if (open_) {
            sent_.push_back(std::move(datagram));
            return;
        } else {
            ++dropped_;
            return;
        }
    }
    RaiseError(*failure);
}

void TestUdp::RaiseError(const std::string& text) {
    // The weak pointer lets the socket die while the error is queued. onError is looked up when
    // the event runs, so a handler cleared by then is not called.
    link_->Post([weak = weak_from_this(), text] {
        if (auto self = weak.lock(); self && self->onError) self->onError(text);
    });
}

void TestUdp::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    receive_ = nullptr;
}

bool TestUdp::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::string TestUdp::LocalAddress() const {
    std::lock_guard lock(mutex_);
    return open_ ? kLocalAddress : "";
}

std::uint16_t TestUdp::LocalPort() const {
    std::lock_guard lock(mutex_);
    return open_ ? static_cast<std::uint16_t>(40000 + connects_) : 0;
}

std::string TestUdp::host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

std::uint16_t TestUdp::port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

std::vector<std::vector<std::uint8_t>> TestUdp::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void TestUdp::ClearSent() {
    std::lock_guard lock(mutex_);
    sent_.clear();
}

int TestUdp::droppedSends() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

int TestUdp::connectCount() const {
    std::lock_guard lock(mutex_);
    return connects_;
}

bool TestUdp::Deliver(const std::vector<std::uint8_t>& bytes) {
    std::function<void(const std::uint8_t*, std::size_t)> receive;
    {
        std::lock_guard lock(mutex_);
        if (!open_ || !receive_) return false;
        receive = receive_;  // called unlocked: the handler may Send
    }
    receive(bytes.data(), bytes.size());
    return true;
}

bool TestUdp::DeliverOnThread(const std::vector<std::uint8_t>& bytes) {
    bool delivered = false;
    // Joining before the return keeps the captured references valid and makes the result written
    // by the thread visible here.
    std::thread receiver([&] { delivered = Deliver(bytes); });
    receiver.join();
    return delivered;
}

void TestUdp::FailSend(const std::string& text) {
    std::lock_guard lock(mutex_);
    failNext_ = text;
}

void TestUdp::Orphan() {
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        receive_ = nullptr;
    }
    onReceive = nullptr;
    onError = nullptr;
}

void TestUdp::Detach() {
    std::lock_guard lock(mutex_);
    owner_ = nullptr;
}

}  // namespace nolvi::testing
