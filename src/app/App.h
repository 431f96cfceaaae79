#pragma once

#include <functional>

#include "platform/Engine.h"

namespace nolvi {

// The composition root: the engine with the app's scene built on it.
class App : public Engine {
public:
    // Runs on the built scene before it starts (no Awake has run yet): a layout or state that
    // the app's own scene data does not have, for tests of how the app starts from it.
    using SceneTweak = std::function<void(Node& mobileApp)>;

    explicit App(Platform platform, const SceneTweak& beforeStart = {});
    ~App() override;

    // The scene object that carries the managers.
    Node& MobileApp() const { return *mobileApp_; }

private:
    NodePtr mobileApp_;
};

}  // namespace nolvi
