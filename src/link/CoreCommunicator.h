#pragma once

// The base of the app's links to the gateway and the road server: packet statistics, and the
// websocket transport with its send queue, received list, ping timer and focus filter.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Record.h"
#include "platform/Sockets.h"
#include "platform/Timers.h"
#include "platform/WallClock.h"

namespace nolvi {

namespace CoreCommunicator {

// The envelope every received frame is first read as.
struct CorePacket {
    std::string type;  // "request" or "response"
    std::int64_t timestamp = 0;
    std::string request;      // a command name
    std::int32_t status = 0;  // responses: 200 accepted
    std::string message;
    NOLVI_RECORD(CorePacket, type, timestamp, request, status, message);
};
// The packet as the log shows it, one member per line.
std::string ToString(const CorePacket& packet);

// A received record of one command: the envelope's members and the command's payload.
template <class P>
struct CoreRequest {
    std::int64_t timestamp = 0;
    std::string type;
    std::string request;
    P payload;
    NOLVI_RECORD(CoreRequest, timestamp, type, request, payload);
};

// What reading one received message gave.
enum class ReadOutcome {
    Empty,       // nothing but white space and NULs
    Unreadable,  // not one JSON object (text after it included); `why` says what
    Null,        // JSON null
    Read,
};
struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Empty;
    std::string text;  // the message decoded and trimmed of white space and NULs at both ends
    std::string why;   // Unreadable: the reader's reason
    CorePacket packet;
};
// Decodes, trims and reads one message as the envelope (null members keep defaults). Pure.
ReadResult ReadCorePacket(std::string_view bytes);

// The text of a received frame fit for the log: every "token" member's value replaced.
std::string Redacted(std::string_view text);

// Reads a whole frame text as the record of its command (null members keep defaults); false
// when it does not fit.
template <class T>
bool ReadFrameAs(std::string_view text, T& out) {
    return TryParseRecord(text, out);
}

// Shared by the websocket and the raw-TCP transports.
// The log lines of a failed send.
void LogSendFailure(const WebSocketSendResult& result);
// Which handler a read message goes to; what no handler takes is logged here.
enum class FrameRoute { None, Response, Request };
FrameRoute RouteReceived(const ReadResult& read);
// Out of focus a link keeps only the latest workout state and Screen App status in `received`
// (its received list, under the caller's lock), and the ERG target follows the Screen App's
// status. False when the message does not read or is a refused response.
bool KeepLatestWhileAway(const std::string& bytes, std::deque<std::string>& received,
                         bool logTarget);
// Whether the app has focus (true without a sensor registry); any thread.
bool AppInFocus();

// Whether a host from a server's reply can go into an address as it is: not empty, and no
// spaces, control characters or characters that would end the host part.
bool UsableHost(std::string_view host);

// Received frames waiting to be handled, at most; a burst beyond it loses its oldest.
inline constexpr std::size_t kMaxReceivedFrames = 1000;
// How long one frame of the main loop may spend on received frames, in steady seconds.
inline constexpr double kReceiveBudgetSeconds = 0.004;
// Trims `received` to its bound, dropping the oldest; logs once until `dropping` is cleared.
void BoundReceived(std::deque<std::string>& received, bool& dropping, const std::string& link);

// The base of every link: packet counters and the activity clocks the watchdogs read.
class ClientBase : public Component {
public:
    static constexpr int statsUpdateInterval = 250;  // ms

    ~ClientBase() override;

    std::atomic<std::int32_t> packetsPerSecondSentAccum{0};
    std::atomic<std::int32_t> packetsPerSecondReceivedAccum{0};
    std::atomic<std::int32_t> packetsPerSecondSent{0};      // per 250 ms interval
    std::atomic<std::int32_t> packetsPerSecondReceived{0};  // per 250 ms interval
    std::atomic<std::int32_t> totalPacketsSent{0};
    std::atomic<std::int32_t> totalPacketsReceived{0};
    // UTC milliseconds of the last completed send; 0 before the first.
    std::atomic<std::int64_t> lastPacketSendTime{0};
    // UTC milliseconds of the last received packet; -1: none yet.
    std::atomic<std::int64_t> lastPacketReceiveTime{-1};
    // Steady seconds of the last receive activity and of the last road-server response.
    std::atomic<double> lastPacketTime{0};
    std::atomic<double> lastTcpPingTime{0};

    void StatsStart();
    void StatsStop();
    // One packet sent, one received.
    void PacketSent();
    void IncrementStats();

protected:
    void Awake() override;
    void OnDestroy() override;

    // The clocks of the engine the link lives in; any thread.
    std::int64_t NowUtcMillis() const;
    double NowSteadySeconds() const;

private:
    std::shared_ptr<PoolTimer> updateStatsTimer_;
    // Taken at Awake, before any thread of the link runs.
    std::shared_ptr<WallClock> wall_;
};

// What both frame transports share: a received frame read and handed to its handler.
class FrameLink : public ClientBase {
public:
    // Reads one received message and hands it to the handler of its type.
    void HandleTcpPacket(const std::string& receivedPacket);

protected:
    virtual void OnDisconnect() {}
    virtual void HandleResponsePacket(const std::string& requestType,
                                      const std::string& receivedJson);
    virtual void HandleRequestPacket(const std::string& requestType,
                                     const std::string& receivedJson);
};

// The websocket transport of the gateway link and the road-server link.
class WEBSOCKETBase : public FrameLink {
public:
    enum class ConnectionStatus : int { Connected = 0, Disconnected = 1 };
    static constexpr int socketAliveTimerInterval = 3000;  // ms
    static constexpr std::string_view separatorStr = "|||";

    ~WEBSOCKETBase() override;

    std::shared_ptr<WebSocket> webSocket;  // none before the first Connect

    ConnectionStatus connectionStatus() const { return status_.load(); }
    bool IsConnected() const { return connectionStatus() == ConnectionStatus::Connected; }
    bool IsDisconnected() const { return connectionStatus() == ConnectionStatus::Disconnected; }

    // Opens a new socket to "ws://" + remoteIp + ":" + remotePort + "/"; returns at once.
    void Connect(const std::string& remoteIp, int remotePort);
    // Closes the link; returns at once. Queued and received frames stay.
    void Disconnect();

    // Appends a complete frame; sent by the next SendQueuedPackets. Any thread.
    void SendPacket(std::string packet, bool suppressLog = false);
    // Empties the send queue.
    void ClearSendQueue();
    // The frames waiting to be sent, oldest first (a copy).
    std::vector<std::string> PendingPackets() const;
    // Sends every queued frame, oldest first; the owner calls it each frame while connected.
    void SendQueuedPackets();
    // Handles the messages waiting when it is called, oldest first, within the frame's time
    // budget; each frame after SendQueuedPackets.
    void ProcessStoredData();
    // Received messages waiting, oldest first.
    std::size_t ReceivedCount() const { return receivedPacketQueue_.size(); }

    // The owner's per-frame step: refreshes what the ping timer may read, then, while
    // connected, sends everything queued and handles at most one received message.
    void RunFrame();

protected:
    // The link's class name in its log lines ("MobileGateway").
    virtual std::string LinkName() const = 0;
    // App time of the last focus change; no ping within 2 s of it.
    virtual double FocusTime() const;

    void OnDestroy() override;

    void OpenEventHandler();
    void ErrorEventHandler(const std::string& message);
    void CloseEventHandler(int code);
    void MessageEventHandler(const std::string& bytes);

private:
    void Attach(const std::shared_ptr<WebSocket>& socket);
    void Detach(const std::shared_ptr<WebSocket>& socket);
    void SendOne(const std::string& frame);
    void OnSent(const WebSocketSendResult& result);
    void PingTick();
    void StopPing();
    void DisconnectCompleted();

    std::atomic<ConnectionStatus> status_{ConnectionStatus::Disconnected};
    mutable std::mutex sendMutex_;
    std::deque<std::string> packetSendQueue_;
    std::deque<std::string> receivedPacketQueue_;  // main thread only
    std::shared_ptr<PoolTimer> checkSocketAliveTimer_;
    // Refreshed each frame on the main thread: a ping may be queued now.
    std::atomic<bool> pingAllowed_{false};
    // Disconnect started closing the socket; its close event completes it.
    bool closePending_ = false;
    // The received list overflowed and the drop was logged; cleared once it is drained.
    bool dropping_ = false;
};

}  // namespace CoreCommunicator

}  // namespace nolvi
