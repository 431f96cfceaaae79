#include <string>
#include <vector>

#include "RoadsPageFixture.h"
#include "backend/LoginManager.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/InputField.h"
#include "ride/RideManager.h"
#include "roads_events/RoadMenuItem.h"
#include "sensors/SensorManager.h"

namespace nolvi::testing {
namespace {

constexpr const char* kMain = "MobileAPP/TestPanel/MainView";

// The developer test panel's road cards, ride and end-ride buttons, over the scripted web API
// and gateway.
class OlderRoadListTest : public RoadsPageTest {
protected:
    RideManager& rides() { return *RideManager::instance; }
    TestHttp& http() { return h.platform().http(); }
    std::vector<RoadMenuItem*> Cards() {
        std::vector<RoadMenuItem*> out;
        for (const auto& c : rides().roadMenuItemList)
            if (RoadMenuItem* item = c.Get()) out.push_back(item);
        return out;
    }
    // Opens the panel and logs in with its own form.
    void ConnectFromPanel() {
        LoginManager::instance->OnStartPanelClick();
        LoginManager::instance->loginInputField->SetText("rider@example.com");
        h.Press(std::string(kMain) + "/ConnectButton");
        h.Advance(0.5);
    }
};

TEST_F(OlderRoadListTest, PanelLoginListsStartedRoadsAndRidesTheTappedOne) {
    roads[1]["ip"] = "127.0.0.1";
    roads[1]["udpPort"] = "7002";
    roads[1]["tcpPort"] = "7003";
    ConnectScreenApp();
    ConnectFromPanel();
    EXPECT_EQ(h.TextOf(std::string(kMain) + "/RoadStatusLabel"), "got road list from api");
    auto cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    const Node* name = cards[0]->GetNode().FindDeep("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetComponent<Text>()->text, "First road");
    EXPECT_EQ(cards[1]->roadInfo->uuid, "srv-b");
    // Each card fetched its road's segments.
    ASSERT_TRUE(cards[1]->segmentData);
    ASSERT_NE(http().LastTo("segment/all"), nullptr);
    EXPECT_EQ(http().LastTo("segment/all")->Query("server_uuid"), "srv-b");
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/RideButton"));
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/EndRideButton"));

    cards[1]->GetNode().GetComponent<Button>()->Press();
    h.Advance(0.05);
    EXPECT_EQ(rides().focusedRoadInfo->uuid, "srv-b");
    ASSERT_TRUE(h.IsShown(std::string(kMain) + "/RideButton"));
    h.Press(std::string(kMain) + "/RideButton");
    h.Advance(0.1);
    auto starts = Sent("start_ride");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["payload"]["roadUUID"], "srv-b");
    EXPECT_EQ(starts[0]["payload"]["section"], 0);
    EXPECT_EQ(starts[0]["payload"]["reversed"], true);
    EXPECT_EQ(starts[0]["payload"]["rideWithUuid"], "");
    EXPECT_EQ(starts[0]["payload"]["spectate"], false);
    EXPECT_EQ(rides().currentRideRoadInfo->uuid, "srv-b");
    EXPECT_TRUE(h.Logged("SensorManager: joined road Second road at 127.0.0.1"));
    EXPECT_FALSE(h.Logged("cannot join road"));

    // Joined before: the ride button ends the focused road's ride instead.
    h.Press(std::string(kMain) + "/RideButton");
    h.Advance(0.1);
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    auto ends = Sent("end_ride");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["payload"]["roadUUID"], "srv-b");
    EXPECT_EQ(ends[0]["payload"]["section"], 0);
    EXPECT_EQ(ends[0]["payload"]["reversed"], true);

    page().resumeRoadUUID = "srv-b";
    ASSERT_TRUE(h.IsShown(std::string(kMain) + "/EndRideButton"));
    h.Press(std::string(kMain) + "/EndRideButton");
    h.Advance(0.1);
    ends = Sent("end_ride");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1]["payload"]["roadUUID"], "");
    EXPECT_EQ(ends[1]["payload"]["section"], 0);
    EXPECT_EQ(ends[1]["payload"]["reversed"], true);
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/EndRideButton"));
    EXPECT_EQ(page().resumeRoadUUID, "");
    EXPECT_FALSE(rides().currentRideRoadInfo);

    // Connecting again resets the list: cards, focus and both buttons go until the reply.
    http().Route("GET", "roads/started", [](const HttpRequest&) {
        return TestHttp::Reply{200, Envelope(500, "null")};
    });
    Cards()[1]->OnClick();
    h.Press(std::string(kMain) + "/RideButton");
    h.Advance(0.1);
    page().resumeRoadUUID = "srv-b";
    ASSERT_TRUE(h.IsShown(std::string(kMain) + "/EndRideButton"));
    h.Press(std::string(kMain) + "/ConnectButton");
    h.Advance(0.01);
    EXPECT_FALSE(rides().focusedRoadInfo);
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/RideButton"));
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/EndRideButton"));
    h.Advance(12);
    EXPECT_TRUE(Cards().empty());
    EXPECT_EQ(h.TextOf(std::string(kMain) + "/RoadStatusLabel"),
              "failed to get road list from api");
    EXPECT_TRUE(h.Logged("failed to get road info "));
}

TEST_F(OlderRoadListTest, ARoadWithoutPortsIsReportedNotJoined) {
    ConnectScreenApp();
    ConnectFromPanel();
    ASSERT_EQ(Cards().size(), 2u);
    Cards()[0]->OnClick();
    h.Press(std::string(kMain) + "/RideButton");
    h.Advance(0.1);
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    EXPECT_EQ(h.TextOf(std::string(kMain) + "/RoadStatusLabel"), "cannot join road First road");
    EXPECT_TRUE(h.Logged("RideManager: cannot join road srv-a: UDP port is no number"));
    EXPECT_EQ(SensorManager::instance->connectedRoadInfo, nullptr);
}

TEST_F(OlderRoadListTest, NoRoadsAskedWithoutALogin) {
    LoginManager::instance->OnDisConnectButtonClick();
    const int before = http().CountTo("roads/started");
    rides().GetRoads();
    h.Advance(0.5);
    EXPECT_TRUE(h.Logged("cannot request roads while not logged in"));
    EXPECT_EQ(http().CountTo("roads/started"), before);
    // Nothing focused: the ride button sends nothing.
    rides().JoinRide();
    h.Advance(0.1);
    EXPECT_TRUE(Sent("start_ride").empty());
}

}  // namespace
}  // namespace nolvi::testing
