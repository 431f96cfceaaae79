/*
 * Renders a workout ride with the Qt renderer, saves the images and checks them for colour, layout
 * and legibility. The ride is started and scrolled to the list before the first snapshot, since
 * the sampled rows must be on screen. Pixels are compared with the colours carried by the row
 * template, while node rectangles and the renderer's text bounds show whether anything spills or
 * overlaps. The page then scrolls back up, and the ERG button is captured in both of its states.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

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

// The initializer does the work: it registers the application while statics are set up, and
// nothing reads the value.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("interval_list_snapshots");

// Relative luminance from 0 for black to 1 for white. Each channel is made linear before
// weighting, with a straight segment for very dark values; alpha is ignored.
double Luminance(const Color& c) {
    auto channel = [](float v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
// Taking the lighter colour as numerator makes the argument order irrelevant. Equal colours give
// 1, and black on white gives 1.05 / 0.05 = 21.
double Contrast(const Color& a, const Color& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class IntervalListSnapshotTest : public IntervalListFixture {
protected:
    // Renders the screen and writes it as name.png under the build folder.
    QImage Snapshot(QtRenderer& renderer, const std::string& name) {
        // Lets a preceding scroll or press take effect before the picture is taken.
        h.StepFrames(3);
        return SavedSnapshot(renderer, NOLVI_INTERVAL_SNAPSHOT_DIR, name);
    }
    // Every shown text of the list that leaves its box, as the renderer lays it out, and every
    // control there that is less than a touch high.
    std::vector<std::string> LookFaults(QtRenderer& renderer) {
        // Faults are collected instead of asserted one by one, so a comparison with an empty list
        // prints them all at once.
        std::vector<std::string> out;
        Node& list = *h.Find(kIntervals);
        for (const Text* text : list.GetComponentsInChildren<Text>()) {
            if (text->text.empty()) continue;
            const Rect r = text->GetNode().WorldRect();
            const QRectF box(r.x, r.y, r.w, r.h);
            const QRectF laid = renderer.TextBounds(*text, box);
            // Half a unit of slack on each side absorbs rounding; the checks below allow the same.
            if (!box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(laid))
                out.push_back(text->GetNode().Path() + " \"" + text->text + "\" does not fit");
        }
        for (const Button* button : list.GetComponentsInChildren<Button>())
            if (button->GetNode().WorldRect().h < theme::kTouchMin - 0.5f)
                out.push_back(button->GetNode().Path() + " is below a touch");
        // Rows lie inside the list; a row's buttons and figures inside it, apart.
        const Rect inside = h.Find(std::string(kIntervals) + "/List")->WorldRect();
        const auto within = [](const Rect& a, const Rect& b) {
            return a.x >= b.x - 0.5f && a.x + a.w <= b.x + b.w + 0.5f && a.y >= b.y - 0.5f &&
                   a.y + a.h <= b.y + b.h + 0.5f;
        };
        // Only horizontal extents count, so two parts stacked one above the other would be
        // reported as overlapping. Edges that merely touch pass.
        const auto apart = [](const Rect& a, const Rect& b) {
            return a.x + a.w <= b.x + 0.5f || b.x + b.w <= a.x + 0.5f;
        };
        // RowCount gives -1 when the list has no content node, and the loop then runs zero times.
        for (int i = 0; i < RowCount(); ++i) {
            Node& row = *h.Find(Row(i));
            const Rect r = row.WorldRect();
            // Only the sides are compared; a row beyond the list's top or bottom is not reported.
            if (r.x < inside.x - 0.5f || r.x + r.w > inside.x + inside.w + 0.5f)
                out.push_back(row.Path() + " leaves the list");
            std::vector<Node*> parts;
            // Parts that are switched off are skipped, so a row without its buttons is judged by
            // its figures alone.
            for (const char* name :
                 {"Time", "Watts", "Unit", "SkipButton", "DecreaseButton", "IncreaseButton"})
                if (Node* part = row.Find(name); part && part->ActiveSelf()) parts.push_back(part);
            for (std::size_t a = 0; a < parts.size(); ++a) {
                if (!within(parts[a]->WorldRect(), r))
                    out.push_back(parts[a]->Path() + " leaves its row");
                // Starting at a + 1 compares each pair once; six parts make 15 pairs.
                for (std::size_t b = a + 1; b < parts.size(); ++b)
                    if (!apart(parts[a]->WorldRect(), parts[b]->WorldRect()))
                        out.push_back(parts[a]->Path() + " overlaps " + parts[b]->Name());
            }
        }
        return out;
    }
};

// A workout ride: two intervals done (one made, one missed), the current one highlighted with
// its skip and step buttons, the ones to come; the ERG button on, then off.
TEST_F(IntervalListSnapshotTest, AWorkoutRide) {
    // The third number is the result: 1 is made, 2 is missed, and left out it is 0. The first
    // interval with 0 is the one at index 2, so that row is current.
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(
        Workout({{300, 180, 1}, {120, 320, 2}, {480, 250}, {120, 320}, {600, 150}})));
    ScrollToList();
    QtRenderer renderer(h.app());
    const QImage image = Snapshot(renderer, "interval-list");
    const IntervalElement& looks = Looks();
    // Rows 0 to 3 cover the four backgrounds; row 4 is also still to come and would repeat the
    // default colour.
    EXPECT_TRUE(Near(PixelAt(image, *h.Find(Row(0)), 12, 12), looks.successIntervalColor));
    EXPECT_TRUE(Near(PixelAt(image, *h.Find(Row(1)), 12, 12), looks.failedIntervalColor));
    EXPECT_TRUE(Near(PixelAt(image, *h.Find(Row(2)), 12, 12), looks.highlightColor));
    EXPECT_TRUE(Near(PixelAt(image, *h.Find(Row(3)), 12, 12), looks.defaultColor));
    EXPECT_TRUE(h.IsShown(Row(2) + "SkipButton"));
    EXPECT_TRUE(h.IsShown(Row(2) + "IncreaseButton"));
    EXPECT_EQ(LookFaults(renderer), std::vector<std::string>{});
    // The figures are read from the handlebars: large and bold, under captions that head
    // their columns.
    for (const char* figure : {"Time", "Watts"}) {
        const Text& text = *h.Find(Row(2) + figure)->GetComponent<Text>();
        EXPECT_TRUE(text.bold) << figure;
        EXPECT_GE(text.fontSize, theme::kHeadingSize) << figure;
    }
    const auto edge = [&](const std::string& path) { return h.Find(path)->WorldRect(); };
    const Rect duration = edge(std::string(kIntervals) + "/DurationCaption");
    const Rect target = edge(std::string(kIntervals) + "/TargetCaption");
    // Compared exactly, without slack: the target caption must start at the watts and end where
    // the unit ends, thus spanning both.
    EXPECT_EQ(duration.x, edge(Row(2) + "Time").x);
    EXPECT_EQ(target.x, edge(Row(2) + "Watts").x);
    EXPECT_EQ(target.x + target.w, edge(Row(2) + "Unit").x + edge(Row(2) + "Unit").w);
    // The highlight text colour is held to 4.5 on all four backgrounds, though the default one
    // normally carries the default text colour, checked next.
    for (const Color& background : {looks.defaultColor, looks.highlightColor,
                                    looks.successIntervalColor, looks.failedIntervalColor})
        EXPECT_GE(Contrast(looks.highlightTextColor, background), 4.5);
    EXPECT_GE(Contrast(looks.defaultTextColor, looks.defaultColor), 4.5);
    EXPECT_NE(looks.highlightColor, theme::kAccent) << "the accent marks controls only";

    // The ERG button's label stays readable in both states.
    riding().pageScroll.Get()->SetVerticalNormalizedPosition(1);
    // The locked pointer is a temporary, so this reference relies on the page keeping the button
    // alive through the loop.
    Node& erg = *riding().ergButton.lock();
    // The names only label the trace and the image. The ride begins with ERG on, and the press
    // that ends the first pass makes the second one "off".
    for (const char* state : {"on", "off"}) {
        SCOPED_TRACE(state);
        const QImage shot = Snapshot(renderer, std::string("interval-erg-") + state);
        // The fill is read from the button, so the pixel check proves it is drawn as set without
        // fixing which colour each state has.
        const Color fill = erg.GetComponent<Image>()->color;
        EXPECT_TRUE(Near(PixelAt(shot, erg, 12, 12), fill));
        EXPECT_GE(Contrast(theme::kText, fill), 4.5);
        const Rect r = erg.WorldRect();
        const Text& label = *erg.Child(0)->GetComponent<Text>();
        // The label is laid out in the button's whole rectangle and must fit it without slack.
        EXPECT_TRUE(QRectF(r.x, r.y, r.w, r.h)
                        .contains(renderer.TextBounds(label, QRectF(r.x, r.y, r.w, r.h))))
            << label.text;
        // Pressed after the checks, so the next pass sees the other state; the second press turns
        // ERG back on.
        h.Press(&erg);
    }
}

}  // namespace
}  // namespace nolvi::testing
