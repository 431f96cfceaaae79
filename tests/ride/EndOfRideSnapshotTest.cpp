/*
 * Takes a ride from the end bar to the summary, saves a picture at each stage and checks what was
 * drawn. SetUp brings the ride to the point where it can be ended. The test then presses the
 * buttons, plays the road server's answer through AnswerStop, and uses Snapshot for pixels and
 * LookFaults for text fit and touch height. The stages share one ride and build on each other, so
 * their order matters: the FTP offer has to be announced before the end is confirmed, and
 * dismissed before the plain summary is pictured.
 */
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

#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/Cat3Manager.h"
#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/RidingFixture.h"

namespace nolvi::testing {
namespace {

// Registered during static initialisation, before any test runs, because Qt's fonts and font
// metrics need a QGuiApplication. Nothing reads the constant, hence maybe_unused.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("end_of_ride_snapshots");

// A ride on "alps" ended by the rider: the end bar, the summary the road server sent with two
// segment times, and the offer of the FTP the Screen App found.
class EndOfRideSnapshotTest : public RidingFixture {
protected:
    // The linked account, the stored upload choice and the HTTP routes come before the first
    // Report, because entering the ride fetches the segments and the road, and the end bar shows
    // the account's state.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RidingFixture::SetUp());
        PageManager::instance->cat3Manager =
            h.app().Root().GetComponentInChildren<Cat3Manager>(true);
        PageManager::instance->cat3Manager->stravaConnected = true;
        settings().SetInt("strava_autouploadactivities", 1);
        h.platform().http().Route(
            "GET", "segment/all",
            TestHttp::Reply{200, Envelope(200, R"({"normal":[{"id":11,"name":"Col de la Croix"},)"
                                               R"({"id":12,"name":"Lacets final sprint"}]})")});
        nlohmann::json road = Road(kRoadUuid, "alps");
        road["label"] = "Col du Galibier";
        road["country"] = {{"code1", "FR"}, {"name", "France"}};
        h.platform().http().Route("GET", "roads/started", Roads({road}));
        // Fixed numbers, so what the pages draw from this source does not depend on a live feed.
        MyRiderValuesSource() = [] {
            return std::optional<RiderValues>(RiderValues{141, 212, 88});
        };
        Report(kRoadUuid, true, "r1");
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        Report(kRoadUuid, true, "r1");
        // The user's own rider has to be in the list: confirming the end sends nothing while the
        // app does not know it.
        std::vector<CoreCommunicator::RiderData> riders(1);
        riders[0].id = std::to_string(kShortId);
        riders[0].m = 0.034;
        RideManager::instance->SetRiderList(riders);
        h.Advance(1);
    }

    QImage Snapshot(const std::string& name) {
        h.StepFrames(3);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_END_SNAPSHOT_DIR, name);
    }

    // Every shown text under root that does not fit its box by the renderer's font metrics, and
    // every control there that is less than a touch high.
    std::vector<std::string> LookFaults(const std::string& root) {
        // Both kinds of fault go into one list, so a comparison with an empty vector prints the
        // offenders when it fails. The root must exist, as the result of Find is dereferenced
        // unchecked.
        std::vector<std::string> out;
        Node& top = *h.Find(root);
        for (const Text* text : top.GetComponentsInChildren<Text>()) {
            if (text->text.empty()) continue;
            if (auto misfit = TextMisfit(*text)) out.push_back(*misfit);
        }
        // Controls that cannot be pressed may be lower. Half a unit is allowed for rounding in the
        // layout.
        for (const Selectable* control : top.GetComponentsInChildren<Selectable>())
            if (control->IsInteractable() &&
                control->GetNode().WorldRect().h < theme::kTouchMin - 0.5f)
                out.push_back(control->GetNode().Path() + " is below a touch");
        return out;
    }

    void AnswerStop() {
        std::shared_ptr<TestWebSocket> road;
        for (const auto& s : h.platform().sockets().WebSockets())
            if (s != gatewaySocket && s->url().find("7100") != std::string::npos) road = s;
        // The ride time is in milliseconds: 5025000 is 5025 s, or 1 h 23 min 45 s, which the test
        // later reads as 01:23:45.
        road->ServerSend(
            R"({"type":"response","timestamp":1,"request":"stop_client","status":200,)"
            R"("payload":{"summary":{"distance":42195,"climbed":1260,"ride_time":5025000,)"
            R"("max_power":812,"avg_power":231.4,"max_speed":16.9,"avg_speed":8.3,)"
            R"("avg_cadence":88.2,"max_cadence":121,"avg_heart_rate":148.6,)"
            R"("max_heart_rate":182,"ifs":0.8567,"tss":102.4}}})",
            true);
        h.Advance(0.05);
    }
};

TEST_F(EndOfRideSnapshotTest, TheEndBarTheSummaryAndTheFtpOffer) {
    h.Press(std::string(kRide) + "RidingArea/Controls/EndRideButton");
    QImage image = Snapshot("end-bar");
    Node& confirm = *h.Find("MobileAPP/Pages/10-0/EndBar/ConfirmButton");
    EXPECT_TRUE(Near(PixelAt(image, confirm, 12, 12), theme::kAccent)) << "the main action";
    EXPECT_TRUE(Near(PixelAt(image, *h.Find("MobileAPP/Pages/10-0/EndBar/CancelButton"), 12, 12),
                     theme::kSecondaryButton.fill));
    EXPECT_EQ(LookFaults("MobileAPP/Pages/10-0/EndBar"), std::vector<std::string>{});

    // The Screen App found a higher FTP during the ride.
    riding().SetUpdatedFTP(287);
    h.Press("MobileAPP/Pages/10-0/EndBar/ConfirmButton");
    h.Advance(1);
    // The segment times arrive before the stop's answer, so the rows are ready when the summary
    // opens. Segment 11 has two times and shows the better one, 700500 ms, as 00:11:40.
    riding().UpdateEndRide({{11, {754000, 700500}}, {12, {83250}}});
    AnswerStop();
    h.Advance(1);
    ASSERT_EQ(PageManager::instance->PageStackManagement->CurrentPage()->Key(), "10-1");
    image = Snapshot("summary-ftp-offer");
    EXPECT_EQ(LookFaults("MobileAPP/CustomPopup"), std::vector<std::string>{});
    h.Press("MobileAPP/CustomPopup/Buttons/Discard");
    h.Advance(0.5);

    image = Snapshot("summary");
    EXPECT_EQ(h.TextOf("MobileAPP/Pages/10-1/Content/Values/Value1/Value"), "01:23:45");
    EXPECT_EQ(LookFaults("MobileAPP/Pages/10-1"), std::vector<std::string>{});
    Node& close = *h.Find("MobileAPP/Pages/10-1/CloseBar/CloseButton");
    EXPECT_TRUE(Near(PixelAt(image, close, 12, 12), theme::kAccent));
    auto* scroll = h.Find("MobileAPP/Pages/10-1")->GetComponent<ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    scroll->SetVerticalNormalizedPosition(0);
    image = Snapshot("summary-segments");
    // y grows downwards, so the lower edge of the rows, y + h, must not pass the top of the close
    // bar once the page is scrolled.
    const Rect row = h.Find("MobileAPP/Pages/10-1/Content/SegmentResults/Rows")->WorldRect();
    EXPECT_LE(row.y + row.h, close.WorldRect().y) << "the close bar leaves the rows free";
    EXPECT_EQ(LookFaults("MobileAPP/Pages/10-1"), std::vector<std::string>{});
}

}  // namespace
}  // namespace nolvi::testing
