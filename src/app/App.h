#pragma once

#include <functional>

#include "platform/Engine.h"

namespace nolvi {

// The composition root: the engine with the app's scene built on it.
//
// State that lives as long as one run of the app is held here rather than in statics, so each
// new App (each test) starts as a fresh run does. The scene is torn down first when the App
// goes, so every OnDestroy still finds these members.
class App : public Engine {
public:
    // Runs on the built scene before it starts (no Awake has run yet): a layout or state that
    // the app's own scene data does not have, for tests of how the app starts from it.
    using SceneTweak = std::function<void(Node& mobileApp)>;

    explicit App(Platform platform, const SceneTweak& beforeStart = {});
    ~App() override;

    // The running app; nullptr without one (no engine, or a bare engine as in engine tests).
    static App* Current();

    // The scene object that carries the managers.
    Node& MobileApp() const { return *mobileApp_; }

    // The user's unit system is imperial; read through PageManagerUnits.
    bool isImperial = false;

private:
    NodePtr mobileApp_;
};

}  // namespace nolvi
