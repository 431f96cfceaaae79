/*
 * Draws the event page in several states, saves each picture through SavedSnapshot and checks it
 * for layout faults and for the colours of its main controls. Each test sets the scripted server's
 * answers, opens an event with nodes already in the cache, and takes the picture with Snapshot. At
 * then reads a colour from that picture at the place where the live node lies, so the page must
 * not change between the two calls.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/BannerPng.h"
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <mutex>
#include <string>

#include "backend/RoadNode.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Theme.h"
#include "roads/EventDetailFixture.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/EventsScroll.h"

namespace nolvi::testing {
namespace {

// Kept only for its initialiser, which registers the Qt application before the tests run; hence
// maybe_unused.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("event_detail_snapshots");

class EventDetailSnapshotTest : public EventDetailTest {
protected:
    void SetUp() override {
        EventDetailTest::SetUp();
        // Pictures are answered with a generated PNG of a fixed colour, so the snapshots come out
        // alike on each run.
        h.platform().http().Route("GET", "img/*", [](const HttpRequest&) {
            return TestHttp::Reply(200, BannerPng(QColor(70, 110, 160)));
        });
        h.platform().http().Route("GET", "event.png", [](const HttpRequest&) {
            return TestHttp::Reply(200, BannerPng(QColor(70, 110, 160)));
        });
        // Eight riders join the fixture's Bob, which makes the nine rows the sign-ups test
        // expects.
        for (int i = 0; i < 8; ++i)
            data["subscribers"].push_back(
                Rider("u-" + std::to_string(i), "Rider " + std::to_string(i)));
    }
    void PutNodes(const std::shared_ptr<EventInfo>& info) { PutEventNodes(*info); }
    QImage Snapshot(const std::string& name) {
        // Runs the clock past the delayed list fills, then steps two frames before the page is
        // drawn.
        h.Advance(1.5);
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_EVENT_DETAIL_SNAPSHOT_DIR, name);
    }
    // Texts that do not fit and controls below a touch, on the page.
    std::vector<std::string> Faults() { return LookFaultsUnder(*h.Find("MobileAPP/Pages/6-4")); }
    // Reads one pixel 20 in from the left edge at half height, to meet the control's fill and not
    // its label. Layout units are used as pixels, so the picture must be drawn at the layout's
    // size.
    QColor At(const QImage& image, const std::string& part) {
        const Rect r = h.Find(kDetail + part)->WorldRect();
        return image.pixelColor(int(r.x + 20), int(r.y + r.h / 2));
    }
};

TEST_F(EventDetailSnapshotTest, AnUpcomingRace) {
    auto info = Info(EventRoad());
    PutNodes(info);
    Open(info);
    const QImage image = Snapshot("event-detail-upcoming");
    // The sign-up is the page's main action.
    EXPECT_TRUE(Near(At(image, "SignUpButton"), theme::kAccent));
    EXPECT_EQ(Faults(), std::vector<std::string>());
    // Its sign-ups tab lists the riders, one a row, inside the window.
    Tap("SignUpsButton");
    const QImage signUps = Snapshot("event-detail-sign-ups");
    EXPECT_EQ(events().signedUsersList->Shown().size(), 9u);
    EXPECT_TRUE(Near(At(signUps, "SignUpsButton"), theme::kSurfaceRaised)) << "the chosen tab";
    EXPECT_EQ(Faults(), std::vector<std::string>());
}

// The organiser's own race: cancel beside a join that waits for two more riders.
TEST_F(EventDetailSnapshotTest, TheOrganisersOwnRace) {
    // Nine riders are listed, so a minimum of 12 leaves the three that the join label names.
    me().min_subscribers = 12;
    json road = EventRoad();
    road["organizer_uuid"] = kUuid;
    // A long name puts the banner's text to the test: Faults reports texts that do not fit.
    road["label"] = "A Rather Long Name For The Evening Harbour Criterium";
    auto info = Info(road);
    PutNodes(info);
    Open(info);
    const QImage image = Snapshot("event-detail-organiser");
    // A join that waits looks disabled.
    EXPECT_TRUE(Near(At(image, "JoinControl"), theme::kDisabledButton.fill));
    EXPECT_EQ(h.TextOf(std::string(kDetail) + "JoinControl/JoinButton"),
              "3 more riders\n required to start");
    EXPECT_EQ(Faults(), std::vector<std::string>());
}

TEST_F(EventDetailSnapshotTest, AFinishedRaceWithResults) {
    data["results"] = json::array();
    // Twelve rows, each time 9000 above the one before and the avg_wpk falling with it. Row 4
    // carries the logged-in rider's uuid, so the picture includes the user's own result.
    for (int i = 0; i < 12; ++i)
        data["results"].push_back({{"time", 3725004 + 9000 * i},
                                   {"avg_wpk", 3.4 - 0.05 * i},
                                   {"user",
                                    {{"uuid", i == 4 ? kUuid : "u-" + std::to_string(i)},
                                     {"short_name", "Rider " + std::to_string(i)},
                                     {"country", {{"name", "France"}, {"code1", "fr"}}}}}});
    auto info = Info(EventRoad(), EventInfo::Status::completed);
    PutNodes(info);
    Open(info);
    Tap("ResultsButton");
    const QImage image = Snapshot("event-detail-finished");
    EXPECT_TRUE(Near(At(image, "ResultsButton"), theme::kSurfaceRaised)) << "the chosen tab";
    EXPECT_EQ(Faults(), std::vector<std::string>());
}

TEST_F(EventDetailSnapshotTest, AGroupRideWithAWorkout) {
    me().ftp = 250;
    events().currentEventTypeSelected = 3;
    // Being signed up with a server running enables the join, which then takes the accent colour
    // checked below. Without the server uuid it would look disabled.
    status["signed_up"] = true;
    status["server_uuid"] = "srv-event-9";
    json road = EventRoad(3);
    road["label"] = "Sunday Coffee Ride";
    // The workouts route gives the fixture's workout for whatever id is asked, so this only has to
    // be a number.
    road["workout_id"] = "5";
    auto info = Info(road);
    PutNodes(info);
    Open(info);
    const QImage image = Snapshot("event-detail-group-ride-workout");
    EXPECT_TRUE(h.IsShown(std::string(kDetail) + "DetailsWindow/Workout"));
    EXPECT_TRUE(Near(At(image, "JoinControl"), theme::kAccent));
    EXPECT_EQ(Faults(), std::vector<std::string>());
}

}  // namespace
}  // namespace nolvi::testing
