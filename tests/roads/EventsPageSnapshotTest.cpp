/*
 * Draws the events page and its search popup with the Qt renderer and checks what only a picture
 * or laid-out text can show. Each test brings the page to a state and calls Snapshot, which checks
 * that the texts fit, then samples button colours from the returned image. Centre reads positions
 * from the live page, so the page must not move between the two calls.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/QtRenderer.h"
#include "platform/ui/Theme.h"
#include "roads/EventsPageFixture.h"

namespace nolvi::testing {
namespace {

// The initialiser registers the Qt application before main runs; nothing reads the value.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("events_page_snapshots");

void Walk(const Node& node, const std::function<void(const Node&)>& visit) {
    // An inactive node ends its whole branch, so the texts of a closed popup are not measured.
    if (!node.ActiveInHierarchy()) return;
    visit(node);
    for (const auto& child : node.Children()) Walk(*child, visit);
}

class EventsPageSnapshotTest : public EventsPageTest {
protected:
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        QImage image = SavedSnapshot(renderer, NOLVI_EVENTS_SNAPSHOT_DIR, name);
        // Every text the page shows fits its box as the renderer lays it out.
        Walk(*h.Find(kEventsPage), [&](const Node& n) {
            const auto* text = n.GetComponent<Text>();
            if (!text || text->text.empty()) return;
            const Rect r = n.WorldRect();
            const QRectF box(r.x, r.y, r.w, r.h);
            // Half a pixel is allowed on each side: a box from 40 to 140 takes text from 39.5 to
            // 140.5.
            EXPECT_TRUE(
                box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(renderer.TextBounds(*text, box)))
                << n.Name() << " \"" << text->text << "\"";
        });
        return image;
    }
    QColor Centre(const QImage& image, const std::string& path) {
        // Samples near the left edge, off a label in the middle: a button at x 40, y 200 and
        // height 100 is read at (52, 250).
        const Rect r = h.Find(path)->WorldRect();
        return image.pixelColor(int(r.x + 12), int(r.y + r.h / 2));
    }
};

TEST_F(EventsPageSnapshotTest, RacesWithFeaturedTilesAndAList) {
    organizer = 1;
    // The login is already done, so the user it left is changed here, before the opening; the
    // field above only alters a later login's reply.
    LoginManager::instance->loggedInUserInfo->organizer = 1;
    OpenEventsPage();
    ASSERT_EQ(Featured().size(), 2u);
    ASSERT_EQ(Listed().size(), 2u);
    const QImage image = Snapshot("events-page");
    // The chosen kind and tab show in the accent, the others do not.
    EXPECT_TRUE(Near(Centre(image, Page("RacesButton")), theme::kAccent));
    EXPECT_FALSE(Near(Centre(image, Page("GroupRidesButton")), theme::kAccent));
    EXPECT_TRUE(Near(Centre(image, Page("UpcomingButton")), theme::kAccent));
    EXPECT_TRUE(Near(Centre(image, Page("OrganizeRaceButton")), theme::kAccent));
    EXPECT_FALSE(Near(Centre(image, Page("SearchRaceButton")), theme::kAccent));
}

TEST_F(EventsPageSnapshotTest, TheSearchPopup) {
    OpenEventsPage();
    h.Press(Page("SearchRaceButton"));
    Type("https://web.nolvi.test/event?code=AB12cd34EF");
    const QImage image = Snapshot("events-search-popup");
    EXPECT_TRUE(Near(Centre(image, std::string(kSearchBox) + "/SearchButton"), theme::kAccent));
    // Side by side, apart; the hint centred in the box.
    const Rect paste = h.Find(std::string(kSearchBox) + "/PasteButton")->WorldRect();
    const Rect search = h.Find(std::string(kSearchBox) + "/SearchButton")->WorldRect();
    EXPECT_LT(paste.x + paste.w, search.x);
    EXPECT_NEAR(paste.y, search.y, 0.5);
    Node& hint = *h.Find(std::string(kSearchBox) + "/Hint");
    QtRenderer renderer(h.app());
    const Rect r = hint.WorldRect();
    // Measures the laid-out text rather than its node, whose own centre would say nothing about
    // the alignment.
    const QRectF laid = renderer.TextBounds(*hint.GetComponent<Text>(), QRectF(r.x, r.y, r.w, r.h));
    EXPECT_NEAR(laid.center().x(), r.x + r.w / 2, 2);
    // The popup's box lies over a dimmed page.
    const Rect box = h.Find(kSearchBox)->WorldRect();
    // On a screen 1920 high this leaves more than 300 above the box and 220 below it.
    EXPECT_GT(box.y, 300);
    EXPECT_LT(box.y + box.h, 1700);
}

}  // namespace
}  // namespace nolvi::testing
