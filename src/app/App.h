#pragma once

#include "platform/Engine.h"

namespace nolvi {

// The composition root: the engine with the app's scene built on it.
class App : public Engine {
public:
    explicit App(Platform platform);
    ~App() override;

    // The scene object that carries the managers.
    Node& MobileApp() const { return *mobileApp_; }

private:
    NodePtr mobileApp_;
};

}  // namespace nolvi
