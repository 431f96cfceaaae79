#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/RidingFixture.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/ScreenSensors.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"

namespace nolvi::testing {
namespace {

// A line of text is about this many times its font size high (DejaVu Sans, as the renderer draws).
constexpr float kLineHeight = 1.17f;

class RidingModeTest : public RidingFixture {};

TEST_F(RidingModeTest, DetectionFollowsTheScreenAppsReports) {
    struct Case {
        const char* what;
        bool ridingMode, loadRequest, leaving;
        std::optional<std::string> latestRideId;
        const char* scene;
        bool riding;
        const char* rideId;
        // Expected: an entry was made, loadRequest afterwards, commands of a resynchronisation.
        bool enters, loadAfter, resyncs;
    };
    const std::vector<Case> cases = {
        {"a new ride enters", false, false, false, std::nullopt, kRoadUuid, true, "r1", true, false,
         false},
        {"the same ride id again is ignored", false, false, false, "r1", kRoadUuid, true, "r1",
         false, false, false},
        {"a new ride id after the last one enters", false, false, false, "r1", kRoadUuid, true,
         "r2", true, false, false},
        {"riding on the menu is no ride", false, false, false, std::nullopt, "menu", true, "r3",
         false, false, false},
        {"not riding", false, false, false, std::nullopt, kRoadUuid, false, "", false, false,
         false},
        {"riding on in the ride", true, false, false, "r1", kRoadUuid, true, "r1", false, false,
         false},
        {"the Screen App fell out of the ride: resume", true, false, false, "r1", kRoadUuid, false,
         "", false, true, false},
        {"a start is pending", true, true, false, "r1", kRoadUuid, false, "", false, true, false},
        {"back in the ride: resynchronise", true, true, false, "r1", kRoadUuid, true, "r1", false,
         false, true},
        {"an end requested freezes detection", true, false, true, "r1", kRoadUuid, false, "", false,
         false, false},
        {"an end requested, a new ride reported", false, false, true, "r1", kRoadUuid, true, "r9",
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        riding().DisableRidingMode();
        riding().ResetCameraChangeCall(false);  // a camera asked for by the case before
        riding().ridingModeEnabled = c.ridingMode;
        riding().loadRequest = c.loadRequest;
        riding().leaveRideRequested = c.leaving;
        riding().latestRideId = c.latestRideId;
        roads().resumeRoadUUID.clear();
        settings().DeleteKey("camera");
        h.ClearLogs();
        const std::size_t before = SentCount();
        Report(c.scene, c.riding, c.rideId);
        h.Advance(2.0);

        EXPECT_EQ(h.Logged(std::string("joining: ") + kRoadUuid), c.enters);
        EXPECT_EQ(riding().loadRequest, c.loadAfter);
        if (c.enters) {
            EXPECT_TRUE(riding().ridingModeEnabled);
            EXPECT_EQ(roads().resumeRoadUUID, kRoadUuid);
            EXPECT_EQ(riding().latestRideId, std::optional<std::string>(c.rideId));
        }
        if (c.resyncs) {
            EXPECT_EQ(RideCommands(before),
                      (std::vector<std::string>{"toggle_gui_element:2+", "toggle_gui_element:0+",
                                                "toggle_gui_element:4+", "toggle_gui_element:1+",
                                                "toggle_gui_element:3+", "toggle_gui_element:5+",
                                                "set_nametags:1"}));
            EXPECT_EQ(settings().GetInt("camera", 0), 1) << "a missing camera is stored as 1";
            EXPECT_TRUE(riding().CameraRequestPending()) << "camera 1 goes with the next report";
        } else if (!c.enters) {
            EXPECT_TRUE(RideCommands(before).empty());
        }
    }
    riding().leaveRideRequested = false;
}

TEST_F(RidingModeTest, AnEndOnItsWayOutIsNotResumed) {
    riding().loadRequest = false;  // no start pending
    riding().ridingModeEnabled = true;
    riding().latestRideId = "r1";
    gateway().isLoading = true;  // the end waits for the Screen App's menu
    Report(kRoadUuid, false, "");
    h.Advance(2.0);
    EXPECT_FALSE(riding().loadRequest);
    gateway().isLoading = false;
    h.Advance(2.0);
    EXPECT_TRUE(riding().loadRequest) << "without an end the dropped ride is resumed";
}

// The whole entry: display settings and scans first, then the road lookup, then the join.
TEST_F(RidingModeTest, EnteringARideSendsTheSettingsThenLooksUpAndJoinsTheRoad) {
    h.platform().http().ClearRequests();  // the dashboard's road list came before
    settings().SetInt("powercurve", 3);
    settings().SetInt("Windows_sA", 1);
    settings().SetInt("camera", 4);
    h.platform().http().Route("GET", "roads/started",
                              Roads({Road("other", "alps"), Road(kRoadUuid, "alps")}).After(0.5));
    const std::size_t before = SentCount();
    Report(kRoadUuid, true, "r1");
    ASSERT_TRUE(h.RunUntil([&] { return h.Logged("joining: "); }, 2.5));
    h.StepFrames(2);  // queued commands go out on the next frame
    EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/Status"), "LOADING");
    EXPECT_EQ(
        RideCommands(before),
        (std::vector<std::string>{
            "scan_sensors:power", "scan_sensors:cadence", "scan_sensors:trainer", "scan_sensors:hr",
            "toggle_gui_element:2+", "toggle_gui_element:0+", "toggle_gui_element:4+",
            "toggle_gui_element:1+", "toggle_gui_element:3+", "toggle_gui_element:5+",
            "set_nametags:1", "set_quality:1", "exe_console:dev trainercurve 3"}));
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1);
    // The stored camera is asked for with the Screen App's next status report.
    EXPECT_TRUE(riding().CameraRequestPending());
    EXPECT_FALSE(RoadSocketOpened()) << "the join waits for the road list";
    EXPECT_FALSE(riding().IsCurrentlyRiding());

    ASSERT_TRUE(h.RunUntil([&] { return RoadSocketOpened(); }, 1.0));
    EXPECT_TRUE(riding().IsCurrentlyRiding());
    EXPECT_FALSE(riding().loadRequest);
    ASSERT_NE(riding().currentRoadInfo, nullptr);
    EXPECT_EQ(riding().currentRoadInfo->uuid, kRoadUuid);
    EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/RoadName"), "Col alps");
    EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/Status"), "COL ALPS");
    EXPECT_TRUE(h.IsShown(std::string(kRide) + "RideHeader/Flag"));
    EXPECT_TRUE(h.IsShown(std::string(kRide) + "RidingArea/Controls/EndRideButton"));
    EXPECT_TRUE(h.IsShown(std::string(kRide) + "RidingArea/Controls/TurnAroundButton"));
    EXPECT_FALSE(h.IsShown(std::string(kRide) + "RidingArea/Controls/LookBehindButton"));
    EXPECT_FALSE(h.IsShown(std::string(kRide) + "RidingArea/Controls/EliminationButton"))
        << "no elimination race";
    EXPECT_FALSE(h.IsShown(std::string(kRide) + "CameraPlaceholder"));
    const auto events = h.platform().analytics().EventsNamed("Nolvi_start_ride");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Param("ride"), "alps");
    EXPECT_EQ(events[0].Param("platform"), "") << "neither Android nor iOS";
    MAPage* current = PageManager::instance->PageStackManagement->CurrentPage();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Key(), "10-0");

    // Leaving restores the idle page and closes the road links.
    riding().DisableRidingMode();
    h.StepFrames(2);
    EXPECT_FALSE(riding().IsCurrentlyRiding());
    EXPECT_EQ(sensors().connectedRoadInfo, nullptr);
    EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/Status"), "") << "nothing loads now";
    EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/RoadName"), "");
    EXPECT_TRUE(h.IsShown(std::string(kRide) + "CameraPlaceholder"));
    EXPECT_EQ(riding().latestRideId, std::optional<std::string>("r1"));
    // The ride's own elements are put back for the next entry, not only hidden with the area.
    EXPECT_FALSE(riding().rideControls.lock()->ActiveSelf());
    EXPECT_FALSE(riding().turnAroundButton.lock()->ActiveSelf());
    EXPECT_TRUE(riding().blockerLabel.lock()->ActiveSelf());
}

// A camera tap goes out with the Screen App's next report; taps while one waits are not sent,
// and a request without a report in 3 s sends nothing.
TEST_F(RidingModeTest, CameraRequestsWaitForTheNextReportOneAtATime) {
    settings().SetInt("camera", 4);
    std::size_t from = SentCount();
    const auto cameras = [&] {
        std::vector<std::string> out;
        for (const auto& c : RideCommands(from))
            if (c.starts_with("camera_change")) out.push_back(c);
        return out;
    };
    riding().ClickCameraButton(3);
    riding().ClickCameraButton(5);
    h.StepFrames(2);
    EXPECT_TRUE(cameras().empty());
    Report("menu", false, "");
    h.StepFrames(2);
    EXPECT_EQ(cameras(), std::vector<std::string>{"camera_change:3"});
    EXPECT_EQ(settings().GetInt("camera", -1), 3);
    EXPECT_FALSE(riding().CameraRequestPending());

    from = SentCount();
    riding().ClickCameraButton(6);
    h.Advance(3.1);
    EXPECT_FALSE(riding().CameraRequestPending());
    Report("menu", false, "");
    h.StepFrames(2);
    EXPECT_TRUE(cameras().empty()) << "a timed-out request sends nothing";
    EXPECT_EQ(settings().GetInt("camera", -1), 3);

    // The look behind: "/look" for Screen Apps after 2021.02.11; the stored camera stays.
    const struct {
        const char* version;
        bool look;
    } versions[] = {
        {"2021.03.01", true}, {"2021.02.11", false}, {"0", false}, {"", false}, {"2022.1", true}};
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        LoginManager::instance->loggedInUserInfo->control_min_version = v.version;
        h.ClearLogs();
        from = SentCount();
        riding().ClickCameraButton(CatXRiding::kLookBehindCamera);
        EXPECT_EQ(h.Logged("TCP:SendChat -- /look"), v.look);
        Report("menu", false, "");
        h.StepFrames(2);
        EXPECT_EQ(cameras(), std::vector<std::string>{"camera_change:9"});
        EXPECT_EQ(settings().GetInt("camera", -1), 3);
        h.Advance(3.1);
    }
}

TEST_F(RidingModeTest, AnUnknownRoadOrABadPortShowsTheJoinFailurePopup) {
    constexpr const char* kPopup = "MobileAPP/CustomPopup";
    int ride = 0;
    for (const char* port : {"", "not-a-port"}) {
        SCOPED_TRACE(port);
        riding().DisableRidingMode();
        // An empty port stands for a road the list does not hold.
        h.platform().http().Route(
            "GET", "roads/started",
            Roads({*port ? Road(kRoadUuid, "alps", 0, port) : Road("other", "alps")}));
        Report(kRoadUuid, true, "ride-" + std::to_string(++ride));
        ASSERT_TRUE(h.RunUntil([&] { return h.IsShown(kPopup); }, 3.0));
        EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Message"),
                  "Unable to join ride, please try again.\n(road info not found)");
        EXPECT_FALSE(riding().IsCurrentlyRiding());
        EXPECT_FALSE(RoadSocketOpened());
        EXPECT_TRUE(riding().ridingModeEnabled) << "riding mode stays on until Ok";
        h.Press(std::string(kPopup) + "/Buttons/Ok");
        h.StepFrames(1);
        EXPECT_FALSE(h.IsShown(kPopup));
        EXPECT_FALSE(riding().ridingModeEnabled);
    }
    EXPECT_TRUE(h.Logged("cannot join road"));
}

TEST_F(RidingModeTest, TurnAroundOrLookBehindByRoad) {
    struct Case {
        const char* name;
        int type;
        const char* genScene;
        bool turnAround;
    };
    const std::vector<Case> cases = {
        {"alps", 0, "", true},  {"berlin", 0, "", false},     {"highway", 0, "", false},
        {"alps", 3, "", false}, {"alps", 0, "forest", false},
    };
    int ride = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.type) + " " + c.genScene);
        riding().DisableRidingMode();
        nlohmann::json road = Road(kRoadUuid, c.name, c.type);
        road["gen_scene"] = c.genScene;
        h.platform().http().Route("GET", "roads/started", Roads({road}));
        Report(kRoadUuid, true, "ride-" + std::to_string(++ride));
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        h.StepFrames(1);
        EXPECT_EQ(h.IsShown(std::string(kRide) + "RidingArea/Controls/TurnAroundButton"),
                  c.turnAround);
        EXPECT_EQ(h.IsShown(std::string(kRide) + "RidingArea/Controls/LookBehindButton"),
                  !c.turnAround);
    }
}

TEST_F(RidingModeTest, RaceDetailsSetTheTimeTrialOrEliminationFlag) {
    struct Case {
        const char* params;
        bool tt, eli;
    };
    const std::vector<Case> cases = {
        {R"({"mass_start":"false","elimination_mode":"true"})", true, false},
        {R"({"mass_start":"true","elimination_mode":"true"})", false, true},
        {R"({"mass_start":"true"})", false, false},
    };
    int ride = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        riding().DisableRidingMode();
        h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "crit", 1)}));
        h.platform().http().Route(
            "GET", "race/77",
            TestHttp::Reply{200, Envelope(200, std::string(R"({"params":)") + c.params + "}")});
        Report(kRoadUuid, true, "race-" + std::to_string(++ride));
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        h.Advance(0.2);
        ASSERT_NE(riding().currentRoadInfo, nullptr);
        EXPECT_TRUE(riding().inRaceEventMode);
        EXPECT_EQ(riding().currentRoadInfo->isTT, c.tt);
        EXPECT_EQ(riding().currentRoadInfo->isELI, c.eli);
        EXPECT_TRUE(h.IsShown(std::string(kRide) + "RidingArea/Controls/LookBehindButton"));
    }
    const auto asked = h.platform().http().RequestsTo("race/77");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().Query("results_limit"), "1");
}

TEST_F(RidingModeTest, AFailedRoadLookupRetriesAfterADelayWhileTheRideIsWanted) {
    h.platform().http().ClearRequests();  // the dashboard's road list came before
    h.platform().http().Route("GET", "roads/started", TestHttp::Reply{200, Envelope(500, "null")});
    Report(kRoadUuid, true, "r1");
    ASSERT_TRUE(h.RunUntil([&] { return h.Logged("get road time out: "); }, 3.0));
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1);
    h.Advance(1.0);
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1) << "no retry at once";
    h.Advance(1.2);
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 2);
    EXPECT_EQ(h.CountLogged("joining: "), 2) << "each attempt runs the whole entry again";

    // Leaving the ride stops the retries.
    ASSERT_TRUE(h.RunUntil([&] { return h.CountLogged("get road time out: ") == 2; }, 1.0));
    riding().DisableRidingMode();
    h.Advance(5.0);
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 2);
}

TEST_F(RidingModeTest, AFailedRoadLookupWithNobodyLoggedInIsNotRetried) {
    h.platform().http().ClearRequests();  // the dashboard's road list came before
    h.platform().http().Route("GET", "roads/started", TestHttp::Reply{200, Envelope(401, "null")});
    Report(kRoadUuid, true, "r1");
    ASSERT_TRUE(h.RunUntil([&] { return h.platform().http().CountTo("roads/started") == 1; }, 3.0));
    LoginManager::instance->loggedInUserInfo.reset();  // the session is gone
    h.Advance(10.0);
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1);
}

TEST_F(RidingModeTest, RepliesAfterTheRideWasLeftAreIgnored) {
    // The road list arrives after the ride was left.
    h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "alps")}).After(1.0));
    Report(kRoadUuid, true, "r1");
    ASSERT_TRUE(h.RunUntil([&] { return h.Logged("joining: "); }, 2.5));
    riding().DisableRidingMode();
    h.Advance(2.0);
    EXPECT_FALSE(RoadSocketOpened());
    EXPECT_FALSE(riding().IsCurrentlyRiding());
    EXPECT_EQ(riding().currentRoadInfo, nullptr);

    // The race details arrive after the race was left.
    h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "crit", 1)}));
    h.platform().http().Route(
        "GET", "race/77",
        TestHttp::Reply{200, Envelope(200, R"({"params":{"mass_start":"false"}})")}.After(1.0));
    Report(kRoadUuid, true, "r2");
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    auto road = riding().currentRoadInfo;
    riding().DisableRidingMode();
    h.Advance(2.0);
    ASSERT_NE(road, nullptr);
    EXPECT_FALSE(road->isTT);
    EXPECT_FALSE(h.Logged("we have a TT"));
}

TEST_F(RidingModeTest, PowerSmoothingAveragesTheLastSamples) {
    int watts = 0;
    MyRiderValuesSource() = [&] { return std::optional<RiderValues>(RiderValues{0, watts, 0}); };
    SensorMenuItem& row = AddRow(std::make_shared<ScreenPower>(), false);
    sensors().powerSource = &row;

    // Before any real sample the averages count the zeros the history starts with.
    riding().SetPowerSmoothSlider(2);
    watts = 400;
    ASSERT_TRUE(h.RunUntil([&] { return riding().powerHistory.back() == 400; }, 1.0));
    h.StepFrames(1);
    EXPECT_EQ(Label("Power"), "33");  // 400 / 12
    riding().SetPowerSmoothSlider(1);
    h.StepFrames(1);
    EXPECT_EQ(Label("Power"), "100");  // 400 / 4

    for (int w : {100, 101, 102, 103}) {
        watts = w;
        ASSERT_TRUE(h.RunUntil([&] { return riding().powerHistory.back() == w; }, 1.0));
    }
    h.StepFrames(1);
    EXPECT_EQ(Label("Power"), "101");  // 406 / 4
    EXPECT_EQ(h.TextOf(std::string(kRide) + "Smoothing/Mode"), "1 SEC AVG");
    riding().SetPowerSmoothSlider(0);
    watts = 250;
    h.StepFrames(1);
    EXPECT_EQ(Label("Power"), "250") << "instant is the sensor's own value";
    EXPECT_EQ(h.TextOf(std::string(kRide) + "Smoothing/Mode"), "INSTANT");

    // The slider stores the choice and tells the registry.
    PageManager::instance->JumpToPage("10", "0");
    h.Advance(1.0);
    h.Drag(std::string(kRide) + "Smoothing/PowerSmoothSlider", {600, 0});
    EXPECT_EQ(SensorManager::powerSmooth, 2);
    EXPECT_EQ(settings().GetFloat("powersmooth", -1), 2);
    EXPECT_EQ(h.TextOf(std::string(kRide) + "Smoothing/Mode"), "3 SEC AVG");
    riding().SetPowerSmoothSlider(0);
}

TEST_F(RidingModeTest, LiveValueTexts) {
    // Without sources and rider data.
    h.StepFrames(1);
    EXPECT_EQ(Label("Power"), "-");
    EXPECT_EQ(Label("HeartRate"), "-");
    EXPECT_EQ(Label("Cadence"), "-");
    EXPECT_EQ(Label("Slope"), "-") << "no slope until the road reports one";
    EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/Status"), "") << "nothing loads";
    EXPECT_EQ(settings().GetFloat("trainerintensity", 0), 100) << "stored when missing";
    EXPECT_EQ(h.TextOf(std::string(kRide) + "Smoothing/Mode"), "INSTANT") << "nothing stored";
    EXPECT_EQ(SensorManager::powerSmooth, 0);

    // A Screen App heart-rate sensor shows the report's text outside riding mode ...
    MyRiderValuesSource() = [] { return std::optional<RiderValues>(RiderValues{141, 0, 87}); };
    SensorMenuItem& hr = AddRow(std::make_shared<ScreenHR>(), true);
    SensorMenuItem& cadence = AddRow(std::make_shared<ScreenPower>(), true);
    sensors().hrSource = &hr;
    sensors().cadenceSource = &cadence;
    Report("menu", false, "");
    h.StepFrames(1);
    EXPECT_EQ(Label("HeartRate"), "-") << "a report without the text has no value to show";
    EXPECT_EQ(Label("Cadence"), "-");
    SensorMenuItem& trainer = AddRow(std::make_shared<ScreenTrainer>(), true);
    sensors().trainerSource = &trainer;
    Report("menu", false, "",
           {{"disp_hr", "139 bpm"}, {"disp_cadence", "86"}, {"disp_power", "205 W"}});
    h.StepFrames(1);
    EXPECT_EQ(Label("HeartRate"), "139 bpm");
    EXPECT_EQ(Label("Cadence"), "86");
    EXPECT_EQ(Label("Power"), "205 W");
    // ... and the proxy's value in riding mode.
    riding().ridingModeEnabled = true;
    h.StepFrames(1);
    EXPECT_EQ(Label("HeartRate"), "141");
    EXPECT_EQ(Label("Cadence"), "87");
    EXPECT_EQ(Label("Power"), "0") << "a measured zero";
    EXPECT_EQ(Label("Slope"), "-") << "in the ride, before the road reports the user";
    // A heart-rate role on a row that measures no heart rate has no value to show.
    sensors().hrSource = &cadence;
    h.StepFrames(1);
    EXPECT_EQ(Label("HeartRate"), "-");
    sensors().hrSource = &hr;

    // The own rider's slope, as the road server reports it.
    std::vector<CoreCommunicator::RiderData> riders(1);
    riders[0].id = std::to_string(kShortId);
    riders[0].m = 0.034;
    RideManager::instance->SetRiderList(riders);
    h.StepFrames(1);
    EXPECT_EQ(Label("Slope"), "3% ");
    // A slight descent rounds to no slope, without a sign.
    for (const auto& [m, text] : {std::pair{-0.004, "0% "}, std::pair{-0.034, "-3% "}}) {
        riders[0].m = m;
        RideManager::instance->SetRiderList(riders);
        h.StepFrames(1);
        EXPECT_EQ(Label("Slope"), text);
    }
    // Sources and rider data that go take their figures with them.
    RideManager::instance->ForgetRiders();
    sensors().trainerSource = nullptr;
    sensors().hrSource = nullptr;
    sensors().cadenceSource = nullptr;
    h.StepFrames(1);
    for (const char* tile : {"Power", "HeartRate", "Cadence", "Slope"})
        EXPECT_EQ(Label(tile), "-") << tile;
    riding().ridingModeEnabled = false;
}

// What a rider reads from the handlebars: power the largest figure, the other three at the ride
// size, captions and units no smaller than the ride unit size, each figure's box as tall as its
// line, all on the first screen with their left edges on the margin; the sensor lists below.
TEST_F(RidingModeTest, TheFirstScreenIsTheRideWithPowerItsLargestFigure) {
    PageManager::instance->JumpToPage("10", "0");
    h.Advance(1);
    Text* power = riding().powerLabel.Get();
    ASSERT_NE(power, nullptr);
    EXPECT_GT(power->fontSize, theme::kRideNumberSize);
    const std::vector<Text*> figures = {power, riding().cadenceLabel.Get(), riding().hrLabel.Get(),
                                        riding().slopeLabel.Get()};
    for (Text* figure : figures) {
        ASSERT_NE(figure, nullptr);
        SCOPED_TRACE(figure->GetNode().Parent()->Name());
        if (figure != power) {
            EXPECT_EQ(figure->fontSize, theme::kRideNumberSize);
        }
        EXPECT_TRUE(figure->bold);
        EXPECT_GE(figure->GetNode().WorldRect().h, kLineHeight * figure->fontSize);
        Node* card = figure->GetNode().Parent();
        for (const char* part : {"Caption", "Unit"}) {
            Node* node = card->Find(part);
            ASSERT_NE(node, nullptr) << part;
            const Text* text = node->GetComponent<Text>();
            EXPECT_GE(text->fontSize, theme::kRideUnitSize) << part;
            EXPECT_GE(node->WorldRect().h, kLineHeight * text->fontSize) << part;
        }
        const Rect r = card->WorldRect();
        EXPECT_LE(r.y + r.h, Engine::kCanvasHeight) << "on the first screen";
        const bool left = r.x < Engine::kCanvasWidth / 2;
        EXPECT_EQ(left ? r.x : Engine::kCanvasWidth - r.x - r.w, theme::kMargin);
    }
    EXPECT_EQ(riding().statusLabel.Get()->GetNode().WorldRect().x, theme::kMargin);
    EXPECT_EQ(riding().roadNameLabel.Get()->GetNode().WorldRect().x, theme::kMargin);
    EXPECT_EQ(sensors().powerListContent.lock()->WorldRect().x, theme::kMargin);
    EXPECT_TRUE(h.IsShown("MobileAPP/SidePanel/TopBar/BackButton"));
    Node& placeholder = *riding().placeholderButton.lock();
    EXPECT_EQ(placeholder.WorldRect().x, theme::kMargin);
    EXPECT_LE(placeholder.WorldRect().y + placeholder.WorldRect().h, Engine::kCanvasHeight);
    EXPECT_GE(sensors().powerListContent.lock()->WorldRect().y, Engine::kCanvasHeight)
        << "the sensor lists lie below the ride";
}

// Disabled looks disabled: the placeholder takes no touch and is painted in the disabled style,
// not as the enabled buttons of the ride that take its place.
TEST_F(RidingModeTest, TheWaitingPlaceholderIsPaintedDisabled) {
    Node& placeholder = *riding().placeholderButton.lock();
    EXPECT_FALSE(placeholder.GetComponent<Button>()->interactable);
    EXPECT_EQ(placeholder.GetComponent<Image>()->color, theme::kDisabledButton.fill);
    const Text* label = placeholder.GetComponentInChildren<Text>(true);
    EXPECT_EQ(label->text, "Waiting for the ride");
    EXPECT_EQ(label->color, theme::kDisabledButton.label.color);
    EXPECT_NE(theme::kDisabledButton.fill, theme::kSecondaryButton.fill);
    EXPECT_NE(theme::kDisabledButton.label.color, theme::kSecondaryButton.label.color);
    EXPECT_GE(placeholder.WorldRect().h, theme::kTouchMin);
}

// The smoothing control reads as a slider: a touch area of a full control's height, a thin
// filled track, and a round handle that stays inside the track's ends at either end.
TEST_F(RidingModeTest, TheSmoothingSliderKeepsItsHandleInsideItsTrack) {
    PageManager::instance->JumpToPage("10", "0");
    h.Advance(1);
    Slider& slider = *riding().powerSmoothSlider.Get();
    const Rect control = slider.GetNode().WorldRect();
    EXPECT_GE(control.h, theme::kTouchMin);
    for (float v : {0.f, 1.f, 2.f}) {
        SCOPED_TRACE(v);
        riding().SetPowerSmoothSlider(v);
        h.StepFrames(1);
        const Rect handle = slider.handleRect.lock()->WorldRect();
        const Rect fill = slider.fillRect.lock()->WorldRect();
        EXPECT_GE(handle.x, control.x);
        EXPECT_LE(handle.x + handle.w, control.x + control.w);
        EXPECT_EQ(handle.w, handle.h) << "round";
        EXPECT_LE(fill.h, handle.h / 2) << "a thin track, not a bar";
        EXPECT_GE(fill.x, control.x);
        // The filled part ends under the handle.
        EXPECT_NEAR(fill.x + fill.w, handle.x + handle.w / 2, 1.0f);
    }
    riding().SetPowerSmoothSlider(0);
}

// "scanning..." and the values read are two lines of the registry's status: its box holds both.
TEST_F(RidingModeTest, TheSensorStatusBoxHoldsItsLines) {
    MyRiderValuesSource() = [] { return std::optional<RiderValues>(RiderValues{141, 212, 88}); };
    SensorMenuItem& trainer = AddRow(std::make_shared<ScreenTrainer>(), true);
    sensors().trainerSource = &trainer;
    sensors().ScanAndConnect();
    h.StepFrames(2);
    Node& box = *sensors().statusLabel.lock();
    const Text& status = *box.GetComponent<Text>();
    ASSERT_EQ(status.text.rfind("scanning...\n", 0), 0u) << status.text;
    const auto lines =
        static_cast<float>(std::count(status.text.begin(), status.text.end(), '\n') + 1);
    EXPECT_GE(box.WorldRect().h, lines * kLineHeight * status.fontSize);
    sensors().trainerSource = nullptr;
}

// Logging out ends the ride on the phone: nothing of it may outlive the session.
TEST_F(RidingModeTest, LoggingOutLeavesRidingMode) {
    h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "alps")}));
    Report(kRoadUuid, true, "r1");
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    ASSERT_FALSE(gateway().isLoading);
    auto* account = h.app().Root().GetComponentInChildren<Cat3Manager>(true);
    ASSERT_NE(account, nullptr);
    account->OnAlertLogoutOkClick();
    h.StepFrames(2);
    EXPECT_FALSE(riding().ridingModeEnabled);
    EXPECT_FALSE(riding().IsCurrentlyRiding());
    EXPECT_EQ(sensors().connectedRoadInfo, nullptr);
    EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/Status"), "");
}

// A Screen App ride started without the phone, at every point of the phone's 2 s detection
// cycle: the registry may count the mismatch before the phone notices the ride and then end
// the phone's first entry through the road server; either way the phone ends up following
// the ride, and stays in it.
TEST_F(RidingModeTest, AScreenAppRideStartedWithoutThePhoneIsEnteredAndKept) {
    h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "zürich")}));
    const double offsets[] = {0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75};
    int ride = 0, recovered = 0;
    // The Screen App reports every second; the road server answers a stop at once.
    const auto reportFor = [&](double seconds, const std::string& rideId) {
        for (double t = 0; t < seconds; t += 1.0) {
            KeepRoadAlive();
            Report(kRoadUuid, true, rideId);
            for (int i = 0; i < 10; ++i) {
                AnswerStops();
                h.Advance(0.098);
            }
        }
    };
    for (double offset : offsets) {
        SCOPED_TRACE(offset);
        // Idle on the Screen App's menu: no ride is awaited, no recovery runs.
        Report("menu", false, "");
        Request("back_to_menu");
        ASSERT_FALSE(riding().loadRequest);
        riding().DisableRidingMode();  // detection runs 2 s from now
        h.Advance(offset);
        h.ClearLogs();
        const std::string rideId = "solo-" + std::to_string(++ride);
        reportFor(16, rideId);
        recovered += h.Logged("-------Leave the current ride or reconnect: ") ? 1 : 0;

        EXPECT_TRUE(riding().ridingModeEnabled);
        EXPECT_TRUE(riding().IsCurrentlyRiding());
        EXPECT_EQ(riding().latestRideId, std::optional<std::string>(rideId));
        EXPECT_FALSE(screens().wait.Running());
        EXPECT_FALSE(h.IsShown("MobileAPP/WaitScreen"));
        EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/Status"), "COL ZÜRICH");
        // Kept: no further entry, leave or recovery.
        h.ClearLogs();
        reportFor(8, rideId);
        EXPECT_TRUE(riding().IsCurrentlyRiding());
        EXPECT_FALSE(h.Logged("joining: "));
        EXPECT_FALSE(h.Logged("-------Leave the current ride or reconnect: "));
        EXPECT_FALSE(h.Logged("TCP:StopClient"));
    }
    // The early offsets lose the race to the registry's count, the late ones do not.
    EXPECT_EQ(recovered, 4);
}

// Leaving a ride asks the road server to end it, once both links are up; with its riding-mode
// check it sends nothing outside riding mode.
TEST_F(RidingModeTest, LeavingARideSendsTheEndToTheRoadServer) {
    h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "alps")}));
    Report(kRoadUuid, true, "r1");
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    h.StepFrames(2);
    const auto stops = [&] {
        int n = 0;
        for (const auto& s : h.platform().sockets().WebSockets())
            if (s != gatewaySocket)
                for (const auto& f : s->sent())
                    n += f.data.find("\"stop_client\"") != std::string::npos;
        return n;
    };
    riding().ridingModeEnabled = false;
    riding().LeaveRide(true);
    h.Advance(0.5);
    EXPECT_EQ(stops(), 0);
    EXPECT_FALSE(h.IsShown("MobileAPP/WaitScreen"));
    riding().ridingModeEnabled = true;
    riding().LeaveRide(true);
    h.Advance(0.5);
    EXPECT_EQ(stops(), 1);
    EXPECT_TRUE(riding().leaveRideRequested);
    // No answer: retried from 10 s every 3 s, five times, then the ride is left.
    const auto run = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            KeepRoadAlive();
            h.Advance(1.0);
        }
    };
    run(10);
    EXPECT_EQ(stops(), 2);
    run(12);
    EXPECT_EQ(stops(), 6);
    EXPECT_TRUE(riding().ridingModeEnabled);
    run(3);
    EXPECT_FALSE(riding().ridingModeEnabled);
    EXPECT_FALSE(riding().leaveRideRequested);
    EXPECT_FALSE(h.IsShown("MobileAPP/WaitScreen"));
}

// The remembered Screen App registering again (a restart, a new PIN): its next riding status
// is awaited, so a ride it is in is no mismatch and the phone's settings go out with it.
TEST_F(RidingModeTest, TheRememberedScreenAppRegisteringAgainAwaitsItsRidingStatus) {
    ASSERT_EQ(settings().GetString("screenapp"), "sA");
    riding().loadRequest = false;
    screens().registeredScreenApps.clear();
    Report("menu", false, "");
    EXPECT_TRUE(riding().loadRequest);
    gatewaySocket->ServerSend(Ack("control_connect").dump(), true);
    h.Advance(0.05);
    h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "alps")}));
    h.ClearLogs();
    Report(kRoadUuid, true, "r1");
    h.Advance(0.98);
    Report(kRoadUuid, true, "r1");
    EXPECT_EQ(screens().errorNr, 0);
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    EXPECT_FALSE(h.Logged("-------Leave the current ride or reconnect: "));
}

TEST_F(RidingModeTest, ScreenAppMenuAndNavigationRequests) {
    // Back on its menu outside a ride: no ride is awaited any more, the phone shows home.
    riding().loadRequest = true;
    Request("back_to_menu");
    EXPECT_FALSE(riding().loadRequest);
    EXPECT_EQ(PageManager::instance->PageStackManagement->CurrentPage()->Key(), "2-0");

    // Asked for the page again after a workout's details: the graph's FTP follows 0.5 s later.
    const auto graphFtps = [&] {
        std::vector<double> out;
        for (const auto& f : gatewaySocket->sent()) {
            auto json = nlohmann::json::parse(f.data.substr(0, f.data.size() - 3), nullptr, false);
            if (!json.is_discarded() && json.value("request", "") == "change_graph_FTP")
                out.push_back(json["payload"].value("val", -1.0));
        }
        return out;
    };
    gateway().SendNav("workout_details", "srv_7?source=0");
    h.Advance(0.05);
    Request("nav_info");
    h.Advance(0.35);
    EXPECT_TRUE(graphFtps().empty());
    h.Advance(0.2);
    EXPECT_EQ(graphFtps(), std::vector<double>{1.0});
    // Another page has no such follow-up.
    gateway().SendNav("roads", kRoadUuid);
    h.Advance(0.05);
    Request("nav_info");
    h.Advance(1.0);
    EXPECT_EQ(graphFtps().size(), 1u);
}

// The next ride starts from nothing: not on the last ride's slope, and not with a stranger
// of the old list who now has the user's short id.
TEST_F(RidingModeTest, LeavingARideForgetsItsRiders) {
    riding().ridingModeEnabled = true;
    std::vector<CoreCommunicator::RiderData> riders(2);
    riders[0].id = std::to_string(kShortId);
    riders[0].m = 0.05;
    riders[1].id = "77";
    riders[1].m = 0.09;
    RideManager::instance->SetRiderList(riders);
    h.StepFrames(1);
    ASSERT_EQ(Label("Slope"), "5% ");
    riding().DisableRidingMode();
    h.StepFrames(1);
    EXPECT_EQ(Label("Slope"), "-");
    EXPECT_EQ(RideManager::instance->myLatestRiderData, std::nullopt);

    // The next ride gives the user short id 77; its first packet lacks the user.
    nlohmann::json status = Status("sA", kRoadUuid, true);
    status["payload"]["short_id"] = 77;
    gatewaySocket->ServerSend(status.dump(), true);
    h.Advance(0.02);
    std::vector<CoreCommunicator::RiderData> next(1);
    next[0].id = "12";
    next[0].m = 0.02;
    RideManager::instance->SetRiderList(next);
    h.StepFrames(1);
    EXPECT_EQ(RideManager::instance->myLatestRiderData, std::nullopt);
    EXPECT_EQ(Label("Slope"), "-") << "the stranger's slope is not the user's";
}

// Power comes from the trainer when no power meter is chosen, for every smoothing.
TEST_F(RidingModeTest, ATrainerOnlyRiderAveragesTheTrainersPower) {
    MyRiderValuesSource() = [] { return std::optional<RiderValues>(RiderValues{0, 200, 0}); };
    SensorMenuItem& trainer = AddRow(std::make_shared<ScreenTrainer>(), false);
    sensors().powerSource = nullptr;
    sensors().trainerSource = &trainer;
    h.Advance(3.5);  // twelve samples of the trainer
    for (float smoothing : {0.f, 1.f, 2.f}) {
        SCOPED_TRACE(smoothing);
        riding().SetPowerSmoothSlider(smoothing);
        h.StepFrames(1);
        EXPECT_EQ(Label("Power"), "200");
    }
    riding().SetPowerSmoothSlider(0);
    sensors().trainerSource = nullptr;
}

// A cadence sensor that reports "no cadence" shows none, not its marker value.
TEST_F(RidingModeTest, AnInvalidCadenceShowsADash) {
    struct NoCadence : ScreenSpeedCad {
        int cadence() const override { return kNoCadence; }
        bool cadenceIsInvalid() const override { return true; }
    };
    for (bool onScreenApp : {false, true}) {
        SCOPED_TRACE(onScreenApp);
        SensorMenuItem& row = AddRow(std::make_shared<NoCadence>(), onScreenApp);
        sensors().cadenceSource = &row;
        Report("menu", false, "", {{"disp_cadence", "255"}});
        h.StepFrames(1);
        EXPECT_EQ(Label("Cadence"), "-");
    }
    sensors().cadenceSource = nullptr;
}

}  // namespace
}  // namespace nolvi::testing
