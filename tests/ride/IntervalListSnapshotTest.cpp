#include <QGuiApplication>
#include <QImage>
#include "qtsupport/QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/IntervalListFixture.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("interval_list_snapshots");

bool Near(const QColor& c, const Color& want, int tolerance = 3) {
    return std::abs(c.red() - std::lround(255 * want.r)) <= tolerance &&
           std::abs(c.green() - std::lround(255 * want.g)) <= tolerance &&
           std::abs(c.blue() - std::lround(255 * want.b)) <= tolerance;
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

class IntervalListSnapshotTest : public IntervalListFixture {
protected:
    // Renders the screen and writes it as name.png under the build folder.
    QImage Snapshot(QtRenderer& renderer, const std::string& name) {
        h.StepFrames(3);
        QImage image = renderer.Render().copy();
        const std::filesystem::path dir = NOLVI_INTERVAL_SNAPSHOT_DIR;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(renderer.SavePng((dir / (name + ".png")).string()));
        return image;
    }
    static QColor At(const QImage& image, const Node& node, float dx, float dy) {
        const Rect r = node.WorldRect();
        return image.pixelColor(int(r.x + dx), int(r.y + dy));
    }
    // Every shown text of the list that leaves its box, as the renderer lays it out, and every
    // control there that is less than a touch high.
    std::vector<std::string> LookFaults(QtRenderer& renderer) {
        std::vector<std::string> out;
        Node& list = *h.Find(kIntervals);
        for (const Text* text : list.GetComponentsInChildren<Text>()) {
            if (text->text.empty()) continue;
            const Rect r = text->GetNode().WorldRect();
            const QRectF box(r.x, r.y, r.w, r.h);
            const QRectF laid = renderer.TextBounds(*text, box);
            if (!box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(laid))
                out.push_back(text->GetNode().Path() + " \"" + text->text + "\" does not fit");
        }
        for (const Button* button : list.GetComponentsInChildren<Button>())
            if (button->GetNode().WorldRect().h < theme::kTouchMin - 0.5f)
                out.push_back(button->GetNode().Path() + " is below a touch");
        return out;
    }
};

// A workout ride: two intervals done (one made, one missed), the current one highlighted with
// its skip and step buttons, the ones to come; the ERG button on, then off.
TEST_F(IntervalListSnapshotTest, AWorkoutRide) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(
        Workout({{300, 180, 1}, {120, 320, 2}, {480, 250}, {120, 320}, {600, 150}})));
    ScrollToList();
    QtRenderer renderer(h.app());
    const QImage image = Snapshot(renderer, "interval-list");
    const IntervalElement& looks = Looks();
    EXPECT_TRUE(Near(At(image, *h.Find(Row(0)), 12, 12), looks.successIntervalColor));
    EXPECT_TRUE(Near(At(image, *h.Find(Row(1)), 12, 12), looks.failedIntervalColor));
    EXPECT_TRUE(Near(At(image, *h.Find(Row(2)), 12, 12), looks.highlightColor));
    EXPECT_TRUE(Near(At(image, *h.Find(Row(3)), 12, 12), looks.defaultColor));
    EXPECT_TRUE(h.IsShown(Row(2) + "SkipButton"));
    EXPECT_TRUE(h.IsShown(Row(2) + "IncreaseButton"));
    EXPECT_EQ(LookFaults(renderer), std::vector<std::string>{});
    for (const Color& background : {looks.defaultColor, looks.highlightColor,
                                    looks.successIntervalColor, looks.failedIntervalColor})
        EXPECT_GE(Contrast(looks.highlightTextColor, background), 4.5);
    EXPECT_GE(Contrast(looks.defaultTextColor, looks.defaultColor), 4.5);
    EXPECT_NE(looks.highlightColor, theme::kAccent) << "the accent marks controls only";

    // The ERG button's label stays readable in both states.
    riding().pageScroll.Get()->SetVerticalNormalizedPosition(1);
    Node& erg = *riding().ergButton.lock();
    for (const char* state : {"on", "off"}) {
        SCOPED_TRACE(state);
        const QImage shot = Snapshot(renderer, std::string("interval-erg-") + state);
        const Color fill = erg.GetComponent<Image>()->color;
        EXPECT_TRUE(Near(At(shot, erg, 12, 12), fill));
        EXPECT_GE(Contrast(theme::kText, fill), 4.5);
        const Rect r = erg.WorldRect();
        const Text& label = *erg.Child(0)->GetComponent<Text>();
        EXPECT_TRUE(QRectF(r.x, r.y, r.w, r.h)
                        .contains(renderer.TextBounds(label, QRectF(r.x, r.y, r.w, r.h))))
            << label.text;
        h.Press(&erg);
    }
}

}  // namespace
}  // namespace nolvi::testing
