// The road-server links over real sockets: the rider logs in, the Screen App rides a road, and the
// riding page joins the road server as a spectator of the user's rider. The virtual trainer's power
// goes out as UDP sensor packets four times a second, and the rider data coming back carries the
// road's slope, which reaches the trainer as its grade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/Cat3Manager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "e2e/E2eHarness.h"
#include "e2e/RidingE2eFixture.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtBleNative.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"
#include "sim/RoadServerSim.h"
#include "sim/Simulator.h"
#include "sim/VirtualRadio.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {
namespace {

class RoadLinkE2eTest : public RidingE2eTest {
protected:
    // Logged in, paired, the bike connected and the Screen App riding the harbour loop, which
    // the riding page follows; the road's 4 % reaches the trainer.
    void RideHarbourLoop() {
        LogInAndPair();
        ConnectBike();
        auto road = RunningRoad("rs-harbour-loop");
        ASSERT_TRUE(road);
        MobileGateway::instance->StartRide(road->uuid, 0, false, "", false, "");
        h.Sim().roadServer().setUserSlopeOverride(0.04);
        ASSERT_TRUE(h.RunUntil(
            [] {
                return SensorManager::instance->connectedRoadInfo &&
                       PageManager::instance->CatXRiding.Get()->ridingModeEnabled;
            },
            15));
        ASSERT_TRUE(h.RunUntil([&] { return Grade() && std::abs(*Grade() - 4.0) < 0.01; }, 10));
    }
    std::optional<double> Grade() {
        const auto bike = h.Sim().radio()->trainerState(kBike);
        if (!bike) return std::nullopt;
        return bike->gradePercent;
    }
    int GatewayLookups() { return int(h.Sim().requests(QStringLiteral("gateway")).size()); }
};

TEST_F(RoadLinkE2eTest, TheTrainersPowerReachesTheRoadServerAndTheSlopeComesBack) {
    LogInAndPair();
    ConnectBike();
    auto road = RunningRoad("rs-harbour-loop");
    ASSERT_TRUE(road);

    // The Screen App rides the road; the riding page would now join its road server.
    MobileGateway::instance->StartRide(road->uuid, 0, false, "", false, "");
    ASSERT_TRUE(h.RunUntil([&] { return Status() && Status()->payload.scene == road->uuid; }, 10));
    const int shortId = Status()->payload.short_id;
    ASSERT_NE(shortId, 0);
    // The riding page follows the Screen App into the ride and joins the road server.
    sim::RoadServerSim& server = h.Sim().roadServer();
    server.setUserSlopeOverride(0.04);
    ASSERT_TRUE(h.RunUntil(
        [] {
            return SensorManager::instance->connectedRoadInfo &&
                   PageManager::instance->CatXRiding.Get()->ridingModeEnabled;
        },
        10));
    EXPECT_EQ(SensorManager::instance->connectedRoadInfo->uuid, road->uuid);

    // The websocket spectates first, with the rider's session.
    ASSERT_TRUE(h.RunUntil([&] { return !server.spectators().isEmpty(); }, 10));
    ASSERT_FALSE(server.commands().isEmpty());
    EXPECT_EQ(server.commands().front().name, "spectate");

    // Five seconds of riding: the trainer's power goes out every 0.25 s under the rider's id.
    server.clearRecords();
    h.RunFor(5);
    std::vector<sim::RoadServerSim::Packet> power;
    for (const auto& p : server.sensorPackets())
        if (p.deviceType == 11) power.push_back(p);
    ASSERT_GE(power.size(), 16u);
    EXPECT_LE(power.size(), 24u);
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < power.size(); ++i)
        gaps.push_back(power[i].arrivalMs - power[i - 1].arrivalMs);
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps[gaps.size() / 2];
    EXPECT_GE(median, 200);
    EXPECT_LE(median, 300);
    for (const auto& p : power) {
        EXPECT_EQ(p.shortId, shortId);
        EXPECT_EQ(p.type, 2);
    }
    EXPECT_GT(power.back().value, 50);

    // The rider data comes back with the user's rider and the road's slope under it.
    auto* rides = RideManager::instance;
    ASSERT_TRUE(rides->myLatestRiderData.has_value());
    EXPECT_EQ(rides->myLatestRiderData->id, std::to_string(shortId));
    EXPECT_NEAR(rides->myLatestRiderData->m, 0.04, 1e-6);
    ASSERT_TRUE(rides->riderList.has_value());
    EXPECT_GT(rides->riderList->size(), 1u);
    // ... and reaches the trainer as its grade, once a second.
    EXPECT_TRUE(h.RunUntil(
        [&] {
            const auto bike = h.Sim().radio()->trainerState(kBike);
            return bike && bike->mode == sim::Peripheral::Trainer::Mode::simulation &&
                   std::abs(bike->gradePercent - 4.0) < 0.01;
        },
        5));
    // The server's rider follows the power it receives.
    const auto me = server.userRider();
    ASSERT_TRUE(me.has_value());
    EXPECT_GT(me->speed, 1.0);
    EXPECT_GT(me->distance, 5.0);

    // Leaving the road closes both links.
    SensorManager::instance->Reset();
    h.RunFor(1);
    EXPECT_FALSE(SensorManager::instance->UDP.Get()->initialized());
    EXPECT_FALSE(SensorManager::instance->TCP.Get()->IsConnected());
}

// The main road of the app: the rider picks a road and its first start point on the roads page and
// starts the ride; the riding page follows the Screen App into it, joins the road server and for
// 30 s relays the trainer's power while the road's slope comes back to the trainer.
TEST_F(RoadLinkE2eTest, ARideStartedOnTheRoadsPageIsFollowedAndRidden) {
    LogInAndPair();
    ConnectBike();
    PageManager& pages = *PageManager::instance;
    Cat5Manager& roads = *pages.cat5Manager.Get();
    pages.JumpToPage("5", "0");
    roads.OpenCat();
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return roads.startButton.Get() && roads.startButton.Get()->interactable &&
                   TextOf(roads.startbuttonLabel1) == "RIDE NOW" && !pages.switchingBetweenScreens;
        },
        15));
    EXPECT_EQ(TextOf(roads.startbuttonLabel2), "Harbour Loop, France");
    roads.TogglePanelUP();
    h.RunFor(1);
    h.Snapshot("roads-page-start-points");
    roads.TogglePanelDown();
    h.RunFor(0.5);

    roads.startButton.Get()->Press();
    CatXRiding& riding = *pages.CatXRiding.Get();
    ASSERT_TRUE(
        h.RunUntil([&] { return riding.ridingModeEnabled && riding.IsCurrentlyRiding(); }, 20));
    ASSERT_TRUE(SensorManager::instance->connectedRoadInfo);
    EXPECT_EQ(SensorManager::instance->connectedRoadInfo->uuid, "rs-harbour-loop");
    const auto start = h.Sim().gatewaySim().lastCommand("start_ride");
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->payload.value("roadUUID").toString(), "rs-harbour-loop");

    sim::RoadServerSim& server = h.Sim().roadServer();
    ASSERT_TRUE(h.RunUntil([&] { return !server.spectators().isEmpty(); }, 10));
    server.setUserSlopeOverride(0.03);
    server.clearRecords();
    h.RunFor(30);

    std::size_t power = 0;
    for (const auto& p : server.sensorPackets())
        if (p.deviceType == 11) ++power;
    EXPECT_GE(power, 110u);  // four a second for 30 s, less the odd late frame
    EXPECT_LE(power, 125u);
    const auto bike = h.Sim().radio()->trainerState(kBike);
    ASSERT_TRUE(bike.has_value());
    EXPECT_EQ(bike->mode, sim::Peripheral::Trainer::Mode::simulation);
    EXPECT_NEAR(bike->gradePercent, 3.0, 0.01);
    EXPECT_EQ(TextOf(riding.slopeLabel), "3% ");
    EXPECT_NE(TextOf(riding.powerLabel), "-");
    EXPECT_NE(TextOf(riding.cadenceLabel), "-");
    ASSERT_TRUE(RideManager::instance->riderList.has_value());
    EXPECT_GE(RideManager::instance->riderList->size(), 4u);  // three bots and the user
    h.Snapshot("riding-page-in-the-ride");
}

// The servers restart mid-ride and have forgotten every session: the gateway lookup is refused,
// which ends the session as any refused call does, and the ride with it.
TEST_F(RoadLinkE2eTest, AServerRestartThatLostTheSessionEndsItAndTheRide) {
    RideHarbourLoop();
    ASSERT_TRUE(h.Sim().restartServers(true));
    ASSERT_TRUE(h.RunUntil([] { return !LoginManager::instance->isLoggedIn; }, 30));
    h.RunFor(1);
    Cat3Manager& account = *PageManager::instance->cat3Manager.Get();
    ASSERT_TRUE(account.page5_loginStatus.Get());
    EXPECT_TRUE(account.page5_loginStatus.Get()->GetNode().ActiveInHierarchy());
    EXPECT_EQ(account.page5_loginStatus.Get()->text,
              "Your session has ended. Please log in again.");
    EXPECT_TRUE(
        h.RunUntil([] { return !PageManager::instance->CatXRiding.Get()->ridingModeEnabled; }, 10));
    h.Snapshot("session-ended-login-page");
    // Nothing asks for the gateway or dials the old road any more; the trainer is level.
    const int lookups = GatewayLookups();
    h.RunFor(12);
    EXPECT_EQ(GatewayLookups(), lookups);
    EXPECT_FALSE(SensorManager::instance->UDP.Get()->initialized());
    EXPECT_FALSE(SensorManager::instance->TCP.Get()->IsConnected());
    ASSERT_TRUE(Grade());
    EXPECT_EQ(*Grade(), 0.0);
}

// The servers restart on new ports with the sessions kept: the road link cannot rejoin the old
// address; meanwhile the riding page says the road is lost and the trainer is level; after five
// rejoins the road is looked up again and ridden at its new address.
TEST_F(RoadLinkE2eTest, ARoadThatMovedIsLookedUpAgainAndRiddenThere) {
    RideHarbourLoop();
    CatXRiding& riding = *PageManager::instance->CatXRiding.Get();
    const quint16 oldPort = h.Sim().roadWs().port();
    ASSERT_TRUE(h.Sim().restartServers(false));
    ASSERT_NE(h.Sim().roadWs().port(), oldPort);
    ASSERT_TRUE(h.RunUntil(
        [&] { return TextOf(riding.statusLabel) == "ROAD CONNECTION LOST, RECONNECTING..."; }, 15));
    ASSERT_TRUE(h.RunUntil([&] { return Grade() && *Grade() == 0.0; }, 5));
    h.Snapshot("riding-page-road-lost");
    sim::RoadServerSim& server = h.Sim().roadServer();
    ASSERT_TRUE(h.RunUntil([&] { return !server.spectators().isEmpty(); }, 75));
    EXPECT_TRUE(LoginManager::instance->isLoggedIn);
    ASSERT_TRUE(SensorManager::instance->connectedRoadInfo);
    EXPECT_EQ(SensorManager::instance->connectedRoadInfo->tcpPort,
              std::to_string(h.Sim().roadWs().port()));
    EXPECT_TRUE(h.RunUntil([&] { return Grade() && std::abs(*Grade() - 4.0) < 0.01; }, 10));
    EXPECT_TRUE(h.RunUntil([&] { return TextOf(riding.statusLabel) == "HARBOUR LOOP"; }, 10));
    EXPECT_TRUE(riding.ridingModeEnabled);
}

}  // namespace
}  // namespace nolvi::e2e
