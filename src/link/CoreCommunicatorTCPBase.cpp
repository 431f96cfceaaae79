/*
 * Carries text frames over a TCP stream, where a separator string marks the end of each frame.
 * Connect replaces the stream; its read thread then cuts incoming bytes into frames and queues
 * them, and RunFrame writes the send queue before it handles what was received. The ping timer
 * runs on a pool thread and adds to the send queue. Separate mutexes guard the byte buffer, the
 * received queue and the send queue. OnRead takes receivedMutex_ while holding bufferMutex_, so
 * code that needs both must lock them in that order.
 */
#include "link/CoreCommunicatorTCPBase.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "link/CommandRequest.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "sensors/SensorManager.h"

namespace nolvi::CoreCommunicator {

// Returns the text ahead of the first separator and erases both from the buffer. If the separator
// were "|", a buffer of "ab|cd" would give "ab" and keep "cd" until the rest arrives. A separator
// at the very start gives an empty frame, which differs from the nullopt that means no complete
// frame yet.
std::optional<std::string> TakeTcpFrame(std::string& buffer) {
    const std::size_t at = buffer.find(TCPBase::separatorStr);
    if (at == std::string::npos) return std::nullopt;
    std::string frame = buffer.substr(0, at);
    buffer.erase(0, at + TCPBase::separatorStr.size());
    return frame;
}

TCPBase::~TCPBase() {
    // No read or tick may outlive the lists and the buffer they write.
    StopPing();
    if (client_) client_->Close();
}

// --- connection ---------------------------------------------------------------------------

void TCPBase::Connect(const std::string& remoteIp, int remotePort) {
    // Clears the received frames and the partial bytes of the old stream but keeps the send queue,
    // so packets queued before connecting go out once the link is up.
    const std::string name = LinkName();
    Log::Info(name + ":Connect");
    Release();  // its read thread has stopped: nothing of the old stream arrives below
    {
        std::lock_guard lock(receivedMutex_);
        receivedPacketQueue_.clear();
        dropping_ = false;
    }
    {
        std::lock_guard lock(bufferMutex_);
        bufferDataStore_.clear();
        bufferDropped_ = false;
    }
    // Checked before the cast to 16 bits below, which would wrap silently: 70000 would become port
    // 4464.
    if (remotePort <= 0 || remotePort > 65535) {
        Log::Error(name + ": no such port: " + std::to_string(remotePort));
        return;
    }
    Engine* engine = Engine::Current();
    Sockets* sockets = engine ? engine->GetPlatform().sockets.get() : nullptr;
    client_ = sockets ? sockets->CreateTcp() : nullptr;
    if (!client_) {
        Log::Error(name + ": no TCP stream on this platform");
        return;
    }
    // The report can come after the link has gone or the stream has been replaced, so the callback
    // locks both weak pointers first. Holding client_ strongly in its own callback would also form
    // a cycle that keeps the socket alive.
    std::weak_ptr<Component> weak = weak_from_this();
    std::weak_ptr<TcpSocket> weakSocket = client_;
    client_->onConnected = [weak, weakSocket](std::uint16_t port) {
        auto self = weak.lock();
        auto socket = weakSocket.lock();
        if (!self || self->IsDestroyed() || !socket) return;
        static_cast<TCPBase*>(self.get())->Connected(socket, port);
    };
    client_->onConnectFailed = [name](const std::string& error) {
        Log::Warning(name + ": connecting failed: " + error);
    };
    // The read handlers reach the link directly: the link closes the stream (which stops the
    // read thread) before it goes.
    client_->onRead = [this](const std::uint8_t* data, std::size_t size) { OnRead(data, size); };
    client_->onEnd = [name] { Log::Warning(name + ": the server closed the stream"); };
    client_->onReadError = [](const std::string& error) {
        Log::Error("Caught error: " + error + "\n\nStacktrace:\n");
    };
    client_->Connect(remoteIp, std::uint16_t(remotePort));
}

void TCPBase::Connected(const std::shared_ptr<TcpSocket>& socket, std::uint16_t port) {
    if (socket != client_) return;  // an older stream's late report
    localPort_ = port;
    status_ = ConnectionStatus::Connected;
    StatsStart();
    // A timer from an earlier connection is stopped first, so two never ping at once. Without a
    // timer service the link stays connected but sends no pings.
    StopPing();
    Engine* engine = Engine::Current();
    Timers* timers = engine ? engine->GetPlatform().timers.get() : nullptr;
    if (!timers) return;
    // Dividing by 1000.0 keeps fractions: an interval of 1500 becomes 1.5, where integer division
    // would give 1.
    checkSocketAliveTimer_ =
        timers->StartRepeating(socketAliveTimerInterval / 1000.0, [this] { PingTick(); });
}

void TCPBase::Disconnect() {
    Log::Info(LinkName() + ":Disconnect");
    // The flush has to come first, since SendQueuedPackets refuses to run once the status changes
    // and WriteOne loses frames once Release has cleared client_.
    if (IsConnected()) SendQueuedPackets();
    OnDisconnect();
    status_ = ConnectionStatus::Disconnected;
    StopPing();
    StatsStop();
    Release();
}

void TCPBase::Release() {
    // client_ is already null when Close runs, so a late report from this stream fails the
    // comparison in Connected. A second call finds null and closes nothing.
    if (auto client = std::exchange(client_, nullptr)) client->Close();
    localPort_ = 0;
}

void TCPBase::OnDestroy() {
    StopPing();
    Release();
    ClientBase::OnDestroy();
}

void TCPBase::StopPing() {
    if (auto timer = std::exchange(checkSocketAliveTimer_, nullptr)) timer->Stop();
}

// Pool thread: the status and the send queue only. No focus condition on this stream.
void TCPBase::PingTick() {
    if (status_.load() != ConnectionStatus::Connected) return;
    // Exceptions are caught here so that none escapes into the timer's pool thread. The ping is
    // only queued, and RunFrame writes it later.
    try {
        SendPacket(CommandRequest::TCP::Ping());
    } catch (const std::exception& e) {
        Log::Error(std::string("TCP ping failed: ") + e.what());
    } catch (...) {
        Log::Error("TCP ping failed");
    }
}

// --- sending ------------------------------------------------------------------------------

void TCPBase::SendPacket(std::string packet, bool) {
    std::lock_guard lock(sendMutex_);
    packetSendQueue_.push_back(std::move(packet));
}

std::vector<std::string> TCPBase::PendingPackets() const {
    std::lock_guard lock(sendMutex_);
    return {packetSendQueue_.begin(), packetSendQueue_.end()};
}

void TCPBase::SendQueuedPackets() {
    if (!IsConnected()) {
        Log::Error(LinkName() +
                   ":Cannot send packets, TCP not connected. Packets will remain in send queue.");
        return;
    }
    // The lock covers the pop but not the write, so other threads can queue packets during a slow
    // write. The loop ends when the queue is empty, so those packets go out in the same call.
    for (;;) {
        std::string frame;
        {
            std::lock_guard lock(sendMutex_);
            if (packetSendQueue_.empty()) return;
            frame = std::move(packetSendQueue_.front());
            packetSendQueue_.pop_front();
        }
        // The frame has already left the queue, so one that cannot be written is logged or lost,
        // not retried.
        WriteOne(frame);
    }
}

void TCPBase::WriteOne(const std::string& frame) {
    if (!client_) return;  // no stream: the frame is lost, as on the websocket
    if (!client_->IsConnected()) {
        Log::Error(
            LinkName() +
            ":Can't write to network stream. Aborting SendPacket. Packet was: " + Redacted(frame));
        return;
    }
    const WebSocketSendResult result = client_->Write(frame);
    // Unlike the websocket, a failed write leaves the link as it is.
    if (result.outcome == WebSocketSendResult::Outcome::Sent)
        PacketSent();
    else
        LogSendFailure(result);
}

// --- receiving ----------------------------------------------------------------------------

void TCPBase::OnRead(const std::uint8_t* data, std::size_t size) {
    {
        std::lock_guard lock(bufferMutex_);
        bufferDataStore_.append(reinterpret_cast<const char*>(data), size);
        while (auto frame = TakeTcpFrame(bufferDataStore_)) {
            // A complete frame ends the run of oversized data, so the warning below appears once
            // per run and not at every read.
            bufferDropped_ = false;
            // A false result stops the cutting; frames still in the buffer wait for the next read.
            if (!Receive(std::move(*frame))) break;
        }
        if (bufferDataStore_.size() > kMaxBufferedBytes) {
            if (!std::exchange(bufferDropped_, true))
                Log::Warning(LinkName() + ": " + std::to_string(bufferDataStore_.size()) +
                             " bytes received without a frame end, dropped");
            bufferDataStore_.clear();
        }
    }
    IncrementStats();
}

bool TCPBase::Receive(std::string frame) {
    if (!AppInFocus()) return KeepLatestWhileAway(std::move(frame));
    std::lock_guard lock(receivedMutex_);
    receivedPacketQueue_.push_back(std::move(frame));
    BoundReceived(receivedPacketQueue_, dropping_, LinkName());
    return true;
}

// Out of focus only the latest workout state and Screen App status are kept, as on the
// websocket; an empty, unreadable or refused frame leaves the rest of this read buffered.
bool TCPBase::KeepLatestWhileAway(std::string frame) {
    std::lock_guard lock(receivedMutex_);
    // The qualified name picks the namespace function. Unqualified, the call would find this
    // member, which hides it.
    const bool kept = CoreCommunicator::KeepLatestWhileAway(frame, receivedPacketQueue_, true);
    BoundReceived(receivedPacketQueue_, dropping_, LinkName());
    return kept;
}

std::size_t TCPBase::ReceivedCount() const {
    std::lock_guard lock(receivedMutex_);
    return receivedPacketQueue_.size();
}

std::size_t TCPBase::BufferedBytes() const {
    std::lock_guard lock(bufferMutex_);
    return bufferDataStore_.size();
}

void TCPBase::ProcessStoredData() {
    // The count is taken once, so frames that arrive during the loop wait for the next call. The
    // first frame is handled whatever the time; after that the loop stops when the link drops or
    // the budget is spent. With five waiting and the budget gone after two, three stay queued in
    // order.
    std::size_t waiting = ReceivedCount();
    const double start = NowSteadySeconds();
    for (bool first = true; waiting > 0; --waiting) {
        if (!first && (!IsConnected() || NowSteadySeconds() - start > kReceiveBudgetSeconds))
            return;
        first = false;
        std::string message;
        {
            std::lock_guard lock(receivedMutex_);
            if (receivedPacketQueue_.empty()) break;
            message = std::move(receivedPacketQueue_.front());
            receivedPacketQueue_.pop_front();
        }
        // Called without the lock, so the read thread can keep queueing while a handler works.
        HandleTcpPacket(message);
    }
    std::lock_guard lock(receivedMutex_);
    if (receivedPacketQueue_.empty()) dropping_ = false;
}

void TCPBase::RunFrame() {
    if (!IsConnected()) return;
    // Sending comes first, so packets that a handler queues below normally wait for the next call.
    SendQueuedPackets();
    ProcessStoredData();
}

}  // namespace nolvi::CoreCommunicator
