#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/qt/QtRenderer.h"
#include "platform/ui/Theme.h"
#include "roads/RaceParamsFixture.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("race_params_snapshots");

// A catalogue as an organiser meets it: a race type, drafting, limits in seconds, a note, the
// start, a field size and a power cap that depends on both.
class RaceParamsSnapshotTest : public RaceParamsTest {
protected:
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_RACE_PARAMS_SNAPSHOT_DIR, name);
    }
    std::string Faults() {
        std::string out;
        for (const auto& line : LookFaultsUnder(panel())) out += "\n  " + line;
        return out;
    }
};

// The preset list over the widgets, each label over its control; the labels and values fit,
// every control takes a touch, the switch shows its state.
TEST_F(RaceParamsSnapshotTest, ThePanelShowsItsPresetAndWidgets) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ChooseIn(1, 2);  // an elimination race: its interval shows
    QImage image = Snapshot("race-params");
    EXPECT_TRUE(Faults().empty()) << Faults();
    // The drafting switch is on: its track in the accent.
    Node& track = *Widget(2)->Find("Toggle");
    const Rect r = track.WorldRect();
    EXPECT_TRUE(Near(image.pixelColor(int(r.x + 12), int(r.y + r.h / 2)), theme::kAccent));
    // The panel's background is the page's, not a bright default.
    const Rect box = panel().WorldRect();
    EXPECT_TRUE(
        Near(image.pixelColor(int(box.x + 10), int(box.y + box.h - 10)), theme::kBackground));

    ChoosePreset(1);
    Snapshot("race-params-time-trial");
    EXPECT_TRUE(Faults().empty()) << Faults();
}

// The panel's geometry: under the page title, the preset box in line with the widgets and
// heading them by twice their gap, each label over its control, the control ending its widget,
// the date's two buttons side by side, a switch in line with its label.
TEST_F(RaceParamsSnapshotTest, ThePanelLinesUpItsBoxesAndLabels) {
    json longer = Param("long_note",
                        "A description far too long for a single line of the panel "
                        "that the label cuts rather than wraps over its control",
                        0, "");
    catalogue["parameters"].push_back(longer);
    ASSERT_NO_FATAL_FAILURE(Open());
    // The panel heads the form's advanced section while no scene is offered.
    const Rect section = panel().Parent()->WorldRect();
    const Rect area = panel().WorldRect();
    EXPECT_EQ(panel().Parent()->Name(), "AdvancedSection");
    EXPECT_FLOAT_EQ(area.y, section.y);

    const Rect preset = params().presetDropdown->GetNode().WorldRect();
    const Rect first = Widget(1)->WorldRect();  // "laps" is hidden: the race type comes first
    EXPECT_FLOAT_EQ(preset.x, first.x);
    EXPECT_FLOAT_EQ(preset.w, first.w);
    EXPECT_FLOAT_EQ(first.y - (preset.y + preset.h), 2 * theme::kGap);

    for (int position : {1, 3, 5, 6, 7}) {
        SCOPED_TRACE(position);
        Node& widget = *Widget(position);
        if (!widget.ActiveInHierarchy()) continue;
        const Rect box = widget.WorldRect();
        const Rect label = widget.Find("Label")->WorldRect();
        EXPECT_FLOAT_EQ(label.y, box.y);
        for (const char* control : {"Input", "Dropdown", "DateButton", "TimeButton"}) {
            Node* c = widget.Find(control);
            if (!c) continue;
            const Rect r = c->WorldRect();
            EXPECT_LE(label.y + label.h, r.y) << control;
            EXPECT_FLOAT_EQ(r.y + r.h, box.y + box.h) << control;
            EXPECT_FLOAT_EQ(r.h, theme::kTouchMin) << control;
        }
    }
    const Rect day = Widget(6)->Find("DateButton")->WorldRect();
    const Rect time = Widget(6)->Find("TimeButton")->WorldRect();
    const Rect when = Widget(6)->WorldRect();
    EXPECT_FLOAT_EQ(day.x, when.x);
    EXPECT_FLOAT_EQ(time.x + time.w, when.x + when.w);
    EXPECT_FLOAT_EQ(time.x - (day.x + day.w), theme::kGap);

    const Rect toggle = Widget(2)->Find("Toggle")->WorldRect();
    const Rect toggleLabel = Widget(2)->Find("Label")->WorldRect();
    EXPECT_FLOAT_EQ(toggleLabel.y + toggleLabel.h / 2, toggle.y + toggle.h / 2);
    EXPECT_LE(toggleLabel.x + toggleLabel.w, toggle.x);

    // The boxes are raised, rounded controls on the page's background.
    QImage image = Snapshot("race-params-layout");
    EXPECT_TRUE(
        Near(image.pixelColor(int(preset.x + 200), int(preset.y + 10)), theme::kSurfaceRaised));
    EXPECT_TRUE(Near(image.pixelColor(int(preset.x + 1), int(preset.y + 1)), theme::kBackground));
    // A long label is cut on its line, never wrapped over its control.
    std::string faults;
    for (const auto& line : LookFaultsUnder(panel(), MeasuredTexts::Wrapping))
        faults += "\n  " + line;
    EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace
}  // namespace nolvi::testing
