#include "link/ScreenManager.h"

#include <string>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi {

void ScreenManager::Awake() {
    ClaimInstance();
}

void ScreenManager::OnEnable() {
    if (unauthorizedToken_ == 0)
        unauthorizedToken_ = APIManager::OnUnauthorized.Add([self = Ref<ScreenManager>(this)] {
            if (ScreenManager* me = self.Get()) me->OnUnauthorized();
        });
}

void ScreenManager::OnDisable() {
    if (unauthorizedToken_ != 0) APIManager::OnUnauthorized.Remove(unauthorizedToken_);
    unauthorizedToken_ = 0;
}

void ScreenManager::OnDestroy() {
    ReleaseInstance();
}

void ScreenManager::CheckScreenApp() {
    LoginManager* login = LoginManager::instance;
    if (!login || !login->isLoggedIn) return;
    // The control_ping and the "pb"/"ok" states need the gateway's status frames; until they
    // arrive no Screen App can be connected.
    if (!connectedScreenApp) {
        if (PageManager* pm = PageManager::instance)
            if (SidePanel* panel = pm->sidePanel.Get()) panel->SetScreenButton("noscreen");
    }
}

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
    if (pm && pm->GetPage("3", "5")) pm->JumpToPage("3", "5");
    if (pm)
        if (Cat3Manager* account = pm->cat3Manager.Get()) account->OpenCatHomePage();
    if (MobileGateway* gateway = MobileGateway::instance) gateway->StopGateWay();
}

void ScreenManager::ReceivedClientStatus(const MobileGateway::ServerResponses::ClientStatus&) {}
void ScreenManager::ClickScreenAppConnectButton(const std::shared_ptr<ScreenApp>&) {}
void ScreenManager::ClickScreenAppDisconnectButton(const std::shared_ptr<ScreenApp>&) {}
void ScreenManager::checkScreenAppQualitySettings(const std::shared_ptr<ScreenApp>&) {}
void ScreenManager::setupSettingsLevel(ScreenApp::ScreenSettingsLevel,
                                       const std::shared_ptr<ScreenApp>&) {}

bool ScreenApp::isTimedOut() const { return true; }
void ScreenApp::Connect() {}
void ScreenApp::ConnectSuccess(const MobileGateway::ServerResponses::CommandResult&) {}
void ScreenApp::Disconnect() {}

}  // namespace nolvi
