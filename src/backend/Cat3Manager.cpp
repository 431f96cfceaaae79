/*
 * Takes the rider from opening the account category to a logged-in session and back out again.
 * Opening it without a session checks the server, then looks for a stored token: one found is sent
 * for authentication, otherwise the login prompt and landing carousel appear. The form and the
 * stored token share one subscription to the login component, made before an attempt and dropped
 * by whichever outcome handler runs. Logout clears the stored login before reopening the category,
 * so that the same start-up path ends at the prompt. Replies from the web hold a Ref to the
 * component and test it, since it may be gone by then.
 */
#include "backend/Cat3Manager.h"

#include <chrono>
#include <cstdio>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "app/SnapPageDots.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/WebImage.h"
#include "backend/records/ServerRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/Cat4Equipment.h"
#include "home/DiscoveryManager.h"
#include "link/Cat1Screen.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "platform/Url.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Pager.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "sensors/SensorManager.h"

namespace nolvi {
namespace {

constexpr Color kErrorText = Color::Rgb(240, 80, 70);

// Picks the settings and token keys used below; with no web API client it falls back to Normal, so
// a key can still be formed.
APIManager::AppType Flavour() {
    auto* api = APIManager::instance;
    return api ? api->CurrentAppType : APIManager::AppType::Normal;
}

bool IsSuperTest() {
    return Flavour() == APIManager::AppType::SuperTest;
}

}  // namespace

// The wired reference wins over the global instance. Both can be empty, which is why callers test
// the result.
PageManager* Cat3Manager::Pages() const {
    if (PageManager* pm = pageManager.Get()) return pm;
    return PageManager::instance;
}

void Cat3Manager::DeclareWiring(WiringCheck& check) const {
    // Stands in for a page when the vector is too short, so the check gets an empty reference
    // instead of an index past the end.
    static const Ref<MAPage> none;
    check.Reference("pages[0]", pages.size() > 0 ? pages[0] : none);
    check.Reference("pages[1]", pages.size() > 1 ? pages[1] : none);
    check.Reference("pageManager", pageManager);
    check.Reference("loginPrompt", loginPrompt);
    check.Reference("SplashScreenLogo", SplashScreenLogo);
    check.Reference("loginInputField", loginInputField);
    check.Reference("passwordInputField", passwordInputField);
    check.Reference("loginShowpassToggle", loginShowpassToggle);
    check.Reference("page5_loginStatus", page5_loginStatus);
    check.Reference("resetPasswordInputField", resetPasswordInputField);
    check.Reference("page7_resetPasswordStatus", page7_resetPasswordStatus);
    check.Reference("pageResetSuccess", pageResetSuccess);
    check.Reference("rider_id", rider_id);
    check.Reference("Page3_FTPSourceToggle", Page3_FTPSourceToggle);
    check.Reference("Page3_FTPManualDropDownBtn", Page3_FTPManualDropDownBtn);
    check.Reference("page0_ServerSelectDropDown", page0_ServerSelectDropDown);
    check.Reference("stravaButtonLabel", stravaButtonLabel);
    check.Reference("tpButtonLabel", tpButtonLabel);
    check.Reference("tpCoachButtonLabel", tpCoachButtonLabel);
    check.Reference("tpCoachButton", tpCoachButton);
    check.Reference("StravaAutoUploadToggle", StravaAutoUploadToggle);
    check.Reference("TPAutoUploadToggle", TPAutoUploadToggle);
    DeclareProfileWiring(check);
    DeclareRegisterWiring(check);
    check.Reference("LoginLandingHScrollSnap", LoginLandingHScrollSnap);
    check.Reference("LoginLandingPageTemplate", LoginLandingPageTemplate);
    check.Reference("LoginLandingPageDots", LoginLandingPageDots);
    // An empty list has no element to pass, so an empty reference is reported under the name of
    // its first entry.
    if (LoginLandingPageData.empty()) check.Reference("LoginLandingPageData[0]", NodeRef());
}

void Cat3Manager::Awake() {
    FillFTPDropDown();
    Ref<Cat3Manager> self(this);
    // The token is kept because OnDestroy needs it to take this handler off the engine's event
    // again.
    focusToken = GetEngine().onFocusChanged.Add([self](bool focused) {
        if (Cat3Manager* me = self.Get()) me->OnFocusChanged(focused);
    });
}

void Cat3Manager::OnDestroy() {
    // The login handlers hold a plain this pointer, so they must be gone before the component is.
    Unsubscribe();
    GetEngine().onFocusChanged.Remove(focusToken);
    focusToken = 0;
}

void Cat3Manager::Start() {
    // The value lists the account forms pick from. Only the shell's own account category asks
    // the server, as only it runs the account's start-up.
    PageManager* pm = Pages();
    if (pm && pm->cat3Manager.Get() == this) FillCountryDropDown();
    FillHeightDropDown();
    FillWeightDropDown();
}

// --- Entry and start-up checks -----------------------------------------------------------------

void Cat3Manager::OpenCatHomePage() {
    // Hidden until the start-up checks are through; checkLogin or LoginError shows the prompt
    // again when the rider has to type a login.
    if (auto prompt = loginPrompt.lock()) prompt->SetActive(false);
    auto& settings = GetEngine().GetPlatform().settings;
    // Prefills the e-mail that LoginSuccess saved for this flavour, without raising the field's
    // change event.
    if (InputField* field = loginInputField.Get())
        field->SetTextWithoutNotify(
            settings ? settings->GetString(LoginManager::LoginKey(Flavour()), "") : "");
    PageManager* pm = Pages();
    auto* login = LoginManager::instance;
    if (login && login->loggedInUserInfo) {
        OpenProfilePage();
        return;
    }
    if (Text* id = rider_id.Get()) id->text.clear();
    if (pm && pages.size() > 1) pm->JumpToPage(pages[1].Get());
    // The login page is already open while this runs, and checkLogin follows only if the server's
    // reply allows it.
    checkServerStatus();
}

// Turns a point in time, with the zone offset already added by the caller, into the notice text.
// For example 0 gives "1 Jan" and "12:00 AM".
std::string Cat3Manager::MaintenanceText(std::int64_t localUnixSeconds) {
    using namespace std::chrono;
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The local seconds are treated as if they were UTC, so the calendar arithmetic yields local
    // date and time without applying a zone a second time.
    const sys_seconds at{seconds{localUnixSeconds}};
    // Rounding down to midnight splits the value: the day gives the date, and the remainder from
    // at - day gives the time.
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    const int hour24 = static_cast<int>(time.hours().count());
    // Hours 0 and 12 both read as 12, and 13 reads as 1, so 13:05 prints as "01:05 PM".
    const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d %s", hour12,
                  static_cast<int>(time.minutes().count()), hour24 < 12 ? "AM" : "PM");
    return "We will be performing scheduled maintenance beginning on " +
           std::to_string(static_cast<unsigned>(date.day())) + " " +
           kMonths[static_cast<unsigned>(date.month()) - 1] + "\nat " + clock + " #trovexa";
}

// Asks the server for its state and decides whether the login check may go on. A server that is
// down ends the start-up here, planned maintenance only adds a notice, and a failed call offers a
// retry.
void Cat3Manager::checkServerStatus() {
    auto* api = APIManager::instance;
    if (!api) {
        Log::Error("Cat3Manager: no web API client for the server status");
        return;
    }
    // One check at a time: a 401 on this very call reopens the category from the session's
    // end, which must not send another check and so on without end.
    if (statusCheckPending_) {
        Log::Info("Cat3Manager: a server status check is already under way");
        return;
    }
    // Raised before the call goes out, since the reply handlers are what lower it; both do so
    // before they branch.
    statusCheckPending_ = true;
    Ref<Cat3Manager> self(this);
    api->Call<std::shared_ptr<APIDef::ServerStatus>>(
        "server/status", std::nullopt,
        [self](std::shared_ptr<APIDef::ServerStatus> status) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            me->statusCheckPending_ = false;
            using Type = APIDef::ServerStatus::StatusType;
            // A maintenance page in place of the reply reads as no record: the server is up.
            const Type type = status ? status->status : Type::ServerUp;
            PageManager* pm = me->Pages();
            // The stored login is not tried in this case, as checkLogin is skipped.
            if (type == Type::ServerDown) {
                if (pm)
                    pm->ShowCustomPredefinedMessage(
                        PageManager::CustomPredefinedMessage::ServerDown);
                return;
            }
            if (type == Type::ServerMaintenanceScheduled && pm) {
                const Clock& clock = me->GetEngine().GetClock();
                // The interval counts seconds from now. With the clock at 1000000, an interval of
                // 3600 and an offset of 7200, local becomes 1010800.
                const std::int64_t at = clock.UtcSeconds() + status->interval;
                // The offset is asked for the start of the maintenance, not for now, so a daylight
                // saving change in between is taken into account.
                const std::int64_t local = at + clock.LocalOffsetSeconds(at);
                pm->ShowCustomPopup(
                    "", MaintenanceText(local),
                    {PageManager::CustomPopupButton(
                        "OK", std::function<void()>([] { Log::Info("OK"); }), true)});
            }
            // Runs without waiting for the maintenance popup to be answered.
            me->checkLogin();
        },
        [self](const std::string& error, const std::string&) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            // Must be down before the popup appears, or its Retry button would be turned away as a
            // check already under way.
            me->statusCheckPending_ = false;
            Log::Info(error);
            const auto object = APIManager::GetErrorAPIObject(error);
            // The raw error is the text shown when it cannot be read as an API error object.
            std::string text = error;
            if (object) {
                Log::Info("Server error! StatusCode: " + std::to_string(object->status) +
                          ", Message: " + object->message);
                // The web API client has shown its own popup for these.
                if (object->status == 426 || object->status == 503) return;
                text = "Error code: " + std::to_string(object->status) + "\n" + object->message;
            }
            // Without a way to ask again the page would stay without a form until a restart.
            if (PageManager* pm = me->Pages())
                pm->ShowCustomPopup(
                    "", text,
                    {PageManager::CustomPopupButton("Retry", std::function<void()>([self] {
                                                        if (Cat3Manager* again = self.Get())
                                                            again->checkServerStatus();
                                                    }),
                                                    true)});
        });
}

// Chooses between the login prompt and a silent login with the stored token. The result of the
// latter arrives in LoginSuccess or LoginError, just as for the form.
void Cat3Manager::checkLogin() {
    auto& platform = GetEngine().GetPlatform();
    auto& secrets = platform.secureStore;
    // A platform without a secure store counts as having no token, so past the test below secrets
    // is known to be set.
    auto has = [&](const char* key) { return secrets && secrets->Get(key).has_value(); };
    const bool superTest = IsSuperTest();
    // Either of two tokens is enough outside the super test flavour; the stored API name then
    // decides which pair of keys is read.
    const bool stored = superTest ? has("token_superTest") : has("token") || has("tokendev");
    if (!stored) {
        if (auto prompt = loginPrompt.lock()) prompt->SetActive(true);
        // The carousel is built only once a prompt is needed, so a rider with a valid stored login
        // does not wait for it.
        SpawnLoginLandingPages();
        if (auto logo = SplashScreenLogo.lock()) logo->SetActive(false);
        return;
    }
    std::string apiName;
    if (!superTest) {
        apiName = platform.settings
                      ? platform.settings->GetString(APIManager::_currentAPINameKey, "")
                      : std::string();
        Log::Info("Stored API name: " + apiName);
    }
    const auto keys = LoginManager::SessionKeys(Flavour(), apiName);
    // The keys are chosen by API name, separately from the test above, so an entry that is absent
    // reads as an empty string.
    const std::string token = secrets->Get(keys.token).value_or("");
    const std::string uuid = secrets->Get(keys.uuid).value_or("");
    // Comes before Auth for two reasons: the outcome needs its handlers in place, and
    // subscribedTo_ is set here.
    Subscribe();
    SetStatus("Logging in..", false);
    if (UserLogin* login = subscribedTo_.Get()) login->Auth(uuid, token);
}

// --- Login form --------------------------------------------------------------------------------

void Cat3Manager::LoginButtonClick() {
    // Masks the password again before the attempt, whatever the rider had chosen, keeping flag,
    // field and toggle in agreement.
    showLoginpass = false;
    if (InputField* password = passwordInputField.Get()) {
        password->contentType = InputField::ContentType::Password;
        password->UpdateLabel();
    }
    // Set without raising the change event, as a handler that called ShowLoginPassword would flip
    // the flag straight back.
    if (Toggle* toggle = loginShowpassToggle.Get()) toggle->SetIsOnWithoutNotify(true);
    Subscribe();
    SetStatus("Logging in..", false);
    const std::string email = loginInputField ? loginInputField->GetText() : "";
    const std::string password = passwordInputField ? passwordInputField->GetText() : "";
    if (UserLogin* login = subscribedTo_.Get()) login->Login(email, password);
    // The overlay is taken down by LoginError on failure, or by GotoHomePage a second after
    // success.
    if (PageManager* pm = Pages()) pm->Wait(true);
}

void Cat3Manager::ShowLoginPassword() {
    // The flag is the only input: the toggle's own state is not read, so each call must stand for
    // one real change of it.
    showLoginpass = !showLoginpass;
    if (InputField* password = passwordInputField.Get()) {
        password->contentType =
            showLoginpass ? InputField::ContentType::Standard : InputField::ContentType::Password;
        password->UpdateLabel();
    }
}

void Cat3Manager::Subscribe() {
    // At most one subscription: an attempt that raised nothing must not double the next one.
    if (subscribedTo_) return;
    auto* manager = LoginManager::instance;
    // The login component belongs to the manager and is looked up for each new subscription, not
    // cached beyond it.
    UserLogin* login = manager ? manager->userLogin.Get() : nullptr;
    if (!login) {
        Log::Error("Cat3Manager: no login component");
        return;
    }
    subscribedTo_ = login;
    // These handlers capture this directly, so each path out of an attempt, and OnDestroy, goes
    // through Unsubscribe.
    errorToken_ = login->loginError.Add([this](const std::string& msg) { LoginError(msg); });
    successToken_ = login->loginSuccess.Add([this](const std::string& msg) { LoginSuccess(msg); });
}

void Cat3Manager::Unsubscribe() {
    // If the login component has already gone there is nothing to remove from, but the reference
    // and tokens are still reset so that Subscribe works again.
    if (UserLogin* login = subscribedTo_.Get()) {
        login->loginError.Remove(errorToken_);
        login->loginSuccess.Remove(successToken_);
    }
    subscribedTo_.Reset();
    errorToken_ = successToken_ = 0;
}

void Cat3Manager::SetStatus(const std::string& text, bool error) {
    if (Text* status = page5_loginStatus.Get()) {
        status->text = text;
        status->color = error ? kErrorText : theme::kText;
    }
}

// Finishes a login from the form or from a stored token: saves the e-mail, applies the rider's
// units, marks the session as logged in, and starts loading roads and equipment while the home
// page is still a second away.
void Cat3Manager::LoginSuccess(const std::string&) {
    auto& settings = GetEngine().GetPlatform().settings;
    auto* manager = LoginManager::instance;
    if (settings) {
        // After a silent login the field still holds the e-mail prefilled by OpenCatHomePage, so
        // saving it keeps the stored value.
        settings->SetString(LoginManager::LoginKey(Flavour()),
                            loginInputField ? loginInputField->GetText() : "");
        settings->Save();
    }
    // Any units value other than 0 switches the app to imperial.
    if (manager && manager->loggedInUserInfo)
        PageManager::SetImperial(manager->loggedInUserInfo->units != 0);
    if (manager) manager->SetLoggedIn();
    PageManager* pm = Pages();
    if (pm)
        if (SidePanel* side = pm->sidePanel.Get()) side->SetUserInfo();
    // Ends this attempt's subscription, so a login after a later logout starts with a fresh one.
    Unsubscribe();
    SetStatus("Logged in!", false);
    // Delays the jump by one second, during which the status set above stays on the page.
    Invoke("GotoHomePage", 1.0, [this] { GotoHomePage(); });
    if (auto* sensors = SensorManager::instance) sensors->AddSuperUserSensors();
    if (pm) {
        if (Cat5Manager* roads = pm->cat5Manager.Get()) roads->GetRoads(false);
        if (Cat4Equipment* equipment = pm->cat4Equipment.Get())
            equipment->GetAllItemsForPreloading();
        // Set up once per login, so the tasks done in this session tick their rows.
        DiscoveryManager::SetupDiscoveryItems();
    }
}

// Refreshes the service links first, then lifts the overlay and leaves the login page; the status
// is emptied for the next visit.
void Cat3Manager::GotoHomePage() {
    CheckStrava();
    if (PageManager* pm = Pages()) {
        pm->Wait(false);
        pm->JumpToPage("2", "0");
    }
    SetStatus("", false);
}

void Cat3Manager::LoginError(const std::string& msg) {
    // The cause goes to the log only, as the page shows the same text for every failure.
    Log::Info("error: " + msg);
    if (PageManager* pm = Pages()) pm->Wait(false);
    SetStatus("Invalid email or password.", true);
    Unsubscribe();
    // A refused stored token also ends here, with the prompt still hidden, so the prompt and
    // carousel have to be brought up as in checkLogin.
    if (auto prompt = loginPrompt.lock()) prompt->SetActive(true);
    if (auto logo = SplashScreenLogo.lock()) logo->SetActive(false);
    SpawnLoginLandingPages();
}

// --- Password reset ----------------------------------------------------------------------------

void Cat3Manager::ResetPasswordButtonClick() {
    if (Text* status = page7_resetPasswordStatus.Get()) status->text = "Processing..";
    PageManager* pm = Pages();
    if (pm) pm->Wait(true);
    auto* api = APIManager::instance;
    if (!api) return;
    const std::string email = resetPasswordInputField ? resetPasswordInputField->GetText() : "";
    Ref<Cat3Manager> self(this);
    // Only the outcome matters, so the reply's data is taken as it comes.
    api->Call<Json, Json>(
        "auth/forgot-password?email=" + url::EncodeQueryValue(email), std::nullopt,
        [self](Json) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            PageManager* pm = me->Pages();
            if (pm) {
                // The page is looked up when the reply arrives, and the form is emptied afterwards
                // so that a later visit starts blank.
                pm->JumpToPage(me->pageResetSuccess.Get());
                pm->Wait(false);
            }
            if (Text* status = me->page7_resetPasswordStatus.Get()) {
                status->text.clear();
                status->color = theme::kText;
            }
            if (InputField* field = me->resetPasswordInputField.Get()) field->SetText("");
        },
        [self](const std::string&, const Json&) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            if (PageManager* pm = me->Pages()) pm->Wait(false);
            if (Text* status = me->page7_resetPasswordStatus.Get()) {
                status->text = "Invalid email";
                status->color = kErrorText;
            }
        });
}

// --- Logout ------------------------------------------------------------------------------------

void Cat3Manager::LogOutButtonClick() {
    PageManager* pm = Pages();
    if (!pm) return;
    // The popup can outlive this component, so its buttons go through a Ref and not a plain
    // pointer.
    Ref<Cat3Manager> self(this);
    pm->ShowCustomPopup("SIGN OUT CONFIRMATION", "Are you sure you want to log out?",
                        {PageManager::CustomPopupButton("Yes", std::function<void()>([self] {
                                                            if (Cat3Manager* me = self.Get())
                                                                me->OnAlertLogoutOkClick();
                                                        }),
                                                        true),
                         PageManager::CustomPopupButton("No", std::function<void()>([self] {
                                                            if (Cat3Manager* me = self.Get())
                                                                me->OnAlertLogoutCancelClick();
                                                        }),
                                                        true)});
}

void Cat3Manager::OnAlertLogoutCancelClick() {
    if (PageManager* pm = Pages()) pm->HideCustomPopup("");
}

// Ends devices, session and stored login in that order, then reopens the category and clears what
// the other pages still hold of the rider.
void Cat3Manager::OnAlertLogoutOkClick() {
    PageManager* pm = Pages();
    // The remote screen is disconnected first, while the session is still up.
    if (auto* screens = ScreenManager::instance; screens && screens->connectedScreenApp && pm)
        if (Cat1Screen* screen = pm->Cat1Screen.Get()) screen->DisconnnectScreenApp();
    auto* gateway = MobileGateway::instance;
    if (gateway && gateway->isLoading && pm) {
        // The start's re-send routine lives with the gateway; the session end below clears it.
        if (CatXRiding* riding = pm->CatXRiding.Get()) riding->DisableRidingMode();
    }
    if (auto* manager = LoginManager::instance) manager->OnDisConnectButtonClick();
    // Emptied without change events. OpenCatHomePage writes the e-mail field again from the
    // settings.
    for (const auto& field : {loginInputField, passwordInputField, resetPasswordInputField})
        if (InputField* f = field.Get()) f->SetTextWithoutNotify("");

    // Has to come before OpenCatHomePage, whose checks end in checkLogin: a token still in the
    // store there would log the rider in again.
    LoginManager::ForgetStoredLogin(Flavour());
    if (pm)
        if (SidePanel* side = pm->sidePanel.Get())
            for (const auto& mark : {side->screenOK, side->screenNOTOK, side->noScreen})
                if (auto node = mark.lock()) node->SetActive(false);
    OpenCatHomePage();
    if (gateway) gateway->StopGateWay();
    if (pm) {
        // Drops the home image, the activity list and the loaded events, so the next rider does
        // not see those of the previous one.
        if (Cat2Home* home = pm->cat2Home.Get()) {
            if (WebImage* image = home->mainImage.Get()) image->Clear();
            if (ActivityBrowser* browser = home->browser.Get()) browser->Reset();
        }
        if (Cat6Manager* events = pm->Cat6Manager.Get()) events->events.reset();
        // Runs whatever the gateway's state was, unlike the call above, which applies only while
        // it was loading.
        if (CatXRiding* riding = pm->CatXRiding.Get()) riding->DisableRidingMode();
        pm->Wait(false);
    }
}

// --- Landing carousel --------------------------------------------------------------------------

void Cat3Manager::SpawnLoginLandingPages() {
    // Several paths lead here, such as a missing token and a failed login, so the pages are built
    // once. The flag is set only at the end, which lets a call that failed on wiring be repeated
    // later.
    if (_areLoginLandingPagesSpawned) return;
    Pager* pager = LoginLandingHScrollSnap.Get();
    LoginLandingPageUITemplate* templ = LoginLandingPageTemplate.Get();
    auto content = pager ? pager->content.lock() : nullptr;
    if (!pager || !templ || !content) {
        Log::Error("Cat3Manager: the landing carousel is not set up");
        return;
    }
    // Removes whatever pages the scene came with, to be replaced by one per data record.
    for (const auto& page : content->Children()) GetEngine().Destroy(page.get());
    // Destroyed pages leave at the end of the frame; they count no more as pages at once.
    for (const auto& page : content->Children()) page->SetActive(false);
    for (const auto& record : LoginLandingPageData) {
        NodePtr copy = GetEngine().Instantiate(templ->GetNode(), content.get());
        if (!copy) continue;
        // A copy may take over an inactive state from its template, so it is switched on
        // explicitly.
        copy->SetActive(true);
        if (auto* view = copy->GetComponent<LoginLandingPageUITemplate>()) view->Initialize(record);
    }
    pager->GoToPage(0, false);
    if (SnapPageDots* dots = LoginLandingPageDots.Get()) {
        // Kept as the count, so that the dots' own start does not drop them.
        dots->nPAge = static_cast<int>(LoginLandingPageData.size());
        dots->setPageOnInit = true;
        dots->SetPageNum(dots->nPAge);
    }
    _areLoginLandingPagesSpawned = true;
}

// Tests the whole parent chain, so the carousel counts as hidden when its page or prompt is.
bool Cat3Manager::CarouselVisible() const {
    Pager* pager = LoginLandingHScrollSnap.Get();
    return pager && pager->GetNode().ActiveInHierarchy();
}

// Called on each update to keep the coroutine in line with the page: it runs only while the
// carousel is visible, the animation is on and no pointer is down.
void Cat3Manager::CheckLoginLandingAnimation() {
    const Input& input = GetEngine().GetInput();
    if (!CarouselVisible() || !LoginLandingPageAnimation || input.PointerHeld() ||
        input.PointerWentDown()) {
        // A touch cancels the wait under way, so after release the full interval passes again
        // before a page turns.
        if (_loginLandingPageAnimationCor) StopCoroutine(_loginLandingPageAnimationCor);
        _loginLandingPageAnimationCor = {};
        return;
    }
    // An empty handle means no coroutine is running; without this test each frame would start
    // another.
    if (!_loginLandingPageAnimationCor)
        _loginLandingPageAnimationCor = StartCoroutine(WaitAnimateLodingLandingPages());
}

Routine Cat3Manager::WaitAnimateLodingLandingPages() {
    while (CarouselVisible()) {
        co_await Wait(LoginLandingPageAnimationRate);
        // Checked again because the carousel may have been hidden during the wait.
        if (!CarouselVisible()) break;
        AnimateLoginLandingPages();
    }
    // The routine clears its own handle when it ends by itself, or the next update would take it
    // for still running.
    _loginLandingPageAnimationCor = {};
}

// Moves one page and turns round at the ends: three pages are shown as 0, 1, 2, 1, 0.
void Cat3Manager::AnimateLoginLandingPages() {
    Pager* pager = LoginLandingHScrollSnap.Get();
    if (!pager) return;
    const int count = pager->PageCount();
    // With no page or a single one there is nowhere to go, and the step below would leave the
    // range.
    if (count < 2) return;
    const int current = pager->CurrentPage();
    // The direction is corrected before the step: on page 2 of 0 to 2 it becomes -1, so the target
    // is 1 and not 3.
    if (_loginLandingPageAnimationDirection > 0 && current >= count - 1)
        _loginLandingPageAnimationDirection = -1;
    else if (_loginLandingPageAnimationDirection < 0 && current <= 0)
        _loginLandingPageAnimationDirection = 1;
    pager->GoToPage(current + _loginLandingPageAnimationDirection);
    // The dots are set from the pager after the move, not from the computed target.
    if (SnapPageDots* dots = LoginLandingPageDots.Get()) dots->FocusToPage(pager->CurrentPage());
}

// --- Support -----------------------------------------------------------------------------------

void Cat3Manager::OpenMail() {
    // The address comes from the settings alone; with none stored, the button only leaves a
    // warning in the log.
    auto& settings = GetEngine().GetPlatform().settings;
    const std::string address = settings ? settings->GetString(kSupportUrlKey, "") : std::string();
    if (address.empty()) {
        Log::Warning("Cat3Manager: no support address is set");
        return;
    }
    if (PageManager* pm = Pages()) pm->OpenUrl(address);
}

}  // namespace nolvi
