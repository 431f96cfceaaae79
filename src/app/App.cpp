#include "app/App.h"

#include "app/PageManager.h"
#include "app/Scenes.h"
#include "backend/APIManager.h"
#include "ride/WorkoutManager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

void ConnectShell() {
    // The web API client sits below the shell: it raises events, the shell shows the popups.
    auto* api = APIManager::instance;
    if (!api) return;
    api->OnServerNotice.Add([](APIManager::ServerNotice notice) {
        using Msg = PageManager::CustomPredefinedMessage;
        auto* pm = PageManager::instance;
        if (!pm) return;
        switch (notice) {
            case APIManager::ServerNotice::ServerError:
                pm->ShowCustomPredefinedMessage(Msg::ServerError);
                break;
            case APIManager::ServerNotice::ServerDown:
                pm->ShowCustomPredefinedMessage(Msg::ServerDown);
                break;
            case APIManager::ServerNotice::UpdateClient:
                pm->ShowCustomPredefinedMessage(Msg::UpdateClient);
                break;
        }
    });
    api->OnReplyReceived.Add([] {
        if (auto* pm = PageManager::instance; pm && pm->currentPopupName == "ServerError")
            pm->HideCustomPopup("");
    });
}

}  // namespace

App::App(Platform platform, const SceneTweak& beforeStart) : Engine(std::move(platform)) {
    WorkoutManager::WorkoutPlayer::Clear();  // static slots: no workout of an earlier app
    mobileApp_ = CreateNode("MobileAPP");
    mobileApp_->Stretch();
    mobileApp_->SetActive(false);
    BuildLogScene(*this, *mobileApp_);
    BuildBackendScene(*this, *mobileApp_);
    BuildShellScene(*this, *mobileApp_);
    if (beforeStart) beforeStart(*mobileApp_);
    mobileApp_->SetActive(true);
    ConnectShell();
}

App::~App() {
    if (auto* sensors = SensorManager::instance) sensors->OnApplicationQuit();
    // Before the members below go: components' OnDestroy may read them.
    DestroyScene();
    WorkoutManager::WorkoutPlayer::Clear();
}

App* App::Current() {
    return dynamic_cast<App*>(Engine::Current());
}

}  // namespace nolvi
