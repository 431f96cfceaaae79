#include "app/App.h"

#include "app/PageManagerUnits.h"
#include "app/Scenes.h"

namespace nolvi {

App::App(Platform platform, const SceneTweak& beforeStart) : Engine(std::move(platform)) {
    // Process-wide flags start as a fresh run of the app has them.
    PageManagerUnits::isImperial = false;
    mobileApp_ = CreateNode("MobileAPP");
    mobileApp_->Stretch();
    mobileApp_->SetActive(false);
    BuildLogScene(*this, *mobileApp_);
    BuildBackendScene(*this, *mobileApp_);
    BuildShellScene(*this, *mobileApp_);
    if (beforeStart) beforeStart(*mobileApp_);
    mobileApp_->SetActive(true);
}

App::~App() = default;

}  // namespace nolvi
