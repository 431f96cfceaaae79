/*
 * Keeps one road link alive: it opens the TCP and UDP links of a road, checks on them by timer and
 * rebuilds them when either goes quiet. Connect makes the two components once, starts the TCP link
 * and sets the timers. CheckSockets then judges both links and, on failure, calls ForceReconnect,
 * which raises doDisconnect and schedules another Connect. Update carries out the raised flag, so
 * closing normally happens on the next frame, before the delayed Connect. The remaining code turns
 * the links' counters into text for the log and an on-screen label.
 */
#include "link/CoreCommunicatorStandalone.h"

#include <charconv>
#include <cstdio>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

namespace nolvi::CoreCommunicator {

namespace {

// Timers are found again by these names, so starting and cancelling one must use the same
// constant.
constexpr const char* kCheckSockets = "CheckSockets";
constexpr const char* kResetAttempts = "ResetReconnectAttempts";
constexpr const char* kReconnect = "Reconnect";

// The whole text must be digits forming 1 to 65535: "8080" gives 8080, while "", "80a", " 80" and
// "70000" give none.
std::optional<int> ParsePort(const std::string& text) {
    int port = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, port);
    if (error != std::errc() || end != last || port <= 0 || port > 65535) return std::nullopt;
    return port;
}

const char* YesNo(bool b) {
    return b ? "True" : "False";
}

// "yyyy-MM-dd HH:mm:ss.fff" UTC of a millisecond time; "never" for none.
std::string UtcText(std::int64_t millis) {
    if (millis <= 0) return "never";
    std::int64_t days = millis / 86400000;
    const std::int64_t ms = millis % 86400000;
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years starting in March, the leap day falls
    // last and needs no special case. For example, 951782400000 ms is day 11016, shifted to
    // 730484: era 4, day 146096 of that era, year 399, day of year 365, which comes out as
    // 2000-02-29.
    days += 719468;
    const std::int64_t era = days / 146097;
    const auto doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the March-based year, so they belong to the next calendar year.
    const int y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d.%03d", y, m, d, int(ms / 3600000),
                  int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
    return buf;
}

// The six counter lines of one link.
std::string StatsLines(const ClientBase& link) {
    const std::string interval = std::to_string(ClientBase::statsUpdateInterval);
    return "\nLast send at: " + UtcText(link.lastPacketSendTime) +
           "\nLast received at: " + UtcText(link.lastPacketReceiveTime) +
           "\nPackets sent per last " + interval +
           "ms: " + std::to_string(link.packetsPerSecondSent) + "\nPackets received per last " +
           interval + "ms: " + std::to_string(link.packetsPerSecondReceived) +
           "\nTotal sent: " + std::to_string(link.totalPacketsSent) +
           "\nTotal received: " + std::to_string(link.totalPacketsReceived);
}

}  // namespace

void CoreCommunicator::Awake() {
    // A second instance destroys its own node and leaves `instance` on the first; OnDestroy then
    // returns early for it, so the first one's registration survives.
    if (instance && instance != this) {
        Log::Error("Don't try to create multiple instances of CoreCommunicator!");
        GetEngine().Destroy(&GetNode());
        return;
    }
    instance = this;
}

void CoreCommunicator::OnDestroy() {
    if (instance != this) return;
    Disconnect();
    // No frame follows for this object: the disconnect is done now.
    DoDisconnect();
    instance = nullptr;
}

std::optional<int> CoreCommunicator::remoteTcpPort() const {
    return ParsePort(roadInfo.tcpPort);
}

std::optional<int> CoreCommunicator::remoteUdpPort() const {
    return ParsePort(roadInfo.udpPort);
}

void CoreCommunicator::Connect() {
    Log::Info("CoreCommunicator:Connect");
    // Drops a disconnect still waiting for Update, which would otherwise close the link being
    // opened here.
    doDisconnect = false;
    // The UDP link is only made here; whoever sends on it initialises it.
    if (!udpClient) udpClient = &GetNode().AddComponent<UDP>();
    if (!tcpClient) tcpClient = &GetNode().AddComponent<TCP>();
    abortTcpConnectCallback = false;
    // A bad port returns before either timer is set, so this call starts no checks.
    const std::optional<int> port = remoteTcpPort();
    if (!port) {
        Log::Error("CoreCommunicator: the road's TCP port is no port number: \"" +
                   roadInfo.tcpPort + "\"; not connecting");
        return;
    }
    tcpClient->Connect(serverIp(), *port);
    CancelInvoke(kCheckSockets);
    InvokeRepeating(kCheckSockets, checkConnectionInterval, checkConnectionInterval,
                    [this] { CheckSockets(); });
    // Each Connect restarts the 120 s wait, so the attempt count is cleared only after that long
    // without another Connect.
    CancelInvoke(kResetAttempts);
    InvokeRepeating(kResetAttempts, 120, 120, [this] { ResetReconnectAttempts(); });
}

void CoreCommunicator::Disconnect() {
    Log::Info("CoreCommunicator:Disconnect");
    doDisconnect = true;
}

void CoreCommunicator::Update() {
    if (doDisconnect) {
        Log::Info("We gotta do disconnect");
        DoDisconnect();
    }
    if (debugLabel_) debugLabel_->text = GetDebugText();
}

// The components stay on the node for the next Connect to reuse. A pending kReconnect is left
// running, because ForceReconnect depends on it outliving this call.
void CoreCommunicator::DoDisconnect() {
    Log::Info("CoreCommunicator:DoDisconnect");
    doDisconnect = false;
    CancelCheckSockets();
    if (TCP* tcp = tcpClient.Get(); tcp && tcp->IsConnected()) tcp->Disconnect();
    if (UDP* udp = udpClient.Get(); udp && udp->initialized()) udp->Close();
}

void CoreCommunicator::ForceReconnect() {
    Log::Info("CoreCommunicator:ForceReconnect");
    Disconnect();
    CancelInvoke(kReconnect);
    // The 2 s delay leaves Update time to close the old links first; Connect clears doDisconnect.
    // Cancelling beforehand keeps repeated calls down to one pending Connect.
    Invoke(kReconnect, 2, [this] { Connect(); });
}

bool CoreCommunicator::CanSendUDP() const {
    const UDP* udp = udpClient.Get();
    return udp && udp->initialized();
}

void CoreCommunicator::CancelCheckSockets() {
    CancelInvoke(kCheckSockets);
}

void CoreCommunicator::ResetReconnectAttempts() {
    reconnectAttempts = 0;
}

// Changes state: without a first packet, each call adds 2 s to the wait, giving 2, 4, 6 and then
// 8, so the fourth call reports silence and restarts the count. Once a packet has arrived, its age
// decides, with 5000 ms still accepted.
bool CoreCommunicator::UdpSilent() {
    const UDP* udp = udpClient.Get();
    const std::int64_t received = udp ? udp->lastPacketReceiveTime.load() : -1;
    if (received >= 0) {
        udpReceiveTimeNullTime = 0;
        if (GetEngine().GetClock().UtcMillis() - received <= 5000) return false;
        Log::Info("Too much time passed since we received UDP data. We'll reset the connection.");
        return true;
    }
    udpReceiveTimeNullTime += float(checkConnectionInterval);
    if (udpReceiveTimeNullTime <= 6) return false;
    Log::Info("UDP lastPacketReceiveTime NULL for too long. We'll reset the server connection.");
    udpReceiveTimeNullTime = 0;
    return true;
}

void CoreCommunicator::CheckSockets() {
    if (reconnectAttempts > maxReconnectAttempts) {
        Log::Info("Too many reconnect attempts, go back to menu");
        CancelInvoke(kResetAttempts);
        abortTcpConnectCallback = true;
        reconnectAttempts = 0;
        return;
    }
    // Runs before TCP is looked at, so the wait for a first UDP packet advances on each check that
    // gets here, even with TCP down.
    const bool silent = UdpSilent();
    const TCP* tcp = tcpClient.Get();
    const bool tcpConnected = tcp && tcp->IsConnected();
    if (!silent && tcpConnected) return;
    Log::Warning(std::string("Detected network failure. NoUDPActivity: ") + YesNo(silent) +
                 ", tcpClient.Connected: " + YesNo(tcpConnected));
    ++reconnectAttempts;
    Log::Info("Reconnect attempt " + std::to_string(reconnectAttempts));
    ForceReconnect();
}

std::string CoreCommunicator::GetDebugText() const {
    std::string text = "---- UDP ----";
    const UDP* udp = udpClient.Get();
    if (udp && udp->initialized())
        text += "\nInitialized: YES" + StatsLines(*udp);
    else
        text += "\nNOT INITIALIZED";
    text += "\n\n---- TCP ----";
    const TCP* tcp = tcpClient.Get();
    if (!tcp || !tcp->IsConnected())
        text += "\nNOT CONNECTED";
    else
        text += "\nConnected: YES" + StatsLines(*tcp);
    return text;
}

void CoreCommunicator::WriteStatsToLog() const {
    Log::Info(GetDebugText());
}

void CoreCommunicator::ShowDebugStats() {
    // The label is made once and kept; from then on Update rewrites its text every frame.
    if (!debugLabel_) {
        NodePtr node = GetNode().AddChild("DebugStats");
        node->SetTopLeftRect({10, 10, Engine::kCanvasWidth, Engine::kCanvasHeight});
        debugLabel_ = &node->AddComponent<Text>(GetDebugText(), 28);
        debugLabel_->alignment = TextAlign::Left;
    }
    debugLabel_->text = GetDebugText();
}

}  // namespace nolvi::CoreCommunicator
