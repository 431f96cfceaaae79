#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"
#include "qtsupport/TextFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/LoginManager.h"
#include "backend/records/WorkoutRecords.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphScene.h"
#include "ride/WorkoutGraphTexture.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("workout_graph_snapshots");

using Workout = APIDef::WorkoutInfo;
using Result = Workout::IntervalResult;

// The simulator's hour of threshold work: a warm-up, four threshold blocks with recoveries,
// one 30 s sprint, sweet-spot blocks and an easy spin, in fractions of FTP; the first intervals
// already ridden (some made, some missed).
std::shared_ptr<Workout> ThresholdHour() {
    struct Step {
        int duration;
        float power;
        Result result;
    };
    const Result N = Result::Normal, S = Result::Success, F = Result::Failed;
    const std::vector<Step> steps = {
        {300, 0.5f, S},  {300, 0.65f, S}, {240, 1.05f, S}, {120, 0.55f, S}, {240, 1.05f, F},
        {120, 0.55f, S}, {240, 1.05f, N}, {120, 0.55f, N}, {240, 1.05f, N}, {120, 0.55f, N},
        {30, 1.5f, N},   {270, 0.6f, N},  {300, 0.9f, N},  {60, 0.5f, N},   {300, 0.9f, N},
        {60, 0.5f, N},   {300, 0.9f, N},  {240, 0.25f, N},
    };
    auto w = std::make_shared<Workout>();
    w->name = "Threshold Builder";
    for (const Step& s : steps) {
        auto interval = std::make_shared<Workout::Interval>();
        interval->duration = s.duration;
        interval->power = s.power;
        interval->result = s.result;
        w->intervals.push_back(interval);
        w->duration += s.duration;
    }
    return w;
}

double Luminance(const Color& c) {
    auto channel = [](float v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(const Color& a, const Color& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class WorkoutGraphSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->ftp = 250;
        LoginManager::instance->loggedInUserInfo = user;
        // A canvas of their own, over whatever the app shows.
        canvas_ = h.app().CreateNode("GraphSnapshot");
        canvas_->SetTopLeftRect({0, 0, 1080, 1920});
        canvas_->AddComponent<Image>().color = theme::kBackground;
        ui::Label(*ui::Anchored(*canvas_, "Title", {0.5f, 0}, {0, 120}, {1000, 80}),
                  "Workout graphs", theme::kTitleText);
    }
    // A card with a title and a graph under it; returns the graph.
    WorkoutGraph& Card(const std::string& name, float top, float graphHeight, bool texture,
                       const std::string& title) {
        const float height = graphHeight + 180;
        NodePtr card = ui::Card(*canvas_, name, {0.5f, 0}, {0, top + height / 2}, {1000, height},
                                theme::kSurface);
        ui::Label(*ui::Anchored(*card, "Name", {0, 0}, {470, 70}, {900, 60}), title,
                  theme::kHeadingText)
            .alignment = TextAlign::Left;
        return BuildWorkoutGraph(*card, "Graph", {0.5f, 1}, {0, -40 - graphHeight / 2},
                                 {900, graphHeight}, texture);
    }
    QImage Snapshot(QtRenderer& renderer, const std::string& name) {
        h.StepFrames(3);
        return SavedSnapshot(renderer, NOLVI_WORKOUT_GRAPH_SNAPSHOT_DIR, name);
    }

    AppHarness h{nullptr, WithoutAccountStart()};
    NodePtr canvas_;
};

// Both graphs of the same hour: the bars with their labels and the FTP line, the texture of a
// list row; colours by result, labels that fit, the texture's pixels as painted.
TEST_F(WorkoutGraphSnapshotTest, BarsAndTextureOfAThresholdHour) {
    WorkoutGraph& bars = Card("Detail", 220, 420, false, "Threshold Builder · 60 min");
    auto& texture = static_cast<WorkoutGraphTexture&>(
        Card("Row", 940, 160, true, "Threshold Builder · list row"));
    auto workout = ThresholdHour();
    bars.SetupGraph(workout, true);
    auto rowWorkout = ThresholdHour();
    ASSERT_NE(texture.SetupGraph(rowWorkout), nullptr);
    QtRenderer renderer(h.app());
    const QImage image = Snapshot(renderer, "workout-graphs");

    // The bars: made green, missed red, the rest the interval colour; the FTP line over the
    // recoveries, below the threshold bars' tops.
    const Rect graph = bars.GetNode().WorldRect();
    const auto barAt = [&](std::size_t i) { return bars.GetNode().Child(i + 2)->WorldRect(); };
    const auto colourAt = [&](std::size_t i) {
        const Rect r = barAt(i);
        return image.pixelColor(int(r.x + r.w / 2), int(r.y + r.h - 4));
    };
    EXPECT_TRUE(Near(colourAt(0), bars.graphSuccessColor));
    EXPECT_TRUE(Near(colourAt(4), bars.graphFailedColor));
    EXPECT_TRUE(Near(colourAt(6), bars.graphFirstIntervalColor));
    const float lineY = graph.y + graph.h - bars.heightUnit * 250 - 2.5f;
    EXPECT_TRUE(
        Near(image.pixelColor(int(barAt(7).x + barAt(7).w / 2), int(lineY)), bars.linecolor));
    EXPECT_LT(barAt(6).y, lineY) << "the threshold bar reaches above the FTP line";

    // The white label reads on its dark pill (rounded ends: the bar shows at the corners).
    const Rect pill = bars.GetNode().Child(2)->Child(0)->WorldRect();
    const QColor inPill = image.pixelColor(int(pill.x + 6), int(pill.y + pill.h / 2));
    const Color painted = Color::Rgb(inPill.red(), inPill.green(), inPill.blue());
    EXPECT_GE(Contrast(painted, theme::kText), 4.5);
    EXPECT_TRUE(Near(image.pixelColor(int(pill.x + 3), int(pill.y + 5)), bars.graphSuccessColor));

    // Labels on the wide bars only, every one inside its box.
    int labels = 0;
    for (const Text* text : bars.GetNode().GetComponentsInChildren<Text>()) {
        ++labels;
        const auto misfit = TextMisfit(*text);
        EXPECT_FALSE(misfit) << *misfit;
    }
    EXPECT_EQ(labels, 11) << "the bars of 240 s and more (60 px and more) carry a label";

    // The texture shows its buffer pixel for pixel where the graph lies on the canvas.
    const Rect row = texture.GetNode().WorldRect();
    const TexturePtr& t = texture.image->texture;
    ASSERT_EQ(t->width, 900);
    for (int x = 0; x < t->width; x += 7)
        for (int y = 0; y < t->height; y += 5) {
            const Color32 p = t->pixels[std::size_t(y * t->width + x)];
            const QColor shown = image.pixelColor(int(row.x) + x, int(row.y + row.h) - 1 - y);
            if (p.a == 0) {
                ASSERT_EQ(shown, image.pixelColor(int(row.x) - 10, int(row.y) + 10))
                    << "the card shows through at " << x << ", " << y;
            } else {
                ASSERT_EQ(shown, QColor(p.r, p.g, p.b)) << x << ", " << y;
            }
        }
}

}  // namespace
}  // namespace nolvi::testing
