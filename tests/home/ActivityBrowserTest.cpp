#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SidePanel.h"
#include "backend/APIManager.h"
#include "backend/records/EventRecords.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "home/BrowserFixture.h"
#include "roads_events/Cat6Manager.h"

namespace nolvi::testing {
namespace {

using Names = std::vector<std::string>;
using Offsets_ = std::vector<std::string>;

// The dashboard opens on the roads tab, longest road first; each press of a key flips it.
TEST_F(BrowserTest, TheRoadsTabOpensLongestFirstAndEachKeyPressFlipsItsOrder) {
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1);
    EXPECT_EQ(browser().currentView, 0);
    EXPECT_TRUE(Selected(browser().catButtons[0]));
    EXPECT_TRUE(Selected(browser().roadsortbuttons[0]));
    EXPECT_TRUE(Shown("RoadFilters"));
    EXPECT_FALSE(Shown("EventFilters"));
    // The event's server is no road to ride freely.
    EXPECT_EQ(RowNames(), (Names{"LONG ROAD", "MIDDLE ROAD", "SHORT ROAD"}));
    for (const auto& row : Rows()) EXPECT_EQ(row->activityType, 0);
    // Each road row asks once for its server's riders.
    EXPECT_EQ(PeopleOf("MIDDLE ROAD"), "4 riders");
    EXPECT_EQ(PeopleOf("SHORT ROAD"), "12 riders");
    EXPECT_EQ(h.platform().http().CountTo("user/active-core"), 3);

    Press("RoadFilters/Length");
    EXPECT_EQ(RowNames(), (Names{"SHORT ROAD", "MIDDLE ROAD", "LONG ROAD"}));
    Press("RoadFilters/Length");
    EXPECT_EQ(RowNames(), (Names{"LONG ROAD", "MIDDLE ROAD", "SHORT ROAD"}));
    Press("RoadFilters/Elevation");
    EXPECT_EQ(RowNames(), (Names{"LONG ROAD", "MIDDLE ROAD", "SHORT ROAD"}));
    EXPECT_TRUE(Selected(browser().roadsortbuttons[1]));
    EXPECT_TRUE(browser().SortRoadsByElevDir);
    EXPECT_FALSE(browser().SortRoadsByRiderDir);
    // "lots" riders is no number: it counts as none and the sort completes.
    Press("RoadFilters/Riders");
    EXPECT_EQ(RowNames(), (Names{"LONG ROAD", "MIDDLE ROAD", "SHORT ROAD"}));
    Press("RoadFilters/Riders");
    EXPECT_EQ(RowNames(), (Names{"SHORT ROAD", "MIDDLE ROAD", "LONG ROAD"}));
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1) << "sorted from the cache";
    EXPECT_EQ(h.platform().http().CountTo("user/active-core"), 3) << "the records keep the counts";
    EXPECT_EQ(PeopleOf("SHORT ROAD"), "12 riders");
}

// Before any tab shows, the browser shows neither notices nor spinners nor its search form.
class BrowserBeforeLoginTest : public GatewayFixture {};

TEST_F(BrowserBeforeLoginTest, NothingOfTheBrowserShowsBeforeATabOpens) {
    for (const char* part : {"NoEvent", "NoEventResults", "NoTP", "NoUpload", "Spinner",
                             "RefreshSpinner", "RoadFilters", "EventFilters", "WorkoutFilters"})
        EXPECT_FALSE(h.Find(std::string(kBrowser) + "/" + part)->ActiveSelf()) << part;
    EXPECT_FALSE(h.Find(kSearchForm)->ActiveSelf());
}

TEST(BrowserValues, TheSearchFormsChoicesAndTheRiderCounts) {
    struct Case {
        int choice;
        int subscribers;
        const char* sortKey;
        const char* direction;
        const char* type;
        int source;
    };
    const Case cases[] = {
        {-1, 0, "start_at", "asc", "", 0},
        {0, 0, "start_at", "asc", "", 0},
        {1, 5, "length", "desc", "race", 1},
        {2, 10, "elevation", "asc", "group_ride", 2},
        {3, 50, "subscribers_count", "asc", "elimination", 0},
        {4, 100, "name", "asc", "timetrial", 0},
        {5, 0, "start_at", "asc", "challenge", 0},
        {6, 0, "start_at", "asc", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(ActivityBrowser::SubscribersOf(c.choice), c.subscribers);
        EXPECT_EQ(ActivityBrowser::SortKeyOf(c.choice), c.sortKey);
        EXPECT_EQ(ActivityBrowser::DirectionOf(c.choice), c.direction);
        EXPECT_EQ(ActivityBrowser::EventTypeOf(c.choice), c.type);
        EXPECT_EQ(ActivityBrowser::SourceOf(c.choice), c.source);
    }
    const std::pair<const char*, int> riders[] = {{"12", 12}, {"0", 0},   {"", 0},   {"lots", 0},
                                                  {"7x", 0},  {"3.5", 0}, {"-2", -2}};
    for (const auto& [text, n] : riders) EXPECT_EQ(ActivityBrowser::RidersOf(text), n) << text;
}

TEST(BrowserRows, EachTabMakesItsKindOfRow) {
    auto road = std::make_shared<APIDef::RoadInfo>();
    road->label = "Col du Nord";
    road->start_in = 77;
    auto r = ActivityBrowser::RoadRow(road);
    EXPECT_EQ(r->activityType, 0);
    EXPECT_EQ(r->name, "COL DU NORD");
    EXPECT_EQ(r->status, EventInfo::Status::upcoming);
    EXPECT_EQ(r->roadInfo, road);
    EXPECT_FALSE(r->raceStatusData);

    for (int status : {0, 1, 2}) {
        road->event_status = status;
        auto e = ActivityBrowser::EventRow(road);
        EXPECT_EQ(e->activityType, 1);
        EXPECT_EQ(e->name, "COL DU NORD");
        EXPECT_EQ(e->status,
                  status == 2 ? EventInfo::Status::completed : EventInfo::Status::upcoming);
        EXPECT_EQ(e->roadInfo, road);
        ASSERT_TRUE(e->raceStatusData);
        EXPECT_EQ(e->raceStatusData->start_in, 77);
    }

    auto workout = std::make_shared<APIDef::WorkoutInfo>();
    workout->id = 4207;
    workout->name = "Over-unders";
    auto w = ActivityBrowser::WorkoutRow(workout);
    EXPECT_EQ(w->activityType, 2);
    EXPECT_EQ(w->name, "");
    EXPECT_EQ(w->status, EventInfo::Status::upcoming);
    EXPECT_EQ(w->workout, workout);
    ASSERT_TRUE(w->roadInfo);
    EXPECT_EQ(w->roadInfo->workout_id, "4207");
    EXPECT_EQ(w->roadInfo->label, "");
    ASSERT_TRUE(w->raceStatusData);
    EXPECT_EQ(w->raceStatusData->start_in, 0);
}

// Three scrolls to the bottom ask for offsets 20, 40 and 60; a page of road servers only ends
// the paging.
TEST_F(BrowserTest, TheEventsTabPagesAtTheBottomUntilAPageBringsNoEvent) {
    events = 60;
    pages = [this](const std::string&, int offset, int limit) {
        json page = json::array();
        if (offset >= 60) {
            page.push_back(BrowserRoad("A road server", 1000, 1, "0"));
            return page;
        }
        for (int i = offset; i < std::min(offset + limit, events); ++i)
            page.push_back(BrowserEvent(i + 1, i % 3 == 2 ? 3 : 1));
        if (offset == 0) page.push_back(BrowserRoad("Not an event", 1000, 1, "0"));
        return page;
    };
    Press("Tabs/EventsTab");
    EXPECT_EQ(browser().currentView, 1);
    EXPECT_TRUE(Shown("EventFilters"));
    EXPECT_FALSE(Shown("RoadFilters"));
    ASSERT_EQ(Asked("roads/events-upcoming").size(), 1u);
    EXPECT_EQ(Asked("roads/events-upcoming")[0].Query("limit"), "20");
    EXPECT_EQ(Offsets("roads/events-upcoming"), (Offsets_{"0"}));
    EXPECT_TRUE(h.Logged("got events"));
    ASSERT_EQ(Rows().size(), 20u) << "the road server is left out";
    EXPECT_EQ(Rows()[0]->name, "EVENT 1");
    EXPECT_EQ(Rows()[0]->activityType, 1);
    EXPECT_EQ(PeopleOf("EVENT 1"), "2 riders") << "the event row asks for its subscribers";
    EXPECT_EQ(h.platform().http().CountTo("race/1"), 1);
    EXPECT_TRUE(Selected(browser().eventsortbuttons[0]));
    EXPECT_FALSE(Shown("Spinner"));

    h.Advance(1.0);
    EXPECT_EQ(Asked("roads/events-upcoming").size(), 1u) << "no page while the top shows";
    ScrollToBottom();
    EXPECT_TRUE(h.Logged("viewing more with offset 0"));
    EXPECT_EQ(Offsets("roads/events-upcoming"), (Offsets_{"0", "20"}));
    ASSERT_EQ(Rows().size(), 40u);
    EXPECT_EQ(Rows()[20]->name, "EVENT 21");
    EXPECT_EQ(Rows()[39]->name, "EVENT 40");
    ScrollToBottom();
    EXPECT_TRUE(h.Logged("viewing more with offset 20"));
    ScrollToBottom();
    EXPECT_EQ(Offsets("roads/events-upcoming"), (Offsets_{"0", "20", "40", "60"}));
    EXPECT_EQ(Rows().size(), 60u) << "the page at 60 had road servers only";
    EXPECT_FALSE(browser().canUpdateEvent);
    ScrollToBottom();
    h.Advance(1.0);
    EXPECT_EQ(Asked("roads/events-upcoming").size(), 4u) << "the paging has stopped";
    EXPECT_EQ(browser().cachedEvents->size(), 21u) << "further pages stay out of the cache";
}

// A failed page stops the paging too; the list keeps what it had.
TEST_F(BrowserTest, AFailedFurtherPageStopsThePaging) {
    Press("Tabs/EventsTab");
    h.platform().http().Route("GET", "roads/events-upcoming",
                              TestHttp::Reply{200, Envelope(500, "null")});
    ScrollToBottom();
    EXPECT_EQ(Rows().size(), 20u);
    ScrollToBottom();
    EXPECT_EQ(Asked("roads/events-upcoming").size(), 2u);
}

// After paging the upcoming list to offset 40, a search starts again at 0 and pages from there;
// its choices reach the query and every event of a finished list shows as finished.
TEST_F(BrowserTest, ASearchSendsTheFormsChoicesAndPagesFromItsOwnStart) {
    events = 100;
    Press("Tabs/EventsTab");
    ScrollToBottom();
    ScrollToBottom();
    EXPECT_EQ(Offsets("roads/events-upcoming"), (Offsets_{"0", "20", "40"}));

    ASSERT_NO_FATAL_FAILURE(OpenSearchForm());
    EXPECT_TRUE(PageManager::instance->sidePanel->block) << "the side panel waits";
    Type("Name", "Alps & Co");
    Choose("Riders", 3);
    Choose("SortBy", 3);
    Choose("Order", 1);
    Choose("Type", 3);
    Choose("Source", 2);
    PressForm("SEARCH");
    EXPECT_FALSE(h.IsShown(kSearchForm));
    EXPECT_FALSE(PageManager::instance->sidePanel->block);
    const auto asked = Asked("roads/events-completed");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Query("offset"), "0");
    EXPECT_EQ(asked[0].Query("limit"), "20");
    EXPECT_EQ(asked[0].Query("name"), "Alps & Co");
    EXPECT_EQ(asked[0].Query("subscribers"), "50");
    EXPECT_EQ(asked[0].Query("order"), "subscribers_count");
    EXPECT_EQ(asked[0].Query("direction"), "desc");
    EXPECT_EQ(asked[0].Query("type"), "elimination");
    EXPECT_EQ(browser().eventFilter, 3);
    ASSERT_EQ(Rows().size(), 20u);
    for (int b = 0; b < 3; ++b) EXPECT_FALSE(Selected(browser().eventsortbuttons[b])) << b;
    EXPECT_FALSE(Shown("NoEventResults"));

    ScrollToBottom();
    const auto more = Asked("roads/events-completed");
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[1].Query("offset"), "20");
    EXPECT_EQ(more[1].Query("name"), "Alps & Co");
    EXPECT_EQ(more[1].Query("type"), "elimination");
    EXPECT_EQ(more[1].Query("subscribers"), "50");
    ASSERT_EQ(Rows().size(), 40u);
    for (const auto& row : Rows()) EXPECT_EQ(row->status, EventInfo::Status::completed);

    // Refresh runs the same search again from its first page.
    Press("Tabs/Refresh");
    const auto again = Asked("roads/events-completed");
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].Query("offset"), "0");
    EXPECT_EQ(again[2].Query("order"), "subscribers_count");
    EXPECT_EQ(again[2].Query("direction"), "desc");
    EXPECT_EQ(Rows().size(), 20u);

    // A filter key leaves the search.
    Press("EventFilters/SignedUp");
    EXPECT_EQ(browser().eventFilter, 1);
    EXPECT_EQ(Offsets("roads/events-subscribed"), (Offsets_{"0"}));
    EXPECT_TRUE(Selected(browser().eventsortbuttons[1]));
}

// Nothing found shows the search's own notice, not the empty list's; an empty list shows its
// notice.
TEST_F(BrowserTest, ASearchThatFindsNothingShowsItsNoticeAndNotTheEmptyListsNotice) {
    events = 0;
    Press("Tabs/EventsTab");
    EXPECT_TRUE(Shown("NoEvent"));
    EXPECT_FALSE(Shown("NoEventResults"));
    ASSERT_NO_FATAL_FAILURE(OpenSearchForm());
    Type("Name", "nothing");
    PressForm("SEARCH");
    EXPECT_TRUE(Shown("NoEventResults"));
    EXPECT_FALSE(Shown("NoEvent"));
    EXPECT_TRUE(Rows().empty());
    // A search with results hides it again.
    events = 5;
    ASSERT_NO_FATAL_FAILURE(OpenSearchForm());
    PressForm("SEARCH");
    EXPECT_FALSE(Shown("NoEventResults"));
    EXPECT_EQ(Rows().size(), 5u);
    // The roads tab hides it as well.
    events = 0;
    ASSERT_NO_FATAL_FAILURE(OpenSearchForm());
    PressForm("SEARCH");
    EXPECT_TRUE(Shown("NoEventResults"));
    Press("Tabs/RoadsTab");
    EXPECT_FALSE(Shown("NoEventResults"));
}

// RESET empties the form; CLOSE hands the side panel back; the defaults ask for the upcoming
// events by start time, ascending.
TEST_F(BrowserTest, ResetEmptiesTheFormAndTheDefaultsAskForUpcomingEventsByStart) {
    Press("Tabs/EventsTab");
    ASSERT_NO_FATAL_FAILURE(OpenSearchForm());
    Type("Name", "Cup");
    Type("Code", "ABCDE12345");
    Choose("Riders", 4);
    Choose("SortBy", 2);
    Choose("Order", 1);
    Choose("Type", 5);
    Choose("Source", 1);
    PressForm("RESET");
    for (const char* field : {"Name", "Code"})
        EXPECT_EQ(h.Find(std::string(kSearchForm) + "/Box/" + field)
                      ->GetComponent<InputField>()
                      ->GetText(),
                  "")
            << field;
    for (const char* choice : {"Riders", "SortBy", "Order", "Type", "Source"})
        EXPECT_EQ(
            h.Find(std::string(kSearchForm) + "/Box/" + choice)->GetComponent<Dropdown>()->Value(),
            0)
            << choice;
    PressForm("CLOSE");
    EXPECT_FALSE(h.IsShown(kSearchForm));
    EXPECT_FALSE(PageManager::instance->sidePanel->block);

    ASSERT_NO_FATAL_FAILURE(OpenSearchForm());
    eventsDelay = 1.0;
    PressForm("SEARCH");
    EXPECT_TRUE(Shown("Spinner")) << "while the search runs";
    EXPECT_TRUE(Rows().empty());
    h.Advance(1.0);
    EXPECT_FALSE(Shown("Spinner"));
    const auto asked = Asked("roads/events-upcoming");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Query("order"), "start_at");
    EXPECT_EQ(asked[1].Query("direction"), "asc");
    EXPECT_FALSE(asked[1].HasQuery("name"));
    EXPECT_FALSE(asked[1].HasQuery("type"));
    EXPECT_FALSE(asked[1].HasQuery("subscribers"));
}

// A code in the form goes to the events pages' code lookup: their code field gets it, their
// lookup asks for it and tells its answer, and the browser asks for no list.
TEST_F(BrowserTest, ACodeInTheSearchFormGoesToTheEventsPagesCodeLookup) {
    h.platform().http().Route("GET", "roads/event/*", TestHttp::Reply{200, Envelope(404, "null")});
    Press("Tabs/EventsTab");
    Cat6Manager& events = *PageManager::instance->Cat6Manager.Get();
    if (!events.searchInput) {
        // The events pages' popup is built elsewhere; a field of the same kind stands for it.
        NodePtr field = events.GetNode().AddChild("TestSearchInput");
        events.searchInput = &field->AddComponent<InputField>();
    }
    ASSERT_NO_FATAL_FAILURE(OpenSearchForm());
    Type("Name", "ignored");
    Type("Code", "QWERTY1234");
    h.platform().http().ClearRequests();
    PressForm("SEARCH");
    EXPECT_EQ(events.searchInput->GetText(), "QWERTY1234");
    EXPECT_EQ(h.platform().http().CountTo("roads/event/QWERTY1234"), 1);
    EXPECT_EQ(h.platform().http().CountTo("roads/events-*"), 0);
    EXPECT_EQ(browser().eventFilter, 0) << "the list is not the search's";
    EXPECT_FALSE(h.IsShown(kSearchForm));
    // The events pages' notice holds the side panel until the rider has read it.
    EXPECT_EQ(h.TextOf("MobileAPP/CustomPopup/Message"),
              "Race not found.\nPlease check code\nOR\ncontact the organizer.");
    EXPECT_FALSE(h.IsShown("MobileAPP/WaitScreen"));
    EXPECT_TRUE(PageManager::instance->sidePanel->block);
    h.Press("MobileAPP/CustomPopup/Buttons/OK");
    h.Advance(0.5);
    EXPECT_FALSE(PageManager::instance->sidePanel->block);
}

// A reply for a tab that is no longer shown is dropped.
TEST_F(BrowserTest, ALateEventPageAfterSwitchingToTheRoadsTabAddsNothing) {
    eventsDelay = 1.0;
    Press("Tabs/EventsTab");
    EXPECT_TRUE(Shown("Spinner"));
    Press("Tabs/RoadsTab");
    EXPECT_FALSE(Shown("Spinner"));
    h.Advance(2.0);
    EXPECT_EQ(browser().currentView, 0);
    EXPECT_EQ(RowNames(), (Names{"LONG ROAD", "MIDDLE ROAD", "SHORT ROAD"}));
    EXPECT_FALSE(browser().cachedEvents);
    EXPECT_FALSE(Selected(browser().eventsortbuttons[0]));

    // And a late road list while the events tab shows.
    roadsDelay = 1.0;
    eventsDelay = 0;
    Press("Tabs/Refresh");
    Press("Tabs/EventsTab");
    h.Advance(2.0);
    EXPECT_EQ(Rows().size(), 20u);
    for (const auto& row : Rows()) EXPECT_EQ(row->activityType, 1);
}

// The filters: without a loaded list only FINISHED is remembered, for the next load.
TEST_F(BrowserTest, FilterKeysReloadTheTabAndFinishedIsKeptForTheNextLoad) {
    Press("Tabs/EventsTab");
    Press("EventFilters/Finished");
    EXPECT_EQ(browser().eventFilter, 2);
    EXPECT_EQ(Offsets("roads/events-completed"), (Offsets_{"0"}));
    EXPECT_TRUE(Selected(browser().eventsortbuttons[2]));
    for (const auto& row : Rows()) EXPECT_EQ(row->status, EventInfo::Status::completed);
    Press("EventFilters/Upcoming");
    EXPECT_EQ(browser().eventFilter, 0);
    EXPECT_EQ(Asked("roads/events-upcoming").size(), 2u);

    // Nothing loaded: the keys do nothing but FINISHED, which the next opening loads.
    h.platform().http().Route("GET", "roads/events-upcoming", TestHttp::Reply::Never());
    Press("Tabs/RoadsTab");
    Press("Tabs/EventsTab");
    EXPECT_FALSE(browser().cachedEvents);
    h.platform().http().ClearRequests();
    Press("EventFilters/SignedUp");
    EXPECT_EQ(browser().eventFilter, 0);
    Press("EventFilters/Finished");
    EXPECT_EQ(browser().eventFilter, 2);
    EXPECT_EQ(h.platform().http().CountTo("roads/events-*"), 0);
    Press("Tabs/RoadsTab");
    Press("Tabs/EventsTab");
    EXPECT_EQ(Offsets("roads/events-completed"), (Offsets_{"0"}));
}

// The library sorts by duration, ascending first; the calendar keeps the server's order and
// changes no direction; the uploads sort as the library.
TEST_F(BrowserTest, TheWorkoutsTabShowsTheLibraryTheCalendarAndTheUploads) {
    Press("Tabs/WorkoutsTab");
    EXPECT_EQ(h.platform().http().CountTo("workouts/library"), 1);
    EXPECT_EQ(h.platform().http().CountTo("workouts/calendar"), 1);
    EXPECT_EQ(WorkoutNames(), (Names{"Workout 12", "Workout 11", "Workout 13"}));
    for (const auto& row : Rows()) {
        EXPECT_EQ(row->activityType, 2);
        EXPECT_EQ(row->roadInfo->workout_id, std::to_string(row->workout->id));
    }
    EXPECT_TRUE(Selected(browser().workoutsortbuttons[0]));
    EXPECT_TRUE(Shown("WorkoutFilters"));
    Press("WorkoutFilters/Library");
    EXPECT_EQ(WorkoutNames(), (Names{"Workout 13", "Workout 11", "Workout 12"}));
    EXPECT_TRUE(browser().SortWorkoutbyDurationDir);

    Press("WorkoutFilters/Planned");
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Shown("NoTP"));
    EXPECT_FALSE(Shown("NoUpload"));
    EXPECT_TRUE(browser().SortWorkoutbyDurationDir) << "the calendar changes no direction";
    EXPECT_FALSE(browser().SortWorkoutUploadedbyDurationDir);

    Press("WorkoutFilters/Uploads");
    EXPECT_FALSE(Shown("NoTP"));
    EXPECT_FALSE(Shown("NoUpload"));
    EXPECT_EQ(WorkoutNames(), (Names{"Workout 21", "Workout 22"}));
    Press("WorkoutFilters/Uploads");
    EXPECT_EQ(WorkoutNames(), (Names{"Workout 22", "Workout 21"}));
    EXPECT_EQ(h.platform().http().CountTo("workouts/library"), 1) << "sorted from the cache";

    // The calendar, in the server's order, after the list is loaded again.
    calendar = json::array({BrowserWorkout(31, 4000, 3), BrowserWorkout(32, 100, 3)});
    Press("WorkoutFilters/Planned");
    Press("Tabs/Refresh");
    EXPECT_EQ(h.platform().http().CountTo("workouts/library"), 2);
    EXPECT_EQ(WorkoutNames(), (Names{"Workout 31", "Workout 32"}));
    EXPECT_FALSE(Shown("NoTP"));

    // No uploads at all.
    uploads = json::array();
    Press("Tabs/RoadsTab");
    Press("Tabs/WorkoutsTab");
    EXPECT_EQ(h.platform().http().CountTo("workouts/library"), 3) << "another tab came between";
    Press("WorkoutFilters/Uploads");
    EXPECT_TRUE(Shown("NoUpload"));
    // Another tab takes the workouts' notices away.
    Press("Tabs/RoadsTab");
    EXPECT_FALSE(Shown("NoUpload"));
    calendar = json::array();
    Press("Tabs/WorkoutsTab");
    Press("WorkoutFilters/Planned");
    EXPECT_TRUE(Shown("NoTP"));
    Press("Tabs/EventsTab");
    EXPECT_FALSE(Shown("NoTP"));
}

// A calendar that comes after the rider went to another tab is dropped.
TEST_F(BrowserTest, ALateCalendarAfterSwitchingToTheRoadsTabAddsNothing) {
    calendarDelay = 1.0;
    Press("Tabs/WorkoutsTab");
    EXPECT_EQ(h.platform().http().CountTo("workouts/calendar"), 1);
    Press("Tabs/RoadsTab");
    h.Advance(2.0);
    EXPECT_EQ(RowNames(), (Names{"LONG ROAD", "MIDDLE ROAD", "SHORT ROAD"}));
    EXPECT_FALSE(browser().allWorkouts);
}

// A failed library or calendar changes nothing: the indicator stays, the list stays empty.
TEST_F(BrowserTest, AFailedWorkoutListKeepsTheIndicator) {
    for (const char* failing : {"workouts/library", "workouts/calendar"}) {
        SCOPED_TRACE(failing);
        h.platform().http().Route("GET", failing, TestHttp::Reply{200, Envelope(500, "null")});
        Press("Tabs/RoadsTab");
        Press("Tabs/WorkoutsTab");
        EXPECT_TRUE(Shown("Spinner"));
        EXPECT_TRUE(Rows().empty());
        EXPECT_FALSE(browser().allWorkouts);
        RouteWorkouts();
    }
}

// Reset forgets the lists and the tab; the dashboard's next opening shows the roads again.
TEST_F(BrowserTest, ResetForgetsTheListsAndTheNextOpeningShowsTheRoads) {
    Press("RoadFilters/Length");
    EXPECT_TRUE(browser().SortRoadsByLengthDir);
    Press("Tabs/EventsTab");
    browser().Reset();
    EXPECT_EQ(browser().currentView, -1);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(browser().cachedEvents);
    EXPECT_FALSE(browser().cachedRoads);
    EXPECT_FALSE(browser().SortRoadsByLengthDir);
    browser().ShowEvents(false);  // no list: nothing
    EXPECT_FALSE(Shown("NoEvent"));
    browser().Refresh();  // no tab: nothing
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 1);

    PageManager::instance->JumpToPage("3", "0");
    h.Advance(0.5);
    PageManager::instance->JumpToPage("2", "0");
    h.Advance(0.5);
    EXPECT_EQ(browser().currentView, 0);
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 2);
    EXPECT_EQ(RowNames(), (Names{"LONG ROAD", "MIDDLE ROAD", "SHORT ROAD"}));
    // A shown tab stays as it is.
    Press("Tabs/EventsTab");
    browser().Init();
    EXPECT_EQ(browser().currentView, 1);
}

// The upload delete: a success reply deletes and reloads; a refusal reloads, so the workout
// shows again; no answer, or none within the time-out, keeps the list.
TEST_F(BrowserTest, DeletingAnUploadTellsSuccessOnlyForASuccessReply) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        bool deleted;
        bool reloaded;
        double wait;
        const char* logged;  // what the log line of a refusal or a failure names
    };
    const Case cases[] = {
        {"deleted", TestHttp::Reply(200, Envelope(200, "null")).After(1), true, true, 1.5,
         "Deleted succesfully!"},
        {"no envelope", TestHttp::Reply(200, "OK").After(1), true, true, 1.5,
         "Deleted succesfully!"},
        {"refused in the envelope", TestHttp::Reply(200, Envelope(403, "null")).After(1), false,
         true, 1.5, "HTTP 200, status 403"},
        {"HTTP error", TestHttp::Reply(404, "not found").After(1), false, true, 1.5, "HTTP 404"},
        // Read as far as it goes: an envelope with an odd message still tells its status.
        {"refused, odd message",
         TestHttp::Reply(200, R"({"status":403,"message":{"x":1},"data":null})").After(1), false,
         true, 1.5, "HTTP 200, status 403"},
        {"no status", TestHttp::Reply(0, "").After(1), false, false, 1.5, "no reply"},
        {"unreachable", TestHttp::Reply(0, {}, "Connection refused", 1), false, false, 1.5,
         "Connection refused"},
        {"no answer", TestHttp::Reply::Never(), false, false, 5.5, TestHttp::kTimeoutError},
    };
    Press("Tabs/WorkoutsTab");
    Press("WorkoutFilters/Uploads");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.platform().http().Route("DELETE", "workouts/*", c.reply);
        h.ClearLogs();
        h.platform().http().ClearRequests();
        browser().DeleteUploadedWorkout("21");
        h.Advance(0.5);
        EXPECT_TRUE(h.IsShown("MobileAPP/WaitScreen")) << "the overlay shows while it runs";
        h.Advance(c.wait);
        const auto sent = Asked("workouts/21");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Method(), "DELETE");
        EXPECT_EQ(sent[0].Url(), std::string(kTestApi) + "workouts/21");
        EXPECT_EQ(sent[0].Header("uuid"), kUuid);
        EXPECT_EQ(sent[0].Header("token"), kToken);
        EXPECT_EQ(sent[0].request.timeoutSeconds, 5.0);
        EXPECT_EQ(h.Logged("Deleted succesfully!"), c.deleted);
        EXPECT_EQ(h.Logged("There was an error!"), !c.reloaded);
        EXPECT_TRUE(h.Logged(c.logged)) << c.logged;
        EXPECT_EQ(h.platform().http().CountTo("workouts/library"), c.reloaded ? 1 : 0);
        EXPECT_FALSE(h.IsShown("MobileAPP/WaitScreen"));
        EXPECT_EQ(WorkoutNames(), (Names{"Workout 21", "Workout 22"})) << "the list is kept";
    }
    // Without a web API to ask there is nothing to send.
    APIManager* api = APIManager::instance;
    APIManager::instance = nullptr;
    h.ClearLogs();
    h.platform().http().ClearRequests();
    browser().DeleteUploadedWorkout("21");
    h.Advance(0.5);
    APIManager::instance = api;
    EXPECT_TRUE(h.Logged("There was an error!"));
    EXPECT_EQ(h.platform().http().CountTo("workouts/*"), 0);
    EXPECT_FALSE(h.IsShown("MobileAPP/WaitScreen"));
    // An id that is no number goes nowhere.
    h.platform().http().ClearRequests();
    browser().DeleteUploadedWorkout("21/../../user");
    h.Advance(0.5);
    EXPECT_EQ(h.platform().http().CountTo("workouts/*"), 0);
    EXPECT_FALSE(h.IsShown("MobileAPP/WaitScreen"));
}

}  // namespace
}  // namespace nolvi::testing
