// The demo's and the walk's steps against the simulator: each acts on the page it needs, and
// acts again when the app moves to another page meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtBleNative.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "sim/GatewaySim.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"
#include "walk/Walk.h"

namespace nolvi::e2e {
namespace {

std::string PageKey() {
    auto* pm = PageManager::instance;
    const MAPage* page =
        pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
    return page ? page->Key() : "";
}

int ConnectedRows() {
    int n = 0;
    if (auto* sm = SensorManager::instance)
        for (SensorMenuItem* row : sm->Rows()) n += row->state == SensorMenuItem::State::connected;
    return n;
}

class WalkE2eTest : public ::testing::Test {
protected:
    static E2eHarness::Options Demo() {
        return {.configure = [](sim::Simulator& sim, QtPlatform& platform) {
            platform.GetBle().SetBackend(sim.radio());
            // The Screen App reports only when the test lets it.
            sim.screenApp().setStatusPaused(true);
        }};
    }
    void LogIn() {
        walk::AutoLogin login({sim::WebApi::kDemoEmail, sim::WebApi::kDemoPassword},
                              [this](const std::string& error) {
                                  loginError = error;
                                  loggedIn = true;
                              });
        login.Start();
        ASSERT_TRUE(h.RunUntil(
            [&] {
                login.Frame();
                return loggedIn;
            },
            25));
        ASSERT_EQ(loginError, "");
    }
    std::vector<std::string> steps;
    std::string loginError;
    bool loggedIn = false;
    E2eHarness h{Demo()};
};

// The Screen App's first report sends the app to the home page, as it must; the sensor step
// opens the riding page again and connects there.
TEST_F(WalkE2eTest, TheSensorStepOpensTheRidingPageAgainWhenTheAppLeavesIt) {
    LogIn();
    std::string error = "(not done)";
    walk::SensorCheck sensors([&](const std::string& e) { error = e; },
                              [&](const std::string& s) { steps.push_back(s); });
    sensors.Start();
    ASSERT_TRUE(h.RunUntil([] { return PageKey() == "10-0"; }, 5));
    h.Sim().screenApp().setStatusPaused(false);
    // The report lands while the step waits for its rows.
    ASSERT_TRUE(h.RunUntil(
        [] {
            return ScreenManager::instance->connectedScreenApp && PageKey() == "2-0" &&
                   !PageManager::instance->switchingBetweenScreens;
        },
        10));
    EXPECT_TRUE(h.RunUntil(
        [&] {
            sensors.Frame();
            return error != "(not done)";
        },
        15));
    EXPECT_EQ(error, "");
    EXPECT_EQ(ConnectedRows(), 2);
    EXPECT_EQ(PageKey(), "10-0");
}

}  // namespace
}  // namespace nolvi::e2e
