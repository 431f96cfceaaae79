/*
 * Runs login and logout for the session. A connect click hands e-mail and password to the login
 * component, whose events come back as a status text or, on success, as the logged-in flag and the
 * loading of roads and sensor sources; both handlers do nothing until a connect click has set
 * inTestApp. Logout clears the session record and flag, resets rides and sensors, and then closes
 * the gateway. Start-up goes straight to the account pages when the page manager has them.
 */
#include "backend/LoginManager.h"

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"

#include "backend/records/AccountRecords.h"
#include "home/Cat2Home.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/RideManager.h"
#include "roads_events/Cat8Manager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

LoginManager::SessionKeyNames LoginManager::SessionKeys(APIManager::AppType flavour,
                                                        const std::string& apiName) {
    // Tested before the API name, so SuperTest keeps its own pair even when that name contains
    // "dev".
    if (flavour == APIManager::AppType::SuperTest) return {"token_superTest", "uuid_superTest"};
    if (apiName.find("dev") != std::string::npos) return {"tokendev", "uuiddev"};
    return {"token", "uuid"};
}

std::string LoginManager::LoginKey(APIManager::AppType flavour) {
    return flavour == APIManager::AppType::SuperTest ? "login_superTest" : "login";
}

void LoginManager::ForgetStoredLogin(APIManager::AppType flavour) {
    Engine* engine = Engine::Current();
    if (!engine) return;
    Platform& platform = engine->GetPlatform();
    if (platform.settings) {
        platform.settings->DeleteKey(LoginKey(flavour));
        platform.settings->Save();
    }
    if (!platform.secureStore) return;
    const bool superTest = flavour == APIManager::AppType::SuperTest;
    // These must cover the names SessionKeys can return: one added there but not here would
    // survive a forgotten login.
    const std::vector<std::string> keys =
        superTest ? std::vector<std::string>{"token_superTest", "uuid_superTest"}
                  : std::vector<std::string>{"token", "uuid", "tokendev", "uuiddev"};
    for (const auto& key : keys) platform.secureStore->Remove(key);
}

APIManager::AppType LoginManager::Flavour() const {
    auto* api = APIManager::instance;
    return api ? api->CurrentAppType : APIManager::AppType::Normal;
}

void LoginManager::DeclareWiring(WiringCheck& check) const {
    check.Reference("userLogin", userLogin);
    check.Reference("startPanel", startPanel);
    check.Reference("mainView", mainView);
    check.Reference("loginInputField", loginInputField);
    check.Reference("passwordInputField", passwordInputField);
    check.Reference("statusLabel", statusLabel);
    check.Reference("autoConnectToggle", autoConnectToggle);
    // An empty list would pass the loop below without a single check, so an empty reference is
    // handed over in its place.
    if (TutorialScreens.empty()) check.Reference("TutorialScreens[0]", NodeRef());
    for (const auto& screen : TutorialScreens) check.Reference("TutorialScreens[]", screen);
}

void LoginManager::Awake() {
    if (!ClaimInstance()) return;
    if (auto view = mainView.lock()) view->SetActive(false);
}

void LoginManager::OnEnable() {
    auto* login = userLogin.Get();
    // A second enable without a disable between must not subscribe again: each event would run its
    // handler twice, and the first pair of tokens would be overwritten and could no longer be
    // removed.
    if (!login || subscribedTo_) return;
    subscribedTo_ = login;
    errorToken_ = login->loginError.Add([this](const std::string& msg) { UpdateStatus(msg); });
    successToken_ = login->loginSuccess.Add([this](const std::string& msg) { LoginSucess(msg); });
}

void LoginManager::OnDisable() {
    // Unsubscribes from the component that was subscribed to, not from userLogin, which is public
    // and may point elsewhere by now. The reset below lets the next OnEnable subscribe again.
    if (auto* login = subscribedTo_.Get()) {
        login->loginError.Remove(errorToken_);
        login->loginSuccess.Remove(successToken_);
    }
    subscribedTo_.Reset();
}

void LoginManager::Start() {
    auto& settings = GetEngine().GetPlatform().settings;
    // Offers the last used e-mail again; without a settings store or a stored value the field is
    // emptied.
    if (auto* field = loginInputField.Get())
        field->SetTextWithoutNotify(settings ? settings->GetString(LoginKey(Flavour()), "") : "");
    ToRealAppClick();
}

void LoginManager::OnDestroy() {
    ReleaseInstance();
}

void LoginManager::OnDisConnectButtonClick() {
    auto* gateway = MobileGateway::instance;
    if (gateway) gateway->isLoading = false;
    if (PageManager* pages = PageManager::instance)
        if (SidePanel* side = pages->sidePanel.Get()) side->SetScreenButton("off");
    Log::Info("Clicked Disconnect Button");
    if (auto* login = userLogin.Get()) login->Logout();
    // From here on RiderPrefs refuses new requests, since it tests this record and not isLoggedIn.
    loggedInUserInfo.reset();
    isLoggedIn = false;
    UpdateStatus("disconnected");
    // The next login's first dashboard opening loads its banner again, the same address too.
    if (PageManager* pages = PageManager::instance)
        if (Cat2Home* home = pages->cat2Home.Get()) home->ResetBanner();
    // A quick ride of this session is not announced to the next one.
    if (PageManager* pages = PageManager::instance)
        if (Cat8Manager* orvane = pages->Cat8Manager.Get()) orvane->EndQuickRide();
    if (RideManager* rides = RideManager::instance) rides->Reset();
    if (SensorManager* sensors = SensorManager::instance) sensors->Reset();
    if (gateway) {
        gateway->Disconnect();
        gateway->StopGateWay();
    }
}

void LoginManager::ShowTutorialScreen(int nr) {
    // With three screens, nr 1 shows the second and hides the others; -1 equals no index, so all
    // three are hidden.
    for (std::size_t i = 0; i < TutorialScreens.size(); ++i)
        if (auto screen = TutorialScreens[i].lock()) screen->SetActive(static_cast<int>(i) == nr);
    if (TutorialScreens.empty()) return;
    auto first = TutorialScreens.front().lock();
    // The container is taken from the first screen alone, so the screens are expected to share one
    // parent.
    Node* container = first ? first->Parent() : nullptr;
    if (!container) return;
    if (nr == -1)
        container->SetActive(false);
    else if (!container->ActiveSelf())
        container->SetActive(true);
}

void LoginManager::OnStartPanelClick() {
    if (auto view = mainView.lock()) {
        view->SetActive(true);
        // Over the pages, which the scene builds later.
        if (Node* panel = view->Parent()) panel->SetAsLastSibling();
    }
    if (auto panel = startPanel.lock()) panel->SetActive(false);
    auto& settings = GetEngine().GetPlatform().settings;
    // A missing key reads as 0, so nothing connects by itself until the toggle has been stored as
    // on.
    if (settings && settings->GetInt(kAutoConnectKey, 0) != 0) {
        OnConnectButtonClick();
        if (auto* toggle = autoConnectToggle.Get()) toggle->SetIsOn(true);
    }
}

void LoginManager::AutoConnectToggle() {
    auto& settings = GetEngine().GetPlatform().settings;
    auto* toggle = autoConnectToggle.Get();
    if (!settings || !toggle) return;
    settings->SetInt(kAutoConnectKey, toggle->IsOn() ? 1 : 0);
    settings->Save();
}

void LoginManager::OnConnectButtonClick() {
    // Set before Login is called, so that even an event raised during that call gets past the
    // tests in UpdateStatus and LoginSucess.
    inTestApp = true;
    if (RideManager* rides = RideManager::instance) rides->Reset();
    Log::Info("Clicked Connect Button");
    const std::string email = loginInputField ? loginInputField->GetText() : "";
    if (auto* login = userLogin.Get())
        login->Login(email, passwordInputField ? passwordInputField->GetText() : "");
    auto& settings = GetEngine().GetPlatform().settings;
    if (settings) {
        // Stored before the outcome is known, so Start can offer the e-mail again after a failed
        // login too. The password is not stored here.
        settings->SetString(LoginKey(Flavour()), email);
        settings->Save();
    }
    UpdateStatus("connecting...");
}

void LoginManager::ToRealAppClick() {
    if (auto panel = startPanel.lock()) panel->SetActive(false);
    auto* pm = PageManager::instance;
    // The start panel is already hidden at this point, whether or not there are pages to open.
    if (!pm || !pm->cat3Manager) {
        Log::Warning("LoginManager: no account pages to open");
        return;
    }
    pm->cat3Manager->OpenCatHomePage();
}

void LoginManager::UpdateStatus(const std::string& msg) {
    if (!inTestApp) return;
    if (auto* label = statusLabel.Get()) label->text = msg;
}

void LoginManager::LoginSucess(const std::string& msg) {
    if (!inTestApp) return;
    UpdateStatus(msg);
    // The flag is raised before roads and sensor sources are asked for, so code run by those calls
    // finds isLoggedIn true. loggedInUserInfo is not filled here.
    SetLoggedIn();
    if (RideManager* rides = RideManager::instance) rides->GetRoads();
    if (SensorManager* sensors = SensorManager::instance) sensors->SetClientSources();
}

}  // namespace nolvi
