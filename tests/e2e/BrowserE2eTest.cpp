// The dashboard's activity browser against the simulator over real HTTP: the upcoming events
// paged to offset 40, and a search of the finished ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "e2e/E2eHarness.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/ListScroll.h"
#include "link/ScreenManager.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/EventInfo.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// Drives the dashboard's activity browser through taps, dropdown values and scroll positions, then
// checks both the rows it holds and the queries the simulator logged. SetUp logs in and waits for
// the dashboard, which is why browser() and Rows() can follow PageManager's pointers without null
// checks. Paging is proved from two sides: ScrollForMore waits for the list to grow, and Offsets
// reads back what the server was asked for. The search then fills the same list from another
// request path, so its paging has to begin at offset 0 again.
class BrowserE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    }

    ActivityBrowser& browser() { return *PageManager::instance->cat2Home->browser.Get(); }
    // Reads through the live browser on every call, so a wait that calls Rows() again after each
    // frame sees the rows that have come in since.
    const std::vector<std::shared_ptr<EventInfo>>& Rows() {
        return browser().eventsScroll.Get()->parameters.eventsList;
    }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find("MobileAPP/" + path); }
    std::vector<QString> Offsets(const char* path) {
        std::vector<QString> out;
        for (const auto& r : h.Sim().log().requests(path)) out.push_back(r.queryItem("offset"));
        return out;
    }
    // To the bottom until the next page is asked for, then back to the top for its rows.
    void ScrollForMore() {
        ScrollRect& scroll = testing::ListScroll(browser().eventsScroll.Get()->GetNode());
        // Counted before the scroll moves, so rows that arrive at any later point still show as
        // growth.
        const std::size_t before = Rows().size();
        scroll.SetVerticalNormalizedPosition(0);
        // canUpdateEvent going false is taken as the sign that the bottom was noticed; going back
        // to the top before that could leave the next page unasked for.
        ASSERT_TRUE(h.RunUntil([&] { return !browser().canUpdateEvent; }));
        scroll.SetVerticalNormalizedPosition(1);
        ASSERT_TRUE(h.RunUntil([&] { return Rows().size() > before; })) << before;
    }

    E2eHarness h;
};

TEST_F(BrowserE2eTest, TheUpcomingEventsPageToOffsetFortyAndASearchStartsAgainAtZero) {
    ASSERT_TRUE(Tap(Find("Pages/2-0/Browser/Tabs/EventsTab")));
    ASSERT_TRUE(h.RunUntil([&] { return browser().cachedEvents && !Rows().empty(); }));
    EXPECT_EQ(Rows().size(), 20u);
    ASSERT_NO_FATAL_FAILURE(ScrollForMore());
    ASSERT_NO_FATAL_FAILURE(ScrollForMore());
    // The first page plus two scrolls makes three requests, 20 rows apart. Comparing the whole
    // list also catches an offset asked for twice or out of order.
    EXPECT_EQ(Offsets("roads/events-upcoming"), (std::vector<QString>{"0", "20", "40"}));
    // Two full pages make 40 rows, so anything above that must come from the third, which need not
    // be full.
    EXPECT_GT(Rows().size(), 40u);
    for (const auto& row : Rows()) {
        EXPECT_EQ(row->activityType, 1);
        EXPECT_NE(row->roadInfo->type, 0);
    }

    // The finished events, most riders first.
    ASSERT_TRUE(Tap(Find("Pages/2-0/Browser/EventFilters/Search")));
    h.RunFor(0.3);
    Find("Pages/2-0/BrowserSearch/Box/Source")->GetComponent<Dropdown>()->SetValue(2);
    Find("Pages/2-0/BrowserSearch/Box/SortBy")->GetComponent<Dropdown>()->SetValue(3);
    Find("Pages/2-0/BrowserSearch/Box/Order")->GetComponent<Dropdown>()->SetValue(1);
    ASSERT_TRUE(Tap(Find("Pages/2-0/BrowserSearch/Box/SEARCH")));
    ASSERT_TRUE(h.RunUntil([&] { return browser().eventFilter == 3 && !Rows().empty(); }));
    const auto asked = h.Sim().log().requests("roads/events-completed");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].queryItem("offset"), "0");
    EXPECT_EQ(asked[0].queryItem("order"), "subscribers_count");
    EXPECT_EQ(asked[0].queryItem("direction"), "desc");
    for (const auto& row : Rows()) EXPECT_EQ(row->status, EventInfo::Status::completed);
    ASSERT_NO_FATAL_FAILURE(ScrollForMore());
    // The log is fetched again because the earlier result holds just the first request. The second
    // one has to move on to offset 20 and still carry the chosen order.
    const auto more = h.Sim().log().requests("roads/events-completed");
    ASSERT_EQ(more.size(), 2);
    EXPECT_EQ(more[1].queryItem("offset"), "20");
    EXPECT_EQ(more[1].queryItem("order"), "subscribers_count");
}

}  // namespace
}  // namespace nolvi::e2e
