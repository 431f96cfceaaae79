/*
 * Keeps a registry of Screen Apps keyed by the id in their status reports, and tracks the one the
 * phone controls. Gateway events drive it: the first status from an id registers the app and
 * chooses its quality level, and later ones refresh it and are checked for a ride the phone does
 * not follow. A connect goes out through ScreenApp, waits in a queue here, and its acknowledgement
 * is handed back to the ScreenApp that sent it, which then makes itself the connected one. A
 * repeating check pings the gateway and updates the side panel. A refused session logs the rider
 * out and stops the gateway.
 */
#include "link/ScreenManager.h"

#include <memory>
#include <string>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "link/Cat1Screen.h"
#include "link/CommandRequest.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

namespace {

constexpr double kCheckPeriod = 2;  // s between control_pings
constexpr const char* kSessionEndedText = "Your session has ended. Please log in again.";
constexpr float kRecoveryWait = 3;  // s of each half of the ride-mismatch recovery

std::string DeviceId(Component& c) {
    return c.GetEngine().GetPlatform().device->UniqueId();
}

Settings& Store(Component& c) {
    return *c.GetEngine().GetPlatform().settings;
}

// Null without a page manager or when its page reference is empty, so callers of this and of
// Riding() test the result before using it.
Cat1Screen* Pairing() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->Cat1Screen.Get() : nullptr;
}

CatXRiding* Riding() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->CatXRiding.Get() : nullptr;
}

// The match is exact and case-sensitive. An unknown name counts as windows and so gets the desktop
// memory thresholds in checkScreenAppQualitySettings.
ScreenApp::ScreenAppPlatform PlatformOf(const std::string& name) {
    using P = ScreenApp::ScreenAppPlatform;
    if (name == "Windows" || name == "Editor WIN") return P::windows;
    if (name == "Mac OSX" || name == "Editor OSX") return P::macos;
    if (name == "iOS") return P::ipad;
    if (name == "Apple TV") return P::appleTv;
    return P::windows;
}

}  // namespace

// An instance that fails to claim the single slot stops here, so it neither starts a second ping
// timer nor resets the process-wide short id mirror.
void ScreenManager::Awake() {
    if (!ClaimInstance()) return;
    SetLatestShortId(std::nullopt);
    InvokeRepeating("CheckScreenApp", kCheckPeriod, kCheckPeriod, [this] { CheckScreenApp(); });
}

// Token 0 stands for "not subscribed": the checks keep a repeated enable from adding a second
// handler, and OnDisable sets the tokens back to 0 so the next enable subscribes again. The
// handlers hold a Ref instead of a bare this and do nothing once it yields null.
void ScreenManager::OnEnable() {
    if (unauthorizedToken_ == 0)
        unauthorizedToken_ = APIManager::OnUnauthorized.Add([self = Ref<ScreenManager>(this)] {
            if (ScreenManager* me = self.Get()) me->OnUnauthorized();
        });
    if (statusToken_ == 0)
        statusToken_ = MobileGateway::OnReceveicedClientStatusEvent.Add(
            [self =
                 Ref<ScreenManager>(this)](const MobileGateway::ServerResponses::ClientStatus& s) {
                if (ScreenManager* me = self.Get()) me->ReceivedClientStatus(s);
            });
    if (ackToken_ == 0)
        ackToken_ = MobileGateway::OnCommandResult.Add(
            [self =
                 Ref<ScreenManager>(this)](const MobileGateway::ServerResponses::CommandResult& r) {
                if (ScreenManager* me = self.Get()) me->OnCommandResult(r);
            });
}

void ScreenManager::OnDisable() {
    if (unauthorizedToken_ != 0) APIManager::OnUnauthorized.Remove(unauthorizedToken_);
    unauthorizedToken_ = 0;
    if (statusToken_ != 0) MobileGateway::OnReceveicedClientStatusEvent.Remove(statusToken_);
    statusToken_ = 0;
    if (ackToken_ != 0) MobileGateway::OnCommandResult.Remove(ackToken_);
    ackToken_ = 0;
}

// The mirror is static, so only the claimed instance may clear it; a duplicate being destroyed
// would otherwise wipe the live registry's value. The test has to come before ReleaseInstance
// gives the claim up.
void ScreenManager::OnDestroy() {
    if (IsInstance()) SetLatestShortId(std::nullopt);
    ReleaseInstance();
}

void ScreenManager::SetLatestShortId(std::optional<int> shortId) {
    latestShortId = shortId;
    latestShortIdMirror = shortId ? *shortId : -1;
}

// A first status only registers the app and does not count towards a mismatch. Later ones replace
// latestStatus and then compare the reported ride with the phone's riding state.
void ScreenManager::ReceivedClientStatus(
    const MobileGateway::ServerResponses::ClientStatus& clientStatus) {
    const auto& p = clientStatus.payload;
    auto it = registeredScreenApps.find(p.screen_id);
    if (it == registeredScreenApps.end()) {
        Register(clientStatus);
        return;
    }
    ScreenApp& app = *it->second;
    app.latestUpdateTimeStamp = ScreenApp::Now();
    // A new record each time: the UDP receive thread may hold the previous one.
    app.latestStatus =
        std::make_shared<const MobileGateway::ServerResponses::ClientStatus>(clientStatus);
    // Other registered Screen Apps report too, but only the connected one may set the rider's
    // short id.
    if (connectedScreenApp == it->second) SetLatestShortId(p.short_id);

    const MobileGateway* gateway = MobileGateway::instance;
    const CatXRiding* riding = Riding();
    const bool loadRequest = riding && riding->loadRequest;
    // A ride on the Screen App is no mismatch while the phone is still getting there, that is with
    // a load request pending or the gateway loading.
    const bool mismatch = p.riding && !loadRequest && !(gateway && gateway->isLoading) &&
                          !(riding && riding->ridingModeEnabled);
    // One matching status restarts the count, so only consecutive mismatches lead to recovery.
    if (!mismatch) {
        errorNr = 0;
        return;
    }
    // Statuses that arrive during a recovery are not counted, so a second one cannot start beside
    // it. Otherwise the first mismatch raises errorNr to 1 and returns, and the second raises it
    // to 2 and starts Recovery.
    if (wait.Running()) return;
    if (++errorNr < 2) return;
    Log::Info("-------Leave the current ride or reconnect: " +
              (riding && riding->latestRideId ? *riding->latestRideId : std::string()) + " - " +
              p.ride_id);
    wait = StartCoroutine(Recovery(), "Recovery");
}

// Waits 3 s, and if the phone is in riding mode by then, leaves the ride and waits another 3 s. If
// it is not, the recovery ends after the first wait. The component may be destroyed during a wait,
// so self is read again after each co_await before any member is touched.
Routine ScreenManager::Recovery() {
    Ref<ScreenManager> self(this);
    co_await MobileGateway::WaitAndDo(kRecoveryWait, [] {});
    ScreenManager* me = self.Get();
    if (!me) co_return;
    CatXRiding* riding = Riding();
    if (riding && riding->ridingModeEnabled) {
        // The phone caught up with the ride meanwhile: it leaves it through the road server,
        // so the two start over together. The ride was not the rider's to end, so when the
        // Screen App keeps riding it the phone follows it again.
        riding->latestRideId.reset();
        riding->LeaveRide(false);
        co_await MobileGateway::WaitAndDo(kRecoveryWait, [] {});
        if (!(me = self.Get())) co_return;
    }
    me->EndRecovery();
}

// With the count back at 0, two new mismatches in a row are needed before another recovery starts.
void ScreenManager::EndRecovery() {
    wait = RoutineHandle();
    errorNr = 0;
}

// Builds the entry from its first status. The platform must be set before
// checkScreenAppQualitySettings, which picks its memory thresholds by it.
void ScreenManager::Register(const MobileGateway::ServerResponses::ClientStatus& clientStatus) {
    const auto& p = clientStatus.payload;
    // The id is the map key, so apps without one would all share a single entry.
    if (p.screen_id.empty()) {
        Log::Warning("ScreenManager: a status without a screen id is dropped");
        return;
    }
    Log::Info("Register a new screen app!! with memory: " + std::to_string(p.screen_memory));
    auto app = std::make_shared<ScreenApp>();
    app->memory = p.screen_memory;
    app->name = p.screen_name;
    app->uniqueID = p.screen_id;
    app->latestUpdateTimeStamp = ScreenApp::Now();
    app->latestStatus =
        std::make_shared<const MobileGateway::ServerResponses::ClientStatus>(clientStatus);
    registeredScreenApps[app->uniqueID] = app;
    // A Screen App that comes up in a workout ride: the roads page resumes that workout.
    if (PageManager* pm = PageManager::instance)
        if (Cat5Manager* roads = pm->cat5Manager.Get()) roads->resumeWorkoutId = p.workout_id;
    app->plaform = PlatformOf(app->name);

    Cat1Screen* pairing = Pairing();
    if (pairing) pairing->RestrictButtons(0, true);
    checkScreenAppQualitySettings(app);
    if (pairing) pairing->AddScreenApp(app);

    Settings& store = Store(*this);
    // The id was stored by ClickScreenAppConnectButton, so this is the Screen App the rider last
    // chose to connect. Setting loadRequest also holds back the mismatch count in
    // ReceivedClientStatus.
    if (store.HasKey("screenapp") && store.GetString("screenapp") == app->uniqueID) {
        PageManager* pm = PageManager::instance;
        MAPage* shown =
            pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
        if (pairing && shown && shown == pairing->homePage.Get())
            pairing->OpenCat1();
        else if (CatXRiding* riding = Riding())
            riding->loadRequest = true;  // the display settings go out at its next riding status
    }
}

// Does nothing while logged out, so no pings go out then. A connected app whose last status is
// more than 15 s old shows "pb" but stays connected here; its next status brings back "ok".
void ScreenManager::CheckScreenApp() {
    LoginManager* login = LoginManager::instance;
    if (!login || !login->isLoggedIn) return;
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SendControlPing(DeviceId(*this));
    const char* status = !connectedScreenApp                ? "noscreen"
                         : connectedScreenApp->isTimedOut() ? "pb"
                                                            : "ok";
    if (PageManager* pm = PageManager::instance)
        if (SidePanel* panel = pm->sidePanel.Get()) panel->SetScreenButton(status);
}

// Logs out and forgets the stored login first, then ends a running ride, shows the login page and
// stops the gateway. Each page step is skipped if its page is missing, and the gateway is stopped
// even without a page manager.
void ScreenManager::OnUnauthorized() {
    Log::Info("Quendra: Unauthorized!");
    LoginManager* login = LoginManager::instance;
    // Without a session the login page is in charge already; opening it again would re-run its
    // start-up checks, and a server that refuses those would loop here.
    if (!login || (!login->isLoggedIn && !login->loggedInUserInfo)) return;
    login->OnDisConnectButtonClick();

    LoginManager::ForgetStoredLogin(APIManager::instance ? APIManager::instance->CurrentAppType
                                                         : APIManager::AppType::Normal);

    PageManager* pm = PageManager::instance;
    // As the account page's logout does: a ride without a session cannot go on.
    if (CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr;
        riding && riding->ridingModeEnabled)
        riding->DisableRidingMode();
    if (pm && pm->GetPage("3", "5")) pm->JumpToPage("3", "5");
    if (pm)
        if (Cat3Manager* account = pm->cat3Manager.Get()) {
            account->OpenCatHomePage();
            // The rider should know why the login page is back.
            if (Text* status = account->page5_loginStatus.Get()) status->text = kSessionEndedText;
        }
    if (MobileGateway* gateway = MobileGateway::instance) gateway->StopGateWay();
}

// The id is stored at once, without waiting for the acknowledgement, while connectedScreenApp
// changes only in ScreenApp::ConnectSuccess.
void ScreenManager::ClickScreenAppConnectButton(const std::shared_ptr<ScreenApp>& screenApp) {
    if (!screenApp) return;
    screenApp->Connect();
    Store(*this).SetString("screenapp", screenApp->uniqueID);
}

// Deleting the stored id keeps Register from treating this app as the chosen one when it next
// registers. The local state is cleared even when screenApp is null.
void ScreenManager::ClickScreenAppDisconnectButton(const std::shared_ptr<ScreenApp>& screenApp) {
    if (screenApp) screenApp->Disconnect();
    Store(*this).DeleteKey("screenapp");
    connectedScreenApp.reset();
    SetLatestShortId(std::nullopt);
}

// The thresholds depend on the platform: 4000 MB gives Medium on windows or macos (at least 3000,
// below 5000) but Ultra on ipad or appleTv (at least 2900), which have no Medium step.
void ScreenManager::checkScreenAppQualitySettings(const std::shared_ptr<ScreenApp>& screenApp) {
    if (!screenApp) return;
    using L = ScreenApp::ScreenSettingsLevel;
    const float memory = screenApp->memory;
    L level = L::Low;
    switch (screenApp->plaform) {
        case ScreenApp::ScreenAppPlatform::windows:
        case ScreenApp::ScreenAppPlatform::macos:
            level = memory >= 5000 ? L::Ultra : memory >= 3000 ? L::Medium : L::Low;
            break;
        case ScreenApp::ScreenAppPlatform::ipad:
        case ScreenApp::ScreenAppPlatform::appleTv:
            level = memory >= 2900 ? L::Ultra : L::Low;
            break;
    }
    setupSettingsLevel(level, screenApp);
}

// The quality value runs opposite to the enum: Ultra is 0 there but 2 here, and Low is 2 there but
// 0 here, so a cast would swap them. RestrictButtons gets the level derived from memory, before a
// stored choice can replace it.
void ScreenManager::setupSettingsLevel(ScreenApp::ScreenSettingsLevel level,
                                       const std::shared_ptr<ScreenApp>& screenApp) {
    if (!screenApp) return;
    Cat1Screen* pairing = Pairing();
    int value = 2;
    switch (level) {
        case ScreenApp::ScreenSettingsLevel::Low:
            value = 0;
            break;
        case ScreenApp::ScreenSettingsLevel::Medium:
            value = 1;
            break;
        case ScreenApp::ScreenSettingsLevel::Ultra:
            value = 2;
            break;
    }
    if (pairing) pairing->RestrictButtons(value, false);
    Settings& store = Store(*this);
    const std::string key = Cat1Screen::QualityKey(*screenApp);
    if (store.HasKey(key)) {
        const int stored = store.GetInt(key, value);
        // Only 0 to 2 are levels. With 1 proposed, a stored 2 wins, while a stored 3 is logged and
        // 1 stays.
        if (stored >= 0 && stored <= 2)
            value = stored;
        else
            Log::Warning("ScreenManager: stored quality " + std::to_string(stored) +
                         " is no level; the proposed one is used");
    }
    // Stored for this Screen App: while it is being set up another one may be the connected.
    if (pairing)
        pairing->SetQuality(value, screenApp);
    else if (MobileGateway* gateway = MobileGateway::instance)
        gateway->SetQuality(value);
}

// ScreenApp::Connect calls this before it sends the command, so the entry is already queued when
// the answer comes. Appending at the back keeps the queue in sending order, on which the pairing
// rests.
void ScreenManager::AwaitConnectAck(std::shared_ptr<ScreenApp> screenApp) {
    pendingConnects_.push_back({std::move(screenApp), ScreenApp::Now()});
}

void ScreenManager::OnCommandResult(
    const MobileGateway::ServerResponses::CommandResult& commandResult) {
    // Acknowledgements of other commands leave the pending connects alone.
    if (CommandRequest::ParseIgnoreCase(commandResult.payload.command) !=
        CommandRequest::Commands::control_connect)
        return;
    const double now = ScreenApp::Now();
    // The oldest entry is in front, so the loop can stop at the first one still in time. With
    // connects sent at 100 s and 110 s and an answer at 116 s, the first is 16 s old and dropped,
    // and the second, 6 s old, takes the answer.
    while (!pendingConnects_.empty() &&
           now - pendingConnects_.front().sentAt > ScreenApp::kTimeOutSeconds) {
        Log::Warning("ScreenManager: a control_connect went unanswered; it is dropped");
        pendingConnects_.pop_front();
    }
    if (pendingConnects_.empty()) {
        Log::Warning("ScreenManager: a control_connect acknowledgement without a pending connect");
        return;
    }
    // The entry is used up even if its Screen App is gone or the command failed, otherwise the
    // next answer would go to the wrong app. ConnectSuccess checks the success flag itself.
    std::shared_ptr<ScreenApp> app = pendingConnects_.front().screenApp.lock();
    pendingConnects_.pop_front();
    if (app) app->ConnectSuccess(commandResult);
}

}  // namespace nolvi
