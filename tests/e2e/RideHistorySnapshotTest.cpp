// The ride history page painted by the Qt renderer with the simulator's rides: the rows with
// their road, start, figures and actions, one ride sent to the e-mail, the page buttons.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "app/PageManager.h"
#include "backend/ActivitiesScroll.h"
#include "backend/Cat3Manager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/Node.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "qtsupport/SavedSnapshot.h"

namespace nolvi::e2e {
namespace {

bool Near(const QColor& c, Color want) {
    const auto close = [](int a, float b) { return std::abs(a - int(b * 255 + 0.5f)) <= 6; };
    return close(c.red(), want.r) && close(c.green(), want.g) && close(c.blue(), want.b);
}

TEST(RideHistorySnapshotTest, TheFirstPageWithOneRideSent) {
    E2eHarness h;
    ASSERT_NO_FATAL_FAILURE(h.LogIn());
    // The paired Screen App's report brings the home page up once more: after that.
    ASSERT_TRUE(h.RunUntil(
        [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
    h.RunFor(1.0);
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    Cat3Manager& account = *PageManager::instance->cat3Manager.Get();
    account.OnRideHistoryClick(true);
    auto& scroll = *account.activityScroll.Get();
    ASSERT_TRUE(h.RunUntil([&] {
        return account.rideHistoryPageLagel->text == "1/7" && scroll.list->Count() == 10 &&
               AtRest("3-3");
    }));
    Node* second = scroll.list->RowFor(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Tap(second->Find("mask/SendToEmailBtn")));
    ASSERT_TRUE(h.RunUntil([&] { return second->Find("mask/SentToEmail")->ActiveInHierarchy(); }));
    h.RunFor(0.3);
    const QImage image =
        testing::SavedSnapshot(h.Renderer(), NOLVI_HISTORY_SNAPSHOT_DIR, "ride-history");
    // The first card in the card colour beside its texts; the page label under the list.
    Node* first = scroll.list->RowFor(0);
    const Rect card = first->WorldRect();
    EXPECT_TRUE(
        Near(image.pixelColor(int(card.x + 12), int(card.y + card.h / 2)), theme::kSurface));
    EXPECT_EQ(first->Find("InfoPanel/name")->GetComponent<Text>()->text, "Harbour Loop");
    EXPECT_TRUE(h.GetApp().Root().Find("MobileAPP/Pages/3-3/Pager/PageLabel")->ActiveInHierarchy());
}

}  // namespace
}  // namespace nolvi::e2e
