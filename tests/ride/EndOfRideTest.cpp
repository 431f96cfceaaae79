/*
 * Drives the end of a ride through the phone's pages and checks it by the frames sent, the texts
 * shown and the log. EnterRide starts a ride and makes the user's rider known, Confirm taps
 * through the end bar, Stops collects the stop requests, and AnswerStop plays the road server's
 * reply, after which Figures and SegmentRows read the summary. AnswerStop needs a ride entered
 * first, since it writes to that ride's road socket. Time is moved by the harness, so retries and
 * time-outs are checked without waiting; the one real wait is for a worker thread in
 * ClosingTheSummary.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "app/PageStackManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/RidingFixture.h"

namespace nolvi::testing {
namespace {

using json = nlohmann::json;

// The paths of the end bar and the summary end in a slash because names of children are appended
// to them; the popup's and the wait screen's do not, so their children need the slash added.
constexpr const char* kEndBar = "MobileAPP/Pages/10-0/EndBar/";
constexpr const char* kEndButton =
    "MobileAPP/Pages/10-0/Content/Ride/RidingArea/Controls/EndRideButton";
constexpr const char* kSummary = "MobileAPP/Pages/10-1/";
constexpr const char* kPopup = "MobileAPP/CustomPopup";
constexpr const char* kWait = "MobileAPP/WaitScreen";

// The segments of the road "alps": one each way.
constexpr const char* kSegments =
    R"({"normal":[{"id":11,"name":"Col sprint"}],"reversed":[{"id":12,"name":"Descent"}]})";

class EndOfRideTest : public RidingFixture {
protected:
    // The segment route has to be in place before a test calls EnterRide, because entering a ride
    // asks for the road's segments straight away.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RidingFixture::SetUp());
        h.platform().http().Route("GET", "segment/all",
                                  TestHttp::Reply{200, Envelope(200, kSegments)});
        // The scene was started without the account pages' start-up; their manager is there.
        PageManager::instance->cat3Manager =
            h.app().Root().GetComponentInChildren<Cat3Manager>(true);
        ASSERT_NE(PageManager::instance->cat3Manager.Get(), nullptr);
    }
    // The unit choice is static and outlives a test, so a case that switched to imperial would
    // change the figures of the tests after it.
    void TearDown() override {
        PageManagerUnits::SetImperial(false);
        RidingFixture::TearDown();
    }

    // Enters a ride on "alps" and gives the user a rider on it.
    void EnterRide(const std::string& rideId = "r1") {
        // Banner, label, country and id are what the summary later shows or sends for this road.
        // An ASSERT in this helper leaves only the helper itself, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        json road = Road(kRoadUuid, "alps");
        road["banner_url"] = "https://img.nolvi.test/alps.jpg";
        road["country"] = {{"code1", "FR"}, {"name", "France"}};
        road["id"] = 42;
        h.platform().http().Route("GET", "roads/started", Roads({road}));
        Report(kRoadUuid, true, rideId);
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        // The registry sees the phone in the Screen App's ride, so it counts no mismatch.
        Report(kRoadUuid, true, rideId);
        h.StepFrames(2);
        // The first rider carries the user's own id, without which the end of the ride sends
        // nothing. The second is someone else, also put into the page's riderList below, so that a
        // test can see both lists emptied when the ride ends.
        std::vector<CoreCommunicator::RiderData> riders(2);
        riders[0].id = std::to_string(kShortId);
        riders[1].id = "77";
        RideManager::instance->SetRiderList(riders);
        riding().riderList = {{"77", nullptr}};
        h.Advance(1);  // a slide from another page of the category ends
    }

    std::shared_ptr<TestWebSocket> RoadSocket() {
        // The gateway's socket is passed over, and of several road sockets the last in the list
        // wins, so after a second EnterRide an earlier ride's socket does not hide a newer one.
        // The result is null when no road link was opened.
        std::shared_ptr<TestWebSocket> road;
        for (const auto& s : h.platform().sockets().WebSockets())
            if (s != gatewaySocket && s->url().find("7100") != std::string::npos) road = s;
        return road;
    }
    // The stop_client frames sent to the road servers so far, parsed.
    std::vector<json> Stops() {
        // Counts over all road sockets since the test began, earlier rides included, so tests with
        // several rides compare against a count taken before. A frame is cut at its "|||"
        // terminator, and one without it is parsed whole. Parsing does not throw: a broken frame
        // still counts, as a discarded value.
        std::vector<json> out;
        for (const auto& s : h.platform().sockets().WebSockets()) {
            if (s == gatewaySocket) continue;
            for (const auto& f : s->sent())
                if (f.data.find("\"stop_client\"") != std::string::npos)
                    out.push_back(
                        json::parse(f.data.substr(0, f.data.find("|||")), nullptr, false));
        }
        return out;
    }
    // Runs for `seconds` in quarter seconds with the road alive, noting the time of each stop.
    std::vector<double> RunNotingStops(double seconds) {
        // Stops already sent when the run starts are not reported, so the one that leaves with the
        // tap is missing from the result. A stop gets the time at the end of its quarter second.
        // Quarters are exact in binary, which lets the tests compare the doubles with ==.
        std::vector<double> at;
        std::size_t seen = Stops().size();
        for (int q = 1; q <= static_cast<int>(seconds * 4); ++q) {
            // Once a second, before the time moves on, so that the road server's silence does not
            // itself disturb the ride while only the stop's answer is meant to be missing.
            if (q % 4 == 0) KeepRoadAlive();
            h.Advance(0.25);
            for (const std::size_t now = Stops().size(); seen < now; ++seen)
                at.push_back(clock_ + q * 0.25);
        }
        clock_ += seconds;
        return at;
    }
    // Seconds run by RunNotingStops so far. It lets consecutive runs continue one time line; a
    // plain h.Advance does not move it.
    double clock_ = 0;
    // Replies on the current road socket with status 200 and the caller's payload; the short
    // advance afterwards gives the app time to handle the message before the test looks.
    void AnswerStop(const json& payload) {
        RoadSocket()->ServerSend(json{{"type", "response"},
                                      {"timestamp", 1},
                                      {"request", "stop_client"},
                                      {"status", 200},
                                      {"payload", payload}}
                                     .dump(),
                                 true);
        h.Advance(0.05);
    }
    // The frame between the two presses lets the end bar open, as its confirm button is hidden
    // until then.
    void Confirm() {
        h.Press(kEndButton);
        h.StepFrames(1);
        h.Press(std::string(kEndBar) + "ConfirmButton");
        h.StepFrames(1);
    }

    // With no current page this gives an empty string, so a comparison fails cleanly instead of
    // crashing the test.
    std::string Current() {
        MAPage* page = PageManager::instance->PageStackManagement->CurrentPage();
        return page ? page->Key() : "";
    }
    // Reads the text through the page's own reference and not by its path, so it also works while
    // the summary is not open, as in SummaryFigures.
    std::string Figure(CatXRiding::SummaryValue v) { return riding().summaryTexts[v].Get()->text; }
    // Relies on the summary values being numbered from 0 up to kSummaryValueCount without a gap.
    std::vector<std::string> Figures() {
        std::vector<std::string> out;
        for (int v = 0; v < CatXRiding::kSummaryValueCount; ++v)
            out.push_back(Figure(static_cast<CatXRiding::SummaryValue>(v)));
        return out;
    }
    Toggle& StravaToggle() { return *riding().stravaToggle.Get(); }
    Toggle& TpToggle() { return *riding().tpToggle.Get(); }
    Cat3Manager& account() { return *PageManager::instance->cat3Manager.Get(); }
    // Gives one "name time" string per row. Rows already destroyed may still be among the children
    // until they are removed, so they are skipped; otherwise a refilled list would seem to hold
    // old and new rows together.
    std::vector<std::string> SegmentRows() {
        std::vector<std::string> out;
        Node* rows = h.Find(std::string(kSummary) + "Content/SegmentResults/Rows");
        for (const NodePtr& row : rows->Children())
            if (!row->IsDestroyed())
                out.push_back(h.TextOf(row->Path() + "/Name") + " " +
                              h.TextOf(row->Path() + "/Time"));
        return out;
    }
};

// END RIDE opens the bar with the upload switches as the linked accounts and stored choices
// say; CANCEL closes it; a switch the rider flips stores the choice.
TEST_F(EndOfRideTest, TheEndBarOpensWithTheUploadSwitchesAndCancels) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    struct Case {
        bool strava, tp;
        int stravaStored, tpStored;
        bool stravaOn, tpOn;
    };
    // The second and third cases store a choice of 1 for an account that is not linked: the switch
    // must then show off although the stored value says on.
    const Case cases[] = {
        {true, true, 1, 0, true, false},
        {true, false, 1, 1, true, false},
        {false, true, 1, 1, false, true},
        {false, false, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.strava) + std::to_string(c.tp));
        // Links and stored choices are set before the press, because the bar sets its switches
        // from them when it opens.
        account().stravaConnected = c.strava;
        account().tpConnected = c.tp;
        settings().SetInt("strava_autouploadactivities", c.stravaStored);
        settings().SetInt("tp_autouploadactivities", c.tpStored);
        h.Press(kEndButton);
        h.StepFrames(1);
        EXPECT_TRUE(h.IsShown(std::string(kEndBar) + "InfoBar"));
        EXPECT_TRUE(h.IsShown(std::string(kEndBar) + "CancelButton"));
        EXPECT_TRUE(h.IsShown(std::string(kEndBar) + "ConfirmButton"));
        EXPECT_FALSE(riding().endRideButton.lock()->ActiveSelf());
        EXPECT_FALSE(riding().rideControls.lock()->ActiveSelf()) << "the bottom line gives way";
        // Each switch at the bar's right margin, clear of its caption.
        for (Toggle* t : {&StravaToggle(), &TpToggle()}) {
            const Rect r = t->GetNode().WorldRect();
            EXPECT_FLOAT_EQ(r.x + r.w, Engine::kCanvasWidth - theme::kMargin);
        }
        // A switch can be used only with its account linked, and it is on only if the stored
        // choice is on as well.
        EXPECT_EQ(StravaToggle().interactable, c.strava);
        EXPECT_EQ(TpToggle().interactable, c.tp);
        EXPECT_EQ(StravaToggle().IsOn(), c.stravaOn);
        EXPECT_EQ(TpToggle().IsOn(), c.tpOn);
        EXPECT_EQ(
            h.TextOf(std::string(kEndBar) + "StravaUpload/State"),
            c.strava ? "Uploaded when the ride ends" : "Link the account in your profile first");
        // Setting the switches stored nothing: an unlinked account keeps the rider's choice.
        EXPECT_EQ(settings().GetInt("strava_autouploadactivities", -1), c.stravaStored);
        EXPECT_EQ(settings().GetInt("tp_autouploadactivities", -1), c.tpStored);
        // TryPress tells whether the press took effect, so a locked switch has to refuse it. A
        // linked one flips and stores the opposite: in the first case Strava goes from 1 to 0 and
        // the other from 0 to 1. For an unlinked account the stored number stays as it was.
        EXPECT_EQ(h.TryPress(std::string(kEndBar) + "StravaUpload/Toggle"), c.strava);
        EXPECT_EQ(h.TryPress(std::string(kEndBar) + "TPUpload/Toggle"), c.tp);
        h.StepFrames(1);
        EXPECT_EQ(settings().GetInt("strava_autouploadactivities", -1),
                  c.strava ? !c.stravaOn : c.stravaStored);
        EXPECT_EQ(settings().GetInt("tp_autouploadactivities", -1), c.tp ? !c.tpOn : c.tpStored);
        h.Press(std::string(kEndBar) + "CancelButton");
        h.StepFrames(1);
        EXPECT_FALSE(h.IsShown(std::string(kEndBar)));
        for (const NodeRef& part :
             {riding().cancelEndRideButton, riding().confirmEndRideButton, riding().endRideInfoBar})
            EXPECT_FALSE(part.lock()->ActiveSelf());
        EXPECT_TRUE(h.IsShown(kEndButton));
        EXPECT_TRUE(riding().rideControls.lock()->ActiveSelf());
    }
    // Four times opened and cancelled, and no stop request may have gone out.
    EXPECT_TRUE(Stops().empty());
}

TEST_F(EndOfRideTest, ConfirmWithoutTheUsersRiderDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    // The ride goes on but the app no longer knows which rider is the user's. The confirm must
    // then leave the bar open and show no wait screen, so the rider is not stuck behind an overlay
    // for a request that was not sent.
    RideManager::instance->ForgetOwnRider();
    Confirm();
    h.Advance(1);
    EXPECT_TRUE(Stops().empty());
    EXPECT_FALSE(h.IsShown(kWait));
    EXPECT_TRUE(h.IsShown(std::string(kEndBar) + "ConfirmButton"));

    // Out of riding mode the end sends nothing either, whatever rider is still known.
    std::vector<CoreCommunicator::RiderData> riders(1);
    // The rider is given back first, so that the cleared riding mode is the one remaining reason
    // for sending nothing. The handler is called directly, without going through the button.
    riders[0].id = std::to_string(kShortId);
    RideManager::instance->SetRiderList(riders);
    riding().ridingModeEnabled = false;
    riding().ClickConfirmEndRideButton();
    h.Advance(1);
    EXPECT_TRUE(Stops().empty());
    EXPECT_FALSE(h.IsShown(kWait));
}

// No answer: the stop at 0 s, retries at 10, 13, 16, 19 and 22 s, the summary at 25 s with the
// road's banner and names and no figures of an earlier ride; the ride's riders are gone.
TEST_F(EndOfRideTest, WithoutAnAnswerTheSummaryOpensAfter25Seconds) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    // An empty record fills the figures with zeros such as 00:00:00, not with blanks. That makes
    // the blank figures expected at the end proof that the summary was cleared, not merely left
    // untouched.
    riding().PopulateSummaryScreen(std::make_shared<APIDef::SummaryRideInfo>());
    ASSERT_EQ(Figure(CatXRiding::kTime), "00:00:00") << "an earlier ride's figures";
    account().stravaConnected = true;
    settings().SetInt("strava_autouploadactivities", 1);
    riding().raceResultsList.lock()->SetActive(true);  // as a race's summary may leave it
    Confirm();
    EXPECT_TRUE(h.IsShown(kWait));
    EXPECT_FALSE(h.IsShown(std::string(kEndBar))) << "the overlay takes over";
    // Stops half a second short of the time-out, so the state just before it can be checked: the
    // ride still on and the summary not yet open.
    std::vector<double> at = RunNotingStops(24.5);
    at.insert(at.begin(), 0);  // the first went out with the tap
    // The first retry waits 10 s and the others 3 s each: 10 + 4 x 3 = 22. Another 3 s without an
    // answer make the 25 s at which the app gives up.
    EXPECT_EQ(at, (std::vector<double>{0, 10, 13, 16, 19, 22}));
    const auto stops = Stops();
    ASSERT_EQ(stops.size(), 6u);
    for (const json& stop : stops) {
        // The fallback given to value() is the opposite of what is expected here and on the next
        // line, so a field missing from the request fails the test too. Each retry must carry the
        // same upload choices as the first request.
        EXPECT_EQ(stop["payload"].value("saveStrava", false), true);
        EXPECT_EQ(stop["payload"].value("saveTrainingPeaks", true), false);
    }
    EXPECT_EQ(h.CountLogged("retrying end ride"), 5);
    EXPECT_TRUE(riding().ridingModeEnabled);
    EXPECT_NE(Current(), "10-1");

    // This half second crosses the 25 s mark.
    RunNotingStops(0.5);
    EXPECT_EQ(Current(), "10-1");
    EXPECT_FALSE(h.IsShown(kWait));
    EXPECT_FALSE(riding().ridingModeEnabled);
    EXPECT_FALSE(riding().leaveRideRequested);
    EXPECT_TRUE(riding().onsummaryScreen);
    // Closing this summary must lead home and not to the ride history, which is what the flag
    // decides.
    EXPECT_FALSE(riding().goToActivities);
    EXPECT_EQ(Figures(), std::vector<std::string>(CatXRiding::kSummaryValueCount, ""));
    EXPECT_EQ(riding().summaryBackground.Get()->prevUrl, "https://img.nolvi.test/alps.jpg");
    EXPECT_EQ(h.TextOf(std::string(kSummary) + "Content/Banner/Card/Country"), "FRANCE");
    EXPECT_EQ(h.TextOf(std::string(kSummary) + "Content/Banner/Card/RoadLabel"), "COL ALPS");
    EXPECT_TRUE(h.IsShown(std::string(kSummary) + "Content/Banner/Card/Flag"));
    EXPECT_TRUE(h.IsShown(std::string(kSummary) + "Content/SegmentResults"));
    EXPECT_FALSE(h.IsShown(std::string(kSummary) + "Content/RaceResults"));
    // EnterRide had put rider 77 in here; left over, that entry would carry into the next ride.
    EXPECT_TRUE(riding().riderList.empty());
    EXPECT_EQ(RideManager::instance->riderList, std::nullopt);
    EXPECT_EQ(RideManager::instance->myLatestRiderData, std::nullopt);
    EXPECT_FALSE(h.IsShown(kPopup)) << "no new FTP was announced";
    // Runs well past the time-out to show that the sequence has ended: still the first request and
    // its five retries.
    RunNotingStops(10);
    EXPECT_EQ(Stops().size(), 6u);
}

// An answer after the third retry shows its figures; no retry and no time-out follow.
TEST_F(EndOfRideTest, AnAnswerAfterTheThirdRetryStopsTheRetries) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    Confirm();
    // 17 s cover the first request and the retries at 10, 13 and 16 s, hence four stops. The next
    // would be due at 19 s.
    RunNotingStops(17);
    ASSERT_EQ(Stops().size(), 4u);
    // 11109000 ms are 11109 s: 3 x 3600 + 5 x 60 + 9, shown as 03:05:09. The intensity 0.8567 is
    // rounded to two places, 0.86.
    AnswerStop({{"summary", {{"distance", 12345}, {"ride_time", 11109000}, {"ifs", 0.8567}}}});
    EXPECT_EQ(Current(), "10-1");
    EXPECT_FALSE(h.IsShown(kWait));
    EXPECT_FALSE(riding().ridingModeEnabled);
    EXPECT_EQ(Figure(CatXRiding::kTime), "03:05:09");
    EXPECT_EQ(Figure(CatXRiding::kIntensity), "0.86");
    // The log already holds three retries, so it is emptied before the check that no more follow.
    // The run goes from 17 s to 32 s, past the retries due at 19 and 22 s and the time-out at 25
    // s.
    h.ClearLogs();
    RunNotingStops(15);
    EXPECT_EQ(Stops().size(), 4u);
    EXPECT_FALSE(h.Logged("retrying end ride"));
    EXPECT_EQ(Figure(CatXRiding::kTime), "03:05:09") << "no time-out cleared or reopened it";
    EXPECT_EQ(RideManager::instance->myLatestRiderData, std::nullopt);
}

// An answer without a summary ends the ride into an empty summary.
TEST_F(EndOfRideTest, AnAnswerWithoutASummaryFillsNothing) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    // Figures of an earlier ride are filled in first; without them, blanks after the answer would
    // not show that the old ones were cleared.
    auto earlier = std::make_shared<APIDef::SummaryRideInfo>();
    earlier->distance = 8000;
    riding().PopulateSummaryScreen(earlier);
    Confirm();
    h.Advance(1);
    AnswerStop(json::object());
    EXPECT_EQ(Current(), "10-1");
    EXPECT_TRUE(h.Logged("the ride's end came without a summary"));
    EXPECT_EQ(Figures(), std::vector<std::string>(CatXRiding::kSummaryValueCount, ""));
}

// A second end while one runs (a second tap, the workout's own end) sends nothing more.
TEST_F(EndOfRideTest, OneStopSequenceAtATime) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    Confirm();
    // The two other ways into the end are tried while the first is still unanswered: the direct
    // call and a second confirm. Both must meet the running sequence and be turned away with a log
    // line.
    riding().LeaveRide(true);
    riding().ClickConfirmEndRideButton();
    h.Advance(0.5);
    EXPECT_EQ(Stops().size(), 1u);
    EXPECT_TRUE(h.Logged("the ride's end is already on its way"));

    // The next ride ends while the last ride's first retry, answered, is still pending: the
    // new end keeps to its own schedule.
    AnswerStop({{"summary", {{"distance", 1000}}}});
    ASSERT_NO_FATAL_FAILURE(EnterRide("r2"));
    Confirm();
    // Taken after the second confirm, so it already includes the stop of the first ride and the
    // first stop of the second.
    const std::size_t before = Stops().size();
    clock_ = 0;
    // The first end began well over a second before this one, so a retry left over from it would
    // show up before 10 s. Just 10 and 13 may appear within these 14 s.
    EXPECT_EQ(RunNotingStops(14), (std::vector<double>{10, 13}));
    EXPECT_EQ(Stops().size(), before + 2);
}

// Links that stay down keep the end waiting 25 s at most: then the overlay goes and the summary
// opens as after a time-out.
TEST_F(EndOfRideTest, TheWaitForTheLinksEndsAfter25Seconds) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    // The road server's link is down and stays down.
    h.platform().sockets().autoOpen = false;
    // New sockets were told not to open before this link is cut; the other way round the app could
    // reconnect at once and the end would go out normally.
    sensors().TCP->Disconnect();
    h.Advance(0.1);
    ASSERT_FALSE(sensors().TCP->IsConnected());
    Confirm();
    h.Advance(24.5);
    EXPECT_TRUE(h.IsShown(kWait));
    EXPECT_TRUE(Stops().empty());
    EXPECT_NE(Current(), "10-1");
    // 24.5 + 0.75 s passes the 25 s limit with a small margin. No stop request goes out at any
    // point, as there is no link to carry it, yet the ride has to end on the phone.
    h.Advance(0.75);
    EXPECT_FALSE(h.IsShown(kWait));
    EXPECT_EQ(Current(), "10-1");
    EXPECT_FALSE(riding().ridingModeEnabled);
    EXPECT_TRUE(h.Logged("the links did not come back in 25 s"));
    EXPECT_TRUE(Stops().empty());
}

// The workout's end ends the ride 2 s later, with the upload switches set first.
TEST_F(EndOfRideTest, TheWorkoutsEndEndsTheRideTwoSecondsLater) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    // The end bar is not opened in this test, so EndWorkout itself has to bring the switch in line
    // with the link and the stored choice before the request reads it.
    account().tpConnected = true;
    settings().SetInt("tp_autouploadactivities", 1);
    riding().EndWorkout();
    EXPECT_TRUE(TpToggle().IsOn());
    // 1.9 s and then 2.1 s in total bracket the delay of 2 s from both sides.
    h.Advance(1.9);
    EXPECT_TRUE(Stops().empty());
    h.Advance(0.2);
    const auto stops = Stops();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]["payload"].value("saveTrainingPeaks", false), true);
}

// Needs no ride: each case gives the summary a single field, passes it through the same JSON
// reading as a server's record, and checks the one figure made from it.
TEST_F(EndOfRideTest, SummaryFigures) {
    struct Case {
        const char* what;
        json summary;
        bool imperial;
        CatXRiding::SummaryValue value;
        const char* shows;
    };
    // Times are in milliseconds, speeds in metres per second, distances and climbs in metres. 8.3
    // m/s x 3.6 is 29.88, shown as 29.9 km/h; 12345 m / 1609.344 is 7.67, shown as 7.7 mi; 210 m
    // are 688.98 ft, shown as 689. Whole figures round a half up, 212.5 to 213 and 143.5 to 144,
    // while 64.49 gives 64. Hours start again after a day, so 90000000 ms, 25 h, reads 01:00:00.
    const std::vector<Case> cases = {
        {"3 h 5 min 9 s", {{"ride_time", 11109000}}, false, CatXRiding::kTime, "03:05:09"},
        {"25 h wraps", {{"ride_time", 90000000}}, false, CatXRiding::kTime, "01:00:00"},
        {"speed", {{"avg_speed", 8.3}}, false, CatXRiding::kAvgSpeed, "29.9 km/h"},
        {"imperial speed", {{"avg_speed", 8.3}}, true, CatXRiding::kAvgSpeed, "18.6 mi/h"},
        {"top speed", {{"max_speed", 15}}, false, CatXRiding::kMaxSpeed, "54.0 km/h"},
        {"intensity", {{"ifs", 0.8567}}, false, CatXRiding::kIntensity, "0.86"},
        {"distance", {{"distance", 12345}}, false, CatXRiding::kDistance, "12.3 km"},
        {"imperial distance", {{"distance", 12345}}, true, CatXRiding::kDistance, "7.7 mi"},
        {"climb", {{"climbed", 210}}, false, CatXRiding::kClimb, "210 m"},
        {"imperial climb", {{"climbed", 210}}, true, CatXRiding::kClimb, "689 ft"},
        {"average power", {{"avg_power", 212.5}}, false, CatXRiding::kAvgPower, "213"},
        {"top power", {{"max_power", 801.2}}, false, CatXRiding::kMaxPower, "801"},
        {"average cadence", {{"avg_cadence", 88.6}}, false, CatXRiding::kAvgCadence, "89"},
        {"top cadence", {{"max_cadence", 121.4}}, false, CatXRiding::kMaxCadence, "121"},
        {"average heart rate",
         {{"avg_heart_rate", 143.5}},
         false,
         CatXRiding::kAvgHeartRate,
         "144"},
        {"top heart rate", {{"max_heart_rate", 181}}, false, CatXRiding::kMaxHeartRate, "181"},
        {"stress score", {{"tss", 64.49}}, false, CatXRiding::kTss, "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the summary is filled, because the units are chosen when the texts are
        // written. TearDown puts metric back.
        PageManagerUnits::SetImperial(c.imperial);
        auto summary = std::make_shared<APIDef::SummaryRideInfo>();
        ASSERT_TRUE(NolviReadJson(Json::parse(c.summary.dump()), *summary, nullptr));
        h.ClearLogs();
        riding().PopulateSummaryScreen(summary);
        EXPECT_EQ(Figure(c.value), c.shows);
        EXPECT_TRUE(h.Logged("populate summary screen!"));
    }
}

// Rows pair the road server's times with the road's segments: one per time whose segment the
// road lists, its best time; a list of an earlier ride is dropped.
TEST_F(EndOfRideTest, SegmentResultsPairTimesWithTheRoadsSegments) {
    ASSERT_NO_FATAL_FAILURE(EnterRide());
    ASSERT_EQ(h.platform().http().CountTo("segment/all"), 1);
    EXPECT_EQ(h.platform().http().LastTo("segment/all")->Query("server_uuid"), kRoadUuid);
    // For segment 11 the 0 does not count as a time, and the best of the rest is 700500 ms, shown
    // as 00:11:40. Segment 99 is not on this road and gets no row. Segment 12 is listed but has no
    // time, so its row shows a dash.
    riding().UpdateEndRide({{11, {754000, 3723000, 0, 700500}}, {99, {1000}}, {12, {}}});
    h.StepFrames(2);
    EXPECT_EQ(SegmentRows(), (std::vector<std::string>{"Col sprint 00:11:40", "Descent -"}));
    PageManager::instance->JumpToPage("10", "1");
    h.Advance(1);
    EXPECT_EQ(SegmentRows(), (std::vector<std::string>{"Col sprint 00:11:40", "Descent -"}))
        << "the rows keep their texts when first shown";
    EXPECT_FALSE(h.Find(std::string(kSummary) + "Content/SegmentResults/Empty")->ActiveSelf());
    // The road's list arriving after the times renames the rows.
    h.platform().http().Route(
        "GET", "segment/all",
        TestHttp::Reply{200, Envelope(200, R"({"normal":[{"id":11,"name":"Col sprint 2"}]})")});
    // The times of the last UpdateEndRide are kept, so a new list alone rebuilds the rows. Segment
    // 12 is not in the new list and its row goes.
    riding().GetRideSegments();
    h.Advance(0.5);
    EXPECT_EQ(SegmentRows(), std::vector<std::string>{"Col sprint 2 00:11:40"});
    // With times only for a segment the road does not list, no row is left and the note for an
    // empty list takes their place.
    riding().UpdateEndRide({{99, {1000}}});
    h.StepFrames(2);
    EXPECT_EQ(SegmentRows(), std::vector<std::string>{});
    EXPECT_TRUE(h.Find(std::string(kSummary) + "Content/SegmentResults/Empty")->ActiveSelf());
    EXPECT_EQ(h.TextOf(std::string(kSummary) + "Content/SegmentResults/Empty"),
              "No segment times in this ride");

    // The next ride's list comes late, after that ride was left for another.
    h.platform().http().Route("GET", "segment/all",
                              TestHttp::Reply{200, Envelope(200, kSegments)}.After(3));
    // The list asked for in ride r2 takes 3 s, and r2 is left before it arrives. The ride after it
    // gets no answer to its own request, so a list that turns up must be r2's. Both rides are on
    // the same road, so the road's id would not be enough to tell that the list is stale.
    riding().DisableRidingMode();
    ASSERT_NO_FATAL_FAILURE(EnterRide("r2"));
    riding().DisableRidingMode();
    h.platform().http().Route("GET", "segment/all", TestHttp::Reply::Never());
    riding().EnableRidingMode(kRoadUuid);
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    h.Advance(3);
    EXPECT_TRUE(h.Logged("a segment list for an earlier ride is dropped"));
    EXPECT_EQ(riding().segmentData, nullptr);
    // Segment 11 is in the dropped list, so a row here would mean the list had been taken over
    // after all.
    riding().UpdateEndRide({{11, {1000}}});
    h.StepFrames(2);
    EXPECT_EQ(SegmentRows(), std::vector<std::string>{});

    // The HTTP status is 200 and the failure stands in the envelope, so a check of the HTTP status
    // alone would miss it. A failed load has to leave no segment data behind.
    h.platform().http().Route("GET", "segment/all", TestHttp::Reply{200, Envelope(500, "null")});
    riding().GetRideSegments();
    h.Advance(0.5);
    EXPECT_TRUE(h.Logged("the road's segments did not load"));
    EXPECT_EQ(riding().segmentData, nullptr);
}

// The new FTP the Screen App announced is offered on the summary: Ok saves it (the form in
// invariant numbers) and tells the Screen App, Discard drops it, a failed save drops it too.
TEST_F(EndOfRideTest, TheNewFtpPopup) {
    LoginManager::UserInfo& user = *LoginManager::instance->loggedInUserInfo;
    // Saving the FTP posts the whole profile and not the one number, so the other fields are
    // filled in to check that each goes out unchanged.
    user.fname = "Ann";
    user.lname = "Berg";
    user.birthday = "1990-04-01";
    user.newsLetter = 1;
    user.userWeight = 72.5f;
    user.ftp = 250;
    user.country = std::make_shared<APIDef::CountriesData>();
    user.country->id = 33;
    user.country->code1 = "FR";
    // Collects the values from each change_FTP_val frame since the test began, with -1 for a frame
    // that lacks one. The cases therefore compare with a count taken before the button is pressed.
    const auto ftpChanges = [&] {
        std::vector<double> out;
        for (const json& f : Sent("change_FTP_val")) out.push_back(f["payload"].value("val", -1.0));
        return out;
    };
    struct Case {
        const char* what;
        const char* button;
        int status;  // of the POST's reply
        bool saved;
    };
    const Case cases[] = {
        {"saved", "Ok", 200, true},
        {"not saved", "Ok", 500, false},
        {"discarded", "Discard", 200, false},
    };
    int ride = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.platform().http().ClearRequests();
        // The reply's HTTP status is 200 in each case; c.status is the one inside the envelope,
        // which decides whether the save counts.
        h.platform().http().Route("POST", "user", TestHttp::Reply{200, Envelope(c.status, "{}")});
        // A new ride id in each pass, so that it is taken as another ride and not as the last one
        // continued.
        ASSERT_NO_FATAL_FAILURE(EnterRide("ftp-" + std::to_string(++ride)));
        // Announced while the ride is on: the value waits in updatedFTP until the summary opens
        // and the popup can offer it.
        gatewaySocket->ServerSend(json{{"type", "request"},
                                       {"timestamp", 1700000000},
                                       {"request", "new_ftp"},
                                       {"payload", {{"ftp", 287}}}}
                                      .dump(),
                                  true);
        h.Advance(0.05);
        EXPECT_TRUE(h.Logged("setting a new ftp value for end of ride: 287"));
        Confirm();
        h.Advance(1);
        AnswerStop({{"summary", {{"distance", 1000}}}});
        ASSERT_TRUE(h.IsShown(kPopup));
        EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Message"),
                  "We've detected that your FTP has increased to 287, would you like to update "
                  "it ?");
        EXPECT_EQ(PageManager::instance->currentPopupName, std::optional<std::string>("New FTP"));
        const std::size_t changesBefore = ftpChanges().size();
        h.Press(std::string(kPopup) + "/Buttons/" + c.button);
        h.Advance(0.5);
        EXPECT_FALSE(h.IsShown(kPopup));
        // -1 means that no offer is waiting. It is reset by either button, and also when the save
        // fails.
        EXPECT_EQ(riding().updatedFTP, -1);
        const auto posts = h.platform().http().RequestsTo("user");
        if (std::string(c.button) == "Ok") {
            ASSERT_EQ(posts.size(), 1u);
            const RecordedRequest& post = posts[0];
            EXPECT_EQ(post.Method(), "POST");
            EXPECT_EQ(post.Form("fname"), "Ann");
            EXPECT_EQ(post.Form("lname"), "Berg");
            EXPECT_EQ(post.Form("country_id"), "33");
            EXPECT_EQ(post.Form("country_code"), "FR");
            EXPECT_EQ(post.Form("birthday"), "1990-04-01");
            EXPECT_EQ(post.Form("newsletter"), "1");
            EXPECT_EQ(post.Form("weight"), "72.5");
            EXPECT_EQ(post.Form("ftp"), "287");
        } else {
            EXPECT_TRUE(posts.empty());
        }
        // The user's own record changes only after a successful save, and the Screen App is told
        // only then, so the two do not drift apart after a failure.
        EXPECT_EQ(user.ftp, c.saved ? 287 : 250);
        EXPECT_EQ(ftpChanges().size(), changesBefore + (c.saved ? 1 : 0));
        if (c.saved) {
            EXPECT_EQ(ftpChanges().back(), 287.0);
        }
        EXPECT_EQ(h.Logged("ftp updated!"), c.saved);
        if (c.status != 200) {
            EXPECT_TRUE(h.Logged("the new FTP was not saved"));
        }
        // Back to the old value, so the next case cannot pass on what this one saved.
        user.ftp = 250;
        h.ClearLogs();
        // The offer is gone: the next ride's summary does not ask again.
        riding().leaveRideRequested = true;
        // The time-out opens a summary without a server's answer, which is the shortest way to the
        // place where the offer would be made again.
        riding().LeaveRideTimeOut();
        h.StepFrames(1);
        EXPECT_FALSE(h.IsShown(kPopup));
    }
}

// Closing the summary: a past ride returns to the ride history; this ride's summary goes home,
// or to the private events' page where that server is set.
TEST_F(EndOfRideTest, ClosingTheSummary) {
    struct Case {
        const char* what;
        bool pastRide, privateServer;
        const char* opens;
    };
    const Case cases[] = {
        {"this ride", false, false, "2-0"},
        {"this ride, private events", false, true, "7-0"},
        // A past ride's summary was opened from the ride history; closing it returns there.
        {"a past ride", true, false, "3-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.privateServer)
            settings().SetString("CustomPrivateEventServer", "https://private.nolvi.test/");
        else
            settings().DeleteKey("CustomPrivateEventServer");
        PageManager::instance->JumpToPage("10", "1");
        h.Advance(1);
        // Frames and requests add up over the cases, so each compares with a count taken just
        // before the summary is shown.
        const std::size_t navs = Sent("nav_info").size();
        auto road = std::make_shared<APIDef::RoadInfo>();
        road->id = 42;
        road->label = "Col alps";
        road->banner_url = "https://img.nolvi.test/alps.jpg";
        road->name = "alps";
        // The request is counted but left unanswered; the test wants to know that the file is
        // asked for, not what is drawn from it.
        h.platform().http().Route("GET", "road/get-nodes", TestHttp::Reply::Never());
        const int nodeLoads = h.platform().http().CountTo("road/get-nodes");
        // A road marks a past ride, null the ride just ended. Only the past ride is announced to
        // the Screen App, with the road's id as parameter, as this summary was opened from the
        // phone.
        riding().ShowSummaryScreen(c.pastRide ? road : nullptr);
        h.StepFrames(2);
        EXPECT_TRUE(riding().onsummaryScreen);
        EXPECT_EQ(riding().goToActivities, c.pastRide);
        const auto sent = Sent("nav_info");
        ASSERT_EQ(sent.size(), navs + (c.pastRide ? 1 : 0));
        if (c.pastRide) {
            EXPECT_EQ(sent.back()["payload"].value("command", ""), "summary");
            EXPECT_EQ(sent.back()["payload"].value("param", ""), "42");
            EXPECT_EQ(h.TextOf(std::string(kSummary) + "Content/Banner/Card/RoadLabel"),
                      "COL ALPS");
        }
        // The road's node file, which the page's map and profile will draw, is asked for once
        // the loader's worker thread has looked in the file cache (real time, not the clock's).
        const int wantLoads = nodeLoads + (c.pastRide ? 1 : 0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // For the ride just ended the wanted count is already reached and the loop does not run.
        // Otherwise frames are stepped while the worker is busy, so its result can be picked up.
        // After 10 s the loop gives up and the check below reports the missing request.
        while (h.platform().http().CountTo("road/get-nodes") < wantLoads &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            h.StepFrames(1);
        }
        EXPECT_EQ(h.platform().http().CountTo("road/get-nodes"), wantLoads);
        // Gives the close something to forget: closing the ride just ended must drop the user's
        // rider data, while closing a past ride's summary must leave it alone.
        std::vector<CoreCommunicator::RiderData> riders(1);
        riders[0].id = std::to_string(kShortId);
        RideManager::instance->SetRiderList(riders);
        // The summary scrolls up and down only.
        Node& content = *h.Find(std::string(kSummary) + "Content");
        const float x = content.WorldRect().x;
        // A sideways drag of 300 units must leave the content's x where it was.
        h.Drag(std::string(kSummary) + "Content/Values/Value0", {-300, 0});
        h.StepFrames(2);
        EXPECT_FLOAT_EQ(content.WorldRect().x, x);
        h.Press(std::string(kSummary) + "CloseBar/CloseButton");
        h.Advance(1);
        EXPECT_EQ(Current(), c.opens);
        EXPECT_EQ(RideManager::instance->myLatestRiderData.has_value(), c.pastRide);
    }
}

}  // namespace
}  // namespace nolvi::testing
