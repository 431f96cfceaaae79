#include <QGuiApplication>
#include <QImage>
#include "qtsupport/QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "backend/LoginManager.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/InputField.h"
#include "ride/RideManager.h"
#include "roads_events/RoadMenuItem.h"
#include "platform/ui/Theme.h"
#include "roads/RoadsPageFixture.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("roads_page_snapshots");

bool Near(const QColor& c, const Color& want, int tolerance = 3) {
    return std::abs(c.red() - std::lround(255 * want.r)) <= tolerance &&
           std::abs(c.green() - std::lround(255 * want.g)) <= tolerance &&
           std::abs(c.blue() - std::lround(255 * want.b)) <= tolerance;
}

class RoadsPageSnapshotTest : public RoadsPageTest {
protected:
    // Renders the screen and writes it as name.png under the build folder.
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        QImage image = renderer.Render().copy();
        const std::filesystem::path dir = NOLVI_ROADS_SNAPSHOT_DIR;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(renderer.SavePng((dir / (name + ".png")).string()));
        return image;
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
