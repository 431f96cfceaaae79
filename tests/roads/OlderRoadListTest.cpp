/*
 * Plays the panel's road cards against scripted replies: a login lists the started roads,
 * RideManager holds a card for each, and a card's landmark, segment or rider call fills rows.
 * Those rows sit in the roads page's location panel and their markers on the page's elevation
 * graphs, so a card and the page share widgets and the chosen start point, but not their row
 * lists. Tests set the reply data before the request that should carry it, then advance the clock
 * until the reply or the next poll is due.
 */
#include <string>
#include <vector>

#include "RoadsPageFixture.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LineRenderer.h"
#include "ride/RideManager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"
#include "roads_events/RoadMenuItem.h"
#include "sensors/SensorManager.h"

namespace nolvi::testing {
namespace {

// Widgets are found by path below this node, so the names in the tests have to match the panel's
// node names.
constexpr const char* kMain = "MobileAPP/TestPanel/MainView";

// The developer test panel's road cards, ride and end-ride buttons, over the scripted web API
// and gateway.
class OlderRoadListTest : public RoadsPageTest {
protected:
    RideManager& rides() { return *RideManager::instance; }
    TestHttp& http() { return h.platform().http(); }
    std::vector<RoadMenuItem*> Cards() {
        std::vector<RoadMenuItem*> out;
        // The list holds references that can outlive their card; gone cards are skipped, so an
        // index into the result counts living cards.
        for (const auto& c : rides().roadMenuItemList)
            if (RoadMenuItem* item = c.Get()) out.push_back(item);
        return out;
    }
    // Opens the panel and logs in with its own form.
    void ConnectFromPanel() {
        LoginManager::instance->OnStartPanelClick();
        LoginManager::instance->loginInputField->SetText("rider@example.com");
        h.Press(std::string(kMain) + "/ConnectButton");
        // Long enough for the login and the road list reply, so callers can read Cards() straight
        // away.
        h.Advance(0.5);
    }
    // The roads page shows the first road, drawn, and the panel lists the cards.
    RoadMenuItem& DrawnPageAndCard() {
        // The page shows road_1 on srv-a while the returned card is the second one, road_2 on
        // srv-b. Requests made by the card can therefore be told from the page's own by their
        // query. The nodes of road_1 are put in place before the page opens, and the ready check
        // confirms that its elevation was drawn.
        ConnectScreenApp();
        PutRoadNodes(page(), "road_1", "0");
        Open("srv-a");
        ConnectFromPanel();
        EXPECT_TRUE(page().elev->ready);
        // at() throws when fewer than two cards are listed, which ends the test instead of reading
        // past the end.
        return *Cards().at(1);
    }
    // The pointers are good until the card's next list or its end replaces the rows; tests fetch
    // them again after each reply, or hold a Ref to see a row go.
    static std::vector<LocationMenuItem*> RowsOf(RoadMenuItem& card) {
        std::vector<LocationMenuItem*> out;
        for (const auto& r : card.locationMenuItemList)
            if (LocationMenuItem* item = r.Get()) out.push_back(item);
        return out;
    }
    static std::string MarkerLabel(LocationMenuItem* row) {
        MapMarker* m = row->elevMarker.Get();
        // A row without a marker gives a text that matches no number, so the comparison fails
        // instead of a null being dereferenced.
        return m ? m->label->text : "<none>";
    }
    static Node* MarkerParent(LocationMenuItem* row) {
        MapMarker* m = row->elevMarker.Get();
        return m ? m->GetNode().Parent() : nullptr;
    }
    // Counts from the start of the test, including requests made during setup, so callers compare
    // with a count taken earlier. The filter keeps the page's requests for its own road out.
    int RiderRequestsFor(const std::string& uuid) {
        int n = 0;
        for (const auto& r : http().RequestsTo("user/active-core"))
            n += r.Query("server_uuid") == uuid;
        return n;
    }
    // Same idea for landmarks, which are asked for by road name and not by server uuid.
    int LandmarkRequestsFor(const std::string& road) {
        int n = 0;
        for (const auto& r : http().RequestsTo("road/landmarks")) n += r.Query("road") == road;
        return n;
    }
};

TEST_F(OlderRoadListTest, ACardsLandmarksFillTheRoadsPanelWithMarkersAndChooseTheFirst) {
    landmarks = {{"normal",
                  {{{"name", "Harbour"}, {"section", "10"}, {"direction", "0"}},
                   {{"name", "Bridge"}, {"section", "60"}, {"direction", "0"}},
                   {{"name", "Col"}, {"section", "350"}, {"direction", "0"}}}},
                 {"reversed",
                  {{{"name", "Summit"}, {"section", "40"}, {"direction", "1"}},
                   {{"name", "Pier"}, {"section", "90"}, {"direction", "1"}}}}};
    RoadMenuItem& card = DrawnPageAndCard();
    // Taken before the card's call: its rows join the page's panel as nodes but must not enter the
    // page's list.
    const std::size_t pageRows = page().locationMenuItemList.size();
    card.GetLandMarks();
    h.Advance(0.3);
    ASSERT_NE(http().LastTo("road/landmarks"), nullptr);
    EXPECT_EQ(http().LastTo("road/landmarks")->Query("road"), "road_2");
    auto rows = RowsOf(card);
    ASSERT_EQ(rows.size(), 5u);
    const char* names[] = {"Harbour", "Bridge", "Col", "Summit", "Pier"};
    // The normal group comes first and the numbers run on through the reversed one, so Summit, at
    // index 3, is number 4 and the first reversed row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(rows[i]->Name(), names[i]);
        EXPECT_EQ(rows[i]->NumberText(), number);
        EXPECT_EQ(MarkerLabel(rows[i]), number);
        EXPECT_EQ(MarkerParent(rows[i]), &page().elev->uiPlotGraph->GetNode());
        EXPECT_EQ(rows[i]->GetNode().Parent(), page().locationPanel.lock().get());
        EXPECT_TRUE(rows[i]->GetNode().ActiveSelf());
        EXPECT_EQ(rows[i]->startRideInfo->reversed, i >= 3);
        EXPECT_EQ(rows[i]->startRideInfo->locationType, StartLocationType::landmark);
        // Never flipped: the reversed ones point back.
        EXPECT_EQ(rows[i]->DirectionImage->flipHorizontal, i >= 3);
    }
    EXPECT_EQ(rows[3]->startRideInfo->section, 40);
    EXPECT_EQ(page().locationMenuItemList.size(), pageRows) << "the page's own rows are its own";
    // Row 1 is the roads page's start point now.
    EXPECT_EQ(page().selectedStartRideInfo, rows[0]->startRideInfo);
    EXPECT_TRUE(rows[0]->IsSelectedRow());
    EXPECT_FALSE(rows[1]->IsSelectedRow());
    EXPECT_EQ(rows[0]->elevMarker->image->color, PageManager::instance->markerSelectedColor);
    // The choice of row 1 reached the flyover as well: its text has section 10 and the name in
    // capitals.
    EXPECT_EQ(Flyovers().back(), "landmark_10_False_HARBOUR_1");

    // Out of focus the rows hide, markers too; in focus both show again.
    Node& marker = rows[4]->elevMarker->GetNode();
    card.SetOutOfFocus();
    EXPECT_FALSE(rows[4]->GetNode().ActiveSelf());
    EXPECT_FALSE(marker.ActiveSelf());
    card.Focus();
    EXPECT_TRUE(rows[4]->GetNode().ActiveSelf());
    EXPECT_TRUE(marker.ActiveSelf());

    // The card's end takes its rows and their markers along.
    Ref<LocationMenuItem> row(rows[4]);
    Ref<MapMarker> kept(rows[4]->elevMarker.Get());
    h.Press(std::string(kMain) + "/ConnectButton");
    h.Advance(0.5);
    EXPECT_FALSE(row);
    EXPECT_FALSE(kept);
}

TEST_F(OlderRoadListTest, ACardsSegmentsStartInTheirMiddleOnTheThirdView) {
    // The odd lengths show the rounding. The last entry sits in the reversed group with direction
    // 0, to show which of the two decides.
    segments = {
        {"normal",
         {{{"id", 9}, {"name", "Sprint"}, {"start", 100}, {"end", 151}, {"direction", "0"}}}},
        {"reversed",
         {{{"id", 10}, {"name", "Back"}, {"start", 10}, {"end", 21}, {"direction", "1"}},
          {{"id", 11}, {"name", "Odd"}, {"start", 30}, {"end", 40}, {"direction", "0"}}}}};
    RoadMenuItem& card = DrawnPageAndCard();
    card.GetSegments();
    h.Advance(0.3);
    // Segments are asked for by the card's server uuid, where landmarks go by road.
    EXPECT_EQ(http().LastTo("segment/all")->Query("server_uuid"), "srv-b");
    auto rows = RowsOf(card);
    ASSERT_EQ(rows.size(), 3u);
    struct Expect {
        int section;
        bool reversed;
    };
    // The middle is a whole-number division: (100 + 151) / 2 is 125, (10 + 21) / 2 is 15 and (30 +
    // 40) / 2 is 35. The third row is not reversed in spite of its group, so the entry's own
    // direction counts.
    const Expect expected[] = {{125, false}, {15, true}, {35, false}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->startRideInfo->section, expected[i].section);
        EXPECT_EQ(rows[i]->startRideInfo->reversed, expected[i].reversed);
        EXPECT_EQ(rows[i]->startRideInfo->locationType, StartLocationType::segment);
        EXPECT_EQ(MarkerParent(rows[i]), &page().elev3->uiPlotGraph->GetNode());
        EXPECT_EQ(MarkerLabel(rows[i]), std::to_string(i + 1));
    }
    EXPECT_EQ(rows[0]->elevMarker->_section, 125);
    EXPECT_EQ(page().selectedStartRideInfo, rows[0]->startRideInfo);
    EXPECT_EQ(Line1(), "RIDE SPRINT");
}

TEST_F(OlderRoadListTest, ACardsRidersComeEveryEightSecondsWhileItIsActive) {
    // The card's road has 25 riders, the roads page's road 3.
    int cardRiders = 25;
    http().Route("GET", "user/active-core", [&](const HttpRequest& request) {
        const bool card = request.url.find("srv-b") != std::string::npos;
        return Reply(Riders(card ? cardRiders : 3));
    });
    RoadMenuItem& card = DrawnPageAndCard();
    ASSERT_EQ(page().selectedRoadInfo_ridersLabel->text, "3 RIDERS");
    // Setup may already have asked for this server's riders, so the checks count from here.
    int before = RiderRequestsFor("srv-b");
    card.GetRiders();
    h.Advance(0.3);
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 1);
    auto rows = RowsOf(card);
    // The reply holds 25 riders and the rows stop at ten, while the label further down takes the
    // full total.
    ASSERT_EQ(rows.size(), 10u) << "the first ten riders";
    EXPECT_EQ(rows[9]->Name(), "Rider 9");
    EXPECT_TRUE(rows[9]->GetNode().ActiveSelf());
    EXPECT_EQ(rows[3]->startRideInfo->rideWith, "rider-3");
    EXPECT_EQ(rows[3]->startRideInfo->section, 103);
    EXPECT_TRUE(rows[3]->startRideInfo->reversed);
    EXPECT_EQ(rows[3]->startRideInfo->locationType, StartLocationType::user);
    EXPECT_EQ(MarkerParent(rows[9]), &page().elev2->uiPlotGraph->GetNode());
    EXPECT_EQ(MarkerLabel(rows[9]), "10");
    EXPECT_EQ(page().selectedRoadInfo_ridersLabel->text, "25 RIDERS")
        << "the card's total, not ten";

    // Rows are rebuilt on each reply, so this reference has to be empty after the second one.
    Ref<LocationMenuItem> old(rows[0]);
    // With the request at time 0, the clock now reaches 0.3 + 7.5 = 7.8 seconds, just short of the
    // poll. The next half second takes it to 8.3 and past it.
    h.Advance(7.5);
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 1);
    h.Advance(0.5);
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 2);
    EXPECT_EQ(RowsOf(card).size(), 10u) << "rebuilt from the new reply";
    EXPECT_FALSE(old) << "the old rows went";
    // Fewer than ten: a row each.
    cardRiders = 3;
    h.Advance(8);
    EXPECT_EQ(RowsOf(card).size(), 3u);
    EXPECT_EQ(page().selectedRoadInfo_ridersLabel->text, "3 RIDERS");
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 3);

    // Asked again, the poll starts over: one poll, not two.
    card.GetRiders();
    h.Advance(0.3);
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 4);
    // Had the first poll survived, it would also have come due within these eight seconds and the
    // count would be one higher.
    h.Advance(8);
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 5);
    // Moves the base so that the five requests so far read as before + 3.
    before += 2;

    // Another list ends the poll.
    card.GetLandMarks();
    // Sixteen seconds would hold two polls, so an unchanged count means that the poll has stopped
    // and is not merely late.
    h.Advance(16);
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 3);

    // So does the card going out of sight.
    card.GetRiders();
    h.Advance(0.3);
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 4);
    // The main view is switched off, not the card itself, so the poll must heed whether the card
    // is active in the tree.
    h.Find(kMain)->SetActive(false);
    h.Advance(16);
    EXPECT_EQ(RiderRequestsFor("srv-b"), before + 4);
}

// A late reply to an earlier request of the card changes nothing.
TEST_F(OlderRoadListTest, OnlyTheReplyToTheLatestRequestIsApplied) {
    RoadMenuItem& card = DrawnPageAndCard();
    // The delay applies to the request made while it is set. Back at 0 for the segments, it lets
    // the second request be answered first; the landmark reply follows at about two seconds.
    landmarkDelay = 2;
    card.GetLandMarks();
    landmarkDelay = 0;
    card.GetSegments();
    h.Advance(0.3);
    // One row means segments here, since the fixture's landmark list would give three.
    ASSERT_EQ(RowsOf(card).size(), 1u);
    // Runs past the late landmark reply, which must neither replace the segment row nor add to it.
    h.Advance(3);
    auto rows = RowsOf(card);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->locationType, StartLocationType::segment);
    EXPECT_EQ(rows[0]->Name(), "Sprint");

    // A slow segment list or riders list is overtaken the same way.
    http().Route("GET", "segment/all",
                 [this](const HttpRequest&) { return Reply(segments).After(2); });
    card.GetSegments();
    card.GetLandMarks();
    h.Advance(3);
    ASSERT_EQ(RowsOf(card).size(), 3u);
    EXPECT_EQ(RowsOf(card)[0]->locationType, StartLocationType::landmark);
    http().Route("GET", "user/active-core",
                 [this](const HttpRequest&) { return Reply(riders).After(2); });
    card.GetRiders();
    card.GetLandMarks();
    h.Advance(3);
    ASSERT_EQ(RowsOf(card).size(), 3u);
    EXPECT_EQ(RowsOf(card)[0]->locationType, StartLocationType::landmark);

    // Between two landmark lists, the later one stands whatever the order of the replies.
    landmarkDelay = 2;
    card.GetLandMarks();
    landmarkDelay = 0;
    // Changed between the two requests so that their replies differ: three rows would mean the
    // earlier one had won, a single row named Newer the later.
    landmarks["normal"] = {{{"name", "Newer"}, {"section", "5"}, {"direction", "0"}}};
    card.GetLandMarks();
    h.Advance(3);
    rows = RowsOf(card);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Name(), "Newer");
}

// With no rows and no start point chosen, the roads page opens its own landmark list.
TEST_F(OlderRoadListTest, NoRowsAndNoStartPointFallBackToTheRoadsLandmarks) {
    landmarks = nullptr;  // a reply without its record
    RoadMenuItem& card = DrawnPageAndCard();
    // The page asked for landmarks too and got the same empty reply, so nothing was chosen while
    // setting up.
    ASSERT_FALSE(page().selectedStartRideInfo);
    // Moves the page off its landmark view first, so that the fallback shows as a change from
    // elevation page 1 to 0.
    page().DisplayRiderPanel();
    h.Advance(0.3);
    ASSERT_EQ(page().currentElevPage, 1);
    // The page has asked for road_1 before, so only a rise above this count shows that the
    // fallback reloaded its list.
    const int before = LandmarkRequestsFor("road_1");
    card.GetLandMarks();
    h.Advance(0.3);
    EXPECT_TRUE(RowsOf(card).empty());
    EXPECT_TRUE(
        h.Logged("Not able to retrieve the required details! Try to load the locations "
                 "instead!"));
    EXPECT_EQ(page().currentElevPage, 0);
    EXPECT_EQ(page().lastOpenedPanel, 0);
    EXPECT_FALSE(page().panelIsUp);
    EXPECT_GT(LandmarkRequestsFor("road_1"), before);
    EXPECT_EQ(http().LastTo("road/landmarks")->Query("road"), "road_1");

    // With a start point chosen, an empty list leaves the page as it is.
    landmarks = {{"normal", {{{"name", "Harbour"}, {"section", "10"}, {"direction", "0"}}}},
                 {"reversed", json::array()}};
    // The page's own list now holds Harbour, which gives it a start point. Going back to the
    // riders view then sets the stage again, with the selection as the difference that matters.
    page().DisplayLocationPanel(true);
    h.Advance(0.3);
    ASSERT_TRUE(page().selectedStartRideInfo);
    page().DisplayRiderPanel();
    h.Advance(0.3);
    // Emptied after the page has chosen its start point, so the card's reply has no rows but the
    // selection stands.
    landmarks["normal"] = json::array();
    const int requests = LandmarkRequestsFor("road_1");
    card.GetLandMarks();
    h.Advance(0.3);
    EXPECT_EQ(page().currentElevPage, 1);
    EXPECT_EQ(LandmarkRequestsFor("road_1"), requests);
}

TEST_F(OlderRoadListTest, PanelLoginListsStartedRoadsAndRidesTheTappedOne) {
    // The second road gets an address and both ports before the list is requested, as the cards
    // take their road data from that reply. Without them the join would be refused.
    roads[1]["ip"] = "127.0.0.1";
    roads[1]["udpPort"] = "7002";
    roads[1]["tcpPort"] = "7003";
    ConnectScreenApp();
    ConnectFromPanel();
    EXPECT_EQ(h.TextOf(std::string(kMain) + "/RoadStatusLabel"), "got road list from api");
    auto cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    const Node* name = cards[0]->GetNode().FindDeep("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetComponent<Text>()->text, "First road");
    EXPECT_EQ(cards[1]->roadInfo->uuid, "srv-b");
    // Each card fetched its road's segments.
    ASSERT_TRUE(cards[1]->segmentData);
    ASSERT_NE(http().LastTo("segment/all"), nullptr);
    EXPECT_EQ(http().LastTo("segment/all")->Query("server_uuid"), "srv-b");
    // Nothing is focused or ridden yet, so neither button has anything to act on.
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/RideButton"));
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/EndRideButton"));

    cards[1]->GetNode().GetComponent<Button>()->Press();
    // Focusing a card is what brings up the ride button, so the press below has to follow the tap.
    h.Advance(0.05);
    EXPECT_EQ(rides().focusedRoadInfo->uuid, "srv-b");
    ASSERT_TRUE(h.IsShown(std::string(kMain) + "/RideButton"));
    h.Press(std::string(kMain) + "/RideButton");
    h.Advance(0.1);
    auto starts = Sent("start_ride");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["payload"]["roadUUID"], "srv-b");
    // No landmark, segment or rider row was asked for on this card; the ride then starts at
    // section 0, reversed.
    EXPECT_EQ(starts[0]["payload"]["section"], 0);
    EXPECT_EQ(starts[0]["payload"]["reversed"], true);
    EXPECT_EQ(starts[0]["payload"]["rideWithUuid"], "");
    EXPECT_EQ(starts[0]["payload"]["spectate"], false);
    EXPECT_EQ(rides().currentRideRoadInfo->uuid, "srv-b");
    // The start message and the sensor connection are separate steps, so both are checked: one in
    // the gateway's messages, the other in the log.
    EXPECT_TRUE(h.Logged("SensorManager: joined road Second road at 127.0.0.1"));
    EXPECT_FALSE(h.Logged("cannot join road"));

    // Joined before: the ride button ends the focused road's ride instead.
    h.Press(std::string(kMain) + "/RideButton");
    h.Advance(0.1);
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    auto ends = Sent("end_ride");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["payload"]["roadUUID"], "srv-b");
    EXPECT_EQ(ends[0]["payload"]["section"], 0);
    EXPECT_EQ(ends[0]["payload"]["reversed"], true);

    // Set by hand in place of a reported ride, so that the test can see the end-ride button clear
    // it.
    page().resumeRoadUUID = "srv-b";
    ASSERT_TRUE(h.IsShown(std::string(kMain) + "/EndRideButton"));
    h.Press(std::string(kMain) + "/EndRideButton");
    h.Advance(0.1);
    ends = Sent("end_ride");
    // The first end_ride came from the ride button, so this button's message is the second. The
    // press must also hide the button and drop the current ride.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1]["payload"]["roadUUID"], "");
    EXPECT_EQ(ends[1]["payload"]["section"], 0);
    EXPECT_EQ(ends[1]["payload"]["reversed"], true);
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/EndRideButton"));
    EXPECT_EQ(page().resumeRoadUUID, "");
    EXPECT_FALSE(rides().currentRideRoadInfo);

    // Connecting again resets the list: cards, focus and both buttons go until the reply.
    http().Route("GET", "roads/started", [](const HttpRequest&) {
        return TestHttp::Reply{200, Envelope(500, "null")};
    });
    // Focus, a ride and a road to resume are set up again, so that the reset has something to take
    // away.
    Cards()[1]->OnClick();
    h.Press(std::string(kMain) + "/RideButton");
    h.Advance(0.1);
    page().resumeRoadUUID = "srv-b";
    ASSERT_TRUE(h.IsShown(std::string(kMain) + "/EndRideButton"));
    h.Press(std::string(kMain) + "/ConnectButton");
    // Short enough to look before the reply is handled: focus and buttons go on the press itself,
    // not because the request failed.
    h.Advance(0.01);
    EXPECT_FALSE(rides().focusedRoadInfo);
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/RideButton"));
    EXPECT_FALSE(h.IsShown(std::string(kMain) + "/EndRideButton"));
    // Leaves ample time for the failure to be reported, and shows that the old cards do not come
    // back.
    h.Advance(12);
    EXPECT_TRUE(Cards().empty());
    EXPECT_EQ(h.TextOf(std::string(kMain) + "/RoadStatusLabel"),
              "failed to get road list from api");
    EXPECT_TRUE(h.Logged("failed to get road info "));
}

// A card shows the road's banner, name, country and flag; without a country, only the rest.
TEST_F(OlderRoadListTest, ACardFillsWhatTheRoadHas) {
    // Taken out before the login because cards are filled from the list reply. The second road
    // keeps its country for comparison.
    roads[0].erase("country");
    ConnectFromPanel();
    auto cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1]->processed, 1);
    EXPECT_EQ(cards[1]->nameLabel->text, "Second road");
    EXPECT_EQ(cards[1]->countryLabel->text, "France");
    EXPECT_TRUE(cards[1]->countryflag->GetNode().ActiveSelf());
    // The flag is looked up by the code fr while the label shows the full name. value() fails the
    // test if there is no such sprite, so two missing sprites cannot pass as equal.
    EXPECT_EQ(cards[1]->countryflag->sprite, PageManager::GetFlagSprite("fr").value());
    EXPECT_EQ(cards[1]->webImage->prevUrl, "https://img.nolvi.test/banner.png");
    EXPECT_EQ(cards[0]->nameLabel->text, "First road");
    EXPECT_EQ(cards[0]->countryLabel->text, "");
    EXPECT_FALSE(cards[0]->countryflag->GetNode().ActiveSelf());
}

TEST_F(OlderRoadListTest, ARoadWithoutPortsIsReportedNotJoined) {
    ConnectScreenApp();
    ConnectFromPanel();
    ASSERT_EQ(Cards().size(), 2u);
    // The first road has no ports in the fixture's data, unlike the second road in the login test
    // above, which was given them.
    Cards()[0]->OnClick();
    h.Press(std::string(kMain) + "/RideButton");
    h.Advance(0.1);
    // The start message goes out even though the join then fails: the refusal concerns the sensor
    // connection, which stays empty.
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    EXPECT_EQ(h.TextOf(std::string(kMain) + "/RoadStatusLabel"), "cannot join road First road");
    EXPECT_TRUE(h.Logged("RideManager: cannot join road srv-a: UDP port is no number"));
    EXPECT_EQ(SensorManager::instance->connectedRoadInfo, nullptr);
}

TEST_F(OlderRoadListTest, NoRoadsAskedWithoutALogin) {
    // Logging out first puts the login manager in the state that GetRoads has to refuse.
    LoginManager::instance->OnDisConnectButtonClick();
    // An earlier request may already be on record, so the check is that the count does not grow.
    const int before = http().CountTo("roads/started");
    rides().GetRoads();
    h.Advance(0.5);
    EXPECT_TRUE(h.Logged("cannot request roads while not logged in"));
    EXPECT_EQ(http().CountTo("roads/started"), before);
    // Nothing focused: the ride button sends nothing.
    rides().JoinRide();
    h.Advance(0.1);
    EXPECT_TRUE(Sent("start_ride").empty());
}

}  // namespace
}  // namespace nolvi::testing
