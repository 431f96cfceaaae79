/*
 * Draws the dashboard, the riders page and one rider's page with the Qt renderer, saves a picture
 * of each, and checks the layout on the nodes' world rectangles. A single test walks the three
 * pages in order, since later steps use earlier state: the rider opened last is taken from the
 * list shown on the riders page. The fixture's feed, riders and rides are filled before the call
 * that shows them. Snapshot steps the frames and draws, then ExpectFits examines the page that is
 * still open.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "home/FriendActivitiesScroll.h"
#include "home/HomeFixture.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi::testing {
namespace {

// The initialiser runs for its side effect before main, so the application is registered by the
// time tests start. Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("home_snapshots");

// Names longer than a row: each stays on its one line.
json ManyRiders(int n) {
    // Starting from an explicit array keeps the result an empty list for n = 0; a default json
    // would be null.
    json list = json::array();
    for (int i = 0; i < n; ++i) {
        json rider = Rider(i);
        rider["name"] = rider["name"].get<std::string>() + " Wolkenstein-Rodenegg-Trostburg";
        list.push_back(rider);
    }
    return list;
}

class HomeSnapshotTest : public HomeTest {
protected:
    // Draws the whole app, not one page, so the page wanted must already be open. The two frames
    // let changes made just before the call reach the nodes first.
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_HOME_SNAPSHOT_DIR, name);
    }
    // Every text and picture shown lies on the screen, and fits its box.
    void ExpectFits(const std::string& path) {
        Node* node = h.Find(path);
        // A missing node ends only this helper, not the calling test, which goes on to its next
        // check.
        ASSERT_NE(node, nullptr) << path;
        for (const std::string& fault : LookFaultsUnder(*node, MeasuredTexts::Wrapping))
            ADD_FAILURE() << fault;
        // A one-line text is cut with an ellipsis to its box's width: its line fits the height.
        QtRenderer renderer(h.app());
        for (const Text* text : node->GetComponentsInChildren<Text>()) {
            // Wrapped texts may take several lines, so they are left to the check above. Empty or
            // hidden ones draw nothing to measure.
            if (text->wrap || text->text.empty() || !text->GetNode().ActiveInHierarchy()) continue;
            const Rect r = text->GetNode().WorldRect();
            // The renderer measures the line inside the text's own box. With a box at y 100 and
            // height 40, the line may reach from 99.5 to 140.5.
            const QRectF laid = renderer.TextBounds(*text, QRectF(r.x, r.y, r.w, r.h));
            EXPECT_GE(laid.top(), r.y - 0.5f) << text->GetNode().Path();
            EXPECT_LE(laid.bottom(), r.y + r.h + 0.5f) << text->GetNode().Path();
        }
        ExpectOnScreen(*node);
    }
    // Walks the tree downwards and stops at a hidden node, because its children are hidden with
    // it. Only the left and right edges are tested against the 1080 wide screen, so list rows
    // below the lower edge pass. A picture at x 100 with width 1000 ends at 1100 and fails.
    void ExpectOnScreen(Node& node) {
        if (!node.ActiveInHierarchy()) return;
        if (node.GetComponent<Text>() || node.GetComponent<Image>()) {
            const Rect r = node.WorldRect();
            EXPECT_GE(r.x, -0.5f) << node.Name();
            EXPECT_LE(r.x + r.w, 1080.5f) << node.Name();
        }
        for (const auto& child : node.Children()) ExpectOnScreen(*child);
    }
    bool BackShown() {
        // The panel holds the button weakly; if it is gone, lock gives null and the button counts
        // as not shown.
        auto back = PageManager::instance->sidePanel->backButton.lock();
        return back && back->ActiveInHierarchy();
    }
};

// The dashboard with its feed, the riders page and a rider's page, each fitting its texts and
// touch targets.
TEST_F(HomeSnapshotTest, TheDashboardTheRidersAndARider) {
    feed = json::array({FeedItem(4, "MARTA", "es"), FeedItem(3, "JONAS", "de"),
                        FeedItem(2, "ALEX", "fr"), FeedItem(1, "KAI", "no")});
    // A line longer than the feed's width stays on its one line.
    feed[1]["text"] =
        "rode 42 km on the Harbour Loop, past the Old Lighthouse and the Northern Cliffs, then "
        "up the long climb to the radio mast above the bay and back down to the harbour again";
    // The feed was replaced after the dashboard opened, so a full load is needed; the periodic
    // refresh adds at most the newest line.
    home().setupCommunityActivities();
    h.Advance(0.5);
    riders = ManyRiders(45);
    home().GetOnlineRidersNumber();
    h.Advance(0.2);
    Snapshot("home-dashboard");
    ExpectFits(kHome);
    EXPECT_FALSE(h.IsShown(std::string(kHome) + "/Title")) << "the banner stands there";
    EXPECT_FALSE(BackShown());
    // The feed sits under the entries, and the browser under the feed.
    const Rect feedRect = h.Find(std::string(kHome) + "/Feed")->WorldRect();
    const Rect entry = h.Find(std::string(kHome) + "/RidersEntry")->WorldRect();
    const Rect browserRect = h.Find(std::string(kHome) + "/Browser")->WorldRect();
    // World y grows downwards, so a larger y means lower on the page.
    EXPECT_GT(feedRect.y, entry.y + entry.h);
    EXPECT_LE(feedRect.y + feedRect.h, browserRect.y);
    // The banner, the entries and the feed line up on the page's margins.
    const Rect banner = h.Find(std::string(kHome) + "/MainImage")->WorldRect();
    EXPECT_NEAR(banner.x, theme::kMargin, 0.5);
    EXPECT_NEAR(feedRect.x, theme::kMargin, 0.5);
    EXPECT_NEAR(entry.x, theme::kMargin, 0.5);
    const Rect started = h.Find(std::string(kHome) + "/GettingStartedEntry")->WorldRect();
    // The left column is checked by its left edge and this entry by its right edge, which together
    // fix both margins.
    EXPECT_NEAR(started.x + started.w, 1080 - theme::kMargin, 0.5);
    EXPECT_NEAR(h.Find(std::string(kHome) + "/FeedTitle")->WorldRect().x, feedRect.x, 0.5);
    for (const char* e : {"/RidersEntry/Label", "/WorkoutsEntry/Label"}) {
        EXPECT_TRUE(h.Find(std::string(kHome) + e)->GetComponent<Text>()->bold) << e;
    }

    OpenRiders();
    // From here on this picture hides the fixture's list of the same name.
    const QImage riders = Snapshot("home-riders");
    ExpectFits(kRiders);
    EXPECT_TRUE(BackShown());
    // The rows span the list, a gap apart, each a touch target.
    const Rect listBox = h.Find(std::string(kRiders) + "/Riders")->WorldRect();
    Node* content = h.Find(std::string(kRiders) + "/Riders/Content");
    // Negative means no row has been seen yet, so the first row has no gap to check.
    float bottom = -1;
    for (const auto& c : content->Children()) {
        // Inactive children, such as spare rows, have no place in the list and would spoil the gap
        // check.
        if (!c->ActiveSelf()) continue;
        const Rect r = c->WorldRect();
        EXPECT_NEAR(r.x, listBox.x, 0.5);
        EXPECT_NEAR(r.w, listBox.w, 0.5);
        EXPECT_GE(r.h, theme::kTouchMin);
        if (bottom >= 0) {
            // Children are expected in top to bottom order: after a row ending at 300, the next
            // must start at 310 or lower.
            EXPECT_GE(r.y, bottom + 10);
        }
        bottom = r.y + r.h;
    }
    const Rect name = h.Find(std::string(kRiders) + "/Sort/Name")->WorldRect();
    // World units are used directly as picture pixels. The rectangle is read after the picture was
    // taken, so nothing may move the key in between.
    EXPECT_TRUE(Near(riders.pixelColor(int(name.x + 10), int(name.y + 10)), theme::kAccent));
    // The keys line up with the list, their labels bold.
    EXPECT_NEAR(name.x, listBox.x, 0.5);
    for (const char* key : {"Name", "Country", "Road", "Distance"}) {
        EXPECT_TRUE(
            h.Find(std::string(kRiders) + "/Sort/" + key + "/Label")->GetComponent<Text>()->bold)
            << key;
    }
    // A sideways swipe leaves the list where it was; an upward one scrolls it.
    auto& scroll = *h.Find(std::string(kRiders) + "/Riders")->GetComponent<ScrollRect>();
    const float top = scroll.VerticalNormalizedPosition();
    // The swipe also moves 60 vertically, so this shows that the larger sideways part decides and
    // the vertical part is dropped.
    h.Drag(std::string(kRiders) + "/Riders", {-300, -60});
    h.StepFrames(2);
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), top);
    h.Drag(std::string(kRiders) + "/Riders", {0, -300});
    h.StepFrames(2);
    EXPECT_NE(scroll.VerticalNormalizedPosition(), top);
    // Neither drag may turn the page.
    EXPECT_EQ(CurrentPage(), "2-1");

    rides = json::array();
    // The values differ per ride: 30, 40 and 50 minutes over 14000, 17000 and 20000. The first
    // road label is long, to test the fit.
    for (int i = 0; i < 3; ++i)
        rides.push_back({{"id", "a" + std::to_string(i)},
                         {"minutes", 30 + 10 * i},
                         {"distance", 14000 + 3000 * i},
                         {"climbed", 120 + 40 * i},
                         {"avg_power", 187.26 + i},
                         {"start", "2026-01-02 10:00:00"},
                         {"road", {{"label", i == 0 ? "Harbour Loop by the Old Lighthouse "
                                                      "and the Northern Cliffs"
                                                    : "Harbour Loop"}}}});
    // The row keeps its record as std::any, so the cast must name the exact shared pointer type or
    // it throws.
    const auto user = std::any_cast<std::shared_ptr<APIDef::UserActive>>(
        home().onlineRiderScrollView->Data()[0].data.at("user"));
    home().ShowRiderPage(user->uuid, user->name, user->country, user);
    h.Advance(1.0);
    Snapshot("home-rider");
    ExpectFits(kRider);
    EXPECT_TRUE(BackShown());
    EXPECT_FALSE(h.IsShown(std::string(kRider) + "/Title")) << "the rider's name stands there";
    // Each recent ride: its banner on the left of its texts, inside its row, the rows apart.
    auto& list = *home().friendActivitiesScroll.Get();
    // Two rows are the least that let the gap check below run; with fewer it would pass without
    // testing anything.
    ASSERT_GE(list.holders.size(), 2u);
    const Rect listRect = list.GetNode().WorldRect();
    float lastBottom = 0;
    for (const auto& holder : list.holders) {
        const auto row = holder->root.lock();
        ASSERT_TRUE(row);
        const Rect r = row->WorldRect();
        const Rect picture = row->Find("mask")->WorldRect();
        const Rect info = row->Find("InfoPanel")->WorldRect();
        EXPECT_NEAR(r.x, listRect.x, 0.5);
        EXPECT_NEAR(r.w, listRect.w, 0.5);
        EXPECT_GE(picture.x, r.x);
        // The picture's right edge plus one gap may not pass the start of the texts, which end one
        // gap before the row does.
        EXPECT_LE(picture.x + picture.w + theme::kGap, info.x + 0.5f);
        EXPECT_NEAR(info.x + info.w, r.x + r.w - theme::kGap, 0.5);
        EXPECT_GE(picture.y, r.y);
        EXPECT_LE(picture.y + picture.h, r.y + r.h);
        EXPECT_GE(r.h, theme::kTouchMin);
        EXPECT_TRUE(holder->distance->bold);
        EXPECT_TRUE(holder->powerRatio->bold);
        if (lastBottom > 0) {
            // Unlike the riders list, which asks for a minimum, these rows must be exactly one gap
            // apart.
            EXPECT_NEAR(r.y, lastBottom + theme::kGap, 0.5);
        }
        lastBottom = r.y + r.h;
    }
}

}  // namespace
}  // namespace nolvi::testing
