/*
 * Renders the open side panel over page 6-0 for a logged-in user, saves it as a PNG and compares
 * the brightness of a few pixels. The user is written straight into LoginManager, then the page is
 * opened, the panel filled and opened, with a pause after each movement so that the picture shows
 * no slide half done.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/ShellTest.h"
#include "app/SidePanel.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Text.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("sidepanel_snapshots");

TEST_F(ShellFixture, SnapshotOfTheOpenSidePanel) {
    auto user = std::make_shared<LoginManager::UserInfo>();
    user->short_name = "Zoë";
    user->country = std::make_shared<APIDef::CountriesData>();
    user->country->code1 = "fr";
    LoginManager::instance->loggedInUserInfo = user;
    LoginManager::instance->isLoggedIn = true;
    Settle();  // the start-up's own page first
    Jump("6-0");
    Settle();
    SidePanel& panel = *pm().sidePanel.Get();
    // Brings the name and country set above into the panel's header.
    panel.SetUserInfo();
    panel.Open();
    Settle();

    QtRenderer renderer(h.app());
    const QImage image = renderer.Render().copy();
    ASSERT_EQ(image.size(), QtRenderer::kCanvasSize);
    const std::filesystem::path dir = NOLVI_SHELL_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "side-panel-open.png").string();
    ASSERT_TRUE(renderer.SavePng(file));

    // The panel's surface on the left, the page shaded on the right, the selected item raised.
    const QColor surface = image.pixelColor(30, 1400);
    const QColor shaded = image.pixelColor(1000, 1400);
    EXPECT_GT(surface.lightness(), shaded.lightness() + 10);
    const Rect events = h.Find("MobileAPP/SidePanel/Panel/Items/Events")->WorldRect();
    const Rect roads = h.Find("MobileAPP/SidePanel/Panel/Items/Roads")->WorldRect();
    // Sampled 10 px in from the item's top right corner; the same spot on Roads gives the
    // unselected shade to compare with.
    const QColor selected = image.pixelColor(int(events.x + events.w - 10), int(events.y + 10));
    const QColor other = image.pixelColor(int(roads.x + roads.w - 10), int(roads.y + 10));
    // The jump to 6-0 is what selected Events; no item was pressed.
    EXPECT_GT(selected.lightness(), other.lightness());
    // The accented letter is upper-cased too, not just the ASCII ones.
    EXPECT_EQ(panel.userLabel->text, "ZOË");
}

}  // namespace
}  // namespace nolvi::testing
