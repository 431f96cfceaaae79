/*
 * Drives the roads page as a rider would and checks its labels, its web requests and the frames it
 * sends to the gateway. A typical test alters the scripted replies, connects the Screen App, opens
 * a road, taps or presses, advances h and then looks. Replies are altered before the step that
 * fetches them, because the page shows what it last received. Each test gets a fresh fixture, but
 * within a test the changes last, so looped cases and later steps build on earlier ones.
 */
#include <functional>
#include <string>
#include <vector>

#include "app/SnapPageDots.h"
#include "platform/ui/Image.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"
#include "roads/RoadsPageFixture.h"
#include "roads_events/ElevationRenderer.h"

namespace nolvi::testing {
namespace {

TEST_F(RoadsPageTest, ShowsTheAskedRoadOnceTheListArrives) {
    ConnectScreenApp();
    Open("srv-b");
    // ConnectScreenApp cleared the request log, so this one request is the page's own.
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1);
    EXPECT_EQ(page().nameLabel->text, "SECOND ROAD");
    EXPECT_NE(page().selectedRoadInfo_lenghtLabel->text.find("12.3"), std::string::npos);
    // 0.034 is 3.4 percent, shown without decimals.
    EXPECT_EQ(page().selectedRoadInfo_gradeLabel->text, "3% AVG");
    EXPECT_EQ(page().selectedRoadInfo_elevationLabel->text, "678 m");
    EXPECT_EQ(page().selectedRoadInfo_ridersLabel->text, "3 RIDERS");
    EXPECT_EQ(page().infoLabel->text, "Rolling hills by the sea.");
    // The first landmark is chosen, and the Screen App shows the road and flies to it.
    EXPECT_EQ(Line1(), "RIDE NOW");
    EXPECT_EQ(Line2(), "Second road, France");
    EXPECT_TRUE(StartEnabled());
    ASSERT_FALSE(Navs("roads").empty());
    EXPECT_EQ(Navs("roads").back()["param"], "srv-b");
    ASSERT_FALSE(Flyovers().empty());
    // The parts are kind, section, reversed, upper-cased name and row. Direction "0" becomes
    // False, and rows count from 1.
    EXPECT_EQ(Flyovers().back(), "landmark_10_False_HARBOUR_1");
    // The elevation profile must be loaded from the node URL of the road now shown, not from that
    // of another road in the list.
    EXPECT_EQ(page().elev->url, page().currentRoadInfoUrl);
}

// Each figure has its caption over it; the figures keep their own texts.
TEST_F(RoadsPageTest, FiguresCarryCaptionsAndGlyphs) {
    ConnectScreenApp();
    Open("srv-b");
    struct Figure {
        const char* cell;
        const char* caption;
        const char* sprite;
        std::string value;
    };
    // The first entry doubles as the node's name under Figures, so renaming a cell in the page
    // breaks the lookup here.
    for (const Figure& f : {Figure{"Length", "DISTANCE", "straighten", "12.3 km"},
                            Figure{"Elevation", "ELEVATION", "terrain", "678 m"},
                            Figure{"Grade", "GRADE", "trending_up", "3% AVG"},
                            Figure{"Riders", "RIDERS", "group", "3 RIDERS"}}) {
        SCOPED_TRACE(f.cell);
        Node* cell = h.Find(std::string("MobileAPP/Pages/5-0/Figures/") + f.cell);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->Find("Caption"), nullptr);
        EXPECT_EQ(cell->Find("Caption")->GetComponent<Text>()->text, f.caption);
        EXPECT_EQ(cell->Find("Icon")->GetComponent<Image>()->sprite, f.sprite);
        const Text& value = *cell->Find("Value")->GetComponent<Text>();
        EXPECT_EQ(value.text, f.value);
        // The figure reads first: larger and bolder than its dimmed caption.
        const Text& caption = *cell->Find("Caption")->GetComponent<Text>();
        EXPECT_TRUE(value.bold);
        EXPECT_GT(value.fontSize, caption.fontSize);
        EXPECT_EQ(caption.color, theme::kTextDim);
    }
}

// Until the start points arrive the banner turns a spinner and the start button waits, painted
// as a disabled button with its reason under it; the landmarks make it the main action.
TEST_F(RoadsPageTest, WhileTheStartPointsLoadTheStartButtonWaitsUnderASpinner) {
    ConnectScreenApp();
    // Three seconds outlast the half second that Open advances, so the checks below see the page
    // still waiting.
    landmarkDelay = 3;
    Open("srv-b");
    Node* spinner = h.Find("MobileAPP/Pages/5-0/Banner/Spinner");
    ASSERT_NE(spinner, nullptr);
    // This refers to the live component, so the later colour checks see each repaint without
    // another lookup.
    const Image& fill = *page().startButton->GetNode().GetComponent<Image>();
    EXPECT_TRUE(spinner->ActiveInHierarchy());
    EXPECT_EQ(Line1(), "PLEASE WAIT");
    EXPECT_EQ(Line2(), "LOADING...");
    EXPECT_FALSE(StartEnabled());
    EXPECT_EQ(fill.color, theme::kDisabledButton.fill);
    EXPECT_EQ(page().startbuttonLabel1->color, theme::kDisabledButton.label.color);
    EXPECT_EQ(page().startbuttonLabel2->color, theme::kDisabledButton.label.color);

    h.Advance(4);
    EXPECT_FALSE(spinner->ActiveInHierarchy());
    EXPECT_EQ(Line1(), "RIDE NOW");
    EXPECT_TRUE(StartEnabled());
    EXPECT_EQ(fill.color, theme::kPrimaryButton.fill);
    EXPECT_EQ(page().startbuttonLabel1->color, theme::kPrimaryButton.label.color);

    // A full road waits for good: no spinner, the disabled look.
    riders = Riders(200);
    // Without this reset the second road would still be loading when its labels are checked. The
    // 200 riders come from the active-core reply, while the road's own "users" text still says 3.
    landmarkDelay = 0;
    Open("srv-a");
    h.Advance(0.5);
    EXPECT_EQ(Line1(), "ROAD IS CURRENTLY FULL");
    EXPECT_FALSE(spinner->ActiveInHierarchy());
    EXPECT_EQ(fill.color, theme::kDisabledButton.fill);
}

// While the fresh road list is checked after a press, the start button is off and looks it.
TEST_F(RoadsPageTest, APressedStartWaitsDisabledForTheRoadCheck) {
    ConnectScreenApp();
    Open("srv-b");
    // Replaced after Open, so the delay falls on the fetch that the press causes and not on the
    // one that fills the page.
    h.platform().http().Route("GET", "roads/started",
                              [this](const HttpRequest&) { return Reply(roads).After(1.0); });
    const Image& fill = *page().startButton->GetNode().GetComponent<Image>();
    // Pressed directly to look after 0.1 s, with the reply still about 0.9 s away. The later 1.5 s
    // carries the clock past it, and the start goes out once.
    page().startButton->Press();
    h.Advance(0.1);
    EXPECT_FALSE(StartEnabled());
    EXPECT_EQ(fill.color, theme::kDisabledButton.fill);
    EXPECT_TRUE(Sent("start_ride").empty());
    h.Advance(1.5);
    EXPECT_EQ(Sent("start_ride").size(), 1u);
}

// No Screen App is connected here: a missing road is reported from the list alone, before any
// start is tried.
TEST_F(RoadsPageTest, UnknownRoadShowsNotFoundAndOkLeadsHome) {
    Open("srv-gone");
    EXPECT_EQ(PopupMessage(), "Road not found. Please try again shortly.");
    PressPopup("Ok");
    EXPECT_EQ(CurrentPage(), "2-0");
    EXPECT_FALSE(h.IsShown(kPopup));
}

// The limit is 200 riders: 200 blocks the start and 199 allows it. Each case reopens the road so
// that the changed rider list is fetched.
TEST_F(RoadsPageTest, FullRoadLimitsTheStartButton) {
    struct Case {
        int riders;
        std::string line1;
        bool enabled;
    };
    for (const Case& c :
         {Case{200, "ROAD IS CURRENTLY FULL", false}, Case{199, "RIDE NOW", true}}) {
        SCOPED_TRACE(c.riders);
        riders = Riders(c.riders);
        Open("srv-a");
        h.Advance(0.5);
        EXPECT_EQ(Line1(), c.line1);
        EXPECT_EQ(StartEnabled(), c.enabled);
        // Only the full road replaces the second line with advice; otherwise that line describes
        // the start.
        if (!c.enabled) {
            EXPECT_EQ(Line2(), "Please try again later...");
        }
    }
}

// The start section is the segment's start less its lead-in, held at 0: 120 - 50 gives 70, while
// 120 - 200 would give -80 and gives 0.
TEST_F(RoadsPageTest, SegmentStartsItsLeadInBeforeTheSegment) {
    ConnectScreenApp();
    struct Case {
        int startDistance;
        int section;
    };
    for (const Case& c : {Case{50, 70}, Case{200, 0}}) {
        SCOPED_TRACE(c.startDistance);
        segments["normal"][0]["start_distance"] = c.startDistance;
        Open("srv-a");
        page().DisplaySegmentPanel();
        h.Advance(0.5);
        ASSERT_EQ(Rows().size(), 1u);
        Tap(Rows()[0]);
        EXPECT_EQ(page().startSection, c.section);
        EXPECT_EQ(Line1(), "RIDE SPRINT");
        // The fly-over is the same in both cases because it carries the segment's own start and
        // end, 120 and 300, and not the lead-in. Road id 44, segment id 9 and row 1 close it.
        EXPECT_EQ(Flyovers().back(), "segment_120_300_False_SPRINT_44_9_1");
    }
    PressStart();
    auto starts = Sent("start_ride");
    ASSERT_FALSE(starts.empty());
    // The last case is still chosen, so the frame carries its held section 0. A segment start
    // names no rider to ride with.
    EXPECT_EQ(starts.back()["payload"]["section"], 0);
    EXPECT_EQ(starts.back()["payload"]["rideWithUuid"], "");
}

// Rows are indexed from 0 here but numbered from 1 in the frame, so Rows()[2] sends a 3. Choosing
// it must also clear the mark that the first row got on opening.
TEST_F(RoadsPageTest, LandmarkFlyoverCarriesSectionNameAndRow) {
    ConnectScreenApp();
    Open("srv-a");
    ASSERT_EQ(Rows().size(), 3u);
    Tap(Rows()[2]);
    EXPECT_EQ(Flyovers().back(), "landmark_350_False_COL_3");
    EXPECT_TRUE(Rows()[2]->IsSelectedRow());
    EXPECT_FALSE(Rows()[0]->IsSelectedRow());
}

// Names of other users split the "_"-joined parameter on the Screen App unless cleaned.
TEST_F(RoadsPageTest, FlyoverDropsUnderscoresFromOutsideTexts) {
    ConnectScreenApp();
    landmarks["normal"][0]["name"] = "Col_du_4_Vents";
    segments["normal"][0]["name"] = "Big_Sprint";
    // The road id is cleaned too, since an underscore in any field would shift the fields after
    // it: "r_4x" has to arrive as "r4x".
    segments["normal"][0]["road_id"] = "r_4x";
    riders["list"][0]["name"] = "ann_1";
    riders["list"][0]["country"] = "d_e";
    Open("srv-a");
    EXPECT_EQ(Flyovers().back(), "landmark_10_False_COLDU4VENTS_1");
    page().DisplayRiderPanel();
    h.Advance(0.5);
    Tap(Rows()[0]);
    // Only names are upper-cased: the country code and the road id travel as they are.
    EXPECT_EQ(Flyovers().back(), "user_100_False_ANN1_de_3.25_1");
    page().DisplaySegmentPanel();
    h.Advance(0.5);
    Tap(Rows()[0]);
    EXPECT_EQ(Flyovers().back(), "segment_120_300_False_BIGSPRINT_r4x_9_1");
}

// One reply of 25 riders feeds three views with different limits: 10 rows in the panel, 20 slots
// in the riders area, and a label with the full count.
TEST_F(RoadsPageTest, RidersListShowsTenRowsAndTwentySlots) {
    riders = Riders(25);
    Open("srv-a");
    page().DisplayRiderPanel();
    h.Advance(0.5);
    EXPECT_EQ(Rows().size(), 10u);
    EXPECT_EQ(page().selectedRoadInfo_ridersLabel->text, "25 RIDERS");
    page().ShowRiders();
    h.Advance(0.5);
    int shown = 0;
    // The slots are weak references, so each is locked first and one whose node is gone isn't
    // counted.
    for (const auto& slot : page().riderObjects)
        if (auto n = slot.lock(); n && n->ActiveSelf()) ++shown;
    EXPECT_EQ(shown, 20);
    EXPECT_EQ(page().ridersName[19]->text, "Rider 19");
    EXPECT_EQ(page().ridersFlag[19]->sprite, "FlagIcons/flag_de");
    // Each slot reads flag then name, both inside the slot.
    for (std::size_t i = 0; i < page().riderObjects.size(); ++i) {
        const Rect slot = page().riderObjects[i].lock()->WorldRect();
        const Rect flag = page().ridersFlag[i]->GetNode().WorldRect();
        const Rect name = page().ridersName[i]->GetNode().WorldRect();
        // The half unit of slack on the right edge absorbs float rounding in the layout.
        EXPECT_TRUE(flag.x >= slot.x && flag.x + flag.w <= name.x &&
                    name.x + name.w <= slot.x + slot.w + 0.5f)
            << "slot " << i;
    }
    page().ShowDetails();
    EXPECT_TRUE(page().detailArea.lock()->ActiveSelf());
    EXPECT_FALSE(page().ridersArea.lock()->ActiveSelf());
}

// The reply is due a second after the request and Open uses up half of that, so it lands after the
// switch to segments. Were it applied, landmark rows would appear in the segments list.
TEST_F(RoadsPageTest, LandmarkReplyAfterSwitchingListsIsIgnored) {
    landmarkDelay = 1.0;
    Open("srv-a");
    page().DisplaySegmentPanel();
    h.Advance(2.0);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0]->locationType, StartLocationType::segment);
}

TEST_F(RoadsPageTest, RidersPollRunsEveryEightSecondsUntilThePageIsLeft) {
    Open("srv-a");
    page().DisplayRiderPanel();
    h.Advance(0.5);
    auto& http = h.platform().http();
    // The baseline is taken after the requests made by opening the road and the riders tab, so
    // what follows counts polls.
    const int afterOpen = http.CountTo("user/active-core");
    h.Advance(8.0);
    EXPECT_EQ(http.CountTo("user/active-core"), afterOpen + 1);
    // The segments tab stops the poll; the riders tab starts it again.
    page().DisplaySegmentPanel();
    // Three poll periods pass without a request, which shows that the poll has stopped and isn't
    // merely late.
    h.Advance(24.0);
    EXPECT_EQ(http.CountTo("user/active-core"), afterOpen + 1);
    page().DisplayRiderPanel();
    h.Advance(0.5);
    EXPECT_GT(http.CountTo("user/active-core"), afterOpen + 1);
    // Not the dashboard: its road rows ask for their rider counts too.
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(8.0);  // at most the cycle already due
    const int afterLeave = http.CountTo("user/active-core");
    // A loose bound, since a cycle already due may still ask once after the page is left. The
    // exact check is the one below, after three more silent periods.
    EXPECT_LE(afterLeave, afterOpen + 4);
    h.Advance(24.0);
    EXPECT_EQ(http.CountTo("user/active-core"), afterLeave);
}

// A road with an empty "gen_scene" is announced by uuid under "roads"; one with a scene is
// announced by its name under "orvane_road_details". Type and direction go into the node URL
// independently of that.
TEST_F(RoadsPageTest, NavigationAndNodeUrlFollowTheRoadKind) {
    ConnectScreenApp();
    roads[0]["gen_scene"] = "";
    roads[1]["gen_scene"] = "desert";
    roads[1]["type"] = 1;
    roads[1]["flipped"] = "1";
    Open("srv-a");
    EXPECT_EQ(Navs("roads").back()["param"], "srv-a");
    EXPECT_TRUE(page().currentRoadInfoUrl.ends_with(
        "road/get-nodes?name=road_1&type=ride&direction=normal"));
    // Pages count from 0, so this shows the second road, the one altered above.
    page().ChangePage(1);
    h.Advance(0.5);
    ASSERT_FALSE(Navs("orvane_road_details").empty());
    EXPECT_EQ(Navs("orvane_road_details").back()["param"], "road_2");
    EXPECT_TRUE(page().currentRoadInfoUrl.ends_with("&type=race&direction=reversed"));
    EXPECT_TRUE(page().elev->flipped);
}

// Unencoded, the "&type=x" inside the name would read as a parameter of its own and compete with
// the real type that follows.
TEST_F(RoadsPageTest, NodeUrlEncodesTheRoadName) {
    APIDef::RoadInfo road;
    road.name = "a b&type=x";
    EXPECT_NE(page().getNodesUrl(road).find("name=a%20b%26type%3Dx&type=ride"), std::string::npos);
}

// ConnectScreenApp is left out on purpose of this case, so the check ends in noScreenApp. Unlike
// the refusals with a connected Screen App, this one leaves the start button on.
TEST_F(RoadsPageTest, StartWithoutScreenAppOffersHelp) {
    Open("srv-a");
    PressStart();
    EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Title"), "No Screen app");
    EXPECT_EQ(PopupMessage(), "Please make sure the screen app is running.");
    EXPECT_TRUE(StartEnabled());  // the rider may try again
    EXPECT_EQ(Cat5Manager::CheckStartRide(), Cat5Manager::StartCheck::noScreenApp);
    PressPopup("More info ...");
    EXPECT_EQ(h.platform().browser().opened().size(), 1u);
    EXPECT_FALSE(h.IsShown(kPopup)) << "the help closes the popup";
    EXPECT_TRUE(Sent("start_ride").empty());
}

// Each case follows the one before and undoes its cause.
TEST_F(RoadsPageTest, StartCheckRefusesWithoutAReadyScreenApp) {
    const std::string noScreen = "Please make sure the screen app is running.";
    const std::string busy = "Please end your current ride before starting the next one.";
    CatXRiding& riding = *PageManager::instance->CatXRiding.Get();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;
    };
    // Each cause is set alone: the riding flag while the scene is "menu", then a road scene with
    // the flag cleared, then a menu status grown too old. Leaving an earlier cause in place would
    // hide whether the next one refuses by itself.
    const std::vector<Case> cases = {
        {"riding", [&] { riding.ridingModeEnabled = true; }, busy},
        {"on a road",
         [&] {
             riding.ridingModeEnabled = false;
             Report("srv-x");
         },
         busy},
        {"status 15.1 s old",
         [&] {
             Report("menu");
             h.Advance(15.1);
         },
         noScreen},
    };
    ConnectScreenApp();
    Open("srv-a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        page().startButton->Press();
        h.Advance(0.1);
        ASSERT_TRUE(h.IsShown(kPopup));
        EXPECT_EQ(PopupMessage(), c.message);
        EXPECT_TRUE(Sent("start_ride").empty());
        EXPECT_EQ(CurrentPage(), "5-0");
        PressPopup("Ok");
        // A refused start leaves the button off until a start point is chosen again.
        ASSERT_FALSE(Rows().empty());
        Tap(Rows()[0]);
    }
    // A fresh status on the menu starts.
    Report("menu");
    EXPECT_EQ(Cat5Manager::CheckStartRide(), Cat5Manager::StartCheck::ok);
    // About 14 s after the last status a start is still accepted, while the case above was refused
    // after 15.1 s. The two hold the age limit between them.
    h.Advance(14.0);
    PressStart();
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    EXPECT_EQ(CurrentPage(), "10-0");
}

TEST_F(RoadsPageTest, RideWithSendsTheRiderAndOpensTheRidingPage) {
    ConnectScreenApp();
    Open("srv-a");
    page().DisplayRiderPanel();
    h.Advance(0.5);
    ASSERT_GE(Rows().size(), 2u);
    Tap(Rows()[1]);  // rider-1: section 101, reversed
    EXPECT_EQ(Line1(), "RIDE WITH RIDER 1");
    PressStart();
    auto starts = Sent("start_ride");
    ASSERT_EQ(starts.size(), 1u);
    // A reference into starts, which has to outlive it; calling Sent again would give a separate
    // copy of the frames.
    const json& p = starts[0]["payload"];
    EXPECT_EQ(p["roadUUID"], "srv-a");
    EXPECT_EQ(p["section"], 101);
    EXPECT_EQ(p["reversed"], true);
    EXPECT_EQ(p["rideWithUuid"], "rider-1");
    EXPECT_EQ(p["spectate"], false);
    EXPECT_EQ(p["workoutId"], "");
    EXPECT_TRUE(PageManager::instance->CatXRiding->loadRequest);
    EXPECT_EQ(CurrentPage(), "10-0");
    // The start also stores the road for ResumeRide, which sends from the resume fields instead of
    // the chosen row.
    EXPECT_EQ(page().resumeRoadUUID, "srv-a");
}

// The press fetches the list again, and the road is recognised although its uuid changed. The
// start must carry the uuid from the fresh list, with the section of the landmark chosen before,
// 10.
TEST_F(RoadsPageTest, RestartedServerIsStartedUnderItsNewUuid) {
    ConnectScreenApp();
    Open("srv-a");
    roads[0]["uuid"] = "srv-a2";
    PressStart();
    EXPECT_TRUE(h.Logged("starting same road with new ID"));
    auto starts = Sent("start_ride");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["payload"]["roadUUID"], "srv-a2");
    EXPECT_EQ(starts[0]["payload"]["section"], 10);

    // Gone altogether: the rider is told and led home.
    Open("srv-a");
    roads = json::array();
    PressStart();
    EXPECT_EQ(PopupMessage(), "This road server is no longer available.");
    EXPECT_TRUE(StartEnabled()) << "the rider may try again";
    PressPopup("Ok");
    EXPECT_FALSE(h.IsShown(kPopup));
    EXPECT_EQ(CurrentPage(), "2-0");
}

// No road is opened, so everything in the frame has to come from the resume fields. The stored
// direction goes out as "reversed", and no rider is named.
TEST_F(RoadsPageTest, ResumeRideSendsTheStoredPoint) {
    ConnectScreenApp();
    page().resumeRoadUUID = "srv-r";
    page().resumeSection = 512;
    page().resumeDirection = true;
    page().resumeWorkoutId = "77";
    page().ResumeRide();
    h.Advance(0.2);
    auto starts = Sent("start_ride");
    ASSERT_EQ(starts.size(), 1u);
    const json& p = starts[0]["payload"];
    EXPECT_EQ(p["roadUUID"], "srv-r");
    EXPECT_EQ(p["section"], 512);
    EXPECT_EQ(p["reversed"], true);
    EXPECT_EQ(p["rideWithUuid"], "");
    EXPECT_EQ(p["workoutId"], "77");
    EXPECT_TRUE(PageManager::instance->CatXRiding->loadRequest);
    EXPECT_EQ(CurrentPage(), "10-0");
}

TEST_F(RoadsPageTest, ResumeWithoutARoadDoesNothing) {
    ConnectScreenApp();
    // Connecting may leave this flag set, so it is cleared to make the check below speak for
    // ResumeRide alone.
    PageManager::instance->CatXRiding->loadRequest = false;  // registration's awaited status
    // Connecting has its own control_connect traffic, so the test compares with this count instead
    // of expecting none.
    const auto connects = Sent("control_connect").size();
    page().resumeRoadUUID = "";
    page().ResumeRide();
    h.Advance(0.2);
    EXPECT_TRUE(Sent("start_ride").empty());
    EXPECT_EQ(Sent("control_connect").size(), connects);
    EXPECT_FALSE(PageManager::instance->CatXRiding->loadRequest);
    EXPECT_NE(CurrentPage(), "10-0");
}

// Counts and sections from the server that are no decimal number count as 0, with a log line.
TEST_F(RoadsPageTest, NonDecimalCountsAndSectionsAreTakenAsZero) {
    ConnectScreenApp();
    ridersFail = true;                  // keeps the road's own users text
    // All digits, but beyond the 2147483647 that a 32-bit int holds. Taken as 0 it leaves the road
    // open, whereas a huge count would show it as full.
    roads[0]["users"] = "99999999999";  // out of range
    // Text with a valid start is rejected whole: the section becomes 0, not 12, as the fly-over
    // below shows.
    landmarks["normal"][0]["section"] = "12a";
    Open("srv-a");
    EXPECT_TRUE(h.Logged("road rider count is not a decimal number; taken as 0"));
    EXPECT_TRUE(h.Logged("landmark section is not a decimal number; taken as 0"));
    EXPECT_EQ(Line1(), "RIDE NOW");
    EXPECT_EQ(Flyovers().back(), "landmark_0_False_HARBOUR_1");

    ridersFail = false;
    riders["list"][0]["section"] = "-";
    page().DisplayRiderPanel();
    h.Advance(0.5);
    ASSERT_FALSE(Rows().empty());
    EXPECT_EQ(Rows()[0]->startRideInfo->section, 0);
    EXPECT_TRUE(h.Logged("rider section is not a decimal number; taken as 0"));
}

TEST_F(RoadsPageTest, SwipesRaiseAndLowerThePanel) {
    Open("srv-a");
    Node& panel = *page().panel.lock();
    // The resting height is the reference for both moves. Raising the panel lowers its y by 850,
    // and lowering it must bring back exactly this value.
    const float down = panel.anchoredPosition.y;
    const std::string path = panel.Path() + "/Grip";  // the panel's own visible strip
    h.Drag(path, {0, -400});
    h.Advance(0.5);
    EXPECT_TRUE(page().panelIsUp);
    EXPECT_FLOAT_EQ(panel.anchoredPosition.y, down - 850);
    // The block is hidden while the panel is up.
    EXPECT_FALSE(h.IsShown(page()._locationPanelBlock.lock()->Path()));
    h.Drag(path, {0, 400});
    h.Advance(0.5);
    EXPECT_FALSE(page().panelIsUp);
    EXPECT_FLOAT_EQ(panel.anchoredPosition.y, down);
    // Sideways is the pager's.
    h.Drag(path, {-400, -100});
    h.Advance(0.5);
    EXPECT_FALSE(page().panelIsUp);
    // Another page shown: the gesture is not the roads page's.
    PageManager::instance->JumpToPage("2", "0");
    h.Advance(1.0);
    // The handler is called directly with the same upward offset that raised the panel before, so
    // only the page being away can hold it down.
    page().MapSwipe({0, -400});
    h.Advance(0.5);
    EXPECT_FALSE(page().panelIsUp);
}

// The landmarks tab lowers the panel it raised; from another list it raises it again.
TEST_F(RoadsPageTest, TheLandmarksTabTogglesThePanel) {
    Open("srv-a");
    ASSERT_FALSE(page().panelIsUp);
    page().DisplayLocationPanel(false);
    EXPECT_TRUE(page().panelIsUp);
    page().DisplayLocationPanel(false);
    EXPECT_FALSE(page().panelIsUp);
    page().DisplayRiderPanel();
    ASSERT_TRUE(page().panelIsUp);
    // The riders' dot is the lit one.
    SnapPageDots& dots = *page().sectionsPageMarker.Get();
    ASSERT_GT(dots.dots.size(), 1u);
    // Checks every dot and not just the expected one, so a second lit dot fails as well. The
    // parameter hides the fixture's page() inside the lambda.
    const auto lit = [&](std::size_t page) {
        for (std::size_t i = 0; i < dots.dots.size(); ++i)
            EXPECT_EQ(dots.dots[i]->color == dots.focusColor, i == page) << page << " " << i;
    };
    lit(1);
    page().DisplayLocationPanel(false);
    EXPECT_TRUE(page().panelIsUp) << "switched to the landmarks, still up";
    lit(0);
    EXPECT_EQ(page().currentElevPage, 0);
}

// Races and group rides (every type above 0) share the race node file.
TEST_F(RoadsPageTest, NodeFileKindByRoadType) {
    // A type of -1 falls on the "ride" side with 0, so the split is above zero and not a test for
    // zero.
    const struct {
        int type;
        const char* kind;
    } cases[] = {{-1, "ride"}, {0, "ride"}, {1, "race"}, {2, "race"}, {3, "race"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        APIDef::RoadInfo road;
        road.name = "alps";
        road.type = c.type;
        EXPECT_TRUE(page().getNodesUrl(road).ends_with(std::string("&type=") + c.kind +
                                                       "&direction=normal"));
    }
}

// A start hides the wait overlay the start button showed, whether it starts or is refused.
TEST_F(RoadsPageTest, TheWaitOverlayGoesOnceTheStartIsDecided) {
    constexpr const char* kWait = "MobileAPP/WaitScreen";
    ConnectScreenApp("srv-x");  // busy on a road
    Open("srv-a");
    // Reply(roads) is built here, once; unlike the fixture's own route, this one won't follow
    // later changes to roads.
    h.platform().http().Route("GET", "roads/started", Reply(roads).After(1.0));
    page().startButton->Press();
    h.Advance(0.5);
    EXPECT_TRUE(h.IsShown(kWait)) << "while the road list is fetched again";
    // The clock is now 1.5 s past the press, beyond the 1 s reply, so the decision has been made.
    h.Advance(1.0);
    EXPECT_FALSE(h.IsShown(kWait));
    EXPECT_EQ(PopupMessage(), "Please end your current ride before starting the next one.");
    PressPopup("Ok");
    Report("menu");
    // The refusal left the button off, and choosing a start point turns it on again. The second
    // press still goes through the delayed route, hence the 1.5 s wait.
    Tap(Rows()[0]);
    page().startButton->Press();
    h.Advance(1.5);
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    EXPECT_FALSE(h.IsShown(kWait));
}

// A quiet reload (the login's) while a page waits for the list to show a road keeps that
// display.
TEST_F(RoadsPageTest, AQuietReloadKeepsThePendingDisplay) {
    ConnectScreenApp();
    h.platform().http().Route("GET", "roads/started", Reply(roads).After(1.0));
    PageManager::instance->JumpToPage("5", "0");
    page().OpenCatAndShowRoad("srv-b");
    // At 0.3 s the first list is still on its way, so the reload below comes while srv-b is
    // waiting to be shown.
    h.Advance(0.3);
    page().GetRoads(false);
    h.Advance(2.0);
    EXPECT_EQ(page().nameLabel->text, "SECOND ROAD");
    ASSERT_FALSE(Navs("roads").empty());
    EXPECT_EQ(Navs("roads").back()["param"], "srv-b");
}

// Labels are upper-cased letter by letter in any script; a slight descent has no sign; a
// code that is no country has no flag.
TEST_F(RoadsPageTest, LabelsGradesAndFlagsOfTheShownRoad) {
    ConnectScreenApp();
    roads[0]["label"] = "Zürich – Côte d'Or";
    // -0.4 percent rounds to zero and must not read "-0%". The other road's -3.4 percent keeps its
    // sign and reads -3%.
    roads[0]["avg_slope"] = -0.004;
    roads[1]["avg_slope"] = -0.034;
    roads[1]["country"]["code1"] = "zz";
    segments["normal"][0]["name"] = "Łódź sprint";
    riders["list"][0]["name"] = "Ærø Ñandú";
    Open("srv-a");
    EXPECT_EQ(page().nameLabel->text, "ZÜRICH – CÔTE D'OR");
    EXPECT_EQ(page().selectedRoadInfo_gradeLabel->text, "0% AVG");
    EXPECT_TRUE(page().flag->GetNode().ActiveSelf());
    page().DisplaySegmentPanel();
    h.Advance(0.5);
    Tap(Rows()[0]);
    EXPECT_EQ(Line1(), "RIDE ŁÓDŹ SPRINT");
    // The space in the name survives, since cleaning takes out underscores, and the upper-casing
    // reaches the Polish letters too.
    EXPECT_EQ(Flyovers().back(), "segment_120_300_False_ŁÓDŹ SPRINT_44_9_1");
    page().DisplayRiderPanel();
    h.Advance(0.5);
    Tap(Rows()[0]);
    EXPECT_EQ(Line1(), "RIDE WITH ÆRØ ÑANDÚ");
    page().ChangePage(1);
    h.Advance(0.5);
    EXPECT_EQ(page().selectedRoadInfo_gradeLabel->text, "-3% AVG");
    EXPECT_FALSE(page().flag->GetNode().ActiveSelf());
}

// An end sent to start the next road: once the Screen App is on its menu, the road chosen on
// the roads page starts.
TEST_F(RoadsPageTest, AnEndForTheNextRoadStartsTheChosenRoad) {
    ConnectScreenApp();
    Open("srv-b");
    // Nothing is pressed in this test: the end itself leads to the start. No start may go out
    // within the first 1.5 s, and one must have gone by 4 s, for the road open on the page and not
    // for the one ended.
    gateway().EndRide("srv-old", 0, true, "");
    h.Advance(1.5);
    EXPECT_TRUE(Sent("start_ride").empty());
    h.Advance(2.5);
    auto starts = Sent("start_ride");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["payload"]["roadUUID"], "srv-b");
    EXPECT_EQ(CurrentPage(), "10-0");
}

}  // namespace
}  // namespace nolvi::testing
