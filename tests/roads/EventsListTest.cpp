/*
 * Checks the behaviour of the events page's list, the results and sign-up lists, the featured tile
 * and the event record they share. The tests drive the lists through Setup, Clear and hiding or
 * showing their node, then read the texts, colours and sizes of the made rows. Time passes only
 * through the harness, so countdowns and delayed replies can be checked to the second. Requests
 * are answered by the fixture's fake server, with the workouts map and replyDelay deciding what
 * comes back and when. The last test needs none of this, as it calls a static function.
 */
#include <memory>
#include <string>
#include <vector>

#include "app/NolviUtils.h"
#include "backend/WebImage.h"
#include "platform/ui/RecyclingList.h"
#include "ride/WorkoutGraph.h"
#include "roads/EventListsFixture.h"
#include "roads_events/EventsScroll.h"
#include "roads_events/KeptRowsList.h"

namespace nolvi::testing {
namespace {

using OptimizedScrollViews::Events::EventsScroll;
using OptimizedScrollViews::Events::SignedUsersScroll;
using OptimizedScrollViews::Results::ResultsScroll;

// Holds one events list and a log of what it opens. The callback adds to both logs at once, so the
// same index in opened and openedWorkouts belongs to the same tap.
class EventsListTest : public EventListsTest {
protected:
    void SetUp() override {
        EventListsTest::SetUp();
        list_ = &EventsScroll::Make(Host());
        h.StepFrames(1);
        list().openEventDetail = [this](std::shared_ptr<EventInfo> e,
                                        std::shared_ptr<APIDef::WorkoutInfo> w) {
            opened.push_back(e);
            openedWorkouts.push_back(w);
        };
    }
    EventsScroll& list() { return *list_.Get(); }
    // The rows component sits on the same node as the list. Its row index is the position in the
    // vector given to Setup, and empty records count too.
    KeptRowsList& rows() { return *list().GetNode().GetComponent<KeptRowsList>(); }
    Node* Row(int i) { return rows().RowFor(i); }
    std::string At(int i, const std::string& part) { return TextAt(Row(i), part); }
    // The events page's rows: activity kind 0, the list's status, a race status.
    std::shared_ptr<EventInfo> PageRow(int id, const std::string& label, int startIn) {
        return EventRow(Event(id, label, startIn), 0);
    }
    // The expected text of a row still to start: the time left changes with the countdown, while
    // the date below comes from the fixed start. The date goes through the app's own formatter, so
    // the check does not depend on the zone the test runs in.
    static std::string Starts(const std::string& in, std::int64_t at) {
        return "Starts in " + in + "\n" + NolviUtils::GetHumanReadableDate(double(at));
    }

    Ref<EventsScroll> list_;
    std::vector<std::shared_ptr<EventInfo>> opened;
    std::vector<std::shared_ptr<APIDef::WorkoutInfo>> openedWorkouts;
};

// A row shows the event's name, organiser with flag, banner and format icon; its start text
// counts down with the race status, or gives the date alone without one.
TEST_F(EventsListTest, RowsShowTheEventAndItsStart) {
    struct Case {
        int preset;
        bool tt, eli;
    };
    // Only preset 1 brings the TT icon and only preset 2 the ELI icon; 0 and 3, on either side of
    // them, must show neither.
    const std::vector<Case> presets = {
        {0, false, false}, {1, true, false}, {2, false, true}, {3, false, false}};
    std::vector<std::shared_ptr<EventInfo>> in;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        auto row = PageRow(int(i) + 1, "Event " + std::to_string(i), 3725);
        row->roadInfo->params_preset = presets[i].preset;
        in.push_back(row);
    }
    in[1]->raceStatusData = nullptr;  // no race status: the date alone
    // One event is used for two finished rows, with and without a race status, so that their texts
    // can be compared directly.
    auto finishedEvent = Event(9, "Over", -600);
    auto finished = EventRow(finishedEvent, 0);
    finished->status = EventInfo::Status::completed;
    auto running = PageRow(10, "Running", -60);
    // The last argument, false, makes the row without a race status. Finished and running rows
    // must then read the same as those that have one.
    auto finishedBare = EventRow(finishedEvent, 0, false);
    finishedBare->status = EventInfo::Status::completed;
    auto runningBare = EventRow(Event(11, "Running", -60), 0, false);
    in.push_back(finished);
    in.push_back(running);
    in.push_back(finishedBare);
    in.push_back(runningBare);
    in.push_back(nullptr);  // an empty record makes an empty row
    // This record has a name and nothing else, so the row must show the name and leave the start
    // text empty.
    auto noRoad = std::make_shared<EventInfo>();
    noRoad->name = "Road still to come";
    in.push_back(noRoad);
    // Ten rows of 280 with gaps of 20 need 2980 units, so this height holds them all at once and
    // each can be read without scrolling.
    host_->sizeDelta.y = 3200;
    list().Setup(in);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(presets[i].preset);
        EXPECT_EQ(ShownAt(Row(int(i)), "TT"), presets[i].tt);
        EXPECT_EQ(ShownAt(Row(int(i)), "ELI"), presets[i].eli);
        EXPECT_EQ(At(int(i), "name"), "Event " + std::to_string(i));
        EXPECT_EQ(Row(int(i))->sizeDelta.y, 280);
    }
    EXPECT_EQ(At(0, "UserSlot/OwnerName"), "Ana Organiser");
    EXPECT_EQ(Row(0)->Find("UserSlot/Flag/Flag")->GetComponent<Image>()->sprite,
              "FlagIcons/flag_es");
    EXPECT_EQ(Row(0)->Find("mask/Image")->GetComponent<WebImage>()->prevUrl,
              "https://img.nolvi.test/.png");
    // No time has passed since Setup, so the full 3725 s are left: 1 h, 2 min and 5 s.
    EXPECT_EQ(At(0, "info"), Starts("01:02:05", in[0]->roadInfo->start_at));
    EXPECT_EQ(At(1, "info"), NolviUtils::GetHumanReadableDate(double(in[1]->roadInfo->start_at)));
    // Row 4 is over because of its completed status, not because its start is past: row 5 also
    // started earlier, lacks that status and reads "In Progress".
    EXPECT_EQ(At(4, "info"), "This event has finished.\n" +
                                 NolviUtils::GetHumanReadableDate(double(finishedEvent->start_at)));
    EXPECT_EQ(At(5, "info"), "In Progress");
    EXPECT_EQ(At(6, "info"), At(4, "info"));
    EXPECT_EQ(At(7, "info"), "In Progress");
    EXPECT_EQ(At(8, "name"), "");
    EXPECT_EQ(At(9, "name"), "Road still to come");
    EXPECT_EQ(At(9, "info"), "");
    h.Advance(1.1);  // the countdown passes over the empty rows
    EXPECT_EQ(At(5, "info"), "In Progress");
    EXPECT_EQ(At(9, "info"), "");
}

// The countdown goes down each second; hidden for 10.6 s it shows 10 s less at once, and then
// keeps counting.
TEST_F(EventsListTest, TheCountdownRunsAndCatchesUpAfterTheListWasHidden) {
    auto row = PageRow(1, "Countdown", 3600);
    auto other = PageRow(2, "Other", 7200);
    list().Setup({row, other});
    // Kept from the start because the date line must stay the same while start_in goes down.
    const auto at = row->roadInfo->start_at;
    // A little over a second makes exactly one step. With the 2.0 s that follow, 3.02 s have
    // passed and three steps are made: 3600 becomes 3597.
    h.Advance(1.02);
    EXPECT_EQ(row->raceStatusData->start_in, 3599);
    EXPECT_EQ(At(0, "info"), Starts("00:59:59", at));
    h.Advance(2.0);
    EXPECT_EQ(At(0, "info"), Starts("00:59:57", at));

    list().GetNode().SetActive(false);
    h.Advance(10.6);
    // A hidden list leaves the records alone, so the value still stands where it was when the list
    // was hidden.
    EXPECT_EQ(row->raceStatusData->start_in, 3597);
    list().GetNode().SetActive(true);
    // Read straight after showing the list, with no frame between, so the catch-up has to happen
    // on activation itself. Only whole seconds are taken off: 10.6 s hidden turn 3597 into 3587.
    EXPECT_EQ(row->raceStatusData->start_in, 3587);
    // Each row is caught up, not just the first: 7200 less 3 counted and 10 hidden seconds is
    // 7187.
    EXPECT_EQ(other->raceStatusData->start_in, 7187);
    EXPECT_EQ(At(0, "info"), Starts("00:59:47", at));
    h.Advance(1.0);
    EXPECT_EQ(At(0, "info"), Starts("00:59:46", at));

    // A cleared list stops counting.
    list().Clear();
    h.Advance(3);
    // The test still holds the record after Clear, so a countdown that kept running would show
    // here as 3583.
    EXPECT_EQ(row->raceStatusData->start_in, 3586);
}

// An event with a workout has a taller row with the workout's graph; it opens only once its
// workout has come, and then with it. The workout is asked for once per set-up.
TEST_F(EventsListTest, AWorkoutRowFetchesItsWorkoutAndOpensWithIt) {
    auto row = PageRow(1, "Group ride", 3600);
    row->roadInfo->type = 3;
    row->roadInfo->workout_id = "55";
    auto plain = PageRow(2, "Race", 3600);
    // This row has no race status, and so must not open when tapped, although it has no workout to
    // wait for either.
    auto notYet = EventRow(Event(3, "Not an event yet", 3600), 0, false);
    workouts["workouts/55"] = WorkoutJson(55, "Tempo", 2400, 0.8f, 50);
    // The delay opens a gap in which the row is there but its workout is not, which is what the
    // first tap needs.
    replyDelay = 1.0;
    host_->sizeDelta.y = 1200;
    list().Setup({row, plain, notYet});
    h.Advance(0.1);
    EXPECT_EQ(Row(0)->sizeDelta.y, 500);
    // The second row starts below the taller first one: 500 plus a gap of 20. Rows of different
    // heights therefore have to be placed by adding up, not by index times height.
    EXPECT_EQ(Row(1)->anchoredPosition.y, 520);
    EXPECT_EQ(Row(1)->sizeDelta.y, 280);
    Tap(Row(0));
    EXPECT_TRUE(opened.empty());
    // Together with the 0.1 s above this is 1.1 s, just past the reply's delay.
    h.Advance(1.0);
    ASSERT_EQ(http().CountTo("workouts/*"), 1);
    EXPECT_EQ(list().parameters.Workouts[0]->id, 55);
    const auto* graph = Row(0)->Find("WorkoutGraph")->GetComponent<WorkoutGraph>();
    EXPECT_EQ(graph->graphImagesList.size(), 2u);
    EXPECT_FALSE(graph->showValues);
    Tap(Row(0));
    Tap(Row(1));
    Tap(Row(2));
    // Three taps give two openings, since the row without a race status stays shut.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], row);
    // The callback gets the very record the list keeps for that row, not another copy of the
    // workout.
    EXPECT_EQ(openedWorkouts[0], list().parameters.Workouts[0]);
    EXPECT_EQ(opened[1], plain);
    // A row without a workout opens at once and passes null, so the receiver must accept that.
    EXPECT_EQ(openedWorkouts[1], nullptr);
}

// A workout that arrives after the list was set up again lands in its record, in no row.
TEST_F(EventsListTest, ALateWorkoutTouchesNoRowOfTheNextList) {
    auto row = PageRow(1, "Group ride", 3600);
    row->roadInfo->workout_id = "55";
    workouts["workouts/55"] = WorkoutJson(55, "Tempo", 2400, 0.8f, 50);
    replyDelay = 1.0;
    list().Setup({row});
    h.Advance(0.1);
    // Held across the next Setup, because the list replaces its records while the first request is
    // still out.
    auto first = list().parameters.Workouts[0];
    auto next = PageRow(2, "Next", 3600);
    next->roadInfo->workout_id = "66";
    list().Setup({next});
    // Long enough for both replies, so the late one has landed by the time the rows are checked.
    h.Advance(1.5);
    EXPECT_EQ(first->id, 55);
    EXPECT_EQ(list().parameters.Workouts[0]->id, 0);  // "workouts/66" fails
    // The new row 0 stands where the old one stood. An empty graph shows that workout 55 was not
    // drawn into it by index.
    EXPECT_EQ(Row(0)->Find("WorkoutGraph")->GetComponent<WorkoutGraph>()->graphImagesList.size(),
              0u);
    // The failed fetch leaves the row without its workout, so it stays shut just as it does while
    // waiting.
    Tap(Row(0));
    EXPECT_TRUE(opened.empty());
}

TEST_F(EventsListTest, SetupWithItsOwnListKeepsItAndAHiddenListStaysEmpty) {
    list().Setup({PageRow(1, "A", 100), PageRow(2, "B", 100)});
    // The argument is the list's own vector. If Setup emptied its member before it had taken the
    // entries over, it would wipe its input and lose both rows.
    list().Setup(list().parameters.eventsList);
    h.StepFrames(1);
    ASSERT_EQ(list().Data.size(), 2u);
    EXPECT_EQ(At(1, "name"), "B");

    list().GetNode().SetActive(false);
    // A Setup on a hidden list is ignored, and hiding has already dropped A and B. Showing the
    // list again therefore brings back neither the old rows nor C; a new Setup is needed.
    list().Setup({PageRow(3, "C", 100)});
    list().GetNode().SetActive(true);
    h.StepFrames(1);
    EXPECT_TRUE(list().parameters.eventsList.empty());
    EXPECT_EQ(rows().RowNodeCount(), 0u);
}

// --- Results and sign-ups ------------------------------------------------------------------------

class PeopleListsTest : public EventListsTest {
protected:
    static std::shared_ptr<APIDef::EventResult> Result(const std::string& uuid,
                                                       const std::string& name, int ms, float wpk) {
        auto r = std::make_shared<APIDef::EventResult>();
        r->time = ms;
        r->avg_wpk = wpk;
        r->user = std::make_shared<APIDef::EventResult::EventUserInfo>();
        r->user->uuid = uuid;
        r->user->short_name = name;
        r->user->country = std::make_shared<APIDef::CountriesData>();
        r->user->country->code1 = "de";
        return r;
    }
    // Gives count results one second apart, from one hour on. The test user sits at index mine; -1
    // matches no index and leaves the user out.
    static std::vector<std::shared_ptr<APIDef::EventResult>> Field(int count, int mine) {
        std::vector<std::shared_ptr<APIDef::EventResult>> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Result(i == mine ? kUuid : "r" + std::to_string(i),
                                 "Rider " + std::to_string(i), 3600000 + i * 1000, 3.0f));
        return out;
    }
    static std::shared_ptr<LoginManager::UserInfo> Rider(const std::string& uuid) {
        auto u = std::make_shared<LoginManager::UserInfo>();
        u->uuid = uuid;
        u->short_name = "Rider " + uuid;
        u->country = std::make_shared<APIDef::CountriesData>();
        u->country->code1 = "it";
        return u;
    }
    // Returns the uuids of the riders shown, not their names, in the order of the list.
    static std::vector<std::string> Names(const SignedUsersScroll& s) {
        std::vector<std::string> out;
        for (const auto& u : s.Shown()) out.push_back(u->uuid);
        return out;
    }
    // Reads the made rows, so it shows whether the nodes follow the list's data. It asks for every
    // index and suits only lists short enough to have all their rows made.
    static std::vector<std::string> RowNames(RecyclingList& l) {
        std::vector<std::string> out;
        for (int i = 0; i < l.Count(); ++i) out.push_back(TextAt(l.RowFor(i), "Panel/Panel/name"));
        return out;
    }
};

TEST_F(PeopleListsTest, ResultRowsShowPlaceRiderTimeAndWkgWithTheOwnRowHighlighted) {
    auto& results = ResultsScroll::Make(Host());
    h.StepFrames(1);
    // The places come from the order given, not from the times: Ada is first with 17 hours while
    // Me is second with one.
    results.Setup({Result("r1", "Ada", 62345678, 4.26f), Result(kUuid, "Me", 3725004, 3.04f),
                   Result("r3", "Long", 90061001, 2.0f), Result("r4", "Hour", 3600000, 2.5f)},
                  0);
    h.StepFrames(1);
    RecyclingList& l = *results.List();
    struct Row {
        const char *position, *name, *time, *wkg;
    };
    // 62345678 ms is 17 h, 19 min and 5.678 s. 90061001 ms is 25 h, 1 min and 1.001 s, and shows
    // as 01:01:01.001 because full days are dropped. The ratio is rounded to one decimal, 4.26 to
    // 4.3 and 3.04 to 3.0.
    const Row expected[] = {{"1", "Ada", "17:19:05.678", "4.3"},
                            {"2", "Me", "01:02:05.004", "3.0"},
                            {"3", "Long", "01:01:01.001", "2.0"},
                            {"4", "Hour", "01:00:00.000", "2.5"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Node* row = l.RowFor(i);
        EXPECT_EQ(TextAt(row, "Panel/position"), expected[i].position);
        EXPECT_EQ(TextAt(row, "Panel/Panel/name"), expected[i].name);
        EXPECT_EQ(TextAt(row, "Panel/Panel/time"), expected[i].time);
        EXPECT_EQ(TextAt(row, "Panel/Panel/wkg"), expected[i].wkg);
        const bool mine = i == 1;
        // Fill and texts have to change together, and the plain rows are checked as well, so a
        // highlight that spreads to another row is noticed.
        EXPECT_EQ(row->Find("bg")->GetComponent<Image>()->color,
                  mine ? ResultsScroll::selectedBgColor : ResultsScroll::defaultBgColor);
        for (const char* part :
             {"Panel/position", "Panel/Panel/name", "Panel/Panel/time", "Panel/Panel/wkg"})
            EXPECT_EQ(row->Find(part)->GetComponent<Text>()->color,
                      mine ? ResultsScroll::selectedTxtColor : ResultsScroll::defaultTxtColor);
        EXPECT_EQ(row->Find("Panel/Panel/flag")->GetComponent<Image>()->sprite,
                  "FlagIcons/flag_de");
    }

    // Results without times.
    results.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_TRUE(results.RidersList.empty());
    // With 1 as the second argument the time stays empty although the result has one; place and
    // ratio are shown as before.
    results.Setup({Result("r1", "Ada", 62345678, 4.26f)}, 1);
    h.StepFrames(1);
    EXPECT_EQ(TextAt(l.RowFor(0), "Panel/Panel/time"), "");
    EXPECT_EQ(TextAt(l.RowFor(0), "Panel/Panel/wkg"), "4.3");
    EXPECT_EQ(TextAt(l.RowFor(0), "Panel/position"), "1");
}

// With the user 150th of 200 the list opens with that row at mid-height; without the user, at
// the top. A shorter list set up over a longer one reads only its own results.
TEST_F(PeopleListsTest, ResultsOpenAtTheOwnRowAndNeverReadPastTheirResults) {
    host_->sizeDelta.y = 1200;
    auto& results = ResultsScroll::Make(Host());
    h.StepFrames(1);
    // Index 149 is place 150, as places count from 1.
    results.Setup(Field(200, 149), 0);
    h.StepFrames(2);
    RecyclingList& l = *results.List();
    EXPECT_EQ(l.IndexAt(0.5f), 149);
    Node* mine = l.RowFor(149);
    ASSERT_NE(mine, nullptr);
    const Rect view = l.Scroll()->ViewRect();
    // It is the row's top edge that lies at half height, not its middle.
    EXPECT_NEAR(mine->WorldRect().y, view.y + view.h / 2, 1.0);
    EXPECT_EQ(TextAt(mine, "Panel/position"), "150");

    // The list was scrolled far down for the own row. Without one it has to go back to the top,
    // not keep the old position.
    results.Setup(Field(200, -1), 0);
    h.StepFrames(2);
    EXPECT_EQ(l.IndexAt(0), 0);

    // Going from 200 results to 3 leaves more old rows than new data, so the count has to shrink
    // with the results before a row reads them.
    results.Setup(Field(3, -1), 0);
    h.StepFrames(2);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(results.RidersList.size(), 3u);
    EXPECT_EQ(TextAt(l.RowFor(2), "Panel/Panel/name"), "Rider 2");
}

// A results list set up while its tab was never shown opens at the own row once it shows.
TEST_F(PeopleListsTest, ResultsSetUpWhileHiddenOpenAtTheOwnRowWhenShown) {
    host_->sizeDelta.y = 1200;
    Host().SetActive(false);
    auto& results = ResultsScroll::Make(Host());
    h.StepFrames(1);
    // The list cannot scroll to the row yet, so the position has to be kept and applied once the
    // host is shown.
    results.Setup(Field(200, 149), 0);
    h.StepFrames(1);
    Host().SetActive(true);
    h.StepFrames(2);
    EXPECT_EQ(results.List()->IndexAt(0.5f), 149);
}

// Sign-ups reconcile: riders who stay keep their rows and order, new ones come at the end,
// those who left go.
TEST_F(PeopleListsTest, SignUpsKeepTheRidersWhoStay) {
    auto& signups = SignedUsersScroll::Make(Host());
    h.StepFrames(1);
    RecyclingList& l = *signups.List();
    signups.Setup({Rider("A"), Rider("B"), Rider("C")});
    h.StepFrames(1);
    EXPECT_EQ(Names(signups), (std::vector<std::string>{"A", "B", "C"}));
    const auto a = signups.Shown()[0];
    // Rider("A") is a new object with a known uuid. The list keeps its earlier entry for it, which
    // the pointer kept in a shows.
    signups.Setup({Rider("A"), Rider("C"), Rider("D")});
    h.StepFrames(1);
    EXPECT_EQ(Names(signups), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(signups.Shown()[0], a);  // A's entry stays
    EXPECT_EQ(RowNames(l), (std::vector<std::string>{"Rider A", "Rider C", "Rider D"}));
    // The same riders in another order change nothing: the shown order is that of arrival, not
    // that of the input.
    signups.Setup({Rider("D"), Rider("A"), Rider("C")});
    EXPECT_EQ(Names(signups), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(l.RowFor(2)->Find("Panel/Panel/flag")->GetComponent<Image>()->sprite,
              "FlagIcons/flag_it");
    // The old riders all go, and the one left is the test user, whose name takes the selected
    // colour.
    signups.Setup({Rider(kUuid)});
    h.StepFrames(1);
    EXPECT_EQ(Names(signups), (std::vector<std::string>{kUuid}));
    EXPECT_EQ(l.RowFor(0)->Find("Panel/Panel/name")->GetComponent<Text>()->color,
              SignedUsersScroll::selectedTxtColor);
    // A rider who left and signs up again comes back, at the end.
    signups.Setup({Rider("A"), Rider("C")});
    // D was dropped two set-ups ago, so it counts as new: it stands before C in the input but
    // comes after it in the list.
    signups.Setup({Rider("A"), Rider("D"), Rider("C")});
    EXPECT_EQ(Names(signups), (std::vector<std::string>{"A", "C", "D"}));
    signups.Setup({});
    EXPECT_TRUE(signups.Shown().empty());
    EXPECT_EQ(l.Count(), 0);

    // Hidden, the list forgets its riders and takes none.
    signups.Setup({Rider("A")});
    signups.GetNode().SetActive(false);
    // Hiding clears the riders at once, without waiting for a frame.
    EXPECT_TRUE(signups.Shown().empty());
    EXPECT_EQ(l.Count(), 0);
    signups.Setup({Rider("B")});
    EXPECT_TRUE(signups.Shown().empty());
    signups.GetNode().SetActive(true);
    // The list has to be active again before Setup, or this rider would be turned away like B.
    signups.Setup({Rider("A")});
    EXPECT_EQ(Names(signups), (std::vector<std::string>{"A"}));
}

// --- Featured tile -------------------------------------------------------------------------------

TEST_F(EventListsTest, AFeaturedTileShowsItsEventInTheDevicesZoneAndOpensIt) {
    // Set before the tile gets its event, since the date text is formatted in this zone.
    ASSERT_TRUE(h.platform().clock().SetTimeZone("Europe/Berlin"));
    auto& tile = FeaturedMenuItem::Make(Host());
    std::vector<std::shared_ptr<EventInfo>> opened;
    tile.openEventDetail = [&](std::shared_ptr<EventInfo> e) { opened.push_back(e); };
    h.Press(&tile.GetNode());
    EXPECT_TRUE(opened.empty());  // no event yet

    auto event = Event(4, "Winter Classic", 3600);
    event->start_at = 1768496400;  // 2026-01-15 17:00 UTC, 18:00 in Berlin
    auto info = EventRow(event, 0);
    // The record's name now differs from the event's label, so the check tells which of the two is
    // shown and that its case is kept.
    info->name = "Winter Classic mixed Case";
    tile.Set(info);
    EXPECT_EQ(tile.nameLabel->text, "Winter Classic mixed Case");
    EXPECT_EQ(tile.dateLabel->text, "15/01/2026 18:00");
    EXPECT_EQ(tile.webImage->prevUrl, "https://img.nolvi.test/.png");
    h.Press(&tile.GetNode());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], info);

    // The date needs both a race status and road data. This tile lacks the first and then the
    // second, and in either case the date stays empty while the name is still shown.
    auto& bare = FeaturedMenuItem::Make(Host());
    auto noStatus = EventRow(Event(5, "No status", 100), 0, false);
    bare.Set(noStatus);
    EXPECT_EQ(bare.dateLabel->text, "");
    auto noRoad = std::make_shared<EventInfo>();
    noRoad->name = "No road";
    noRoad->raceStatusData = std::make_shared<APIDef::RaceStatusData>();
    bare.Set(noRoad);
    EXPECT_EQ(bare.nameLabel->text, "No road");
    EXPECT_EQ(bare.dateLabel->text, "");
}

// --- The shared record's fetches -----------------------------------------------------------------

TEST_F(EventListsTest, TheRecordsFetchesKeepOrEmptyWhatTheyHeld) {
    // The route below captures this by reference, so changing it later turns the same route into a
    // failing one.
    int status = 200;
    http().Route("GET", "race/*", [&](const HttpRequest& r) {
        // The failure is in the body: the HTTP reply is still 200, and only the status inside the
        // envelope says otherwise.
        if (status != 200) return TestHttp::Reply{200, Envelope(status, "null")};
        // One pattern matches both requests, so the end of the path tells the status request from
        // the one for the event data.
        if (RecordedRequest{r, 0}.Path().ends_with("/status"))
            return Ok({{"server_uuid", "srv-9"}, {"start_in", 30}});
        return Ok({{"subscribers", {{{"uuid", "a"}}}}, {"results_type", 1}});
    });
    // Id 0 is a valid event here and must lead to race/0. The record starts without a race status,
    // so a status found later came from the fetch.
    auto info = EventRow(Event(0, "Race zero", 30), 1, false);
    std::vector<std::shared_ptr<APIDef::RaceStatusData>> statuses;
    std::vector<std::shared_ptr<APIDef::FullEventData>> datas;
    info->GetRaceStatus([&](auto s) { statuses.push_back(s); });
    info->GetEventData([&](auto d) { datas.push_back(d); });
    h.Advance(0.1);
    ASSERT_EQ(http().CountTo("race/*"), 2);
    EXPECT_EQ(http().RequestsTo("race/*")[0].Path(), "race/0/status");
    EXPECT_EQ(http().RequestsTo("race/*")[1].request.url,
              std::string(kTestApi) + "race/0?results_limit=200&subscribers_limit=200");
    ASSERT_TRUE(info->raceStatusData);
    EXPECT_EQ(info->raceStatusData->server_uuid, "srv-9");
    ASSERT_TRUE(info->fullEventData);
    EXPECT_EQ(info->fullEventData->results_type, 1);
    ASSERT_EQ(statuses.size(), 1u);
    // The callback receives the same object the record now holds, so both see the same data.
    EXPECT_EQ(statuses[0], info->raceStatusData);
    ASSERT_EQ(datas.size(), 1u);
    EXPECT_EQ(datas[0], info->fullEventData);

    // Failures: the status is emptied, the event data kept; both callbacks get nothing.
    status = 500;
    // The pointer is kept so that the check can tell the old data from a new, equal object.
    const auto kept = info->fullEventData;
    info->GetRaceStatus([&](auto s) { statuses.push_back(s); });
    info->GetEventData([&](auto d) { datas.push_back(d); });
    // The callback is optional. This call also fails, and adds nothing to statuses, which
    // therefore ends at 2.
    info->GetRaceStatus();  // no callback
    h.Advance(0.1);
    EXPECT_EQ(info->raceStatusData, nullptr);
    EXPECT_EQ(info->fullEventData, kept);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1], nullptr);
    ASSERT_EQ(datas.size(), 2u);
    EXPECT_EQ(datas[1], nullptr);
}

TEST_F(EventListsTest, AWorkoutRecordAsksNothingAndAnswersOnceAtOnce) {
    auto info = WorkoutRow(Workout(3, "W", 600));
    info->roadInfo->type = 2;
    int calls = 0;
    bool empty = true;
    info->GetRaceStatus([&](auto s) {
        ++calls;
        empty = empty && !s;
    });
    info->GetEventData([&](auto d) {
        ++calls;
        empty = empty && !d;
    });
    // No time has passed yet, so both callbacks must have run inside the calls themselves.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(empty);
    ASSERT_TRUE(info->raceStatusData);  // untouched
    // Time moves on to show that no second answer and no request follows later.
    h.Advance(0.5);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(http().CountTo("race/*"), 0);
}

TEST(EventInfoWorkoutPath, OnlyADecimalIdMakesAPath) {
    struct Case {
        const char* id;
        std::optional<std::string> path;
    };
    // The longest id accepted here has 18 digits, which always fits a signed 64-bit number; the
    // one with 19 is refused. Signs, letters, slashes and question marks are refused too, so an id
    // cannot change the path or add a query.
    const std::vector<Case> cases = {{"123", "workouts/123"},
                                     {"0", "workouts/0"},
                                     {"123456789012345678", "workouts/123456789012345678"},
                                     {"1234567890123456789", std::nullopt},
                                     {"", std::nullopt},
                                     {"12a", std::nullopt},
                                     {"-5", std::nullopt},
                                     {"../1", std::nullopt},
                                     {"1?x=2", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(EventInfo::WorkoutPath(c.id), c.path) << c.id;
}

}  // namespace
}  // namespace nolvi::testing
