/*
 * Runs the phone's UDP link to a road server: it relays readings from the chosen sensors and
 * rebuilds the connections when the road falls silent. Joining a road stores its record, opens the
 * socket and arms two repeating tasks, the sensor relay and the watchdog. The watchdog measures
 * how long UDP and TCP have been quiet and moves from plain rejoins to a fresh road lookup, which
 * either follows the road to its current record or leaves the ride. Rebuilds share the join and
 * disconnect code with a normal start or end; rejoining_ tells the two apart, and rideGeneration_
 * voids lookup answers meant for an earlier ride.
 */
#include "link/MobileUDP.h"

#include <exception>
#include <stdexcept>

#include "app/PageManager.h"
#include "backend/DataRetriever.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "link/UdpSensorDataEncoder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

// The name that arms a task must also cancel it, so both uses share these constants.
constexpr const char* kRelayTask = "SendSensorsData";
constexpr const char* kWatchdogTask = "CheckMobileSockets";
constexpr int kNoCadence = Icadence::kNoCadence;

// Null for an empty row, a row without a sensor and a sensor lacking this interface alike, so
// callers need one test. The pointer is borrowed from the row's sensor.
template <class T>
T* Role(SensorMenuItem* row) {
    return row && row->sensor ? dynamic_cast<T*>(row->sensor.get()) : nullptr;
}

// A row without a cadence reading counts as one that reads none.
int CadenceOf(SensorMenuItem* row) {
    auto* c = Role<Icadence>(row);
    return c ? c->cadence() : kNoCadence;
}

// A port as the road record gives it: decimal digits only, within 16 bits.
int ParsePort(const std::string& text) {
    // At most five characters keep the value below 100000, so the int cannot overflow before the
    // range test. "70000" passes the digit loop and fails the range; "00080" gives 80.
    if (text.empty() || text.size() > 5) throw std::invalid_argument("UDP port is no number");
    int port = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') throw std::invalid_argument("UDP port is no number");
        port = port * 10 + (ch - '0');
    }
    if (port < 1 || port > 0xFFFF) throw std::invalid_argument("UDP port out of range");
    return port;
}

}  // namespace

void MobileUDP::ConnectToRoad(std::shared_ptr<APIDef::RoadInfo> road) {
    if (!road) throw std::invalid_argument("no road to join");
    if (MobileGateway* gateway = MobileGateway::instance) gateway->isLoading = false;
    // Outside a rejoin this is a new ride: the new generation makes a pending lookup's answer
    // stale. During a rejoin the count must survive, or it would never reach the lookup limit.
    if (!rejoining_) {
        ++rideGeneration_;
        failedRejoins_ = 0;
        lookingUp_ = false;
        SetRoadLost(false);
    }
    // Stored before the checks below can throw and kept by Disconnect, so ReconnectEverything
    // still has a road to join after the link is taken down.
    roadToReconnectTo = road;
    Log::Info("UDP connect");
    // A road that cannot be joined is not counted as joined: a focus gain must not start the
    // watchdog on it.
    connectedToUUID = "";
    const int port = ParsePort(road->udpPort);
    if (!CoreCommunicator::UsableHost(road->ip))
        throw std::invalid_argument("road ip is not a usable host: \"" + road->ip + "\"");
    connectedToUUID = road->uuid;
    // Timestamps belong to one ride of one server: a later ride may count from lower values.
    lastUserPacketTimestamp_normalDir = 0;
    lastUserPacketTimestamp_reversedDir = 0;
    lastPacketTime = NowSteadySeconds();
    // Equal to lastPacketTime at this moment, so the watchdog's strict comparison does not mistake
    // the join itself for later activity.
    joinedAt_ = lastPacketTime.load();
    Init(road->ip, port);
    // Cancelling before arming restarts the period and leaves one relay however often a road is
    // joined. Both tasks are armed last, so a bad port or host throws before this call starts
    // them.
    CancelInvoke(kRelayTask);
    InvokeRepeating(kRelayTask, kRelaySeconds, kRelaySeconds, [this] { SendSensorsData(); });
    CancelInvoke(kWatchdogTask);
    InvokeRepeating(kWatchdogTask, checkConnectionInterval, checkConnectionInterval,
                    [this] { CheckMobileSockets(); });
}

void MobileUDP::Disconnect() {
    Log::Info("disconnecting UDP");
    if (!rejoining_) {
        ++rideGeneration_;
        failedRejoins_ = 0;
        lookingUp_ = false;
        SetRoadLost(false);
    }
    // With no joined UUID, a later focus gain leaves the watchdog off.
    connectedToUUID = "";
    CancelInvoke(kWatchdogTask);
    CancelInvoke(kRelayTask);
    if (initialized())
        Close();
    else
        CancelInvoke("UdpKeepAlive");  // a failed Init armed it: nothing would ever send them
}

// One relay tick. A power source wins over a trainer, and a trainer over a lone cadence sensor; a
// main source marked screenSensor is passed over. Heart rate comes last, so a tick cut short by a
// missing cadence sends none.
void MobileUDP::SendSensorsData() {
    SensorManager* sensors = SensorManager::instance;
    if (!sensors || !sensors->appIsInFocus) return;
    // An id of 0 is ignored, so the last nonzero one stays in use while no connected Screen App
    // supplies another.
    if (const ScreenManager* screens = ScreenManager::instance)
        if (const auto& app = screens->connectedScreenApp; app && app->latestStatus)
            if (const std::uint16_t id = app->latestStatus->payload.short_id; id != 0) shortID = id;

    const auto send = [this](std::uint8_t type, int value, bool fake) {
        SendSensorValue(type, value, shortID, fake);
    };
    const auto removeCadence = [] {
        if (MobileGateway* gateway = MobileGateway::instance) gateway->RemoveMobileCadence();
    };
    SensorMenuItem* powerRow = sensors->powerSource.Get();
    SensorMenuItem* trainerRow = sensors->trainerSource.Get();
    SensorMenuItem* cadenceRow = sensors->cadenceSource.Get();
    SensorMenuItem* hrRow = sensors->hrSource.Get();
    using E = UdpSensorDataEncoder;

    // The cadence source beside a power or trainer source; false ends the tick.
    const auto sendCadenceSource = [&]() -> bool {
        // Clearing the source on a missing reading lets the next tick fall back to the cadence of
        // the power or trainer source itself.
        const int value = CadenceOf(cadenceRow);
        if (value == kNoCadence) {
            sensors->cadenceSource.Reset();
            removeCadence();
            return false;
        }
        send(E::kCadence, value, false);
        return true;
    };

    if (powerRow && !powerRow->screenSensor) {
        auto* p = Role<IPower>(powerRow);
        send(E::kPower, p ? p->power() : 0, powerRow->simulatedPower);
        if (cadenceRow) {
            if (!sendCadenceSource()) return;
        } else {
            const int value = CadenceOf(powerRow);
            // The flag limits the withdrawal to one tick. Without it, a power source lacking
            // cadence would end each tick here and heart rate would not go out.
            if (!sensors->powerCadenceIsInvalid && value == kNoCadence) {
                sensors->powerCadenceIsInvalid = true;
                removeCadence();
                return;
            }
            send(E::kCadence, value, false);
        }
    } else if (trainerRow && !trainerRow->screenSensor) {
        auto* p = Role<IPower>(trainerRow);
        send(E::kPower, p ? p->power() : 0, trainerRow->simulatedPower);
        if (cadenceRow) {
            if (!sendCadenceSource()) return;
        } else if (!sensors->trainerCadenceIsInvalid) {
            const int value = CadenceOf(trainerRow);
            if (value == kNoCadence) {
                sensors->trainerCadenceIsInvalid = true;
                removeCadence();
                return;
            }
            send(E::kCadence, value, false);
        }
    } else if (cadenceRow && !cadenceRow->screenSensor) {
        send(E::kCadence, CadenceOf(cadenceRow), false);
    }

    if (hrRow && !hrRow->screenSensor)
        if (auto* h = Role<IHr>(hrRow)) send(E::kHeartRate, h->hr(), false);
}

void MobileUDP::CheckMobileSockets() {
    // No socket and no road: nothing to watch. A joined road whose socket never opened is
    // rebuilt like a silent one.
    if (!client && connectedToUUID.empty()) return;
    if (SensorManager* sensors = SensorManager::instance; sensors && !sensors->appIsInFocus) return;
    const double now = NowSteadySeconds();
    const bool noUdp = now - lastPacketTime.load() > kSilenceSeconds;
    const MobileTCP* tcp = SensorManager::instance ? SensorManager::instance->TCP.Get() : nullptr;
    // Without a TCP object this stays false, and UDP silence alone decides.
    const bool noTcp = tcp && now - tcp->lastTcpPingTime.load() > kSilenceSeconds;
    bool rebuilt = false;
    if (noUdp || noTcp) {
        Log::Info(std::string("Detected network failure. NoUDPActivity: ") +
                  (noUdp ? "True" : "False"));
        Rejoin();
        rebuilt = true;
    } else if (lastPacketTime.load() > joinedAt_ && tcp &&
               tcp->lastTcpPingTime.load() > joinedAt_) {
        // Both links have heard from the road since the last join: it is back.
        failedRejoins_ = 0;
        SetRoadLost(false);
    }
    // A socket closed under the link (not one that never opened: the silence covers that).
    if (!rebuilt && initialized() && client && !client->IsOpen()) {
        Log::Info("udp not connected, reconnnecting...");
        // This rebuild leaves failedRejoins_ unchanged, so a closed socket does not bring the
        // lookup nearer.
        rejoining_ = true;
        ReconnectEverything();
        rejoining_ = false;
    }
    SendUdpPing();
}

// One step of recovery per silent watchdog check. With a limit of N, the first N steps rejoin the
// stored address and the next one asks for the road list; while that request is pending, no
// further rejoin is made.
void MobileUDP::Rejoin() {
    SetRoadLost(true);
    if (lookingUp_) return;  // the answer decides where to go
    if (failedRejoins_ >= kRejoinsBeforeLookup) {
        LookUpRoad();
        return;
    }
    ++failedRejoins_;
    // Must stay set across both calls, since each reaches Disconnect, which would otherwise zero
    // the count and report the road as found.
    rejoining_ = true;
    Disconnect();
    ReconnectEverything();
    rejoining_ = false;
}

void MobileUDP::LookUpRoad() {
    if (!roadToReconnectTo) return;
    Log::Info("UDP: the road does not answer after " + std::to_string(failedRejoins_) +
              " rejoins, looking it up again");
    lookingUp_ = true;
    // The answer may arrive after the rider has left or joined another road. Both callbacks
    // compare this copy with the current generation and check that the object still exists before
    // touching any state.
    const std::uint64_t generation = rideGeneration_;
    Ref<MobileUDP> self(this);
    DataRetriever::GetAllRoads(
        [self, generation](DataRetriever::Roads roads) {
            MobileUDP* me = self.Get();
            if (!me || generation != me->rideGeneration_ || !me->lookingUp_) return;
            me->lookingUp_ = false;
            me->OnRoadLookedUp(roads);
        },
        [self, generation] {
            MobileUDP* me = self.Get();
            if (!me || generation != me->rideGeneration_) return;
            // Asked again after the next round of rejoins.
            Log::Warning("UDP: the road lookup failed");
            me->lookingUp_ = false;
            me->failedRejoins_ = 0;
        });
}

void MobileUDP::OnRoadLookedUp(const std::vector<std::shared_ptr<APIDef::RoadInfo>>& roads) {
    const std::string uuid = roadToReconnectTo ? roadToReconnectTo->uuid : std::string();
    for (const auto& road : roads) {
        if (!road || road->uuid != uuid) continue;
        Log::Info("UDP: road " + uuid + " now at " + road->ip + ", joining it there");
        roadToReconnectTo = road;
        // Gives the fresh record a full round of rejoins before another lookup.
        failedRejoins_ = 0;
        rejoining_ = true;
        Disconnect();
        ReconnectEverything();
        rejoining_ = false;
        return;
    }
    Log::Warning("UDP: road " + uuid + " is no longer running, leaving the ride");
    PageManager* pages = PageManager::instance;
    if (CatXRiding* riding = pages ? pages->CatXRiding.Get() : nullptr)
        riding->RoadGone();
    else if (SensorManager* sensors = SensorManager::instance)
        sensors->Reset();
}

// Acts on changes only: repeated rejoins pass true and healthy checks pass false, yet the page
// hears of each transition once.
void MobileUDP::SetRoadLost(bool lost) {
    if (roadLost_ == lost) return;
    roadLost_ = lost;
    // The own rider's last record holds the slope of a road that no longer answers.
    if (lost)
        if (RideManager* rides = RideManager::instance) rides->ForgetOwnRider();
    PageManager* pages = PageManager::instance;
    if (CatXRiding* riding = pages ? pages->CatXRiding.Get() : nullptr) riding->ShowRoadLost(lost);
}

// Takes down TCP, UDP and the gateway before joining again, and starts the gateway last. Recovery
// callers set rejoining_ first.
void MobileUDP::ReconnectEverything() {
    SensorManager* sensors = SensorManager::instance;
    if (sensors)
        if (MobileTCP* tcp = sensors->TCP.Get()) tcp->Disconnect();
    Disconnect();
    MobileGateway* gateway = MobileGateway::instance;
    if (gateway) gateway->StopGateWay();
    if (sensors && roadToReconnectTo) {
        // Joining can throw on a bad port or host. Catching it here lets the gateway restart and
        // lets callers reach the line that clears rejoining_.
        try {
            sensors->ConnectToRoad(roadToReconnectTo);
        } catch (const std::exception& e) {
            Log::Warning(std::string("UDP: cannot join the road again: ") + e.what());
        }
    }
    if (gateway) gateway->Init();
}

// Both activity stamps restart at the focus change, so time spent in the background is not counted
// as silence by the first check afterwards.
void MobileUDP::OnFocusChanged(bool focused) {
    const double now = NowSteadySeconds();
    if (SensorManager* sensors = SensorManager::instance)
        if (MobileTCP* tcp = sensors->TCP.Get()) tcp->lastTcpPingTime = now;
    lastPacketTime = now;
    lastPacketReceiveTime = NowUtcMillis();
    CancelInvoke(kWatchdogTask);
    if (focused && !connectedToUUID.empty())
        InvokeRepeating(kWatchdogTask, checkConnectionInterval, checkConnectionInterval,
                        [this] { CheckMobileSockets(); });
}

void MobileUDP::OnEnable() {
    UDP::OnEnable();
    // A nonzero token means already subscribed, so enabling again adds no second handler. The
    // handler resolves a Ref on each call and does nothing once the object is gone.
    if (focusToken_ != 0) return;
    Ref<MobileUDP> self(this);
    focusToken_ = GetEngine().onFocusChanged.Add([self](bool focused) {
        if (MobileUDP* udp = self.Get()) udp->OnFocusChanged(focused);
    });
}

// The focus subscription is kept while disabled; OnDestroy removes it.
void MobileUDP::OnDisable() {
    UDP::OnDisable();
}

// Unsubscribes first, so no focus change can re-arm the watchdog during teardown, and disconnects
// before the base class cleans up.
void MobileUDP::OnDestroy() {
    if (focusToken_ != 0) GetEngine().onFocusChanged.Remove(focusToken_);
    focusToken_ = 0;
    if (!connectedToUUID.empty()) Disconnect();
    UDP::OnDestroy();
}

}  // namespace nolvi
