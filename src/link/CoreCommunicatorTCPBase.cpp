#include "link/CoreCommunicatorTCPBase.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "link/CommandRequest.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "sensors/SensorManager.h"

namespace nolvi::CoreCommunicator {

namespace {

constexpr std::string_view kClientStatus = "desktop_client_status";
constexpr std::string_view kWorkoutUpdate = "workout_update";

bool AppInFocus() {
    return SensorManager::instance ? SensorManager::instance->appIsInFocus.load() : true;
}

// "yyyy-MM-dd HH:mm:ss" in the device's time zone, for the write-failure lines.
std::string LocalDateTime() {
    Engine* engine = Engine::Current();
    if (!engine) return "";
    const Clock& clock = engine->GetClock();
    const std::int64_t utc = clock.UtcSeconds();
    std::int64_t local = utc + clock.LocalOffsetSeconds(utc);
    std::int64_t days = local / 86400;
    std::int64_t secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date of a day count since 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, int(secs / 3600),
                  int(secs / 60 % 60), int(secs % 60));
    return buf;
}

}  // namespace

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
    const std::string name = LinkName();
    Log::Info(name + ":Connect");
    Release();  // its read thread has stopped: nothing of the old stream arrives below
    {
        std::lock_guard lock(receivedMutex_);
        receivedPacketQueue_.clear();
    }
    {
        std::lock_guard lock(bufferMutex_);
        bufferDataStore_.clear();
    }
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
    StopPing();
    Engine* engine = Engine::Current();
    Timers* timers = engine ? engine->GetPlatform().timers.get() : nullptr;
    if (!timers) return;
    checkSocketAliveTimer_ =
        timers->StartRepeating(socketAliveTimerInterval / 1000.0, [this] { PingTick(); });
}

void TCPBase::Disconnect() {
    Log::Info(LinkName() + ":Disconnect");
    if (IsConnected()) SendQueuedPackets();
    OnDisconnect();
    status_ = ConnectionStatus::Disconnected;
    StopPing();
    StatsStop();
    Release();
}

void TCPBase::Release() {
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
    for (;;) {
        std::string frame;
        {
            std::lock_guard lock(sendMutex_);
            if (packetSendQueue_.empty()) return;
            frame = std::move(packetSendQueue_.front());
            packetSendQueue_.pop_front();
        }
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
    using Outcome = WebSocketSendResult::Outcome;
    switch (result.outcome) {
        case Outcome::Sent:
            PacketSent();
            return;
        case Outcome::IoError:
            Log::Error(
                "MESSAGE FOR USER: Error 138D5 - Cannot reach server. Check internet connection "
                "or if server is undergoing maintenance.");
            Log::Error(LocalDateTime() + ": Error 138D5 - Uncaught IO exception -- " +
                       result.errorKind + ": " + result.message);
            return;
        case Outcome::OtherError:
            // Unlike the websocket, a failed write leaves the link as it is.
            Log::Error("MESSAGE FOR USER: Network general error, code 371830");
            Log::Error(LocalDateTime() + ": Error 371830 - Uncaught exception -- " +
                       result.errorKind + ": " + result.message);
            return;
    }
}

// --- receiving ----------------------------------------------------------------------------

void TCPBase::OnRead(const std::uint8_t* data, std::size_t size) {
    {
        std::lock_guard lock(bufferMutex_);
        bufferDataStore_.append(reinterpret_cast<const char*>(data), size);
        while (auto frame = TakeTcpFrame(bufferDataStore_))
            if (!Receive(std::move(*frame))) break;
    }
    IncrementStats();
}

bool TCPBase::Receive(std::string frame) {
    if (!AppInFocus()) return KeepLatestWhileAway(std::move(frame));
    std::lock_guard lock(receivedMutex_);
    receivedPacketQueue_.push_back(std::move(frame));
    return true;
}

// Out of focus only the latest workout state and Screen App status are kept, as on the
// websocket; an empty, unreadable or refused frame leaves the rest of this read buffered.
bool TCPBase::KeepLatestWhileAway(std::string frame) {
    const ReadResult read = ReadCorePacket(frame);
    if (read.outcome != ReadOutcome::Read) return false;
    const CorePacket& packet = read.packet;
    const bool response = packet.type == "response";
    if (response && packet.status != 200) return false;
    if (response && packet.request == kClientStatus) {
        CoreRequest<CommandRequest::PayloadClientStatus> status;
        if (ReadFrameAs(read.text, status) && SensorManager::instance) {
            SensorManager::instance->targetPower = status.payload.target_power;
            Log::Info("updating target power in bg");
        }
    }
    const bool workout = packet.request == kWorkoutUpdate;
    if (!workout && packet.request != kClientStatus) return true;

    std::lock_guard lock(receivedMutex_);
    std::deque<std::string> kept;
    for (const auto& queued : receivedPacketQueue_) {
        const ReadResult old = ReadCorePacket(queued);
        if (old.outcome != ReadOutcome::Read) return true;  // this frame is lost
        const bool replaced = workout ? (old.packet.request == kWorkoutUpdate &&
                                         old.packet.timestamp != packet.timestamp)
                                      : old.packet.request == kClientStatus;
        if (!replaced) kept.push_back(queued);
    }
    kept.push_back(std::move(frame));
    receivedPacketQueue_ = std::move(kept);
    return true;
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
    std::string message;
    {
        std::lock_guard lock(receivedMutex_);
        if (receivedPacketQueue_.empty()) return;
        message = std::move(receivedPacketQueue_.front());
        receivedPacketQueue_.pop_front();
    }
    HandleTcpPacket(message);
}

void TCPBase::HandleTcpPacket(const std::string& receivedPacket) {
    const ReadResult read = ReadCorePacket(receivedPacket);
    switch (read.outcome) {
        case ReadOutcome::Empty:
            return;
        case ReadOutcome::Unreadable:
            Log::Error("Error parsing core packet. Message was: " + read.why +
                       " JSON was: " + Redacted(read.text));
            return;
        case ReadOutcome::Null:
            Log::Error("NULL Packet after deserialization. String was: " + Redacted(read.text));
            return;
        case ReadOutcome::Read:
            break;
    }
    const CorePacket& packet = read.packet;
    if (packet.type == "response") {
        if (packet.status != 200) {
            Log::Warning("Response packet status NOT OK. Packet was:\n" + ToString(packet) +
                         ", JSON:\n" + Redacted(read.text));
            return;
        }
        HandleResponsePacket(packet.request, read.text);
    } else if (packet.type == "request") {
        HandleRequestPacket(packet.request, read.text);
    } else {
        Log::Warning("Unknown TCP packet type received: " + packet.type);
    }
}

void TCPBase::HandleResponsePacket(const std::string&, const std::string& receivedJson) {
    Log::Info(Redacted(receivedJson));
}

void TCPBase::HandleRequestPacket(const std::string&, const std::string& receivedJson) {
    Log::Info(Redacted(receivedJson));
}

void TCPBase::RunFrame() {
    if (!IsConnected()) return;
    SendQueuedPackets();
    ProcessStoredData();
}

}  // namespace nolvi::CoreCommunicator
