/*
 * Runs a websocket link as two queues around one socket. Frames to send may be queued from other
 * threads under a mutex, and RunFrame passes them to the socket while connected. Received frames
 * wait in a second queue that has no lock, so the socket's events and RunFrame must share a
 * thread. RunFrame then handles what waits within a time budget: RouteReceived sorts each frame by
 * its envelope, and a FrameLink passes it to its response or request handler. With the app out of
 * focus only the latest status and workout updates are kept. Timers hold a bare pointer to the
 * link and so are stopped before it goes.
 */
#include "link/CoreCommunicator.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

#include "link/CommandRequest.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "sensors/SensorManager.h"

namespace nolvi::CoreCommunicator {

namespace {

// Compared as exact text with a packet's request, so both must stay spelled as in the command
// table.
constexpr std::string_view kClientStatus = "desktop_client_status";
constexpr std::string_view kWorkoutUpdate = "workout_update";

// The close codes of RFC 6455 by name, for the log.
std::string CloseCodeName(int code) {
    switch (code) {
        case 1000:
            return "Normal";
        case 1001:
            return "Away";
        case 1002:
            return "ProtocolError";
        case 1003:
            return "UnsupportedData";
        case 1005:
            return "NoStatus";
        case 1006:
            return "Abnormal";
        case 1007:
            return "InvalidData";
        case 1008:
            return "PolicyViolation";
        case 1009:
            return "TooBig";
        case 1010:
            return "MandatoryExtension";
        case 1011:
            return "ServerError";
        case 1012:
            return "ServiceRestart";
        case 1013:
            return "TryAgainLater";
        case 1014:
            return "BadGateway";
        case 1015:
            return "TlsHandshakeFailure";
        default:
            // Keeps the number of a code without a name here, so that 4000 is logged as
            // Unknown(4000).
            return "Unknown(" + std::to_string(code) + ")";
    }
}

// Proleptic Gregorian date of a day count since 1970-01-01.
void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    // Moves day 0 from 1970-01-01 back to 0000-03-01. With years that start in March the leap day
    // comes last and needs no case of its own.
    z += 719468;
    // An era is 400 years or 146097 days. Taking off 146096 first makes the division round down
    // for negative days: z = -1 gives era -1 and day 146096 within it, not era 0 and a negative
    // day.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    // Takes out the leap days before dividing by 365, which gives a year from 0 to 399. For
    // 1970-01-01, z is 719468, era 4, doe 135080 and yoe 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // The day within the year, counted from 1 March; 306 in the same example.
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on have 153 days, so this maps the day to a month with March as 0.
    // Day 306 gives mp 10, which below becomes day 1 of month 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the year that began the March before, hence the added
    // one: 369 + 1600 + 1 = 1970.
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

// "yyyy-MM-dd HH:mm:ss" in the device's time zone, for the send-failure lines.
std::string LocalDateTime() {
    Engine* engine = Engine::Current();
    if (!engine) return "";
    const Clock& clock = engine->GetClock();
    const std::int64_t utc = clock.UtcSeconds();
    // The offset is asked for this very moment, so daylight saving time is included. The sum is
    // then split up as if it were UTC.
    std::int64_t local = utc + clock.LocalOffsetSeconds(utc);
    std::int64_t days = local / 86400;
    std::int64_t secs = local % 86400;
    // Division rounds toward zero, so a local time before 1970 leaves a negative rest: -3600 gives
    // day 0 and -3600 seconds, put right here to day -1 and 82800, or 23:00 on 1969-12-31.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, int(secs / 3600),
                  int(secs / 60 % 60), int(secs % 60));
    return buf;
}

}  // namespace

bool UsableHost(std::string_view host) {
    if (host.empty()) return false;
    // These characters would end the host part of a URL or change which part is the host. The cast
    // matters where char is signed: bytes above 127 would be negative there and be refused as if
    // they were control characters.
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '\\' || c == '?' || c == '#' ||
            c == '@')
            return false;
    return true;
}

// Without a sensor manager the app counts as in focus, so frames are queued in full and pings are
// not held back.
bool AppInFocus() {
    return SensorManager::instance ? SensorManager::instance->appIsInFocus.load() : true;
}

// A failure gives two lines, one worded for the user and one with local time and details. This
// only logs; whether the link is closed is decided in OnSent.
void LogSendFailure(const WebSocketSendResult& result) {
    using Outcome = WebSocketSendResult::Outcome;
    switch (result.outcome) {
        case Outcome::Sent:
            return;
        case Outcome::IoError:
            Log::Error(
                "MESSAGE FOR USER: Error 138D5 - Cannot reach server. Check internet connection "
                "or if server is undergoing maintenance.");
            Log::Error(LocalDateTime() + ": Error 138D5 - Uncaught IO exception -- " +
                       result.errorKind + ": " + result.message);
            return;
        case Outcome::OtherError:
            Log::Error("MESSAGE FOR USER: Network general error, code 371830");
            Log::Error(LocalDateTime() + ": Error 371830 - Uncaught exception -- " +
                       result.errorKind + ": " + result.message);
            return;
    }
}

// Looks at the envelope alone. None means there is nothing left to do with the frame; except for
// an empty one, the reason has been logged.
FrameRoute RouteReceived(const ReadResult& read) {
    switch (read.outcome) {
        case ReadOutcome::Empty:
            return FrameRoute::None;
        case ReadOutcome::Unreadable:
            Log::Error("Error parsing core packet. Message was: " + read.why +
                       " JSON was: " + Redacted(read.text));
            return FrameRoute::None;
        case ReadOutcome::Null:
            Log::Error("NULL Packet after deserialization. String was: " + Redacted(read.text));
            return FrameRoute::None;
        case ReadOutcome::Read:
            break;
    }
    const CorePacket& packet = read.packet;
    if (packet.type == "response") {
        // Only a response is judged by its status; a request goes on whatever its status says.
        if (packet.status != 200) {
            Log::Warning("Response packet status NOT OK. Packet was:\n" + ToString(packet) +
                         ", JSON:\n" + Redacted(read.text));
            return FrameRoute::None;
        }
        return FrameRoute::Response;
    }
    if (packet.type == "request") return FrameRoute::Request;
    Log::Warning("Unknown TCP packet type received: " + packet.type);
    return FrameRoute::None;
}

// False means the frame could not be read or was a response with a status other than 200. True
// does not mean it was stored: commands other than the two kept kinds are dropped and give true as
// well.
bool KeepLatestWhileAway(const std::string& bytes, std::deque<std::string>& received,
                         bool logTarget) {
    const ReadResult read = ReadCorePacket(bytes);
    if (read.outcome != ReadOutcome::Read) return false;
    const CorePacket& packet = read.packet;
    const bool response = packet.type == "response";
    if (response && packet.status != 200) return false;
    if (response && packet.request == kClientStatus) {
        CoreRequest<CommandRequest::PayloadClientStatus> status;
        // The target power takes effect at once, without waiting for the queue to be handled. If
        // the payload does not read, only this step is skipped and the frame is still queued.
        if (ReadFrameAs(read.text, status) && SensorManager::instance) {
            SensorManager::instance->targetPower = status.payload.target_power;
            if (logTarget) Log::Info("updating target power in bg");
        }
    }
    const bool workout = packet.request == kWorkoutUpdate;
    if (!workout && packet.request != kClientStatus) return true;

    // Which queued messages this one replaces; a queued message that no longer reads stops the
    // filter and this message is lost.
    std::deque<std::string> kept;
    for (const auto& queued : received) {
        const ReadResult old = ReadCorePacket(queued);
        if (old.outcome != ReadOutcome::Read) return true;
        // Workout updates with the same timestamp are kept side by side: if two stamped 100 wait,
        // a third stamped 100 joins them, while one stamped 101 replaces them all. A status
        // replaces any queued status, whatever its time.
        const bool replaced = workout ? (old.packet.request == kWorkoutUpdate &&
                                         old.packet.timestamp != packet.timestamp)
                                      : old.packet.request == kClientStatus;
        if (!replaced) kept.push_back(queued);
    }
    // The new list is built aside and moved in last, so the early return above leaves the queue as
    // it was. The other frames keep their order and the new one goes to the back.
    kept.push_back(bytes);
    received = std::move(kept);
    return true;
}

void BoundReceived(std::deque<std::string>& received, bool& dropping, const std::string& link) {
    if (received.size() <= kMaxReceivedFrames) return;
    // Warns once per overload: the flag stays set until ProcessStoredData has emptied the queue or
    // Connect starts afresh.
    if (!std::exchange(dropping, true))
        Log::Warning(link +
                     ": received frames arrive faster than they are handled, dropping the "
                     "oldest");
    while (received.size() > kMaxReceivedFrames) received.pop_front();
}

// --- ClientBase ---------------------------------------------------------------------------

ClientBase::~ClientBase() {
    if (updateStatsTimer_) updateStatsTimer_->Stop();
}

// Prefers the clock kept by Awake. Before that, or without such a clock, the engine's is used, and
// without an engine the result is 0.
std::int64_t ClientBase::NowUtcMillis() const {
    if (wall_) return wall_->UtcMillis();
    Engine* engine = Engine::Current();
    return engine ? engine->GetClock().UtcMillis() : 0;
}

// For measuring spans, which must not jump when the system time is set; falls back as NowUtcMillis
// does.
double ClientBase::NowSteadySeconds() const {
    if (wall_) return wall_->SteadySeconds();
    Engine* engine = Engine::Current();
    return engine ? engine->GetClock().SteadySeconds() : 0;
}

void ClientBase::StatsStart() {
    lastPacketTime = NowSteadySeconds();
    // Runs at Awake and again each time a connection opens, so the old timer has to go first or
    // two would clear the same counters.
    StatsStop();
    Engine* engine = Engine::Current();
    Timers* timers = engine ? engine->GetPlatform().timers.get() : nullptr;
    if (!timers) return;  // a platform without pool timers keeps no statistics
    updateStatsTimer_ = timers->StartRepeating(statsUpdateInterval / 1000.0, [this] {
        // Reading and clearing are one atomic step, so a packet counted at that moment falls into
        // this span or the next and is not lost. The interval is in milliseconds, the timer takes
        // seconds.
        packetsPerSecondSent = packetsPerSecondSentAccum.exchange(0);
        packetsPerSecondReceived = packetsPerSecondReceivedAccum.exchange(0);
    });
}

void ClientBase::StatsStop() {
    // Empties the member before stopping, so a second call finds nothing to do.
    if (auto timer = std::exchange(updateStatsTimer_, nullptr)) timer->Stop();
}

// Reached through OnSent for a send that succeeded, so frames still queued or lost are not
// counted.
void ClientBase::PacketSent() {
    lastPacketSendTime = NowUtcMillis();
    ++totalPacketsSent;
    ++packetsPerSecondSentAccum;
}

void ClientBase::IncrementStats() {
    lastPacketReceiveTime = NowUtcMillis();
    lastPacketTime = NowSteadySeconds();
    ++totalPacketsReceived;
    ++packetsPerSecondReceivedAccum;
}

void ClientBase::Awake() {
    // Must come before StatsStart, which already reads this clock.
    wall_ = GetEngine().GetPlatform().wallClock;
    StatsStart();
}

void ClientBase::OnDestroy() {
    StatsStop();
}

// --- WEBSOCKETBase: connection ------------------------------------------------------------

WEBSOCKETBase::~WEBSOCKETBase() {
    // A tick must not outlive the queue and flags it touches.
    if (checkSocketAliveTimer_) checkSocketAliveTimer_->Stop();
    if (webSocket) Detach(webSocket);
}

void WEBSOCKETBase::Attach(const std::shared_ptr<WebSocket>& socket) {
    // The socket may outlive the link (the platform keeps it); its reports then go nowhere.
    std::weak_ptr<Component> weak = weak_from_this();
    // Resolves the link anew for each event. If it is gone, or destroyed while something still
    // holds it, the result is null and the event is dropped. The cast holds because the weak
    // pointer was taken from this very object.
    auto link = [weak]() -> WEBSOCKETBase* {
        auto self = weak.lock();
        if (!self || self->IsDestroyed()) return nullptr;
        return static_cast<WEBSOCKETBase*>(self.get());
    };
    socket->onOpen = [link] {
        if (auto* l = link()) l->OpenEventHandler();
    };
    socket->onError = [link](const std::string& message) {
        if (auto* l = link()) l->ErrorEventHandler(message);
    };
    socket->onClose = [link](int code) {
        if (auto* l = link()) l->CloseEventHandler(code);
    };
    socket->onMessage = [link](const std::string& data, bool) {
        if (auto* l = link()) l->MessageEventHandler(data);
    };
    socket->onSent = [link](const WebSocketSendResult& result) {
        if (auto* l = link()) l->OnSent(result);
    };
}

// Clears every handler that Attach sets; one added there has to be cleared here too, or an old
// socket could still reach the link.
void WEBSOCKETBase::Detach(const std::shared_ptr<WebSocket>& socket) {
    socket->onOpen = nullptr;
    socket->onError = nullptr;
    socket->onClose = nullptr;
    socket->onMessage = nullptr;
    socket->onSent = nullptr;
}

// Returns before the connection stands; OpenEventHandler reports that later. The send queue is not
// cleared, so frames queued earlier go out over the new socket.
void WEBSOCKETBase::Connect(const std::string& remoteIp, int remotePort) {
    Log::Info(remoteIp);
    Log::Info(std::to_string(remotePort));
    Log::Info(LinkName() + ":Connect");
    // The old socket is left to itself, not closed: nothing it reports reaches the link now.
    if (webSocket) Detach(webSocket);
    // The old socket can no longer report its close, so there is nothing left to wait for.
    closePending_ = false;
    // What the old socket brought belongs to that connection: a backlog must not outlive it.
    receivedPacketQueue_.clear();
    dropping_ = false;
    Engine* engine = Engine::Current();
    Sockets* sockets = engine ? engine->GetPlatform().sockets.get() : nullptr;
    if (!sockets) {
        Log::Error(LinkName() + ": no websocket client on this platform");
        webSocket = nullptr;
        return;
    }
    webSocket = sockets->CreateWebSocket();
    if (!webSocket) {
        Log::Error(LinkName() + ": the platform made no websocket");
        return;
    }
    // The handlers go on before connecting, so that an early open or error is not missed.
    Attach(webSocket);
    webSocket->Connect("ws://" + remoteIp + ":" + std::to_string(remotePort) + "/");
}

// The status changes and the timers stop at once, but completion comes in one of two ways:
// directly if the socket is closed or was never opened, otherwise from CloseEventHandler. Without
// a socket it is not reported.
void WEBSOCKETBase::Disconnect() {
    Log::Info(LinkName() + ":Disconnect");
    OnDisconnect();
    status_ = ConnectionStatus::Disconnected;
    StopPing();
    StatsStop();
    if (!webSocket) return;
    const auto state = webSocket->GetReadyState();
    if (state == WebSocket::ReadyState::Closed || state == WebSocket::ReadyState::Idle) {
        Log::Info(LinkName() + ":Disconnect: the socket is closed already");
        DisconnectCompleted();
        return;
    }
    // Set before closing, because the socket may report its close from within the call.
    closePending_ = true;
    try {
        webSocket->Close();
    } catch (const std::exception& e) {
        closePending_ = false;
        Log::Exception(LinkName() + ":Disconnect: closing the socket failed: " + e.what());
    }
}

void WEBSOCKETBase::DisconnectCompleted() {
    Log::Info(LinkName() + ":Disconnect completed");
}

void WEBSOCKETBase::OnDestroy() {
    StopPing();
    if (webSocket) Detach(webSocket);
    ClientBase::OnDestroy();
}

void WEBSOCKETBase::OpenEventHandler() {
    Log::Info("websocket Connection open!");
    status_ = ConnectionStatus::Connected;
    StatsStart();
    // Keeps a repeated open from leaving two ping timers running.
    StopPing();
    Engine* engine = Engine::Current();
    Timers* timers = engine ? engine->GetPlatform().timers.get() : nullptr;
    if (!timers) return;
    checkSocketAliveTimer_ =
        timers->StartRepeating(socketAliveTimerInterval / 1000.0, [this] { PingTick(); });
}

void WEBSOCKETBase::ErrorEventHandler(const std::string& message) {
    Log::Warning("websocket error " + message);
}

void WEBSOCKETBase::CloseEventHandler(int code) {
    Log::Info("websocket closed" + CloseCodeName(code));
    // Completion follows only a close that Disconnect asked for, and only once; a close from the
    // other side is just logged.
    if (std::exchange(closePending_, false)) DisconnectCompleted();
}

void WEBSOCKETBase::StopPing() {
    if (auto timer = std::exchange(checkSocketAliveTimer_, nullptr)) timer->Stop();
}

// Pool thread: only atomics and the send queue.
void WEBSOCKETBase::PingTick() {
    // RunFrame works out pingAllowed_ beforehand, so this thread need not ask for the focus or the
    // engine's clock.
    if (!pingAllowed_.load() || status_.load() != ConnectionStatus::Connected) return;
    // An exception must not leave the callback and end up in the timer's thread.
    try {
        SendPacket(CommandRequest::TCP::Ping());
    } catch (const std::exception& e) {
        Log::Error(std::string("websocket ping failed: ") + e.what());
    } catch (...) {
        Log::Error("websocket ping failed");
    }
}

// --- WEBSOCKETBase: sending ---------------------------------------------------------------

void WEBSOCKETBase::SendPacket(std::string packet, bool) {
    // Only queues, so it may be called from the ping thread; the frame leaves in a later
    // SendQueuedPackets.
    std::lock_guard lock(sendMutex_);
    packetSendQueue_.push_back(std::move(packet));
}

void WEBSOCKETBase::ClearSendQueue() {
    std::lock_guard lock(sendMutex_);
    packetSendQueue_.clear();
}

// A copy made under the lock, so the caller can read it while other threads go on queueing.
std::vector<std::string> WEBSOCKETBase::PendingPackets() const {
    std::lock_guard lock(sendMutex_);
    return {packetSendQueue_.begin(), packetSendQueue_.end()};
}

void WEBSOCKETBase::SendQueuedPackets() {
    if (!IsConnected()) {
        Log::Error(LinkName() +
                   ":Cannot send packets, TCP not connected. Packets will remain in send queue.");
        return;
    }
    for (;;) {
        std::string frame;
        {
            // The lock covers taking one frame, not sending it, so a slow socket does not hold up
            // the ping thread and a send report may itself queue a frame. Frames added meanwhile
            // still go out in this loop.
            std::lock_guard lock(sendMutex_);
            if (packetSendQueue_.empty()) return;
            frame = std::move(packetSendQueue_.front());
            packetSendQueue_.pop_front();
        }
        SendOne(frame);
    }
}

void WEBSOCKETBase::SendOne(const std::string& frame) {
    // Taken from the queue already: a frame for a socket that is not open is lost.
    if (!webSocket || webSocket->GetReadyState() != WebSocket::ReadyState::Open) return;
    webSocket->SendBinary(frame);
}

void WEBSOCKETBase::OnSent(const WebSocketSendResult& result) {
    if (result.outcome == WebSocketSendResult::Outcome::Sent) {
        PacketSent();
        return;
    }
    LogSendFailure(result);
    // An I/O error is only logged and the connection kept; any other kind of failure closes it.
    if (result.outcome == WebSocketSendResult::Outcome::OtherError) Disconnect();
}

// --- WEBSOCKETBase: receiving -------------------------------------------------------------

void WEBSOCKETBase::MessageEventHandler(const std::string& bytes) {
    if (AppInFocus())
        receivedPacketQueue_.push_back(bytes);
    else
        // Nothing is logged: a background app stays quiet.
        KeepLatestWhileAway(bytes, receivedPacketQueue_, false);
    BoundReceived(receivedPacketQueue_, dropping_, LinkName());
}

void WEBSOCKETBase::ProcessStoredData() {
    // Only what waits now: a frame that a handler's work brings in waits for the next frame.
    std::size_t waiting = receivedPacketQueue_.size();
    const double start = NowSteadySeconds();
    for (bool first = true; waiting > 0 && !receivedPacketQueue_.empty(); --waiting) {
        // The first frame is handled however late it is, so the queue moves on even when one frame
        // uses up the budget. The later ones also need a connection, since a handler may have
        // ended it; what remains waits for the next call.
        if (!first && (!IsConnected() || NowSteadySeconds() - start > kReceiveBudgetSeconds))
            return;
        first = false;
        std::string message = std::move(receivedPacketQueue_.front());
        // Taken off before it is handled, because a handler may call Connect, which clears this
        // queue.
        receivedPacketQueue_.pop_front();
        HandleTcpPacket(message);
    }
    // Only an emptied queue ends the overload, so the next one gets a warning of its own.
    if (receivedPacketQueue_.empty()) dropping_ = false;
}

void FrameLink::HandleTcpPacket(const std::string& receivedPacket) {
    const ReadResult read = ReadCorePacket(receivedPacket);
    switch (RouteReceived(read)) {
        case FrameRoute::Response:
            // Handlers get the command's name and the full text, so each can read the payload in
            // its own type.
            HandleResponsePacket(read.packet.request, read.text);
            return;
        case FrameRoute::Request:
            HandleRequestPacket(read.packet.request, read.text);
            return;
        case FrameRoute::None:
            return;
    }
}

// Does no more than log the redacted text, whatever the command; the request handler below does
// the same.
void FrameLink::HandleResponsePacket(const std::string&, const std::string& receivedJson) {
    Log::Info(Redacted(receivedJson));
}

void FrameLink::HandleRequestPacket(const std::string&, const std::string& receivedJson) {
    Log::Info(Redacted(receivedJson));
}

double WEBSOCKETBase::FocusTime() const {
    // So far in the past that the two-second wait in RunFrame is over from the start.
    return -1e9;
}

// --- WEBSOCKETBase: the frame step --------------------------------------------------------

void WEBSOCKETBase::RunFrame() {
    const double sinceFocusChange = GetEngine().GetClock().Time() - FocusTime();
    // After a focus change pings wait two seconds: a change at 10.0 allows them again from 12.0.
    // This is set before the connection test, so the value is current when a link opens.
    pingAllowed_ = AppInFocus() && sinceFocusChange >= 2;
    if (!IsConnected()) return;
    // Sending comes first, so what a handler queues during ProcessStoredData leaves in the next
    // frame.
    SendQueuedPackets();
    ProcessStoredData();
}

}  // namespace nolvi::CoreCommunicator
