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

}  // namespace
}  // namespace nolvi::testing
