#include <mutex>
#include <string>
#include <vector>

#include "backend/RoadNode.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Image.h"
#include "platform/ui/LineRenderer.h"
#include "roads/RoadsPageFixture.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"
#include "roads_events/MapRenderer.h"
#include "roads_events/RoadViews.h"

namespace nolvi::testing {
namespace {

constexpr int kNodes = 400;
constexpr Color kUnselectedRow = Color::Rgb(30, 40, 55);

// The roads page's start-point rows with the road's node file in the page's cache, so the
// elevation views draw and the rows' markers can be placed.
class StartPointRowsTest : public RoadsPageTest {
protected:
    void PutNodes(const std::string& name, const std::string& flipped) {
        PutRoadNodes(page(), name, flipped, kNodes);
    }
    // Shows a road whose node file is at hand; the views draw and the markers follow.
    void OpenDrawn(const std::string& uuid, int id, const std::string& flipped = "0") {
        PutNodes("road_" + std::to_string(id), flipped);
        Open(uuid);
        h.Advance(0.3);
    }
    static MapMarker* MarkerOf(LocationMenuItem* row) { return row->elevMarker.Get(); }
    static Node& Plot(const Ref<ElevationRenderer>& view) { return view->uiPlotGraph->GetNode(); }
    static std::string Label(MapMarker* marker) { return marker ? marker->label->text : "<none>"; }
    static Color MarkerColour(MapMarker* marker) { return marker->image->color; }
};

TEST_F(StartPointRowsTest, LandmarkRowsGetNumberedMarkersAndTheChosenRowStandsOut) {
    ConnectScreenApp();
    OpenDrawn("srv-a", 1);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    const PageManager& pm = *PageManager::instance;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        MapMarker* marker = MarkerOf(rows[i]);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(Label(marker), std::to_string(i + 1));
        EXPECT_EQ(marker->GetNode().Parent(), &Plot(page().elev)) << "on the landmarks' view";
        EXPECT_TRUE(marker->GetNode().ActiveInHierarchy());
        EXPECT_EQ(marker->_section, page().locationMenuItemList[i]->startRideInfo->section);
        EXPECT_EQ(rows[i]->NumberText(), std::to_string(i + 1));
    }
    // Harbour at 10 rides the road's way; Lighthouse at 200 the other way, so its marker sits
    // where the other direction's 200 is, section 199 of this one.
    EXPECT_EQ(MarkerOf(rows[0])->localPosition, page().elev->GetPositionForSection(10));
    EXPECT_EQ(MarkerOf(rows[1])->localPosition, page().elev->GetPositionForSection(199));
    EXPECT_NE(MarkerOf(rows[1])->localPosition, MarkerOf(rows[0])->localPosition);

    // Row 1 is chosen: its fill, its accent mark and its marker say so, the others are plain.
    EXPECT_TRUE(rows[0]->IsSelectedRow());
    EXPECT_TRUE(rows[0]->selectedMark.lock()->ActiveSelf());
    EXPECT_FALSE(rows[1]->selectedMark.lock()->ActiveSelf());
    EXPECT_EQ(rows[0]->image->color, pm.buttonSelectedColor);
    EXPECT_EQ(rows[1]->image->color, kUnselectedRow);
    EXPECT_EQ(MarkerColour(MarkerOf(rows[0])), pm.markerSelectedColor);
    EXPECT_EQ(MarkerColour(MarkerOf(rows[2])), pm.markerUnselectedColor);
    EXPECT_EQ(&Plot(page().elev).Children().back()->GetComponent<MapMarker>()->GetNode(),
              &MarkerOf(rows[0])->GetNode())
        << "the chosen marker in front";

    // A tap moves the choice, markers included.
    Tap(rows[2]);
    EXPECT_EQ(Line1(), "RIDE NOW");
    EXPECT_TRUE(rows[2]->IsSelectedRow());
    EXPECT_FALSE(rows[0]->IsSelectedRow());
    EXPECT_EQ(rows[0]->image->color, kUnselectedRow);
    EXPECT_FALSE(rows[0]->selectedMark.lock()->ActiveSelf());
    EXPECT_EQ(rows[2]->image->color, pm.buttonSelectedColor);
    EXPECT_EQ(MarkerColour(MarkerOf(rows[0])), pm.markerUnselectedColor);
    EXPECT_EQ(MarkerColour(MarkerOf(rows[2])), pm.markerSelectedColor);
    EXPECT_EQ(Flyovers().back(), "landmark_350_False_COL_3");
    EXPECT_EQ(Flyovers().size(), 3u) << "one fly-over per choice (two loads, one tap)";
}

TEST_F(StartPointRowsTest, MarkersWaitForTheDrawingAndGoWithTheirRows) {
    ConnectScreenApp();
    Open("srv-a");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // The node file is not there yet: the rows wait for the views to be drawn.
    h.Advance(2);
    EXPECT_FALSE(page().elev->ready);
    EXPECT_EQ(MarkerOf(rows[0]), nullptr);
    PutNodes("road_1", "0");
    h.Advance(0.3);
    ASSERT_TRUE(page().elev->ready);
    ASSERT_NE(MarkerOf(rows[0]), nullptr);
    EXPECT_EQ(MarkerColour(MarkerOf(rows[0])), PageManager::instance->markerSelectedColor)
        << "placed after the choice, it takes the row's highlight";

    // A disabled row hides its markers, an enabled one shows them again.
    Node& marker = MarkerOf(rows[1])->GetNode();
    rows[1]->GetNode().SetActive(false);
    EXPECT_FALSE(marker.ActiveSelf());
    rows[1]->GetNode().SetActive(true);
    EXPECT_TRUE(marker.ActiveSelf());

    // Another list destroys the rows, and their markers with them.
    Ref<MapMarker> first(MarkerOf(rows[0]));
    page().DisplaySegmentPanel();
    h.Advance(0.3);
    EXPECT_FALSE(first);
    for (const auto& child : Plot(page().elev).Children())
        EXPECT_EQ(child->GetComponent<MapMarker>(), nullptr) << "no marker left on the view";
}

// A view that draws later than the first one gets its markers once its own drawing is there.
// The segments' reply starts the third view's checks over at its own moment; over a spread of
// such moments the node file lands between the first view's check and the third's.
TEST_F(StartPointRowsTest, MarkersOnALaterDrawingWaitForIt) {
    roads = json::array();
    for (int i = 1; i <= 5; ++i)
        roads.push_back(Road("srv-" + std::to_string(i), i, "Road " + std::to_string(i)));
    ConnectScreenApp();
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        Open("srv-" + std::to_string(i));
        h.Advance(0.02 * i);
        page().DisplaySegmentPanel();
        h.Advance(0.5);
        ASSERT_EQ(Rows().size(), 1u);
        ASSERT_FALSE(page().elev->ready);
        PutNodes("road_" + std::to_string(i), "0");
        for (int frame = 0; frame < 40 && !MarkerOf(Rows()[0]); ++frame) {
            h.StepFrames(1);
            if (MarkerOf(Rows()[0])) {
                EXPECT_TRUE(page().elev3->ready) << "placed before its drawing";
            }
        }
        ASSERT_NE(MarkerOf(Rows()[0]), nullptr);
        EXPECT_EQ(MarkerOf(Rows()[0])->localPosition, page().elev3->GetPositionForSection(120));
        page().DisplayLocationPanel(true);
    }
}

// A row given a route-map marker keeps it with itself as it does its elevation marker.
TEST_F(StartPointRowsTest, ARouteMapMarkerGivenToARowFollowsIt) {
    ConnectScreenApp();
    OpenDrawn("srv-a", 1);
    MapRenderer& map =
        BuildMapView(*h.Find("MobileAPP/Pages/5-0"), "TestMap", {0.5f, 0.5f}, {0, 0}, {600, 600});
    map.Display(page().currentRoadInfoUrl, page().startedRoads[0], nullptr);
    auto place = [&](LocationMenuItem* row) {
        NodePtr node = h.app().Instantiate(map.mapMarkerPrefab->GetNode(), &map.GetNode());
        node->SetActive(true);
        auto* marker = node->GetComponent<MapMarker>();
        marker->Set(row->NumberText(), row->startRideInfo->section, false, &map);
        row->mapMarker = marker;
        return Ref<MapMarker>(marker);
    };
    auto rows = Rows();
    Ref<MapMarker> first = place(rows[0]), second = place(rows[1]);
    const PageManager& pm = *PageManager::instance;
    Tap(rows[1]);
    EXPECT_EQ(second->image->color, pm.markerSelectedColor);
    EXPECT_EQ(first->image->color, pm.markerUnselectedColor);
    rows[1]->GetNode().SetActive(false);
    EXPECT_FALSE(second->GetNode().ActiveSelf());
    rows[1]->GetNode().SetActive(true);
    EXPECT_TRUE(second->GetNode().ActiveSelf());
    page().DisplayRiderPanel();
    h.Advance(0.3);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

// Riders' rows carry the flag and W/kg and go on the second view; segments' on the third,
// which shows the road with its segments.
TEST_F(StartPointRowsTest, RiderAndSegmentRowsPlaceOnTheirOwnViews) {
    riders = Riders(3);
    riders["list"][1]["avg_wpk"] = 3.456;
    segments["normal"][0]["length"] = 1500;
    riders["list"][1]["country"] = "fr";
    ConnectScreenApp();
    OpenDrawn("srv-a", 1);
    for (const auto& view : {page().elev, page().elev2, page().elev3}) {
        EXPECT_EQ(view->url, page().currentRoadInfoUrl) << "every view shows the road";
        EXPECT_TRUE(view->ready);
    }
    EXPECT_FALSE(page().elev3->segmentData);
    // A landmark row shows neither flag nor W/kg.
    LocationMenuItem* landmark = Rows()[0];
    EXPECT_FALSE(landmark->flag->GetNode().ActiveSelf());
    EXPECT_FALSE(landmark->info2->GetNode().ActiveSelf());
    EXPECT_FALSE(landmark->info1->GetNode().ActiveSelf());

    page().DisplayRiderPanel();
    h.Advance(0.3);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    LocationMenuItem& rider = *rows[1];
    EXPECT_EQ(rider.nameLabel->text, "Rider 1");
    EXPECT_EQ(rider.info2->text, "3.5 W/kg");
    EXPECT_TRUE(rider.info2->GetNode().ActiveSelf());
    EXPECT_FALSE(rider.info1->GetNode().ActiveSelf());
    EXPECT_TRUE(rider.flag->GetNode().ActiveSelf());
    EXPECT_EQ(rider.flag->sprite, PageManager::GetFlagSprite("fr").value());
    ASSERT_NE(MarkerOf(rows[2]), nullptr);
    EXPECT_EQ(Label(MarkerOf(rows[2])), "3");
    EXPECT_EQ(MarkerOf(rows[2])->GetNode().Parent(), &Plot(page().elev2));
    // The chosen landmark stays chosen: no rider row or marker stands out.
    for (LocationMenuItem* row : rows) {
        EXPECT_FALSE(row->IsSelectedRow());
        EXPECT_EQ(MarkerColour(MarkerOf(row)), PageManager::instance->markerUnselectedColor);
    }

    page().DisplaySegmentPanel();
    h.Advance(0.3);
    rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(page().elev3->segmentData);
    ASSERT_TRUE(page().elev3->segmentData->normal);
    EXPECT_EQ(page().elev3->segmentData->normal->at(0)->start, 120);
    EXPECT_TRUE(page().elev3->ready);
    ASSERT_NE(MarkerOf(rows[0]), nullptr);
    EXPECT_EQ(MarkerOf(rows[0])->GetNode().Parent(), &Plot(page().elev3));
    EXPECT_EQ(MarkerOf(rows[0])->localPosition, page().elev3->GetPositionForSection(120));
    EXPECT_FALSE(rows[0]->flag->GetNode().ActiveSelf());
    EXPECT_FALSE(rows[0]->info2->GetNode().ActiveSelf());
    EXPECT_EQ(rows[0]->kindLabel->text, "Segment  1.5 km");
    EXPECT_EQ(rows[0]->startRideInfo->locationType, StartLocationType::segment);
    EXPECT_EQ(Rows().size(), 1u);
}

// The arrow turns when the start point rides against the road's own direction.
TEST_F(StartPointRowsTest, TheArrowTurnsWhenTheStartRidesAgainstTheRoad) {
    roads[1]["flipped"] = "1";
    landmarks = {{"normal", {{{"name", "Ahead"}, {"section", "50"}, {"direction", "0"}}}},
                 {"reversed", {{{"name", "Back"}, {"section", "60"}, {"direction", "1"}}}}};
    struct Case {
        const char* road;
        const char* landmark;
        bool turned;
    };
    const auto turned = [this](const std::string& name) {
        for (LocationMenuItem* row : Rows())
            if (row->Name() == name) {
                EXPECT_TRUE(row->DirectionImage->GetNode().ActiveSelf());
                return row->DirectionImage->flipHorizontal;
            }
        ADD_FAILURE() << "no row " << name;
        return false;
    };
    for (const Case& c : {Case{"srv-a", "Back", true}, Case{"srv-a", "Ahead", false},
                          Case{"srv-b", "Back", false}, Case{"srv-b", "Ahead", true}}) {
        SCOPED_TRACE(std::string(c.road) + " " + c.landmark);
        Open(c.road);
        EXPECT_EQ(turned(c.landmark), c.turned);
    }
}

// On a full road a tap changes nothing: no row or marker takes the choice.
TEST_F(StartPointRowsTest, ATapOnAFullRoadLeavesTheSelection) {
    riders = Riders(200);
    ConnectScreenApp();
    OpenDrawn("srv-a", 1);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    const auto chosen = page().selectedStartRideInfo;
    Tap(rows[1]);
    EXPECT_EQ(Line1(), "ROAD IS CURRENTLY FULL");
    EXPECT_EQ(page().selectedStartRideInfo, chosen);
    for (LocationMenuItem* row : rows) {
        EXPECT_FALSE(row->IsSelectedRow());
        EXPECT_EQ(row->image->color, kUnselectedRow);
        EXPECT_EQ(MarkerColour(MarkerOf(row)), PageManager::instance->markerUnselectedColor);
    }
    EXPECT_TRUE(Flyovers().empty());
}

}  // namespace
}  // namespace nolvi::testing
