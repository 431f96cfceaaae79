#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RoadViewsFixture.h"

namespace nolvi::testing {
namespace {

constexpr const char* kUrl = "https://api.nolvi.test/road/get-nodes?name=loop&type=ride";

std::shared_ptr<APIDef::RoadInfo> RoadFlipped(const std::string& flipped) {
    auto road = std::make_shared<APIDef::RoadInfo>();
    road->flipped = flipped;
    return road;
}

// A loop around (cx, cy) of radii rx along centerY and ry along centerX.
std::vector<RoadNode> Loop(int count, double rx, double ry, double cx = 0, double cy = 0) {
    return MakeNodes(count, [&](int i, RoadNode& n) {
        const double a = 2 * M_PI * i / count;
        n.centerY = cx + rx * std::cos(a);
        n.centerX = cy + ry * std::sin(a);
    });
}

struct Extent {
    float minX, maxX, minY, maxY;
    double meanX = 0, meanY = 0;
};
Extent Of(const std::vector<Vec2>& points) {
    Extent e{points[0].x, points[0].x, points[0].y, points[0].y};
    for (Vec2 p : points) {
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
        e.meanX += p.x / double(points.size());
        e.meanY += p.y / double(points.size());
    }
    return e;
}

using RouteMapTest = RoadViewsTest;

// Up to 100 nodes all of them; more: every (count / 100)th and the last node once more.
TEST_F(RouteMapTest, SamplesAtMostAHundredNodesAndTheLast) {
    struct Row {
        int nodes;
        std::size_t points, entries;
        int lastSampled;
    };
    for (const Row& row : {Row{40, 40, 40, 39}, Row{100, 100, 100, 99}, Row{101, 102, 101, 100},
                           Row{250, 126, 126, 249}, Row{10000, 101, 101, 9999}}) {
        SCOPED_TRACE(row.nodes);
        MapRenderer& map = NewMap();
        const std::string url = std::string(kUrl) + std::to_string(row.nodes);
        Put(url, Loop(row.nodes, 300, 200));
        map.Display(url, RoadFlipped("0"), nullptr);
        ASSERT_TRUE(map.ready);
        EXPECT_EQ(map.uiLine->points.size(), row.points);
        EXPECT_EQ(map.uiLine->colors.size(), row.points);
        EXPECT_EQ(map.sectionToRectPosition.size(), row.entries);
        EXPECT_EQ(map.sectionToRectPosition.rbegin()->first, row.lastSampled);
        EXPECT_EQ(map.uiLine->points.back(), map.sectionToRectPosition.at(row.lastSampled));
    }
}

// Each axis is stretched to span exactly 1 and the route centred on its mean, whatever the
// road's proportions and wherever its coordinates lie; an axis without extent sits in the
// middle.
TEST_F(RouteMapTest, EachAxisSpansOneAroundTheMiddle) {
    struct Row {
        const char* what;
        std::vector<RoadNode> nodes;
        float spanX, spanY;
    };
    const Row rows[] = {
        {"twice as long along centerY", Loop(80, 400, 200), 1, 1},
        {"crossing 0", Loop(80, 50, 30, -20, 10), 1, 1},
        {"far from 0", Loop(80, 50, 30, 40000, -90000), 1, 1},
        {"straight north-south",
         MakeNodes(60, [](int i, RoadNode& n) { n.centerY = 7, n.centerX = -100 + 10 * i; }), 0, 1},
        {"one spot", MakeNodes(5, [](int, RoadNode& n) { n.centerY = n.centerX = 3; }), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MapRenderer& map = NewMap();
        Put(row.what, row.nodes);
        map.Display(row.what, RoadFlipped("0"), nullptr);
        ASSERT_TRUE(map.ready);
        const Extent e = Of(map.uiLine->points);
        EXPECT_NEAR(e.maxX - e.minX, row.spanX, 1e-4);
        EXPECT_NEAR(e.maxY - e.minY, row.spanY, 1e-4);
        EXPECT_NEAR(e.meanX, 0.5, 1e-4);
        EXPECT_NEAR(e.meanY, 0.5, 1e-4);
        for (Vec2 p : map.uiLine->points) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    // x is centerY, y is centerX: a road going north (centerX up) climbs the map.
    MapRenderer& map = NewMap();
    Put("north", MakeNodes(3, [](int i, RoadNode& n) { n.centerX = i; }));
    map.Display("north", RoadFlipped("0"), nullptr);
    EXPECT_EQ(map.uiLine->points, (std::vector<Vec2>{{0.5f, 0}, {0.5f, 0.5f}, {0.5f, 1}}));
}

// The first sample of an index keeps the table entry.
TEST_F(RouteMapTest, ARepeatedIndexKeepsItsFirstPoint) {
    MapRenderer& map = NewMap();
    Put(kUrl, MakeNodes(4, [](int i, RoadNode& n) {
            const int indices[] = {0, 1, 1, 2};
            n.index = indices[i];
            n.centerY = i;
            n.centerX = i * i;
        }));
    map.Display(kUrl, RoadFlipped("0"), nullptr);
    ASSERT_EQ(map.sectionToRectPosition.size(), 3u);
    EXPECT_EQ(map.sectionToRectPosition.at(1), map.uiLine->points[1]);
    EXPECT_NE(map.uiLine->points[1], map.uiLine->points[2]);
    EXPECT_EQ(map.GetPositionForSection(1), map.uiLine->points[1]);
    EXPECT_EQ(map.GetPositionForSection(7), map.uiLine->points[3]) << "past the end: the last";
}

// Segments colour by the road's flipped mark: "0" tests normal segments against the index,
// anything else (an unset mark too) swaps the roles; markers treat only "1" as flipped.
TEST_F(RouteMapTest, SegmentColoursFollowTheFlippedMark) {
    MapRenderer& map = NewMap();
    Put(kUrl, Loop(40, 100, 100));  // opposite = 39 - index
    const auto coloured = [&] {
        std::vector<int> out;
        for (std::size_t j = 0; j < map.uiLine->colors.size(); ++j)
            if (map.uiLine->colors[j] == map.segmentColor)
                out.push_back(int(j));
            else
                EXPECT_EQ(map.uiLine->colors[j], map.defaultColor);
        return out;
    };
    const std::vector<int> inside = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    const std::vector<int> opposite = {20, 21, 22, 23, 24, 25, 26, 27, 28};
    struct Row {
        std::string flipped;
        bool viewFlipped;
        std::vector<int> normal, reversed;
    };
    for (const Row& row : {Row{"0", false, inside, opposite}, Row{"1", true, opposite, inside},
                           Row{"", false, opposite, inside}}) {
        SCOPED_TRACE("flipped \"" + row.flipped + "\"");
        map.Display(kUrl, RoadFlipped(row.flipped), Segments({{10, 20}}, {}));
        EXPECT_EQ(coloured(), row.normal);
        EXPECT_EQ(map.flipped, row.viewFlipped);
        map.Display(kUrl, RoadFlipped(row.flipped), Segments({}, {{10, 20}}));
        EXPECT_EQ(coloured(), row.reversed);
    }
    map.Display(kUrl, RoadFlipped("0"), nullptr);
    EXPECT_TRUE(coloured().empty());
    map.Clear();
    EXPECT_EQ(map.uiLine->points, (std::vector<Vec2>{{0, 0}, {0, 0}}));
}

TEST_F(RouteMapTest, WaitsForALateFileAndStopsWhenDisabled) {
    MapRenderer& map = NewMap();
    map.Display(kUrl, RoadFlipped("0"), nullptr);
    h.Advance(1);
    EXPECT_FALSE(map.ready);
    EXPECT_TRUE(HasSpinner(map));
    EXPECT_EQ(map.GetPositionForSection(3), (Vec2{0, 0}));
    Put(kUrl, Loop(30, 10, 10));
    h.Advance(0.11);
    EXPECT_TRUE(map.ready);
    h.Advance(0.05);
    EXPECT_FALSE(HasSpinner(map));

    map.Display("later", RoadFlipped("0"), nullptr);
    EXPECT_FALSE(map.ready);
    map.GetNode().SetActive(false);
    Put("later", Loop(30, 10, 10));
    h.Advance(0.5);
    map.GetNode().SetActive(true);
    h.Advance(0.5);
    EXPECT_FALSE(map.ready) << "the check is not taken up again";
}

// The view's rectangle, pivot and line margin place a marker at its point on the line: a
// marker sits on the route wherever the view's pivot is.
TEST_F(RouteMapTest, AMarkerSitsOnTheRouteAtItsSectionInItsDirection) {
    std::vector<RoadNode> nodes = Loop(1000, 500, 300);
    nodes[40].opposite = 959.0;
    nodes[41].opposite = 958.9;
    for (Vec2 pivot : {Vec2{0.5f, 0.5f}, Vec2{0, 0}, Vec2{1, 0.25f}}) {
        SCOPED_TRACE(std::to_string(pivot.x) + "," + std::to_string(pivot.y));
        MapRenderer& map = NewMap({1000, 800});
        map.GetNode().pivot = pivot;
        Put(kUrl, nodes);
        map.Display(kUrl, RoadFlipped("0"), nullptr);
        const Rect view = map.GetNode().WorldRect();
        const Vec2 m = map.uiLine->margin;
        // Where a point of the line is drawn on the canvas.
        const auto canvas = [&](Vec2 p) {
            return Vec2{view.x + m.x / 2 + (view.w - m.x) * p.x,
                        view.y + view.h - m.y / 2 - (view.h - m.y) * p.y};
        };
        const auto centre = [](const MapMarker& marker) {
            return marker.GetNode().WorldRect().Center();
        };
        const auto near = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); };

        MapMarker& mine = NewMarker(map.mapMarkerPrefab, map.GetNode());
        mine.Set("3", 40, false, &map);
        EXPECT_EQ(mine.label->text, "3");
        EXPECT_EQ(mine._section, 40);
        EXPECT_FALSE(mine._reversed);
        EXPECT_LT(near(centre(mine), canvas(map.sectionToRectPosition.at(40))), 0.01f);
        EXPECT_EQ(mine.GetNode().anchoredPosition,
                  (Vec2{mine.localPosition.x, -mine.localPosition.y}));

        MapMarker& other = NewMarker(map.mapMarkerPrefab, map.GetNode());
        other.Set("4", 40, true, &map);
        EXPECT_EQ(other._section, 40);
        EXPECT_TRUE(other._reversed);
        EXPECT_LT(near(centre(other), canvas(map.GetPositionForSection(959))), 0.01f)
            << "at the opposite of node 40";
        EXPECT_EQ(map.GetPositionForSection(959), map.sectionToRectPosition.at(960));
        MapMarker& truncated = NewMarker(map.mapMarkerPrefab, map.GetNode());
        truncated.Set("5", 41, true, &map);
        EXPECT_EQ(truncated.localPosition, other.localPosition) << "958.9 is section 958";
    }
    // On a flipped view the directions turn: a reversed marker sits at its own section.
    MapMarker* flippedOne = nullptr;
    MapRenderer& flippedMap = NewMap();
    Put(kUrl, nodes);
    flippedMap.Display(kUrl, RoadFlipped("1"), nullptr);
    MapMarker& plain = NewMarker(flippedMap.mapMarkerPrefab, flippedMap.GetNode());
    plain.Set("1", 960, true, &flippedMap);
    flippedOne = &NewMarker(flippedMap.mapMarkerPrefab, flippedMap.GetNode());
    flippedOne->Set("2", 40, false, &flippedMap);
    EXPECT_EQ(flippedOne->localPosition, plain.localPosition);
}

// Only a node of the list with a usable opposite turns a marker round; the rest keep their
// section (with a line in the log when the file's opposite is no section number).
TEST_F(RouteMapTest, AnUnusableOppositeKeepsTheMarkersSection) {
    std::vector<RoadNode> nodes = MakeNodes(50, [](int i, RoadNode& n) { n.centerY = i; });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    nodes[5].opposite = nan;
    nodes[6].opposite = inf;
    nodes[7].opposite = 1e12;
    nodes[8].opposite = -1e12;
    nodes[10].opposite = 20.9;
    MapRenderer& map = NewMap();
    Put(kUrl, nodes);
    map.Display(kUrl, RoadFlipped("0"), nullptr);
    struct Row {
        int section;
        int placedAt;
        bool logged;
    };
    for (const Row& row :
         {Row{5, 5, true}, Row{6, 6, true}, Row{7, 7, true}, Row{8, 8, true}, Row{50, 50, false},
          Row{-1, -1, false}, Row{9, 40, false}, Row{10, 20, false}}) {
        SCOPED_TRACE(row.section);
        h.ClearLogs();
        MapMarker& marker = NewMarker(map.mapMarkerPrefab, map.GetNode());
        marker.Set("1", row.section, true, &map);
        MapMarker& expected = NewMarker(map.mapMarkerPrefab, map.GetNode());
        expected.Set("1", row.placedAt, false, &map);
        EXPECT_EQ(marker.localPosition, expected.localPosition);
        EXPECT_EQ(h.Logged("no usable opposite"), row.logged);
    }
    // The file gone from the cache: the section stays and the marker sits at (0, 0).
    Evict(kUrl);
    MapMarker& late = NewMarker(map.mapMarkerPrefab, map.GetNode());
    late.Set("1", 9, true, &map);
    EXPECT_EQ(late.localPosition,
              LineRenderer::InsetFromPivot({0, 0}, {1000, 800}, {0.5f, 0.5f}, map.uiLine->margin));
}

// On a profile a marker lies under the plot at the section's point; one copied elsewhere is
// moved there. Selected, it takes the selected colour and comes in front of its siblings.
TEST_F(RouteMapTest, AMarkerOnAProfileAndItsSelection) {
    ElevationRenderer& e = NewElevation();
    Put(kUrl, MakeNodes(40, [](int i, RoadNode& n) { n.centerZ = 5 * i; }));
    e.Display(kUrl, false);
    Node& plot = e.uiPlotGraph->GetNode();
    MapMarker& a = NewMarker(e.mapMarkerPrefab, Host());
    a.Set("1", 10, false, &e);
    ASSERT_EQ(a.GetNode().Parent(), &plot);
    EXPECT_EQ(a.localPosition, e.sectionToRectPosition.at(10));
    const Rect r = plot.WorldRect();
    const Vec2 want{r.x + r.w / 2 + a.localPosition.x, r.y + r.h / 2 - a.localPosition.y};
    EXPECT_LT(std::abs(a.GetNode().WorldRect().Center().x - want.x), 0.01f);
    EXPECT_LT(std::abs(a.GetNode().WorldRect().Center().y - want.y), 0.01f);
    MapMarker& b = NewMarker(e.mapMarkerPrefab, plot);
    b.Set("2", 10, true, &e);
    EXPECT_EQ(b.localPosition, e.sectionToRectPosition.at(29)) << "opposite of 10 in 40";
    e.Display(kUrl, true);
    MapMarker& c = NewMarker(e.mapMarkerPrefab, plot);
    c.Set("3", 10, true, &e);
    EXPECT_EQ(c.localPosition, e.sectionToRectPosition.at(10)) << "flipped view, reversed marker";

    PageManager& pm = *PageManager::instance;
    EXPECT_EQ(a.image->color, pm.markerUnselectedColor);
    EXPECT_EQ(a.label->color, theme::kText);
    ASSERT_GE(a.GetNode().sizeDelta.x, 44);
    b.SetSelected();
    EXPECT_EQ(b.image->color, pm.markerSelectedColor);
    EXPECT_EQ(b.GetNode().SiblingIndex(), int(plot.ChildCount()) - 1);
    a.SetSelected();
    EXPECT_EQ(a.GetNode().SiblingIndex(), int(plot.ChildCount()) - 1);
    b.SetUnselected();
    EXPECT_EQ(b.image->color, pm.markerUnselectedColor);
    a.Set("1", 11, false, &e);
    EXPECT_EQ(a.image->color, pm.markerUnselectedColor) << "placing paints it unselected";
}

}  // namespace
}  // namespace nolvi::testing
