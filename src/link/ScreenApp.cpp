#include "link/ScreenApp.h"

#include <string>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/LoginManager.h"
#include "home/DiscoveryManager.h"
#include "link/CommandRequest.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi {

namespace {

std::string DeviceId() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetPlatform().device->UniqueId() : std::string();
}

// The Screen App's menu that matches the category of the page the phone shows; empty for a
// category it has no menu for.
std::string NavForCategory(const std::string& category) {
    if (category == "1") return "Screen setup";
    if (category == "2") return "Dashboard";
    if (category == "3") return "Account";
    if (category == "4") return "Shop";
    if (category == "5") return "roads";
    if (category == "6") return "Events";
    if (category == "x" || category == "10") return "Riding";  // the riding page is "10"
    return {};
}

}  // namespace

double ScreenApp::Now() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetClock().SteadySeconds() : 0;
}

// Measured on the steady clock: moving the device's clock or zone must not make a Screen App
// that went quiet look present (or a present one absent).
bool ScreenApp::isTimedOut() const {
    return Now() - latestUpdateTimeStamp > kTimeOutSeconds;
}

void ScreenApp::Connect() {
    // The acknowledgement carries no Screen App id; the registry pairs acknowledgements with
    // the connects in the order they were sent.
    if (ScreenManager* screens = ScreenManager::instance)
        screens->AwaitConnectAck(shared_from_this());
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SendConnect(DeviceId());
}

void ScreenApp::ConnectSuccess(const MobileGateway::ServerResponses::CommandResult& commandResult) {
    const auto command = CommandRequest::ParseIgnoreCase(commandResult.payload.command);
    if (command != CommandRequest::Commands::control_connect) return;
    if (!commandResult.payload.success) {
        Log::Info("connect result false");
        return;
    }
    Engine* engine = Engine::Current();
    if (engine) engine->GetPlatform().settings->SetInt("FirstConnectedScreenAPP", 1);
    ScreenManager* screens = ScreenManager::instance;
    if (screens) screens->connectedScreenApp = shared_from_this();
    connected = true;
    DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kScreenApp, true);
    latestUpdateTimeStamp = Now();
    if (screens && latestStatus) screens->SetLatestShortId(latestStatus->payload.short_id);

    MobileGateway* gateway = MobileGateway::instance;
    if (!gateway) return;
    if (PageManager* pm = PageManager::instance; pm && pm->PageStackManagement)
        if (MAPage* page = pm->PageStackManagement->CurrentPage())
            if (const std::string nav = NavForCategory(page->category); !nav.empty())
                gateway->SendNav(nav, "");
    const LoginManager* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    gateway->SendUnitSetting(user ? user->units : 0);
}

void ScreenApp::Disconnect() {
    connected = false;
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SendDisconnect(DeviceId());
}

}  // namespace nolvi
