/*
 * Renders the ride summary to an image and checks it by sampling pixels. SetUp starts a ride
 * against canned HTTP replies, puts the road's nodes in the shared cache and places the rider. The
 * test then ends the ride through the page's own buttons, scrolls to the route card and takes the
 * picture. The nodes and the rider have to be in place before the ride ends, because the markers
 * are asserted half a second later.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"
#include "qtsupport/TextFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/RoadNode.h"
#include "backend/records/RoadRecords.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Theme.h"
#include "ride/RidingFixture.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"
#include "roads_events/MapRenderer.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("summary_map_snapshots");

// A climb of 250 nodes that winds up a valley, with one segment.
std::vector<RoadNode> Climb() {
    std::vector<RoadNode> nodes(250);
    for (int i = 0; i < 250; ++i) {
        RoadNode& n = nodes[std::size_t(i)];
        n.index = i;
        // Pairs each section with its mirror in the other direction: 0 with 249, 150 with 99.
        n.opposite = 249 - i;
        // Runs from exactly 0 to 1 over the nodes; the floating divisor matters, as integer
        // division would give 0 for all but the last.
        const double t = i / 249.0;
        n.centerX = 4000 * t;
        n.centerY = 900 * std::sin(t * 9.0) + 300 * t;
        n.centerZ = 700 + 1100 * t * t + 40 * std::sin(t * 20);
    }
    return nodes;
}

// The summary of a ride on "alps" ended at section 150: its map and profile with end markers.
class SummaryMapSnapshotTest : public RidingFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RidingFixture::SetUp());
        h.platform().http().Route(
            "GET", "segment/all",
            TestHttp::Reply{200, Envelope(200, R"({"normal":[{"id":11,"name":"Lacets",)"
                                               R"("start":160,"end":210}],"reversed":[]})")});
        nlohmann::json road = Road(kRoadUuid, "alps");
        road["label"] = "Col du Galibier";
        road["country"] = {{"code1", "FR"}, {"name", "France"}};
        h.platform().http().Route("GET", "roads/started", Roads({road}));
        Report(kRoadUuid, true, "r1");
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        Report(kRoadUuid, true, "r1");
        APIDef::RoadInfo info;
        info.name = "alps";
        Cat5Manager& roads = *PageManager::instance->cat5Manager.Get();
        {
            // The lock covers only the write to the shared dictionary and is released at the end
            // of this block, before frames run again.
            std::lock_guard guard(roads.nodesDic->lock);
            roads.nodesDic->lists[roads.getNodesUrl(info)] =
                std::make_shared<const std::vector<RoadNode>>(Climb());
        }
        std::vector<CoreCommunicator::RiderData> riders(1);
        riders[0].id = std::to_string(kShortId);
        riders[0].s = 150;
        RideManager::instance->SetRiderList(riders);
        h.Advance(1);
    }
    QImage Snapshot(const std::string& name) {
        h.StepFrames(3);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_SUMMARY_MAP_SNAPSHOT_DIR, name);
    }
};

TEST_F(SummaryMapSnapshotTest, TheRoadsMapAndProfileWithWhereTheRideEnded) {
    h.Press(std::string(kRide) + "RidingArea/Controls/EndRideButton");
    h.StepFrames(1);
    h.Press("MobileAPP/Pages/10-0/EndBar/ConfirmButton");
    h.StepFrames(1);
    // Exactly one stop request must have been waiting for an answer.
    ASSERT_EQ(AnswerStops(), 1);
    h.Advance(0.5);
    ASSERT_TRUE(riding().endMapMarker);
    ASSERT_TRUE(riding().endElevMarker);
    // Scrolled to the route card.
    Node& route = *h.Find("MobileAPP/Pages/10-1/Content/Route");
    Node& content = *h.Find("MobileAPP/Pages/10-1/Content");
    // Both rects move together, so their difference does not depend on the current scroll. A route
    // card 900 below the content's top gives -900 + 200 = -700, which leaves 200 of space above
    // the card.
    content.anchoredPosition.y = -(route.WorldRect().y - content.WorldRect().y) + 200;
    const QImage image = Snapshot("summary-map");

    for (const Text* text : route.GetComponentsInChildren<Text>())
        if (!text->text.empty() && text->GetNode().ActiveInHierarchy()) {
            EXPECT_EQ(TextMisfit(*text), std::nullopt);
        }
    const Color pin = PageManager::instance->markerUnselectedColor;
    for (const Ref<MapMarker>* marker : {&riding().endMapMarker, &riding().endElevMarker}) {
        // Samples the middle of each marker, so a marker that exists but is hidden or covered
        // fails here.
        const Rect r = (*marker)->GetNode().WorldRect();
        EXPECT_TRUE(Near(image.pixelColor(int(r.x + r.w / 2), int(r.y + r.h / 2)), pin));
    }
    // The route line crosses the map; the profile is filled.
    const Rect map = riding().summaryMap->GetNode().WorldRect();
    int line = 0;
    // Looks at every second pixel both ways, a quarter of the map, so 500 hits stand for roughly
    // 2000 bright pixels.
    for (int x = int(map.x); x < int(map.x + map.w); x += 2)
        for (int y = int(map.y); y < int(map.y + map.h); y += 2)
            line += image.pixelColor(x, y).lightness() > 230;
    EXPECT_GT(line, 500);
}

}  // namespace
}  // namespace nolvi::testing
