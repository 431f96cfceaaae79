#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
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
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/RidingFixture.h"
#include "sensors/RegistryFixture.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("riding_page_snapshots");

// The riding page with real rows in its sensor lists: a strap on the phone's radio, and the
// Screen App's trainer and heart-rate monitor.
class RidingPageSnapshotTest : public RidingFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RidingFixture::SetUp());
        radio.Add(FakeRadio::Strap("AA:00:00:00:00:01"));
        PageManager::instance->JumpToPage("10", "0");
        h.Advance(1);
        sensors().ScanAndConnect();
        sensors().ReceveicedAntSensor({"Neo 2T", "trainer", 21, true});
        sensors().ReceveicedAntSensor({"Garmin HRM", "hr", 12, true});
        h.Advance(1);
        for (SensorMenuItem* row : sensors().Rows())
            if (row->screenSensor) {
                row->TouchConnect();
                h.Advance(0.5);
            }
    }
    void TearDown() override {
        RidingFixture::TearDown();
        MyRiderValuesSource() = nullptr;
    }

    // Renders the screen and writes it as name.png under the build folder.
    QImage Snapshot(const std::string& name) {
        h.StepFrames(3);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_RIDING_SNAPSHOT_DIR, name);
    }
    void ScrollTo(float normalized) {
        riding().pageScroll.Get()->SetVerticalNormalizedPosition(normalized);
        h.StepFrames(3);
    }

    // Every shown text of the page that does not fit its box, by the renderer's font metrics
    // (the renderer wraps at word breaks inside the box).
    std::vector<std::string> TextsOutsideTheirBoxes() {
        std::vector<std::string> out;
        Node& page = *h.Find("MobileAPP/Pages/10-0");
        for (const Text* text : page.GetComponentsInChildren<Text>()) {
            if (text->text.empty()) continue;
            if (auto misfit = TextMisfit(*text)) out.push_back(*misfit);
        }
        return out;
    }

    FakeRadio radio{h.platform().ble()};
};

// Before a ride: the figures on the first screen, no word of loading, the placeholder painted
// disabled; below it the sensor lists with a connected and a listed sensor.
TEST_F(RidingPageSnapshotTest, BeforeARide) {
    QImage image = Snapshot("riding-idle");
    Node& placeholder = *riding().placeholderButton.lock();
    EXPECT_TRUE(Near(PixelAt(image, placeholder, 12, 12), theme::kDisabledButton.fill));
    EXPECT_EQ(TextsOutsideTheirBoxes(), std::vector<std::string>{});

    ScrollTo(0);
    image = Snapshot("riding-idle-sensors");
    // The page's title scrolled away with the ride, under the top bar.
    const Rect title = h.Find(std::string(kRide) + "Title")->WorldRect();
    EXPECT_LE(title.y + title.h, theme::kTopBarHeight);
    SensorMenuItem* strap = nullptr;
    for (SensorMenuItem* row : sensors().Rows())
        if (!row->screenSensor) strap = row;
    ASSERT_NE(strap, nullptr);
    Node& button = *strap->GetNode().Find("ConnectButton");
    const Rect shown = button.WorldRect();
    EXPECT_GE(shown.y, theme::kTopBarHeight);
    EXPECT_LE(shown.y + shown.h, Engine::kCanvasHeight) << "the list is on screen";
    EXPECT_TRUE(Near(PixelAt(image, button, 8, 8), theme::kRowButton.fill));
    EXPECT_EQ(TextsOutsideTheirBoxes(), std::vector<std::string>{});
}

// In a ride: the road's name and status, the live figures and slope, the ride's buttons; the
// page is back on its first screen whatever was shown before.
TEST_F(RidingPageSnapshotTest, InARide) {
    ScrollTo(0);  // the rider looked at the sensors last
    MyRiderValuesSource() = [] { return std::optional<RiderValues>(RiderValues{141, 212, 88}); };
    h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "alps")}));
    Report(kRoadUuid, true, "r1");
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    std::vector<CoreCommunicator::RiderData> riders(1);
    riders[0].id = std::to_string(kShortId);
    riders[0].m = 0.034;
    RideManager::instance->SetRiderList(riders);
    const QImage image = Snapshot("riding-ride");
    EXPECT_EQ(riding().pageScroll.Get()->VerticalNormalizedPosition(), 1.f);
    EXPECT_EQ(Label("Power"), "212");
    EXPECT_EQ(Label("Slope"), "3% ");
    Node* end = h.Find(std::string(kRide) + "RidingArea/Controls/EndRideButton");
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(Near(PixelAt(image, *end, 12, 12), theme::kAccent));
    EXPECT_EQ(TextsOutsideTheirBoxes(), std::vector<std::string>{});
}

}  // namespace
}  // namespace nolvi::testing
