#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/QtRenderer.h"
#include "platform/ui/Image.h"
#include "roads/EventListsFixture.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/EventsScroll.h"

namespace nolvi::testing {
namespace {

using OptimizedScrollViews::ActivityBrowser::ActivityScroll;
using OptimizedScrollViews::Events::EventsScroll;
using OptimizedScrollViews::Events::SignedUsersScroll;
using OptimizedScrollViews::Results::ResultsScroll;

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("event_lists_snapshots");

// A banner: sky over a hill.
std::string BannerPng(const QColor& sky) {
    QImage image(320, 160, QImage::Format_RGB32);
    image.fill(sky);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 110, 60));
    p.drawEllipse(QRectF(-40, 90, 400, 160));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Each list filled with realistic rows on the page background, painted by the Qt renderer.
class EventListsSnapshotTest : public EventListsTest {
protected:
    void SetUp() override {
        EventListsTest::SetUp();
        ASSERT_TRUE(h.platform().clock().SetTimeZone("Europe/Berlin"));
        host_->SetTopLeftRect({40, 180, 1000, 1560});
        auto& fill = host_->AddComponent<Image>();
        fill.color = theme::kBackground;
        http().Route("GET", "banners/*", [](const HttpRequest& r) {
            return TestHttp::Reply(
                200, BannerPng(r.url.find("b.png") != std::string::npos ? QColor(110, 160, 220)
                                                                        : QColor(200, 170, 90)));
        });
    }
    std::shared_ptr<APIDef::RoadInfo> Named(std::shared_ptr<APIDef::RoadInfo> road,
                                            const std::string& banner) {
        road->banner_url = "https://img.nolvi.test/banners/" + banner + ".png";
        return road;
    }
    QImage Snapshot(const std::string& name) {
        h.Advance(1.5);
        const auto faults = LookFaultsUnder(Host());
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_EVENT_LISTS_SNAPSHOT_DIR, name);
    }
};

TEST_F(EventListsSnapshotTest, TheActivityListsRows) {
    riders["srv-harbour"] = 12;
    auto& roads = ActivityScroll::Make(*host_->AddChild("Roads"));
    roads.GetNode().Parent()->SetTopLeftRect({0, 0, 1000, 600});
    auto road = Named(Road("srv-harbour", "HARBOUR LOOP"), "a");
    auto col = Named(Road("srv-col", "COL DU VENT"), "b");
    col->country->name = "Switzerland";
    col->country->code1 = "ch";
    col->gotUser = true;
    col->users = "1";
    h.StepFrames(1);
    roads.Setup({RoadRow(road), RoadRow(col)}, 0);

    auto& events = ActivityScroll::Make(*host_->AddChild("Events"));
    events.GetNode().Parent()->SetTopLeftRect({0, 620, 1000, 600});
    auto race = Named(Event(7, "Tuesday Crit", 5400), "b");
    race->laps = 3;
    race->gotUser = true;
    race->users = "23";
    auto challenge = Named(Event(8, "Everest Challenge", 86400 * 3), "a");
    challenge->event_type = "challenge";
    challenge->type = 3;
    challenge->gotUser = true;
    challenge->users = "1";
    h.StepFrames(1);
    events.Setup({EventRow(race), EventRow(challenge)}, 1);

    auto& plans = ActivityScroll::Make(*host_->AddChild("Workouts"));
    plans.GetNode().Parent()->SetTopLeftRect({0, 1240, 1000, 300});
    auto w = Workout(12, "Sweet Spot 3x12", 5400, 1);
    w->ifs = 0.88f;
    w->tss = 74;
    h.StepFrames(1);
    plans.Setup({WorkoutRow(w)}, 2);
    Snapshot("activity-list");
}

TEST_F(EventListsSnapshotTest, TheEventsListsRowsAndAFeaturedTile) {
    NodePtr tiles = host_->AddChild("Tiles");
    tiles->SetTopLeftRect({60, 0, 880, 440});
    auto& tile = FeaturedMenuItem::Make(*tiles);
    tile.GetNode().SetTopLeftRect({0, 0, 880, 440});
    NodePtr area = host_->AddChild("List");
    area->SetTopLeftRect({0, 460, 1000, 1100});
    auto& list = EventsScroll::Make(*area);
    h.StepFrames(1);
    auto feat = Named(Event(1, "Alpine Gran Fondo", 3 * 86400), "a");
    tile.Set(EventRow(feat, 0));
    auto tt = Named(Event(2, "Harbour Time Trial", 3725), "b");
    tt->params_preset = 1;
    auto ride = Named(Event(3, "Sunday Group Ride with Intervals", 7200), "a");
    ride->type = 3;
    ride->workout_id = "55";
    ride->organizer = "Nolvi Club Zürich";
    ride->organizer_country->code1 = "ch";
    workouts["workouts/55"] = WorkoutJson(55, "Tempo", 3600, 0.8f, 50);
    auto over = Named(Event(4, "Night Elimination", -7200), "b");
    over->params_preset = 2;
    auto overRow = EventRow(over, 0);
    overRow->status = EventInfo::Status::completed;
    list.Setup({EventRow(tt, 0), EventRow(ride, 0), overRow});
    Snapshot("events-list");
}

TEST_F(EventListsSnapshotTest, ResultsAndSignUps) {
    NodePtr top = host_->AddChild("Results");
    top->SetTopLeftRect({0, 0, 1000, 760});
    NodePtr bottom = host_->AddChild("SignUps");
    bottom->SetTopLeftRect({0, 800, 1000, 760});
    auto& results = ResultsScroll::Make(*top);
    auto& signups = SignedUsersScroll::Make(*bottom);
    h.StepFrames(1);
    std::vector<std::shared_ptr<APIDef::EventResult>> field;
    const char* names[] = {"K. Lindqvist", "M. Rossi", "A. Rider",  "J. Dubois",
                           "S. Nakamura",  "P. Novak", "L. Schmidt"};
    const char* countries[] = {"se", "it", "de", "fr", "jp", "cz", "at"};
    for (int i = 0; i < 7; ++i) {
        auto r = std::make_shared<APIDef::EventResult>();
        r->time = 3725004 + i * 13457;
        r->avg_wpk = 4.6f - 0.2f * float(i);
        r->user = std::make_shared<APIDef::EventResult::EventUserInfo>();
        r->user->uuid = i == 2 ? kUuid : "r" + std::to_string(i);
        r->user->short_name = names[i];
        r->user->country = std::make_shared<APIDef::CountriesData>();
        r->user->country->code1 = countries[i];
        field.push_back(r);
    }
    results.Setup(field, 0);
    std::vector<std::shared_ptr<LoginManager::UserInfo>> riders;
    for (int i = 0; i < 5; ++i) {
        auto u = std::make_shared<LoginManager::UserInfo>();
        u->uuid = i == 0 ? kUuid : "s" + std::to_string(i);
        u->short_name = names[6 - i];
        u->country = std::make_shared<APIDef::CountriesData>();
        u->country->code1 = countries[6 - i];
        riders.push_back(u);
    }
    signups.Setup(riders);
    Snapshot("results-and-signups");
}

}  // namespace
}  // namespace nolvi::testing
