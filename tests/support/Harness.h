#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "app/App.h"
#include "platform/Engine.h"
#include "support/HarnessBase.h"

namespace nolvi::testing {

// For Harness<App>: the app without its account pages' start-up (no login page, no server
// status check at start), for tests of the layers below those pages. The account pages still
// exist; only the page manager's link to them is cut, so nothing opens them on its own.
App::SceneTweak WithoutAccountStart();

// A test platform with an engine of type E (Engine or App) running on it. The platform is made
// first and outlives the engine. A configure step, when given, runs on the platform before the
// engine is made (stored settings, routes, time zone of a "cold start"). For an App, a scene
// tweak, when given, runs on the built scene before it starts, at every start.
template <class E>
class Harness : public HarnessBase {
public:
    Harness() { Start(); }
    explicit Harness(const std::function<void(TestPlatform&)>& configure) {
        if (configure) configure(platform());
        Start();
    }
    Harness(const std::function<void(TestPlatform&)>& configure,
            App::SceneTweak beforeStart) requires
        std::is_constructible_v<E, Platform, const App::SceneTweak&>
        : beforeStart_(std::move(beforeStart)) {
        if (configure) configure(platform());
        Start();
    }
    ~Harness() override { Stop(); }

    E& engine() { return *engine_; }
    E& app() { return *engine_; }

    // Ends the engine and starts a new one on the same platform: what a relaunch of the app
    // finds (settings, secrets, files) stays; the sockets and requests of the old one are gone.
    void Restart() {
        Stop();
        Start();
    }

private:
    void Start() {
        if constexpr (std::is_constructible_v<E, Platform, const App::SceneTweak&>)
            engine_ = std::make_unique<E>(platform().Make(), beforeStart_);
        else
            engine_ = std::make_unique<E>(platform().Make());
        SetEngine(engine_.get());
    }
    void Stop() {
        SetEngine(nullptr);
        engine_.reset();
    }
    App::SceneTweak beforeStart_;
    std::unique_ptr<E> engine_;
};

using EngineHarness = Harness<Engine>;
using AppHarness = Harness<App>;

}  // namespace nolvi::testing
