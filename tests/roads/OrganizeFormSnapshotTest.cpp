/*
 * Walks through the organise pages, first for a race and then for a group ride, and saves a
 * picture of each state using Qt. Each picture is also checked for look faults, and some are
 * sampled for the accent colour. The steps form one journey, so each picture depends on the
 * presses and choices before it.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/records/WorkoutRecords.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Theme.h"
#include "roads/OrganizeFormFixture.h"

namespace nolvi::testing {
namespace {

// The initialiser matters for its side effect of registering the application; the variable itself
// is never read.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("organize_form_snapshots");

class OrganizeFormSnapshotTest : public OrganizeFormTest {
protected:
    // The page shown: written as a picture; its texts fit and its controls take a touch.
    QImage Snapshot(const std::string& name, const std::string& page) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        QImage image = SavedSnapshot(renderer, NOLVI_ORGANIZE_SNAPSHOT_DIR, name);
        // Faults are gathered into one message, so a single failure lists them all and the
        // remaining pictures are still taken.
        std::string faults;
        for (const auto& line : LookFaultsUnder(*h.Find(page))) faults += "\n  " + line;
        EXPECT_TRUE(faults.empty()) << name << faults;
        return image;
    }
    QColor Centre(const QImage& image, const std::string& path) {
        // Samples 12 units in from the left edge at half height, away from a centred label. A
        // control at x 100, y 40 and 60 high is read at pixel (112, 70), which relies on canvas
        // units matching image pixels.
        const Rect r = h.Find(path)->WorldRect();
        return image.pixelColor(int(r.x + 12), int(r.y + r.h / 2));
    }
};

// The choice, the selector on both tabs, each section of the form and the workout picker.
TEST_F(OrganizeFormSnapshotTest, TheOrganisePages) {
    Organise(false);
    QImage selector = Snapshot("organise-selector", kSelector);
    EXPECT_TRUE(Near(Centre(selector, Selector("RoadsTab")), theme::kAccent));
    EXPECT_FALSE(Near(Centre(selector, Selector("OrvaneTab")), theme::kAccent));
    h.Press(Selector("OrvaneTab"));
    Snapshot("organise-selector-orvane", kSelector);
    // From a newly started form, back leads to the organise choice, whose race card then starts
    // the form again.
    PageManager::instance->GoBack();
    h.Advance(1.2);
    Snapshot("organise-choice", "MobileAPP/Pages/6-1");

    h.Press("MobileAPP/Pages/6-1/RaceCard");
    h.Advance(1.2);
    ChooseRow("COL DU TEST");
    QImage details = Snapshot("organise-details", kForm);
    // The one accent of the form is its main action.
    EXPECT_TRUE(Near(Centre(details, Form("CreateButton")), theme::kAccent));
    EXPECT_FALSE(Near(Centre(details, Form("SectionTabs/DetailsButton")), theme::kAccent));
    Section(1);
    // 50 is under the lowest power of 70, so the picture shows the corrected value with its error.
    Type("BotsSection/Content/MinPower", "50");
    Snapshot("organise-bots", kForm);
    Section(3);
    Snapshot("organise-advanced", kForm);

    // A group ride on a user-made road has the scene choice in its advanced section but no race
    // parameters, unlike the race above.
    Organise(true);
    h.Press(Selector("OrvaneTab"));
    ChooseRow("MY ALPS");
    auto workout = std::make_shared<APIDef::WorkoutInfo>();
    workout->id = 7;
    // At 51 characters this exceeds the 37 the form keeps.
    workout->name = "Over-unders with a name long enough to be cut short";
    workout->duration = 3600;
    workout->ifs = 0.9f;
    workout->tss = 80;
    auto interval = std::make_shared<APIDef::WorkoutInfo::Interval>();
    interval->duration = 600;
    interval->power = 180;
    workout->intervals = {interval, interval};
    events().WorkoutSelected(workout);
    h.Advance(0.2);
    Snapshot("organise-workout", kForm);
    Section(3);
    Snapshot("organise-advanced-scene", kForm);
    Section(2);
    h.Press(Form("WorkoutSection/Content/ChooseWorkoutButton"));
    h.Advance(1.2);
    // The scripted library is empty, so both picker pictures show the notes for empty lists.
    Snapshot("organise-picker", kPicker);
    h.Press(Picker("UploadsTab"));
    h.Advance(0.3);
    Snapshot("organise-picker-uploads", kPicker);
}

}  // namespace
}  // namespace nolvi::testing
