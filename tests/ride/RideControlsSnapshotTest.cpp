#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"
#include "qtsupport/TextFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/RidingFixture.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("ride_controls_snapshots");

// The riding page's controls as a rider sees them: the camera and display pages and the remote
// controls below the ride.
class RideControlsSnapshotTest : public RidingFixture {
protected:
    QImage Snapshot(const std::string& name) {
        h.StepFrames(3);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_RIDE_CONTROLS_SNAPSHOT_DIR, name);
    }
    // Shown texts under root that do not fit their boxes, and shown controls below a touch.
    std::vector<std::string> LookFaults(const std::string& root) {
        return LookFaultsUnder(*h.Find(root));
    }
};

// Page 10-2: ten cameras with their glyphs, the stored one marked in the accent.
TEST_F(RideControlsSnapshotTest, TheCameraPage) {
    settings().SetInt("camera", 3);
    riding().SetCameraFromScreenApp(3);
    PageManager::instance->JumpToPage("10", "2");
    h.Advance(1);
    const QImage image = Snapshot("rides-cameras");
    EXPECT_EQ(LookFaults("MobileAPP/Pages/10-2"), std::vector<std::string>{});
    Node& marked = *h.Find("MobileAPP/Pages/10-2/Cameras/Camera3/Selected");
    EXPECT_TRUE(Near(PixelAt(image, marked, 6, 40), theme::kAccent));
    Node& other = *h.Find("MobileAPP/Pages/10-2/Cameras/Camera4");
    EXPECT_TRUE(Near(PixelAt(image, other, 6, 40), theme::kSurfaceRaised));
    const Rect last = h.Find("MobileAPP/Pages/10-2/Cameras/Camera9")->WorldRect();
    EXPECT_LE(last.y + last.h, Engine::kCanvasHeight) << "all ten on one screen";
}

// Page 10-3: seven toggles with captions, the name tags, the two sliders.
TEST_F(RideControlsSnapshotTest, TheDisplayPage) {
    settings().SetInt("gui_set3", 0);
    riding().RefreshGuiSettings();
    riding().OpenGuiMenu();
    h.Advance(1);
    Snapshot("rides-display");
    EXPECT_EQ(LookFaults("MobileAPP/Pages/10-3"), std::vector<std::string>{});
    const Rect last = h.Find("MobileAPP/Pages/10-3/Display/PowerSmoothing")->WorldRect();
    EXPECT_LE(last.y + last.h, Engine::kCanvasHeight) << "on one screen";
}

// Page 10-5: the help questions, one row each with the glyph of a page that opens outside.
TEST_F(RideControlsSnapshotTest, TheFeedbackPage) {
    riding().OpenFeedback();
    h.Advance(1);
    const QImage image = Snapshot("rides-feedback");
    EXPECT_EQ(LookFaults("MobileAPP/Pages/10-5"), std::vector<std::string>{});
    Node& first = *h.Find("MobileAPP/Pages/10-5/FeedbackList/Content/Question0");
    EXPECT_TRUE(Near(PixelAt(image, first, 6, 40), theme::kSurface));
}

// In a ride: the remote controls below the ride's list, and the sensor list a figure opened.
TEST_F(RideControlsSnapshotTest, TheRemoteControlsInARideAndASensorList) {
    h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "alps")}));
    Report(kRoadUuid, true, "r1");
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    ScrollRect& scroll = *riding().pageScroll.Get();
    const std::string more = "MobileAPP/Pages/10-0/Content/RideExtras/MoreControls";
    for (float v = 1; v >= 0; v -= 0.05f) {
        scroll.SetVerticalNormalizedPosition(v);
        h.StepFrames(2);
        const Rect r = h.Find(more)->WorldRect();
        if (r.y + r.h <= Engine::kCanvasHeight) break;
    }
    Snapshot("rides-more-controls");
    EXPECT_EQ(LookFaults(more), std::vector<std::string>{});
    // The elimination view's label, both ways, on its button of the controls row.
    riding().eliminationButton.lock()->SetActive(true);
    for (int i = 0; i < 2; ++i) {
        riding().SwitchElimView();
        h.StepFrames(1);
        EXPECT_EQ(LookFaults(std::string(kRide) + "RidingArea/Controls"),
                  std::vector<std::string>{});
        // On one line, as the other buttons of the row.
        const Text& label = *riding().followLabel.Get();
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(label.bold);
        font.setPixelSize(int(std::lround(label.fontSize)));
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(label.text)),
                  label.GetNode().WorldRect().w)
            << label.text;
    }
    riding().eliminationButton.lock()->SetActive(false);

    scroll.SetVerticalNormalizedPosition(1);
    h.StepFrames(2);
    h.Press(std::string(kRide) + "LiveValues/HeartRate");
    Snapshot("rides-sensor-list");
    EXPECT_EQ(LookFaults("MobileAPP/Pages/10-0/Content/Sensors"), std::vector<std::string>{});
    scroll.SetVerticalNormalizedPosition(1);
    const QImage image = Snapshot("rides-sensor-selected");
    EXPECT_EQ(LookFaults(std::string(kRide) + "LiveValues"), std::vector<std::string>{});
    Node& mark = *h.Find(std::string(kRide) + "LiveValues/HeartRate/Selected");
    EXPECT_TRUE(Near(PixelAt(image, mark, 6, 100), theme::kAccent));
}

}  // namespace
}  // namespace nolvi::testing
