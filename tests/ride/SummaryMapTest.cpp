/*
 * Checks the state behind the summary's map and profile without rendering an image. Both views
 * look up their road's nodes in a shared cache by URL, and the end markers follow once the views
 * are ready. The first test therefore ends the ride before the nodes arrive, the second after. The
 * second also goes on to show a past ride, which must replace the road and remove the markers.
 */
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/RoadNode.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/RidingFixture.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"
#include "roads_events/MapRenderer.h"

namespace nolvi::testing {
namespace {

// Sections run from 0 to 299, so the opposite of section s is 299 - s.
constexpr int kNodes = 300;

// A ride on "alps" ended by the rider at a section; the summary's map and profile show the road
// and mark where the rider ended.
class SummaryMapTest : public RidingFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RidingFixture::SetUp());
        // The segment spans sections 100 to 140, so the first test's end at 120 falls inside it.
        h.platform().http().Route(
            "GET", "segment/all",
            TestHttp::Reply{200, Envelope(200, R"({"normal":[{"id":11,"name":"Col sprint",)"
                                               R"("start":100,"end":140}],"reversed":[]})")});
        nlohmann::json road = Road(kRoadUuid, "alps");
        road["id"] = 42;
        h.platform().http().Route("GET", "roads/started", Roads({road}));
        Report(kRoadUuid, true, "r1");
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        Report(kRoadUuid, true, "r1");
        h.StepFrames(2);
    }

    std::string NodesUrl(const std::string& name = "alps") {
        // Only the name is filled in, here and for the key PutNodes writes under, so expected URLs
        // and cache entries agree.
        APIDef::RoadInfo road;
        road.name = name;
        return roads().getNodesUrl(road);
    }
    // The road's node file lands in the roads page's cache, as the node loader puts it.
    void PutNodes(const std::string& name = "alps") {
        std::vector<RoadNode> nodes(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            nodes[std::size_t(i)].index = i;
            nodes[std::size_t(i)].opposite = kNodes - 1 - i;
            // Climbs by 2 per node, from 500 to 1098, so no two sections share a height.
            nodes[std::size_t(i)].centerZ = 500 + 2 * i;
            nodes[std::size_t(i)].centerX = i;
            nodes[std::size_t(i)].centerY = (i % 60) * 3.0;
        }
        NodesDic& dic = *roads().nodesDic;
        std::lock_guard guard(dic.lock);
        // The finished vector is moved into a shared pointer to const, so readers can hold it but
        // not change it.
        dic.lists[NodesUrl(name)] = std::make_shared<const std::vector<RoadNode>>(std::move(nodes));
    }
    Cat5Manager& roads() { return *PageManager::instance->cat5Manager.Get(); }
    // The own rider at a section and direction, then the end confirmed and answered.
    void EndAt(int section, bool reversed) {
        // The rider's section is set and given a second to arrive before the end button is
        // pressed, so the ride ends with that position known. The assertions below return only
        // from this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        std::vector<CoreCommunicator::RiderData> riders(1);
        riders[0].id = std::to_string(kShortId);
        riders[0].s = section;
        riders[0].r = reversed;
        RideManager::instance->SetRiderList(riders);
        h.Advance(1);
        h.Press(std::string(kRide) + "RidingArea/Controls/EndRideButton");
        h.StepFrames(1);
        h.Press("MobileAPP/Pages/10-0/EndBar/ConfirmButton");
        h.StepFrames(1);
        ASSERT_EQ(AnswerStops(), 1);
        // Kept short, so the summary is up but the caller still decides how long the views get to
        // draw.
        h.Advance(0.05);
        ASSERT_TRUE(riding().onsummaryScreen);
    }
    MapRenderer& map() { return *riding().summaryMap.Get(); }
    ElevationRenderer& profile() { return *riding().summaryElevation.Get(); }
};

TEST_F(SummaryMapTest, TheSummaryMarksWhereTheRiderEndedOnceItsViewsAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(EndAt(120, false));
    EXPECT_EQ(map().url, NodesUrl());
    EXPECT_EQ(profile().url, NodesUrl());
    // Asserted first because the comparison below would also hold if both sides were null.
    ASSERT_TRUE(map().segmentData);
    EXPECT_EQ(map().segmentData, riding().segmentData) << "the ride's segments coloured";
    EXPECT_EQ(profile().segmentData, riding().segmentData);
    // No node file yet: no drawing, no marker.
    h.Advance(1);
    EXPECT_FALSE(map().ready);
    EXPECT_FALSE(riding().endMapMarker);
    EXPECT_FALSE(riding().endElevMarker);

    // The nodes arrive while the summary is already showing, so the views have to pick them up
    // without being opened again.
    PutNodes();
    h.Advance(0.3);
    ASSERT_TRUE(map().ready);
    ASSERT_TRUE(profile().ready);
    MapMarker* onMap = riding().endMapMarker.Get();
    MapMarker* onProfile = riding().endElevMarker.Get();
    ASSERT_NE(onMap, nullptr);
    ASSERT_NE(onProfile, nullptr);
    EXPECT_EQ(onMap->GetNode().Parent(), &map().GetNode());
    // The profile's marker hangs under the plot inside the view, not under the view itself as on
    // the map, so its local position is in the plot's space.
    EXPECT_EQ(onProfile->GetNode().Parent(), &profile().uiPlotGraph->GetNode());
    EXPECT_TRUE(onMap->GetNode().ActiveInHierarchy());
    EXPECT_EQ(onMap->label->text, "") << "unnumbered";
    EXPECT_EQ(onMap->_section, 120);
    EXPECT_FALSE(onMap->_reversed);
    EXPECT_EQ(onProfile->localPosition, profile().GetPositionForSection(120));
    // The mirrored section would be 299 - 120 = 179; this rules out a forward ride being placed as
    // a reversed one.
    EXPECT_NE(onProfile->localPosition, profile().GetPositionForSection(kNodes - 1 - 120));
}

TEST_F(SummaryMapTest, AReversedEndSitsAtTheOppositeSectionAndAPastRideHasNoMarkers) {
    PutNodes();
    ASSERT_NO_FATAL_FAILURE(EndAt(40, true));
    h.Advance(0.3);
    MapMarker* onProfile = riding().endElevMarker.Get();
    ASSERT_NE(onProfile, nullptr);
    EXPECT_TRUE(onProfile->_reversed);
    // A reversed section counts from the other end, so 40 is drawn at 299 - 40 = 259.
    EXPECT_EQ(onProfile->localPosition, profile().GetPositionForSection(kNodes - 1 - 40));
    ASSERT_TRUE(riding().endMapMarker);

    // A past ride from the history: its road on both views, and this ride's markers gone.
    Ref<MapMarker> oldMap = riding().endMapMarker, oldProfile = riding().endElevMarker;
    auto past = std::make_shared<APIDef::RoadInfo>();
    past->name = "coast";
    past->id = 7;
    // Adds a second cache entry beside the first road's; without it the views would have nothing
    // to draw for this road.
    PutNodes("coast");
    riding().ShowSummaryScreen(past);
    h.Advance(0.3);
    EXPECT_EQ(map().url, NodesUrl("coast"));
    EXPECT_EQ(profile().url, NodesUrl("coast"));
    EXPECT_FALSE(map().segmentData) << "the ended ride's segments are not the past road's";
    EXPECT_TRUE(map().ready);
    // These references were copied before the switch, so they turn false only if the markers
    // themselves are gone, not merely because the page cleared its own fields.
    EXPECT_FALSE(oldMap);
    EXPECT_FALSE(oldProfile);
    EXPECT_FALSE(riding().endMapMarker);
    EXPECT_FALSE(riding().endElevMarker);
}

}  // namespace
}  // namespace nolvi::testing
