#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "platform/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/RidersFixture.h"
#include "ride/RidingFixture.h"
#include "ride/UsersScroll.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi::testing {
namespace {

class RidersListTest : public RidersFixture {};

// On a loop the nearer way round decides ahead or behind; each group runs from the highest
// key down, riders of the own section after every other rider of their group.
TEST_F(RidersListTest, ALoopListsTheRidersAheadThenTheOwnRiderThenThoseBehind) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    struct Case {
        const char* what;
        On own;
        std::vector<On> others;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"own section 5: 40 ahead, 98 behind (7 back), 60 behind (45 back)",
         {kShortId, 5},
         {{40, 40}, {98, 98}, {60, 60}},
         {"RIDER 40", "ME", "RIDER 98", "RIDER 60"}},
        {"own section 95: 3 is 8 ahead (key 103), before 97",
         {kShortId, 95},
         {{97, 97}, {3, 3}},
         {"RIDER 3", "RIDER 97", "ME"}},
        {"own section: a larger l closes the ahead group, the rest open the behind group",
         {kShortId, 50, 10},
         {{51, 50, 30}, {70, 70}, {52, 50, 20}, {53, 50, 5}, {30, 30}},
         {"RIDER 70", "RIDER 51", "RIDER 52", "ME", "RIDER 53", "RIDER 30"}},
        {"just before the start is behind a rider just past it",
         {kShortId, 2},
         {{99, 99}, {50, 50}, {51, 51}},
         {"RIDER 51", "RIDER 50", "ME", "RIDER 99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<On> all = {c.own};
        all.insert(all.end(), c.others.begin(), c.others.end());
        // Riders of the earlier cases ride the other way now: they are not listed.
        for (const On& old : riders_)
            if (std::none_of(all.begin(), all.end(), [&](const On& r) { return r.id == old.id; }))
                all.push_back({old.id, 1, 0, true});
        Ride(all);
        AnswerAll();
        Refresh(2);
        EXPECT_EQ(Rows(), c.rows);
    }
}

// Off a loop: by the distance along the road, farthest first; a section beyond the node list
// counts as the last node.
TEST_F(RidersListTest, APointToPointRoadListsTheRidersByTheirWayAlongIt) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0, 100));
    Ride({{kShortId, 50, 1}, {20, 20, 3}, {500, 500, 1}, {21, 21, 2}, {22, 20, 5}});
    AnswerAll();
    Refresh(2);
    // 500 is taken at node 99 (991 m), then the user at 501 m, 21 at 212, 22 at 205, 20 at 203.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"RIDER 500", "ME", "RIDER 21", "RIDER 22", "RIDER 20"}));
    EXPECT_EQ(h.CountLogged("outside the road's 100 nodes"), 1) << "said once, not each refresh";
}

// Riders without a name are asked for on every refresh, all in one request, and never listed;
// the other way's riders are never listed either.
TEST_F(RidersListTest, OnlyNamedRidersOfTheOwnDirectionAreListed) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    const std::size_t before = road_->sent().size();
    Ride({{kShortId, 10}, {11, 11}, {12, 12, 0, true}, {13, 9}});
    Refresh(1);
    EXPECT_TRUE(Rows().empty()) << "no names yet";
    const auto asked = InfoRequests(before);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), (std::vector<std::string>{"321", "11", "12", "13"}));

    Answer({kShortId, 11, 12}, {13});
    EXPECT_TRUE(h.Logged("No user info found for 13"));
    const std::size_t named = road_->sent().size();
    Refresh(8);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"RIDER 11", "ME"}))
        << "12 rides the other way, 13 has no name";
    const auto again = InfoRequests(named);
    // One request per refresh, for the rider still without a name only.
    EXPECT_GE(again.size(), 7u);
    EXPECT_LE(again.size(), 9u);
    for (const auto& ids : again) EXPECT_EQ(ids, std::vector<std::string>{"13"});

    // Its name arrives: listed, and nobody is asked for any more.
    Answer({13});
    Refresh(1);
    const std::size_t done = road_->sent().size();
    Refresh(4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"RIDER 11", "ME", "RIDER 13"}));
    EXPECT_TRUE(InfoRequests(done).empty());
}

// A race lists by rank, the own rider among the others; equal ranks keep the order first met.
TEST_F(RidersListTest, ARaceListsTheRidersByRank) {
    ASSERT_NO_FATAL_FAILURE(Enter(1));
    Ride({{kShortId, 10, 0, false, 2},
          {41, 50, 0, false, 1},
          {42, 5, 0, false, 0},
          {43, 70, 0, false, 1},
          {44, 1, 0, true, 0}});
    AnswerAll();
    Refresh(2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"RIDER 42", "RIDER 41", "RIDER 43", "ME"}));
}

// The rows show the name in upper case, the country's flag, the distance in the user's unit
// and the power per kilogram; the own row stands out.
TEST_F(RidersListTest, ARowShowsNameFlagDistanceAndWattsPerKilogram) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0));
    Ride({{kShortId, 10, 0, false, 0, 12345, 250},
          {31, 20, 0, false, 0, 8000, 300},
          {32, 5, 0, false, 0, 100, 150},
          {33, 1, 0, false, 0, 50, 150}});
    Answer({kShortId, 31});
    Answer({32}, {}, 0);    // no weight known
    Answer({33}, {}, 0.5);  // a weight, however unlikely
    Refresh(2);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"RIDER 31", "ME", "RIDER 32", "RIDER 33"}));
    auto& users = Users();
    const auto row = [&](int i) {
        return std::vector<std::string>{Part<Text>(i, "Panel/Panel/distance")->text,
                                        Part<Text>(i, "Panel/Panel/wkg")->text};
    };
    EXPECT_EQ(row(0), (std::vector<std::string>{"8.0", "4.0"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"12.3", "3.3"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"0.1", "-"})) << "no weight, no W/kg";
    EXPECT_EQ(row(3), (std::vector<std::string>{"0.1", "300.0"}));
    EXPECT_EQ(Part<Image>(0, "Panel/Panel/flag")->sprite, PageManager::FLAGS_PATH + "de");
    EXPECT_EQ(Part<Image>(1, "Panel/Panel/flag")->sprite, PageManager::FLAGS_PATH + "fr");
    EXPECT_TRUE(List().RowFor(0)->Find("Panel/Panel/flag")->ActiveSelf());
    // The own row as the selection, in the accent's family; the others as raised rows.
    EXPECT_EQ(Part<Text>(1, "Panel/Panel/name")->color, theme::kAccentText);
    EXPECT_EQ(Part<Image>(1, "bg")->color, users.kOwnRowFill);
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(Part<Text>(i, "Panel/Panel/name")->color, theme::kText);
        EXPECT_EQ(Part<Image>(i, "bg")->color, theme::kSurfaceRaised);
    }
    EXPECT_EQ(h.TextOf(std::string(kRiders) + "DistanceCaption"), "KM");

    // Imperial units: miles, on the next refresh.
    PageManagerUnits::SetImperial(true);
    Refresh(1);
    EXPECT_EQ(row(1)[0], "7.7");
    EXPECT_EQ(h.TextOf(std::string(kRiders) + "DistanceCaption"), "MI");
    PageManagerUnits::SetImperial(false);

    // A code that is no country shows no flag; the row is filled all the same.
    road_->ServerSend(
        R"({"type":"response","timestamp":1,"request":"users_info","status":200,)"
        R"("payload":{"31":{"name":"Rider 31","country":"../x","userWeight":60,"uuid":"u-31"}}})",
        true);
    h.StepFrames(2);
    Refresh(1);
    EXPECT_FALSE(List().RowFor(0)->Find("Panel/Panel/flag")->ActiveSelf());
    EXPECT_EQ(row(0), (std::vector<std::string>{"8.0", "5.0"}));
}

// Rows whose template lacks one of its parts are left unfilled, without failing.
TEST_F(RidersListTest, ARowWithoutOneOfItsPartsIsLeftUnfilled) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    Node* wkg = h.Find(std::string(kList) + "/RiderRow/Panel/Panel/wkg");
    ASSERT_NE(wkg, nullptr);
    h.app().Destroy(wkg);
    h.StepFrames(1);
    Ride({{kShortId, 10}, {61, 20}});
    AnswerAll();
    Refresh(2);
    ASSERT_EQ(List().Count(), 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"", ""}));
}

// The rows are kept and refilled: refreshes make no row nodes; a rider joining adds one at the
// end, riders leaving take rows off the end.
TEST_F(RidersListTest, RefreshesUpdateTheRowsInPlace) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    Ride({{kShortId, 10}, {61, 20}, {62, 30}});
    AnswerAll();
    Refresh(2);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"RIDER 62", "RIDER 61", "ME"}));
    Node* first = List().RowFor(0);
    const std::size_t made = List().RowNodeCount();
    Refresh(12);
    EXPECT_EQ(List().RowNodeCount(), made);
    EXPECT_EQ(List().RowFor(0), first);
    EXPECT_EQ(Users().ridersHolders.size(), made) << "one row view per row node";

    // 61 overtakes 62: the same rows show the new order.
    Ride({{kShortId, 10}, {61, 40}, {62, 30}});
    Refresh(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"RIDER 61", "RIDER 62", "ME"}));
    EXPECT_EQ(List().RowFor(0), first);

    Ride({{kShortId, 10}, {61, 40}, {62, 30}, {63, 5}});
    Refresh(1);
    Answer({63});
    Refresh(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"RIDER 61", "RIDER 62", "ME", "RIDER 63"}));
    Ride({{kShortId, 10}, {61, 40, 0, true}, {62, 30, 0, true}, {63, 5}});
    Refresh(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ME", "RIDER 63"}));
    EXPECT_EQ(Users().parameters.RidersList.size(), 2u);
}

// The list follows the own row; a drag stops that until 2 s after the finger left the list.
TEST_F(RidersListTest, DraggingTheListPausesFollowingTheOwnRow) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0));
    std::vector<On> all;
    for (int i = 0; i < 14; ++i) all.push_back({100 + i, 90 - 5 * i});
    all.push_back({kShortId, 32});  // the 13th of 15 from the top
    Ride(all);
    AnswerAll();
    Refresh(6);  // past the first scroll
    ASSERT_EQ(List().Count(), 15);
    ASSERT_EQ(Users().PlayerIndex(), 12);
    EXPECT_EQ(MiddleIndex(), 12) << "the own row in the middle";

    // The card on screen; a finger takes the list to its top and holds it there.
    ScrollRect& page = *riding().pageScroll.Get();
    for (float v = 1; v >= 0 && h.Find(kList)->WorldRect().y + h.Find(kList)->WorldRect().h >
                                    Engine::kCanvasHeight;
         v -= 0.02f) {
        page.SetVerticalNormalizedPosition(v);
        h.StepFrames(2);
    }
    const Rect view = h.Find(kList)->WorldRect();
    ASSERT_GE(view.y, theme::kTopBarHeight);
    Input& input = h.app().GetInput();
    Vec2 at;
    const auto dragToTop = [&] {
        at = {view.x + view.w / 2, view.y + 60};
        input.PointerDown(at);  // on a row: the list takes the drag
        for (int i = 0; i < 40; ++i) {
            at.y += 40;
            input.PointerMove(at);
            h.StepFrames(1);
        }
        EXPECT_TRUE(Users().swiping);
    };
    ASSERT_NO_FATAL_FAILURE(dragToTop());
    Refresh(4);
    EXPECT_EQ(List().IndexAt(0), 0) << "held at the top: not followed";
    input.PointerUp(at);
    h.StepFrames(2);
    Refresh(6);  // 1.5 s after letting go
    EXPECT_EQ(List().IndexAt(0), 0);
    EXPECT_LT(MiddleIndex(), 12);
    Refresh(3);  // past 2 s: back to the own row at the next refresh
    EXPECT_EQ(MiddleIndex(), 12);
    EXPECT_FALSE(Users().swiping);

    // Emptied and filled again, the list is taken in hand before its first scroll is due:
    // that scroll does not pull it from under the finger.
    riding().clearRidersList();
    ASSERT_TRUE(h.RunUntil([&] { return List().Count() == 15; }, 1.0));
    ASSERT_NO_FATAL_FAILURE(dragToTop());
    Refresh(6);
    EXPECT_EQ(List().IndexAt(0), 0);
    input.PointerUp(at);
    h.StepFrames(2);
}

// The own row at the top is followed too: the list goes back up to it.
TEST_F(RidersListTest, AnOwnRowAtTheTopIsFollowed) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0));
    std::vector<On> all = {{kShortId, 95}};
    for (int i = 0; i < 14; ++i) all.push_back({100 + i, 90 - 5 * i});
    Ride(all);
    AnswerAll();
    Refresh(6);
    ASSERT_EQ(Users().PlayerIndex(), 0);
    List().ScrollToIndex(14, 1);  // as a swipe would leave it
    ASSERT_GT(List().IndexAt(0), 5);
    Refresh(1);
    EXPECT_EQ(List().IndexAt(0), 0);
}

// A drag cut short by the end of the ride does not keep the next ride's list from following.
TEST_F(RidersListTest, ADragCutShortByTheEndOfTheRideIsForgotten) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0));
    std::vector<On> all;
    for (int i = 0; i < 14; ++i) all.push_back({100 + i, 90 - 5 * i});
    all.push_back({kShortId, 32});
    Ride(all);
    AnswerAll();
    Refresh(6);
    ScrollRect& page = *riding().pageScroll.Get();
    for (float v = 1; v >= 0 && h.Find(kList)->WorldRect().y + h.Find(kList)->WorldRect().h >
                                    Engine::kCanvasHeight;
         v -= 0.02f) {
        page.SetVerticalNormalizedPosition(v);
        h.StepFrames(2);
    }
    const Rect view = h.Find(kList)->WorldRect();
    Input& input = h.app().GetInput();
    Vec2 at{view.x + view.w / 2, view.y + 60};
    input.PointerDown(at);
    for (int i = 0; i < 10; ++i) {
        at.y += 40;
        input.PointerMove(at);
        h.StepFrames(1);
    }
    ASSERT_TRUE(Users().swiping);
    riding().DisableRidingMode();
    h.StepFrames(1);
    input.PointerUp(at);
    h.StepFrames(1);
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0, 100, 0, "r2"));
    Ride(all);
    AnswerAll();
    Refresh(1);
    EXPECT_FALSE(Users().swiping);
    Refresh(5);
    EXPECT_EQ(MiddleIndex(), 12);
}

// Following is paused only once it has found the own row: when the user's own name arrives
// while the list is dragged, the list shows the own row at once.
TEST_F(RidersListTest, AnOwnRowThatArrivesDuringADragIsShown) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0));
    std::vector<On> all;
    for (int i = 0; i < 14; ++i) all.push_back({100 + i, 90 - 5 * i});
    all.push_back({kShortId, 32});
    Ride(all);
    AnswerAll();
    Refresh(6);
    ASSERT_EQ(MiddleIndex(), 12);
    riding().DisableRidingMode();
    h.StepFrames(1);

    // The next ride: the others are named, the user not yet.
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0, 100, 0, "r2"));
    Ride(all);
    Refresh(1);
    std::vector<int> others;
    for (int i = 0; i < 14; ++i) others.push_back(100 + i);
    Answer(others);
    Refresh(6);
    ASSERT_EQ(List().Count(), 14);
    ScrollRect& page = *riding().pageScroll.Get();
    for (float v = 1; v >= 0 && h.Find(kList)->WorldRect().y + h.Find(kList)->WorldRect().h >
                                    Engine::kCanvasHeight;
         v -= 0.02f) {
        page.SetVerticalNormalizedPosition(v);
        h.StepFrames(2);
    }
    const Rect view = h.Find(kList)->WorldRect();
    Input& input = h.app().GetInput();
    Vec2 at{view.x + view.w / 2, view.y + 60};
    input.PointerDown(at);
    for (int i = 0; i < 10; ++i) {
        at.y += 40;
        input.PointerMove(at);
        h.StepFrames(1);
    }
    ASSERT_TRUE(Users().swiping);
    ASSERT_EQ(List().IndexAt(0), 0);
    Answer({kShortId});
    Refresh(2);
    EXPECT_EQ(MiddleIndex(), 12);
    input.PointerUp(at);
    h.StepFrames(1);
}

// The first rows scroll to the own row 1 s after they are shown; clearing the list first
// cancels that, so it cannot move a list filled again in the meantime.
TEST_F(RidersListTest, TheFirstScrollComesAfterASecondAndClearingCancelsIt) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0));
    std::vector<On> all;
    for (int i = 0; i < 14; ++i) all.push_back({100 + i, 90 - 5 * i});
    all.push_back({kShortId, 32});
    Ride(all);
    AnswerAll();
    Refresh(2);
    ASSERT_EQ(List().Count(), 15);
    riding().StopRiders();  // the page's refreshes would follow the row themselves
    const std::vector<CatXRiding::Rider> rows = Users().parameters.RidersList;

    riding().clearRidersList();
    EXPECT_EQ(List().Count(), 0);
    h.StepFrames(1);
    Users().Setup(rows);
    Node& content = *h.Find(std::string(kList) + "/Content");
    h.Advance(0.9);
    EXPECT_EQ(List().IndexAt(0), 0) << "not before a second";
    h.Advance(0.15);
    const Vec2 moving = content.anchoredPosition;
    h.Advance(0.1);
    const Vec2 arrived = content.anchoredPosition;
    h.Advance(0.5);
    EXPECT_NE(moving.y, content.anchoredPosition.y) << "smoothly";
    EXPECT_EQ(arrived.y, content.anchoredPosition.y) << "in a tenth of a second";
    EXPECT_EQ(MiddleIndex(), 12) << "to the own row";

    riding().clearRidersList();
    h.StepFrames(1);
    Users().Setup(rows);
    h.Advance(0.5);
    riding().clearRidersList();
    h.Advance(0.2);
    Users().Setup(rows);  // filled again within the first second
    h.Advance(0.6);       // the first Setup's second is over, the second's is not
    EXPECT_EQ(List().IndexAt(0), 0) << "the cleared list's scroll was cancelled";
    h.Advance(0.6);
    EXPECT_EQ(MiddleIndex(), 12);
}

// Without the road's nodes nothing is ordered: the list waits for them, then fills.
TEST_F(RidersListTest, WithoutTheRoadsNodesTheListWaits) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 1, 100, 3.0));
    Ride({{kShortId, 10}, {71, 20}});
    AnswerAll();
    Refresh(4);
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(h.platform().http().CountTo("road/get-nodes"), 1);
    const auto* asked = h.platform().http().LastTo("road/get-nodes");
    ASSERT_NE(asked, nullptr);
    EXPECT_NE(asked->request.url.find("road/get-nodes?name=alps&type=ride&direction=normal"),
              std::string::npos);
    Refresh(8);
    ASSERT_NO_FATAL_FAILURE(WaitForNodes());
    Refresh(2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"RIDER 71", "ME"}));
    EXPECT_EQ(h.TextOf(std::string(kRide) + "RideHeader/Status"), "COL ALPS");
    EXPECT_FALSE(riding().blockerLabel.lock()->ActiveSelf());
    EXPECT_FALSE(riding().sensorHint.lock()->ActiveSelf());
    EXPECT_TRUE(h.IsShown(std::string(kRiders) + "Title"));
}

// The list starts once the ride's riders include the user's own: only then is the road's node
// file asked for.
TEST_F(RidersListTest, TheListStartsWithTheOwnRider) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 1, 100, 1.0));
    Ride({{11, 20}, {12, 30}});
    Refresh(4);
    EXPECT_EQ(h.platform().http().CountTo("road/get-nodes"), 0);
    Ride({{11, 20}, {12, 30}, {kShortId, 10}});
    Refresh(1);
    EXPECT_EQ(h.platform().http().CountTo("road/get-nodes"), 1);
}

// In an elimination race the button shows while the own rider is out, and goes when it is back.
TEST_F(RidersListTest, TheEliminationButtonFollowsTheOwnRidersInactiveFlag) {
    h.platform().http().Route(
        "GET", "race/77",
        TestHttp::Reply{200, Envelope(200, R"({"params":{"elimination_mode":"true"}})")});
    ASSERT_NO_FATAL_FAILURE(Enter(1));
    ASSERT_TRUE(h.RunUntil([&] { return riding().currentRoadInfo->isELI; }, 1.0));
    const std::string button = std::string(kRide) + "RidingArea/Controls/EliminationButton";
    Ride({{kShortId, 10, 0, false, 1}, {81, 12, 0, false, 0}});
    AnswerAll();
    Refresh(2);
    EXPECT_FALSE(h.IsShown(button));
    Ride({{kShortId, 10, 0, false, 1, 0, 0, true}, {81, 12, 0, false, 0}});
    Refresh(2);
    EXPECT_TRUE(h.IsShown(button));
    EXPECT_TRUE(riding().inactiveMode);
    Ride({{kShortId, 10, 0, false, 1}, {81, 12, 0, false, 0}});
    Refresh(2);
    EXPECT_FALSE(h.IsShown(button));
    EXPECT_FALSE(riding().inactiveMode);

    // Out when the ride is left; the next elimination race starts with the rider out.
    Ride({{kShortId, 10, 0, false, 1, 0, 0, true}, {81, 12, 0, false, 0}});
    Refresh(2);
    ASSERT_TRUE(h.IsShown(button));
    riding().DisableRidingMode();
    h.StepFrames(2);
    ASSERT_NO_FATAL_FAILURE(Enter(1, 1, 100, 0, "r2"));
    ASSERT_TRUE(h.RunUntil([&] { return riding().currentRoadInfo->isELI; }, 1.0));
    Ride({{kShortId, 10, 0, false, 1, 0, 0, true}, {81, 12, 0, false, 0}});
    Refresh(2);
    EXPECT_TRUE(h.IsShown(button));
}

// A workout ride hands the card to the interval list: no riders are asked for or listed.
TEST_F(RidersListTest, AWorkoutRideShowsNoRiders) {
    roads().resumeWorkoutId = "w-12";
    ASSERT_NO_FATAL_FAILURE(Enter());
    const std::size_t before = road_->sent().size();
    Ride({{kShortId, 10}, {91, 20}});
    Refresh(4);
    EXPECT_TRUE(InfoRequests(before).empty());
    EXPECT_EQ(List().Count(), 0);
    EXPECT_FALSE(h.IsShown(std::string(kRiders) + "Title"));
    roads().resumeWorkoutId.clear();
}

// A workout taken up during the ride takes the card at the next refresh.
TEST_F(RidersListTest, AWorkoutGivenDuringTheRideTakesTheCard) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    Ride({{kShortId, 10}, {91, 20}, {92, 30}});
    Refresh(1);
    Answer({kShortId, 91});
    Refresh(2);
    ASSERT_TRUE(h.IsShown(std::string(kRiders) + "Title"));
    roads().resumeWorkoutId = "w-12";
    Refresh(1);
    const std::size_t before = road_->sent().size();
    Refresh(4);
    EXPECT_FALSE(h.IsShown(std::string(kRiders) + "Title"));
    EXPECT_TRUE(InfoRequests(before).empty()) << "the cycle ended: 92 is not asked for again";
    roads().resumeWorkoutId.clear();
}

// Leaving the ride empties the list; the next ride starts from nothing.
TEST_F(RidersListTest, LeavingTheRideEmptiesTheList) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    Ride({{kShortId, 10}, {61, 20}});
    AnswerAll();
    Refresh(2);
    ASSERT_EQ(List().Count(), 2);
    riding().DisableRidingMode();
    h.StepFrames(2);
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(riding().riderList.empty());
    EXPECT_TRUE(riding().myDirectionRiders.empty());
    const std::size_t sent = road_->sent().size();
    h.Advance(1.0);
    EXPECT_EQ(road_->sent().size(), sent) << "the cycle stopped";
}

// A rider the road server says has left is no longer listed.
TEST_F(RidersListTest, ARiderWhoLeftIsNoLongerListed) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    Ride({{kShortId, 10}, {61, 20}, {62, 30}});
    AnswerAll();
    Refresh(2);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"RIDER 62", "RIDER 61", "ME"}));
    road_->ServerSend(
        R"({"type":"request","timestamp":1,"request":"user_disconnected","payload":{"id":"62"}})",
        true);
    Ride({{kShortId, 10}, {61, 20}});
    Refresh(2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"RIDER 61", "ME"}));
    // Back again: met anew, asked for by name, listed once it is known.
    const std::size_t before = road_->sent().size();
    Ride({{kShortId, 10}, {61, 20}, {62, 30}});
    Refresh(1);
    ASSERT_FALSE(InfoRequests(before).empty());
    EXPECT_EQ(InfoRequests(before).back(), std::vector<std::string>{"62"});
    Answer({62});
    Refresh(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"RIDER 62", "RIDER 61", "ME"}));
}

}  // namespace
}  // namespace nolvi::testing
