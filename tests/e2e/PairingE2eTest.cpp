// The gateway link over a real websocket: the rider logs in, the phone finds the gateway through
// the web API and registers, the simulated Screen App reports and the phone pairs with it; a ride
// started from the phone puts the Screen App on the road, and its end brings it back.
#include <gtest/gtest.h>

#include <string>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "e2e/E2eHarness.h"
#include "link/Cat1Screen.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtDevice.h"
#include "platform/ui/Text.h"
#include "sim/GatewaySim.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {
namespace {

// The side panel's Screen App mark is set (the panel itself may be closed).
bool Shown(const NodeRef& ref) {
    auto node = ref.lock();
    return node && node->ActiveSelf();
}

class PairingE2eTest : public ::testing::Test {
protected:
    sim::GatewaySim& gatewaySim() { return h.Sim().gatewaySim(); }
    std::shared_ptr<ScreenApp> Connected() { return ScreenManager::instance->connectedScreenApp; }

    E2eHarness h;
};

TEST_F(PairingE2eTest, TheScreenAppPairsAndFollowsARideStartedOnThePhone) {
    h.LogIn();
    ASSERT_TRUE(h.RunUntil([&] { return Connected() && Connected()->latestStatus; }, 15));
    const auto screen = Connected();
    EXPECT_EQ(screen->uniqueID, "SIM-SCREEN-1");
    EXPECT_EQ(screen->name, "Windows");
    EXPECT_EQ(screen->plaform, ScreenApp::ScreenAppPlatform::windows);
    EXPECT_FALSE(screen->isTimedOut());

    // The gateway heard the register first, then the connect with this device's id.
    const auto commands = gatewaySim().commands();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.front().name, "gateway_register");
    const auto connect = gatewaySim().lastCommand("control_connect");
    ASSERT_TRUE(connect.has_value());
    EXPECT_EQ(connect->payload.value("message").toString().toStdString(),
              h.Platform().GetDevice().UniqueId());
    EXPECT_EQ(gatewaySim().controlledBy().toStdString(), h.Platform().GetDevice().UniqueId());
    // 8192 MB on Windows: ultra, level 2.
    ASSERT_TRUE(gatewaySim().lastCommand("set_quality").has_value());
    EXPECT_EQ(gatewaySim().lastCommand("set_quality")->payload.value("message").toString(), "2");

    // Every 2 s the registry pings and the side panel shows the Screen App as present.
    ASSERT_TRUE(
        h.RunUntil([] { return Shown(PageManager::instance->sidePanel.Get()->screenOK); }, 5));
    EXPECT_TRUE(h.RunUntil([&] { return gatewaySim().commands("control_ping").size() >= 2; }, 6));
    PageManager::instance->sidePanel.Get()->Open();
    h.RunFor(1);
    h.Snapshot("side-panel-screen-app");
    PageManager::instance->sidePanel.Get()->Close();
    // The Screen App page names the paired Screen App and marks its render quality.
    PageManager::instance->Cat1Screen.Get()->OpenCat1();
    h.RunFor(1);
    EXPECT_NE(
        PageManager::instance->Cat1Screen.Get()->page1screenAppNameLabel->text.find("Windows"),
        std::string::npos);
    h.Snapshot("screen-app-page");

    // A ride started on the phone: the Screen App leaves its menu for the road.
    MobileGateway::instance->StartRide("road-uuid-1", 12, false, "", false, "");
    ASSERT_TRUE(h.RunUntil(
        [&] {
            const auto status = Connected()->latestStatus;
            return status && status->payload.riding && status->payload.scene == "road-uuid-1";
        },
        10));
    const auto start = gatewaySim().lastCommand("start_ride");
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->payload.value("roadUUID").toString(), "road-uuid-1");
    EXPECT_EQ(start->payload.value("section").toInt(), 12);
    EXPECT_FALSE(Connected()->latestStatus->payload.ride_id.empty());

    // A Screen App that stops reporting is shown as absent after 15 s.
    gatewaySim().setStatusPaused(true);
    EXPECT_TRUE(
        h.RunUntil([] { return Shown(PageManager::instance->sidePanel.Get()->screenNOTOK); }, 20));
    gatewaySim().setStatusPaused(false);
    EXPECT_TRUE(
        h.RunUntil([] { return Shown(PageManager::instance->sidePanel.Get()->screenOK); }, 5));
}

TEST_F(PairingE2eTest, APeerCloseIsFollowedByANewSocketThatRegistersFirst) {
    h.LogIn();
    ASSERT_TRUE(h.RunUntil([&] { return Connected() != nullptr; }, 15));
    gatewaySim().clearCommands();
    ASSERT_GT(gatewaySim().closePhones(), 0);
    // The socket check finds the closed socket and starts over: lookup, connect, register.
    ASSERT_TRUE(h.RunUntil([&] { return !gatewaySim().phones().isEmpty(); }, 15));
    const auto commands = gatewaySim().commands();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.front().name, "gateway_register");
}

}  // namespace
}  // namespace nolvi::e2e
