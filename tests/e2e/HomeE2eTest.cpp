// The dashboard against the simulator over real HTTP: the community feed grows on the events'
// clock, the riders online are paged, and "Ride with" starts the rider's road on the simulated
// Screen App.
#include <gtest/gtest.h>

#include <string>

#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "backend/records/AccountRecords.h"
#include "e2e/E2eHarness.h"
#include "home/ActivitySlotItem.h"
#include "home/Cat2Home.h"
#include "link/ScreenManager.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// Checks the dashboard in one long session: the activity feed, the paged list of online riders,
// and a ride started from a rider's row. SetUp logs in, waits for the Screen App and lets the home
// page settle. The test then moves the events' clock to make the feed grow, counts the riders page
// by page, and taps a row on the last page. What that row's data says is finally compared with the
// popup and with the command the simulated Screen App received.
class HomeE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    }
    Cat2Home& home() { return *PageManager::instance->cat2Home.Get(); }
    std::string Newest() {
        ActivitySlotItem* latest = home().LatestActivitySlotItem.Get();
        // Empty means no activity has been loaded yet, which the test uses to wait for the feed.
        return latest && latest->currentActivity ? latest->currentActivity->uuid : "";
    }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }

    E2eHarness h;
};

TEST_F(HomeE2eTest, TheFeedGrowsTheRidersArePagedAndRideWithStartsOnTheScreenApp) {
    ASSERT_TRUE(h.RunUntil([&] { return !Newest().empty(); })) << "the feed's full load";

    const std::string first = Newest();
    // The next activity happens 15 s later on the events' clock; the 10 s refresh shows it.
    auto& web = h.Sim().web();
    web.setEventNow(web.eventNow() + 15);
    ASSERT_TRUE(h.RunUntil([&] { return Newest() != first; }, 15)) << first;
    // Gives the events' clock back its own time before the riders are looked at.
    web.setEventNow(std::nullopt);

    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/2-0/RidersEntry")));
    ASSERT_TRUE(h.RunUntil([&] {
        return AtRest("2-1") && home().onlineRiderScrollView->Data().size() > 0;
    })) << PageKey();
    EXPECT_EQ(home().ridersCountLabel->text, "45 Online Riders");
    // The demo rider and the nameless one are left out of the 45.
    std::size_t shown = home().onlineRiderScrollView->Data().size();
    // Data holds just the page on show, so the rows are added up after each step forward: three
    // pages must give 45 - 2 = 43.
    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/2-1/Paging/Forward")));
    h.RunFor(0.2);
    shown += home().onlineRiderScrollView->Data().size();
    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/2-1/Paging/Forward")));
    h.RunFor(0.2);
    shown += home().onlineRiderScrollView->Data().size();
    EXPECT_EQ(shown, 43u);
    // Two steps forward reach the last page, so there is nothing further to go to.
    EXPECT_FALSE(home().onlineRidersScrollPageBtnForward->interactable);

    // A rider with a whole section, confirmed on the row.
    const ScrollviewElementData* chosen = nullptr;
    for (const auto& row : home().onlineRiderScrollView->Data()) {
        const auto user = std::any_cast<std::shared_ptr<APIDef::UserActive>>(row.data.at("user"));
        // The section is compared through std::stoi later, which would cut "3.5" to 3, so only
        // text without anything but digits is taken, such as "12". The last match on the page
        // wins.
        if (user->section.find_first_not_of("0123456789") == std::string::npos) chosen = &row;
    }
    ASSERT_NE(chosen, nullptr);
    // The cast copies the shared pointer, so the rider's record stays alive for the checks after
    // the list is left.
    const auto user = std::any_cast<std::shared_ptr<APIDef::UserActive>>(chosen->data.at("user"));
    Node* content = Find("MobileAPP/Pages/2-1/Riders/Content");
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-1"); }));
    Node* rowNode = nullptr;
    // Finds the row by the name it displays, skipping inactive rows so that a hidden one is not
    // tapped.
    for (const auto& c : content->Children())
        if (c->ActiveInHierarchy())
            if (auto* t = c->Find("Name"); t && t->GetComponent<Text>()->text == user->name)
                rowNode = c.get();
    ASSERT_NE(rowNode, nullptr);
    ASSERT_TRUE(Tap(rowNode));
    h.RunFor(0.1);
    ASSERT_TRUE(h.PopupShown());
    EXPECT_EQ(h.PopupMessage(), "Ride with " + user->name + " on " + user->road_label + "?");
    ASSERT_TRUE(Tap(Find("MobileAPP/CustomPopup/Buttons/Yes")));
    ASSERT_TRUE(h.RunUntil([&] { return !h.Sim().screenApp().commands("start_ride").isEmpty(); }));
    const auto start = h.Sim().screenApp().commands("start_ride").last();
    EXPECT_EQ(start.payload["roadUUID"].toString().toStdString(), user->server_uuid);
    EXPECT_EQ(start.payload["section"].toInt(), std::stoi(user->section));
    EXPECT_EQ(start.payload["rideWithUuid"].toString().toStdString(), user->uuid);
    // Only the page key is compared here, without waiting for the page to come to rest.
    ASSERT_TRUE(h.RunUntil([] { return PageKey() == "10-0"; })) << PageKey();
}

}  // namespace
}  // namespace nolvi::e2e
