#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Sockets.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

class TestSockets;

// A UDP socket whose peer is the test. As on the device, the receive handler is the onReceive
// set when Connect ran; received datagrams go to it on the caller's thread (Deliver) or on a fresh
// thread (DeliverOnThread), as a platform receive thread would; errors are posted to the main
// thread.
class TestUdp : public UdpSocket, public std::enable_shared_from_this<TestUdp> {
public:
    TestUdp(std::shared_ptr<const DispatcherLink> link, const TestSockets* owner);

    bool Connect(const std::string& host, std::uint16_t port) override;
    void Send(std::vector<std::uint8_t> datagram) override;
    void Close() override;
    bool IsOpen() const override;
    // While open: the phone's address and a port of its own per socket.
    std::string LocalAddress() const override;
    std::uint16_t LocalPort() const override;
    static constexpr const char* kLocalAddress = "192.168.1.20";

    std::string host() const;
    std::uint16_t port() const;
    // Datagrams sent while connected, in order.
    std::vector<std::vector<std::uint8_t>> sent() const;
    void ClearSent();
    // Sends while not connected (dropped).
    int droppedSends() const;
    int connectCount() const;

    // The peer side. Deliver returns false (and calls nothing) while the socket is not open or
    // had no handler at Connect.
    bool Deliver(const std::vector<std::uint8_t>& bytes);
    bool DeliverOnThread(const std::vector<std::uint8_t>& bytes);
    // The next send fails: it is not sent and onError(text) is posted.
    void FailSend(const std::string& text);
    // Posts onError(text), as a failing receive side would.
    void RaiseError(const std::string& text);

    void Detach();
    // The app is gone: closed, callbacks cleared.
    void Orphan();

private:
    std::shared_ptr<const DispatcherLink> link_;
    mutable std::mutex mutex_;
    const TestSockets* owner_;
    std::string host_;
    std::uint16_t port_ = 0;
    bool open_ = false;
    // onReceive as it was at the latest Connect.
    std::function<void(const std::uint8_t*, std::size_t)> receive_;
    std::vector<std::vector<std::uint8_t>> sent_;
    int dropped_ = 0;
    int connects_ = 0;
    std::optional<std::string> failNext_;
};

}  // namespace nolvi::testing
