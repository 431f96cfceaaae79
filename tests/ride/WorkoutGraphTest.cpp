#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backend/LoginManager.h"
#include "backend/records/WorkoutRecords.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphScene.h"
#include "ride/WorkoutGraphTexture.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

using Workout = APIDef::WorkoutInfo;
using Result = Workout::IntervalResult;
using Bar = WorkoutGraphTexture::IntervalData;

struct Step {
    int duration;
    float power;
    Result result = Result::Normal;
};

std::shared_ptr<Workout> MakeWorkout(const std::vector<Step>& steps) {
    auto w = std::make_shared<Workout>();
    for (const Step& s : steps) {
        auto interval = std::make_shared<Workout::Interval>();
        interval->duration = s.duration;
        interval->power = s.power;
        interval->result = s.result;
        w->intervals.push_back(interval);
    }
    return w;
}

constexpr Color32 kClear{0, 0, 0, 0};
constexpr Color32 kNormal{128, 226, 247, 255};
constexpr Color32 kSuccess{0, 255, 0, 255};
constexpr Color32 kFailed{255, 0, 0, 255};

// Graphs on a canvas of their own under the app's scene, the rider logged in with an FTP.
class WorkoutGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas_ = h.app().CreateNode("GraphCanvas");
        canvas_->SetTopLeftRect({0, 0, 1080, 1920});
        SetFtp(250);
    }
    static void SetFtp(int ftp) {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->ftp = ftp;
        LoginManager::instance->loggedInUserInfo = user;
    }
    // A graph with its top-left corner at (100, 100).
    WorkoutGraph& Graph(Vec2 size, bool texture = false) {
        return BuildWorkoutGraph(*canvas_, "Graph" + std::to_string(++made_), {0, 0},
                                 {100 + size.x / 2, 100 + size.y / 2}, size, texture);
    }
    WorkoutGraphTexture& TextureGraph(Vec2 size) {
        return static_cast<WorkoutGraphTexture&>(Graph(size, true));
    }
    // The bars the scene shows: children from position 2 on.
    static std::vector<Node*> Bars(const WorkoutGraph& g) {
        std::vector<Node*> out;
        for (std::size_t i = 2; i < g.GetNode().ChildCount(); ++i)
            out.push_back(g.GetNode().Child(i));
        return out;
    }
    // A node's rectangle from the graph's bottom-left corner, y upwards: (left, bottom, w, h).
    static Rect FromBottomLeft(const WorkoutGraph& g, const Node& n) {
        const Rect graph = g.GetNode().WorldRect(), r = n.WorldRect();
        return {r.x - graph.x, graph.y + graph.h - (r.y + r.h), r.w, r.h};
    }
    static Node& FtpLine(const WorkoutGraph& g) { return *g.GetNode().Child(1); }
    static Node& LabelOf(Node& bar) { return *bar.Child(0); }
    static const std::string& LabelText(Node& bar) {
        return LabelOf(bar).GetComponent<Text>()->text;
    }
    static Color ColourOf(const Node& n) { return n.GetComponent<Image>()->color; }
    // The pixel at column x of row y (row 0 the bottom one) of the texture the graph shows.
    static Color32 Pixel(const WorkoutGraphTexture& g, int x, int y) {
        const TexturePtr& t = g.image->texture;
        return t->pixels[std::size_t(y * t->width + x)];
    }
    // The rows a column of the shown texture is filled up to.
    static int FilledRows(const WorkoutGraphTexture& g, int x) {
        int rows = 0;
        while (rows < g.image->texture->height && Pixel(g, x, rows).a != 0) ++rows;
        return rows;
    }

    AppHarness h{nullptr, WithoutAccountStart()};
    NodePtr canvas_;
    int made_ = 0;
};

// Targets of 10 or less are fractions of FTP: turned into watts in the caller's record, which
// keeps them on the next drawing. Without an FTP the bar graph takes 150 W, the texture 0 W.
TEST_F(WorkoutGraphTest, RelativeTargetsBecomeWattsInTheCallersRecord) {
    struct Case {
        int ftp;
        bool texture;
        float power;
        float watts;
    };
    const Case cases[] = {
        {200, false, 0.75f, 150}, {200, true, 0.75f, 150}, {0, false, 0.75f, 112.5f},
        {0, true, 0.75f, 0},      {200, false, 10, 2000},  {200, true, 10.5f, 10.5f},
        {200, false, 280, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ftp) + (c.texture ? " texture " : " bars ") +
                     std::to_string(c.power));
        SetFtp(c.ftp);
        auto workout = MakeWorkout({{60, 300}, {60, c.power}});
        WorkoutGraph& g = Graph({300, 300}, c.texture);
        const auto draw = [&] {
            if (c.texture) {
                workout->texture.reset();
                static_cast<WorkoutGraphTexture&>(g).SetupGraph(workout);
            } else {
                g.SetupGraph(workout, false);
            }
        };
        draw();
        EXPECT_FLOAT_EQ(workout->intervals[1]->power, c.watts);
        ASSERT_NE(g.currentWorkout, nullptr);
        ASSERT_EQ(g.currentWorkout->intervals.size(), 2u);
        EXPECT_FLOAT_EQ(g.currentWorkout->intervals[1]->power, c.watts);
        EXPECT_NE(g.currentWorkout->intervals[1], workout->intervals[1]) << "a copy is drawn";
        draw();
        EXPECT_FLOAT_EQ(workout->intervals[1]->power, c.watts) << "drawn again";
    }
    // Without anybody logged in there is no FTP either.
    LoginManager::instance->loggedInUserInfo = nullptr;
    auto workout = MakeWorkout({{60, 0.5f}});
    Graph({300, 300}).SetupGraph(workout, false);
    EXPECT_FLOAT_EQ(workout->intervals[0]->power, 75);
}

// The highest target at two thirds of the height, unless the FTP level would then be above
// 0.8 H; bars as high as their watts, the FTP line (W x 5) at the FTP level. The texture scales
// the same way by the FTP as it is and draws no line.
TEST_F(WorkoutGraphTest, HeightUnitHoldsTheFtpLevelAtEightTenths) {
    struct Case {
        int ftp;
        float highest;
        float unit;
        float line;  // the FTP level in the bar graph
        float textureUnit;
    };
    const Case cases[] = {
        {250, 400, 0.5f, 125, 0.5f},
        {250, 100, 0.96f, 240, 0.96f},
        {0, 400, 0.5f, 75, 0.5f},   // the bar graph takes 150 W, the texture no FTP
        {0, 100, 1.6f, 240, 2.0f},  // 150 W: 2 x 150 = 300 > 240
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ftp) + " W FTP, highest " + std::to_string(c.highest));
        SetFtp(c.ftp);
        auto workout = MakeWorkout({{1800, c.highest}, {1800, c.highest / 2}});
        WorkoutGraph& g = Graph({300, 300});
        g.SetupGraph(workout, false);
        EXPECT_NEAR(g.heightUnit, c.unit, 1e-5);
        const auto bars = Bars(g);
        ASSERT_EQ(bars.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const Rect r = FromBottomLeft(g, *bars[i]);
            EXPECT_NEAR(r.h, c.unit * workout->intervals[i]->power, 1e-3) << i;
            EXPECT_NEAR(r.y, 0, 1e-3) << "bars stand on the bottom edge";
            EXPECT_TRUE(bars[i]->ActiveSelf());
        }
        Node& line = FtpLine(g);
        EXPECT_TRUE(line.ActiveSelf());
        const Rect l = FromBottomLeft(g, line);
        EXPECT_NEAR(l.y, c.line, 1e-3);
        EXPECT_NEAR(l.x, 0, 1e-3);
        EXPECT_FLOAT_EQ(l.w, 300);
        EXPECT_FLOAT_EQ(l.h, 5);
        EXPECT_EQ(ColourOf(line), g.linecolor);

        WorkoutGraphTexture& t = TextureGraph({300, 300});
        t.SetupGraph(MakeWorkout({{1800, c.highest}, {1800, c.highest / 2}}));
        EXPECT_NEAR(t.heightUnit, c.textureUnit, 1e-5);
        EXPECT_EQ(FilledRows(t, 0), std::lround(c.textureUnit * c.highest));
        EXPECT_EQ(FilledRows(t, 299), std::lround(c.textureUnit * c.highest / 2));
        EXPECT_EQ(t.GetNode().ChildCount(), 0u) << "no FTP line, no bars as nodes";
    }
}

// Widths are W / T x duration, side by side from the left, at least 1 and at most 10000; the
// texture rounds them to whole pixels (halves to even) and carries the widths' rounding errors
// onto the last bar.
TEST_F(WorkoutGraphTest, WidthsFollowTheDurationsAndTheTextureCarriesTheRounding) {
    auto workout = MakeWorkout({{30, 200}, {30, 200}, {3540, 200}});
    WorkoutGraph& g = Graph({300, 200});
    g.SetupGraph(workout, false);
    const auto bars = Bars(g);
    ASSERT_EQ(bars.size(), 3u);
    const float left[] = {0, 2.5f, 5}, width[] = {2.5f, 2.5f, 295};
    for (std::size_t i = 0; i < 3; ++i) {
        const Rect r = FromBottomLeft(g, *bars[i]);
        EXPECT_NEAR(r.x, left[i], 1e-3) << i;
        EXPECT_NEAR(r.w, width[i], 1e-3) << i;
    }

    struct Case {
        std::vector<Step> steps;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {{{30, 200}, {3570, 200}}, {2, 298}},                // 2.5 -> 2, 297.5 -> 298
        {{{30, 200}, {30, 200}, {3540, 200}}, {2, 2, 296}},  // +1 carried
        {{{90, 200}, {90, 200}, {3420, 200}}, {8, 8, 284}},  // 7.5 -> 8 twice: -1 carried
        {{{42, 200}, {3558, 200}}, {4, 296}},                // 3.5 -> 4 (even), 296.5 -> 296
        {{{1, 200}, {3599, 200}}, {1, 300}},                 // 0.083 is at least 1
    };
    for (const Case& c : cases) {
        WorkoutGraphTexture& t = TextureGraph({300, 200});
        t.SetupGraph(MakeWorkout(c.steps));
        std::vector<int> widths;
        for (const Bar& b : t.ParseToIntervalData()) widths.push_back(b.Width);
        EXPECT_EQ(widths, c.widths);
        EXPECT_NEAR(t._intervals.front().x,
                    std::max(1.f, 300.f / 3600 * float(c.steps.front().duration)), 1e-4);
    }

    // The carry in either direction, straight from fractional bars; heights carry nothing.
    WorkoutGraphTexture& t = TextureGraph({10, 10});
    t._intervals = {{2.5f, 2.5f}, {2.5f, 3.5f}, {3.2f, 1.5f}};
    EXPECT_EQ(t.ParseToIntervalData(), (std::vector<Bar>{{2, 2}, {2, 4}, {4, 2}}));
    t._intervals = {{3.5f, 1}, {3.5f, 1}, {5, 1}};
    EXPECT_EQ(t.ParseToIntervalData(), (std::vector<Bar>{{4, 1}, {4, 1}, {4, 1}}));
    t._intervals = {{1.4f, 1}, {1.4f, 1}, {1.4f, 1}};  // 1.2 carried: one pixel, 0.2 stays
    EXPECT_EQ(t.ParseToIntervalData(), (std::vector<Bar>{{1, 1}, {1, 1}, {2, 1}}));
    t._intervals = {{1.6f, 1}, {1.6f, 1}, {2.6f, 1}};  // -1.2 carried
    EXPECT_EQ(t.ParseToIntervalData(), (std::vector<Bar>{{2, 1}, {2, 1}, {2, 1}}));
    t._intervals = {{1.49f, 1}, {1.49f, 1}};  // 0.98 is not carried
    EXPECT_EQ(t.ParseToIntervalData(), (std::vector<Bar>{{1, 1}, {1, 1}}));
    t._intervals = {{1.51f, 1}, {1.51f, 1}};  // nor -0.98
    EXPECT_EQ(t.ParseToIntervalData(), (std::vector<Bar>{{2, 1}, {2, 1}}));
    t._intervals = {{2.49f, 1}, {2.5f, 1}};  // exactly 0.99: carried
    EXPECT_EQ(t.ParseToIntervalData(), (std::vector<Bar>{{2, 1}, {3, 1}}));
    t._intervals = {{1.51f, 1}, {1.5f, 1}};  // exactly -0.99
    EXPECT_EQ(t.ParseToIntervalData(), (std::vector<Bar>{{2, 1}, {1, 1}}));
    t._intervals.clear();
    EXPECT_TRUE(t.ParseToIntervalData().empty());
}

// Labels only when asked for and only on bars at least 60 wide; a labelled bar lower than 50
// gets its label lifted to 30 above its bottom edge.
TEST_F(WorkoutGraphTest, LabelsOnWideBarsLiftedAboveLowOnes) {
    SetFtp(200);
    // 600 px over 600 s: a second is a pixel; 200 W is the highest: a watt is a pixel.
    auto workout =
        MakeWorkout({{60, 200}, {59, 200}, {100, 49.5f}, {100, 50}, {100, 0.755f}, {181, 151.4f}});
    WorkoutGraph& g = Graph({600, 300});
    g.SetupGraph(workout, true);
    EXPECT_TRUE(g.showValues);
    const auto bars = Bars(g);
    ASSERT_EQ(bars.size(), 6u);
    struct Expect {
        bool shown;
        std::string text;
        bool lifted;
    };
    const Expect expect[] = {{true, "200", false}, {false, "", false},   {true, "50", true},
                             {true, "50", false},  {true, "151", false}, {true, "151", false}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Node& label = LabelOf(*bars[i]);
        EXPECT_EQ(label.ActiveSelf(), expect[i].shown);
        EXPECT_EQ(LabelText(*bars[i]), expect[i].text);
        if (!expect[i].shown) continue;
        const Rect r = FromBottomLeft(g, label), bar = FromBottomLeft(g, *bars[i]);
        EXPECT_NEAR(r.y, expect[i].lifted ? 30 : 8, 1e-3);
        // Centred on its bar, and no wider.
        EXPECT_NEAR(r.x + r.w / 2, bar.x + bar.w / 2, 1e-3);
        EXPECT_LE(r.w, bar.w);
    }
    // 49.5 W draws 49.5 px high, 50 W 50 px: the lift is for bars below 50 only.
    EXPECT_NEAR(FromBottomLeft(g, *bars[2]).h, 49.5f, 1e-3);

    // Not asked for: no label anywhere.
    g.SetupGraph(workout, false);
    h.StepFrames(1);
    EXPECT_FALSE(g.showValues);
    for (Node* bar : Bars(g)) EXPECT_FALSE(LabelOf(*bar).ActiveSelf());

    // Thresholds are the graph's own.
    g.intervalsMinWidth = 100;
    g.intervalsMinHeight = 200;
    g.SetupGraph(workout, true);
    h.StepFrames(1);
    EXPECT_FALSE(LabelOf(*Bars(g)[0]).ActiveSelf()) << "60 < 100";
    EXPECT_NEAR(FromBottomLeft(g, LabelOf(*Bars(g)[5])).y, 30, 1e-3) << "151 < 200";
}

// Bars by their interval's result: Success, Failed, anything else; a graph may carry its own
// colours. The texture paints the same colours.
TEST_F(WorkoutGraphTest, BarsAreColouredByResult) {
    auto workout = MakeWorkout({{100, 200, Result::Normal},
                                {100, 200, Result::Success},
                                {100, 200, Result::Failed},
                                {100, 200, static_cast<Result>(7)}});
    workout->intervals.insert(workout->intervals.begin() + 1, nullptr);  // no bar for nothing
    WorkoutGraph& g = Graph({400, 300});
    g.SetupGraph(workout, false);
    auto bars = Bars(g);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(ColourOf(*bars[0]), Color::Rgb(128, 226, 247));
    EXPECT_EQ(ColourOf(*bars[1]), (Color{0, 1, 0, 1}));
    EXPECT_EQ(ColourOf(*bars[2]), (Color{1, 0, 0, 1}));
    EXPECT_EQ(ColourOf(*bars[3]), Color::Rgb(128, 226, 247));
    ASSERT_EQ(g.graphImagesList.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(g.graphImagesList[i].Get(), bars[i]->GetComponent<Image>());

    g.graphSuccessColor = Color::Rgb(1, 2, 3);
    g.graphFailedColor = Color::Rgb(4, 5, 6);
    g.graphFirstIntervalColor = Color::Rgb(7, 8, 9);
    g.linecolor = Color::Rgb(10, 11, 12);
    g.SetupGraph(workout, false);
    h.StepFrames(1);
    bars = Bars(g);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(ColourOf(*bars[0]), Color::Rgb(7, 8, 9));
    EXPECT_EQ(ColourOf(*bars[1]), Color::Rgb(1, 2, 3));
    EXPECT_EQ(ColourOf(*bars[2]), Color::Rgb(4, 5, 6));
    EXPECT_EQ(ColourOf(FtpLine(g)), Color::Rgb(10, 11, 12));

    WorkoutGraphTexture& t = TextureGraph({400, 300});
    t.SetupGraph(workout);
    EXPECT_EQ(Pixel(t, 50, 0), kNormal);
    EXPECT_EQ(Pixel(t, 150, 0), kSuccess);
    EXPECT_EQ(Pixel(t, 250, 0), kFailed);
    EXPECT_EQ(Pixel(t, 350, 0), kNormal);
}

// The pixels of a small texture, bottom row first: bars side by side from column 0, coloured
// below their height and transparent above; a point-filtered texture of the buffer's size.
TEST_F(WorkoutGraphTest, TexturePixelsBottomRowFirst) {
    SetFtp(0);  // no FTP: the highest target sits at two thirds of the height
    WorkoutGraphTexture& t = TextureGraph({6, 4});
    ASSERT_EQ(t.PixelWidth(), 6);
    ASSERT_EQ(t.PixelHeight(), 4);
    // W / T = 0.2 px a second; heightUnit = 4 / 90 / 1.5: 90 W 2.67 -> 3 rows, 30 W 0.89 -> 1.
    auto workout = MakeWorkout({{10, 90, Result::Success}, {20, 30, Result::Failed}});
    const TexturePtr texture = t.SetupGraph(workout);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 6);
    EXPECT_EQ(texture->height, 4);
    EXPECT_EQ(texture->filterMode, Texture::Filter::Point);
    const Color32 S = kSuccess, F = kFailed, o = kClear;
    const std::vector<Color32> expected = {
        S, S, F, F, F, F,  // row 0, the bottom
        S, S, o, o, o, o,  //
        S, S, o, o, o, o,  //
        o, o, o, o, o, o,  // the top
    };
    EXPECT_EQ(texture->pixels, expected);
    EXPECT_EQ(t.pixels, expected);
    EXPECT_TRUE(t.image->Enabled());
    EXPECT_EQ(t.image->texture, texture);

    // Less than a pixel in either direction: no pixels at all.
    for (Vec2 size : {Vec2{0.6f, 4}, Vec2{6, 0.6f}}) {
        WorkoutGraphTexture& none = TextureGraph(size);
        EXPECT_EQ(none.PixelWidth(), size.x < 1 ? 0 : 6);
        EXPECT_EQ(none.PixelHeight(), size.y < 1 ? 0 : 4);
        EXPECT_TRUE(none.pixels.empty());
        const TexturePtr nothing = none.SetupGraph(MakeWorkout({{10, 90}}));
        ASSERT_NE(nothing, nullptr);
        EXPECT_TRUE(nothing->pixels.empty());
    }

    // A second workout into the same buffer: it is not made again, and a column no bar covers
    // keeps what the buffer held.
    const Color32* buffer = t.pixels.data();
    t._intervals.clear();
    t.currentWorkout = MakeWorkout({{1, 1, Result::Normal}});
    const TexturePtr narrow = t.GenerateTextureFromWorkoutIntervals({{5, 1}});
    EXPECT_EQ(t.pixels.data(), buffer);
    const Color32 N = kNormal;
    EXPECT_EQ(narrow->pixels, (std::vector<Color32>{N, N, N, N, N, F,  //
                                                    o, o, o, o, o, o,  //
                                                    o, o, o, o, o, o,  //
                                                    o, o, o, o, o, o}));
    // Bars past the width, or of no width at all, are cut at the buffer's edges.
    t.currentWorkout = MakeWorkout({{1, 1, Result::Success}, {1, 1, Result::Failed}});
    const TexturePtr cut = t.GenerateTextureFromWorkoutIntervals({{-2, 4}, {4, 2}, {9, 9}});
    EXPECT_EQ(cut->pixels, (std::vector<Color32>{F, F, N, N, N, N,  //
                                                 F, F, N, N, N, N,  //
                                                 o, o, N, N, N, N,  //
                                                 o, o, N, N, N, N}));
}

// The record keeps the texture: drawing it again only shows it. An inactive graph draws
// nothing and returns nothing.
TEST_F(WorkoutGraphTest, TextureKeptInTheRecordAndShownAgain) {
    WorkoutGraphTexture& t = TextureGraph({200, 100});
    EXPECT_FALSE(t.image->Enabled()) << "nothing to show before the first drawing";
    auto first = MakeWorkout({{60, 200}});
    auto second = MakeWorkout({{60, 100}, {60, 200, Result::Success}});
    const TexturePtr a = t.SetupGraph(first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(first->texture, a);
    const TexturePtr b = t.SetupGraph(second);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(t.image->texture, b);

    // A row showing the first workout again: its texture, nothing painted.
    const std::vector<Color32> held = t.pixels;
    t.currentWorkout = nullptr;
    EXPECT_EQ(t.SetupGraph(first), nullptr);
    EXPECT_EQ(t.image->texture, a);
    EXPECT_EQ(first->texture, a);
    EXPECT_EQ(t.pixels, held);
    EXPECT_EQ(t.currentWorkout, nullptr);

    // Inactive graphs ignore the request, and the record stays as it was.
    auto third = MakeWorkout({{60, 0.5f}});
    t.GetNode().SetActive(false);
    EXPECT_EQ(t.SetupGraph(third), nullptr);
    EXPECT_EQ(third->texture, nullptr);
    EXPECT_FLOAT_EQ(third->intervals[0]->power, 0.5f);
    t.GetNode().SetActive(true);
    t.SetEnabled(false);
    EXPECT_EQ(t.SetupGraph(third), nullptr);
    EXPECT_EQ(third->texture, nullptr);
    t.SetEnabled(true);
    EXPECT_EQ(t.SetupGraph(nullptr), nullptr);

    WorkoutGraph& g = Graph({300, 300});
    g.GetNode().SetActive(false);
    g.SetupGraph(third, true);
    EXPECT_EQ(Bars(g).size(), 0u);
    EXPECT_EQ(g.currentWorkout, nullptr);
    EXPECT_FALSE(g.showValues);
    EXPECT_FLOAT_EQ(third->intervals[0]->power, 0.5f);
    g.GetNode().SetActive(true);
    g.SetupGraph(nullptr, true);
    EXPECT_EQ(g.currentWorkout, nullptr);
}

// A workout with no duration or no power has no scale: no bars, no line, no NaN, one log line;
// the texture is painted empty (not with the previous drawing).
TEST_F(WorkoutGraphTest, NothingToScaleDrawsNoBars) {
    const std::vector<std::vector<Step>> cases = {
        {}, {{0, 200}, {0, 100}}, {{60, 0}, {60, 0}}, {{60, -20}}, {{60, 200}, {-60, 100}}};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        h.ClearLogs();
        WorkoutGraph& g = Graph({300, 300});
        g.SetupGraph(MakeWorkout({{60, 200}}), false);
        ASSERT_TRUE(FtpLine(g).ActiveSelf());
        g.SetupGraph(MakeWorkout(cases[k]), true);
        h.StepFrames(1);
        EXPECT_EQ(Bars(g).size(), 0u);
        EXPECT_TRUE(g.graphImagesList.empty());
        EXPECT_FALSE(FtpLine(g).ActiveSelf());
        EXPECT_EQ(g.heightUnit, 0);
        EXPECT_TRUE(h.Logged("WorkoutGraph: the workout has no duration or power to draw"));

        WorkoutGraphTexture& t = TextureGraph({30, 20});
        t.SetupGraph(MakeWorkout({{60, 200}}));
        auto empty = MakeWorkout(cases[k]);
        const TexturePtr texture = t.SetupGraph(empty);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(empty->texture, texture);
        EXPECT_EQ(t.heightUnit, 0);
        EXPECT_TRUE(t._intervals.empty());
        for (Color32 p : texture->pixels) ASSERT_EQ(p, kClear);
        EXPECT_TRUE(h.Logged("WorkoutGraphTexture: the workout has no duration or power"));
    }
    // A negative target next to positive ones stands at the bottom edge, no lower.
    WorkoutGraph& g = Graph({300, 300});
    g.SetupGraph(MakeWorkout({{60, 200}, {60, -50}}), false);
    ASSERT_EQ(Bars(g).size(), 2u);
    EXPECT_EQ(FromBottomLeft(g, *Bars(g)[1]).h, 0);
}

// Many short intervals reach past the width (each at least 1 px): the texture cuts them at its
// edge. A texture graph whose rectangle grew after creation keeps its buffer's size.
TEST_F(WorkoutGraphTest, TextureNeverReachesPastItsBuffer) {
    std::vector<Step> steps(400, Step{1, 200});
    steps.back().result = Result::Failed;
    WorkoutGraphTexture& t = TextureGraph({300, 30});
    const TexturePtr texture = t.SetupGraph(MakeWorkout(steps));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixels.size(), 300u * 30u);
    EXPECT_EQ(Pixel(t, 299, 0), kNormal) << "the 300th bar; the 100 after it are cut";

    t.GetNode().sizeDelta = {600, 60};
    const TexturePtr grown = t.SetupGraph(MakeWorkout({{10, 200}, {10, 200, Result::Failed}}));
    EXPECT_EQ(grown->width, 300);
    EXPECT_EQ(grown->height, 30);
    EXPECT_EQ(t.pixels.size(), 300u * 30u);
    EXPECT_EQ(Pixel(t, 299, 0), kNormal) << "bars laid out for 600 px, cut at 300";
    EXPECT_EQ(FilledRows(t, 0), 30) << "and cut at the top";
}

// Reset removes the bars and keeps the template and the FTP line; a new drawing replaces the
// old one.
TEST_F(WorkoutGraphTest, ResetAndRedraw) {
    WorkoutGraph& g = Graph({300, 300});
    Node* templ = g.GetNode().Child(0);
    g.SetupGraph(MakeWorkout({{60, 200}, {60, 100}, {60, 300}}), true);
    h.StepFrames(1);
    EXPECT_EQ(Bars(g).size(), 3u);
    g.ResetGraph();
    EXPECT_EQ(g.currentWorkout, nullptr);
    EXPECT_TRUE(g.graphImagesList.empty());
    h.StepFrames(1);
    ASSERT_EQ(g.GetNode().ChildCount(), 2u);
    EXPECT_EQ(g.GetNode().Child(0), templ);
    EXPECT_FALSE(templ->ActiveSelf()) << "the template stays hidden";
    EXPECT_EQ(&FtpLine(g), g.graphFTPLine.lock().get());

    g.SetupGraph(MakeWorkout({{60, 200}, {60, 100}, {60, 300}}), false);
    g.SetupGraph(MakeWorkout({{60, 200}, {60, 100}}), false);
    h.StepFrames(1);
    EXPECT_EQ(Bars(g).size(), 2u);
    EXPECT_EQ(g.currentWorkout->intervals.size(), 2u);

    // The texture graph's reset forgets its bars and drawing.
    WorkoutGraphTexture& t = TextureGraph({30, 30});
    t.SetupGraph(MakeWorkout({{60, 200}}));
    ASSERT_FALSE(t._intervals.empty());
    t.ResetGraph();
    EXPECT_TRUE(t._intervals.empty());
    EXPECT_EQ(t.currentWorkout, nullptr);
}

// New targets on the labels of bar i = child i + 2, intervals without a bar skipped; nothing
// while the graph holds no drawing and shows no values.
TEST_F(WorkoutGraphTest, UpdateIntervalsValuesRelabelsTheBars) {
    WorkoutGraph& g = Graph({600, 300});
    auto workout = MakeWorkout({{100, 200}, {100, 150}});
    g.SetupGraph(workout, true);
    auto targets = MakeWorkout({{100, 210.4f}, {100, 157.5f}, {100, 300}});
    targets->intervals.insert(targets->intervals.begin() + 1, nullptr);
    g.UpdateIntervalsValues(targets->intervals);
    auto bars = Bars(g);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(LabelText(*bars[0]), "210");
    EXPECT_EQ(LabelText(*bars[1]), "150") << "its interval is missing";

    g.UpdateIntervalsValues(MakeWorkout({{1, 157.5f}, {1, 99.5f}})->intervals);
    EXPECT_EQ(LabelText(*bars[0]), "158");
    EXPECT_EQ(LabelText(*bars[1]), "100");

    // A drawing without values still takes them, on its hidden labels.
    g.SetupGraph(workout, false);
    h.StepFrames(1);
    bars = Bars(g);
    g.UpdateIntervalsValues(MakeWorkout({{1, 180}})->intervals);
    EXPECT_EQ(LabelText(*bars[0]), "180");
    EXPECT_FALSE(LabelOf(*bars[0]).ActiveSelf());

    // Reset, bars not yet gone: values requested take new targets, else nothing changes.
    g.ResetGraph();
    g.UpdateIntervalsValues(MakeWorkout({{1, 190}})->intervals);
    EXPECT_EQ(LabelText(*bars[0]), "180");
    g.showValues = true;
    g.UpdateIntervalsValues(MakeWorkout({{1, 190}})->intervals);
    EXPECT_EQ(LabelText(*bars[0]), "190");
    h.StepFrames(1);
    g.UpdateIntervalsValues(MakeWorkout({{1, 190}, {1, 190}})->intervals);  // no bars now
}

// A graph lies on a card or row that takes the taps: nothing of either graph takes a touch.
TEST_F(WorkoutGraphTest, TouchesGoThroughTheGraphs) {
    int taps = 0;
    NodePtr row = canvas_->AddChild("Row");
    row->SetTopLeftRect({100, 100, 600, 300});
    row->AddComponent<Image>();
    row->AddComponent<Button>().onClick.Add([&] { ++taps; });
    WorkoutGraph& g = Graph({600, 300});
    g.SetupGraph(MakeWorkout({{60, 200}}), true);
    ASSERT_TRUE(LabelOf(*Bars(g)[0]).ActiveSelf());
    ASSERT_TRUE(FtpLine(g).ActiveSelf());
    h.Press(row.get());
    g.GetNode().SetActive(false);
    WorkoutGraphTexture& t = TextureGraph({600, 300});
    t.SetupGraph(MakeWorkout({{60, 200}}));
    ASSERT_TRUE(t.image->Enabled());
    h.Press(row.get());
    EXPECT_EQ(taps, 2);
}

// A graph copied with its page (a list row template) draws into its own copy.
TEST_F(WorkoutGraphTest, ACopiedGraphDrawsIntoItsOwnNodes) {
    WorkoutGraph& g = Graph({300, 300});
    WorkoutGraphTexture& t = TextureGraph({30, 30});
    g.SetupGraph(MakeWorkout({{60, 200}, {60, 100}}), false);
    NodePtr rowCopy = h.app().Instantiate(*canvas_, nullptr);
    auto* copy = rowCopy->Find(g.GetNode().Name())->GetComponent<WorkoutGraph>();
    auto* textureCopy = rowCopy->Find(t.GetNode().Name())->GetComponent<WorkoutGraphTexture>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(textureCopy, nullptr);
    // The copy's bars are its own.
    ASSERT_EQ(copy->graphImagesList.size(), 2u);
    EXPECT_EQ(copy->graphImagesList[1].Get(), Bars(*copy)[1]->GetComponent<Image>());
    copy->SetupGraph(MakeWorkout({{60, 200}}), false);
    h.StepFrames(1);
    EXPECT_EQ(Bars(*copy).size(), 1u);
    EXPECT_EQ(Bars(g).size(), 2u);
    EXPECT_EQ(g.graphImagesList.size(), 2u);
    EXPECT_EQ(copy->graphFTPLine.lock().get(), copy->GetNode().Child(1));
    EXPECT_NEAR(FromBottomLeft(*copy, *copy->GetNode().Child(1)).y, 0.96f * 250, 1e-3);

    const TexturePtr drawn = textureCopy->SetupGraph(MakeWorkout({{60, 200}}));
    EXPECT_EQ(textureCopy->image->texture, drawn);
    EXPECT_EQ(&textureCopy->image->GetNode(), &textureCopy->GetNode());
    EXPECT_EQ(t.image->texture, nullptr);
    EXPECT_EQ(textureCopy->pixels.size(), 900u);
}

}  // namespace
}  // namespace nolvi::testing
