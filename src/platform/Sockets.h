#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolvi {

// How one send of a websocket ended.
struct WebSocketSendResult {
    enum class Outcome { Sent, IoError, OtherError };
    Outcome outcome = Outcome::Sent;
    std::string errorKind;  // the kind of failure ("SocketError"), empty when sent
    std::string message;
};

// A websocket client. Callbacks run on the main thread.
class WebSocket {
public:
    enum class ReadyState { Idle, Connecting, Open, Closing, Closed };

    virtual ~WebSocket() = default;
    virtual void Connect(const std::string& url) = 0;  // ws:// address
    // Starts a send; its end is reported through onSent, on a later frame.
    virtual void SendBinary(const std::string& bytes) = 0;
    virtual void SendText(const std::string& text) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual ReadyState GetReadyState() const = 0;

    std::function<void()> onOpen;
    std::function<void(const std::string& data, bool binary)> onMessage;
    std::function<void(const std::string& error)> onError;
    std::function<void(int code)> onClose;
    std::function<void(const WebSocketSendResult& result)> onSent;
};

// A connected UDP socket. Sends are asynchronous; datagrams are received on a receive thread of
// the platform and handed to the handler there (not on the main thread).
//
// Threads:
// - Connect and Close run on the main thread only. Close (and a Connect, which closes first)
//   returns once the receive thread has stopped: no handler call is running then or later.
// - Send runs on the main thread, or inside the receive handler.
// - IsOpen may be read from any thread.
// - The receive handler is taken at Connect: setting onReceive afterwards changes nothing until
//   the next Connect. It runs on the receive thread, so it may touch only what is safe there:
//   std::atomic values, state behind its own lock, Dispatcher::Post (to reach the main thread)
//   and the log; never the scene, a component or the engine. It may call Close (finished on the
//   main thread) but not Connect.
// - Whoever owns the state the handler reaches closes the socket before that state dies (the
//   socket may outlive its owner through another reference; the handler must not).
// - onError runs on the main thread, at the start of a frame.
class UdpSocket {
public:
    virtual ~UdpSocket() = default;
    virtual bool Connect(const std::string& host, std::uint16_t port) = 0;
    virtual void Send(std::vector<std::uint8_t> datagram) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The local end after a successful Connect ("" and 0 before).
    virtual std::string LocalAddress() const { return {}; }
    virtual std::uint16_t LocalPort() const { return 0; }

    // Set before Connect (see above); called on the receive thread.
    std::function<void(const std::uint8_t* data, std::size_t size)> onReceive;
    // Called on the main thread when a send or the receive side fails.
    std::function<void(const std::string& error)> onError;
};

// A plain IPv4 TCP client stream whose close resets the connection at once (no lingering).
//
// Threads:
// - Connect, Write and Close may be called from any thread; Write returns once the bytes are
//   written or the write failed.
// - onConnected and onConnectFailed run on the main thread.
// - onRead, onEnd and onReadError run on a read thread of the socket's own, one at a time, in
//   stream order, and only after Connect succeeded; they may touch only atomics, state behind
//   its own lock and the log. After onEnd or onReadError nothing more is read. Close returns once
//   the read thread has stopped.
// - Handlers are taken at Connect.
class TcpSocket {
public:
    virtual ~TcpSocket() = default;
    // Starts connecting; returns at once.
    virtual void Connect(const std::string& host, std::uint16_t port) = 0;
    virtual WebSocketSendResult Write(const std::string& bytes) = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;
    virtual std::uint16_t LocalPort() const = 0;

    std::function<void(std::uint16_t localPort)> onConnected;
    std::function<void(const std::string& error)> onConnectFailed;
    std::function<void(const std::uint8_t* data, std::size_t size)> onRead;
    std::function<void()> onEnd;
    std::function<void(const std::string& error)> onReadError;
};

class Sockets {
public:
    virtual ~Sockets() = default;
    virtual std::shared_ptr<WebSocket> CreateWebSocket() = 0;
    virtual std::shared_ptr<UdpSocket> CreateUdp() = 0;
    // None on a platform without plain TCP streams.
    virtual std::shared_ptr<TcpSocket> CreateTcp() { return nullptr; }
};

}  // namespace nolvi
