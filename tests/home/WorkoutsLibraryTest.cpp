// The workouts pages: the opening, the carousel, the three tabs and their late replies, the
// list's rows, the upload delete, the detail page's intensity, road and start, and the organise
// form's picker, over the scripted web API and gateway.

#include <gtest/gtest.h>

#include "app/NolviUtils.h"
#include "app/SnapPageDots.h"
#include "backend/records/RoadRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/WorkoutsFixture.h"
#include "platform/ui/Image.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphTexture.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"

namespace nolvi::testing {
namespace {

using Names = std::vector<std::string>;
using Player = WorkoutManager::WorkoutPlayer;
using OptimizedScrollViews::Workouts::WorkoutPtr;

// No time is advanced between the opening and the checks, so both requests, the page change and
// the popup must all come from the one call. A missing FTP asks the rider for it but does not hold
// back the loading.
TEST_F(WorkoutsTest, OpeningAsksForAnFtpOnlyAfterTheCarouselAndTheTabWereAsked) {
    ConnectScreenApp();
    // The login has already given the rider 250, so the FTP is cleared on the record in memory.
    LoginManager::instance->loggedInUserInfo->ftp = 0;
    h.platform().http().ClearRequests();
    workouts().OpenCatHome();
    EXPECT_EQ(h.platform().http().CountTo("workouts/calendar"), 1);
    EXPECT_EQ(h.platform().http().CountTo("workouts/library"), 1);
    EXPECT_EQ(CurrentPage(), "9-0");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupMessage(), "Your FTP is not set, please first go and set it!");
    h.Advance(0.5);
    PressPopup("OK");
    EXPECT_FALSE(PopupShown());

    // With an FTP there is no popup; the tab last shown opens again.
    LoginManager::instance->loggedInUserInfo->ftp = 250;
    // View 2 is the uploads tab, as the navigation "workout_upload" below shows. OpenWorkoutsPage
    // then goes to the library whatever tab was shown.
    workouts().view = 2;
    OpenWorkouts();
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(workouts().view, 2);
    EXPECT_EQ(Navs().back(), "workout_upload ");
    workouts().OpenWorkoutsPage();
    h.Advance(0.1);
    EXPECT_EQ(Navs().back(), "workout ");
}

// The name has 33 characters and is cut to 24, in the record itself, which is why the detail page
// shows it cut as well. The null entry makes no tile: three entries give two tiles and two dots,
// and "Short" becomes Tile1.
TEST_F(WorkoutsTest, TheCarouselShowsThePlannedWorkoutsWithCutNamesAndOpensThem) {
    calendar = json::array({LibraryWorkout(31, "A planned workout of thirty chars", 3), nullptr,
                            LibraryWorkout(32, "Short", 3)});
    // Index 2, because the null entry takes up index 1. An IF of 0 hides its figure, while a TSS
    // of 1 must still show.
    calendar[2]["ifs"] = 0;
    calendar[2]["tss"] = 1;  // the smallest figure still shows
    // OpenWorkouts lets 1.2 s pass, so the loading mark is still up after it; one more second
    // takes the time to 2.2 s and past the reply.
    calendarDelay = 2;
    OpenWorkouts();
    EXPECT_TRUE(h.IsShown(Home("FeaturedLoading")));
    h.Advance(1);
    EXPECT_FALSE(h.IsShown(Home("FeaturedLoading")));
    EXPECT_EQ(h.TextOf(Home("Featured/Content/Tile0/NameTxt")), "A planned workout of thi");
    EXPECT_EQ(h.TextOf(Home("Featured/Content/Tile0/IF/IFTxt")), "0.85");
    EXPECT_EQ(h.TextOf(Home("Featured/Content/Tile0/TSS/TssTxt")), "42");
    EXPECT_EQ(h.TextOf(Home("Featured/Content/Tile0/FTPTxt")), "Current: 250");
    EXPECT_TRUE(h.IsShown(Home("Featured/Content/Tile0/IF")));
    EXPECT_FALSE(h.IsShown(Home("Featured/Content/Tile1/IF")));
    EXPECT_TRUE(h.IsShown(Home("Featured/Content/Tile1/TSS")));
    EXPECT_EQ(h.TextOf(Home("Featured/Content/Tile1/TSS/TssTxt")), "1");
    EXPECT_EQ(workouts().featuredDots->dots.size(), 2u);
    // Opened again, the old tiles go at once.
    calendarDelay = 0;
    OpenWorkouts();
    h.Advance(0.5);
    // Two and not four: tiles from the first opening that stayed would be counted here.
    EXPECT_EQ(workouts().featuredMenuItemList.size(), 2u);
    h.Press(Home("Featured/Content/Tile0"));
    h.Advance(0.2);
    EXPECT_EQ(CurrentPage(), "9-1");
    // The detail page shows the record's cut name too.
    EXPECT_EQ(h.TextOf(Detail("NameTxt")), "A planned workout of thi");
}

// Tabs share one list, so a reply must be checked against the tab that is open when it arrives.
// The delays below make the library and the calendar answer after the rider has moved on.
TEST_F(WorkoutsTest, EachTabSendsItsNavigationAndALateReplyOfAnotherTabChangesNothing) {
    ConnectScreenApp();
    uploads = json::array({LibraryWorkout(21, "My upload", 1)});
    OpenWorkouts();
    EXPECT_EQ(RowNames(), (Names{"Sweet spot", "Ramps"}));
    EXPECT_EQ(Navs().back(), "workout ");
    // No panel covers a filled list.
    for (const char* panel : {"NoLibrary", "NoCalendar", "NotSynced", "NoUploads"})
        EXPECT_FALSE(h.IsShown(Home(panel))) << panel;

    // The library answers late, after the rider went on to the uploads.
    libraryDelay = 1;
    h.Press(Home("LibraryTab"));
    h.Advance(0.1);
    EXPECT_TRUE(RowNames().empty()) << "the list is emptied when a tab opens";
    // Only the uploads request is now quick; the library request already sent keeps its delay of 1
    // s. It comes in during the 1.5 s below, when the uploads are on show, and must not replace
    // them.
    libraryDelay = 0;
    h.Press(Home("UploadsTab"));
    h.Advance(1.5);
    EXPECT_EQ(Navs().back(), "workout_upload ");
    EXPECT_EQ(workouts().view, 2);
    EXPECT_EQ(RowNames(), (Names{"My upload"}));

    // Upcoming without a TrainingPeaks link: no request, only the not-synced panel.
    h.platform().http().ClearRequests();
    h.Press(Home("UpcomingTab"));
    h.Advance(0.5);
    EXPECT_EQ(Navs().back(), "workout_upcoming ");
    // The missing link is known on the device, so the tab shows its panel without asking the
    // server.
    EXPECT_EQ(h.platform().http().CountTo("workouts/calendar"), 0);
    EXPECT_TRUE(h.IsShown(Home("NotSynced")));
    EXPECT_TRUE(RowNames().empty());
    // Linked: the calendar's entries, the loading mark gone.
    ASSERT_NO_FATAL_FAILURE(LinkTrainingPeaks());
    calendar = json::array({LibraryWorkout(31, "Planned", 3)});
    // Long enough for the loading mark to be seen at 0.1 s and gone at 0.6 s.
    calendarDelay = 0.3;
    h.Press(Home("UpcomingTab"));
    h.Advance(0.1);
    EXPECT_FALSE(h.IsShown(Home("NotSynced")));
    EXPECT_TRUE(h.IsShown(Home("CalendarLoading")));
    h.Advance(0.5);
    EXPECT_FALSE(h.IsShown(Home("CalendarLoading")));
    EXPECT_EQ(RowNames(), (Names{"Planned"}));
    Node* planned = RowNamed("Planned");
    ASSERT_TRUE(planned);
    EXPECT_TRUE(planned->Find("Calendar")->ActiveSelf());
    // The scripted start_at is 0, the start of Unix time, which was a Thursday.
    EXPECT_EQ(planned->Find("Calendar/Text")->GetComponent<Text>()->text, "Thu, 01 Jan");
    // A late calendar reply after the library tab opened changes nothing, and the loading
    // mark goes with the tab.
    calendarDelay = 1;
    h.Press(Home("UpcomingTab"));
    h.Advance(0.1);
    EXPECT_TRUE(h.IsShown(Home("CalendarLoading")));
    h.Press(Home("LibraryTab"));
    h.Advance(0.1);
    EXPECT_FALSE(h.IsShown(Home("CalendarLoading")));
    // The calendar reply is due 1 s after its tab was pressed, so this wait takes in its arrival
    // with the library open.
    h.Advance(1.5);
    EXPECT_EQ(RowNames(), (Names{"Sweet spot", "Ramps"}));
    calendarDelay = 0;
    // An empty calendar shows its panel; the library tab hides it again.
    calendar = json::array();
    h.Press(Home("UpcomingTab"));
    h.Advance(0.5);
    EXPECT_TRUE(h.IsShown(Home("NoCalendar")));
    h.Press(Home("LibraryTab"));
    h.Advance(0.5);
    EXPECT_FALSE(h.IsShown(Home("NoCalendar")));
    EXPECT_FALSE(h.IsShown(Home("NotSynced")));
}

// Panels belong to their tab: each switch must hide the panel of the tab before, or two would lie
// on each other.
TEST_F(WorkoutsTest, EmptyTabsShowTheirPanelsAndTheUploadAddress) {
    library = json::array();
    OpenWorkouts();
    EXPECT_TRUE(h.IsShown(Home("NoLibrary")));
    h.Press(Home("UploadsTab"));
    h.Advance(0.5);
    EXPECT_FALSE(h.IsShown(Home("NoLibrary")));
    EXPECT_TRUE(h.IsShown(Home("NoUploads")));
    // The address comes from user/static-data, a request of its own, so the panel must not depend
    // on that request going well.
    EXPECT_EQ(h.TextOf(Home("NoUploads/Address")), "workouts@nolvi.test");
    // Without the address the panel shows all the same.
    staticFails = true;
    h.Press(Home("LibraryTab"));
    h.Advance(0.5);
    h.Press(Home("UploadsTab"));
    h.Advance(0.5);
    EXPECT_TRUE(h.IsShown(Home("NoUploads")));
    staticFails = false;
    // A failed library read shows the library's panel; on the uploads tab it is only logged.
    libraryFails = true;
    h.Press(Home("LibraryTab"));
    h.Advance(0.5);
    EXPECT_TRUE(h.IsShown(Home("NoLibrary")));
    h.Press(Home("UploadsTab"));
    h.Advance(0.5);
    // A failed read is not an empty list: telling the rider that there are no uploads would be
    // wrong. The library's panel from the step before must be gone as well.
    EXPECT_FALSE(h.IsShown(Home("NoUploads")));
    EXPECT_FALSE(h.IsShown(Home("NoLibrary")));
}

// The cut depends on the source. The list keeps 37 characters of a library name and 25 of a
// planned one with source 3, so 40 "b" become 37 and 30 "c" become 25, while 30 "a" stay whole.
// The last name has 38 characters and loses one; its "é" must count as one character and not as
// two bytes.
TEST_F(WorkoutsTest, TheListDropsWorkoutsWithoutIntervalsCutsNamesAndHidesZeroFigures) {
    library = json::array(
        {LibraryWorkout(1, "No intervals one", 0, {}), LibraryWorkout(2, std::string(30, 'a')),
         LibraryWorkout(3, std::string(40, 'b')), LibraryWorkout(4, "No intervals two", 0, {}),
         LibraryWorkout(5, "Zero figures"), LibraryWorkout(6, std::string(30, 'c'), 3),
         LibraryWorkout(7, "\xC3\xA9" + std::string(37, 'e'))});
    // Index 4 is "Zero figures"; the entries without intervals are dropped later, by the app, and
    // still count here.
    library[4]["ifs"] = 0;
    library[4]["tss"] = 0;
    OpenWorkouts();
    // The list object given holds the others, in their order.
    Names held;
    // Reads the records and not the rows: the names are cut in the records, and the two workouts
    // without intervals never reach the list.
    for (const auto& w : *list().parameters.WorkoutsList) held.push_back(w->name.value_or(""));
    EXPECT_EQ(held, (Names{std::string(30, 'a'), std::string(37, 'b'), "Zero figures",
                           std::string(25, 'c'), "\xC3\xA9" + std::string(36, 'e')}));
    EXPECT_EQ(RowNames().size(), 5u);
    Node* zero = RowNamed("Zero figures");
    ASSERT_TRUE(zero);
    EXPECT_FALSE(zero->Find("IF")->ActiveSelf());
    EXPECT_FALSE(zero->Find("TSS")->ActiveSelf());
    Node* other = RowNamed(std::string(30, 'a'));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->Find("IF")->ActiveSelf());
    EXPECT_EQ(other->Find("IF/IFTxt")->GetComponent<Text>()->text, "0.85");
    EXPECT_EQ(other->Find("TSS/TssTxt")->GetComponent<Text>()->text, "42");
    // The expected text comes from the app's own helper, so this checks that the row shows the 600
    // s and not how a duration is written.
    EXPECT_EQ(other->Find("DurationTxt")->GetComponent<Text>()->text,
              NolviUtils::TimeUntilSeconds(600));
    EXPECT_FALSE(other->Find("Calendar")->ActiveSelf());
    Node* planned = RowNamed(std::string(25, 'c'));
    ASSERT_TRUE(planned);
    EXPECT_TRUE(planned->Find("Calendar")->ActiveSelf());
    // The graph is painted once, into the record.
    EXPECT_TRUE((*list().parameters.WorkoutsList)[0]->texture);
}

// A row that showed an upload is filled again with a library workout, so the fill must set the
// delete button off as well as on; otherwise it would stay on library rows.
TEST_F(WorkoutsTest, DeleteButtonsShowOnUploadsOnlyAlsoOnReusedRows) {
    uploads =
        json::array({LibraryWorkout(21, "Upload one", 1), LibraryWorkout(22, "Upload two", 1)});
    OpenWorkouts();
    h.Press(Home("UploadsTab"));
    h.Advance(0.5);
    ASSERT_EQ(RowNames(), (Names{"Upload one", "Upload two"}));
    EXPECT_TRUE(RowNamed("Upload one")->Find("DeleteBtn")->ActiveSelf());
    h.Press(Home("LibraryTab"));
    h.Advance(0.5);
    ASSERT_EQ(RowNames(), (Names{"Sweet spot", "Ramps"}));
    for (const char* name : {"Sweet spot", "Ramps"})
        EXPECT_FALSE(RowNamed(name)->Find("DeleteBtn")->ActiveSelf()) << name;
    // The rows were reused: one view holder per row made.
    Node* content = h.Find(Home("WorkoutsList/WorkoutsScroll/Content"));
    // Holders and child nodes must match in number. A second set of rows made for the new tab
    // would break this, or would leave rows that no holder fills.
    EXPECT_EQ(list().holders.size(), content->Children().size());
}

// An answer from the server, even a refusal, loads the list again, since the server's state may
// differ from what is shown. When no answer came, the error is logged and nothing is loaded. The
// success line may appear in the first case only.
TEST_F(WorkoutsTest, DeletingAnUploadSendsOnlyTheSessionHeadersAndLogsSuccessOnlyForIt) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        double wait;
        bool deleted;
        bool reloaded;
        const char* logged;
    };
    // The waits go with the replies: 1 s covers those that come after 0.5 s, and 5.5 s passes the
    // 5 s timeout of the request that is never answered.
    const Case cases[] = {
        {"deleted", TestHttp::Reply(200, Envelope(200, "null")).After(0.5), 1, true, true,
         "Deleted succesfully!"},
        {"refused", TestHttp::Reply(200, Envelope(403, "null")).After(0.5), 1, false, true,
         "HTTP 200, status 403"},
        {"HTTP error", TestHttp::Reply(404, "not found").After(0.5), 1, false, true, "HTTP 404"},
        {"unreachable", TestHttp::Reply(0, {}, "Connection refused", 0.5), 1, false, false,
         "Connection refused"},
        {"no answer", TestHttp::Reply::Never(), 5.5, false, false, TestHttp::kTimeoutError},
    };
    uploads = json::array({LibraryWorkout(21, "Upload one", 1)});
    OpenWorkouts();
    h.Press(Home("UploadsTab"));
    h.Advance(0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteReply = c.reply;
        h.ClearLogs();
        h.platform().http().ClearRequests();
        // The row is looked up again in each round, because the list may have been filled anew. It
        // is there even after the successful delete, as the scripted uploads do not change.
        Node* row = RowNamed("Upload one");
        ASSERT_TRUE(row);
        h.Press(row->Find("DeleteBtn"));
        h.Advance(0.1);
        EXPECT_EQ(PopupMessage(), "Are you sure you want to delete this workout?");
        PressPopup("Yes");
        // PressPopup lets 0.1 s pass and no reply comes before 0.5 s, so the overlay must be up
        // here in every case.
        EXPECT_TRUE(Waiting());
        h.Advance(c.wait);
        const auto sent = h.platform().http().RequestsTo("workouts/21");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Method(), "DELETE");
        EXPECT_EQ(sent[0].Url(), std::string(kTestApi) + "workouts/21");
        // The count matters as much as the two values: a header added to every request by default
        // would make it fail.
        EXPECT_EQ(sent[0].request.headers.size(), 2u);
        EXPECT_EQ(sent[0].Header("uuid"), kUuid);
        EXPECT_EQ(sent[0].Header("token"), kToken);
        EXPECT_EQ(sent[0].request.timeoutSeconds, 5.0);
        EXPECT_TRUE(h.Logged("DELETE " + std::string(kTestApi) + "workouts/21"));
        EXPECT_EQ(h.Logged("Deleted succesfully!"), c.deleted);
        EXPECT_EQ(h.Logged("There was an error!"), !c.reloaded);
        EXPECT_TRUE(h.Logged(c.logged)) << c.logged;
        EXPECT_EQ(h.platform().http().CountTo("workouts/library"), c.reloaded ? 1 : 0);
        EXPECT_FALSE(Waiting());
        h.Advance(0.5);
        EXPECT_EQ(workouts().view, 2) << "the uploads show again";
    }
    // "No" sends nothing.
    h.platform().http().ClearRequests();
    h.Press(RowNamed("Upload one")->Find("DeleteBtn"));
    h.Advance(0.1);
    PressPopup("No");
    h.Advance(0.5);
    EXPECT_EQ(h.platform().http().CountTo("workouts/21"), 0);
}

// --- The detail page -----------------------------------------------------------------------

class WorkoutDetailTest : public WorkoutsTest {
protected:
    // The base SetUp has to run first, as it makes the routes and the login. The roads are
    // scripted before the page opens. Charlie, of type 1, is there to be passed over by the road
    // button; workout 12 has a road with section 0 and flipped "1", which the start test needs.
    void SetUp() override {
        WorkoutsTest::SetUp();
        started =
            json::array({WorkoutRoad(1, "rs-a", "Alpha"), WorkoutRoad(2, "rs-b", "Bravo"),
                         WorkoutRoad(3, "rs-c", "Charlie", 1), WorkoutRoad(4, "rs-d", "Delta")});
        workoutRoads["11"] = WorkoutRoad(1, "rs-a", "Alpha");
        workoutRoads["12"] = WorkoutRoad(4, "rs-d", "Delta", 0, 0, "1");
        ConnectScreenApp();
        OpenWorkouts();
    }
    // The default wait lets the page change and its touch block pass, so the next press is taken.
    // A test that wants to see the page still loading gives a shorter one.
    void OpenRow(const std::string& name, double wait = 1.2) {
        Node* row = RowNamed(name);
        ASSERT_TRUE(row) << name;
        h.Press(row);
        h.Advance(wait);
    }
    // Valid only while a workout is selected, as the pointer is not checked.
    APIDef::WorkoutInfo& Shown() { return *workouts().selectedWorkoutInfo; }
    void Slide(float v) {
        workouts().ergSlider->SetValue(v);
        h.Advance(0.1);
    }
};

// The workout's own data shows at once and only what depends on the road waits, so the test looks
// twice: at 0.1 s, before the road reply due at 0.3 s, and again at 0.6 s.
TEST_F(WorkoutDetailTest, TheDetailShowsTheWorkoutItsRoadAndTellsTheScreenApp) {
    roadDelays["11"] = 0.3;
    OpenRow("Sweet spot", 0.1);
    EXPECT_EQ(CurrentPage(), "9-1");
    EXPECT_EQ(h.TextOf(Detail("NameTxt")), "Sweet spot");
    // The scripted IF is 0.85. This page shows it as "1", where the list's rows show "0.85".
    EXPECT_EQ(h.TextOf(Detail("IF/IFTxt")), "1");
    EXPECT_EQ(h.TextOf(Detail("TSS/TssTxt")), "42");
    EXPECT_EQ(h.TextOf(Detail("GraphCard/FTPTxt")), "Current: 250");
    EXPECT_EQ(h.TextOf(Detail("DescriptionTxt")), "Steady work.");
    EXPECT_EQ(h.TextOf(Detail("Road/RoadNameTxt")), "Loading...");
    EXPECT_EQ(h.TextOf(Detail("DP_TrainBtn/Label")), "Loading...");
    EXPECT_FALSE(workouts().trainBtn->interactable);
    EXPECT_EQ(workouts().ergSlider->Value(), 1);
    h.Advance(0.5);
    EXPECT_TRUE(workouts().trainBtn->interactable);
    EXPECT_EQ(h.TextOf(Detail("DP_TrainBtn/Label")), "TRAIN ON ALPHA");
    EXPECT_EQ(h.TextOf(Detail("Road/RoadNameTxt")), "Alpha");
    // The parameter joins the road's uuid, the workout's id and its source.
    EXPECT_EQ(Navs().back(), "workout_details rs-a_11?source=0");
    // The 0.5 s intensity reset told the Screen App.
    ASSERT_FALSE(Sent("change_graph_FTP").empty());
    EXPECT_EQ(workouts().currentGraphFTP, 1);
    // The graph turned the fractions into watts of the rider's FTP, with their labels.
    EXPECT_EQ(Powers(Shown()), (std::vector<float>{125, 250}));
    // The started roads are asked by the first detail page only.
    ASSERT_TRUE(workouts().roadInfos);
    EXPECT_EQ(workouts().roadInfos->size(), 4u);
    const int asked = h.platform().http().CountTo("roads/started");
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(1.2);
    OpenRow("Ramps");
    // The second detail page uses the started roads kept in roadInfos, so the count must not grow.
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), asked);
}

// The first workout leaves a road and an enabled train button behind. The second must switch the
// button off again, or it could start on the road of the workout before.
TEST_F(WorkoutDetailTest, UntilItsRoadArrivesAWorkoutCannotStart) {
    OpenRow("Sweet spot");
    ASSERT_TRUE(workouts().trainBtn->interactable);
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(1.2);
    // The next workout has no IF, and its road comes late.
    roadDelays["12"] = 5;
    // The list shares its records with the pages, so a change made here shows when the detail
    // opens.
    auto shown = list().parameters.WorkoutsList;
    (*shown)[1]->ifs = 0;
    OpenRow("Ramps");
    EXPECT_FALSE(workouts().trainBtn->interactable);
    EXPECT_FALSE(h.IsShown(Detail("IF")));
    EXPECT_TRUE(h.IsShown(Detail("TSS")));
    const int asked = h.platform().http().CountTo("roads/started");
    // Called directly, since a press on the disabled button would not get this far: the method
    // itself must refuse while the road is missing. No request and no overlay show that it
    // returned early.
    workouts().StartWorkoutOnCurrentRoad();
    h.Advance(0.1);
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), asked);
    EXPECT_FALSE(Waiting());
    h.Advance(5);
    EXPECT_TRUE(workouts().trainBtn->interactable);
}

// In Honolulu, ten hours behind UTC, Unix time 0 is still Wednesday 31 December. The label must
// give the UTC day, or a plan would move with the rider's time zone.
TEST_F(WorkoutDetailTest, ACalendarEntryPlannedAtUnixZeroLabelsTheTrainButtonWithItsUtcDay) {
    ASSERT_NO_FATAL_FAILURE(LinkTrainingPeaks());
    calendar = json::array({LibraryWorkout(31, "Planned", 3)});
    workoutRoads["31"] = WorkoutRoad(1, "rs-a", "Alpha");
    ASSERT_TRUE(h.platform().clock().SetTimeZone("Pacific/Honolulu"));
    h.Press(Home("UpcomingTab"));
    h.Advance(0.5);
    OpenRow("Planned");
    EXPECT_EQ(h.TextOf(Detail("DP_TrainBtn/Label")), " SCHEDULED FOR\nThu, 01 Jan");
    EXPECT_EQ(Navs().back(), "workout_details rs-a_31?source=3");
}

// The slider runs from 0 to 2 with 1 as neutral, and its distance from 1 counts for a tenth: 2
// gives 10 percent more, so 250 W become 275, and 0 gives 225. The order of the cases matters:
// scaling the powers already at 275 down by a tenth would give 247.5 and not 225.
TEST_F(WorkoutDetailTest, TheSliderScalesFromTheUnscaledPowersAndReopeningDoesNotCompound) {
    struct Case {
        float value;
        const char* text;
        std::vector<float> powers;
    };
    // At 1.05 the change is half a percent, so 250 W become 251.25; the powers follow, but the
    // label shows no difference.
    const Case cases[] = {
        {1.05f, "Current: 250", {125.625f, 251.25f}},
        {2, "Current: 250 +25", {137.5f, 275}},
        {0, "Current: 250 -25", {112.5f, 225}},
        {1, "Current: 250", {125, 250}},
    };
    OpenRow("Sweet spot");
    // Taken once, before any move, so the line's place is measured by a fixed scale. A graph that
    // changed its scale with the powers would fail the check below.
    const float unit = workouts().detailGraph->heightUnit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Slide(c.value);
        EXPECT_EQ(h.TextOf(Detail("GraphCard/FTPTxt")), c.text);
        const auto powers = Powers(Shown());
        ASSERT_EQ(powers.size(), 2u);
        EXPECT_NEAR(powers[0], c.powers[0], 0.01);
        EXPECT_NEAR(powers[1], c.powers[1], 0.01);
        EXPECT_EQ(workouts().currentGraphFTP, c.value);
        // The line of the FTP moves against the slider: at 2, a is 0.1 and the line stands at 0.9
        // of 250 units of height, while the powers rise to 1.1 of theirs.
        const float a = (c.value - 1) * 0.1f;
        EXPECT_NEAR(workouts().detailGraph->graphFTPLine.lock()->anchoredPosition.y,
                    -(1 - a) * unit * 250, 0.01);
    }
    // Left at 2, the workout opens again from its own powers.
    Slide(2);
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(1.2);
    OpenRow("Sweet spot");
    EXPECT_EQ(workouts().ergSlider->Value(), 1);
    // Had the page kept the scaled powers as the new base, they would read 137.5 and 275 here, and
    // the next move to 2 would give 302.5 instead of 275.
    EXPECT_EQ(Powers(Shown()), (std::vector<float>{125, 250}));
    Slide(2);
    EXPECT_NEAR(Powers(Shown())[1], 275, 0.01);
}

TEST_F(WorkoutDetailTest, TheRoadButtonCyclesTheOtherFreeRidesAndWaitsForTheWorkoutsRoad) {
    OpenRow("Sweet spot");
    Names seen;
    for (int i = 0; i < 4; ++i) {
        h.Press(Detail("Road/ChangeRoadBtn"));
        h.Advance(0.1);
        seen.push_back(h.TextOf(Detail("Road/RoadNameTxt")));
    }
    // Alpha is on show at first, so the cycle starts with Bravo, passes over Charlie because of
    // its type, and comes round to Alpha after Delta.
    EXPECT_EQ(seen, (Names{"Bravo", "Delta", "Alpha", "Bravo"}));
    EXPECT_EQ(h.TextOf(Detail("DP_TrainBtn/Label")), "TRAIN ON BRAVO");
    EXPECT_EQ(Navs().back(), "workout_details rs-b_11?source=0");
    // The chosen road stays for the next workout; its own road comes late and the button
    // waits for it.
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(1.2);
    roadDelays["12"] = 3;
    OpenRow("Ramps");
    h.Press(Detail("Road/ChangeRoadBtn"));
    h.Advance(0.1);
    EXPECT_EQ(h.TextOf(Detail("Road/RoadNameTxt")), "Loading...");
    // The road is due 3 s after the row was pressed and 1.3 s have passed, so it comes in during
    // this wait. The rider's choice, Bravo, stays on show; the workout's own road, Delta, is only
    // kept as the default.
    h.Advance(2);
    EXPECT_EQ(h.TextOf(Detail("Road/RoadNameTxt")), "Bravo");
    EXPECT_EQ(workouts().defaultRoadInfo->label, "Delta");
    // A road reply for a workout left meanwhile is dropped.
    auto shown = list().parameters.WorkoutsList;
    roadDelays["11"] = 1;
    roadDelays["12"] = 0;
    // Workout 11 is asked with a delay of 1 s and workout 12, opened 0.1 s later, is answered at
    // once. The older reply therefore comes last and must not put Alpha in place of Delta.
    workouts().OpenDetailWorkout((*shown)[0]);
    h.Advance(0.1);
    workouts().OpenDetailWorkout((*shown)[1]);
    h.Advance(1.5);
    EXPECT_EQ(workouts().selectedWorkoutInfo->id, 12);
    EXPECT_EQ(workouts().defaultRoadInfo->label, "Delta");
    EXPECT_TRUE(h.Logged("came after another workout was opened"));
}

// The started roads are asked again at the start, as a road's server may have come back under a
// new uuid since the page opened. The uuid is looked for first and the road's id second.
TEST_F(WorkoutDetailTest, AStartSendsTheScaledWorkoutOnTheRoadFoundByUuidOrById) {
    struct Case {
        const char* name;
        const char* row;
        json fresh;  // the started roads at the start
        const char* uuid;
        int section;
        bool reversed;
        bool byId;
    };
    // In the second case the fresh list gives road 4 a new uuid, section 5 and no flip. Only the
    // uuid is taken from it: the workout's own road decides the rest, its flipped "1" giving
    // reversed and its section 0 being sent as 20.
    const Case cases[] = {
        {"by uuid", "Sweet spot", json::array({WorkoutRoad(1, "rs-a", "Alpha")}), "rs-a", 5, false,
         false},
        {"by id, section 0, flipped", "Ramps", json::array({WorkoutRoad(4, "rs-d2", "Delta")}),
         "rs-d2", 20, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectScreenApp();
        OpenWorkouts();
        OpenRow(c.row);
        Slide(2);
        // Changed only after the detail has opened, so the page still knows the old roads and the
        // start has to find the new ones itself.
        started = c.fresh;
        h.ClearLogs();
        // Counts the starts already sent, so that the check below needs a new one from this case.
        const auto before = Sent("start_ride").size();
        h.Press(Detail("DP_TrainBtn"));
        h.Advance(0.3);
        const auto starts = Sent("start_ride");
        // The first case's ride, left for the menu, may be resumed on the way: the last start
        // is this one.
        ASSERT_GT(starts.size(), before);
        const json& p = starts.back()["payload"];
        EXPECT_EQ(p["roadUUID"], c.uuid);
        EXPECT_EQ(p["section"], c.section);
        EXPECT_EQ(p["reversed"], c.reversed);
        EXPECT_EQ(p["rideWithUuid"], "");
        EXPECT_EQ(p["spectate"], false);
        EXPECT_EQ(p["workoutId"], std::to_string(Shown().id));
        EXPECT_EQ(h.Logged("road to start uuid not found, checking for same ID"), c.byId);
        EXPECT_EQ(h.Logged("starting same road with new ID"), c.byId);
        EXPECT_EQ(h.Logged("road to start ID is:"), !c.byId);
        ASSERT_TRUE(Player::CurrentWorkout);
        EXPECT_NE(Player::CurrentWorkout.get(), &Shown()) << "a copy";
        // The slider stands at 2, so the copy must hold the scaled 275 W; the player rides what
        // the rider saw on the graph.
        EXPECT_NEAR(Player::CurrentWorkout->intervals[1]->power, 275, 0.01);
        EXPECT_EQ(CurrentPage(), "10-0");
        EXPECT_FALSE(Waiting());
        // The first start done, the second begins from the menu again.
        Receive(Status("sA", "menu"));
        h.Advance(0.1);
    }
}

// Every refusal must leave things as they were before the press: no start sent, the player's
// workout untouched, the overlay down and the train button ready for another try.
TEST_F(WorkoutDetailTest, ARefusedStartLeavesThePlayersWorkoutAndTheOverlayDown) {
    // A marker workout: comparing the pointer afterwards shows any replacement, even one with
    // equal content.
    auto kept = std::make_shared<APIDef::WorkoutInfo>();
    kept->id = 99;
    struct Case {
        const char* name;
        std::string scene;  // the Screen App's scene; empty: its status is 16 s old
        bool roadGone;
        bool roadsFail;
        const char* message;
        const char* title;
    };
    const Case cases[] = {
        {"road gone", "menu", true, false, "This road server is no longer available.", ""},
        {"roads failed", "menu", false, true, "Could not get road data. Please retry.", ""},
        {"busy", "riding", false, false,
         "Please end your current ride before starting the next one.", ""},
        {"no Screen App", "", false, false, "Please make sure the screen app is running.",
         "No Screen app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player::CurrentWorkout = kept;
        ConnectScreenApp(c.scene.empty() ? "menu" : c.scene);
        OpenWorkouts();
        OpenRow("Sweet spot");
        Slide(2);
        // The lone road left differs from Alpha in both uuid and id, so neither lookup can find
        // it.
        started = c.roadGone ? json::array({WorkoutRoad(9, "rs-x", "Other")})
                             : json::array({WorkoutRoad(1, "rs-a", "Alpha")});
        roadsFail = c.roadsFail;
        // The connection is made in the normal way first. 16 s without a new status then make the
        // app treat the Screen App as absent.
        if (c.scene.empty()) h.Advance(16);
        h.ClearLogs();
        const auto before = Sent("start_ride").size();
        h.Press(Detail("DP_TrainBtn"));
        h.Advance(0.3);
        EXPECT_EQ(Sent("start_ride").size(), before);
        EXPECT_EQ(Player::CurrentWorkout, kept);
        EXPECT_FALSE(Waiting());
        EXPECT_TRUE(workouts().trainBtn->interactable);
        ASSERT_TRUE(PopupShown());
        EXPECT_EQ(PopupMessage(), c.message);
        EXPECT_EQ(h.TextOf(std::string(kWorkoutsPopup) + "/Title"), c.title);
        EXPECT_EQ(h.Logged("no screen app"), c.scene.empty());
        // Where the road is the trouble, closing the popup leads away to the dashboard, as this
        // page has nothing to start on. The other two are for the rider to put right, so their
        // popup just closes.
        if (c.roadGone || c.roadsFail) {
            PressPopup("Ok");
            EXPECT_EQ(CurrentPage(), "2-0");
            // The dashboard shows its workouts.
            EXPECT_EQ(PageManager::instance->cat2Home->browser->currentView, 2);
        } else {
            PressPopup("Ok");
        }
        // Put back so that the failure stays within its own case.
        roadsFail = false;
    }
}

// Whether the home loads depends on the page the rider comes from. Coming straight from a detail
// keeps the list; coming from elsewhere loads it, also when a detail was visited before that.
TEST_F(WorkoutsTest, TheHomeLoadsWhenOpenedFromElsewhereButNotBackFromADetail) {
    OpenWorkouts();
    auto& http = h.platform().http();
    // Opened as the side panel opens it, from the roads page.
    PageManager::instance->JumpToPage("5", "0");
    h.Advance(1.2);
    // Cleared before each way of opening, so every count stands for that opening alone.
    http.ClearRequests();
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(1.2);
    EXPECT_EQ(http.CountTo("workouts/library"), 1);
    EXPECT_EQ(http.CountTo("workouts/calendar"), 1);
    // Back from a detail the list stays.
    h.Press(RowNamed("Ramps"));
    h.Advance(1.2);
    http.ClearRequests();
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(1.2);
    EXPECT_EQ(http.CountTo("workouts/library"), 0);
    // From a detail to another page and then to the home: it loads again.
    h.Press(RowNamed("Ramps"));
    h.Advance(1.2);
    PageManager::instance->JumpToPage("5", "0");
    h.Advance(1.2);
    http.ClearRequests();
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(1.2);
    EXPECT_EQ(http.CountTo("workouts/library"), 1);
    // Opened in code, it loads once.
    http.ClearRequests();
    OpenWorkouts();
    // Exactly one: OpenCatHome loads the page and also changes to it, and the page change must not
    // load a second time.
    EXPECT_EQ(http.CountTo("workouts/library"), 1);
    PageManager::instance->JumpToPage("5", "0");
    h.Advance(1.2);
    http.ClearRequests();
    PageManager::instance->JumpToPage("9", "0");
    h.Advance(1.2);
    // The opening in code must not leave a mark behind that makes the next ordinary opening skip
    // its load.
    EXPECT_EQ(http.CountTo("workouts/library"), 1);
}

// --- Shared records -------------------------------------------------------------------------

TEST_F(WorkoutsTest, PaintingWithoutAnFtpWritesNoZeroWattsIntoTheWorkouts) {
    LoginManager::instance->loggedInUserInfo->ftp = 0;
    OpenWorkouts();
    ASSERT_EQ(RowNames().size(), 2u);
    // The rows paint from the same records that the detail page opens later. A fraction multiplied
    // by an FTP of 0 and written back would be lost for good.
    for (const auto& w : *list().parameters.WorkoutsList) {
        EXPECT_EQ(Powers(*w), (std::vector<float>{0.5f, 1.0f})) << "the fractions stay";
        EXPECT_TRUE(w->texture);
    }
    // The detail graph takes its stand-in FTP.
    PressPopup("OK");
    workouts().OpenDetailWorkout((*list().parameters.WorkoutsList)[0]);
    h.Advance(1.2);
    ASSERT_TRUE(workouts().selectedWorkoutInfo);
    EXPECT_EQ(Powers(*workouts().selectedWorkoutInfo), (std::vector<float>{75, 150}));
}

TEST_F(WorkoutsTest, WithoutAnFtpTheRowsPaintFractionsAtTheStandInAndWattsAsThey) {
    LoginManager::instance->loggedInUserInfo->ftp = 0;
    // 10.5 W is watts; 0.07 of the stand-in 150 W is 10.5 W too: both bars as high.
    library = json::array({LibraryWorkout(1, "Even", 0, {10.5, 0.07})});
    // A null at the end of the intervals, which the reading of the reply and the painting both
    // have to bear.
    library[0]["intervals"].push_back(nullptr);
    OpenWorkouts();
    Node* row = RowNamed("Even");
    ASSERT_TRUE(row);
    auto* graph = row->Find("WorkoutGraph")->GetComponent<WorkoutGraphTexture>();
    ASSERT_GE(graph->_intervals.size(), 2u);
    // Equal heights show that 0.07 was scaled and 10.5 was not. Scaling both, or neither, would
    // put the bars far apart.
    EXPECT_NEAR(graph->_intervals[0].y, graph->_intervals[1].y, 0.01);
    // A hole in a record's intervals is skipped too.
    auto holed = std::make_shared<APIDef::WorkoutInfo>(*(*list().parameters.WorkoutsList)[0]);
    // The copy would otherwise carry the finished picture along and the graph would not be painted
    // from the holed intervals.
    holed->texture = nullptr;
    holed->intervals.push_back(nullptr);
    list().Setup(std::make_shared<OptimizedScrollViews::Workouts::WorkoutList>(
        OptimizedScrollViews::Workouts::WorkoutList{holed}));
    h.Advance(0.1);
    EXPECT_EQ(RowNames(), (Names{"Even"}));
    EXPECT_TRUE(holed->texture);
}

TEST_F(WorkoutsTest, SetupWithTheListItShowsKeepsIt) {
    OpenWorkouts();
    auto shown = list().parameters.WorkoutsList;
    ASSERT_EQ(shown->size(), 2u);
    // The list given and the list held are the same object here. Emptying the held one before
    // reading the given one would lose both workouts.
    list().Setup(shown);
    h.Advance(0.1);
    EXPECT_EQ(shown->size(), 2u);
    EXPECT_EQ(RowNames(), (Names{"Sweet spot", "Ramps"}));
    // Positions outside the rows name no workout.
    EXPECT_EQ(list().WorkoutAt(-1), nullptr);
    // The first position past the end; the last valid one, 1, is checked next.
    EXPECT_EQ(list().WorkoutAt(static_cast<int>(list().Data.size())), nullptr);
    EXPECT_EQ(list().WorkoutAt(1)->id, 12);
    // The shown list emptied under its rows: a refill writes nothing.
    const std::vector<WorkoutPtr> kept = *shown;
    shown->clear();
    kept[0]->name = "Renamed";
    // The holders still point at positions 0 and 1, which the list no longer has. The changed name
    // would show up if a row were written from a record it had kept.
    for (const auto& holder : list().holders) list().UpdateViewsHolder(*holder);
    EXPECT_EQ(RowNames(), (Names{"Sweet spot", "Ramps"}));
    *shown = kept;
    // Clear empties the list it shows; no list at all shows none.
    list().Clear();
    // Clear works on the shared list itself, so whoever else holds the pointer sees it emptied
    // too.
    EXPECT_TRUE(shown->empty());
    list().Setup(nullptr);
    h.Advance(0.1);
    EXPECT_TRUE(RowNames().empty());
    // Even after a null list the parameter holds an object, so code that reads it needs no check.
    ASSERT_TRUE(list().parameters.WorkoutsList);
}

// The picker shows the same kind of list as the workouts home, but a press must go to the organise
// form. The choice is left in MenuSelectedWorkout, and the rider returns to page 6-2.
TEST_F(WorkoutsTest, APickerRowHandsTheWorkoutToTheGroupRideAndNeverOpensTheDetail) {
    Cat6Manager& events = *PageManager::instance->Cat6Manager.Get();
    events.OpenSelectWorkoutPage();
    h.Advance(0.5);
    Node* content = h.Find("MobileAPP/Pages/6-6/WorkoutsList/WorkoutsScroll/Content");
    ASSERT_TRUE(content);
    ASSERT_EQ(events.pickerWorkouts->size(), 2u);
    Node* row = nullptr;
    // RowNamed searches the list of the workouts home only, so the picker's rows are searched
    // here. Inactive rows are passed over, as they may hold old text.
    for (const auto& r : content->Children())
        if (r->ActiveSelf() && r->Find("NameTxt")->GetComponent<Text>()->text == "Ramps")
            row = r.get();
    ASSERT_TRUE(row);
    h.Press(row);
    h.Advance(0.3);
    EXPECT_NE(CurrentPage(), "9-1");
    EXPECT_EQ(CurrentPage(), "6-2");
    ASSERT_TRUE(Player::MenuSelectedWorkout);
    EXPECT_EQ(Player::MenuSelectedWorkout->id, 12);
}

}  // namespace
}  // namespace nolvi::testing
