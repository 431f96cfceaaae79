#pragma once

// The links' transport over a plain TCP stream: the twin of the websocket base, with the "|||"
// terminator splitting the stream into frames.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "link/CoreCommunicator.h"
#include "platform/Sockets.h"
#include "platform/Timers.h"

namespace nolvi {

namespace CoreCommunicator {

// Takes the next complete frame (the bytes before the first "|||") out of `buffer`, with its
// terminator; none while no terminator has arrived. Works on bytes, so a character split across
// two reads is whole again before its frame is decoded. Pure.
std::optional<std::string> TakeTcpFrame(std::string& buffer);

class TCPBase : public FrameLink {
public:
    enum class ConnectionStatus : int { Connected = 0, Disconnected = 1 };
    static constexpr int socketAliveTimerInterval = 3000;  // ms
    static constexpr std::size_t readBufferLen = 40960;
    static constexpr std::string_view separatorStr = "|||";
    // Bytes held without a terminator, at most: a stream that never frames is dropped.
    static constexpr std::size_t kMaxBufferedBytes = 1 << 20;

    ~TCPBase() override;

    ConnectionStatus connectionStatus() const { return status_.load(); }
    bool IsConnected() const { return connectionStatus() == ConnectionStatus::Connected; }
    bool IsDisconnected() const { return connectionStatus() == ConnectionStatus::Disconnected; }
    // The local port of the connected stream; 0 before.
    std::uint16_t localPort() const { return localPort_.load(); }

    // Replaces any stream by a new one to remoteIp:remotePort; returns at once.
    void Connect(const std::string& remoteIp, int remotePort);
    // Immediate: sends what is queued (when connected), then closes and forgets the stream.
    void Disconnect();

    // Appends a complete frame; sent by the next SendQueuedPackets. Any thread.
    void SendPacket(std::string packet, bool suppressLog = false);
    std::vector<std::string> PendingPackets() const;
    // Writes every queued frame, oldest first, each waited for.
    void SendQueuedPackets();
    // Handles the frames waiting when it is called, oldest first, within the frame's budget.
    void ProcessStoredData();
    std::size_t ReceivedCount() const;
    // Bytes received and not yet framed.
    std::size_t BufferedBytes() const;

    // The owner's per-frame step: while connected, send everything queued, handle what waits.
    void RunFrame();

protected:
    // The link's class name in its log lines.
    virtual std::string LinkName() const { return "TCPBase"; }

    void OnDestroy() override;

private:
    void Connected(const std::shared_ptr<TcpSocket>& socket, std::uint16_t port);
    // Read thread.
    void OnRead(const std::uint8_t* data, std::size_t size);
    // False: stop framing for this read.
    bool Receive(std::string frame);
    bool KeepLatestWhileAway(std::string frame);
    void PingTick();
    void StopPing();
    void WriteOne(const std::string& frame);
    void Release();

    std::shared_ptr<TcpSocket> client_;
    std::atomic<ConnectionStatus> status_{ConnectionStatus::Disconnected};
    std::atomic<std::uint16_t> localPort_{0};
    mutable std::mutex sendMutex_;
    std::deque<std::string> packetSendQueue_;
    mutable std::mutex receivedMutex_;
    std::deque<std::string> receivedPacketQueue_;
    bool dropping_ = false;  // under receivedMutex_: an overflow was logged
    mutable std::mutex bufferMutex_;
    std::string bufferDataStore_;
    bool bufferDropped_ = false;  // under bufferMutex_: an unframed overflow was logged
    std::shared_ptr<PoolTimer> checkSocketAliveTimer_;
};

}  // namespace CoreCommunicator

}  // namespace nolvi
