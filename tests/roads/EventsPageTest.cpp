#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MenuButton.h"
#include "app/SnapPageDots.h"
#include "backend/APIDef.h"
#include "platform/ui/Pager.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutManager.h"
#include "roads/EventsPageFixture.h"

namespace nolvi::testing {
namespace {

using Status = EventInfo::Status;
using Strings = std::vector<std::string>;

// Until it first opens, the page holds nothing of a kind or a state: no popup, notes, spinner
// or kind's buttons.
TEST_F(EventsPageTest, BeforeItsFirstOpeningThePageIsQuiet) {
    for (const char* child :
         {"SearchPopup", "NoFeaturedRaces", "NoFeaturedGroupRides", "ListSpinner", "NoUpcoming",
          "NoRegistered", "NoCompleted", "SearchGroupRideButton", "OrganizeRaceButton",
          "OrganizeGroupRideButton"}) {
        SCOPED_TRACE(child);
        ASSERT_NE(h.Find(Page(child)), nullptr);
        EXPECT_FALSE(h.Find(Page(child))->ActiveSelf());
    }
    EXPECT_EQ(h.platform().http().CountTo("roads/events/"), 0);
}

// The page opens on races: one fetch fills the upcoming list and the featured carousel with the
// races alone, in the reply's order, and the Screen App is told.
TEST_F(EventsPageTest, OpeningShowsTheRacesOfOneFetch) {
    OpenEventsPage();
    EXPECT_EQ(h.platform().http().CountTo("roads/events/"), 1);
    EXPECT_EQ(Navs("events"), Strings{"1"});
    EXPECT_EQ(h.TextOf(Page("Title")), "RACES");
    EXPECT_EQ(Listed(), (Strings{"Alpine Race", "Coast Race"}));
    for (const auto& e : list().parameters.eventsList) {
        EXPECT_EQ(e->status, Status::upcoming);
        EXPECT_EQ(e->activityType, 0);
        ASSERT_TRUE(e->raceStatusData);
        EXPECT_EQ(e->raceStatusData->start_in, 3600);
        EXPECT_EQ(e->roadInfo->label, e->name);
    }
    EXPECT_EQ(Featured(), (Strings{"Featured Race", "Second Race"}));
    EXPECT_EQ(events().featuredDots->dots.size(), 2u);
    EXPECT_FALSE(h.IsShown(Page("NoFeaturedRaces")));
    EXPECT_FALSE(h.IsShown(Page("NoFeaturedGroupRides")));
    EXPECT_FALSE(h.IsShown(Page("ListSpinner")));
    EXPECT_FALSE(h.IsShown(Page("NoUpcoming")));
    EXPECT_TRUE(h.IsShown(Page("SearchRaceButton")));
    EXPECT_FALSE(h.IsShown(Page("SearchGroupRideButton")));
    EXPECT_FALSE(h.IsShown(Page("OrganizeRaceButton")));
    EXPECT_FALSE(h.IsShown(Page("OrganizeGroupRideButton")));
    EXPECT_TRUE(events().listTabs[0]->IsSelected());
}

// The carousel shows one featured tile a page: the current one whole and centred inside it, the
// others out of view; a swipe brings the next one to the same place.
TEST_F(EventsPageTest, EachFeaturedTileFillsItsOwnPageOfTheCarousel) {
    OpenEventsPage();
    ASSERT_EQ(Featured().size(), 2u);
    const Rect view = h.Find(Page("Featured"))->WorldRect();
    auto inView = [&](const Rect& r) {
        return r.x >= view.x && r.x + r.w <= view.x + view.w && r.y >= view.y &&
               r.y + r.h <= view.y + view.h;
    };
    auto apart = [&](const Rect& r) { return r.x >= view.x + view.w || r.x + r.w <= view.x; };
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        if (page > 0) {
            h.Drag(Page("Featured"), {-400, 0});
            h.Advance(0.5);
        }
        EXPECT_EQ(events().featuredSnap->CurrentPage(), page);
        for (int i = 0; i < 2; ++i) {
            const Rect tile = events().featuredMenuItemList[i]->GetNode().WorldRect();
            if (i == page) {
                EXPECT_TRUE(inView(tile));
                EXPECT_NEAR(tile.Center().x, view.Center().x, 0.5);
                EXPECT_NEAR(tile.Center().y, view.Center().y, 0.5);
            } else {
                EXPECT_TRUE(apart(tile)) << i;
            }
        }
    }
}

// The kind switch: group rides replace the races in the title, the lists, the carousel and the
// buttons; the organise button of the kind shows for an organiser only.
TEST_F(EventsPageTest, TheKindSwitchShowsTheOtherKindAndItsButtons) {
    for (int asOrganizer : {0, 1}) {
        SCOPED_TRACE(asOrganizer);
        LoginManager::instance->loggedInUserInfo->organizer = asOrganizer;
        OpenEventsPage();
        EXPECT_EQ(h.IsShown(Page("OrganizeRaceButton")), asOrganizer == 1);
        h.Press(Page("GroupRidesButton"));
        h.Advance(0.3);
        EXPECT_EQ(events().currentEventTypeSelected, 3);
        EXPECT_EQ(h.TextOf(Page("Title")), "GROUP RIDES");
        EXPECT_EQ(Listed(), Strings{"Coffee Ride"});
        EXPECT_EQ(Featured(), Strings{"Featured Ride"});
        EXPECT_EQ(Navs("events").back(), "3");
        EXPECT_FALSE(h.IsShown(Page("SearchRaceButton")));
        EXPECT_TRUE(h.IsShown(Page("SearchGroupRideButton")));
        EXPECT_FALSE(h.IsShown(Page("OrganizeRaceButton")));
        EXPECT_EQ(h.IsShown(Page("OrganizeGroupRideButton")), asOrganizer == 1);
        h.Press(Page("RacesButton"));
        h.Advance(0.3);
        EXPECT_EQ(Listed(), (Strings{"Alpine Race", "Coast Race"}));
        EXPECT_EQ(Featured(), (Strings{"Featured Race", "Second Race"}));
        EXPECT_EQ(h.IsShown(Page("OrganizeRaceButton")), asOrganizer == 1);
        EXPECT_FALSE(h.IsShown(Page("OrganizeGroupRideButton")));
        PageManager::instance->JumpToPage("2", "0");
        h.Advance(0.6);
    }
}

// The tabs refill the list from the fetched lists, without a fetch; each tab's events carry its
// status, and an empty tab shows its own note.
TEST_F(EventsPageTest, TheListTabsRefillFromTheFetchedLists) {
    OpenEventsPage();
    h.Press(Page("RegisteredButton"));
    h.Advance(0.1);
    // The finished ones come in the registered list too, shown as registered.
    EXPECT_EQ(Listed(), (Strings{"My Race", "Old Race"}));
    for (const auto& e : list().parameters.eventsList) EXPECT_EQ(e->status, Status::signedup);
    EXPECT_TRUE(events().listTabs[1]->IsSelected());
    h.Press(Page("CompletedButton"));
    h.Advance(0.1);
    EXPECT_EQ(Listed(), Strings{"Old Race"});
    EXPECT_EQ(list().parameters.eventsList[0]->status, Status::completed);
    EXPECT_EQ(list().parameters.eventsList[0]->raceStatusData->start_in, 0);
    EXPECT_FALSE(h.IsShown(Page("NoCompleted")));
    // No finished group ride: the completed tab's note, and only that one.
    h.Press(Page("GroupRidesButton"));
    h.Advance(0.3);
    EXPECT_EQ(events().view, 2);
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(h.IsShown(Page("NoCompleted")));
    EXPECT_FALSE(h.IsShown(Page("NoUpcoming")));
    EXPECT_FALSE(h.IsShown(Page("NoRegistered")));
    EXPECT_FALSE(h.IsShown(Page("ListSpinner")));
    EXPECT_EQ(h.platform().http().CountTo("roads/events/"), 2);
    h.Press(Page("UpcomingButton"));
    h.Advance(0.1);
    EXPECT_EQ(Listed(), Strings{"Coffee Ride"});
    EXPECT_FALSE(h.IsShown(Page("NoCompleted")));
    EXPECT_EQ(h.platform().http().CountTo("roads/events/"), 2);
}

// Without featured events of the kind the kind's note shows; a failed fetch leaves the spinner
// turning over empty lists.
TEST_F(EventsPageTest, NoFeaturedEventsAndAFailedFetch) {
    lists["featured"] = json::array({Event(2, 3, "Featured Ride")});
    OpenEventsPage();
    EXPECT_TRUE(Featured().empty());
    EXPECT_TRUE(h.IsShown(Page("NoFeaturedRaces")));
    EXPECT_FALSE(h.IsShown(Page("NoFeaturedGroupRides")));
    EXPECT_TRUE(events().featuredDots->dots.empty());

    listsFail = true;
    h.Press(Page("GroupRidesButton"));
    h.Advance(0.5);
    EXPECT_TRUE(Featured().empty());
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(h.IsShown(Page("ListSpinner")));
    EXPECT_TRUE(h.IsShown(Page("NoFeaturedGroupRides")));
    EXPECT_FALSE(h.IsShown(Page("NoUpcoming")));

    // Nobody logged in: nothing is asked for, the page stays loading.
    listsFail = false;
    auto user = LoginManager::instance->loggedInUserInfo;
    LoginManager::instance->loggedInUserInfo = nullptr;
    h.platform().http().ClearRequests();
    events().OpenCatHome();
    h.Advance(0.5);
    EXPECT_EQ(h.platform().http().CountTo("roads/events/"), 0);
    EXPECT_TRUE(h.IsShown(Page("ListSpinner")));
    EXPECT_TRUE(Listed().empty());
    LoginManager::instance->loggedInUserInfo = user;
}

// Opening again rebuilds the carousel from nothing; of two fetches in flight only the newer one
// fills the page, so no tile is there twice.
TEST_F(EventsPageTest, OpeningAgainRebuildsTheCarouselOnce) {
    OpenEventsPage();
    ASSERT_EQ(Featured().size(), 2u);
    events().OpenCatHome();
    EXPECT_TRUE(Featured().empty());
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(h.IsShown(Page("ListSpinner")));
    h.Advance(0.1);
    EXPECT_EQ(Featured(), (Strings{"Featured Race", "Second Race"}));
    EXPECT_EQ(h.Find(Page("Featured/Content"))->Children().size(), 2u);

    listsDelay = 1.0;
    events().OpenCatHome();
    listsDelay = 0.2;
    events().OpenCatHome();
    h.Advance(1.5);
    EXPECT_EQ(Featured(), (Strings{"Featured Race", "Second Race"}));
    EXPECT_EQ(Listed(), (Strings{"Alpine Race", "Coast Race"}));
    EXPECT_EQ(h.Find(Page("Featured/Content"))->Children().size(), 2u);
}

// The carousel's dots follow its page; RefreshSnap brings it back to the first.
TEST_F(EventsPageTest, TheCarouselsDotsFollowItAndRefreshSnapReturnsToTheFirst) {
    OpenEventsPage();
    Pager& pager = *events().featuredSnap.Get();
    auto focused = [&] {
        const auto& dots = events().featuredDots->dots;
        for (std::size_t i = 0; i < dots.size(); ++i)
            if (dots[i]->color == events().featuredDots->focusColor) return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(focused(), 0);
    // The page shown in the accent, the others dim.
    EXPECT_EQ(events().featuredDots->dots[0]->color, theme::kAccent);
    EXPECT_EQ(events().featuredDots->dots[1]->color, theme::kToggleOff);
    pager.GoToPage(1);
    h.Advance(0.5);
    EXPECT_EQ(focused(), 1);
    events().RefreshSnap();
    h.Advance(0.5);
    EXPECT_EQ(pager.CurrentPage(), 0);
    EXPECT_EQ(focused(), 0);
}

// The organise form's note names the minimum from two riders on; below it is blank.
TEST_F(EventsPageTest, TheOrganiseNoteNamesTheMinimumFromTwoRidersOn) {
    struct Case {
        int minimum;
        const char* note;
    };
    const Case cases[] = {
        {3,
         "Events without at least3 rider enrolled cannot be launched and will be automatically "
         "canceled."},
        {2,
         "Events without at least2 rider enrolled cannot be launched and will be automatically "
         "canceled."},
        {1, " "},
        {0, " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum);
        LoginManager::instance->loggedInUserInfo->min_subscribers = c.minimum;
        events().OpenCatHome();
        EXPECT_EQ(events().organizeNote->text, c.note);
        events().setupCategory(false);
        EXPECT_EQ(events().organizeNote->text, c.minimum >= 2 ? c.note : "");
    }
}

// The kind switch from elsewhere: the organise page goes back to the main page and reloads it;
// another page only leads to it, whose opening loads it.
TEST_F(EventsPageTest, SelectingAKindFromAnotherPageLeadsToTheMainPage) {
    PageManager::instance->JumpToPage("6", "2");
    h.Advance(0.6);
    events().SelectRacesEvents(false);
    h.Advance(0.6);
    EXPECT_EQ(CurrentPage(), "6-0");
    EXPECT_EQ(Listed(), Strings{"Coffee Ride"});
    PageManager::instance->JumpToPage("2", "0");
    h.Advance(0.6);
    events().SelectRacesEvents(true);
    h.Advance(0.6);
    EXPECT_EQ(CurrentPage(), "6-0");
    EXPECT_EQ(Listed(), (Strings{"Alpine Race", "Coast Race"}));
    EXPECT_EQ(Navs("events"), (Strings{"3", "1"}));
}

// The page's rows keep the screen's margins and the gaps between neighbours; the carousel's
// dots sit midway between it and the list tabs; the search popup's controls lie in its box.
TEST_F(EventsPageTest, ThePageKeepsItsMarginsAndGaps) {
    LoginManager::instance->loggedInUserInfo->organizer = 1;
    OpenEventsPage();
    const auto rect = [&](const std::string& child) { return h.Find(Page(child))->WorldRect(); };
    const float left = theme::kMargin, right = 1080 - theme::kMargin;
    const std::vector<std::vector<std::string>> rows = {
        {"RacesButton", "GroupRidesButton"},
        {"UpcomingButton", "RegisteredButton", "CompletedButton"},
        {"EventsList"},
        {"SearchRaceButton", "OrganizeRaceButton"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.front());
        EXPECT_FLOAT_EQ(rect(row.front()).x, left);
        EXPECT_FLOAT_EQ(rect(row.back()).x + rect(row.back()).w, right);
        for (std::size_t i = 1; i < row.size(); ++i) {
            const Rect a = rect(row[i - 1]), b = rect(row[i]);
            EXPECT_FLOAT_EQ(b.x - (a.x + a.w), theme::kGap);
            EXPECT_FLOAT_EQ(b.y, a.y);
            EXPECT_FLOAT_EQ(b.h, a.h);
        }
    }
    const auto gapBelow = [&](const std::string& upper, const std::string& lower) {
        return rect(lower).y - (rect(upper).y + rect(upper).h);
    };
    EXPECT_FLOAT_EQ(gapBelow("RacesButton", "Featured"), theme::kGap);
    EXPECT_FLOAT_EQ(gapBelow("UpcomingButton", "EventsList"), theme::kGap);
    EXPECT_FLOAT_EQ(gapBelow("EventsList", "SearchRaceButton"), theme::kGap);
    EXPECT_FLOAT_EQ(1920 - (rect("SearchRaceButton").y + rect("SearchRaceButton").h),
                    theme::kMargin);
    const Rect dots = rect("FeaturedDots");
    EXPECT_FLOAT_EQ(dots.y + dots.h / 2,
                    (rect("Featured").y + rect("Featured").h + rect("UpcomingButton").y) / 2);
    // The carousel's pages start at its left edge.
    EXPECT_FLOAT_EQ(rect("Featured/Content").x, rect("Featured").x);

    h.Press(Page("SearchRaceButton"));
    const Rect box = h.Find(kSearchBox)->WorldRect();
    for (const char* child :
         {"Title", "CloseButton", "Hint", "Input", "PasteButton", "SearchButton"}) {
        SCOPED_TRACE(child);
        const Rect r = h.Find(std::string(kSearchBox) + "/" + child)->WorldRect();
        EXPECT_GE(r.x, box.x);
        EXPECT_GE(r.y, box.y);
        EXPECT_LE(r.x + r.w, box.x + box.w);
        EXPECT_LE(r.y + r.h, box.y + box.h);
    }
}

// --- Search by code or link ------------------------------------------------------------------

// The popup opens empty over a blocked side panel; paste takes the clipboard, close ends it.
TEST_F(EventsPageTest, TheSearchPopupOpensEmptyPastesAndCloses) {
    OpenEventsPage();
    h.Press(Page("SearchRaceButton"));
    EXPECT_TRUE(h.IsShown(Page("SearchPopup")));
    EXPECT_EQ(h.TextOf(std::string(kSearchBox) + "/Title"), "FIND A RACE");
    EXPECT_EQ(events().searchInput->GetText(), "");
    EXPECT_TRUE(PageManager::instance->sidePanel->block);
    h.platform().clipboard().SetText("https://web.nolvi.test/event?code=EVT1000010");
    h.Press(std::string(kSearchBox) + "/PasteButton");
    EXPECT_EQ(events().searchInput->GetText(), "https://web.nolvi.test/event?code=EVT1000010");
    h.Press(std::string(kSearchBox) + "/CloseButton");
    EXPECT_FALSE(h.IsShown(Page("SearchPopup")));
    EXPECT_FALSE(PageManager::instance->sidePanel->block);
    EXPECT_TRUE(Lookups().empty());
    // Opened again: empty, whatever was typed before.
    Type("EVT1000010");
    h.Press(Page("SearchRaceButton"));
    EXPECT_EQ(events().searchInput->GetText(), "");
}

// Only an event code goes into the request: the whole input, or the "code" value of the web
// app's event link up to "&" or "#". Anything else is not found without a request.
TEST_F(EventsPageTest, OnlyAnEventCodeIsLookedUp) {
    struct Case {
        const char* input;
        const char* code;  // nullptr: not looked up
    };
    const Case cases[] = {
        {"AB12cd34EF", "AB12cd34EF"},
        {"https://web.nolvi.test/event?code=AB12cd34EF", "AB12cd34EF"},
        {"https://web.nolvi.test/event?code=AB12cd34EF&ref=share", "AB12cd34EF"},
        {"Join me! web.nolvi.test/event?code=AB12cd34EF#now", "AB12cd34EF"},
        {"", nullptr},
        {"AB12cd34E", nullptr},
        {"AB12cd34EF1", nullptr},
        {"../x/y?a=b", nullptr},
        {"AB12cd 4EF", nullptr},
        {"https://web.nolvi.test/event?code=AB12cd34E", nullptr},
        {"https://web.nolvi.test/event?code=../../user", nullptr},
        {"https://web.nolvi.test/event?code=AB12cd34EF1", nullptr},
        {"https://other.test/event?code=AB12cd34EF", nullptr},
        {"https://web.nolvi.test/road?code=AB12cd34EF", nullptr},
    };
    OpenEventsPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        h.platform().http().ClearRequests();
        h.Press(Page("SearchRaceButton"));
        Type(c.input);
        h.Press(std::string(kSearchBox) + "/SearchButton");
        h.Advance(0.2);
        EXPECT_FALSE(h.IsShown(Page("SearchPopup")));
        EXPECT_EQ(Lookups(), c.code ? Strings{c.code} : Strings{});
        // None of them is a known event.
        EXPECT_EQ(PopupMessage(), "Race not found.\nPlease check code\nOR\ncontact the organizer.");
        EXPECT_FALSE(Waiting());
        h.Press("MobileAPP/CustomPopup/Buttons/OK");
        h.Advance(0.5);
        EXPECT_FALSE(PageManager::instance->sidePanel->block);
    }
}

// The web app's address is a setting: its host (and port) is what a pasted link must name.
TEST_F(EventsPageTest, TheWebAppAddressIsASetting) {
    EXPECT_EQ(Cat6Manager::EventCodeFromInput("https://web.nolvi.test/event?code=AB12cd34EF",
                                              Cat6Manager::WebAppUrl()),
              "AB12cd34EF");
    h.platform().settings().SetString(Cat6Manager::kWebAppUrlKey, "https://app.example.test:8443");
    const std::string base = Cat6Manager::WebAppUrl();
    EXPECT_EQ(base, "https://app.example.test:8443");
    EXPECT_EQ(Cat6Manager::EventCodeFromInput("https://app.example.test:8443/event?code=AB12cd34EF",
                                              base),
              "AB12cd34EF");
    EXPECT_EQ(Cat6Manager::EventCodeFromInput("https://web.nolvi.test/event?code=AB12cd34EF", base),
              std::nullopt);
    EXPECT_EQ(
        Cat6Manager::EventCodeFromInput("https://app.example.test/event?code=AB12cd34EF", base),
        std::nullopt);
    EXPECT_EQ(Cat6Manager::EventCodeFromInput("AB12cd34EF", "not a url"), "AB12cd34EF");
    EXPECT_EQ(Cat6Manager::EventCodeFromInput("x/event?code=AB12cd34EF", "not a url"),
              std::nullopt);
}

// A found event: its status and data are asked for, and a second later the Screen App is told
// and the detail page opens with the event as the server marks it.
TEST_F(EventsPageTest, AFoundEventOpensItsDetailASecondLater) {
    json ride = Event(40, 3, "Found Ride");
    ride["code"] = "FOUND00040";
    ride["event_status"] = 2;
    found["FOUND00040"] = ride;
    OpenEventsPage();
    h.Press(Page("SearchRaceButton"));
    Type("FOUND00040");
    h.Press(std::string(kSearchBox) + "/SearchButton");
    EXPECT_TRUE(Waiting());
    h.Advance(0.2);
    EXPECT_EQ(h.platform().http().CountTo("race/40/status"), 1);
    EXPECT_EQ(h.platform().http().CountTo("race/40"), 1);
    EXPECT_TRUE(Navs("event").empty());
    EXPECT_EQ(CurrentPage(), "6-0");
    h.Advance(1.0);
    EXPECT_EQ(Navs("event"), Strings{"FOUND00040_3"});
    EXPECT_EQ(CurrentPage(), "6-4");
    ASSERT_TRUE(events().currentEventInfo);
    EXPECT_EQ(events().currentEventInfo->name, "Found Ride");
    EXPECT_EQ(events().currentEventInfo->status, Status::completed);
    EXPECT_EQ(events().currentEventInfo->activityType, 0);
    EXPECT_FALSE(PopupUp());
}

// The found event's workout is fetched first, by its decimal id only, and becomes the menu's
// workout; without one, or when it fails, the detail page opens all the same.
TEST_F(EventsPageTest, TheFoundEventsWorkoutIsFetchedByItsIdOnly) {
    struct Case {
        const char* workoutId;
        bool fails;
        int fetches;
        bool selected;
    };
    const Case cases[] = {
        {"77", false, 1, true},      {"77", true, 1, false},
        {"", false, 0, false},       {"7/../../user", false, 0, false},
        {"77?x=1", false, 0, false},
    };
    OpenEventsPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workoutId);
        PageManager::instance->JumpToPage("6", "0");
        h.Advance(0.6);
        WorkoutManager::WorkoutPlayer::MenuSelectedWorkout = nullptr;
        h.platform().http().ClearRequests();
        workoutFails = c.fails;
        json race = Event(41, 1, "Workout Race");
        race["code"] = "WORKOUT041";
        race["workout_id"] = c.workoutId;
        found["WORKOUT041"] = race;
        events().DeepLinkCode("WORKOUT041");
        EXPECT_EQ(events().searchInput->GetText(), "");
        h.Advance(1.5);
        EXPECT_EQ(Lookups(), Strings{"WORKOUT041"});
        EXPECT_EQ(h.platform().http().CountTo("workouts/*"), c.fetches);
        if (c.fetches) {
            EXPECT_EQ(h.platform().http().CountTo("workouts/77"), 1);
        }
        EXPECT_EQ(CurrentPage(), "6-4");
        const auto& selected = WorkoutManager::WorkoutPlayer::MenuSelectedWorkout;
        EXPECT_EQ(selected != nullptr, c.selected);
        if (selected) {
            EXPECT_EQ(selected->id, 77);
        }
    }
}

// An unknown code, an empty reply and a failed request all say not found, in the kind's words,
// and end the wait.
TEST_F(EventsPageTest, AMissingEventIsNotFoundInTheKindsWords) {
    found["EMPTY00001"] = nullptr;
    h.platform().http().Route("GET", "roads/event/BROKEN0001",
                              TestHttp::Reply{200, Envelope(500, "null")});
    OpenEventsPage();
    h.Press(Page("GroupRidesButton"));
    h.Advance(0.3);
    for (const char* code : {"NOSUCH0001", "EMPTY00001", "BROKEN0001"}) {
        SCOPED_TRACE(code);
        h.Press(Page("SearchGroupRideButton"));
        EXPECT_EQ(h.TextOf(std::string(kSearchBox) + "/Title"), "FIND A GROUP RIDE");
        Type(code);
        h.Press(std::string(kSearchBox) + "/SearchButton");
        h.Advance(3.0);
        EXPECT_EQ(PopupMessage(),
                  "Group Ride not found.\nPlease check code\nOR\ncontact the organizer.");
        EXPECT_FALSE(Waiting());
        EXPECT_EQ(CurrentPage(), "6-0");
        h.Press("MobileAPP/CustomPopup/Buttons/OK");
        h.Advance(0.5);
    }
}

// A search or opening by code whose reply finds nobody logged in ends the wait and goes no
// further.
TEST_F(EventsPageTest, AFoundEventWithNobodyLoggedInEndsTheWait) {
    found["LATE000001"] = Event(42, 1, "Late Race");
    lookupDelay = 0.5;
    OpenEventsPage();
    for (bool byCode : {false, true}) {
        SCOPED_TRACE(byCode);
        auto user = LoginManager::instance->loggedInUserInfo;
        if (byCode) {
            PageManager::instance->Wait(true);
            events().OpenDetailPage("LATE000001");
        } else {
            events().DeepLinkCode("LATE000001");
        }
        EXPECT_TRUE(Waiting());
        LoginManager::instance->loggedInUserInfo = nullptr;
        h.Advance(2.0);
        EXPECT_FALSE(Waiting());
        EXPECT_FALSE(PopupUp());
        EXPECT_EQ(h.platform().http().CountTo("race/42/status"), 0);
        EXPECT_EQ(CurrentPage(), "6-0");
        LoginManager::instance->loggedInUserInfo = user;
    }
}

// Opening by code asks for status and data at once, switches to the event's kind when both have
// answered, and opens the detail a second later; a missing event is said and logged.
TEST_F(EventsPageTest, OpeningByCodeSwitchesToTheEventsKind) {
    json ride = Event(43, 3, "Linked Ride");
    ride["code"] = "LINKED0043";
    found["LINKED0043"] = ride;
    OpenEventsPage();
    h.platform().http().Route("GET", "race/43/status", Reply({{"start_in", 60}}).After(0.3));
    // A link opened while the search popup is up: the page opens again without it.
    h.Press(Page("SearchRaceButton"));
    events().OpenDetailPage("LINKED0043");
    h.Advance(0.1);
    // The data is asked for before the status has answered.
    EXPECT_EQ(h.platform().http().CountTo("race/43"), 1);
    EXPECT_EQ(events().currentEventTypeSelected, 1);
    h.Advance(0.3);
    EXPECT_EQ(events().currentEventTypeSelected, 3);
    EXPECT_EQ(h.TextOf(Page("Title")), "GROUP RIDES");
    EXPECT_TRUE(events().groupRidesTab->IsSelected());
    EXPECT_FALSE(h.IsShown(Page("SearchPopup")));
    EXPECT_FALSE(events().racesTab->IsSelected());
    EXPECT_TRUE(Navs("event").empty());
    h.Advance(1.0);
    EXPECT_EQ(Navs("event"), Strings{"LINKED0043_3"});
    EXPECT_EQ(CurrentPage(), "6-4");
    ASSERT_TRUE(events().currentEventInfo);
    EXPECT_EQ(events().currentEventInfo->name, "Linked Ride");

    for (const char* code : {"NOSUCH0002", "bad/../code"}) {
        SCOPED_TRACE(code);
        h.platform().http().ClearRequests();
        events().OpenDetailPage(code);
        h.Advance(0.5);
        EXPECT_EQ(PopupMessage(),
                  "The target event could not be found! \n Please check the link or contact the "
                  "organizer!");
        EXPECT_EQ(Lookups().size(), std::string(code).size() == 10 ? 1u : 0u);
        h.Press("MobileAPP/CustomPopup/Buttons/OK");
        h.Advance(0.5);
    }
    EXPECT_TRUE(h.Logged("Could not find any event with code: NOSUCH0002"));
    EXPECT_FALSE(h.Logged("bad/../code"));
}

}  // namespace
}  // namespace nolvi::testing
