#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/records/AccountRecords.h"
#include "home/FriendActivitiesScroll.h"
#include "home/HomeFixture.h"
#include "ride/CatXRiding.h"

namespace nolvi::testing {
namespace {

using Names = std::vector<std::string>;

json Riders(int n, const std::string& server = "srv-a") {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back(Rider(i, server));
    return list;
}

// Pages of 20 as loaded: the page's length and whether back and forward take taps.
TEST_F(HomeTest, RidersArePagedByTwentyAndForwardStopsAtTheLastPage) {
    struct Step {
        bool forward;
        std::size_t rows;
        bool back, next;
        std::string label;
    };
    struct Case {
        int riders;
        std::vector<Step> steps;  // the first is the opening
    };
    const std::vector<Case> cases = {
        {45,
         {{true, 20, false, true, "1"},
          {true, 20, true, true, "2"},
          {true, 5, true, false, "3"},
          {false, 20, true, true, "2"},
          {false, 20, false, true, "1"},
          {false, 20, false, true, "1"}}},
        {40,
         {{true, 20, false, true, "1"}, {true, 20, true, true, "2"}, {true, 0, true, false, "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.riders);
        riders = Riders(c.riders);
        OpenRiders();
        EXPECT_EQ(CurrentPage(), "2-1");
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& s = c.steps[i];
            if (i > 0 && !s.forward && !s.back &&
                !Interactable(home().onlineRidersScrollPageBtnBackard)) {
                // Back on page 1 (its button is off): nothing changes.
                home().OnlineRidersScrollPage(false);
            } else if (i > 0) {
                h.Press(std::string(kRiders) + (s.forward ? "/Paging/Forward" : "/Paging/Back"));
                h.Advance(0.1);
            }
            EXPECT_EQ(RiderNames().size(), s.rows);
            EXPECT_EQ(Interactable(home().onlineRidersScrollPageBtnBackard), s.back);
            EXPECT_EQ(Interactable(home().onlineRidersScrollPageBtnForward), s.next);
            EXPECT_EQ(home().pageLabel->text, s.label);
        }
        EXPECT_EQ(home().activeRiderLabel->text, std::to_string(c.riders) + " Online Riders");
        EXPECT_EQ(home().ridersCountLabel->text, std::to_string(c.riders) + " Online Riders");
    }
    EXPECT_TRUE(h.Logged("showing page2"));
    EXPECT_TRUE(h.Logged("41"));
    EXPECT_TRUE(h.Logged("rlistcount 40"));
    // No rider online: nothing to page, and the keys stay as the opening set them.
    riders = json::array();
    home().riderList.reset();
    OpenRiders();
    EXPECT_TRUE(RiderNames().empty());
    EXPECT_FALSE(Interactable(home().onlineRidersScrollPageBtnBackard));
    EXPECT_TRUE(Interactable(home().onlineRidersScrollPageBtnForward));
    int loads = 0;
    for (const auto& r : h.platform().http().RequestsTo("user/active-core"))
        if (r.Url().find("?&limit=1000&include_bots=0") != std::string::npos) ++loads;
    EXPECT_EQ(loads, 3) << "paging asks nothing";
}

// The one direction flag: the load shows ascending, every display after runs the other way, and
// a key pressed on page 2 shows page 1 again.
TEST_F(HomeTest, TheOneSortDirectionFlipsAfterEveryDisplay) {
    riders = json::array({Rider(2), Rider(0), Rider(1), Rider(3)});
    riders[0]["name"] = "Cleo";
    riders[1]["name"] = "Ana";
    riders[2]["name"] = "Ben";
    riders[3]["name"] = "Ben";
    riders[3]["country"] = "aa";
    OpenRiders();
    EXPECT_EQ(RiderNames(), (Names{"Ana", "Ben", "Ben", "Cleo"}));
    EXPECT_EQ(home().onlineRiderScrollView->Data()[1].Text("countrycode"), "it") << "stable";
    EXPECT_TRUE(home().filterButtons[0]->IsSelected());
    h.Press(std::string(kRiders) + "/Sort/Name");
    h.Advance(0.1);
    EXPECT_EQ(RiderNames(), (Names{"Cleo", "Ben", "Ben", "Ana"}));
    EXPECT_EQ(home().onlineRiderScrollView->Data()[1].Text("countrycode"), "it")
        << "stable both ways";
    h.Press(std::string(kRiders) + "/Sort/Name");
    h.Advance(0.1);
    EXPECT_EQ(RiderNames(), (Names{"Ana", "Ben", "Ben", "Cleo"}));
    // The country key runs descending now: the flag flipped with the last display.
    h.Press(std::string(kRiders) + "/Sort/Country");
    h.Advance(0.1);
    EXPECT_EQ(home().onlineRiderScrollView->Data().front().Text("countrycode"), "it");
    EXPECT_EQ(home().onlineRiderScrollView->Data().back().Text("countrycode"), "aa");
    h.Press(std::string(kRiders) + "/Sort/Distance");
    h.Advance(0.1);
    std::vector<int> distances;
    for (const auto& row : home().onlineRiderScrollView->Data())
        distances.push_back(
            std::any_cast<std::shared_ptr<APIDef::UserActive>>(row.data.at("user"))->distance);
    EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));
    h.Press(std::string(kRiders) + "/Sort/Road");
    h.Advance(0.1);
    EXPECT_EQ(home().currentFilter, 2);
    // A key the page does not have keeps the order, and selects no key.
    const auto before = RiderNames();
    home().DisplayRiderWithFilter(7);
    EXPECT_EQ(RiderNames(), before);
    EXPECT_EQ(home().currentFilter, 7);
    home().DisplayRiderWithFilter(2);

    riders = Riders(30);
    OpenRiders();
    // The display after this load runs descending (the flag flipped after the road key).
    EXPECT_EQ(home().currentFilter, 2);
    h.Press(std::string(kRiders) + "/Paging/Forward");
    h.Advance(0.1);
    EXPECT_EQ(home().currentOnlineRidersPage, 2);
    h.Press(std::string(kRiders) + "/Sort/Name");
    h.Advance(0.1);
    EXPECT_EQ(home().currentOnlineRidersPage, 1);
    EXPECT_EQ(home().pageLabel->text, "1");
    EXPECT_FALSE(Interactable(home().onlineRidersScrollPageBtnBackard));
    EXPECT_TRUE(Interactable(home().onlineRidersScrollPageBtnForward));
}

// The logged-in user and riders without a name never show; their page is shorter. A row carries
// the rider's keys.
TEST_F(HomeTest, TheUserAndNamelessRidersAreSkippedAndRowsCarryTheKeys) {
    riders = Riders(25);
    riders[3]["uuid"] = kUuid;
    riders[5]["name"] = "";
    riders[21]["name"] = "";
    OpenRiders();
    const std::size_t first = RiderNames().size();
    EXPECT_LT(first, 20u);
    h.Press(std::string(kRiders) + "/Paging/Forward");
    h.Advance(0.1);
    EXPECT_LE(RiderNames().size(), 5u);
    EXPECT_EQ(first + RiderNames().size(), 22u) << "a short page is not filled from the next";
    for (const auto& row : home().onlineRiderScrollView->Data()) {
        EXPECT_NE(row.Text("uuid"), kUuid);
    }
    const auto& row = home().onlineRiderScrollView->Data().front();
    EXPECT_EQ(row.Text("info"), "Road A");
    EXPECT_EQ(row.Text("avg").ends_with(" w/kg"), true);
    EXPECT_EQ(row.Text("avg").size(), std::string("2.4 w/kg").size());
}

// The started roads are asked for only when the shared list has none, and kept there; a failed
// read is logged and shows no riders.
TEST_F(HomeTest, TheLoaderFillsTheSharedRoadsOnlyWhenAbsent) {
    riders = Riders(3);
    home().stopGetOnlineRidersCO();
    PageManager::instance->Cat9Manager->roadInfos.reset();
    h.platform().http().ClearRequests();
    OpenRiders();
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1);
    ASSERT_TRUE(PageManager::instance->Cat9Manager->roadInfos.has_value());
    EXPECT_EQ(PageManager::instance->Cat9Manager->roadInfos->size(), 1u);
    OpenRiders();
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1);

    PageManager::instance->Cat9Manager->roadInfos.reset();
    h.platform().http().Route("GET", "roads/started", TestHttp::Reply{200, Envelope(500, "null")});
    home().riderList.reset();
    home().onlineRiderScrollView->Clear();
    OpenRiders();
    EXPECT_TRUE(h.Logged("failed to get road info "));
    EXPECT_TRUE(RiderNames().empty());
}

// --- Joining
// --------------------------------------------------------------------------------------

class JoinTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        riders = json::array({Rider(0), Rider(1, "srv-gone"), Rider(2)});
        riders[2]["uuid"] = "";
        riders[2]["name"] = "Cleo 102";
        OpenRiders();
    }
    // Taps the row that shows the rider of that name.
    void TapRow(const std::string& name) {
        auto& content = *h.Find(std::string(kRiders) + "/Riders/Content");
        for (const auto& c : content.Children()) {
            auto* row = c->GetComponent<RiderInfoElement>();
            if (!c->ActiveSelf() || c->IsDestroyed() || !row || row->nameLabel->text != name)
                continue;
            h.Press(c.get());
            h.Advance(0.05);
            return;
        }
        ADD_FAILURE() << "no row of " << name;
    }
    std::vector<json> Starts() { return Sent("start_ride"); }
};

// A confirmed join sends the rider's road, section and direction with the rider to ride with.
TEST_F(JoinTest, YesOnARowStartsOnTheRidersRoad) {
    struct Case {
        std::string name, road, rideWith;
        int section;
        bool reversed;
    };
    for (const Case& c : {Case{"Ana 100", "srv-a", "r-0", 100, false},
                          // A road missing from the started roads: the id is still sent.
                          Case{"Ben 101", "srv-gone", "r-1", 101, true},
                          // No uuid on a known road: joined without a rider.
                          Case{"Cleo 102", "srv-a", "", 102, false}}) {
        SCOPED_TRACE(c.name);
        ConnectScreenApp();
        // The pairing went to the dashboard; back, announced to the Screen App.
        OpenRiders();
        const auto navs = Sent("nav_info");
        ASSERT_FALSE(navs.empty());
        EXPECT_EQ(navs.back()["payload"]["command"], "online_riders");
        TapRow(c.name);
        EXPECT_EQ(PageManager::instance->alertMessageLabel->text,
                  "Ride with " + c.name + " on Road A?");
        EXPECT_EQ(PageManager::instance->alertTitleLabel->text, "");
        EXPECT_FALSE(PageManager::instance->spinnerObject.lock()->ActiveInHierarchy());
        const auto before = Starts().size();
        PressPopup("Yes");
        ASSERT_EQ(Starts().size(), before + 1);
        const json p = Starts().back()["payload"];
        EXPECT_EQ(p["roadUUID"], c.road);
        EXPECT_EQ(p["section"], c.section);
        EXPECT_EQ(p["reversed"], c.reversed);
        EXPECT_EQ(p["rideWithUuid"].is_string() ? p["rideWithUuid"].get<std::string>() : "",
                  c.rideWith);
        EXPECT_EQ(CurrentPage(), "10-0");
        PageManager::instance->CatXRiding->loadRequest = false;
    }
}

// Refusals: the Screen App on a road, a status 16 s old, none at all; "No" does nothing.
TEST_F(JoinTest, RefusedJoinsSendNothing) {
    TapRow("Ana 100");
    PressPopup("No");
    EXPECT_EQ(PageManager::instance->currentPopupName, std::nullopt);

    TapRow("Ana 100");
    PressPopup("Yes");
    EXPECT_FALSE(PageManager::instance->currentPopupName) << "the popup waits 0.1 s";
    h.Advance(0.1);
    EXPECT_EQ(PageManager::instance->alertTitleLabel->text, "No Screen app");
    PressPopup("Ok");

    ConnectScreenApp("srv-x");
    PageManager::instance->JumpToPage("2", "1");
    h.Advance(1.0);
    TapRow("Ana 100");
    PressPopup("Yes");
    h.Advance(0.2);
    EXPECT_EQ(PageManager::instance->alertMessageLabel->text,
              "Please end your current ride before starting the next one.");
    PressPopup("Ok");

    Receive(Status("sA", "menu"));
    h.Advance(16.0);
    TapRow("Ana 100");
    PressPopup("Yes");
    h.Advance(0.2);
    EXPECT_EQ(PageManager::instance->alertTitleLabel->text, "No Screen app");
    PressPopup("Ok");
    // The rider page's button has no row in front of it: the status age counts there too.
    home().JoinRide();
    h.Advance(0.1);
    EXPECT_EQ(PageManager::instance->alertTitleLabel->text, "No Screen app");
    EXPECT_TRUE(h.Logged("no screen app"));
    EXPECT_TRUE(Sent("start_ride").empty());
    EXPECT_EQ(CurrentPage(), "2-1");
}

// A rider whose section is no whole number cannot be joined: no confirmation, the earlier
// rider's join is gone, and the rider page hides its button.
TEST_F(JoinTest, ARiderWithoutAWholeSectionCannotBeJoined) {
    riders[0]["section"] = "12.5";
    OpenRiders();
    TapRow("Ben 101");
    PressPopup("No");
    ASSERT_TRUE(home().joinRideWith.has_value());
    TapRow("Ana 100");
    EXPECT_FALSE(PageManager::instance->currentPopupName) << "no confirmation";
    EXPECT_FALSE(home().joinRideWith.has_value());
    const auto user = std::make_shared<APIDef::UserActive>();
    user->section = "n/a";
    user->uuid = "r-9";
    user->server_uuid = "srv-a";
    home().ShowRiderPage("r-9", "Nine", "fr", user);
    h.Advance(0.1);
    EXPECT_FALSE(h.IsShown(std::string(kRider) + "/Join"));
    ConnectScreenApp();
    home().JoinRide();
    EXPECT_TRUE(Sent("start_ride").empty());
}

// --- Rider page
// -----------------------------------------------------------------------------------

// The rider page shows the totals, the picture of the equipped products and the recent rides;
// the uuid goes encoded into both queries.
TEST_F(HomeTest, TheRiderPageShowsTheTotalsPictureAndRides) {
    profile["avatar"] = {{"asset_id", 2}};
    profile["products"] =
        json::array({{{"type", 0}, {"asset_id", 5}, {"renders_url", "https://img.example/renders"}},
                     {{"type", 6}, {"asset_id", 7}},
                     {{"type", 3}, {"asset_id", 9}},
                     {{"type", 6}, {"asset_id", 8}},
                     {{"type", 5}, {"asset_id", 99}}});
    rides = json::array(
        {{{"id", "a1"},
          {"minutes", 30},
          {"distance", 3725},
          {"climbed", 120},
          {"avg_power", 187.26},
          {"start", "2026-01-02 10:00:00"},
          {"road", {{"label", "Road A"}, {"banner_url", "https://img.example/a.png"}}}}});
    // A null record in the list is left out and breaks nothing.
    rides.push_back(nullptr);
    riders = json::array({Rider(0)});
    OpenRiders();
    const auto user = std::any_cast<std::shared_ptr<APIDef::UserActive>>(
        home().onlineRiderScrollView->Data()[0].data.at("user"));
    home().ShowRiderPage("r 0&x=1", "Ana 100", "fr", user);
    h.Advance(0.5);
    EXPECT_EQ(CurrentPage(), "2-2");
    EXPECT_EQ(home().riderInfoNameLabel->text, "Ana 100");
    EXPECT_EQ(home().joinButtonLabel->text, "Ride with Ana 100 on Road A");
    EXPECT_EQ(home().riderInfoActivitiesLabel->text, "17");
    EXPECT_EQ(home().riderInfoKmLabel->text,
              PageManager::GetKMDistanceStringFromMeters(123456, true, 1));
    EXPECT_EQ(home().riderInfoClimbLabel->text,
              PageManager::GetMeterDistanceStringFromMeters(2345, true, 0));
    EXPECT_EQ(home().riderInfoRender->prevUrl, "https://img.example/renders/a2k8b5h9g0.jpg");
    const auto other = h.platform().http().RequestsTo("user/other");
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(other.back().Query("uuid"), "r 0&x=1");
    EXPECT_NE(other.back().Url().find("uuid=r%200%26x%3D1"), std::string::npos);
    const auto history = h.platform().http().RequestsTo("activities");
    ASSERT_FALSE(history.empty());
    EXPECT_NE(history.back().Url().find("activities?page=1&limit=20&uuid=r%200%26x%3D1"),
              std::string::npos);
    auto& list = *home().friendActivitiesScroll.Get();
    ASSERT_EQ(list.parameters.ActivitiesList.size(), 1u);
    h.StepFrames(3);
    ASSERT_FALSE(list.holders.empty());
    const auto& row = *list.holders.front();
    EXPECT_EQ(row.name->text, "Road A");
    EXPECT_TRUE(row.info->text.ends_with("\n30 min"));
    EXPECT_EQ(row.distance->text, "3.7");
    EXPECT_EQ(row.elevation->text, "120");
    EXPECT_EQ(row.powerRatio->text, "187.3");
    EXPECT_EQ(row.image->prevUrl, "https://img.example/a.png");
    const auto shown = row.root.lock();
    ASSERT_TRUE(shown);
    list.Clear();
    EXPECT_TRUE(list.parameters.ActivitiesList.empty());
    EXPECT_TRUE(list.Data->empty());
    h.StepFrames(1);
    EXPECT_FALSE(shown->ActiveInHierarchy()) << "the cleared list shows no ride";
}

// No products: no picture is asked for. A failed history read is logged.
TEST_F(HomeTest, RiderPictureAddresses) {
    EXPECT_EQ(Cat2Home::GetRiderImageUrlFroEquipedProducts(3, {}), "");
    auto product = [](int type, int asset, const std::string& url = "") {
        auto p = std::make_shared<APIDef::Product>();
        p->type = type;
        p->asset_id = asset;
        p->renders_url = url;
        return p;
    };
    EXPECT_EQ(Cat2Home::GetRiderImageUrlFroEquipedProducts(
                  1, {product(4, 2, "https://r.example"), product(3, 6)}),
              "https://r.example/a1k0b0h6g2.jpg");
    h.platform().http().Route("GET", "activities", TestHttp::Reply{200, Envelope(500, "null")});
    home().ShowRiderPage("r-1", "Ben", "it", nullptr);
    h.Advance(0.5);
    EXPECT_TRUE(h.Logged("Could not get anything!"));
    EXPECT_EQ(home().riderInfoRender->prevUrl, "");
}

// Replies for a rider the page no longer shows land nowhere.
TEST_F(HomeTest, LateRiderRepliesForAnotherRiderAreDropped) {
    // The last rider's picture goes at once.
    home().riderInfoRender->wasLoaded = true;
    profileDelay = 1.0;
    rides = json::array({{{"id", "a1"}, {"minutes", 30}}});
    home().ShowRiderPage("r-1", "Ben", "it", nullptr);
    EXPECT_FALSE(home().riderInfoRender->wasLoaded);
    h.Advance(0.2);
    profileDelay = 0;
    profile["activities"] = 3;
    rides = json::array();
    home().ShowRiderPage("r-2", "Cleo", "fr", nullptr);
    h.Advance(0.2);
    EXPECT_EQ(home().riderInfoActivitiesLabel->text, "3");
    h.Advance(1.0);
    EXPECT_EQ(home().riderInfoActivitiesLabel->text, "3") << "r-1's late reply is dropped";
    EXPECT_TRUE(home().friendActivitiesScroll->parameters.ActivitiesList.empty());
    // Left for the riders page: a late reply is dropped too.
    profileDelay = 1.0;
    profile["activities"] = 44;
    home().ShowRiderPage("r-2", "Cleo", "fr", nullptr);
    h.Advance(0.2);
    PageManager::instance->JumpToPage("2", "1");
    h.Advance(1.5);
    EXPECT_NE(home().riderInfoActivitiesLabel->text, "44");
}

// --- Other
// ----------------------------------------------------------------------------------------

// The workouts entry shows the TrainingPeaks button only while not linked and goes on to the
// library.
TEST_F(HomeTest, TheWorkoutsEntryOffersTheLinkOnlyWhileNotLinked) {
    Cat3Manager* profile = PageManager::instance->cat3Manager.Get();
    for (bool linked : {false, true}) {
        // Without the account pages nothing says linked.
        if (!profile && linked) break;
        if (profile) profile->tpConnected = linked;
        home().OpenWorkoutsSkippableMenu();
        h.Advance(1.0);
        EXPECT_EQ(CurrentPage(), "2-3");
        EXPECT_EQ(h.IsShown("MobileAPP/Pages/2-3/TPConnectBtn"), !linked);
    }
    // The intro lines up with the buttons under it.
    EXPECT_NEAR(h.Find("MobileAPP/Pages/2-3/Intro")->WorldRect().x,
                h.Find("MobileAPP/Pages/2-3/GoToWorkouts")->WorldRect().x, 0.5);
    h.Press("MobileAPP/Pages/2-3/GoToWorkouts");
    h.Advance(0.5);
    EXPECT_EQ(CurrentPage(), "9-0");
}

}  // namespace
}  // namespace nolvi::testing
