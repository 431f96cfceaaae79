/*
 * Sends queued datagrams to the road server one per frame and turns the rider datagrams coming
 * back into a trainer slope and a rider list. Init builds the socket with a fresh ReceiveState.
 * OnReceive, on the receive thread, passes the own rider's slope to the trainer at once and parks
 * a copy of the datagram in that state; RunFrame, on the main thread, drains the copies through
 * HandOver and then lets SendOne send. The state's queue is guarded by its mutex and its flags are
 * atomic. Until Init has connected, RunFrame does nothing.
 */
#include "link/CoreCommunicatorUDP.h"

#include <cmath>
#include <span>
#include <utility>

#include "backend/LoginManager.h"
#include "link/CoreCommunicatorTCP.h"
#include "link/ScreenManager.h"
#include "link/UdpSensorDataEncoder.h"
#include "link/UdpUserDataDecoder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ride/RideManager.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/SensorManager.h"

namespace nolvi::CoreCommunicator {

namespace {
// One name for arming and cancelling, so a second Init replaces the running timer instead of
// adding another.
constexpr const char* kKeepAliveTask = "UdpKeepAlive";

// One NaN or infinity rejects the whole list; an empty list passes.
bool AllSlopesFinite(const std::vector<RiderData>& riders) {
    for (const RiderData& rider : riders)
        if (!std::isfinite(rider.m)) return false;
    return true;
}
}  // namespace

UDP::~UDP() {
    // Normally closed in OnDestroy already; a link never put in a scene closes here.
    if (client) {
        client->Close();
        client->onReceive = nullptr;
        client->onError = nullptr;
    }
}

void UDP::Init(const std::string& ip, int port) {
    Log::Info("UDP:Init");
    // The old socket's receive thread ends before the new state replaces the old one.
    if (client) {
        client->Close();
        client->onReceive = nullptr;
        client->onError = nullptr;
    }
    // Starts with initialized false, so RunFrame stays idle until the connect below has succeeded.
    auto state = std::make_shared<ReceiveState>();
    state->stats = this;
    // Looked up once per Init, so the SensorManager has to exist by now: with an empty reference
    // OnReceive passes no target power and queues no rider data for as long as this socket lives.
    if (SensorManager* sensors = SensorManager::instance)
        state->sensors = sensors->weak_from_this();
    rx_ = state;
    // What still waited for the old endpoint is dropped, not sent to the new one.
    dataToSend_.clear();
    localEP.clear();

    Engine& engine = GetEngine();
    Sockets* sockets = engine.GetPlatform().sockets.get();
    client = sockets ? sockets->CreateUdp() : nullptr;
    // Armed before the connect, so it runs even when the connect fails.
    CancelInvoke(kKeepAliveTask);
    InvokeRepeating(kKeepAliveTask, kKeepAliveSeconds, kKeepAliveSeconds, [this] { KeepAlive(); });
    if (!client) {
        Log::Warning("UDP: this platform makes no UDP socket");
        return;
    }
    // Captures the state itself, which keeps it alive as long as the handler exists. Both handlers
    // are set before Connect, so nothing the connect triggers is missed.
    client->onReceive = [state](const std::uint8_t* data, std::size_t size) {
        OnReceive(*state, data, size);
    };
    client->onError = [](const std::string& error) { Log::Warning("UDP: " + error); };
    // The range test comes before the cast, which would wrap: 65536 would turn into port 0.
    if (port < 0 || port > 0xFFFF || !client->Connect(ip, static_cast<std::uint16_t>(port)))
        return;  // stays not initialised; the watchdog rebuilds the link
    localEP = client->LocalAddress() + ":" + std::to_string(client->LocalPort());
    Log::Info("UDP local endpoint: " + client->LocalAddress() + ":" +
              std::to_string(client->LocalPort()));
    Log::Info("UDP remote endpoint: " + ip + ":" + std::to_string(port));
    // From here OnReceive accepts datagrams and RunFrame works; before it both return early.
    state->initialized = true;
    // The pings only join the queue here. At one datagram per frame they take 15 frames to leave,
    // and a lost one is covered by the next.
    for (int i = 0; i < kPingsOnInit; ++i) SendUdpPing();
}

// Keeps the client object and its handlers, unlike DisposeSocket; a later Init replaces them.
// Datagrams still waiting in dataToSend_ stay there unsent until that Init clears them.
void UDP::Close() {
    Log::Info("UDP:Close");
    rx_->initialized = false;
    CancelInvoke(kKeepAliveTask);
    {
        std::lock_guard lock(rx_->mutex);
        rx_->received.clear();
    }
    if (client) client->Close();
    StatsStop();
}

// A second call finds no client and does nothing. The flag falls first, so a datagram arriving
// during the close is turned away at the top of OnReceive.
void UDP::DisposeSocket() {
    if (!client) return;
    Log::Info("disposed udp socket");
    rx_->initialized = false;
    client->Close();
    client->onReceive = nullptr;
    client->onError = nullptr;
    client.reset();
}

void UDP::Enqueue(std::vector<std::uint8_t> datagram) {
    dataToSend_.push_back(std::move(datagram));
}

void UDP::SendSensorValue(std::uint8_t deviceType, int value, std::uint16_t shortId, bool isFake) {
    // Dropped instead of queued, so a reconnect does not begin with old sensor values.
    if (!initialized()) return;
    if (deviceType == UdpSensorDataEncoder::kCadence && value == 255) return;  // no cadence
    Enqueue(UdpSensorDataEncoder::EncodeSensorData(deviceType, value, shortId, isFake,
                                                   NowUtcMillis() / 1000));
}

void UDP::SendUdpPing() {
    const LoginManager* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    if (!user) return;  // the road server knows a rider only by the logged-in user
    Engine& engine = GetEngine();
    // Without a device the last field of the ping is empty, but its underscore stays.
    const std::string device =
        engine.GetPlatform().device ? engine.GetPlatform().device->UniqueId() : std::string();
    // The token belongs in the ping: the server checks it. It is never logged.
    const std::string text = "udpping_" + user->uuid + "_" + user->token + "_" + device;
    Enqueue(std::vector<std::uint8_t>(text.begin(), text.end()));
}

void UDP::KeepAlive() {
    Enqueue(UdpSensorDataEncoder::GetKeepAlivePacket());
}

std::vector<std::vector<std::uint8_t>> UDP::PendingDatagrams() const {
    return {dataToSend_.begin(), dataToSend_.end()};
}

std::size_t UDP::ReceivedCount() const {
    std::lock_guard lock(rx_->mutex);
    return rx_->received.size();
}

void UDP::RunFrame() {
    if (!initialized()) return;
    // Empties the receive queue, while SendOne takes a single datagram: a sensor value queued
    // behind the 15 first pings leaves on the 16th frame.
    HandOver();
    SendOne();
}

void UDP::SendOne() {
    if (dataToSend_.empty() || !client) return;
    // Out of the queue before the send, so a datagram whose send fails is not tried again.
    std::vector<std::uint8_t> datagram = std::move(dataToSend_.front());
    dataToSend_.pop_front();
    // The platform's send does not block: it has taken the datagram (or reported a failure
    // through onError) when it returns.
    client->Send(std::move(datagram));
    PacketSent();
}

void UDP::OnReceive(ReceiveState& state, const std::uint8_t* data, std::size_t size) {
    if (!state.initialized) {
        // exchange returns the old value, so the line is logged once per socket however many
        // datagrams still arrive.
        if (!state.stopLogged.exchange(true))
            Log::Info("UDP not initialized, aborting ReceiveCallback, listening will stop.");
        return;
    }
    if (size == 0) return;
    state.stats->IncrementStats();
    const int shortId = ScreenManager::latestShortIdMirror.load();
    if (shortId < 0) return;  // no Screen App status: nobody to read the riders for

    const UdpUserDataDecoder::Bytes packet(data, size);
    const int count = UdpUserDataDecoder::GetUsersCount(packet);
    // A count beyond the records present drops the datagram whole, before anything of it is
    // used.
    if (count > 0 && size < static_cast<std::size_t>(UdpUserDataDecoder::HEADER_LEN) +
                                static_cast<std::size_t>(count) * UdpUserDataDecoder::USER_LEN)
        return;

    // The lock keeps the SensorManager alive to the end of this call, even if the main thread lets
    // go of it meanwhile. The cast holds because Init stores nothing else there; an expired
    // reference gives null.
    const auto locked = state.sensors.lock();
    const auto* sensors = static_cast<const SensorManager*>(locked.get());
    for (int i = 0; i < count; ++i) {
        const auto record =
            packet.subspan(UdpUserDataDecoder::HEADER_LEN +
                               static_cast<std::size_t>(i) * UdpUserDataDecoder::USER_LEN,
                           UdpUserDataDecoder::USER_LEN);
        if (UdpUserDataDecoder::GetShortId(record) != shortId) continue;
        const float m = UdpUserDataDecoder::GetSlope(record);
        // Scaled to percent and then by the rider's intensity setting: m = 0.08 at intensity 50
        // gives 0.5 * 8 = 4.
        const float slope = (SensorManager::feedbackIntensity.load() / 100.0f) * (m * 100.0f);
        // The relay would read a slope that is no number as level road.
        if (!std::isfinite(slope)) {
            Log::Warning("UDP: own rider's slope is not a number, not passed to the trainer");
            continue;
        }
        // -1 stands for no target power. It is passed when the sensors are gone, when no target is
        // set, and when ERG mode is off, even if a target of 200 is stored.
        int target = sensors ? sensors->targetPower.load() : -1;
        if (target == -1 || !sensors || !sensors->useErgModeForWorkout.load()) target = -1;
        BluetoothLEHardwareInterface::NolviUpdate(slope, target);
    }
    // The trainer has been served above even out of focus; just the rider list is skipped then.
    if (!sensors || !sensors->appIsInFocus.load()) return;
    // A full queue gives up its oldest datagram, so the main thread finds the newest 11 after a
    // stall.
    std::lock_guard lock(state.mutex);
    while (state.received.size() >= kMaxReceived) state.received.pop_front();
    state.received.emplace_back(data, data + size);
}

// Works until the queue is empty. A datagram failing a check is skipped and leaves the timestamps
// as they were, so it cannot block the ones after it.
void UDP::HandOver() {
    std::vector<RiderData> riders;
    RiderData first;
    for (;;) {
        std::vector<std::uint8_t> datagram;
        {
            // Held for the move alone, so decoding does not keep the receive thread waiting.
            std::lock_guard lock(rx_->mutex);
            if (rx_->received.empty()) return;
            datagram = std::move(rx_->received.front());
            rx_->received.pop_front();
        }
        const UdpUserDataDecoder::Bytes packet(datagram);
        if (UdpUserDataDecoder::GetUsersCount(packet) <= 0) continue;
        if (!UdpUserDataDecoder::DecodeFirstRider(packet, first)) continue;
        // A reference, so the assignment at the end of the loop updates the member of the right
        // direction. One shared stamp would let one direction make the other look too old.
        std::int64_t& last =
            first.r ? lastUserPacketTimestamp_reversedDir : lastUserPacketTimestamp_normalDir;
        // Accepted from last up to last + 60000, both ends included: after 1000000, a stamp of
        // 1060000 passes and 1060001 does not. A last of 0 means nothing accepted yet, so the
        // first stamp is taken however large it is.
        const auto timestamp = static_cast<std::int64_t>(UdpUserDataDecoder::GetTimestamp(packet));
        if (timestamp < last) {
            Log::Warning("Rider data too old, ignoring it. Last update at " + std::to_string(last) +
                         ", received timestamp: " + std::to_string(timestamp));
            continue;
        }
        // Adopting a stamp far ahead would make every later datagram "too old" for good.
        if (last != 0 && timestamp - last > kMaxAheadMillis) {
            Log::Warning("Rider data too far ahead, ignoring it. Last update at " +
                         std::to_string(last) +
                         ", received timestamp: " + std::to_string(timestamp));
            continue;
        }
        if (!UdpUserDataDecoder::DecodeRiders(packet, riders)) continue;
        // OnReceive tests the own rider's slope alone; here the others are tested too.
        if (!AllSlopesFinite(riders)) {
            Log::Warning("Rider data with a slope that is not a number, ignoring it");
            continue;
        }
        if (RideManager* rides = RideManager::instance) rides->SetRiderList(riders);
        last = timestamp;
    }
}

void UDP::OnEnable() {
    // The handler holds a Ref instead of this, so a call that comes after the link is gone finds
    // null and does nothing.
    Ref<UDP> self(this);
    spectatedToken_ = TCP::OnLocalUserSpectated.Add([self] {
        if (UDP* udp = self.Get()) udp->LocalUserSpectated();
    });
}

void UDP::OnDisable() {
    TCP::OnLocalUserSpectated.Remove(spectatedToken_);
    spectatedToken_ = 0;
}

void UDP::Update() {
    RunFrame();
}

void UDP::OnDestroy() {
    // The receive thread reaches this link's counters: it stops before the link goes.
    DisposeSocket();
    ClientBase::OnDestroy();
}

void UDP::LocalUserSpectated() {
    Log::Info("UDP:LocalUserSpectated");
    for (int i = 0; i < kPingsOnInit; ++i) SendUdpPing();
}

}  // namespace nolvi::CoreCommunicator
