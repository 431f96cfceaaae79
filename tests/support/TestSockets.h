#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Platform.h"
#include "platform/Sockets.h"
#include "support/DispatcherLink.h"
#include "support/TestUdp.h"
#include "support/TestWebSocket.h"

namespace nolvi::testing {

// Makes test websockets and UDP sockets and keeps every one it made, for the test to play the
// server side.
class TestSockets : public Sockets, public NeedsDispatcher {
public:
    TestSockets();
    ~TestSockets() override;
    TestSockets(const TestSockets&) = delete;
    TestSockets& operator=(const TestSockets&) = delete;

    std::shared_ptr<WebSocket> CreateWebSocket() override;
    std::shared_ptr<UdpSocket> CreateUdp() override;
    // What tcpFactory makes; none without one.
    std::shared_ptr<TcpSocket> CreateTcp() override;
    // When the engine goes, its sockets close and forget the app's callbacks (a later engine on
    // the same platform must never reach the old app through them).
    void SetDispatcher(Dispatcher* dispatcher) override;

    std::vector<std::shared_ptr<TestWebSocket>> WebSockets() const;
    std::shared_ptr<TestWebSocket> LastWebSocket() const;  // nullptr when none was made
    std::vector<std::shared_ptr<TestUdp>> UdpSockets() const;
    std::shared_ptr<TestUdp> LastUdp() const;

    // A websocket Connect opens by itself on the next frame; false: the test calls ServerOpen.
    bool autoOpen = true;
    // What UDP Connect returns.
    bool udpConnectSucceeds = true;
    // Makes the TCP streams (a test puts real ones over loopback here).
    std::function<std::shared_ptr<TcpSocket>()> tcpFactory;

private:
    std::shared_ptr<DispatcherLink> link_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<TestWebSocket>> webSockets_;
    std::vector<std::shared_ptr<TestUdp>> udps_;
};

}  // namespace nolvi::testing
