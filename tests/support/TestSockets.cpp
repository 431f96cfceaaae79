/*
 * Creates the sockets the app asks for and keeps a shared reference to each websocket and UDP
 * socket, so a test can reach them later. They share one dispatcher link, so a single
 * SetDispatcher call changes the route for all of them. Passing null also orphans every kept
 * socket.
 */
#include "support/TestSockets.h"

namespace nolvi::testing {

TestSockets::TestSockets() : link_(std::make_shared<DispatcherLink>()) {}

TestSockets::~TestSockets() {
    // Sockets the app still holds must not reach back into this object.
    for (auto& s : webSockets_) s->Detach();
    for (auto& s : udps_) s->Detach();
}

void TestSockets::SetDispatcher(Dispatcher* dispatcher) {
    link_->Set(dispatcher);
    if (dispatcher) return;
    // WebSockets() returns a copy, so mutex_ is free again while the callbacks, and whatever they
    // captured, are destroyed.
    for (auto& s : WebSockets()) s->Orphan();
    for (auto& s : UdpSockets()) s->Orphan();
}

std::shared_ptr<WebSocket> TestSockets::CreateWebSocket() {
    // The socket must be owned by a shared_ptr, because its posted events rely on weak_from_this.
    auto s = std::make_shared<TestWebSocket>(link_, this);
    std::lock_guard lock(mutex_);
    webSockets_.push_back(s);
    return s;
}

std::shared_ptr<UdpSocket> TestSockets::CreateUdp() {
    auto s = std::make_shared<TestUdp>(link_, this);
    std::lock_guard lock(mutex_);
    udps_.push_back(s);
    return s;
}

std::shared_ptr<TcpSocket> TestSockets::CreateTcp() {
    return tcpFactory ? tcpFactory() : nullptr;
}

std::vector<std::shared_ptr<TestWebSocket>> TestSockets::WebSockets() const {
    std::lock_guard lock(mutex_);
    return webSockets_;
}

std::shared_ptr<TestWebSocket> TestSockets::LastWebSocket() const {
    std::lock_guard lock(mutex_);
    return webSockets_.empty() ? nullptr : webSockets_.back();
}

std::vector<std::shared_ptr<TestUdp>> TestSockets::UdpSockets() const {
    std::lock_guard lock(mutex_);
    return udps_;
}

std::shared_ptr<TestUdp> TestSockets::LastUdp() const {
    std::lock_guard lock(mutex_);
    return udps_.empty() ? nullptr : udps_.back();
}

}  // namespace nolvi::testing
