#include <memory>
#include <string>
#include <vector>

#include "app/NolviUtils.h"
#include "backend/WebImage.h"
#include "home/ActivityBrowser.h"
#include "ride/WorkoutGraph.h"
#include "roads/EventListsFixture.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/KeptRowsList.h"

namespace nolvi::testing {
namespace {

using OptimizedScrollViews::ActivityBrowser::ActivityScroll;

class ActivityListTest : public EventListsTest {
protected:
    void SetUp() override {
        EventListsTest::SetUp();
        list_ = &ActivityScroll::Make(Host());
        h.StepFrames(1);
        list().openEventDetail = [this](std::shared_ptr<EventInfo> e,
                                        std::shared_ptr<APIDef::WorkoutInfo> w) {
            opened.push_back(e);
            openedWorkouts.push_back(w);
        };
    }
    ActivityScroll& list() { return *list_.Get(); }
    KeptRowsList& rows() { return *list().GetNode().GetComponent<KeptRowsList>(); }
    Node* Row(int i) { return rows().RowFor(i); }
    std::string At(int i, const std::string& part) { return TextAt(Row(i), part); }

    Ref<ActivityScroll> list_;
    std::vector<std::shared_ptr<EventInfo>> opened;
    std::vector<std::shared_ptr<APIDef::WorkoutInfo>> openedWorkouts;
};

// Road rows: the figures of one lap when laps is 0, the country, and the riders from the cache
// or from one request per road, kept in the road for the next set-up.
TEST_F(ActivityListTest, RoadRowsShowTheirFiguresAndCountTheirRidersOnce) {
    struct Case {
        const char* uuid;
        bool cached;
        const char* users;  // cached text, or the count the server gives
        int fresh;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"srv-1", true, "1", 0, "1 rider"},  {"srv-0", true, "0", 0, ""},
        {"srv-5", true, "5", 0, "5 riders"}, {"srv-a b&c", false, "", 0, "0 rider"},
        {"srv-3", false, "", 3, "3 riders"},
    };
    std::vector<std::shared_ptr<EventInfo>> rowsIn;
    for (const Case& c : cases) {
        auto road = Road(c.uuid, std::string("Road ") + c.uuid);
        road->gotUser = c.cached;
        road->users = c.users;
        if (!c.cached) riders[c.uuid] = c.fresh;
        rowsIn.push_back(RoadRow(road));
    }
    rowsIn[1]->roadInfo->laps = 3;
    rowsIn[2]->roadInfo->country = nullptr;
    host_->sizeDelta.y = 1600;  // every row in view
    list().Setup(rowsIn, 0);
    h.Advance(0.1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].uuid);
        EXPECT_EQ(At(int(i), "people"), cases[i].shown);
        EXPECT_EQ(At(int(i), "name"), std::string("Road ") + cases[i].uuid);
        EXPECT_EQ(At(int(i), "info"), "");
        EXPECT_EQ(At(int(i), "grade"), "3% Avg");
    }
    EXPECT_EQ(At(0, "distance"), "12.3 km");
    EXPECT_EQ(At(0, "elev"), "678 m");
    EXPECT_EQ(At(1, "distance"), "37.0 km");  // three laps
    EXPECT_EQ(At(1, "elev"), "2034 m");
    EXPECT_EQ(At(0, "Countryslot/country"), "France");
    EXPECT_EQ(Row(0)->Find("Image")->GetComponent<WebImage>()->prevUrl,
              "https://img.nolvi.test/srv-1.png");
    EXPECT_EQ(Row(0)->Find("Countryslot/Flag/Flag")->GetComponent<Image>()->sprite,
              "FlagIcons/flag_fr");
    EXPECT_TRUE(ShownAt(Row(0), "Countryslot/Flag/Flag"));
    EXPECT_FALSE(ShownAt(Row(2), "Countryslot/Flag/Flag"));
    // Only the two uncounted roads asked, the odd uuid percent-encoded.
    ASSERT_EQ(http().CountTo("user/active-core"), 2);
    EXPECT_EQ(
        http().RequestsTo("user/active-core")[0].request.url,
        std::string(kTestApi) + "user/active-core?server_uuid=srv-a%20b%26c&page=1&limit=1000");
    EXPECT_TRUE(rowsIn[3]->roadInfo->gotUser);
    EXPECT_EQ(rowsIn[4]->roadInfo->users, "3");

    // Built again from the same records, the counts come from the records (a cached 0 shows
    // nothing).
    list().Setup(rowsIn, 0);
    h.Advance(0.1);
    EXPECT_EQ(http().CountTo("user/active-core"), 2);
    EXPECT_EQ(At(4, "people"), "3 riders");
    EXPECT_EQ(At(3, "people"), "");
}

TEST_F(ActivityListTest, AFailedRiderCountIsLoggedAndLeavesTheTextEmpty) {
    list().Setup({RoadRow(Road("srv-unknown", "Lost"))}, 0);
    h.Advance(0.1);
    EXPECT_EQ(At(0, "people"), "");
    EXPECT_TRUE(h.Logged("ActivityScroll: rider count failed"));
}

// Event rows: the format badge by preset, kind and type, a challenge over all; the subscribers
// from the cache or from one request.
TEST_F(ActivityListTest, EventRowsShowTheirBadgeAndSubscribers) {
    struct Case {
        int preset, type;
        const char* eventType;
        bool workout;
        const char* badge;
    };
    const std::vector<Case> cases = {
        {1, 1, "challenge", false, "CH"},
        {0, 3, "", false, "GR"},
        {0, 3, "", true, "WGR"},
        {2, 3, "", true, "ELI"},
        {1, 3, "", false, "TT"},
        {0, 1, "", false, "RR"},
        {0, 5, "", false, ""},
    };
    std::vector<std::shared_ptr<EventInfo>> in;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto e = Event(int(i) + 10, "Event " + std::to_string(i), 3600);
        if (i == 1) e->country = nullptr;  // an event row's flag stays without a country
        e->params_preset = cases[i].preset;
        e->type = cases[i].type;
        e->event_type = cases[i].eventType;
        e->gotUser = true;
        e->users = "4";
        auto info = EventRow(e);
        if (cases[i].workout) info->workout = Workout(5, "W", 600);
        in.push_back(info);
    }
    host_->sizeDelta.y = 2200;
    list().Setup(in, 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(int(i), "type"), cases[i].badge);
        EXPECT_EQ(At(int(i), "people"), "4 riders");
    }
    EXPECT_EQ(At(0, "distance"), "12.3 km");
    EXPECT_EQ(Row(0)->Find("Countryslot/Flag/Flag")->GetComponent<Image>()->sprite,
              "FlagIcons/flag_fr");
    EXPECT_TRUE(ShownAt(Row(1), "Countryslot/Flag/Flag"));
    EXPECT_EQ(http().CountTo("race/*"), 0);
}

TEST_F(ActivityListTest, EventRowsCountTheirSubscribersOnceAndCacheTheCount) {
    struct Case {
        bool cached;
        const char* users;
        int fresh;
        const char* shown;
    };
    const std::vector<Case> cases = {{true, "1", 0, "1 rider"},  {true, "0", 0, "0 rider"},
                                     {true, "7", 0, "7 riders"}, {false, "", 1, "1 rider"},
                                     {false, "", 2, "2 riders"}, {false, "", -1, ""},
                                     {false, "", -2, "0 rider"}};
    std::vector<std::shared_ptr<EventInfo>> in;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto e = Event(int(i) + 20, "E", 3600);
        e->gotUser = cases[i].cached;
        e->users = cases[i].users;
        if (cases[i].fresh != -1) subscribers["race/" + std::to_string(i + 20)] = cases[i].fresh;
        in.push_back(EventRow(e));
    }
    host_->sizeDelta.y = 2000;
    list().Setup(in, 1);
    h.Advance(0.1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(int(i), "people"), cases[i].shown);
    }
    ASSERT_EQ(http().CountTo("race/*"), 4);
    EXPECT_EQ(http().RequestsTo("race/*")[0].request.url,
              std::string(kTestApi) + "race/23?results_limit=1");
    EXPECT_TRUE(in[4]->roadInfo->gotUser);
    EXPECT_EQ(in[4]->roadInfo->users, "2");
    EXPECT_FALSE(in[5]->roadInfo->gotUser);
    EXPECT_FALSE(h.Logged("ActivityScroll"));  // a missing subscriber count is not reported
}

// The start texts: a date and time while ahead, "In Progress" from the first tick after the
// start, "Finished - " and the short date once completed; a hidden list does not tick.
TEST_F(ActivityListTest, StartTextsFollowTheClockWhileTheListShows) {
    auto soon = EventRow(Event(1, "Soon", 3));
    auto later = EventRow(Event(2, "Later", 7200), 1, false);
    auto doneEvent = Event(3, "Done", -7200);
    doneEvent->event_status = 2;
    auto done = EventRow(doneEvent);
    auto bare = EventRow(Event(4, "No road", 10));
    bare->roadInfo = nullptr;
    host_->sizeDelta.y = 1300;
    list().Setup({soon, later, done, bare}, 1);
    const double start = double(soon->roadInfo->start_at);
    // Written on the first tick.
    EXPECT_EQ(At(0, "info"), "");
    h.Advance(1.05);
    EXPECT_EQ(At(0, "info"), NolviUtils::GetNiceDate(start));
    EXPECT_EQ(At(0, "time"), NolviUtils::GetHumanReadableTime(start));
    EXPECT_EQ(At(1, "info"), NolviUtils::GetHumanReadableDate(double(later->roadInfo->start_at)));
    EXPECT_EQ(At(1, "time"), "");
    EXPECT_EQ(At(2, "info"), "Finished - " + NolviUtils::GetShortDate(double(doneEvent->start_at)));
    EXPECT_EQ(At(3, "info"), "");
    h.Advance(1.0);
    EXPECT_EQ(At(0, "info"), NolviUtils::GetNiceDate(start));
    h.Advance(1.0);  // the start has come: the next tick says so
    EXPECT_EQ(At(0, "info"), "In Progress");
    EXPECT_EQ(At(0, "time"), NolviUtils::GetHumanReadableTime(start));

    // Hidden, the tick stops; shown again, the texts are written at once.
    auto again = EventRow(Event(5, "Again", 3));
    list().Setup({again}, 1);
    h.Advance(1.1);
    list().GetNode().SetActive(false);
    h.Advance(5);
    EXPECT_EQ(At(0, "info"), NolviUtils::GetNiceDate(double(again->roadInfo->start_at)));
    list().GetNode().SetActive(true);
    EXPECT_EQ(At(0, "info"), "In Progress");
}

TEST_F(ActivityListTest, RoadListsDoNotTick) {
    auto e = EventRow(Event(1, "Event shown as a road", 1), 0);
    list().Setup({e}, 0);
    h.Advance(3);
    EXPECT_EQ(At(0, "info"), "");
    list().GetNode().SetActive(false);
    list().GetNode().SetActive(true);
    h.Advance(1.5);
    EXPECT_EQ(At(0, "info"), "");
}

// Workout rows: the title and duration of the workout, IF and TSS when set, the delete button of
// an uploaded one and the TrainingPeaks mark.
TEST_F(ActivityListTest, WorkoutRowsShowTheWorkout) {
    struct Case {
        int duration, source;
        float ifs, tss;
        const char* shown;
    };
    const std::vector<Case> cases = {{5400, 1, 0.85f, 62, "01:30:00"},
                                     {90000, 0, 0, 0, "1 day"},
                                     {200000, 3, 1.4f, 0, "2 days"}};
    std::vector<std::shared_ptr<EventInfo>> in;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto w = Workout(int(i) + 100, "Workout " + std::to_string(i), cases[i].duration,
                         cases[i].source);
        w->ifs = cases[i].ifs;
        w->tss = cases[i].tss;
        in.push_back(WorkoutRow(w));
    }
    auto none = WorkoutRow(Workout(1, "", 60));
    none->workout = nullptr;  // a row without its workout shows nothing of one
    in.push_back(none);
    host_->sizeDelta.y = 1300;
    list().Setup(in, 2);
    EXPECT_EQ(At(3, "name"), "");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].duration);
        EXPECT_EQ(At(int(i), "name"), "Workout " + std::to_string(i));
        EXPECT_EQ(At(int(i), "info"), cases[i].shown);
        EXPECT_EQ(ShownAt(Row(int(i)), "DeleteBtn"), cases[i].source == 1);
        EXPECT_EQ(ShownAt(Row(int(i)), "tpIcon"), cases[i].source == 3);
        EXPECT_EQ(ShownAt(Row(int(i)), "IF"), cases[i].ifs != 0);
        EXPECT_EQ(ShownAt(Row(int(i)), "TSS"), cases[i].tss != 0);
        EXPECT_EQ(Row(int(i))->sizeDelta.y, 280);
    }
    EXPECT_EQ(At(0, "IF/IFTxt"), "1");
    EXPECT_EQ(At(0, "TSS/TssTxt"), "62");
    EXPECT_EQ(At(2, "IF/IFTxt"), "1");
    auto* graph = Row(0)->Find("WorkoutGraph")->GetComponent<WorkoutGraph>();
    EXPECT_EQ(graph->graphImagesList.size(), 4u);
    EXPECT_FALSE(graph->showValues);
    EXPECT_EQ(http().CountTo("workouts/*"), 0);
}

// A row whose workout is not loaded fetches it by its decimal id; the title and duration stay,
// the graph and details come; until then a tap does nothing. An id of another form asks
// nothing.
TEST_F(ActivityListTest, AWorkoutStillToFetchArrivesInItsRow) {
    auto empty = std::make_shared<APIDef::WorkoutInfo>();
    auto row = WorkoutRow(empty);
    row->roadInfo->workout_id = "321";
    auto bad = WorkoutRow(std::make_shared<APIDef::WorkoutInfo>());
    bad->roadInfo->workout_id = "../user/delete";
    workouts["workouts/321"] = WorkoutJson(321, "Fetched", 1800, 0.9f, 40);
    replyDelay = 1.0;
    std::vector<std::shared_ptr<APIDef::WorkoutInfo>> detail;
    list().openWorkoutDetail = [&](std::shared_ptr<APIDef::WorkoutInfo> w) { detail.push_back(w); };
    const std::size_t before = http().Requests().size();
    list().Setup({row, bad}, 2);
    h.Advance(0.1);
    EXPECT_EQ(http().Requests().size(), before + 1);  // the bad id asks nothing
    Tap(Row(0));
    EXPECT_TRUE(detail.empty());
    h.Advance(1.0);
    EXPECT_EQ(http().CountTo("workouts/*"), 1);
    EXPECT_EQ(http().RequestsTo("workouts/*")[0].Path(), "workouts/321");
    EXPECT_EQ(empty->id, 321);
    EXPECT_EQ(At(0, "name"), "");
    EXPECT_EQ(At(0, "TSS/TssTxt"), "40");
    EXPECT_EQ(Row(0)->Find("WorkoutGraph")->GetComponent<WorkoutGraph>()->graphImagesList.size(),
              2u);
    Tap(Row(0));
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0], empty);
    EXPECT_TRUE(h.Logged("not a workout id"));
}

TEST_F(ActivityListTest, AnUploadedWorkoutAsksBeforeItIsDeleted) {
    list().Setup({WorkoutRow(Workout(77, "Mine", 600, 1))}, 2);
    h.Press(Row(0)->Find("DeleteBtn"));
    h.Advance(0.1);
    ASSERT_TRUE(PageManager::instance->currentPopupName);
    EXPECT_EQ(PageManager::instance->alertMessageLabel->text,
              "Are you sure you want to delete this workout?");
    EXPECT_TRUE(h.IsShown("MobileAPP/CustomPopup/Buttons/Yes"));
    h.Press("MobileAPP/CustomPopup/Buttons/No");
    h.Advance(0.1);
    EXPECT_FALSE(PageManager::instance->currentPopupName);
    // "Yes" hands the id to the dashboard's browser and closes the question.
    h.Press(Row(0)->Find("DeleteBtn"));
    h.Advance(0.1);
    h.Press("MobileAPP/CustomPopup/Buttons/Yes");
    h.Advance(0.1);
    EXPECT_FALSE(PageManager::instance->currentPopupName);
}

// A tap goes where the record's kind says.
TEST_F(ActivityListTest, ATapRoutesByTheRecordsKind) {
    // A road server: the roads page with that road.
    http().Route(
        "GET", "roads/started",
        Ok(nlohmann::json::array(
            {{{"uuid", "srv-r"}, {"label", "Tapped road"}, {"name", "road_9"}, {"type", 0}}})));
    riders["srv-r"] = 0;
    list().Setup({RoadRow(Road("srv-r", "TAPPED ROAD"))}, 0);
    Tap(Row(0));
    h.Advance(0.5);
    EXPECT_EQ(CurrentPage(), "5-0");
    EXPECT_EQ(http().CountTo("roads/started"), 1);
    EXPECT_EQ(PageManager::instance->cat5Manager->nameLabel->text, "TAPPED ROAD");

    // A road for an organised event: the organise page.
    list().Setup({RoadRow(Road("", "For an event"), 4)}, 4);
    Tap(Row(0));
    EXPECT_EQ(CurrentPage(), "6-2");
    EXPECT_TRUE(opened.empty());

    // Events: only one with a race status or a status past upcoming opens.
    auto withStatus = EventRow(Event(1, "A", 100));
    auto signedUp = EventRow(Event(2, "B", 100), 1, false);
    signedUp->status = EventInfo::Status::signedup;
    auto plain = EventRow(Event(3, "C", 100), 1, false);
    list().Setup({withStatus, signedUp, plain}, 1);
    for (int i = 0; i < 3; ++i) Tap(Row(i));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], withStatus);
    EXPECT_EQ(opened[1], signedUp);
    EXPECT_EQ(openedWorkouts[0], nullptr);

    // A workout row in an event list opens once its workout is there, with it.
    opened.clear();
    openedWorkouts.clear();
    auto w = Workout(9, "W", 600);
    auto eventWithWorkout = EventRow(Event(4, "D", 100), 1);
    eventWithWorkout->workout = w;
    list().Setup({eventWithWorkout}, 1);
    Tap(Row(0));
    ASSERT_EQ(openedWorkouts.size(), 1u);
    EXPECT_EQ(openedWorkouts[0], w);
}

// Rows are made as they come into view and each keeps its record: scrolled away and back, and
// when a late reply arrives, a row shows the record it was made for.
TEST_F(ActivityListTest, EachRowKeepsItsOwnViewAndLateRepliesFindIt) {
    std::vector<std::shared_ptr<EventInfo>> in;
    for (int i = 0; i < 20; ++i) {
        const std::string uuid = "srv-" + std::to_string(i);
        riders[uuid] = i;
        in.push_back(RoadRow(Road(uuid, "Road " + std::to_string(i))));
    }
    replyDelay = 2.0;
    list().Setup(in, 0);
    h.StepFrames(1);
    EXPECT_EQ(rows().RowNodeCount(), 3u);  // 900 units of view, rows of 280 and 20 between
    EXPECT_FLOAT_EQ(list().NormalizedPosition(), 1);
    Node* first = Row(0);
    ScrollTo(list().GetNode(), 0);
    EXPECT_FLOAT_EQ(list().NormalizedPosition(), 0);
    EXPECT_EQ(At(19, "name"), "Road 19");
    EXPECT_EQ(Row(0), first);
    EXPECT_EQ(list().items.size(), rows().RowNodeCount());
    EXPECT_LT(rows().RowNodeCount(), 20u);
    h.Advance(2.5);
    EXPECT_EQ(At(0, "people"), "0 rider");
    EXPECT_EQ(At(19, "people"), "19 riders");
    EXPECT_EQ(At(18, "people"), "18 riders");
    ScrollTo(list().GetNode(), 0.5f);
    EXPECT_EQ(At(10, "name"), "Road 10");
    h.Advance(2.5);
    EXPECT_EQ(At(10, "people"), "10 riders");
    EXPECT_EQ(Row(0), first);
    EXPECT_EQ(At(1, "people"), "1 rider");

    // Three more rows at the end show exactly those records.
    for (int i = 0; i < 3; ++i) {
        riders["srv-x" + std::to_string(i)] = 0;
        list().AddEvent(RoadRow(Road("srv-x" + std::to_string(i), "Added " + std::to_string(i))));
    }
    ScrollTo(list().GetNode(), 0);
    EXPECT_EQ(list().parameters.eventsList.size(), 23u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(20 + i, "name"), "Added " + std::to_string(i));
    EXPECT_EQ(list().Data[22].index, 22);
}

// A reply that comes after the list was emptied writes nowhere, not into the next rows.
TEST_F(ActivityListTest, ARepliesForAClearedListTouchNoRow) {
    riders["srv-old"] = 5;
    replyDelay = 1.0;
    list().Setup({RoadRow(Road("srv-old", "Old"))}, 0);
    h.Advance(0.1);
    auto fresh = Road("srv-new", "New");
    fresh->gotUser = true;
    fresh->users = "0";
    list().Setup({RoadRow(fresh)}, 0);
    h.Advance(1.5);
    EXPECT_EQ(At(0, "name"), "New");
    EXPECT_EQ(At(0, "people"), "");
    EXPECT_EQ(rows().RowNodeCount(), 1u);

    // The same for a subscriber count: the record keeps it, no row shows it.
    auto event = Event(31, "Old event", 3600);
    subscribers["race/31"] = 6;
    list().Setup({EventRow(event)}, 1);
    h.Advance(0.1);
    list().Setup({RoadRow(fresh)}, 0);
    h.Advance(1.5);
    EXPECT_EQ(event->users, "6");
    EXPECT_EQ(At(0, "people"), "");
}

// Set up with the very list it shows, the list keeps its rows; set up while hidden, it stays
// empty until set up again while shown.
TEST_F(ActivityListTest, SetupWithItsOwnListKeepsItAndAHiddenListStaysEmpty) {
    auto a = RoadRow(Road("srv-a", "A")), b = RoadRow(Road("srv-b", "B"));
    a->roadInfo->gotUser = b->roadInfo->gotUser = true;
    list().Setup({nullptr, a, b}, 3);  // an empty record makes an empty row
    h.StepFrames(1);
    list().Setup({a, b}, 3);
    list().Setup(list().parameters.eventsList, 3);
    h.StepFrames(1);
    ASSERT_EQ(list().parameters.eventsList.size(), 2u);
    EXPECT_EQ(At(1, "name"), "B");
    EXPECT_EQ(list()._type, 3);

    list().GetNode().SetActive(false);
    list().Setup({a}, 0);
    EXPECT_TRUE(list().parameters.eventsList.empty());
    EXPECT_TRUE(list().Data.empty());
    list().GetNode().SetActive(true);
    h.StepFrames(1);
    EXPECT_EQ(rows().RowNodeCount(), 0u);
    list().Clear();
    EXPECT_TRUE(list().items.empty());
}

}  // namespace
}  // namespace nolvi::testing
