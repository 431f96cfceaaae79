/*
 * Holds the phone's websocket link to the gateway and speaks the Screen App's commands over it.
 * Init queues the register frame and starts LookUpAddress, which asks the server over HTTP for the
 * address and connects. CheckSocket, KeepAlive and WatchReachability drop a link that looks dead
 * and call Init again; onInit keeps a second lookup from starting beside a running one. Outgoing
 * methods build a frame and queue it, while received frames reach the two Handle methods, which
 * raise events or drive the ride, workout and page objects.
 */
#include "link/MobileGateway.h"

#include <array>
#include <limits>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "home/Cat9Manager.h"
#include "link/CameraManager.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "ride/CatXRiding.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

constexpr double kLookupLimit = 5.0;     // s of frame time for the address reply
constexpr double kReplyReadDelay = 1.0;  // s between the reply and reading it
// Tested once per kKeepAlivePeriod, so a silent link is restarted roughly 10 to 15 s after its
// last send.
constexpr std::int64_t kKeepAliveMs = 10000;
constexpr double kKeepAlivePeriod = 5.0;  // s
constexpr double kWaitPoll = 1.0;         // s between the start/end wait's checks
constexpr double kMenuSettle = 2.0;       // s after the Screen App is seen on its menu
constexpr float kGraphFtpDelay = 0.5;     // s from a re-sent "workout_details" to its graph FTP

// Indexed by the camera number from the Screen App, so the order has to follow CameraType. The
// assertion below catches a missing name, not two swapped ones.
constexpr std::array<const char*, 9> kCameraNames = {"FirstPerson", "ThirdPerson", "Orbit",
                                                     "TVMotorbike", "DroneFollow", "VR",
                                                     "RaceReplay",  "AutoSwitch",  "Ranking"};
static_assert(kCameraNames.size() ==
                  static_cast<std::size_t>(CameraManager::CameraType::Ranking) + 1,
              "one name per camera of the Screen App");

bool LoggedIn() {
    auto* login = LoginManager::instance;
    return login && login->loggedInUserInfo;
}

PageManager* Pages() {
    return PageManager::instance;
}

// Null without a page manager or while its reference is empty, so callers test the result.
CatXRiding* Riding() {
    PageManager* pm = Pages();
    return pm ? pm->CatXRiding.Get() : nullptr;
}

Cat5Manager* Roads() {
    PageManager* pm = Pages();
    return pm ? pm->cat5Manager.Get() : nullptr;
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// The address must make a usable "ws://ip:port/": a host without spaces or slashes and a port.
bool UsableAddress(const MobileGateway::GatewayInfoResponse::GatewayInfo& info) {
    return info.ws_port >= 1 && info.ws_port <= 65535 && CoreCommunicator::UsableHost(info.ip);
}

// The Screen App the phone controls is on its menu.
bool ScreenAppOnMenu() {
    auto* screens = ScreenManager::instance;
    if (!screens || !screens->connectedScreenApp) return false;
    const auto status = screens->connectedScreenApp->latestStatus;
    // No status yet counts as not on the menu, which keeps WaitForLoading polling.
    return status && status->payload.scene == "menu";
}

}  // namespace

// --- lifetime -------------------------------------------------------------------------------

void MobileGateway::Awake() {
    // A second gateway leaves here with no timer armed and no handler added; the test at the top
    // of OnDestroy matches this.
    if (!ClaimInstance("Don't try to create multiple instances of MobileGateway!")) return;
    ClientBase::Awake();
    wantsUpdate_ = true;
    // Written just when the key is missing, so a choice already stored is kept.
    if (auto& settings = GetEngine().GetPlatform().settings;
        settings && !settings->HasKey("nametag"))
        settings->SetInt("nametag", 1);
    // Armed without a login; KeepAlive tests for one at each tick.
    InvokeRepeating("KeepAlive", kKeepAlivePeriod, kKeepAlivePeriod, [this] { KeepAlive(); });
    // The app starts with the focus: the keep-alive counts from here as from a focus gain, so a
    // login right after the start is not restarted at once.
    OnFocusChanged(true);
    Ref<MobileGateway> self(this);
    focusToken_ = GetEngine().onFocusChanged.Add([self](bool focused) {
        if (MobileGateway* g = self.Get()) g->OnFocusChanged(focused);
    });
}

void MobileGateway::OnDestroy() {
    // A duplicate that failed the claim in Awake registered nothing, and must not release the live
    // gateway's instance.
    if (!IsInstance()) return;
    GetEngine().onFocusChanged.Remove(focusToken_);
    focusToken_ = 0;
    Disconnect();
    WEBSOCKETBase::OnDestroy();
    ReleaseInstance();
}

// Gaining and losing the focus are treated alike. The send time is moved to now although nothing
// was sent: after 60 s in the background KeepAlive would otherwise find more than 10 s of silence
// at its next tick and restart the link at once.
void MobileGateway::OnFocusChanged(bool) {
    focusTime = GetEngine().GetClock().Time();
    lastPacketSendTime = NowUtcMillis();
}

void MobileGateway::Update() {
    RunFrame();
    WatchReachability();
}

void MobileGateway::WatchReachability() {
    const auto& device = GetEngine().GetPlatform().device;
    // A platform without a device object counts as reachable, so it does not get stuck waiting for
    // the net.
    const bool reachable = !device || device->InternetReachable();
    hadReachability_ = reachable;
    if (!reachable) {
        // Remembers the loss until the net returns, so an outage leads to one reconnect and not to
        // one per frame.
        recoOnNet = true;
        return;
    }
    if (!recoOnNet) return;
    recoOnNet = false;
    Log::Info("MobileGateway: internet is back, reconnecting");
    Disconnect();
    Init();
}

// --- channel --------------------------------------------------------------------------------

void MobileGateway::Init() {
    // Does nothing while a lookup is pending or nobody is logged in. A caller that wants a new
    // lookup regardless clears onInit first, as KeepAlive does.
    if (onInit || !LoggedIn()) return;
    // Frames meant for the old link are dropped, and the register frame is queued before there is
    // a socket, so it stands ahead of whatever is queued during the lookup.
    ClearSendQueue();
    SendPacket(CommandRequest::TCP::GatewayRegister());
    Log::Info("MobileGateway:SendRegister");
    StartCoroutine(LookUpAddress(), "LookUpAddress");
}

// Spans many frames: it asks for the address, waits for the reply, checks it and connects.
// Failures that may pass clear onInit and leave the retry to the socket check, except the timeout,
// which retries at once. Each co_await is a point where StopGateWay can end the routine.
Routine MobileGateway::LookUpAddress() {
    onInit = true;
    const auto* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    std::optional<std::string> base;
    if (auto* api = APIManager::instance) base = api->CurrentAPI();
    if (!user || !base) {
        // Nothing to ask yet; the socket check tries again.
        Log::Warning("MobileGateway: no server to ask for the gateway");
        onInit = false;
        ArmSocketCheck();
        co_return;
    }
    HttpRequest request;
    request.url = *base + "gateway";
    request.headers = {{"uuid", user->uuid}, {"token", user->token}};
    // The limit below is ours; the transport's own must not end the request first.
    request.timeoutSeconds = 0;
    auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(request));

    double timer = 0;
    // Counts frame time, and the limit itself still passes: with frames of 0.5 s the loop goes on
    // at 5.0 and ends at 5.5, after 11 waits.
    while (!exchange.Done() && timer <= kLookupLimit) {
        co_await NextFrame();
        timer += GetEngine().GetClock().DeltaTime();
    }
    if (!exchange.Done()) {
        exchange.Cancel();
        // Cleared before the Init below, which would return at once otherwise. The socket check is
        // cancelled as well, since the new lookup arms its own when it ends.
        onInit = false;
        CancelInvoke("CheckSocket");
        Disconnect();
        Init();
        co_return;
    }

    const HttpResponse response = exchange.Response();
    // Covers a request that got no HTTP reply at all. An HTTP error status is not tested here; the
    // code below goes by the body.
    if (!response.error.empty() || response.status == 0) {
        Log::Warning("Got server error: " +
                     (response.error.empty() ? std::string("no reply") : response.error));
        onInit = false;
        ArmSocketCheck();
        co_return;
    }

    // onInit stays set during this second, so a socket check falling into it does not start
    // another lookup.
    co_await Wait(kReplyReadDelay);
    GatewayInfoResponse reply;
    std::string why;
    const bool readable = TryParseRecord(response.body, reply, &why);
    // This is the status field inside the JSON body, not the HTTP status of the response.
    if (readable && reply.status != 200) {
        // Blocked: onInit stays set until the keep-alive check restarts the channel.
        Log::Warning("Got a non-200 status from server when getting gateway info: " +
                     std::to_string(reply.status) + ". Response text was: " + response.body);
        // The session is over: asking again every few seconds would never bring it back.
        if (reply.status == 401) APIManager::OnUnauthorized.Invoke();
        co_return;
    }
    // Unlike a refusal, a garbled reply or an unusable address may be better next time, so onInit
    // is cleared and the socket check asks again.
    if (!readable || !UsableAddress(reply.data)) {
        onInit = false;
        if (!readable)
            Log::Warning("Couldn't deserialize server response. Response was: " + response.body);
        else
            Log::Warning("MobileGateway: the gateway address in the reply is not usable (ip \"" +
                         reply.data.ip + "\", ws_port " + std::to_string(reply.data.ws_port) +
                         "). Response was: " + response.body);
        Disconnect();
        ArmSocketCheck();
        co_return;
    }
    onInit = false;
    Connect(reply.data.ip, reply.data.ws_port);
    ip = reply.data.ip;
    port = reply.data.ws_port;
    ArmSocketCheck();
}

// Cancels first, so repeated calls leave one timer. The first check comes 5 s later than the later
// ones follow each other, which gives a new connection time to open.
void MobileGateway::ArmSocketCheck() {
    CancelInvoke("CheckSocket");
    InvokeRepeating("CheckSocket", checkConnectionInterval + 5, checkConnectionInterval,
                    [this] { CheckSocket(); });
}

void MobileGateway::CheckSocket() {
    // A socket in a state other than Closed, still connecting included, is left alone. With no
    // socket at all the check goes on to Init.
    if (webSocket && webSocket->GetReadyState() != WebSocket::ReadyState::Closed) return;
    // A socket the peer closed leaves the link marked connected: without this the next frame
    // would push gateway_register onto the dead socket instead of the new one.
    if (IsConnected()) Disconnect();
    Init();
}

void MobileGateway::KeepAlive() {
    if (!LoggedIn()) return;
    // The silence has to exceed 10 s: at exactly 10000 ms nothing happens yet.
    if (NowUtcMillis() - lastPacketSendTime.load() <= kKeepAliveMs) return;
    Log::Info("MobileGateway: nothing sent for 10 s, restarting the link");
    // Cleared by force, because after a non-200 reply the flag is still set and Init would return
    // without doing anything.
    onInit = false;
    Disconnect();
    Init();
}

void MobileGateway::StopGateWay() {
    Log::Info("stop gategway");
    Disconnect();
    // The lookup stopped below can no longer clear the flag itself, and a flag left set would
    // block the next Init.
    onInit = false;
    CancelInvoke("CheckSocket");
    // A lookup still running would connect a link nobody wants any more.
    StopCoroutine("LookUpAddress");
}

void MobileGateway::SendUnRegister() {
    if (!LoggedIn()) return;
    Log::Info("MobileGateway:SendUnRegister");
    Queue(CommandRequest::TCP::GatewayUnregister());
}

void MobileGateway::Queue(std::string frame) {
    // An empty frame means there is nothing to send. Testing it here lets the methods below pass a
    // builder's result straight in.
    if (frame.empty()) return;
    SendPacket(std::move(frame));
}

// The action is taken by value: the coroutine resumes after its caller has returned, when a
// reference could point to something gone.
Routine MobileGateway::WaitAndDo(float time, std::function<void()> action) {
    co_await Wait(time);
    if (action) action();
}

void MobileGateway::WaitAndDoCo(float time, std::function<void()> action) {
    // A coroutine needs a component to run on. Without a gateway the action is dropped, not run at
    // once.
    if (!instance) {
        Log::Warning("MobileGateway: no gateway object to run a delayed action on");
        return;
    }
    instance->StartCoroutine(WaitAndDo(time, std::move(action)), "WaitAndDoCo");
}

// --- received frames ------------------------------------------------------------------------

void MobileGateway::HandleResponsePacket(const std::string& requestType,
                                         const std::string& receivedJson) {
    using C = CommandRequest::Commands;
    // Unknown commands are ignored without a log line. In the switch, break leads to the warning
    // at the end for a frame that cannot be read, while return skips it.
    const auto command = CommandRequest::Parse(requestType);
    if (!command) return;
    switch (*command) {
        case C::desktop_client_status: {
            ServerResponses::ClientStatus status;
            if (!ReadFrameAs(receivedJson, status)) break;
            OnReceveicedClientStatusEvent.Invoke(status);
            return;
        }
        case C::add_screen_sensor: {
            ServerResponses::AntSensor sensor;
            if (!ReadFrameAs(receivedJson, sensor)) break;
            OnReceveicedAntSensor.Invoke(sensor);
            return;
        }
        case C::mobile_command_received: {
            ServerResponses::CommandResult result;
            if (!ReadFrameAs(receivedJson, result)) break;
            OnCommandResult.Invoke(result);
            return;
        }
        default:
            return;
    }
    Log::Warning("MobileGateway: dropped a " + requestType +
                 " response that does not fit: " + CoreCommunicator::Redacted(receivedJson));
}

void MobileGateway::HandleRequestPacket(const std::string& requestType,
                                        const std::string& receivedJson) {
    using C = CommandRequest::Commands;
    const auto command = CommandRequest::Parse(requestType);
    if (!command) return;
    // Returns nothing, so a case can log and leave in one statement.
    auto unfit = [&] {
        Log::Warning("MobileGateway: dropped a " + requestType +
                     " request that does not fit: " + CoreCommunicator::Redacted(receivedJson));
    };
    switch (*command) {
        case C::camera_change: {
            Log::Info("MobileGateway:HandleCameraChange");
            ServerRequests::CameraChange change;
            if (!ReadFrameAs(receivedJson, change)) return unfit();
            const int camera = change.payload.camera_type;
            // Tested before the number is used as an index: 0 to 8 pass, -1 and 9 are ignored. The
            // log line further down appears even when there is no riding page to take the change.
            if (camera < 0 || camera >= static_cast<int>(kCameraNames.size())) return;
            if (CatXRiding* riding = Riding()) riding->SetCameraFromScreenApp(camera);
            Log::Info("MobileGateway:OnChangeCamera -- " + std::to_string(camera) +
                      " == " + kCameraNames[camera]);
            return;
        }
        case C::workout_power_update: {
            ServerRequests::PayloadWorkoutPowerUpdate update;
            if (!ReadFrameAs(receivedJson, update)) return unfit();
            WorkoutManager::WorkoutPlayer::UpdateCurrentWorkoutProgress(update.payload.graphPoints);
            Log::Info("MobileGateway: workout power update, " +
                      std::to_string(update.payload.graphPoints.size()) + " points");
            return;
        }
        case C::workout_update: {
            ServerRequests::PayloadWorkoutUpdate update;
            if (!ReadFrameAs(receivedJson, update)) return unfit();
            // The frame is read in two stages because the workout inside stays plain JSON: first
            // the envelope, then this test for null, then the workout itself. Each stage has its
            // own warning.
            if (update.payload.workoutInfo.is_null()) {
                Log::Warning("Workout update error!");
                return;
            }
            APIDef::WorkoutInfo workout;
            std::string why;
            if (!TryReadRecord(update.payload.workoutInfo, workout, &why)) {
                Log::Warning("MobileGateway: dropped a workout update that does not fit: " + why);
                return;
            }
            Log::Info("MobileGateway: workout update received");
            // Assigned before the page is told that the interval is over, so what the page reads
            // from the player during that call belongs to the new workout.
            WorkoutManager::WorkoutPlayer::AssignNewWorkout(workout);
            if (CatXRiding* riding = Riding()) riding->CurrentIntervalFinished();
            return;
        }
        case C::new_ftp: {
            ServerRequests::PayloadNewFTP ftp;
            if (!ReadFrameAs(receivedJson, ftp)) return unfit();
            Log::Info("MobileGateway: new FTP from the Screen App " +
                      std::to_string(ftp.payload.ftp));
            if (CatXRiding* riding = Riding()) riding->SetUpdatedFTP(ftp.payload.ftp);
            return;
        }
        case C::nav_info: {
            // Answers the Screen App's question about the current page by repeating the last frame
            // SendNav remembered. Before the first such frame there is nothing to repeat.
            if (!latestNavPacket) return;
            // Sends a copy, so the remembered frame can answer the next request too.
            SendPacket(*latestNavPacket);
            // After "workout_details" the Screen App also wants the graph FTP the workouts
            // page shows.
            if (latestNavCommand == "workout_details")
                WaitAndDoCo(kGraphFtpDelay, [] {
                    // Runs half a second later, so page and gateway are looked up now and not
                    // captured, as either may be gone by then. Without a workouts page a graph FTP
                    // of 1 is sent.
                    PageManager* pm = Pages();
                    Cat9Manager* workouts = pm ? pm->Cat9Manager.Get() : nullptr;
                    if (MobileGateway* gateway = MobileGateway::instance)
                        gateway->GraphFTPChange(workouts ? workouts->currentGraphFTP : 1.f);
                });
            return;
        }
        case C::back_to_menu: {
            // Stopped before either branch, or a pending wait could start the ride again after the
            // rider went back to the menu.
            StopWaitCO();
            CatXRiding* riding = Riding();
            // With a ride running, leaving riding mode is the whole answer; the page jump below is
            // for the case without one.
            if (riding && riding->ridingModeEnabled) {
                riding->DisableRidingMode();
                return;
            }
            // No ride to wait for any more.
            if (riding) riding->loadRequest = false;
            if (PageManager* pm = Pages()) pm->JumpToPage("2", "0");
            return;
        }
        default:
            return;
    }
}

// --- ride -----------------------------------------------------------------------------------

void MobileGateway::StartRide(const std::string& roadUUID, int section, bool reversed,
                              const std::string& rideWith, bool spectate,
                              const std::string& workoutId) {
    Log::Info("MobileGateway: sending Start ride request to screen app " + workoutId);
    Cat5Manager* roads = Roads();
    // Set on each start, so an empty id also wipes one left from an earlier ride.
    if (roads) roads->resumeWorkoutId = workoutId;
    // A resumed ride carries the workout's progress so far.
    if (roads && roads->IsWorkoutEnabled()) {
        using Player = WorkoutManager::WorkoutPlayer;
        // Queued ahead of the start request, so the Screen App gets the workout first. Without a
        // current workout a JSON null goes in its place.
        SendStartRideWorkout(Player::CurrentWorkout ? WriteRecord(*Player::CurrentWorkout) : Json(),
                             Player::CurrentWorkoutIntervalsProgress);
    }
    Queue(CommandRequest::TCP::RequestStartRide(roadUUID, section, reversed, rideWith, spectate,
                                                workoutId));
    // One wait at a time: the old one could repeat the request for a previous road.
    StopWaitCO();
    // Watches whether the start took effect. If the Screen App is still seen on its menu, the wait
    // calls StartRide again with the same arguments, about 3 s later at the earliest, and that
    // call begins the next wait.
    waitCoroutine = StartCoroutine(
        WaitForLoading(roadUUID, section, reversed, rideWith, spectate, workoutId, true),
        "WaitForLoading");
}

void MobileGateway::EndRide(const std::string& roadUUID, int section, bool reversed,
                            const std::string& rideWith) {
    // Makes a start that is still being waited for give up. The wait begun further down sets the
    // flag again for itself.
    isLoading = false;
    Log::Info("MobileGateway: sending end ride request to screen app");
    Queue(CommandRequest::TCP::RequestEndRide(roadUUID, section, reversed, rideWith));
    if (Cat5Manager* roads = Roads()) roads->resumeWorkoutId.clear();
    // Without a road nothing is to start afterwards. An earlier wait is not stopped here, but it
    // ends at its next poll because isLoading is false.
    if (roadUUID.empty()) return;
    StopWaitCO();
    waitCoroutine = StartCoroutine(
        WaitForLoading(roadUUID, section, reversed, rideWith, false, "", false), "WaitForLoading");
}

// Polls once a second until the Screen App is on its menu, lets it settle for 2 s and then acts
// once: it repeats the start request when isStart is set, and otherwise presses Start for the road
// chosen next. The strings are copies because the routine outlives the call that created it.
Routine MobileGateway::WaitForLoading(std::string roadUUID, int section, bool reversed,
                                      std::string rideWith, bool spectate, std::string workoutId,
                                      bool isStart) {
    isLoading = true;
    for (;;) {
        co_await Wait(kWaitPoll);
        // Tested after the pause, since EndRide or ForceAbortCurrentSession may have cleared the
        // flag meanwhile.
        if (!isLoading) co_return;
        // Also taken when no Screen App is connected or it has sent no status, so the wait has no
        // time limit of its own.
        if (!ScreenAppOnMenu()) continue;
        co_await Wait(kMenuSettle);
        if (isStart) {
            // The phone may have joined the ride during the 2 s: starting it again would
            // throw the rider back to the start.
            if (!isLoading) co_return;
            StartRide(roadUUID, section, reversed, rideWith, spectate, workoutId);
        } else if (workoutId.empty()) {
            // The ride was ended to start the road chosen on the roads page.
            if (Cat5Manager* roads = Roads()) roads->OnStartRideButtonClick();
        }
        // One action per wait. After a repeated start, the watching goes on in the new wait
        // StartRide has begun.
        co_return;
    }
}

void MobileGateway::SendStartRideWorkout(const Json& workoutInfo,
                                         const std::vector<CommandRequest::GraphPoint>& points) {
    Log::Info("Send Workout start request!");
    Queue(CommandRequest::TCP::SendStartRideWorkout(workoutInfo, points));
}

void MobileGateway::SendEndRideWorkout(const Json& workoutInfo,
                                       const std::vector<CommandRequest::GraphPoint>& points) {
    Log::Info("Send Workout summary end ride request!");
    Log::Info(std::to_string(points.size()));
    Queue(CommandRequest::TCP::SendEndRideWorkout(workoutInfo, points));
}

void MobileGateway::StopWaitCO() {
    if (waitCoroutine) StopCoroutine(waitCoroutine);
    // Emptied, so a second call has nothing to stop.
    waitCoroutine = RoutineHandle();
}

// --- navigation -----------------------------------------------------------------------------

void MobileGateway::SendNav(const std::string& command, const std::string& param) {
    auto* screens = ScreenManager::instance;
    // Without a connected Screen App the command is neither sent nor remembered, so a later
    // nav_info repeats the page before it.
    if (!screens || !screens->connectedScreenApp) return;
    std::string frame = CommandRequest::TCP::SendNav(command, param);
    if (frame.empty()) return;
    // The flyover is sent but not remembered: a nav_info after it brings back the page that was
    // open, not the flyover. The frame is copied here because the send below moves it away.
    if (command != "road_detail_flyover") {
        latestNavCommand = command;
        latestNavPacket = frame;
    }
    SendPacket(std::move(frame));
}

// --- display and settings -------------------------------------------------------------------

void MobileGateway::SendCameraChange(int camId) {
    Log::Info("MobileGateway: Camera change id: " + std::to_string(camId));
    Queue(CommandRequest::TCP::CameraChange(camId));
}

void MobileGateway::SendGuiElementVisibility(int elem, bool visible) {
    Queue(CommandRequest::TCP::GuiElementVisibility(elem, visible));
}

// Tells the Screen App alone; the stored "nametag" setting that Awake fills in is not changed
// here.
void MobileGateway::SendNameTagSetting(int value) {
    Log::Info("MobileGateway: setting nametags");
    Queue(CommandRequest::TCP::SetNameTag(value));
}

void MobileGateway::SendUnitSetting(int value) {
    Log::Info("MobileGateway: setting units");
    Queue(CommandRequest::TCP::SetUnits(value));
}

void MobileGateway::SetQuality(int level) {
    Log::Info("MobileGateway: set quality " + std::to_string(level));
    Queue(CommandRequest::TCP::SetQuality(level));
}

void MobileGateway::SetFeedbackIntensity(int percentage) {
    Log::Info("MobileGateway: set feedback intensity");
    Queue(CommandRequest::TCP::SetFeedBackIntensity(percentage));
}

void MobileGateway::RefreshEquippedGear() {
    Log::Info("MobileGateway: refresh equipments");
    Queue(CommandRequest::TCP::RefreshGears());
}

// Sends the same frame as SendGuiVisibility. The argument is the state wanted, so calling it twice
// with true does not hide the GUI again.
void MobileGateway::SendToggleGui(bool visible) {
    Log::Info("MobileGateway: toggle GUI");
    Queue(CommandRequest::TCP::GuiVisibility(visible));
}

void MobileGateway::SendGuiVisibility(bool visible) {
    Log::Info(std::string("MobileGateway:SendGuiVisibility -- visible: ") + TrueFalse(visible));
    Queue(CommandRequest::TCP::GuiVisibility(visible));
}

// Queues the request and nothing more: the phone's own ride, wait and page stay as they are,
// unlike in ForceAbortCurrentSession.
void MobileGateway::SendBackToMenu() {
    Log::Info("MobileGateway:Send Back to menu");
    Queue(CommandRequest::TCP::SendBackToMenu());
}

void MobileGateway::RequestClientStatus() {
    Log::Info("MobileGateway: Requesting client status");
    Queue(CommandRequest::TCP::RequestClientStatus());
}

// Ends the session on the phone's side and queues no frame itself. A pending wait is not stopped
// directly; it sees isLoading false at its next check and returns.
void MobileGateway::ForceAbortCurrentSession() {
    Log::Info("MobileGateway: aborting the current session");
    isLoading = false;
    if (auto* sensors = SensorManager::instance) sensors->Reset();
    if (CatXRiding* riding = Riding()) riding->DisableRidingMode();
    // Jumps whether or not a ride was running, whereas back_to_menu jumps just when there was
    // none.
    if (PageManager* pm = Pages()) pm->JumpToPage("2", "0");
}

// --- workout, ERG and FTP -------------------------------------------------------------------

void MobileGateway::WorkoutChangeERGMode(bool isEnabled) {
    // Without a login the change is dropped here and not queued for later, while the workout
    // methods below queue in either case.
    if (!LoggedIn()) return;
    Log::Info(std::string("MobileGateway:Change erg mode to ") + TrueFalse(isEnabled));
    Queue(CommandRequest::TCP::RequestChangeERGMode(isEnabled));
}

// The request carries the direction alone, no amount.
void MobileGateway::SendChangeIntervalsTargets(bool increase) {
    Log::Info(std::string("MobileGateway: Change intervals targets, increase: ") +
              TrueFalse(increase));
    Queue(CommandRequest::TCP::ChangeIntervalsTargets(increase));
}

void MobileGateway::SendWorkoutSkipCurrentInterval() {
    Log::Info("MobileGateway: Skip current interval!");
    Queue(CommandRequest::TCP::SkipCurrentInterval());
}

// Also called by the delayed action after a re-sent "workout_details". It changes the graph's FTP,
// which has a request of its own apart from the FTP in FTPChange.
void MobileGateway::GraphFTPChange(float val) {
    Queue(CommandRequest::TCP::RequestChangeGraphFTPVal(val));
}

void MobileGateway::FTPChange(float val) {
    Queue(CommandRequest::TCP::RequestChangeFTPVal(val));
}

// --- sensors --------------------------------------------------------------------------------

void MobileGateway::UseMobilePower() {
    Log::Info("MobileGateway: Use mobile app power sensor");
    // The word selects both the kind of sensor and the action, and the methods below differ in it
    // alone. It is part of the protocol, so changing its spelling here would break the request at
    // the receiving end.
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("power"));
}
void MobileGateway::UseMobileCadence() {
    Log::Info("MobileGateway: Use mobile app cadence sensor");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("cadence"));
}
void MobileGateway::UseMobileHR() {
    Log::Info("MobileGateway: Use mobile app HR sensor");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("hr"));
}
void MobileGateway::UseMobileTrainer() {
    Log::Info("MobileGateway: Use mobile app trainer");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("trainer"));
}
// Removal goes out through the same add request, with "no" in front of the kind: "power" becomes
// "nopower".
void MobileGateway::RemoveMobilePower() {
    Log::Info("MobileGateway: Remove mobile app power sensor");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("nopower"));
}
void MobileGateway::RemoveMobileCadence() {
    Log::Info("MobileGateway: Remove mobile app cadence sensor");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("nocadence"));
}
void MobileGateway::RemoveMobileHR() {
    Log::Info("MobileGateway: Remove mobile app HR sensor");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("nohr"));
}
void MobileGateway::RemoveMobileTrainer() {
    Log::Info("MobileGateway: Remove mobile app trainer");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("notrainer"));
}
// The "noscreen" words drop the Screen App's own sensor, while the plain "no" words drop the
// phone's.
void MobileGateway::RemoveScreenPower() {
    Log::Info("MobileGateway: Remove screen app power sensor");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("noscreenpower"));
}
void MobileGateway::RemoveScreenCadence() {
    Log::Info("MobileGateway: Remove screen app cadence sensor");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("noscreencadence"));
}
void MobileGateway::RemoveScreenHR() {
    Log::Info("MobileGateway: Remove screen app HR sensor");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("noscreenhr"));
}
void MobileGateway::RemoveScreenTrainer() {
    Log::Info("MobileGateway: Remove screen app trainer");
    Queue(CommandRequest::TCP::RequestAddRemoteSensor("noscreentrainer"));
}
// The Screen App's sensors are chosen by name, with one request per kind, whereas the phone's are
// named by kind alone. The name is passed on unchecked.
void MobileGateway::UseScreenPowerSensor(const std::string& name) {
    Log::Info("MobileGateway: Use power  screen sensor");
    Queue(CommandRequest::TCP::RequestUseScreenPowerSensor(name));
}
void MobileGateway::UseScreenCadenceSensor(const std::string& name) {
    Log::Info("MobileGateway: Use cadence  screen sensor");
    Queue(CommandRequest::TCP::RequestUseScreenCadenceSensor(name));
}
void MobileGateway::UseScreenHRSensor(const std::string& name) {
    Log::Info("MobileGateway: Use HR  screen sensor");
    Queue(CommandRequest::TCP::RequestUseScreenHRSensor(name));
}
void MobileGateway::UseScreenTrainerSensor(const std::string& name) {
    Log::Info("MobileGateway: Use trainer  screen sensor");
    Queue(CommandRequest::TCP::RequestUseScreenTrainerSensor(name));
}
void MobileGateway::RequestLocalSensorScan(const std::string& type) {
    Log::Info("MobileGateway: scan local screen sensor");
    Queue(CommandRequest::TCP::RequestLocalSensorScan(type));
}

// --- control and support --------------------------------------------------------------------

void MobileGateway::SendConnect(const std::string& id) {
    // Travels as a frame over the link that is already there. Opening and closing the link itself
    // is done by Connect and Disconnect, without the "Send".
    Log::Info("MobileGateway: connect to screen");
    Queue(CommandRequest::TCP::SendConnect(id));
}

void MobileGateway::SendDisconnect(const std::string& id) {
    Queue(CommandRequest::TCP::SendDisconnect(id));
}

void MobileGateway::SendControlPing(const std::string& id) {
    Queue(CommandRequest::TCP::SendControlPing(id));
}

void MobileGateway::SendConsoleCom(const std::string& command) {
    Queue(CommandRequest::TCP::SendConsoleCom(command));
}

void MobileGateway::SendFeedback(const std::string& msg) {
    // The log notes that feedback was sent, not its text, which goes out in a logs frame.
    Log::Info("MobileGateway: send feedback");
    Queue(CommandRequest::TCP::SendLogs(msg));
}

}  // namespace nolvi
