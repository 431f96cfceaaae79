#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RoadViewsFixture.h"
#include "backend/WebNodes.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Layout.h"
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"
#include "qtsupport/TextFit.h"
#include "sim/NodeFiles.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("road_views_snapshots");

// The road views on a canvas of their own, from the simulator's node files: the climb of its
// point-to-point road both ways with coloured segments, height labels and numbered markers, and
// its harbour loop as a map with markers.
class RoadViewsSnapshotTest : public RoadViewsTest {
protected:
    RoadViewsSnapshotTest() { Host().AddComponent<Image>().color = theme::kBackground; }
    // The simulator's file of road in a direction, parsed as the node loader does.
    std::vector<RoadNode> SimNodes(const char* road, bool reversed) {
        const QByteArray bytes = files_.file(QString::fromLatin1(road), reversed);
        auto nodes = ParseNodeFile(bytes.toStdString());
        EXPECT_TRUE(nodes.has_value()) << road;
        return nodes ? *nodes : std::vector<RoadNode>{};
    }
    Node& Card(const std::string& name, float y, Vec2 size) {
        return *ui::Card(Host(), name, {0.5f, 0}, {0, y + size.y / 2}, size, theme::kSurface);
    }
    MapMarker& Mark(const Ref<MapMarker>& prefab, Node& on, const std::string& n, int section,
                    bool reversed, auto* view) {
        MapMarker& m = NewMarker(prefab, on);
        m.Set(n, section, reversed, view);
        return m;
    }
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_ROAD_VIEWS_SNAPSHOT_DIR, name);
    }
    static QPoint At(const Node& node, Vec2 local) {
        const Rect r = node.WorldRect();
        return {int(r.x + r.w / 2 + local.x), int(r.y + r.h / 2 - local.y)};
    }

    sim::NodeFiles files_;
};

TEST_F(RoadViewsSnapshotTest, ProfilesBothWaysAndALoopMap) {
    const char* climb = sim::NodeFiles::kPointToPointRoad;
    const char* loop = sim::NodeFiles::kLoopRoad;
    Put("climb/normal", SimNodes(climb, false));
    Put("climb/reversed", SimNodes(climb, true));
    Put("loop/normal", SimNodes(loop, false));
    const auto segments = Segments({{600, 1800}, {3200, 3900}}, {{200, 900}});

    Node& up = Card("Climb", 60, {1000, 420});
    ElevationRenderer& profile = BuildElevationView(up, "View", {0.5f, 0.5f}, {0, 0}, {1000, 420});
    profile.Display("climb/normal", false, segments);
    Node& plot = profile.uiPlotGraph->GetNode();
    Mark(profile.mapMarkerPrefab, plot, "1", 0, false, &profile);
    MapMarker& second = Mark(profile.mapMarkerPrefab, plot, "2", 2500, false, &profile);
    Mark(profile.mapMarkerPrefab, plot, "3", 4200, true, &profile);
    second.SetSelected();

    Node& down = Card("Descent", 520, {1000, 420});
    ElevationRenderer& flipped =
        BuildElevationView(down, "View", {0.5f, 0.5f}, {0, 0}, {1000, 420});
    flipped.Display("climb/reversed", true, segments);
    Node& flippedPlot = flipped.uiPlotGraph->GetNode();
    Mark(flipped.mapMarkerPrefab, flippedPlot, "1", 0, false, &flipped);
    Mark(flipped.mapMarkerPrefab, flippedPlot, "2", 2500, false, &flipped);

    Node& area = Card("Loop", 980, {1000, 860});
    MapRenderer& map = BuildMapView(area, "Map", {0.5f, 0.5f}, {0, 0}, {1000, 860});
    auto road = std::make_shared<APIDef::RoadInfo>();
    road->flipped = "0";
    map.Display("loop/normal", road, Segments({{300, 700}}, {}));
    MapMarker& start = Mark(map.mapMarkerPrefab, map.GetNode(), "1", 0, false, &map);
    Mark(map.mapMarkerPrefab, map.GetNode(), "2", 800, false, &map);
    Mark(map.mapMarkerPrefab, map.GetNode(), "3", 1600, false, &map);
    start.SetSelected();

    ASSERT_TRUE(profile.ready && flipped.ready && map.ready);
    const QImage image = Snapshot("road-views");
    PageManager& pm = *PageManager::instance;

    // The climb's labels: lowest, middle and highest all show on a long climb.
    for (const auto& label : profile.elevationScaleTexts)
        EXPECT_TRUE(label->GetNode().ActiveInHierarchy()) << label->text;
    // A column inside a segment is painted in the segment colour, one outside in the plain
    // fill, both just above the plot's bottom.
    const Vec2 size = plot.Size();
    const auto column = [&](int section) {
        Vec2 p = profile.GetPositionForSection(section);
        p.y = -size.y / 2 + 6;
        p.x += size.x / float(profile.uiPlotGraph->heights.size()) / 2;
        return image.pixelColor(At(plot, p));
    };
    EXPECT_TRUE(Near(column(1200), profile.segmentColor)) << "inside 600..1800";
    EXPECT_TRUE(Near(column(2500), profile.uiPlotGraph->colorUp));
    // Markers in their colours, the chosen one in front.
    EXPECT_TRUE(Near(image.pixelColor(At(plot, second.localPosition) + QPoint(0, 22)),
                     pm.markerSelectedColor));
    EXPECT_EQ(second.GetNode().SiblingIndex(), int(plot.ChildCount()) - 1);
    const Rect view = map.GetNode().WorldRect();
    const QPoint s = At(map.GetNode(), start.localPosition);
    EXPECT_TRUE(Near(image.pixelColor(s + QPoint(0, 22)), pm.markerSelectedColor));

    // What a rider reads: every text fits its box, the numbers are white, the labels stand
    // left of the plot, and every marker stays inside its view, at the ends of the road too.
    for (Node* card : {&up, &down, &area})
        for (Text* text : card->GetComponentsInChildren<Text>()) {
            EXPECT_FALSE(TextMisfit(*text)) << *TextMisfit(*text);
            if (text->GetNode().Parent()->GetComponent<MapMarker>()) {
                EXPECT_EQ(text->color, theme::kText);
            }
        }
    for (const auto& label : profile.elevationScaleTexts) {
        const Rect l = label->GetNode().WorldRect();
        EXPECT_LE(l.x + l.w, plot.WorldRect().x) << label->text;
    }
    const auto inside = [](const Node& marker, const Node& view) {
        const Rect m = marker.WorldRect(), v = view.WorldRect();
        return m.x >= v.x && m.y >= v.y && m.x + m.w <= v.x + v.w && m.y + m.h <= v.y + v.h;
    };
    for (ElevationRenderer* e : {&profile, &flipped})
        for (const NodePtr& marker : e->uiPlotGraph->GetNode().Children())
            EXPECT_TRUE(inside(*marker, e->GetNode())) << marker->Path();
    for (const NodePtr& child : map.GetNode().Children())
        if (child->ActiveSelf() && child->GetComponent<MapMarker>()) {
            EXPECT_TRUE(inside(*child, map.GetNode())) << child->Path();
        }
    // Round markers: their corners show what lies below, not their dark ring.
    const Rect corner = start.GetNode().WorldRect();
    EXPECT_FALSE(Near(image.pixelColor(int(corner.x + 3), int(corner.y + 3)), theme::kBackground));
    // A marker at the start of the road keeps clear of the height labels.
    const Node& first = *plot.Child(0);
    for (const auto& label : profile.elevationScaleTexts) {
        const Rect l = label->GetNode().WorldRect();
        EXPECT_GE(first.WorldRect().x, l.x + l.w) << label->text;
    }

    // The look the picture was reviewed with; a change here is a change of the look, to be
    // looked at again: markers of 56 with a ring of 4 and a bold 28 number, an outline of 4, a
    // route of 8 kept a marker's width from the map's edges, labels in a column of 150, the
    // plot half a marker in from the view's right edge.
    const Rect marker = second.GetNode().WorldRect();
    const Rect pin = second.image->GetNode().WorldRect();
    struct Look {
        const char* what;
        float is, shouldBe;
    };
    const Rect p = plot.WorldRect(), v = profile.GetNode().WorldRect();
    const Rect l = profile.elevationScaleTexts[0]->GetNode().Parent()->WorldRect();
    for (const Look& look :
         {Look{"marker", marker.w, 56}, Look{"ring", (marker.w - pin.w) / 2, 4},
          Look{"number", second.label->fontSize, 28},
          Look{"number bold", float(second.label->bold), 1},
          Look{"number on one line", float(second.label->wrap), 0},
          Look{"outline", profile.uiLine->width, 4}, Look{"route", map.uiLine->width, 8},
          Look{"route inset x", map.uiLine->margin.x, 112},
          Look{"route inset y", map.uiLine->margin.y, 112}, Look{"label column", l.w, 150},
          Look{"plot to the right edge", v.x + v.w - (p.x + p.w), 28}})
        EXPECT_NEAR(look.is, look.shouldBe, 0.01) << look.what;

    // The route and the outline in white: the map's line where no marker sits, and the
    // outline on top of a plain column.
    const Vec2 m = map.uiLine->margin;
    const Vec2 route = map.uiLine->points[map.uiLine->points.size() * 7 / 8];
    const QPoint onRoute(int(view.x + m.x / 2 + (view.w - m.x) * route.x),
                         int(view.y + view.h - m.y / 2 - (view.h - m.y) * route.y));
    EXPECT_TRUE(Near(image.pixelColor(onRoute), theme::kText));
    const Vec2 top = profile.uiLine->points[profile.uiLine->points.size() * 3 / 5];
    EXPECT_TRUE(Near(image.pixelColor(At(plot, top)), theme::kText));
}

}  // namespace
}  // namespace nolvi::testing
