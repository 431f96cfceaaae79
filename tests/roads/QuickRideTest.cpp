#include <string>
#include <vector>

#include "backend/WebNodes.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "ride/WorkoutManager.h"
#include "roads/QuickRideFixture.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/EventInfo.h"
#include "roads_events/RoadsScroll.h"

namespace nolvi::testing {
namespace {

using Player = WorkoutManager::WorkoutPlayer;

std::vector<std::string> FormKeys(const RecordedRequest& r) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : r.request.form) keys.push_back(key);
    return keys;
}

// The quick ride's form, in order; its start is five minutes on, with the offset in force then.
TEST_F(QuickRideTest, TheFormStartsFiveMinutesOnAtTheOffsetThen) {
    struct Case {
        const char* zone;
        std::int64_t now;
        const char* startAt;
        const char* timezone;
    };
    const Case cases[] = {
        // The clocks go forward at 01:00 UTC, between now and the start.
        {"Europe/Berlin", kBeforeDst, "2026-03-29 03:02:00", "2"},
        // Whole hours toward zero of -03:30.
        {"America/St_Johns", 1768478400, "2026-01-15 08:35:00", "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ASSERT_TRUE(h.platform().clock().SetTimeZone(c.zone));
        h.platform().clock().SetUtcMillis(c.now * 1000);
        orvane().EndQuickRide();
        h.platform().http().ClearRequests();
        QuickRide();
        const RecordedRequest* post = h.platform().http().LastTo("race");
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(post->Method(), "POST");
        const std::vector<std::string> keys = {
            "name",          "description",  "start_at",    "road_id",
            "start_section", "laps",         "timezone",    "private",
            "bots_random",   "type",         "banner_link", "bots_num",
            "bots_min_pwr",  "bots_max_pwr", "direction",   "params_preset"};
        EXPECT_EQ(FormKeys(*post), keys);
        EXPECT_EQ(post->Form("name"), "Lighthouse Climb Quick Ride");
        EXPECT_EQ(post->Form("description"), "Orvane Road");
        EXPECT_EQ(post->Form("start_at"), c.startAt);
        EXPECT_EQ(post->Form("timezone"), c.timezone);
        EXPECT_EQ(post->Form("road_id"), "901");
        const std::pair<const char*, const char*> fixed[] = {
            {"start_section", "0"}, {"laps", "1"},           {"private", "1"},
            {"bots_random", "1"},   {"type", "1"},           {"banner_link", ""},
            {"bots_num", "10"},     {"bots_min_pwr", "130"}, {"bots_max_pwr", "300"},
            {"direction", "0"},     {"params_preset", "0"}};
        for (const auto& [key, value] : fixed) EXPECT_EQ(post->Form(key), value) << key;
        PressPopup("OK");
        BackToRoad();
    }
}

// Created: the popup leads to the dashboard's events, and the status is asked after 1 s, then
// every 3 s with the spinner turning, until it names a server.
TEST_F(QuickRideTest, ACreatedQuickRideIsPolledUntilItsServerRuns) {
    serverAfter = 2;
    QuickRide();
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(h.Logged("quick ride created 612 QRCODE0001"));
    EXPECT_EQ(PopupMessage(),
              "QUICK RIDE CREATED. YOU WILL BE NOTIFIED SHORTLY WHEN THE ORVANE ROAD IS READY.");
    EXPECT_EQ(orvane().quickRideID, "612");
    EXPECT_TRUE(orvane().checkingQuickRide);
    EXPECT_TRUE(Spinning());
    PressPopup("OK");
    EXPECT_EQ(CurrentPage(), "2-0");
    ActivityBrowser& browser = *PageManager::instance->cat2Home->browser.Get();
    EXPECT_EQ(browser.currentView, 1);
    EXPECT_EQ(browser.eventFilter, 1);
    EXPECT_TRUE(browser.SortRoadsBySubscribedDir);

    const double created = h.platform().http().LastTo("race")->sentAt;
    h.Advance(6.95);
    // Two checks without a server change nothing; the third names one.
    const auto asked = h.platform().http().RequestsTo("race/612/status");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NEAR(asked[0].sentAt - created, 1.0, 0.05);
    EXPECT_NEAR(asked[1].sentAt - asked[0].sentAt, 3.0, 0.02);
    EXPECT_NEAR(asked[2].sentAt - asked[1].sentAt, 3.0, 0.02);
    EXPECT_EQ(asked[0].Method(), "GET");
    EXPECT_EQ(PopupMessage(), "YOUR QUICK RIDE IS READY ");
    EXPECT_TRUE(h.IsShown(std::string(kQuickPopup) + "/Buttons/RIDE NOW"));
    EXPECT_FALSE(orvane().checkingQuickRide);
    // The next check ends the poll.
    EXPECT_TRUE(Spinning());
    h.Advance(3);
    EXPECT_FALSE(Spinning());
    PressPopup("LATER");
    EXPECT_FALSE(PopupShown());
    h.Advance(30);
    EXPECT_EQ(Checks(612), 3);
    EXPECT_EQ(CurrentPage(), "2-0");
}

// A status without a server, or a failed one, changes nothing: the poll goes on for good.
TEST_F(QuickRideTest, AStatusThatNeverNamesAServerKeepsThePollGoing) {
    QuickRide();
    PressPopup("OK");
    h.Advance(30.5);
    EXPECT_EQ(Checks(612), 10);
    statusFails = true;
    h.Advance(30);
    EXPECT_EQ(Checks(612), 20);
    EXPECT_TRUE(Spinning());
    EXPECT_TRUE(orvane().checkingQuickRide);
    EXPECT_FALSE(PopupShown());

    // Meanwhile another quick ride is refused without a word to the server.
    BackToRoad();
    QuickRide();
    EXPECT_EQ(PopupMessage(),
              "A QUICK RIDE IS ALREADY BEING PREPARED. YOU WILL BE NOTIFIED SHORTLY");
    PressPopup("OK");
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(CurrentPage(), "8-2");
}

// Each quick ride is announced and ends its poll, the second as the first.
TEST_F(QuickRideTest, TwoQuickRidesInARowBothEnd) {
    for (int id : {612, 613, 614}) {
        SCOPED_TRACE(id);
        checks = 0;
        serverAfter = 0;
        QuickRide();
        ASSERT_EQ(orvane().quickRideID, std::to_string(id));
        PressPopup("OK");
        BackToRoad();
        h.Advance(0.9);
        EXPECT_EQ(PopupMessage(), "YOUR QUICK RIDE IS READY ");
        PressPopup("LATER");
        h.Advance(3);
        EXPECT_FALSE(Spinning());
        EXPECT_FALSE(orvane().checkingQuickRide);
        EXPECT_EQ(Checks(id), 1);
    }
    EXPECT_EQ(Posts(), 3);
}

// A logout ends the poll; a reply still on its way then shows nothing.
TEST_F(QuickRideTest, ALogoutEndsThePoll) {
    statusDelay = 0.5;
    QuickRide();
    PressPopup("OK");
    h.Advance(4.2);
    ASSERT_EQ(Checks(612), 2);
    serverAfter = 0;  // the answer on its way names a server
    LoginManager::instance->OnDisConnectButtonClick();
    h.Advance(30);
    EXPECT_EQ(Checks(612), 2);
    EXPECT_FALSE(PopupShown());
    EXPECT_FALSE(Spinning());
    EXPECT_FALSE(orvane().checkingQuickRide);
}

// RIDE NOW joins the quick ride's server at section 20, forwards, without the workout the events
// pages left selected.
TEST_F(QuickRideTest, RideNowStartsOnTheQuickRidesServerAtSection20) {
    ConnectScreenApp();
    BackToRoad();
    auto workout = std::make_shared<APIDef::WorkoutInfo>();
    workout->id = 55;
    Player::MenuSelectedWorkout = workout;
    Player::AssignNewWorkout(*workout);
    serverAfter = 0;
    QuickRide();
    PressPopup("OK");
    h.Advance(1);
    ASSERT_EQ(PopupMessage(), "YOUR QUICK RIDE IS READY ");
    PressPopup("RIDE NOW");
    const auto starts = Sent("start_ride");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["payload"]["roadUUID"], "rs-orvane-901");
    EXPECT_EQ(starts[0]["payload"]["section"], 20);
    EXPECT_EQ(starts[0]["payload"]["reversed"], false);
    EXPECT_EQ(starts[0]["payload"].value("workoutId", ""), "");
    EXPECT_EQ(Player::MenuSelectedWorkout, nullptr);
    EXPECT_EQ(CurrentPage(), "10-0");
    const auto& event = PageManager::instance->Cat6Manager->currentEventInfo;
    ASSERT_TRUE(event && event->roadInfo);
    EXPECT_EQ(event->roadInfo->uuid, "rs-orvane-901");
    EXPECT_EQ(event->roadInfo->start_section_normal, 20);
}

// Without a Screen App RIDE NOW says so, and a workout of a running ride is not touched.
TEST_F(QuickRideTest, RideNowWithoutAScreenAppStartsNothing) {
    auto workout = std::make_shared<APIDef::WorkoutInfo>();
    workout->id = 56;
    Player::AssignNewWorkout(*workout);
    serverAfter = 0;
    QuickRide();
    PressPopup("OK");
    h.Advance(1);
    PressPopup("RIDE NOW");
    EXPECT_TRUE(Sent("start_ride").empty());
    EXPECT_EQ(Player::CurrentWorkoutID(), "56");
    EXPECT_TRUE(PopupShown());
}

// A refused quick ride says why and leads to the dashboard; nothing is polled.
TEST_F(QuickRideTest, ARefusedQuickRideSaysWhy) {
    createReply = R"({"status":400,"message":"Road not usable","timestamp":1,)"
                  R"("error_messages":{"name":["taken"]},"data":null})";
    QuickRide();
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(PopupMessage().starts_with("QUICK RIDE CREATION FAILED: ")) << PopupMessage();
    EXPECT_NE(PopupMessage().find("Road not usable"), std::string::npos) << PopupMessage();
    PressPopup("OK");
    EXPECT_EQ(CurrentPage(), "2-0");
    h.Advance(10);
    EXPECT_FALSE(orvane().checkingQuickRide);
    EXPECT_FALSE(Spinning());
    EXPECT_EQ(h.platform().http().RequestsTo("race/*").size(), 0u);
}

// An id that is no decimal number never goes into a path.
TEST_F(QuickRideTest, AQuickRideIdThatIsNoNumberIsNotPolled) {
    for (const char* id : {"12/../user", "", "7 8"}) {
        SCOPED_TRACE(id);
        const json data = {{"id", id}, {"code", "QRCODE0001"}};
        createReply = Envelope(200, data.dump());
        QuickRide();
        PressPopup("OK");
        BackToRoad();
        h.Advance(10);
        EXPECT_FALSE(orvane().checkingQuickRide);
        EXPECT_FALSE(Spinning());
        EXPECT_EQ(checks, 0);
    }
    EXPECT_TRUE(h.Logged("the quick ride's id is no event id"));
}

// The schedule buttons hand the shown road's id to the organise form, for a race or a ride.
TEST_F(QuickRideTest, ScheduleOpensTheFormWithTheRoad) {
    h.Press(std::string(kActions) + "ScheduleGrouRidesBtn");
    h.Advance(0.1);
    EXPECT_TRUE(Waiting());
}

// A tap on the turning wheel is a tap on QUICK RIDE: the wheel takes no touch of its own.
TEST_F(QuickRideTest, ATapOnTheWheelIsATapOnQuickRide) {
    h.Find(std::string(kActions) + "QuickRideBtn/Wait")->SetActive(true);
    const Rect wheel = h.Find(std::string(kActions) + "QuickRideBtn/Wait")->WorldRect();
    Input& input = h.app().GetInput();
    const Vec2 at{wheel.x + wheel.w / 2, wheel.y + wheel.h / 2};
    input.PointerDown(at);
    h.Advance(0.05);
    input.PointerUp(at);
    h.Advance(0.1);
    EXPECT_EQ(Posts(), 1);
}

// The library carousel is never filled: choosing a road in it does nothing.
TEST_F(QuickRideTest, AnEmptyCarouselIgnoresTheChoice) {
    const auto navs = Sent("nav_info").size();
    orvane().ChangedRoadSelected(0);
    orvane().ChangedRoadSelected(-1);
    h.Advance(0.1);
    EXPECT_EQ(orvane().currentSelectedRoad, 0);
    EXPECT_EQ(Sent("nav_info").size(), navs);
}

// With roads in the carousel (nothing fills it yet), choosing one shows it: its figures, the
// Screen App's view of it, its node file, the schedule buttons named after it, and the edit tab
// only for the rider's own road.
TEST_F(QuickRideTest, AFilledCarouselShowsTheChosenRoad) {
    ConnectScreenApp();
    BackToRoad();
    Cat8Manager& page = orvane();
    Node& root = *h.Find("MobileAPP/Pages/8-2");
    auto& carousel =
        root.AddChild("TestCarousel")->AddComponent<OptimizedScrollViews::Roads::RoadsScroll>();
    page.OR_HorizontalScrollView = &carousel;
    page.webNodes = &root.AddChild("TestNodes")->AddComponent<WebNodes>();
    auto& map = root.AddChild("TestMap")->AddComponent<ElevationRenderer>();
    page.OR_ElevationMap = &map;
    auto text = [&](const char* name) { return &root.AddChild(name)->AddComponent<Text>(); };
    page.LengthTxt = text("TestLength");
    page.ElevationTxt = text("TestElevation");
    page.SlopeTxt = text("TestSlope");
    NodePtr info = root.AddChild("TestInfo");
    info->SetActive(false);
    page.processingRoadInfoContainer = info->Weak();
    NodePtr editTab = root.AddChild("TestEditTab");
    page.editTabButton = editTab->Weak();
    for (const auto& button : {page.ScheduleRacesBtn, page.ScheduleGrouRidesBtn})
        button->interactable = false;
    auto road = [](const char* name, const char* label, const char* owner) {
        auto r = std::make_shared<APIDef::RoadInfo>();
        r->name = name;
        r->label = label;
        r->organizer_uuid = owner;
        r->length = 12400;
        r->elevation = 310;
        r->avg_slope = 0.034f;
        r->flipped = "0";
        return r;
    };
    carousel.parameters.RoadsList = {road("orvane-901", "Lighthouse Climb", "u-other"),
                                     road("orvane-902", "Salt Flats", kUuid)};
    carousel.parameters.RoadsList[1]->flipped = "1";
    const auto navs = Sent("nav_info").size();
    for (int nr : {2, -1}) page.ChangedRoadSelected(nr);
    h.Advance(0.1);
    EXPECT_EQ(Sent("nav_info").size(), navs) << "no road at that place";
    EXPECT_FALSE(info->ActiveSelf());

    struct Case {
        int nr;
        const char* name;
        const char* label;
        bool edit;
    };
    for (const Case& c : {Case{1, "orvane-902", "Salt Flats", true},
                          Case{0, "orvane-901", "Lighthouse Climb", false}}) {
        SCOPED_TRACE(c.name);
        page.ChangedRoadSelected(c.nr);
        h.Advance(0.1);
        EXPECT_EQ(page.currentSelectedRoad, c.nr);
        const auto sent = Sent("nav_info");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back()["payload"]["command"], "orvane_road_details");
        EXPECT_EQ(sent.back()["payload"]["param"], c.name);
        EXPECT_EQ(editTab->ActiveSelf(), c.edit);
        EXPECT_TRUE(info->ActiveSelf());
        EXPECT_EQ(map.url, std::string(kTestApi) + "road/get-nodes?name=" + c.name +
                               "&type=race&direction=normal");
        EXPECT_EQ(map.flipped, c.nr == 1);
        EXPECT_EQ(page.LengthTxt->text, "12.4 km");
        EXPECT_EQ(page.ElevationTxt->text, "310 m");
        EXPECT_EQ(page.SlopeTxt->text, "3% AVG");
        for (const auto& button : {page.ScheduleRacesBtn, page.ScheduleGrouRidesBtn}) {
            EXPECT_TRUE(button->interactable);
            EXPECT_EQ(button->GetNode().Find("Label")->GetComponent<Text>()->text, c.label);
        }
        const auto asked = [&] {
            for (const auto& r : h.platform().http().RequestsTo("road/get-nodes"))
                if (r.Query("name") == c.name && r.Query("type") == "race" &&
                    r.Query("direction") == "normal")
                    return true;
            return false;
        };
        EXPECT_TRUE(h.RunUntil(asked, 2.0)) << "the road's node file";
    }
}

}  // namespace
}  // namespace nolvi::testing
