#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolvi {

// A websocket client. Callbacks run on the main thread.
class WebSocket {
public:
    virtual ~WebSocket() = default;
    virtual void Connect(const std::string& url) = 0;  // ws:// address
    virtual void SendBinary(const std::string& bytes) = 0;
    virtual void SendText(const std::string& text) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    std::function<void()> onOpen;
    std::function<void(const std::string& data, bool binary)> onMessage;
    std::function<void(const std::string& error)> onError;
    std::function<void(int code)> onClose;
};

// A connected UDP socket. Sends are asynchronous; datagrams are received on a receive thread of
// the platform and handed to onReceive there (not on the main thread).
class UdpSocket {
public:
    virtual ~UdpSocket() = default;
    virtual bool Connect(const std::string& host, std::uint16_t port) = 0;
    virtual void Send(std::vector<std::uint8_t> datagram) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Set before Connect; called on the receive thread.
    std::function<void(const std::uint8_t* data, std::size_t size)> onReceive;
    // Called on the main thread when a send or the receive side fails.
    std::function<void(const std::string& error)> onError;
};

class Sockets {
public:
    virtual ~Sockets() = default;
    virtual std::shared_ptr<WebSocket> CreateWebSocket() = 0;
    virtual std::shared_ptr<UdpSocket> CreateUdp() = 0;
};

}  // namespace nolvi
