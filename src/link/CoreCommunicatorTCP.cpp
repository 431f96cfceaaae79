/*
 * Talks to the road server in named command frames. The sender methods build a frame and hand it
 * to SendPacket, while received text comes in through HandleResponsePacket for answers and
 * HandleRequestPacket for what the server asks. Both turn the name into a command, read the text
 * into a record, then act on the riding page, the chat or the ride manager, or raise a static
 * event. Rider information takes a detour: it waits in receivedUsersInfo until Update applies it.
 * A spawn answer leads straight to a spectate request, because the link subscribes to its own
 * OnLocalUserSpawned event while enabled.
 */
#include "link/CoreCommunicatorTCP.h"

#include <exception>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "link/Chat.h"
#include "link/CommandRequest.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "sensors/SensorManager.h"

namespace nolvi::CoreCommunicator {

namespace {

using Commands = CommandRequest::Commands;

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// Looked up afresh on each call, because the page manager or its riding page may not exist.
// Callers must test the result for null before using it.
CatXRiding* Riding() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->CatXRiding.Get() : nullptr;
}

// Frames only this link sends, so their payloads live here.
struct PayloadSpawnBot {
    std::optional<std::string> activityId;
    std::optional<std::string> uuid;
    std::optional<std::string> token;
    NOLVI_RECORD(PayloadSpawnBot, activityId, uuid, token);
};
struct PayloadSpawn {
    std::optional<std::string> rideWithUuid;
    std::int32_t section = 0;
    bool reversed = false;
    std::optional<std::string> uuid;
    std::optional<std::string> token;
    NOLVI_RECORD(PayloadSpawn, rideWithUuid, section, reversed, uuid, token);
};

// Wraps a payload record in the common envelope. The payload is written to text first and stored
// inside the request, which also carries the command's name and a timestamp; Prepare then gives
// the text to send. Any type that WriteRecord accepts can serve as P, which is how the two local
// payloads and CommandRequest::Payload share this path.
template <class P>
std::string Frame(Commands command, const P& payload) {
    CommandRequest request;
    request.request = std::string(CommandRequest::Name(command));
    request.timestamp = NolviUtils::GetTimestamp();
    request.payload = WriteRecord(payload);
    return request.Prepare();
}

// Reads the frame as its record; a frame that does not fit is logged (redacted) and dropped.
template <class T>
bool ReadOrDrop(const std::string& name, const std::string& text, T& out) {
    if (ReadFrameAs(text, out)) return true;
    Log::Error("TCP: " + name + " frame does not fit its record, dropped: " + Redacted(text));
    return false;
}

// The same for records whose payload the handler needs.
template <class T>
bool ReadPayloadOrDrop(const std::string& name, const std::string& text, T& out) {
    // After a true result the caller may dereference out.payload without a check of its own. It
    // suits records whose payload is a pointer.
    if (!ReadOrDrop(name, text, out)) return false;
    if (out.payload) return true;
    Log::Error("TCP: " + name + " frame without payload, dropped: " + Redacted(text));
    return false;
}

// Json keeps members in the order of the text, so the riders' order survives the read.
struct UsersInfoEnvelope {
    Json payload;
    NOLVI_RECORD(UsersInfoEnvelope, payload);
};

}  // namespace

// Builds the result in a local packet and moves it to out at the end, so a failed read leaves out
// as it was. A null payload counts as an empty list and succeeds, while a payload of another
// non-object kind fails. One entry that does not fit rejects the whole frame. For example, a
// payload of {"7": null, "3": {...}} gives key 7 with no information, followed by key 3 with its
// record.
bool UsersInfoPacket::Read(const std::string& text, UsersInfoPacket& out) {
    UsersInfoEnvelope envelope;
    if (!ReadFrameAs(text, envelope)) return false;
    UsersInfoPacket read;
    if (!envelope.payload.is_null()) {
        if (!envelope.payload.is_object()) return false;
        for (const auto& [key, value] : envelope.payload.items()) {
            std::shared_ptr<UserInfo> info;
            if (!value.is_null()) {
                info = std::make_shared<UserInfo>();
                if (!TryReadRecord(value, *info)) return false;
            }
            read.payload.emplace_back(key, std::move(info));
        }
    }
    out = std::move(read);
    return true;
}

// --- Senders -------------------------------------------------------------------------------

void TCP::GetSegmentsTimes() {
    SendPacket(CommandRequest::TCP::GetSegmentsTimes());
}

void TCP::SendChat(const std::string& message) {
    Log::Info("TCP:SendChat -- " + message);
    std::string sender;
    // With nobody logged in the sender stays an empty string and the message is sent all the same.
    if (LoginManager* login = LoginManager::instance; login && login->loggedInUserInfo)
        sender = login->loggedInUserInfo->uuid;
    SendPacket(CommandRequest::TCP::Chat(message, sender));
}

void TCP::RequestUsersInfo(const std::string& token, const std::string& uuid,
                           const std::vector<std::string>& ids) {
    SendPacket(CommandRequest::TCP::UsersInfo(token, uuid, ids));
}

void TCP::TurnAround(const std::string& token, const std::string& uuid) {
    Log::Info("TCP:TurnAround");
    SendPacket(CommandRequest::TCP::TurnAround(token, uuid));
}

void TCP::StopClient(bool saveStrava, bool saveTP) {
    // The wait state is set before the frame is queued and is not cleared here. The ride itself
    // ends later, when the answer reaches HandleStopClientPacket.
    if (PageManager* pm = PageManager::instance) pm->Wait(true);
    Log::Info("TCP:StopClient");
    Log::Info(std::string("stopclient packet- saveStrava:") + TrueFalse(saveStrava) +
              " saveTP:" + TrueFalse(saveTP));
    SendPacket(CommandRequest::TCP::StopClient(saveStrava, saveTP));
}

void TCP::RequestSpawnBot(const std::string& token, const std::string& uuid,
                          const std::string& activityId) {
    Log::Info("TCP:RequestSpawnBot");
    // The braces fill the record in its declared order of activityId, uuid, token, which is the
    // reverse of this method's parameters. All three are strings, so a swapped pair would still
    // compile.
    SendPacket(Frame(Commands::spawn_bot, PayloadSpawnBot{activityId, uuid, token}));
}

void TCP::RequestMapUsers(const std::string& token, const std::string& uuid) {
    Log::Info("TCP:RequestMapUsers");
    CommandRequest::Payload payload;
    payload.uuid = uuid;
    payload.token = token;
    SendPacket(Frame(Commands::login_slope_users, payload));
}

void TCP::SpawnLocalUser(const std::string& token, const std::string& uuid,
                         const std::string& rideWithUuid, int section, bool reversed) {
    // Filled by position as well: the two ids at the end are uuid and then token, although the
    // parameters start with token.
    SendPacket(Frame(Commands::spawn, PayloadSpawn{rideWithUuid, section, reversed, uuid, token}));
    Log::Info("TCP:SpawnLocalUser -- ride with: " + rideWithUuid +
              ", section: " + std::to_string(section) + ", reversed: " + TrueFalse(reversed));
    // Stays true until a spawn answer with a payload arrives in HandleResponsePacket. An answer
    // that is dropped there leaves it set.
    spawnRequested = true;
}

void TCP::GetCountdown() {
    SendPacket(Frame(Commands::get_countdown, CommandRequest::Payload{}));
}

// The short id is left unnamed because the frame does not carry it. It is in the signature since
// OnLocalUserSpawned delivers it along with the two ids that are sent.
void TCP::SpectateLocalUser(const std::string& uuid, std::uint16_t, const std::string& clientUUID) {
    Log::Info("TCP:SpectateLocalUser");
    CommandRequest::Payload payload;
    payload.uuid = uuid;
    payload.clientUUID = clientUUID;
    SendPacket(Frame(Commands::spectate, payload));
}

// --- The frame step ------------------------------------------------------------------------

void TCP::ApplyReceivedUsersInfo() {
    // The page is looked up once for the whole run. The queue is emptied even when there is no
    // page, so information that arrives without one is discarded instead of waiting for a page to
    // appear.
    CatXRiding* riding = Riding();
    while (!receivedUsersInfo.empty()) {
        // The entry is moved out before pop_front destroys it, so key and info stay valid for the
        // rest of the step.
        auto [key, info] = std::move(receivedUsersInfo.front());
        receivedUsersInfo.pop_front();
        if (!info || !riding) continue;
        // The first rider whose id equals the key takes the information. The break is needed
        // because info has been moved from by then, and a second match would receive a null
        // pointer. A key that matches no rider is dropped. If the same key is queued twice, the
        // later entry replaces the earlier one.
        for (auto& rider : riding->riderList) {
            if (rider.id != key) continue;
            rider.userInfo = std::move(info);
            break;
        }
    }
}

void TCP::OnEnable() {
    // The handler captures this while the event is static and can outlive the link. The token must
    // therefore be kept so that OnDisable can remove the handler.
    spawnToken_ = OnLocalUserSpawned.Add(
        [this](const std::string& uuid, std::uint16_t shortId, const std::string& clientUUID) {
            SpectateLocalUser(uuid, shortId, clientUUID);
        });
}

void TCP::OnDisable() {
    OnLocalUserSpawned.Remove(spawnToken_);
    spawnToken_ = 0;
}

// While the link is not connected the waiting information stays untouched, but RunFrame is called
// either way.
void TCP::Update() {
    // Sending touches nothing the riders' information does, so applying it ahead of the base's
    // step (send, then one received frame) keeps the order that matters: information read in
    // one frame reaches the riders at the next.
    if (IsConnected()) ApplyReceivedUsersInfo();
    RunFrame();
}

// Drops what is still waiting, so information read before a disconnect is not applied to riders
// after a later connect.
void TCP::OnDisconnect() {
    receivedUsersInfo.clear();
}

// --- Received frames -----------------------------------------------------------------------

void TCP::HandleStopClientPacket(const std::string& receivedJson) {
    CatXRiding* riding = Riding();
    // Serves both the stop_client answer and the disconnect_client request, and does nothing
    // unless the riding page exists and is in riding mode.
    if (!riding || !riding->ridingModeEnabled) return;
    Log::Info("in TCP:HandleStopClientPacket");
    SummaryPacket packet;
    // A frame that does not fit its record returns here and leaves the ride running. A frame that
    // fits but has no payload goes on: the summary screen is given a null summary and the ride
    // still ends. The summary is filled in before the two calls that leave the ride and stop the
    // apps.
    if (!ReadOrDrop("stop_client", receivedJson, packet)) return;
    riding->PopulateSummaryScreen(packet.payload ? packet.payload->summary : nullptr);
    riding->LeaveRideTimeOut();
    riding->StopApps();
}

void TCP::HandleResponsePacket(const std::string& requestType, const std::string& receivedJson) {
    // Any answer shows the road server alive; the UDP watchdog reads this.
    lastTcpPingTime = NowSteadySeconds();
    // The time above is set before the name is parsed, so even an answer with an unknown name
    // counts for the watchdog.
    const auto command = CommandRequest::Parse(requestType);
    if (!command) {
        Log::Error("Request response not handled: " + requestType);
        return;
    }
    switch (*command) {
        case Commands::stop_client:
            Log::Info("HandleStopClientPacket");
            HandleStopClientPacket(receivedJson);
            return;
        case Commands::users_info: {
            Log::Info(Redacted(receivedJson));
            UsersInfoPacket packet;
            if (!UsersInfoPacket::Read(receivedJson, packet)) {
                Log::Error("TCP: users_info frame does not fit its record, dropped: " +
                           Redacted(receivedJson));
                return;
            }
            // The information is only queued here, and ApplyReceivedUsersInfo hands it to the
            // riders later. Entries go in by frame order. A key with a null value is logged and
            // not queued, so it does not erase what a rider already has.
            for (auto& [key, info] : packet.payload) {
                if (info)
                    receivedUsersInfo.emplace_back(key, std::move(info));
                else
                    Log::Info("No user info found for " + key);
            }
            return;
        }
        case Commands::login_slope_users: {
            Log::Info("TCP:HandleLoginSlopeUsersPacket");
            LoginSlopeUsersPacket packet;
            ReadOrDrop("login_slope_users", receivedJson, packet);
            return;
        }
        // Nothing to read: the time recorded at the top is all that a ping answer is needed for.
        case Commands::ping:
        case Commands::udp_ping:
            return;
        case Commands::spawn: {
            SpawnPacket packet;
            if (!ReadPayloadOrDrop("spawn", receivedJson, packet)) return;
            // Cleared only once the payload is known to be there, and before the event is raised,
            // so subscribers already see the request as finished.
            spawnRequested = false;
            const auto& device = GetEngine().GetPlatform().device;
            // Raising this event also runs the handler added in OnEnable, which queues the
            // spectate frame. The device's unique id is passed as the client id, or an empty
            // string when the platform has no device.
            OnLocalUserSpawned(packet.payload->uuid, packet.payload->id,
                               device ? device->UniqueId() : std::string());
            return;
        }
        case Commands::spectate:
            OnLocalUserSpectated();
            return;
        case Commands::get_countdown: {
            Log::Info("TCP:HandleGetCountdown");
            CountdownStartPacket packet;
            if (!ReadPayloadOrDrop("get_countdown", receivedJson, packet)) return;
            OnGetRaceCountdown(packet.payload->countdown);
            return;
        }
        case Commands::get_segments_times: {
            SegmentsTimesPacket packet;
            // The payload of this record is a vector and not a pointer, so there is no null to
            // test and ReadOrDrop is enough.
            if (!ReadOrDrop("get_segments_times", receivedJson, packet)) return;
            if (CatXRiding* riding = Riding()) riding->UpdateEndRide(packet.payload);
            return;
        }
        case Commands::end_ride:
            Log::Info("TCP: end_ride answered");
            return;
        default:
            Log::Error("Request response not handled: " + requestType);
            return;
    }
}

// Shares its command names with the answers, but the same name can act differently here. A
// stop_client answer ends the ride, while a stop_client request is merely logged; the request that
// ends the ride is disconnect_client.
void TCP::HandleRequestPacket(const std::string& requestType, const std::string& receivedJson) {
    const auto command = CommandRequest::Parse(requestType);
    if (!command) {
        Log::Error("Unhandled request type: " + requestType);
        return;
    }
    switch (*command) {
        case Commands::disconnect_client: {
            CatXRiding* riding = Riding();
            if (!riding || !riding->ridingModeEnabled) return;
            Log::Info("TCP:HandleDisconnectRequest " + Redacted(receivedJson));
            // The frame is read as a SummaryPacket, so a disconnect request can bring a ride
            // summary just as a stop_client answer can.
            HandleStopClientPacket(receivedJson);
            return;
        }
        case Commands::message: {
            Log::Info("TCP:HandleMessagePacket");
            MessagePacket packet;
            if (!ReadPayloadOrDrop("message", receivedJson, packet)) return;
            const auto& p = *packet.payload;
            // The type is kept as a plain integer, so a value outside MessageType simply fails to
            // match. A message of type 1 (info), for example, is read and then ignored, while type
            // 0 goes on to the chat.
            if (p.type != static_cast<std::int32_t>(MessageType::chat)) return;
            if (Chat* chat = Chat::instance)
                chat->OnChatReceive(p.message, p.country_code, p.sender, p.shortID);
            return;
        }
        case Commands::user_disconnected: {
            UserDisconnnectedRequestPacket packet;
            if (!ReadPayloadOrDrop("user_disconnected", receivedJson, packet)) return;
            Log::Info("TCP:HandleUserDisconnectedRequest " + packet.payload->id);
            if (RideManager* rides = RideManager::instance)
                rides->DisconnectPlayer(packet.payload->id);
            return;
        }
        case Commands::server_down:
            if (PageManager* pm = PageManager::instance)
                pm->ShowCustomPredefinedMessage(PageManager::CustomPredefinedMessage::ServerDown);
            return;
        case Commands::lap_ended: {
            Log::Info("TCP:HandleLapEnded");
            LapEndedPacket packet;
            if (!ReadPayloadOrDrop("lap_ended", receivedJson, packet)) return;
            // The event takes lap first and time second, while the record declares them the other
            // way round. Both are 32-bit integers, so the compiler would not notice a swap.
            OnLapEnded(packet.payload->lap, packet.payload->time);
            return;
        }
        case Commands::lap_started:
            Log::Info("TCP:HandleLapStarted");
            OnLapStarted();
            return;
        case Commands::segment_ended: {
            Log::Info("TCP:HandleSegmentEnded");
            SegmentEndedPacket packet;
            if (!ReadPayloadOrDrop("segment_ended", receivedJson, packet)) return;
            // The end of a segment prompts a request for the segment times, queued before the
            // event is raised. The times come back as a separate get_segments_times answer, which
            // updates the riding page.
            if (SensorManager* sensors = SensorManager::instance; sensors && sensors->TCP)
                sensors->TCP->GetSegmentsTimes();
            OnSegmentEnded(packet.payload->segmentUuid);
            return;
        }
        // This request and the others below that are only logged have their own cases so that they
        // do not reach the default branch and get reported as errors.
        case Commands::race_ended:
            Log::Info("TCP:HandleRaceEnded");
            return;
        case Commands::start_countdown:
            Log::Info("Received start countdown: " + Redacted(receivedJson));
            return;
        case Commands::user_turning:
            Log::Info("User turning on server");
            return;
        case Commands::user_turned:
            Log::Info("User completed turn on server");
            return;
        case Commands::disconnect_to_menu:
            Log::Info("TCP:HandleDisconnectToMenu");
            return;
        case Commands::stop_client:
            Log::Info("TCP: stop_client request");
            return;
        case Commands::end_ride:
            Log::Info("TCP: end_ride request");
            return;
        default:
            Log::Error("Unhandled request type: " + requestType);
            return;
    }
}

}  // namespace nolvi::CoreCommunicator
