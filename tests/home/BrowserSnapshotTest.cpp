#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "home/BrowserFixture.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Theme.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("browser_snapshots");

class BrowserSnapshotTest : public BrowserTest {
protected:
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_BROWSER_SNAPSHOT_DIR, name);
    }
    QColor At(const QImage& image, const std::string& path, float dx = 10, float dy = 10) {
        Node* node = h.Find(path);
        EXPECT_NE(node, nullptr) << path;
        if (!node) return {};
        const Rect r = node->WorldRect();
        return image.pixelColor(int(r.x + dx), int(r.y + dy));
    }
    void ExpectFits(const std::string& path) {
        Node* node = h.Find(path);
        ASSERT_NE(node, nullptr) << path;
        for (const std::string& fault : LookFaultsUnder(*node)) ADD_FAILURE() << fault;
    }
};

// Each tab filled: the tab's key raised, its filter bar alone, the chosen key in the accent and
// the line under the tabs in the tab's colour.
TEST_F(BrowserSnapshotTest, EachTabFilled) {
    const std::string b = kBrowser;
    const char* tabs[] = {"RoadsTab", "EventsTab", "WorkoutsTab"};
    const char* keys[] = {"RoadFilters/Length", "EventFilters/Upcoming", "WorkoutFilters/Library"};
    const char* names[] = {"browser-roads", "browser-events", "browser-workouts"};
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(names[tab]);
        Press(std::string("Tabs/") + tabs[tab]);
        h.Advance(0.5);
        EXPECT_FALSE(Rows().empty());
        const QImage image = Snapshot(names[tab]);
        EXPECT_TRUE(Near(At(image, b + "/Tabs/" + tabs[tab]), theme::kSurfaceRaised));
        EXPECT_TRUE(Near(At(image, b + "/Tabs/" + tabs[(tab + 1) % 3]), theme::kSurface));
        EXPECT_TRUE(Near(At(image, b + "/" + keys[tab]), theme::kAccent));
        EXPECT_TRUE(Near(At(image, b + "/TabLine", 500, 3), browser().tabColors[std::size_t(tab)]));
        ExpectFits(b);
        // The bar of the tab lines up under the tab bar; the spinner stands in the list's middle.
        const Rect tabsRect = h.Find(b + "/Tabs")->WorldRect();
        const Rect bar =
            h.Find(b + "/" + std::string(keys[tab]).substr(0, std::string(keys[tab]).find('/')))
                ->WorldRect();
        EXPECT_NEAR(bar.x, tabsRect.x, 0.5);
        const Rect listRect = h.Find(b + "/List")->WorldRect();
        const Rect wheel = h.Find(b + "/Spinner")->WorldRect();
        EXPECT_NEAR(wheel.x + wheel.w / 2, listRect.x + listRect.w / 2, 0.5);
        // The list starts a gap under the bar; its drawn rows span its width, each a touch target.
        EXPECT_NEAR(listRect.y, bar.y + bar.h + theme::kGap, 0.5);
        ASSERT_FALSE(list().items.empty());
        for (const auto& item : list().items) {
            const auto row = item->root.lock();
            ASSERT_TRUE(row);
            const Rect r = row->WorldRect();
            EXPECT_NEAR(r.x, listRect.x, 0.5) << row->Name();
            EXPECT_NEAR(r.w, listRect.w, 0.5) << row->Name();
            EXPECT_GE(r.h, theme::kTouchMin) << row->Name();
        }
        EXPECT_NEAR(list().items.front()->root.lock()->WorldRect().y, listRect.y, 0.5)
            << "the first row at the list's top";
    }
}

// The search form over the dashboard: every field and button inside its box, SEARCH the one
// accent.
TEST_F(BrowserSnapshotTest, TheSearchForm) {
    Press("Tabs/EventsTab");
    ASSERT_NO_FATAL_FAILURE(OpenSearchForm());
    Type("Name", "Alps");
    Choose("Type", 1);
    const QImage image = Snapshot("browser-search");
    const std::string box = std::string(kSearchForm) + "/Box";
    EXPECT_EQ(h.TextOf(box + "/Type/Caption"), "Race") << "the choice shows in its caption";
    EXPECT_TRUE(Near(At(image, box + "/SEARCH"), theme::kAccent));
    EXPECT_FALSE(Near(At(image, box + "/RESET"), theme::kAccent));
    EXPECT_FALSE(Near(At(image, box + "/CLOSE"), theme::kAccent));
    ExpectFits(kSearchForm);
    const Rect outer = h.Find(box)->WorldRect();
    for (const char* part : {"Name", "Code", "Type", "Source", "Riders", "SortBy", "Order",
                             "SEARCH", "RESET", "CLOSE"}) {
        const Rect r = h.Find(box + "/" + part)->WorldRect();
        EXPECT_GE(r.y, outer.y) << part;
        EXPECT_LE(r.y + r.h, outer.y + outer.h) << part;
        EXPECT_GE(r.x, outer.x) << part;
        EXPECT_LE(r.x + r.w, outer.x + outer.w) << part;
    }
    // One row under the other, none over its neighbour.
    const char* rows[] = {"Title",  "Name",   "Code",  "Type",  "Source",
                          "Riders", "SortBy", "Order", "SEARCH"};
    for (std::size_t i = 0; i + 1 < std::size(rows); ++i) {
        const Rect upper = h.Find(box + "/" + rows[i])->WorldRect();
        const Rect lower = h.Find(box + "/" + rows[i + 1])->WorldRect();
        EXPECT_LE(upper.y + upper.h, lower.y) << rows[i] << " over " << rows[i + 1];
    }
    // Nothing of the dashboard comes through over the form.
    Vec2 at;
    EXPECT_EQ(h.CheckTap(h.Find(box + "/SEARCH"), "SEARCH", at), "");
}

}  // namespace
}  // namespace nolvi::testing
