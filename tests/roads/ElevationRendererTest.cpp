#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "RoadViewsFixture.h"

namespace nolvi::testing {
namespace {

constexpr const char* kUrl = "https://api.nolvi.test/road/get-nodes?name=col&type=ride";

using ElevationTest = RoadViewsTest;

// Files of up to 50 nodes are drawn whole; larger ones from every (count / 50)th node.
TEST_F(ElevationTest, SamplesFewerThanAHundredColumnsWhateverTheNodeCount) {
    struct Row {
        int nodes, columns, step, divisor = 50;
    };
    // The divisor is the view's setting: 10 samples 40 nodes by 4, 1 takes the first node
    // alone, and none (0) takes every node.
    for (const Row& row :
         {Row{40, 40, 1}, Row{120, 60, 2}, Row{149, 75, 2}, Row{150, 50, 3}, Row{10000, 50, 200},
          Row{40, 10, 4, 10}, Row{40, 1, 40, 1}, Row{40, 40, 1, 0}}) {
        SCOPED_TRACE(std::to_string(row.nodes) + " by " + std::to_string(row.divisor));
        ElevationRenderer& e = NewElevation();
        e.nodesDivideNr = row.divisor;
        const std::string url = std::string(kUrl) + std::to_string(row.nodes);
        Put(url, MakeNodes(row.nodes, [](int i, RoadNode& n) { n.centerZ = 100 + i % 7; }));
        e.Display(url, false);
        ASSERT_TRUE(e.ready);
        const Vec2 size = PlotSize(e);
        EXPECT_EQ(e.uiPlotGraph->heights.size(), std::size_t(row.columns));
        EXPECT_EQ(e.uiPlotGraph->slopes.size(), std::size_t(row.columns));
        ASSERT_EQ(e.sectionToRectPosition.size(), std::size_t(row.columns));
        EXPECT_EQ(e.sectionToRectPosition.rbegin()->first, (row.columns - 1) * row.step);
        if (row.step > 1) {
            EXPECT_FALSE(e.sectionToRectPosition.count(1));
        }
        // Columns of W / n from the left edge; the outline ends on the right edge at the last
        // sample's height.
        const auto& line = e.uiLine->points;
        ASSERT_EQ(line.size(), std::size_t(row.columns + 1));
        EXPECT_FLOAT_EQ(line.front().x, -size.x / 2);
        EXPECT_NEAR(line[1].x, -size.x / 2 + size.x / float(row.columns), 1e-3);
        EXPECT_NEAR(line.back().x, size.x / 2, 1e-3);
        EXPECT_EQ(line.back().y, line[line.size() - 2].y);
        if (row.columns > 1) {
            EXPECT_EQ(e.sectionToRectPosition.at(row.step), line[1]);
        }
    }
}

// Heights from 0.1 H above the bottom, over a top of at least 150 m, squeezed above 1000 m; the
// labels show the lowest, middle and highest heights by the 50 m and 200 m rules.
TEST_F(ElevationTest, HeightsScaleAndLabelsFollowTheRoadsRange) {
    ElevationRenderer& e = NewElevation();
    ASSERT_EQ(e.elevationScaleTexts.size(), 3u);
    const Vec2 size = PlotSize(e);
    const float H = size.y;
    const auto& labels = e.elevationScaleTexts;
    const auto labelY = [&](int i) { return -labels[i]->GetNode().anchoredPosition.y; };

    // A flat road between 20 and 40 m: the top is 150, only the lowest label shows.
    Put("flat", MakeNodes(40, [](int i, RoadNode& n) { n.centerZ = 20 + i % 21; }));
    e.Display("flat", false);
    ASSERT_TRUE(e.ready);
    const auto& flat = e.uiPlotGraph->heights;
    EXPECT_FLOAT_EQ(*std::min_element(flat.begin(), flat.end()), 0.1f * H);
    EXPECT_NEAR(*std::max_element(flat.begin(), flat.end()), 0.1f * H + 20.f / 150 * H, 1e-3);
    EXPECT_EQ(Shown(labels[0]), "20 m");
    EXPECT_EQ(Shown(labels[1]), "");
    EXPECT_EQ(Shown(labels[2]), "");

    // 300 to 450 m: the middle label is computed but hidden, a spread under 200 m.
    Put("hill", MakeNodes(151, [](int i, RoadNode& n) { n.centerZ = 300 + i; }));
    e.Display("hill", false);
    ASSERT_TRUE(e.ready);
    EXPECT_EQ(Shown(labels[0]), "300 m");
    EXPECT_EQ(labels[1]->text, "375 m") << "the middle of the 51 samples 300, 303 ... 450";
    EXPECT_EQ(Shown(labels[1]), "");
    EXPECT_EQ(Shown(labels[2]), "450 m");
    EXPECT_FLOAT_EQ(labelY(2), e.GetPositionForSection(150).y) << "at the highest point";
    EXPECT_NEAR(e.GetPositionForSection(150).y + H / 2, 0.1f * H + H * 150 / 450, 1e-3);

    // An alpine road up to 2000 m: factor 0.5, 1000 m above the bottom drawn at 0.35 H.
    Put("alps", MakeNodes(41, [](int i, RoadNode& n) { n.centerZ = 50 * i; }));
    e.Display("alps", false);
    ASSERT_TRUE(e.ready);
    EXPECT_NEAR(e.uiPlotGraph->heights[20], 0.35f * H, 1e-3);
    EXPECT_NEAR(e.uiPlotGraph->heights[40], 0.6f * H, 1e-3);
    EXPECT_EQ(Shown(labels[0]), "0 m");
    EXPECT_EQ(Shown(labels[1]), "1000 m");
    EXPECT_EQ(Shown(labels[2]), "2000 m");
    EXPECT_FLOAT_EQ(labelY(1), e.GetPositionForSection(20).y);
    EXPECT_FLOAT_EQ(labelY(2), e.GetPositionForSection(40).y);

    // The bottom is the lowest height wherever it lies; just above 1000 m the squeeze starts.
    Put("descent", Heights({300, 250, 200}));
    e.Display("descent", false);
    EXPECT_NEAR(e.uiPlotGraph->heights[0], 0.1f * H + H * 100 / 300, 1e-3);
    EXPECT_NEAR(e.uiPlotGraph->heights[2], 0.1f * H, 1e-3);
    Put("summit", Heights({0, 1000, 1001}));
    e.Display("summit", false);
    EXPECT_NEAR(e.uiPlotGraph->heights[1], 0.1f * H + H * 1000 / 1001 * 1000 / 1001, 1e-3);
    EXPECT_NEAR(e.uiPlotGraph->heights[2], 0.1f * H + H * 1000 / 1001, 1e-3);
    Put("thousand", Heights({0, 1000}));
    e.Display("thousand", false);
    EXPECT_NEAR(e.uiPlotGraph->heights[1], 1.1f * H, 1e-3) << "1000 m is not squeezed";

    // Heights just under 50 m keep the two upper labels hidden; 50 m shows them.
    Put("low", Heights({10, 20, 49.9}));
    e.Display("low", false);
    EXPECT_EQ(Shown(labels[2]), "");
    Put("fifty", Heights({10, 20, 50}));
    e.Display("fifty", false);
    EXPECT_EQ(Shown(labels[2]), "50 m");
    EXPECT_EQ(Shown(labels[1]), "") << "a spread of 40 m";
    // A spread of exactly 200 m is wide enough for the middle label.
    Put("spread", Heights({100, 200, 300}));
    e.Display("spread", false);
    EXPECT_EQ(Shown(labels[1]), "200 m");
    // A middle height next to the highest or the lowest would cover its label: it gives way.
    Put("shelf", Heights({0, 990, 1000}));
    e.Display("shelf", false);
    EXPECT_EQ(Shown(labels[2]), "1000 m");
    EXPECT_EQ(Shown(labels[1]), "") << "990 m would sit on 1000 m";
    Put("wall", Heights({0, 10, 1000}));
    e.Display("wall", false);
    EXPECT_EQ(Shown(labels[0]), "0 m");
    EXPECT_EQ(Shown(labels[1]), "") << "10 m would sit on 0 m";
    // Slopes ride along in percent.
    Put("slopes", MakeNodes(3, [](int i, RoadNode& n) { n.slope = 0.01 * i; }));
    e.Display("slopes", false);
    EXPECT_EQ(e.uiPlotGraph->slopes, (std::vector<float>{0, 1, 2}));
}

// Columns and outline points inside a segment (bounds exclusive) take the segment colours; a
// flipped view tests the normal segments against the opposite and the reversed ones against
// the index.
TEST_F(ElevationTest, SegmentsColourTheirInsideByDirection) {
    ElevationRenderer& e = NewElevation();
    Put(kUrl, MakeNodes(40, nullptr));  // opposite = 39 - index
    const auto coloured = [&] {
        std::vector<int> out;
        const auto& cols = e.uiPlotGraph->colors;
        for (std::size_t j = 0; j < cols.size(); ++j) {
            EXPECT_EQ(e.uiLine->colors[j],
                      cols[j] == e.segmentColor ? e.segmentLineColor : e.defaultColor);
            if (cols[j] == e.segmentColor)
                out.push_back(int(j));
            else
                EXPECT_EQ(cols[j], e.uiPlotGraph->colorUp);
        }
        return out;
    };
    const auto range = [](int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i) out.push_back(i);
        return out;
    };

    e.Display(kUrl, false, Segments({{10, 20}}, {}));
    EXPECT_EQ(coloured(), range(11, 19));
    EXPECT_EQ(e.uiLine->colors.back(), e.defaultColor) << "the right-edge point";
    e.Display(kUrl, true, Segments({{10, 20}}, {}));
    EXPECT_EQ(coloured(), range(20, 28)) << "opposites 19 down to 11";
    e.Display(kUrl, false, Segments({}, {{10, 20}}));
    EXPECT_EQ(coloured(), range(20, 28));
    e.RefreshElevation(Segments({{0, 3}}, {{30, 39}}));
    EXPECT_EQ(e.url, kUrl);
    EXPECT_FALSE(e.flipped);
    EXPECT_EQ(coloured(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    e.Display(kUrl, true, Segments({}, {{30, 39}}));
    EXPECT_EQ(coloured(), range(31, 38));
    e.Display(kUrl, false);
    EXPECT_TRUE(coloured().empty());
}

// A section between samples takes the next sampled one above, one past the end the last; the
// lookup is ordered, so indices that do not follow the list's order cannot keep it going.
TEST_F(ElevationTest, SectionsBetweenSamplesTakeTheNextOneAboveOrTheLast) {
    ElevationRenderer& e = NewElevation();
    EXPECT_EQ(e.GetPositionForSection(3), (Vec2{0, 0})) << "nothing drawn";
    Put(kUrl, MakeNodes(150, [](int i, RoadNode& n) { n.centerZ = i; }));  // samples 0, 3, 6 ...
    e.Display(kUrl, false);
    const auto& at = e.sectionToRectPosition;
    EXPECT_EQ(e.GetPositionForSection(7), at.at(9));
    EXPECT_EQ(e.GetPositionForSection(9), at.at(9));
    EXPECT_EQ(e.GetPositionForSection(-4), at.at(0));
    EXPECT_EQ(e.GetPositionForSection(148), at.at(147)) << "past the last sample";
    EXPECT_EQ(e.GetPositionForSection(INT_MAX), at.at(147));
    EXPECT_NE(at.at(147), at.at(144));

    // Indices out of order, repeated and far apart.
    Put("odd", MakeNodes(6, [](int i, RoadNode& n) {
            const int indices[] = {5, 5, -2, 1000000, 3, 3};
            n.index = indices[i];
            n.centerZ = 10 * i;
        }));
    e.Display("odd", false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(e.GetPositionForSection(4), e.sectionToRectPosition.at(5));
    EXPECT_EQ(e.GetPositionForSection(2000000), e.sectionToRectPosition.at(1000000));
    EXPECT_EQ(e.GetPositionForSection(INT_MIN), e.sectionToRectPosition.at(-2));
    // Every index above the node count: nothing below the first is ever an entry.
    Put("high", MakeNodes(2, [](int i, RoadNode& n) { n.index = 100 * (i + 1); }));
    e.Display("high", false);
    EXPECT_EQ(e.GetPositionForSection(0), e.sectionToRectPosition.at(100));
    EXPECT_EQ(e.GetPositionForSection(150), e.sectionToRectPosition.at(200));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    e.Display("odd", false);
    EXPECT_EQ(e.sectionToRectPosition.size(), 4u);
    EXPECT_EQ(e.sectionToRectPosition.at(5).x, e.uiLine->points[1].x) << "its last sample";

    Evict("odd");
    EXPECT_EQ(e.GetPositionForSection(5), (Vec2{0, 0})) << "the file left the cache";
}

// Until the file is in the cache the view turns its spinner and looks every 0.1 s; a file
// without nodes draws nothing.
TEST_F(ElevationTest, WaitsWithASpinnerForAFileThatArrivesLate) {
    ElevationRenderer& e = NewElevation();
    e.Display(kUrl, false);
    h.Advance(2);
    EXPECT_FALSE(e.ready);
    EXPECT_TRUE(HasSpinner(e));
    EXPECT_EQ(e.uiLine->points, (std::vector<Vec2>{{0, 0}, {0, 0}}));
    Put(kUrl, MakeNodes(60, [](int i, RoadNode& n) { n.centerZ = i; }));
    h.Advance(0.11);
    EXPECT_TRUE(e.ready);
    EXPECT_EQ(e.uiPlotGraph->heights.size(), 60u);
    h.Advance(0.05);
    EXPECT_FALSE(HasSpinner(e));

    // Shown again while it is cached: at once.
    e.Display(kUrl, true);
    EXPECT_TRUE(e.ready);
    EXPECT_TRUE(e.flipped);

    // A file not yet in: the old drawing goes at once.
    e.Display("missing", false);
    EXPECT_TRUE(e.uiPlotGraph->heights.empty());
    EXPECT_EQ(e.uiLine->points, (std::vector<Vec2>{{0, 0}, {0, 0}}));
    EXPECT_TRUE(e.uiLine->colors.empty());

    Put("empty", {});
    e.Display("empty", false);
    h.Advance(0.5);
    EXPECT_FALSE(e.ready);
    EXPECT_TRUE(e.uiPlotGraph->heights.empty());
    EXPECT_TRUE(e.GetPositionForSection(0) == (Vec2{0, 0}));
}

TEST_F(ElevationTest, ADisabledViewStopsLookingAndDoesNotTakeItUpAgain) {
    ElevationRenderer& e = NewElevation();
    e.Display(kUrl, false);
    h.Advance(0.5);
    e.GetNode().SetActive(false);
    Put(kUrl, MakeNodes(60, nullptr));
    h.Advance(1);
    e.GetNode().SetActive(true);
    h.Advance(1);
    EXPECT_FALSE(e.ready);
    EXPECT_TRUE(e.uiPlotGraph->heights.empty());
    // A new Display looks again.
    e.Display(kUrl, false);
    EXPECT_TRUE(e.ready);
}

// Clear hides the labels and removes what was placed on the plot, its markers too; the labels
// are left alone unless there are exactly three.
TEST_F(ElevationTest, ClearRemovesMarkersAndHidesLabels) {
    ElevationRenderer& e = NewElevation();
    Put(kUrl, MakeNodes(60, [](int i, RoadNode& n) { n.centerZ = 10 * i; }));
    e.Display(kUrl, false);
    MapMarker& marker = NewMarker(e.mapMarkerPrefab, e.uiPlotGraph->GetNode());
    marker.Set("1", 10, false, &e);
    h.Advance(0.05);
    ASSERT_EQ(e.uiPlotGraph->GetNode().ChildCount(), 1u);
    EXPECT_TRUE(e.elevationScaleTexts[2]->GetNode().ActiveSelf());

    e.Clear();
    h.Advance(0.05);
    EXPECT_EQ(e.uiPlotGraph->GetNode().ChildCount(), 0u);
    for (const auto& label : e.elevationScaleTexts) EXPECT_FALSE(label->GetNode().ActiveSelf());
    EXPECT_TRUE(e.ready) << "Clear empties, it does not undo the drawing";
    EXPECT_TRUE(e.mapMarkerPrefab) << "the template lives outside the plot";

    auto& extra = ui::Label(*Host().AddChild("Extra"), "keep", theme::kBodyText);
    e.elevationScaleTexts.emplace_back(&extra);
    e.Display(kUrl, false);
    EXPECT_EQ(extra.text, "keep");
    EXPECT_FALSE(e.elevationScaleTexts[0]->GetNode().ActiveSelf()) << "four: none is written";
}

// A copy of a view (a page template holding one) draws on its own plot, outline and labels.
TEST_F(ElevationTest, ACopiedViewDrawsOnItsOwnParts) {
    ElevationRenderer& original = NewElevation();
    NodePtr node = h.app().Instantiate(original.GetNode(), &Host());
    ElevationRenderer& copy = *node->GetComponent<ElevationRenderer>();
    Put(kUrl, MakeNodes(60, [](int i, RoadNode& n) { n.centerZ = 10 * i; }));
    copy.Display(kUrl, false);
    ASSERT_TRUE(copy.ready);
    EXPECT_EQ(copy.uiPlotGraph->GetNode().Parent(), node.get());
    EXPECT_EQ(copy.uiLine->GetNode().Parent(), node.get());
    EXPECT_EQ(copy.mapMarkerPrefab->GetNode().Parent(), node.get());
    for (const auto& label : copy.elevationScaleTexts)
        EXPECT_EQ(label->GetNode().Parent()->Parent(), node.get());
    EXPECT_TRUE(original.uiPlotGraph->heights.empty());
    EXPECT_FALSE(original.elevationScaleTexts[0]->GetNode().ActiveSelf());
}

}  // namespace
}  // namespace nolvi::testing
