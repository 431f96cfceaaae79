// The roads page's carousel over real sockets: the started roads come from the simulator with
// their banners, a swipe on the carousel shows the next road, and that road's elevation view
// draws the node file downloaded for it.
#include <gtest/gtest.h>

#include <string>

#include "app/PageManager.h"
#include "e2e/RidingE2eFixture.h"
#include "platform/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/RoadsScroll.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

class RoadCarouselE2eTest : public RidingE2eTest {
protected:
    static Cat5Manager& Page() { return *PageManager::instance->cat5Manager.Get(); }
    static RecyclingList& List() {
        return *Page().OR_HorizontalScrollView.Get()->GetNode().GetComponent<RecyclingList>();
    }
    static const RawImage* CardBanner(int i) {
        Node* card = List().RowFor(i);
        Node* image = card ? card->Find("mask/Image") : nullptr;
        return image ? image->GetComponent<RawImage>() : nullptr;
    }
    // A finger on the carousel, drawn to the left over a few frames and lifted.
    void SwipeLeft(float distance) {
        Node& carousel = Page().OR_HorizontalScrollView.Get()->GetNode();
        const Vec2 at = carousel.WorldRect().Center();
        Input& input = h.GetApp().GetInput();
        input.PointerDown(at);
        for (int i = 1; i <= 5; ++i) {
            input.PointerMove({at.x - distance * static_cast<float>(i) / 5, at.y});
            h.RunFor(0.02);
        }
        input.PointerUp({at.x - distance, at.y});
    }
    int NodeRequestsFor(const QString& road) {
        int n = 0;
        for (const auto& entry : h.Sim().requests(QStringLiteral("road/get-nodes")))
            for (const auto& [key, value] : entry.query)
                n += key == QStringLiteral("name") && value == road;
        return n;
    }
};

TEST_F(RoadCarouselE2eTest, ASwipeShowsTheNextRoadAndItsProfileFromItsNodeFile) {
    LogInAndPair();
    PageManager::instance->JumpToPage("5", "0");
    Page().OpenCat();
    ASSERT_TRUE(h.RunUntil([] { return Page().startedRoads.size() >= 2 && List().Count() >= 2; }));
    const auto first = Page().startedRoads[0];
    const auto next = Page().startedRoads[1];
    ASSERT_TRUE(h.RunUntil([&] { return Page().nameLabel->text == "HARBOUR LOOP"; }));
    // The simulator's banners, decoded, on the cards.
    ASSERT_TRUE(h.RunUntil([] { return CardBanner(0) && CardBanner(0)->texture; }));
    EXPECT_EQ(CardBanner(0)->texture->width, 320);
    EXPECT_EQ(NodeRequestsFor(QString::fromStdString(next->name)), 0);

    SwipeLeft(300);
    ASSERT_TRUE(h.RunUntil([&] { return Page().seletedIndex == 1; }, 5));
    EXPECT_EQ(Page().nameLabel->text, "COL DU VENT");
    EXPECT_EQ(Page().OR_HorizontalScrollView.Get()->currentIndex, 1);
    const std::string url = Page().getNodesUrl(*next);
    EXPECT_EQ(Page().elev->url, url);
    EXPECT_TRUE(Page().elev->flipped) << "the road is ridden reversed";
    EXPECT_NE(url.find("direction=reversed"), std::string::npos);
    ASSERT_TRUE(h.RunUntil([&] { return Page().nodesDic->Contains(url); }, 10));
    EXPECT_EQ(NodeRequestsFor(QString::fromStdString(next->name)), 1);
    // The view draws the downloaded file.
    EXPECT_TRUE(h.RunUntil([] { return Page().elev->ready; }, 5));
    ASSERT_NE(Page().elev->Nodes(), nullptr);
    EXPECT_FALSE(Page().elev->Nodes()->empty());
    EXPECT_NE(first->uuid, next->uuid);
}

}  // namespace
}  // namespace nolvi::e2e
