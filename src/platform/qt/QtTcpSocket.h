#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Sockets.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// A plain IPv4 TCP stream on a POSIX socket. A thread of the socket's own connects (so the
// caller never waits for the network) and then reads; connect results are posted to the main
// thread, reads are handed over on that thread. Create through QtSockets.
class QtTcpSocket : public TcpSocket, public std::enable_shared_from_this<QtTcpSocket> {
public:
    static constexpr std::size_t kReadSize = 40960;
    static constexpr int kWriteTimeoutMs = 5000;

    explicit QtTcpSocket(std::shared_ptr<QtDispatchLink> link);
    ~QtTcpSocket() override;
    QtTcpSocket(const QtTcpSocket&) = delete;
    QtTcpSocket& operator=(const QtTcpSocket&) = delete;

    void Connect(const std::string& host, std::uint16_t port) override;
    WebSocketSendResult Write(const std::string& bytes) override;
    void Close() override;
    bool IsConnected() const override { return connected_; }
    std::uint16_t LocalPort() const override { return localPort_; }

private:
    struct Handlers {
        std::function<void(std::uint16_t)> connected;
        std::function<void(const std::string&)> connectFailed;
        std::function<void(const std::uint8_t*, std::size_t)> read;
        std::function<void()> end;
        std::function<void(const std::string&)> readError;
    };
    void Run(std::string host, std::uint16_t port, unsigned generation, Handlers handlers);
    // Connects without blocking past a Close; the connected descriptor or -1 with `error` set.
    int ConnectFd(const std::string& host, std::uint16_t port, std::string& error);
    void ReadLoop(int fd, const Handlers& handlers);
    void PostConnectResult(unsigned generation, std::function<void()> report);

    std::shared_ptr<QtDispatchLink> link_;
    std::mutex fdMutex_;  // guards fd_ against a Close while a Write runs
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread worker_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> closed_{false};
    // Counts Connects: a result posted for an earlier one is not delivered.
    std::atomic<unsigned> generation_{0};
    std::atomic<std::uint16_t> localPort_{0};
};

}  // namespace nolvi
