#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/Sockets.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// A connected UDP socket on a POSIX socket. Sends are non-blocking from the caller's thread;
// datagrams are received on a thread of this socket's own, and onReceive runs on that thread.
// Errors are posted to the main thread. Create through QtSockets.
class QtUdpSocket : public UdpSocket, public std::enable_shared_from_this<QtUdpSocket> {
public:
    explicit QtUdpSocket(std::shared_ptr<QtDispatchLink> link);
    ~QtUdpSocket() override;
    QtUdpSocket(const QtUdpSocket&) = delete;
    QtUdpSocket& operator=(const QtUdpSocket&) = delete;

    bool Connect(const std::string& host, std::uint16_t port) override;
    void Send(std::vector<std::uint8_t> datagram) override;
    void Close() override;
    bool IsOpen() const override { return open_; }

    // The local end after Connect ("" and 0 when closed).
    std::string LocalAddress() const override;
    std::uint16_t LocalPort() const override;

private:
    using Receive = std::function<void(const std::uint8_t*, std::size_t)>;
    static void ReceiveLoop(std::weak_ptr<QtUdpSocket> self, std::shared_ptr<QtDispatchLink> link,
                            int fd, int wakeFd, Receive receive);
    void ReportError(const std::string& error);
    static void PostError(const std::weak_ptr<QtUdpSocket>& self, QtDispatchLink& link,
                          const std::string& error);

    std::shared_ptr<QtDispatchLink> link_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread receiver_;
    std::atomic<bool> open_{false};
};

}  // namespace nolvi
