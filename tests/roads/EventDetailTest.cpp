/*
 * Drives the event page against the fixture's scripted server and checks what it shows, what it
 * requests and what it sends to the Screen App. A test sets the server's answers, opens an event,
 * presses buttons or runs the clock, and then reads texts, visible nodes and request counts. Many
 * expected values hang on exact times: the countdown ticks once a second, a refresh comes 5 s
 * after the page is filled, and Open and Tap themselves use 0.6 s and 0.1 s. Changing a wait can
 * therefore move a tick or a refresh across a later check.
 */
#include <string>
#include <vector>

#include "app/DeepLinkingManager.h"
#include "app/MenuButton.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "platform/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutManager.h"
#include "roads/EventDetailFixture.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/EventsScroll.h"

namespace nolvi::testing {
namespace {

using Player = WorkoutManager::WorkoutPlayer;

// Picks the payloads whose command is "event" and keeps the order in which they were sent. Each
// frame must have a payload with a command, since operator[] on a const json does not allow for a
// missing key.
std::vector<json> Navs(GatewayFixture& f, std::vector<json> frames) {
    (void)f;
    std::vector<json> out;
    for (const auto& frame : frames)
        if (frame["payload"]["command"] == "event") out.push_back(frame["payload"]);
    return out;
}

TEST_F(EventDetailTest, AnUpcomingRaceShowsItsRoadItsStartAndTheSignUp) {
    // The Screen App is connected before the event opens, so that the nav_info frame has somewhere
    // to go.
    ConnectScreenApp();
    Open(Info(EventRoad()));
    EXPECT_EQ(CurrentPage(), "6-4");
    EXPECT_FALSE(Waiting());
    const auto navs = Navs(*this, Sent("nav_info"));
    ASSERT_EQ(navs.size(), 1u);
    EXPECT_EQ(navs[0]["param"], std::string(kCode) + "_1");
    // The event data asks for up to 200 results and sign-ups; the status follows it.
    const auto asked = h.platform().http().RequestsTo("race/77");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Query("results_limit"), "200");
    EXPECT_EQ(asked[0].Query("subscribers_limit"), "200");
    EXPECT_EQ(Count("race/77/status"), 1);

    EXPECT_EQ(Text("Banner/Shade/Name"), "HARBOUR SPRINT");
    EXPECT_EQ(Text("Location"), "HARBOUR LOOP, FRANCE");
    // Two laps of 12345 m make 24690 m, shown as 24.7 km, and twice 120 m of climbing makes 240 m.
    // The slope 0.034 is 3.4 percent, shown as a whole 3.
    EXPECT_EQ(Text("Details"), "24.7 km    240 m    3 %    LAPS: 2        RACE");
    EXPECT_EQ(Text("Organizer/Name"), "Ann Organiser");
    EXPECT_EQ(events().detailOrganizerFlag->sprite, "FlagIcons/flag_de");
    EXPECT_EQ(events().detailRoadFlag->sprite, "FlagIcons/flag_fr");
    EXPECT_EQ(Text("DetailsWindow/Description"), "Flat and fast along the quay.");
    // The scripted 3600 s still stand in full, because the 0.6 s that Open runs end before the
    // first tick.
    EXPECT_EQ(Text("Time"), "Starts in: 01:00:00\n15/01/2026 14:00");
    EXPECT_EQ(Text("Participants"), "1 SIGNED UP");
    EXPECT_EQ(events().currentImageurl, "https://img.nolvi.test/event.png");
    // The profile's address must equal the cache key, or nodes stored for the road would not be
    // found.
    EXPECT_EQ(events().detailElevation->url,
              Cat6Manager::getNodesUrl(*events().currentEventInfo->roadInfo));
    EXPECT_NE(
        events().detailElevation->url.find("road/get-nodes?name=road_7&type=race&direction=normal"),
        std::string::npos);

    EXPECT_TRUE(Shown("SignUpButton"));
    for (const char* hidden : {"LeaveButton", "DeleteButton", "JoinControl", "WatchButton"})
        EXPECT_FALSE(Shown(hidden)) << hidden;
    EXPECT_TRUE(Shown("Banner/ShareButton"));
    // Upcoming: sign-ups offered, no results; the details window is the one shown.
    EXPECT_TRUE(Shown("SignUpsButton"));
    EXPECT_FALSE(Shown("ResultsButton"));
    EXPECT_TRUE(Shown("DetailsWindow"));
    EXPECT_FALSE(Shown("SignUpsWindow"));
    EXPECT_FALSE(Shown("DetailsWindow/Workout"));

    // The sign-ups window lists the event's riders once it opens.
    Tap("SignUpsButton");
    EXPECT_FALSE(Shown("DetailsWindow"));
    EXPECT_TRUE(Shown("SignUpsWindow"));
    EXPECT_FALSE(Shown("SignUpsWindow/NoSignUps"));
    ASSERT_EQ(events().signedUsersList->Shown().size(), 1u);
    EXPECT_EQ(events().signedUsersList->Shown()[0]->uuid, "u-bob");
    // The refresh keeps the tab chosen.
    h.Advance(5.1);
    EXPECT_TRUE(Shown("SignUpsWindow"));
    Tap("DetailsButton");
    EXPECT_TRUE(Shown("DetailsWindow"));
    // The buttons and SetDetailEventSection share one numbering: 0 is the details, 1 the results
    // and 2 the sign-ups.
    EXPECT_TRUE(events().detailEventButtons[0]->IsSelected());
    EXPECT_FALSE(events().detailEventButtons[2]->IsSelected());
    // A tab not chosen is dimmed on the card colour; the accent stays with the main action.
    EXPECT_EQ(events().detailEventButtons[2]->bgImg->color, theme::kSurface);
    EXPECT_EQ(events().detailEventButtons[2]->txt->color, theme::kTextDim);
    EXPECT_EQ(events().detailEventButtons[0]->bgImg->color, theme::kSurfaceRaised);
    // A tab the event does not offer shows no window.
    events().SetDetailEventSection(1);
    EXPECT_FALSE(Shown("ResultsWindow"));
    EXPECT_FALSE(Shown("DetailsWindow"));

    // The road's node file is asked for while the roads page's cache lacks it.
    const int nodeFetches = Count("road/get-nodes");
    EXPECT_GE(nodeFetches, 1);
    // Fills the cache under the key the page looks up, so the next opening finds the road there.
    PutEventNodes(*events().currentEventInfo);
    // Another event opens on its details, whatever tab the one before showed.
    Tap("SignUpsButton");
    Open(Info(EventRoad()));
    EXPECT_TRUE(Shown("DetailsWindow"));
    EXPECT_FALSE(Shown("SignUpsWindow"));
    EXPECT_TRUE(events().detailEventButtons[0]->IsSelected());
    EXPECT_EQ(Count("road/get-nodes"), nodeFetches) << "in the cache by now";
}

// The countdown's end fills the page again: a race that starts offers nothing more.
TEST_F(EventDetailTest, ARaceWhoseCountdownEndsShowsItStarted) {
    // The countdown ends at 3 s, before the refresh at 5 s, so the change seen below comes from
    // the countdown alone. The server would still answer 3.
    status["start_in"] = 3;
    Open(Info(EventRoad()));
    EXPECT_TRUE(Shown("SignUpButton"));
    h.Advance(3.0);
    EXPECT_EQ(Text("Time"), "The race has started.\nYou can no longer join.");
    EXPECT_FALSE(Shown("SignUpButton"));
}

// Every shown part lies on the screen; the profile, the tabs, the windows and the actions follow
// each other down the page without covering one another, and the workout's figures sit side by
// side.
TEST_F(EventDetailTest, ThePartsOfThePageDoNotCoverEachOther) {
    // These settings bring many parts up together: the workout adds its section, and the user's
    // own uuid as organiser adds both the cancel and the join.
    me().min_subscribers = 3;
    json road = EventRoad(3);
    road["workout_id"] = "5";
    road["organizer_uuid"] = kUuid;
    Open(Info(road));
    // A missing node fails the test by name and gives an empty rectangle, so the other parts are
    // still checked.
    auto rect = [&](const std::string& part) {
        Node* n = h.Find(kDetail + part);
        EXPECT_NE(n, nullptr) << part;
        return n ? n->WorldRect() : Rect{};
    };
    // The comparisons are strict, so parts that merely touch do not overlap: one ending at y 300
    // and the next starting at 300 is fine.
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (const char* part :
         {"Banner", "Banner/ShareButton", "Location", "Details", "Organizer", "Time",
          "Participants", "Elevation", "DetailsButton", "SignUpsButton", "DetailsWindow",
          "DetailsWindow/Workout", "JoinControl", "DeleteButton"}) {
        SCOPED_TRACE(part);
        ASSERT_TRUE(Shown(part));
        const Rect r = rect(part);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        // The screen is 1080 by 1920; the extra half unit allows for rounding in the layout.
        EXPECT_LE(r.x + r.w, 1080.5f);
        EXPECT_LE(r.y + r.h, 1920.5f);
    }
    const char* column[] = {"Banner", "Elevation", "DetailsButton", "DetailsWindow", "JoinControl"};
    // Each part is compared with the one below it, so the array must stay in the page's order from
    // top to bottom.
    for (std::size_t i = 0; i + 1 < std::size(column); ++i)
        EXPECT_FALSE(overlap(rect(column[i]), rect(column[i + 1])))
            << column[i] << " covers " << column[i + 1];
    EXPECT_FALSE(overlap(rect("DetailsButton"), rect("SignUpsButton")));
    EXPECT_FALSE(overlap(rect("JoinControl"), rect("DeleteButton")));
    const char* figures[] = {"Duration", "IF", "TSS", "FTP"};
    for (std::size_t i = 0; i + 1 < std::size(figures); ++i) {
        const Rect a = rect(std::string("DetailsWindow/Workout/") + figures[i]);
        const Rect b = rect(std::string("DetailsWindow/Workout/") + figures[i + 1]);
        // The figures must also run from left to right, which the overlap check alone would not
        // show.
        EXPECT_LT(a.x, b.x) << figures[i] << " before " << figures[i + 1];
        EXPECT_FALSE(overlap(a, b)) << figures[i] << " covers " << figures[i + 1];
    }
}

// The kind closes the details line, for listed events only.
TEST_F(EventDetailTest, TheDetailsLineEndsWithTheEventKind) {
    struct Case {
        int type;
        int preset;
        const char* eventType;
        int activityType;
        const char* tail;
    };
    // The cases fix which field wins. A preset beats the type: preset 1 on type 3 reads TIME
    // TRIAL, not GROUP RIDE. An event type of "challenge" beats type 3 in the same way. An
    // activityType of 0 leaves the kind out altogether.
    for (const Case& c :
         {Case{1, 2, "", 1, "        ELIMINATION"}, Case{3, 1, "", 1, "        TIME TRIAL"},
          Case{3, 0, "challenge", 1, "        CHALLENGE"}, Case{3, 0, "", 1, "        GROUP RIDE"},
          Case{1, 0, "", 1, "        RACE"}, Case{1, 0, "", 0, ""}}) {
        SCOPED_TRACE(c.tail);
        json road = EventRoad(c.type);
        road["params_preset"] = c.preset;
        road["event_type"] = c.eventType;
        auto info = Info(road);
        // Info sets this to 1, so the case's value has to be put in afterwards.
        info->activityType = c.activityType;
        Open(info);
        EXPECT_EQ(Text("Details"), std::string("24.7 km    240 m    3 %    LAPS: 2") + c.tail);
    }
}

TEST_F(EventDetailTest, AStartedRaceOffersNothingAndIsNotRefreshed) {
    status["start_in"] = 0;
    Open(Info(EventRoad()));
    EXPECT_EQ(Text("Time"), "The race has started.\nYou can no longer join.");
    for (const char* hidden :
         {"SignUpButton", "LeaveButton", "DeleteButton", "JoinControl", "WatchButton"})
        EXPECT_FALSE(Shown(hidden)) << hidden;
    EXPECT_FALSE(Waiting());
    // Twelve seconds would hold two refreshes, at 5 s and 10 s, if a started race still had them.
    h.Advance(12);
    EXPECT_EQ(Count("race/77/status"), 1) << "no refresh";
    EXPECT_EQ(Text("Time"), "The race has started.\nYou can no longer join.");
}

// A signed-up rider joins once the event's server runs; the join starts the ride there.
TEST_F(EventDetailTest, ARunningGroupRideIsJoinedOnItsServer) {
    ConnectScreenApp();
    // A group ride, unlike a race, can still be joined after its start, given a sign-up and a
    // running server.
    status["start_in"] = 0;
    status["signed_up"] = true;
    status["server_uuid"] = "srv-event-9";
    // Keeps the data in step with the signed_up flag above; with Bob this makes the two riders
    // counted.
    data["subscribers"].push_back(Rider(kUuid, "Me"));
    Open(Info(EventRoad(3)));
    EXPECT_EQ(Text("Time"), "The ride has started.\nYou will appear close to event owner.");
    EXPECT_EQ(Text("Participants"), "2 SIGNED UP \nYou have already signed up!");
    EXPECT_TRUE(Shown("JoinControl"));
    EXPECT_EQ(Text("JoinControl/JoinButton"), "JOIN EVENT");
    EXPECT_TRUE(JoinEnabled());
    for (const char* hidden : {"SignUpButton", "LeaveButton", "DeleteButton", "WatchButton"})
        EXPECT_FALSE(Shown(hidden)) << hidden;

    // A Screen App away from its menu is busy: the join says so and sends nothing.
    Report("ride");
    Tap("JoinControl/JoinButton");
    EXPECT_EQ(PopupMessage(), "Please end your current ride before starting the next one.");
    PressPopup("Ok");
    EXPECT_TRUE(Sent("start_ride").empty());
    Report("menu");
    Tap("JoinControl/JoinButton");
    const auto starts = Sent("start_ride");
    ASSERT_EQ(starts.size(), 1u);
    // The ride starts on the server named by the race status, not on the srv-road-7 of the listed
    // record. The section is the record's start_section_normal.
    EXPECT_EQ(starts[0]["payload"]["roadUUID"], "srv-event-9");
    EXPECT_EQ(starts[0]["payload"]["section"], 12);
    EXPECT_EQ(CurrentPage(), "10-0");
}

// The organiser's own event before its server exists: cancel, and a join that waits for riders.
TEST_F(EventDetailTest, TheOrganiserSeesCancelAndTheRidersStillMissing) {
    me().min_subscribers = 3;
    struct Case {
        int subscribers;
        std::string label;
    };
    // With a minimum of 3, one rider leaves 2 missing. Three riders bring the plain label, yet the
    // join stays disabled, because the label follows the number of riders and the button also
    // needs a server.
    for (const Case& c : {Case{1, "2 more riders\n required to start"}, Case{3, "JOIN EVENT"}}) {
        SCOPED_TRACE(c.subscribers);
        // Bob is dropped, so that the count is exactly the case's number.
        data["subscribers"] = json::array();
        for (int i = 0; i < c.subscribers; ++i)
            data["subscribers"].push_back(Rider("u-" + std::to_string(i), "R"));
        json road = EventRoad();
        road["organizer_uuid"] = kUuid;
        Open(Info(road));
        EXPECT_TRUE(Shown("DeleteButton"));
        EXPECT_TRUE(Shown("JoinControl"));
        EXPECT_EQ(Text("JoinControl/JoinButton"), c.label);
        EXPECT_FALSE(JoinEnabled()) << "no server yet";
        EXPECT_EQ(events().joinButton->GetNode().GetComponent<Image>()->color,
                  theme::kDisabledButton.fill);
        EXPECT_EQ(events().joinLabel->color, theme::kDisabledButton.label.color);
        EXPECT_FALSE(Shown("SignUpButton"));
        EXPECT_FALSE(Shown("LeaveButton"));
    }
}

// Signed up with the server running but too few riders: the join waits, disabled.
TEST_F(EventDetailTest, TheJoinWaitsForTheUsersMinimum) {
    me().min_subscribers = 3;
    status["signed_up"] = true;
    status["server_uuid"] = "srv-event-9";
    Open(Info(EventRoad()));
    // Only the listed subscribers count, not the signed_up flag: Bob alone against a minimum of 3
    // leaves 2.
    EXPECT_EQ(Text("JoinControl/JoinButton"), "2 more riders\n required to start");
    EXPECT_FALSE(JoinEnabled());
    // The status's server uuid has replaced the record's own srv-road-7, which is how the join
    // later finds the server.
    EXPECT_EQ(events().currentEventInfo->roadInfo->uuid, "srv-event-9");
    // Without the event's data nobody counts as signed up.
    dataFails = true;
    Open(Info(EventRoad()));
    EXPECT_EQ(Text("JoinControl/JoinButton"), "3 more riders\n required to start");
    EXPECT_EQ(Text("Participants"), "");
}

// The sign-ups and the results land a moment after the page is filled.
TEST_F(EventDetailTest, TheListsFillShortlyAfterThePage) {
    struct Case {
        EventInfo::Status status;
        double due;
    };
    data["results"] = json::array({{{"time", 62345678}, {"user", {{"uuid", "u-bob"}}}}});
    for (const Case& c :
         {Case{EventInfo::Status::upcoming, 0.1}, Case{EventInfo::Status::completed, 0.5}}) {
        SCOPED_TRACE(c.due);
        // Open is not used, because its 0.6 s would run past both due times.
        events().OpenDetailEvent(Info(EventRoad(), c.status), false, nullptr);
        // Moves off the page so that the return to 6-4 marks the moment of the fill. Without it
        // the second case would find 6-4 still shown from the first and stop waiting at once.
        PageManager::instance->JumpToPage("2", "0");
        ASSERT_TRUE(h.RunUntil([&] { return CurrentPage() == "6-4"; }, 1.0));  // filled
        // The list's own tab is open: a hidden sign-ups list holds no rows.
        events().SetDetailEventSection(c.status == EventInfo::Status::completed ? 1 : 2);
        auto shown = [&] {
            return c.status == EventInfo::Status::completed
                       ? events().resultsList->RidersList.size()
                       : events().signedUsersList->Shown().size();
        };
        // Removes rows that choosing the tab may have put in, so that a row seen later comes from
        // the delayed fill.
        events().signedUsersList->Clear();
        // Stops 0.05 s before the fill is due and then goes 0.03 s past it: for the sign-ups that
        // is 0.05 s and 0.13 s after the page's fill.
        h.Advance(c.due - 0.05);
        EXPECT_EQ(shown(), 0u);
        h.Advance(0.08);
        EXPECT_EQ(shown(), 1u);
    }
}

TEST_F(EventDetailTest, TheCountdownTicksAndTheRefreshFollowsTheServer) {
    Open(Info(EventRoad()));
    // With Open's 0.6 s this makes 2.6 s, so two ticks have passed: 3600 - 2 = 3598 s, or
    // 00:59:58.
    h.Advance(2.0);
    EXPECT_EQ(Text("Time"), "Starts in: 00:59:58\n15/01/2026 14:00");
    EXPECT_EQ(Count("race/77/status"), 1);
    h.Advance(2.5);  // 5 s after the fill
    // A refresh asks for the status and the data again. The scripted status still says 3600, which
    // is why the text below goes back to a full hour.
    EXPECT_EQ(Count("race/77/status"), 2);
    EXPECT_EQ(Count("race/77"), 2);
    // The server's count replaces the local one at the refresh.
    EXPECT_EQ(Text("Time"), "Starts in: 01:00:00\n15/01/2026 14:00");
    // The page learns of the new rider only from the next refresh.
    data["subscribers"].push_back(Rider("u-cy", "Cy"));
    h.Advance(5.0);
    EXPECT_EQ(Text("Participants"), "2 SIGNED UP");
}

TEST_F(EventDetailTest, LeavingThePageEndsTheCountdownAndTheRefresh) {
    Open(Info(EventRoad()));
    PageManager::instance->JumpToPage("2", "0");
    h.Advance(1.5);
    // Read after leaving the page, to be compared with the text more than 20 s later.
    const std::string time = Text("Time");
    h.Advance(4.0);  // the next refresh finds another page shown
    // Counted after the time of the first refresh, so the check does not depend on whether that
    // one still asked the server.
    const int asked = Count("race/77/status");
    // Four more refresh periods go by, enough to show a refresh that kept itself going.
    h.Advance(20);
    EXPECT_EQ(Count("race/77/status"), asked) << "the refresh ended";
    EXPECT_EQ(Text("Time"), time) << "the countdown ended";
    EXPECT_FALSE(events().waitCor.Running());
}

// A countdown and a delayed fill belong to the event they were started for.
TEST_F(EventDetailTest, OpeningAnotherEventEndsTheFirstOnesCountdownAndFills) {
    // The first countdown would end 2 s after its fill, well inside the wait below, and would fill
    // the page again with the first event if it still ran.
    status["start_in"] = 2;
    Open(Info(EventRoad()));
    json other = EventRoad(3);
    other["event_id"] = 78;
    other["label"] = "Evening Spin";
    // 5000 s are 01:23:20. Open and the wait make 3.6 s, hence three ticks and the 01:23:17
    // expected below.
    status["start_in"] = 5000;
    Open(Info(other));
    h.Advance(3);
    EXPECT_EQ(Text("Banner/Shade/Name"), "EVENING SPIN");
    EXPECT_EQ(Text("Time"), "Starts in: 01:23:17\n15/01/2026 14:00");

    // A finished event's results are due 0.5 s after its fill; another event opened before then
    // keeps its empty results list.
    data["results"] = json::array({{{"time", 3725004},
                                    {"avg_wpk", 3.1},
                                    {"user", {{"uuid", "u-bob"}, {"short_name", "Bob"}}}}});
    events().OpenDetailEvent(Info(EventRoad(), EventInfo::Status::completed), false, nullptr);
    // After 0.2 s the page is filled but the results are not yet due. The check of the name makes
    // sure that the first event did get that far, or the test would prove nothing.
    h.Advance(0.2);
    ASSERT_EQ(Text("Banner/Shade/Name"), "HARBOUR SPRINT");
    events().OpenDetailEvent(Info(other), false, nullptr);
    // Runs past the moment when the first event's results would have landed.
    h.Advance(1.0);
    EXPECT_EQ(Text("Banner/Shade/Name"), "EVENING SPIN");
    EXPECT_TRUE(events().resultsList->RidersList.empty());
}

TEST_F(EventDetailTest, AFinishedEventShowsItsResults) {
    data["results"] = json::array(
        {{{"time", 3725004},
          {"avg_wpk", 3.1},
          {"user", {{"uuid", "u-bob"}, {"short_name", "Bob"}}}},
         {{"time", 3800000}, {"avg_wpk", 2.9}, {"user", {{"uuid", kUuid}, {"short_name", "Me"}}}}});
    // The value is handed on to the results list as its type, checked below.
    data["results_type"] = 1;
    Open(Info(EventRoad(), EventInfo::Status::completed));
    EXPECT_EQ(Text("Time"), "This event has finished.\n15/01/2026 14:00");
    EXPECT_TRUE(Shown("ResultsButton"));
    EXPECT_FALSE(Shown("SignUpsButton"));
    EXPECT_FALSE(Shown("Banner/ShareButton"));
    // Both rows are in already, since Open's 0.6 s cover the 0.5 s the results take.
    ASSERT_EQ(events().resultsList->RidersList.size(), 2u);
    EXPECT_EQ(events().resultsList->type, 1);
    Tap("ResultsButton");
    EXPECT_TRUE(Shown("ResultsWindow"));
    EXPECT_FALSE(Shown("DetailsWindow"));
    h.Advance(12);
    EXPECT_EQ(Count("race/77/status"), 1) << "a finished event is not refreshed";

    // With a workout the results give way to it.
    json road = EventRoad();
    road["workout_id"] = "5";
    Open(Info(road, EventInfo::Status::completed));
    EXPECT_FALSE(Shown("ResultsButton"));
    EXPECT_TRUE(Shown("DetailsWindow"));
}

TEST_F(EventDetailTest, AGroupRideWithAWorkoutShowsItsGraphAndFigures) {
    // The FTP figure shows the user's own value, not one from the workout.
    me().ftp = 250;
    events().currentEventTypeSelected = 3;
    json road = EventRoad(3);
    road["workout_id"] = "5";
    Open(Info(road));
    EXPECT_EQ(Count("workouts/5"), 1);
    EXPECT_TRUE(Shown("DetailsWindow/Workout"));
    // 3720 s are one hour and two minutes. The other figures are shown as whole numbers: 0.81
    // becomes 1 and 61.6 becomes 62.
    EXPECT_EQ(Text("DetailsWindow/Workout/Duration/Value"), "01:02:00");
    EXPECT_EQ(Text("DetailsWindow/Workout/FTP/Value"), "Current: 250");
    EXPECT_EQ(Text("DetailsWindow/Workout/IF/Value"), "1");
    EXPECT_EQ(Text("DetailsWindow/Workout/TSS/Value"), "62");
    ASSERT_NE(Player::MenuSelectedWorkout, nullptr);
    EXPECT_EQ(Player::MenuSelectedWorkout->id, 5);
    // The scripted workout has no type, so the page itself marks it as a group ride's workout.
    EXPECT_EQ(Player::MenuSelectedWorkout->type,
              APIDef::WorkoutInfo::WorkoutType::GroupRideWorkout);
    EXPECT_FALSE(events().detailWorkoutGraph->graphImagesList.empty());
    EXPECT_FALSE(events().detailWorkoutGraph->showValues);
    EXPECT_FALSE(Waiting());

    // A workout id that is no number is never asked for.
    road["workout_id"] = "5/../admin";
    Open(Info(road));
    EXPECT_EQ(Count("workouts/*"), 1);
    EXPECT_EQ(Player::MenuSelectedWorkout, nullptr);
    EXPECT_FALSE(Waiting());

    // An event without a workout hides the section the one before showed.
    road["workout_id"] = "5";
    Open(Info(road));
    ASSERT_TRUE(Shown("DetailsWindow/Workout"));
    road["workout_id"] = "";
    Open(Info(road));
    EXPECT_FALSE(Shown("DetailsWindow/Workout"));
    EXPECT_TRUE(events().detailWorkoutGraph->graphImagesList.empty()) << "the graph was reset";
}

TEST_F(EventDetailTest, NoEventOrNobodyLoggedInOpensNothingAndTellsTheScreenAppNothing) {
    ConnectScreenApp();
    // Three openings must stop early: no event at all, an event with nothing filled in, and a good
    // event after the log-in has ended.
    events().OpenDetailEvent(nullptr, true, nullptr);
    auto empty = std::make_shared<EventInfo>();
    events().OpenDetailEvent(empty, true, nullptr);
    h.Advance(0.5);
    LoginManager::instance->isLoggedIn = false;
    events().OpenDetailEvent(Info(EventRoad()), true, nullptr);
    h.Advance(0.5);
    EXPECT_TRUE(Navs(*this, Sent("nav_info")).empty());
    // The star covers the event's data, its status and its actions, so no race request of any kind
    // may have gone out.
    EXPECT_EQ(Count("race/*"), 0);
    EXPECT_NE(CurrentPage(), "6-4");
    EXPECT_FALSE(Waiting());
}

// Without a race status the event counts as under way.
TEST_F(EventDetailTest, AFailedStatusCountsAsUnderWay) {
    Open(Info(EventRoad()));
    // The line must hold a text first, or the empty text after the failed status would not show
    // that it was cleared.
    ASSERT_NE(Text("Time"), "");
    statusFails = true;
    Open(Info(EventRoad(3)));
    EXPECT_TRUE(h.Logged("Event is ongoing"));
    EXPECT_TRUE(Shown("JoinControl"));
    EXPECT_EQ(Text("Time"), "");
    // The same failure reads differently by type: the group ride keeps its join and shows no time,
    // while the race counts as started and offers nothing.
    Open(Info(EventRoad(1)));
    EXPECT_EQ(Text("Time"), "The race has started.\nYou can no longer join.");
    for (const char* hidden :
         {"SignUpButton", "LeaveButton", "DeleteButton", "JoinControl", "WatchButton"})
        EXPECT_FALSE(Shown(hidden)) << hidden;
    EXPECT_FALSE(Waiting());
}

TEST_F(EventDetailTest, SigningUpAsksByIdAndShowsTheRiderSignedUp) {
    Open(Info(EventRoad()));
    // Set after Open, so that only the refresh following the sign-up is slow.
    statusDelay = 1;  // the page shows the sign-up before the server's view comes back
    Tap("SignUpButton");
    const auto asked = h.platform().http().RequestsTo("race/77/subscribe");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Text("Participants"), "2 SIGNED UP \nYou have already signed up!");
    // One request came from the opening and one from the sign-up; the regular refresh is not due
    // yet.
    EXPECT_EQ(Count("race/77/status"), 2) << "the one-shot refresh at the next frame";
    h.Advance(1.5);
    EXPECT_TRUE(Shown("LeaveButton"));
    EXPECT_FALSE(Shown("SignUpButton"));
    EXPECT_FALSE(Waiting());
    // The reminder half an hour before the start, named by the event.
    bool reminded = false;
    // Looks through all scheduled notifications, since the event's reminder need not be the only
    // one. Both its id and its text must match.
    for (const auto& n : h.platform().notifications().scheduled())
        reminded =
            reminded || (n.id == kEventId && n.body == "Harbour Sprint is starting in 30 mins.");
    EXPECT_TRUE(reminded);
    // The dashboard's browser shows the rider's events next.
    EXPECT_TRUE(PageManager::instance->cat2Home->browser->SortRoadsBySubscribedDir);
    // The one-shot refresh at the next frame brings the server's view.
    EXPECT_GE(Count("race/77/status"), 2);
}

TEST_F(EventDetailTest, TheConfirmationAsksFirst) {
    json road = EventRoad();
    road["confirmation"] = "Lights are required.";
    Open(Info(road));
    Tap("SignUpButton");
    EXPECT_EQ(PopupMessage(), "Lights are required.");
    // The flag holds the refresh back while the question waits for its answer. Each way out must
    // clear it, or the page would stay as it is.
    EXPECT_TRUE(events().stopRefresh);
    // While the question is open the page is not filled again.
    data["subscribers"].push_back(Rider("u-cy", "Cy"));
    // Runs past the time of the refresh, so the unchanged count shows that the new rider was held
    // back.
    h.Advance(5.0);
    EXPECT_EQ(Text("Participants"), "1 SIGNED UP");
    PressPopup("NO");
    EXPECT_EQ(Count("race/77/subscribe"), 0);
    EXPECT_FALSE(events().stopRefresh);
    EXPECT_FALSE(Waiting());
    h.Advance(5.0);
    EXPECT_EQ(Text("Participants"), "2 SIGNED UP") << "refreshing again";

    Tap("SignUpButton");
    PressPopup("YES");
    EXPECT_EQ(Count("race/77/subscribe"), 1);
    // Bob, Cy and the user make three.
    EXPECT_EQ(Text("Participants"), "3 SIGNED UP \nYou have already signed up!");
}

TEST_F(EventDetailTest, AFailedSignUpLeavesThePageRefreshing) {
    signUpFails = true;
    Open(Info(EventRoad()));
    Tap("SignUpButton");
    EXPECT_EQ(Count("race/77/subscribe"), 1);
    EXPECT_FALSE(events().stopRefresh);
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(Shown("SignUpButton"));
    EXPECT_EQ(Text("Participants"), "1 SIGNED UP");
    // The reminder belongs to a sign-up that succeeded, so a refused one schedules nothing.
    EXPECT_TRUE(h.platform().notifications().scheduled().empty());
    // Counting from here shows that exactly one refresh follows in the next 5.1 s, so the failure
    // neither stops the refresh nor starts a second one.
    const int asked = Count("race/77/status");
    h.Advance(5.1);
    EXPECT_EQ(Count("race/77/status"), asked + 1);
}

TEST_F(EventDetailTest, LeavingAsksByCodeAndDropsTheReminder) {
    status["signed_up"] = true;
    data["subscribers"].push_back(Rider(kUuid, "Me"));
    Open(Info(EventRoad()));
    ASSERT_TRUE(Shown("LeaveButton"));
    // The tap itself runs only 0.1 s, so a reply after 0.5 s leaves the wait screen up to be seen.
    actionDelay = 0.5;
    statusDelay = 1;  // the refresh after the leave comes later
    Tap("LeaveButton");
    EXPECT_TRUE(Waiting()) << "while the leave is under way";
    h.Advance(0.5);
    // The leave's reply is in by now but the next status takes 1 s, so the flag was cleared by the
    // leave itself.
    EXPECT_FALSE(events().currentEventInfo->raceStatusData->signed_up) << "before the refresh";
    h.Advance(1.5);
    EXPECT_EQ(Count(std::string("race/") + kCode + "/unsubscribe"), 1);
    EXPECT_FALSE(events().currentEventInfo->raceStatusData->signed_up);
    // The reminder is taken back under the event's id, the same one the sign-up schedules it with.
    const auto removed = h.platform().notifications().removed();
    EXPECT_NE(std::find(removed.begin(), removed.end(), kEventId), removed.end());
    EXPECT_EQ(Text("Participants"), "1 SIGNED UP");
    EXPECT_TRUE(Shown("SignUpButton"));
    EXPECT_FALSE(Waiting());
}

TEST_F(EventDetailTest, AFailedLeaveEndsTheWait) {
    status["signed_up"] = true;
    // The refused leave must not touch the local flag, so the page goes on offering to leave.
    leaveFails = true;
    Open(Info(EventRoad()));
    Tap("LeaveButton");
    EXPECT_EQ(Count(std::string("race/") + kCode + "/unsubscribe"), 1);
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(events().currentEventInfo->raceStatusData->signed_up);
    EXPECT_TRUE(Shown("LeaveButton"));
}

// A record that lost its status or data is still signed up or left, and sends nothing it
// should not.
TEST_F(EventDetailTest, SignUpAndLeaveCopeWithMissingStatusAndData) {
    Open(Info(EventRoad()));
    // Points at the event the page is using, so the resets below take the parts away from the page
    // itself.
    auto info = events().currentEventInfo;
    info->raceStatusData.reset();
    info->fullEventData.reset();
    statusDelay = 1;  // the refresh after the sign-up comes later
    events().OnSignUpClick();
    h.Advance(0.1);
    ASSERT_NE(info->raceStatusData, nullptr) << "made for the sign-up";
    EXPECT_TRUE(info->raceStatusData->signed_up);
    EXPECT_EQ(info->raceStatusData->start_in, 3600) << "the listed start";
    EXPECT_EQ(Text("Time"), "Starts in: 01:00:00\n15/01/2026 14:00");
    EXPECT_TRUE(Shown("LeaveButton"));
    // The event's data is not made up as the status is, so there are no riders to count and the
    // line stays empty.
    EXPECT_EQ(Text("Participants"), "");
    EXPECT_FALSE(Waiting());
    h.Advance(1.5);
    // The refresh has brought both parts back by now, so they are removed again for the leave.
    info->raceStatusData.reset();
    info->fullEventData.reset();
    events().OnLeaveClick();
    h.Advance(0.2);
    EXPECT_EQ(Count(std::string("race/") + kCode + "/unsubscribe"), 1);
    EXPECT_FALSE(Waiting());

    // A code that is no event code never reaches the path.
    info->roadInfo->code = "../77/x";
    events().OnLeaveClick();
    h.Advance(0.2);
    // Goes by the end of the path in all requests, so a leave sent under a strange path would be
    // counted too. The one expected is the leave with the good code above.
    int leaves = 0;
    for (const auto& r : h.platform().http().Requests())
        leaves += r.Path().ends_with("/unsubscribe");
    EXPECT_EQ(leaves, 1);
}

TEST_F(EventDetailTest, TheOrganiserCancelsTheEvent) {
    json road = EventRoad();
    road["organizer_uuid"] = kUuid;
    Open(Info(road));
    Tap("DeleteButton");
    EXPECT_EQ(PopupMessage(), "Are you sure you want to cancel this event?");
    PressPopup("NO");
    // A DELETE would go to the same path as the opening's data request, so a single request shows
    // that NO sent nothing.
    EXPECT_TRUE(h.platform().http().RequestsTo("race/77").size() == 1u);

    // A request that never answers ends at its time-out; the page stays.
    deleteReply = TestHttp::Reply::Never();
    Tap("DeleteButton");
    PressPopup("YES");
    EXPECT_TRUE(Waiting());
    // The request gives up after 5 s, and only then may the wait screen go.
    h.Advance(5.5);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(CurrentPage(), "6-4");
    EXPECT_TRUE(h.Logged("the event was not cancelled: "));

    // A refusal in the envelope is no success either; the log says which.
    deleteReply = TestHttp::Reply{200, Envelope(403, "null")};
    Tap("DeleteButton");
    PressPopup("YES");
    h.Advance(0.2);
    EXPECT_EQ(CurrentPage(), "6-4");
    EXPECT_TRUE(h.Logged("the event was not cancelled: HTTP 200, status 403"));

    deleteReply = TestHttp::Reply{200, Envelope(200, "null")};
    // Set just before the last request, to show that the header carries the device's current
    // version.
    h.platform().device().appVersion = "7.3.1";
    Tap("DeleteButton");
    PressPopup("YES");
    h.Advance(0.2);
    std::vector<RecordedRequest> deletes;
    for (const auto& r : h.platform().http().Requests())
        if (r.Method() == "DELETE") deletes.push_back(r);
    // One that was never answered, one refused and one accepted; the first popup, closed with NO,
    // adds none.
    ASSERT_EQ(deletes.size(), 3u);
    EXPECT_EQ(deletes.back().Path(), "race/77");
    // The request carries the logged-in user's uuid and token in its headers.
    EXPECT_EQ(deletes.back().Header("uuid"), kUuid);
    EXPECT_EQ(deletes.back().Header("token"), kToken);
    EXPECT_EQ(deletes.back().Header("client-type"), "0");
    EXPECT_EQ(deletes.back().Header("client-version"), "7.3.1");
    EXPECT_EQ(deletes.back().request.timeoutSeconds, 5.0);
    // Only the accepted cancel leaves the page.
    EXPECT_EQ(CurrentPage(), "2-0");
    EXPECT_FALSE(Waiting());
}

TEST_F(EventDetailTest, SharingCopiesTheWebAppLink) {
    Open(Info(EventRoad()));
    Tap("Banner/ShareButton");
    const std::string link = std::string("https://web.nolvi.test/event?code=") + kCode;
    EXPECT_EQ(h.platform().clipboard().Text(), link);
    EXPECT_EQ(h.TextOf(std::string(kEventPopup) + "/Title"), "Notification!");
    EXPECT_EQ(PopupMessage(), "The link has been copied to the clipboard.\n " + link);
    PressPopup("OK");
    // The address is a setting.
    h.platform().settings().SetString(Cat6Manager::kWebAppUrlKey, "https://app.example.test/");
    // The address set above ends in a slash, and the link must still have just one before "event".
    Tap("Banner/ShareButton");
    EXPECT_EQ(h.platform().clipboard().Text(),
              std::string("https://app.example.test/event?code=") + kCode);
    PressPopup("OK");

    json road = EventRoad();
    // The event is upcoming and would otherwise offer the share button, as the first opening in
    // this test did.
    road["do_not_share"] = 1;
    Open(Info(road));
    EXPECT_FALSE(Shown("Banner/ShareButton"));
}

// The local start time stays 18:00 on both sides of the change to summer time.
TEST_F(EventDetailTest, StartsEitherSideOfTheClockChangeBothShowSixPm) {
    struct Case {
        std::int64_t startAt;
        const char* date;
    };
    // The two starts lie 82800 s apart, which is 23 hours, because the night between them loses
    // one. A fixed offset from UTC would show one of them an hour off.
    for (const Case& c : {Case{1774717200, "28/03/2026 18:00"},     // 17:00 UTC, CET
                          Case{1774800000, "29/03/2026 18:00"}}) {  // 16:00 UTC, CEST
        SCOPED_TRACE(c.date);
        status["start_at"] = c.startAt;
        // 1768478400 is the test clock's start, an hour before kStartAt, so the countdown agrees
        // with the start time.
        status["start_in"] = static_cast<int>(c.startAt - 1768478400);
        Open(Info(EventRoad()));
        const std::string time = Text("Time");
        // Only the last line is compared, since the countdown above it differs from case to case.
        EXPECT_TRUE(time.ends_with(std::string("\n") + c.date)) << time;
    }
}

}  // namespace
}  // namespace nolvi::testing
