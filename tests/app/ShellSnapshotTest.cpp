/*
 * Renders a custom popup over page 2-0 with the Qt renderer, saves the picture as a PNG and
 * samples single pixels of the same rendering. The sample points come from the nodes' world
 * rectangles where possible, so they move with the layout. A Qt application has to exist before
 * anything is drawn, which the registration at namespace scope arranges.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/ShellTest.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Theme.h"

namespace nolvi::testing {
namespace {

// Exists for its initializer, which runs before the tests do; the value itself is not read.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("shell_snapshots");

TEST_F(ShellFixture, SnapshotOfAPopupOverAPage) {
    Jump("2-0");
    pm().ShowCustomPopup("Leave the ride?", "Your progress is saved.",
                         {PageManager::CustomPopupButton("Stay", std::function<void()>(), true),
                          PageManager::CustomPopupButton("Leave", std::function<void()>(), true)});
    h.StepFrames(2);

    QtRenderer renderer(h.app());
    // A deep copy, so the later SavePng cannot change the pixels checked below.
    const QImage image = renderer.Render().copy();
    ASSERT_EQ(image.size(), QtRenderer::kCanvasSize);
    const std::filesystem::path dir = NOLVI_SHELL_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "popup-over-page.png").string();
    ASSERT_TRUE(renderer.SavePng(file));
    // A null image would mean that the file is missing or cannot be decoded.
    EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());

    // Inside the box: the popup surface, standing out from the page dimmed around it; a
    // button: the accent colour.
    const Rect boxRect = h.Find("MobileAPP/CustomPopup/Box")->WorldRect();
    const QColor box = image.pixelColor(int(boxRect.x + 10), int(boxRect.y + boxRect.h / 2));
    // Theme colours are fractions from 0 to 1, scaled here to 0 to 255; the tolerance of 2 absorbs
    // rounding.
    EXPECT_NEAR(box.red(), std::lround(255 * theme::kPopup.box.r), 2);
    EXPECT_NEAR(box.green(), std::lround(255 * theme::kPopup.box.g), 2);
    EXPECT_NEAR(box.blue(), std::lround(255 * theme::kPopup.box.b), 2);
    const QColor dimmed = image.pixelColor(40, 1800);
    EXPECT_LT(dimmed.lightness(), 25);
    EXPECT_GT(dimmed.lightness(), 0);  // the page shows through the dim
    EXPECT_GT(box.lightness(), dimmed.lightness() + 20);
    const Rect stay = h.Find("MobileAPP/CustomPopup/Buttons/Stay")->WorldRect();
    const QColor button =
        image.pixelColor(static_cast<int>(stay.x + 8), static_cast<int>(stay.y + 8));
    EXPECT_GT(button.red(), 180);
    EXPECT_LT(button.blue(), 80);
}

}  // namespace
}  // namespace nolvi::testing
