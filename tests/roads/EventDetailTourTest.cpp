/*
 * Runs the event detail tour against a scripted web API and checks which events it picks, what it
 * reports and which requests it makes. SetUp fills the lists with one race the tour accepts among
 * near misses, and with three finished events that differ in size and in whether the rider is
 * listed. A test may change that data, then calls Run and checks the returned error text, the
 * facts and the collected lines.
 */
#include <string>

#include "app/PageManager.h"
#include "roads/EventDetailFixture.h"
#include "walk/EventDetailFlows.h"

namespace nolvi::testing {
namespace {

using walk::EventDetailTour;

json Result(const std::string& uuid, int ms) {
    return {{"time", ms}, {"avg_wpk", 3.0}, {"user", {{"uuid", uuid}, {"short_name", "R"}}}};
}

// The demo's event step on the scripted web API: the lists as the events page gets them, an
// upcoming race signed up to, the finished event that lists the rider among the most riders.
class EventDetailTourTest : public EventDetailTest {
protected:
    void SetUp() override {
        EventDetailTest::SetUp();
        json own = EventRoad();
        own["event_id"] = 70;
        own["code"] = "OWNRACE001";
        own["organizer_uuid"] = kUuid;
        json soon = EventRoad();
        soon["event_id"] = 71;
        // Apart from its id, only this start time sets the event off from the race that is
        // accepted.
        soon["start_in"] = 60;
        json ride = EventRoad(3);
        ride["event_id"] = 72;
        json mine = EventRoad();
        // Differs from the accepted race only by its id; its entry in the subscribed list below is
        // what rules it out.
        mine["event_id"] = 73;
        json small = EventRoad();
        small["event_id"] = 90;
        small["label"] = "Small Finale";
        json big = EventRoad(3);
        big["event_id"] = 91;
        big["label"] = "Big Finale";
        json bigger = EventRoad();
        bigger["event_id"] = 92;
        bigger["label"] = "Crowded Finale";
        // The acceptable race stands last, so a tour that simply took the first entry would fail
        // the subscribe counts. Tests reach it as index 4.
        lists = {{"upcoming", json::array({own, soon, ride, mine, EventRoad()})},
                 {"subscribed", json::array({mine})},
                 {"completed", json::array({small, big, bigger})},
                 {"featured", json::array()}};
        dataById["90"] = {{"results", json::array({Result(kUuid, 1), Result("u-b", 2)})}};
        json five = json::array();
        for (int i = 1; i <= 5; ++i)
            five.push_back(Result(i == 4 ? kUuid : "u-" + std::to_string(i), i));
        dataById["91"] = {{"results", five}};
        json nine = json::array();
        // No entry has the rider's uuid: the largest field must still lose to a smaller one that
        // lists the rider.
        for (int i = 1; i <= 9; ++i) nine.push_back(Result("u-" + std::to_string(i), i));
        dataById["92"] = {{"results", nine}};
        // The reply is built on each request, so a test may alter the lists or set listsFail after
        // SetUp and even between runs. The failure is an HTTP 200 whose envelope carries code 400.
        h.platform().http().Route("GET", "roads/events/", [this](const HttpRequest&) {
            if (listsFail) return TestHttp::Reply{200, Envelope(400, "null")};
            return TestHttp::Reply{200, Envelope(200, lists.dump())};
        });
    }
    // Runs the tour to its end; its error text ("" on success).
    std::string Run() {
        // Has no value until the tour calls back, which keeps a tour that ended with an empty
        // error text apart from one that never ended.
        std::optional<std::string> error;
        EventDetailTour tour([&](const std::string& e) { error = e; },
                             [&](const std::string& line) { lines.push_back(line); }, 0);
        tour.Start();
        // At most 2000 frames of 0.02 seconds, so 40 seconds of app time, before the run is given
        // up as still running.
        for (int i = 0; i < 2000 && !error; ++i) {
            h.Advance(0.02);
            tour.Frame();
        }
        facts = tour.Facts();
        return error.value_or("<still running>");
    }

    json lists;
    bool listsFail = false;
    std::string facts;
    std::vector<std::string> lines;
};

TEST_F(EventDetailTourTest, SignsUpToAnUpcomingRaceAndShowsAFinishedOnesResults) {
    ConnectScreenApp();
    EXPECT_EQ(Run(), "");
    // Each page opened as the lists open it: shown on the Screen App too, as a listed event.
    std::vector<std::string> navs;
    for (const auto& f : Sent("nav_info"))
        if (f["payload"]["command"] == "event") navs.push_back(f["payload"]["param"]);
    EXPECT_EQ(navs,
              (std::vector<std::string>{std::string(kCode) + "_1", std::string(kCode) + "_3"}));
    EXPECT_TRUE(Text("Details").ends_with("        GROUP RIDE")) << Text("Details");
    // The finished one was shown on its results tab.
    EXPECT_EQ(events().detailSection, 1);
    // Not the own race, one about to start, a group ride or one signed up to already.
    EXPECT_EQ(Count("race/77/subscribe"), 1);
    EXPECT_EQ(Count("race/subscribe"), 0);
    for (const char* other :
         {"race/70/subscribe", "race/71/subscribe", "race/72/subscribe", "race/73/subscribe"})
        EXPECT_EQ(Count(other), 0) << other;
    EXPECT_EQ(facts, "signed up to HARBOUR SPRINT, results of BIG FINALE: 4th of 5");
    // Fatal, since the indexed reads below would run past the end if lines were missing.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "event detail: HARBOUR SPRINT");
    EXPECT_EQ(lines[1], "event detail: SIGN UP");
    EXPECT_EQ(lines[2], "event detail: 2 SIGNED UP \nYou have already signed up!");
    EXPECT_EQ(lines.back(), "event detail: results of BIG FINALE: 4th of 5");
    EXPECT_EQ(CurrentPage(), "2-0");
}

TEST_F(EventDetailTourTest, AnswersTheConfirmationAndPrefersARaceThatListsTheRider) {
    lists["upcoming"][4]["confirmation"] = "Lights are required.";
    // Index 3 held the rider's fourth place in Big Finale; with another uuid there, Small Finale
    // is the one left that lists the rider.
    dataById["91"]["results"][3] = Result("u-x", 4);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Count("race/77/subscribe"), 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "event detail: the confirmation answered YES"),
              lines.end());
    // Only the small one lists the rider now: it beats the bigger ones without the rider.
    EXPECT_EQ(facts, "signed up to HARBOUR SPRINT, results of SMALL FINALE: 1st of 2");
}

TEST_F(EventDetailTourTest, WithoutTheRiderInAnyResultsTheBiggestIsShown) {
    // With the rider gone from both events, size alone decides: 9 results beat 5 and 2, and the
    // facts give a head count in place of a rank.
    dataById["90"]["results"][0] = Result("u-y", 1);
    dataById["91"]["results"][3] = Result("u-x", 4);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(facts, "signed up to HARBOUR SPRINT, results of CROWDED FINALE: 9 riders");
}

TEST_F(EventDetailTourTest, NamesWhatWasMissing) {
    // The gaps pile up against the order of the tour's steps: each run keeps the earlier gap and
    // adds one the tour meets sooner, so the reported error moves from the finished race to the
    // upcoming race to the lists.
    dataById.clear();
    data["results"] = json::array();
    lists["completed"] = json::array();
    EXPECT_EQ(Run(), "no finished race with results");
    lists["upcoming"] = json::array();
    EXPECT_EQ(Run(), "no upcoming race to sign up to");
    listsFail = true;
    EXPECT_EQ(Run(), "the event lists did not load");
}

TEST(EventDetailTourOrdinal, TheEnglishSuffixes) {
    struct Case {
        int n;
        const char* text;
    };
    // Numbers ending in 1, 2 or 3 take st, nd or rd unless the last two digits are 11 to 13: 21
    // gives 21st, but 111 gives 111th.
    for (const Case& c :
         {Case{1, "1st"}, Case{2, "2nd"}, Case{3, "3rd"}, Case{4, "4th"}, Case{11, "11th"},
          Case{12, "12th"}, Case{13, "13th"}, Case{21, "21st"}, Case{22, "22nd"}, Case{23, "23rd"},
          Case{101, "101st"}, Case{111, "111th"}, Case{150, "150th"}})
        EXPECT_EQ(EventDetailTour::Ordinal(c.n), c.text);
}

}  // namespace
}  // namespace nolvi::testing
