/*
 * Paints the activity, events, results and sign-up lists and a featured tile to saved images, and
 * checks single rows for a usable layout. A test places a list under the shared host, lets a frame
 * pass, hands it records built with the fixture's helpers and moves the test's time on before it
 * looks at the outcome. Three tests end in Snapshot, which checks the whole host for look faults
 * and then paints it. The last test walks finished rows with ExpectARowARiderCanUse instead, which
 * relies on GroundOf to know what a text is read against.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/BannerPng.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>
#include "qtsupport/ColourMatch.h"

#include "platform/qt/QtRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Theme.h"
#include "roads/EventListsFixture.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/EventsScroll.h"

namespace nolvi::testing {
namespace {

using OptimizedScrollViews::ActivityBrowser::ActivityScroll;
using OptimizedScrollViews::Events::EventsScroll;
using OptimizedScrollViews::Events::SignedUsersScroll;
using OptimizedScrollViews::Results::ResultsScroll;

// The initialiser does the work: it makes the registration call during static initialisation.
// Nothing reads the flag itself, hence maybe_unused.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("event_lists_snapshots");

// The fill a text is read on: the nearest opaque image at or above it, or a row's "bg" behind it.
Color GroundOf(const Node& node) {
    // The climb stops at the first hit, so the closest fill wins over the page. A row keeps its
    // fill in a "bg" child beside the panel with the texts, not above them: from Panel/Panel/name
    // the climb has to reach the row before it finds that fill.
    for (const Node* n = &node; n; n = n->Parent()) {
        // An alpha of 0.5 or less counts as see-through and the search goes on, so a faint tint is
        // not taken for the ground.
        if (const Image* img = n->GetComponent<Image>(); img && img->color.a > 0.5f)
            return img->color;
        if (const Node* bg = n->Find("bg"))
            if (const Image* img = bg->GetComponent<Image>(); img && img->color.a > 0.5f)
                return img->color;
    }
    // With no fill up to the root, the text is judged against the page colour.
    return theme::kBackground;
}

// The parts of a made row as a rider meets them: inside the row, texts apart from each other
// and fitting, and only the row itself (and a delete button) taking a touch.
void ExpectARowARiderCanUse(Node& row, const std::string& what) {
    SCOPED_TRACE(what);
    const Rect r = row.WorldRect();
    std::vector<const Text*> texts;
    std::vector<std::string> touchables;
    // The stack walks the whole subtree, so parts nested in panels are measured against the row
    // too, not only its direct children.
    std::vector<Node*> stack{&row};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // A hidden part is left out together with what is below it. The children are queued before
        // the row itself is skipped; the other way round the walk would end at once.
        for (const NodePtr& c : n->Children())
            if (c->ActiveInHierarchy()) stack.push_back(c.get());
        if (n == &row) continue;
        const Rect b = n->WorldRect();
        // Half a unit of slack on each edge absorbs rounding in the layout: in a row from x 0 to
        // 1000 a part may end at 1000.5 but not at 1001.
        EXPECT_TRUE(b.x >= r.x - 0.5f && b.y >= r.y - 0.5f && b.x + b.w <= r.x + r.w + 0.5f &&
                    b.y + b.h <= r.y + r.h + 0.5f)
            << n->Path() << " leaves its row: " << b.x << "," << b.y << " " << b.w << "x" << b.h
            << " in " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        // Empty texts draw nothing, so they may share space with others and need no contrast.
        if (const Text* t = n->GetComponent<Text>(); t && !t->text.empty()) texts.push_back(t);
        for (const auto& comp : n->Components())
            if (const auto* g = dynamic_cast<const Graphic*>(comp.get()); g && g->raycastTarget)
                touchables.push_back(n->Name());
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const Rect a = texts[i]->GetNode().WorldRect(), b = texts[j]->GetNode().WorldRect();
            // Two boxes are apart when one ends before the other begins on at least one axis. A
            // text from x 0 to 100 and one starting at 99.6 pass, as 100 <= 100.1; with a start at
            // 99 they pass only if they are apart vertically.
            const bool apart = a.x + a.w <= b.x + 0.5f || b.x + b.w <= a.x + 0.5f ||
                               a.y + a.h <= b.y + 0.5f || b.y + b.h <= a.y + 0.5f;
            EXPECT_TRUE(apart) << texts[i]->GetNode().Path() << " overlaps "
                               << texts[j]->GetNode().Path();
        }
    // Another touch target inside the row could take the tap meant for the row. The row was
    // skipped in the walk, so its own graphic is not in this list.
    for (const std::string& name : touchables) EXPECT_EQ(name, "DeleteBtn");
    // Large enough to read at 3:1 (the results' own dimmed colours sit just below 4.5:1).
    for (const Text* t : texts)
        EXPECT_GE(Contrast(t->color, GroundOf(t->GetNode())), 3.0) << t->GetNode().Path();
    const auto faults = LookFaultsUnder(row);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Each list filled with realistic rows on the page background, painted by the Qt renderer.
class EventListsSnapshotTest : public EventListsTest {
protected:
    // The base set-up has to come first, because it provides the harness and the host used here.
    void SetUp() override {
        EventListsTest::SetUp();
        // A fixed zone keeps the printed start dates independent of the machine's own zone.
        ASSERT_TRUE(h.platform().clock().SetTimeZone("Europe/Berlin"));
        host_->SetTopLeftRect({40, 180, 1000, 1560});
        auto& fill = host_->AddComponent<Image>();
        fill.color = theme::kBackground;
        // Banners are answered here, so the pictures need no network. The file name picks the
        // colour: a URL containing b.png gets the blue one, any other, such as a.png, the sand
        // one.
        http().Route("GET", "banners/*", [](const HttpRequest& r) {
            return TestHttp::Reply(
                200, BannerPng(r.url.find("b.png") != std::string::npos ? QColor(110, 160, 220)
                                                                        : QColor(200, 170, 90)));
        });
    }
    // Changes the record it is given and returns the same pointer, so a call can wrap Road or
    // Event in place.
    std::shared_ptr<APIDef::RoadInfo> Named(std::shared_ptr<APIDef::RoadInfo> road,
                                            const std::string& banner) {
        road->banner_url = "https://img.nolvi.test/banners/" + banner + ".png";
        return road;
    }
    QImage Snapshot(const std::string& name) {
        // This gives banner and workout replies time to arrive before the lists are judged and
        // painted.
        h.Advance(1.5);
        const auto faults = LookFaultsUnder(Host());
        // EXPECT rather than ASSERT lets the test go on after a fault, so the picture is still
        // saved and can be looked at.
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_EVENT_LISTS_SNAPSHOT_DIR, name);
    }
};

// Setup's second argument is the activity kind: 0 for roads, 1 for events, 2 for workouts. The
// three lists take 600 + 20 + 600 + 20 + 300 = 1540 of the host's 1560 units, so they fit in one
// picture.
TEST_F(EventListsSnapshotTest, TheActivityListsRows) {
    // The key has to match the server id passed to Road below.
    riders["srv-harbour"] = 12;
    auto& roads = ActivityScroll::Make(*host_->AddChild("Roads"));
    roads.GetNode().Parent()->SetTopLeftRect({0, 0, 1000, 600});
    auto road = Named(Road("srv-harbour", "HARBOUR LOOP"), "a");
    auto col = Named(Road("srv-col", "COL DU VENT"), "b");
    col->country->name = "Switzerland";
    col->country->code1 = "ch";
    col->gotUser = true;
    col->users = "1";
    // As in the other tests here, a frame passes between Make and Setup, so the list has run once
    // before it gets its rows.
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
    // The key is the path that workout_id 55 leads to. The entry is in place before Setup, since
    // setting up the list is what asks for the workout.
    workouts["workouts/55"] = WorkoutJson(55, "Tempo", 3600, 0.8f, 50);
    // The start lies two hours back, but only the completed status set below makes the row a
    // finished one; a past start alone reads as in progress.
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
        // The first time is 01:02:05.004 and each rider comes 13.457 s after the one before, so
        // the seventh has 01:03:25.746.
        r->time = 3725004 + i * 13457;
        r->avg_wpk = 4.6f - 0.2f * float(i);
        r->user = std::make_shared<APIDef::EventResult::EventUserInfo>();
        // The third rider carries the test user's id, which gives the picture one highlighted row
        // among plain ones.
        r->user->uuid = i == 2 ? kUuid : "r" + std::to_string(i);
        r->user->short_name = names[i];
        r->user->country = std::make_shared<APIDef::CountriesData>();
        r->user->country->code1 = countries[i];
        field.push_back(r);
    }
    results.Setup(field, 0);
    // This local hides the fixture's map of the same name, which the first test fills.
    std::vector<std::shared_ptr<LoginManager::UserInfo>> riders;
    for (int i = 0; i < 5; ++i) {
        auto u = std::make_shared<LoginManager::UserInfo>();
        u->uuid = i == 0 ? kUuid : "s" + std::to_string(i);
        // Names and countries are read from the end with the same index, so they still belong
        // together: the list runs from L. Schmidt to A. Rider, and the first entry is the test
        // user.
        u->short_name = names[6 - i];
        u->country = std::make_shared<APIDef::CountriesData>();
        u->country->code1 = countries[6 - i];
        riders.push_back(u);
    }
    signups.Setup(riders);
    Snapshot("results-and-signups");
}

// Every row kind, made from its template with long but real texts, stays usable; the templates
// themselves stay hidden.
TEST_F(EventListsSnapshotTest, EveryRowKindKeepsItsPartsUsable) {
    NodePtr a = host_->AddChild("A");
    a->SetTopLeftRect({0, 0, 1000, 1000});
    auto& activity = ActivityScroll::Make(*a);
    h.StepFrames(1);
    auto road = Named(Road("srv-1", "BERGSTRASSE NACH OBERSTDORF"), "a");
    road->country->name = "United Kingdom";
    road->gotUser = true;
    road->users = "188";
    road->laps = 12;
    road->length = 98765;
    road->elevation = 1234;
    auto event = Named(Event(3, "WEDNESDAY WORLD TOUR", 86400 * 40), "b");
    event->type = 3;
    event->gotUser = true;
    event->users = "199";
    auto w = Workout(5, "Over-unders 5x8 min", 200000, 1);
    w->ifs = 1.4f;
    w->tss = 388;
    activity.Setup({RoadRow(road)}, 0);
    h.StepFrames(1);
    ExpectARowARiderCanUse(*activity.GetNode().Find("Content/Row0"), "road row");
    // The same list is set up again with another kind, so Row0 has to be looked up anew after each
    // Setup; a pointer kept from before may no longer be valid.
    activity.Setup({EventRow(event)}, 1);
    h.Advance(1.1);
    ExpectARowARiderCanUse(*activity.GetNode().Find("Content/Row0"), "event row");
    auto planned = Workout(6, "Threshold ladder", 3600, 3);
    planned->ifs = 0.9f;
    activity.Setup({WorkoutRow(w), WorkoutRow(planned)}, 2);
    h.StepFrames(1);
    ExpectARowARiderCanUse(*activity.GetNode().Find("Content/Row0"), "workout row");
    ExpectARowARiderCanUse(*activity.GetNode().Find("Content/Row1"), "planned workout row");
    // Rows are made from these nodes, so one left active would show up beside the real rows.
    for (const NodeRef& t : {activity.parameters.roadPrefab, activity.parameters.eventPrefab,
                             activity.parameters.workoutPrefab})
        EXPECT_FALSE(t.lock()->ActiveSelf());
    // Switched off because the next list is laid over the same area.
    a->SetActive(false);

    NodePtr b = host_->AddChild("B");
    b->SetTopLeftRect({0, 0, 1000, 1000});
    auto& events = EventsScroll::Make(*b);
    h.StepFrames(1);
    auto ride = Named(Event(4, "Sunday Group Ride with Intervals", 86400 * 2), "a");
    ride->workout_id = "55";
    ride->params_preset = 2;
    ride->organizer = "Nolvi Club Zürich Oberland";
    workouts["workouts/55"] = WorkoutJson(55, "Tempo", 3600, 0.8f, 50);
    auto tt = Named(Event(5, "Harbour Time Trial", 3 * 3600), "b");
    tt->params_preset = 1;
    events.Setup({EventRow(ride, 0), EventRow(tt, 0)});
    // The wait gives the workout's reply time to arrive, so that the row is checked with its graph
    // filled.
    h.Advance(0.5);
    ExpectARowARiderCanUse(*events.RowFor(0), "events workout row");
    ExpectARowARiderCanUse(*events.RowFor(1), "events row");
    EXPECT_FALSE(events.parameters.simplePrefab.lock()->ActiveSelf());
    EXPECT_FALSE(events.parameters.workoutPrefab.lock()->ActiveSelf());
    b->SetActive(false);

    NodePtr c = host_->AddChild("C");
    c->SetTopLeftRect({0, 0, 1000, 600});
    auto& results = ResultsScroll::Make(*c);
    h.StepFrames(1);
    auto r = std::make_shared<APIDef::EventResult>();
    // This is 23:59:59.999, the last value before the display drops a full day and starts again at
    // zero.
    r->time = 86399999;
    r->avg_wpk = 12.3f;
    r->user = std::make_shared<APIDef::EventResult::EventUserInfo>();
    r->user->short_name = "M. Rossi-Bianchi";
    // All 120 entries share one result, which is enough because a row takes its place from its
    // index: index 110 shows 111, a place with three digits.
    results.Setup(std::vector<std::shared_ptr<APIDef::EventResult>>(120, r), 0);
    // A recycling list has nodes only for rows around its view, so the row must be scrolled to
    // before RowFor can give it.
    results.List()->ScrollToIndex(110);
    h.StepFrames(1);
    ExpectARowARiderCanUse(*results.List()->RowFor(110), "result row");
    NodePtr d = host_->AddChild("D");
    d->SetTopLeftRect({0, 700, 1000, 600});
    auto& signups = SignedUsersScroll::Make(*d);
    h.StepFrames(1);
    auto u = std::make_shared<LoginManager::UserInfo>();
    u->uuid = "x";
    u->short_name = "Alexandra Konstantinou";
    signups.Setup({u});
    h.StepFrames(1);
    ExpectARowARiderCanUse(*signups.List()->RowFor(0), "sign-up row");

    NodePtr e = host_->AddChild("E");
    // The tile ends at 1740, below the host's 1560, which has no effect here: its parts are
    // measured against the tile itself.
    e->SetTopLeftRect({60, 1300, 880, 440});
    auto& tile = FeaturedMenuItem::Make(*e);
    tile.GetNode().SetTopLeftRect({0, 0, 880, 440});
    tile.Set(EventRow(Named(Event(6, "Alpine Gran Fondo del Monte Grappa", 86400), "a"), 0));
    h.StepFrames(1);
    ExpectARowARiderCanUse(tile.GetNode(), "featured tile");
}

}  // namespace
}  // namespace nolvi::testing
