#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "backend/LoginManager.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Theme.h"
#include "ride/RideManager.h"
#include "roads/RoadsPageFixture.h"
#include "roads_events/RoadMenuItem.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("roads_page_snapshots");

class RoadsPageSnapshotTest : public RoadsPageTest {
protected:
    // Renders the screen and writes it as name.png under the build folder.
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_ROADS_SNAPSHOT_DIR, name);
    }
    QColor At(const QImage& image, Node& node, float dx, float dy) {
        const Rect r = node.WorldRect();
        return image.pixelColor(int(r.x + dx), int(r.y + dy));
    }
};

TEST_F(RoadsPageSnapshotTest, RoadWithLandmarksAndRaisedPanel) {
    ConnectScreenApp();
    Open("srv-b");
    QImage image = Snapshot("roads-page");
    // The start button is the page's one accent, and nothing covers it.
    EXPECT_TRUE(Near(At(image, page().startButton->GetNode(), 20, 20), theme::kAccent));

    page().DisplayLocationPanel(false);
    h.Advance(0.5);
    image = Snapshot("roads-page-panel");
    ASSERT_FALSE(Rows().empty());
    Node& row = Rows()[0]->GetNode();
    EXPECT_TRUE(row.ActiveInHierarchy());
    EXPECT_LT(row.WorldRect().y + row.WorldRect().h, page().startButton->GetNode().WorldRect().y);
    // Rounded rows; the chosen one carries a rounded accent mark at its left end.
    const Rect r = row.WorldRect();
    EXPECT_FALSE(Near(image.pixelColor(int(r.x + 2), int(r.y + 2)), theme::kSurfaceRaised));
    EXPECT_TRUE(Near(image.pixelColor(int(r.x + 30), int(r.y + r.h / 2)), theme::kSurfaceRaised));
    Node* mark = row.Find("Selected");
    ASSERT_TRUE(mark && mark->ActiveInHierarchy());
    const Rect m = mark->WorldRect();
    EXPECT_LT(m.x, r.x + 20);
    EXPECT_TRUE(Near(image.pixelColor(int(m.x + m.w / 2), int(m.y + m.h / 2)), theme::kAccent));
    EXPECT_FALSE(Near(image.pixelColor(int(m.x + 1), int(m.y + 1)), theme::kAccent));
}

// While the start points load, a spinner turns in the middle of the banner and the start button
// is painted disabled.
TEST_F(RoadsPageSnapshotTest, LoadingRoadShowsTheSpinnerAndADisabledStart) {
    ConnectScreenApp();
    landmarkDelay = 5;
    Open("srv-b");
    const QImage image = Snapshot("roads-page-loading");
    Node& banner = *h.Find("MobileAPP/Pages/5-0/Banner");
    Node& spinner = *banner.Find("Spinner");
    ASSERT_TRUE(spinner.ActiveInHierarchy());
    const Rect b = banner.WorldRect();
    const Rect s = spinner.WorldRect();
    EXPECT_NEAR(s.x + s.w / 2, b.x + b.w / 2, 1);
    EXPECT_GT(s.y, b.y);
    EXPECT_LT(s.y + s.h, b.y + b.h);
    // A glyph, not a box: ink in its middle third, the banner at its corner.
    int ink = 0;
    for (int y = int(s.y); y < int(s.y + s.h); ++y)
        for (int x = int(s.x); x < int(s.x + s.w); ++x)
            ink += Near(image.pixelColor(x, y), theme::kTextDim, 12);
    EXPECT_GT(ink, 500);
    EXPECT_TRUE(Near(image.pixelColor(int(s.x + 2), int(s.y + 2)), theme::kSurface));
    EXPECT_TRUE(
        Near(At(image, page().startButton->GetNode(), 30, 80), theme::kDisabledButton.fill));
}

// The developer test panel after its own login: the started roads as cards, one tapped.
TEST_F(RoadsPageSnapshotTest, TestPanelWithItsRoadList) {
    ConnectScreenApp();
    LoginManager::instance->OnStartPanelClick();
    LoginManager::instance->loginInputField->SetText("rider@example.com");
    h.Press("MobileAPP/TestPanel/MainView/ConnectButton");
    h.Advance(0.5);
    auto& cards = RideManager::instance->roadMenuItemList;
    ASSERT_EQ(cards.size(), 2u);
    cards[1].Get()->OnClick();
    h.Advance(0.1);
    const QImage image = Snapshot("test-panel-roads");
    Node* ride = h.Find("MobileAPP/TestPanel/MainView/RideButton");
    ASSERT_NE(ride, nullptr);
    EXPECT_TRUE(Near(At(image, *ride, 20, 20), theme::kAccent));
}

}  // namespace
}  // namespace nolvi::testing
