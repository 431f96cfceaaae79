// An Orvane road's actions against the simulator over real HTTP: the quick ride from its
// creation to the ready popup and the start on the simulated Screen App, and scheduling a race
// on the road.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/records/RoadRecords.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/Node.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// Walks two actions of a road's detail page by tapping nodes found by path, then checks the app's
// state and the commands the simulated Screen App received. SetUp leaves the fixture logged in,
// with a Screen App connected and road 901 open, so both tests begin on page 8-2. TapAction and
// TapPopup join the path prefixes below with a button's name, and RunUntil waits for what the tap
// sets off.
constexpr const char* kActions = "MobileAPP/Pages/8-2/OrvaneActions/";
constexpr const char* kPopupButtons = "MobileAPP/CustomPopup/Buttons/";

class QuickRideE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion inside a helper returns only from that helper, so the wrapper is what
        // stops SetUp when the login or the road page fails.
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
        ASSERT_NO_FATAL_FAILURE(ShowOwnRoad());
    }
    // The demo rider's own road 901 from the library, on its detail page.
    void ShowOwnRoad() {
        std::shared_ptr<APIDef::OrvaneRoadInfo> road;
        // Set by the success and the error callback alike, so a refused request ends the wait at
        // once and then fails on the null road.
        bool done = false;
        APIManager::instance->Call<std::vector<std::shared_ptr<APIDef::OrvaneRoadInfo>>>(
            "roads/orvane?processed=1", std::nullopt,
            [&](std::vector<std::shared_ptr<APIDef::OrvaneRoadInfo>> roads) {
                for (const auto& r : roads)
                    if (r && r->id == 901) road = r;
                done = true;
            },
            [&](const std::string&, const std::string&) { done = true; });
        ASSERT_TRUE(h.RunUntil([&] { return done; }));
        ASSERT_NE(road, nullptr);
        PageManager::instance->JumpToPage("8", "2");
        orvane().ShowDetailOR(road);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("8-2"); })) << PageKey();
        h.RunFor(0.5);
    }
    Cat8Manager& orvane() { return *PageManager::instance->Cat8Manager.Get(); }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }
    void TapAction(const std::string& name) {
        ASSERT_TRUE(Tap(Find(kActions + name))) << name << " on " << PageKey();
        h.RunFor(0.1);
    }
    void TapPopup(const std::string& label) {
        // The popup's buttons are looked up by their label, which is also the node name, so the
        // wait is for the node to exist before it is tapped.
        ASSERT_TRUE(h.RunUntil([&] { return Find(kPopupButtons + label) != nullptr; })) << label;
        ASSERT_TRUE(Tap(Find(kPopupButtons + label))) << label;
        h.RunFor(0.2);
    }

    E2eHarness h;
};

// Created, announced once the simulator's road server takes it up, and ridden at section 20.
TEST_F(QuickRideE2eTest, AQuickRideIsAnnouncedAndRiddenOnTheScreenApp) {
    TapAction("QuickRideBtn");
    ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown(); }));
    ASSERT_EQ(h.PopupMessage(),
              "QUICK RIDE CREATED. YOU WILL BE NOTIFIED SHORTLY WHEN THE ORVANE ROAD IS READY.");
    TapPopup("OK");
    EXPECT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    // Leaving for the home page must not stop the check for the ride: the flag is still set here
    // and cleared by the time the ride page shows.
    EXPECT_TRUE(orvane().checkingQuickRide);
    // The text is compared as well, since any other popup would satisfy PopupShown alone. The
    // match is exact, down to the space at the end.
    ASSERT_TRUE(h.RunUntil(
        [&] { return h.PopupShown() && h.PopupMessage() == "YOUR QUICK RIDE IS READY "; }, 15));
    TapPopup("RIDE NOW");
    // last() needs a list that is not empty, hence the wait for the first start_ride.
    ASSERT_TRUE(h.RunUntil([&] { return !h.Sim().screenApp().commands("start_ride").isEmpty(); }));
    const auto start = h.Sim().screenApp().commands("start_ride").last();
    // Only the prefix is fixed; the rest of the id is left open.
    EXPECT_TRUE(start.payload["roadUUID"].toString().startsWith("rs-"))
        << start.payload["roadUUID"].toString().toStdString();
    EXPECT_EQ(start.payload["section"].toInt(), 20);
    EXPECT_FALSE(start.payload["reversed"].toBool());
    ASSERT_TRUE(h.RunUntil([] { return PageKey() == "10-0"; })) << PageKey();
    EXPECT_FALSE(orvane().checkingQuickRide);
}

// SCHEDULE RACE opens the organise form for a race with this road applied.
TEST_F(QuickRideE2eTest, ScheduleARaceOpensTheFormWithTheRoad) {
    TapAction("ScheduleRacesBtn");
    Cat6Manager& events = *PageManager::instance->Cat6Manager.Get();
    // The page at rest is not enough: the road must also be applied to the form and the wait
    // screen gone before the form is read.
    ASSERT_TRUE(h.RunUntil([&] {
        return AtRest("6-2") && events.selectedRoadForEvent &&
               !h.GetApp().Root().Find("MobileAPP/WaitScreen")->ActiveInHierarchy();
    })) << PageKey();
    EXPECT_EQ(events.selectedRoadForEvent->id, 901);
    EXPECT_TRUE(events.isRacesSelected());
}

}  // namespace
}  // namespace nolvi::e2e
