#include <QGuiApplication>
#include <QImage>
#include "qtsupport/BannerPng.h"
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/SnapPageDots.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Theme.h"
#include "roads/RoadsPageFixture.h"
#include "roads_events/RoadsScroll.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("road_carousel_snapshots");

// A banner of the simulator's size: sky over a hill, in the road's own colours.

class RoadCarouselSnapshotTest : public RoadsPageTest {
protected:
    void SetUp() override {
        RoadsPageTest::SetUp();
        roads = json::array({Road("srv-a", 1, "Harbour Loop"), Road("srv-b", 2, "Col du Vent"),
                             Road("srv-c", 3, "Quarry Sprint")});
        roads[1]["country"] = {{"name", "Switzerland"}, {"code1", "ch"}};
        roads[2]["label"] = "Quarry Sprint by the Old Mill and the Long Canal Towpath";
        for (auto& road : roads)
            road["banner_url"] =
                "https://img.nolvi.test/banners/" + road["uuid"].get<std::string>() + ".png";
        h.platform().http().Route("GET", "banners/*", [](const HttpRequest& request) {
            const bool b = request.url.ends_with("srv-b.png");
            return TestHttp::Reply(200, BannerPng(b ? kSkyB : kSkyA, QColor(60, 110, 60)));
        });
    }
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_CAROUSEL_SNAPSHOT_DIR, name);
    }
    Node& Carousel() { return page().OR_HorizontalScrollView.Get()->GetNode(); }

    static inline const QColor kSkyA{200, 170, 90};
    static inline const QColor kSkyB{110, 160, 220};
};

// The shown road's card in the middle with its banner, the neighbours out of sight, the road
// dots under the card; mid-swipe both cards show side by side.
TEST_F(RoadCarouselSnapshotTest, TheCardsShowTheirBannersAndTheRoadDotsSitUnderThem) {
    ConnectScreenApp();
    Open("srv-b");
    h.Advance(1.5);  // the cards look for their banners each second
    QImage image = Snapshot("road-carousel");
    const Rect view = Carousel().WorldRect();
    const int top = int(view.y + 30);
    EXPECT_TRUE(Near(image.pixelColor(int(view.x + view.w / 2), top), Color::Rgb(110, 160, 220)));
    // Beside the card the page's background, not the next road's banner.
    EXPECT_TRUE(Near(image.pixelColor(int(view.x + 10), top), theme::kBackground));
    EXPECT_TRUE(Near(image.pixelColor(int(view.x + view.w - 10), top), theme::kBackground));
    // Under the carousel only the page's ground and the dots: nothing of the banner beneath.
    for (const float x : {100.f, 980.f})
        EXPECT_TRUE(Near(image.pixelColor(int(x), int(view.y + view.h + 30)), theme::kBackground))
            << x;
    // The dots under the card: the shown road's in the accent.
    const auto& dots = page().roadPageMarker->dots;
    ASSERT_EQ(dots.size(), 3u);
    const Rect dot = dots[1]->GetNode().WorldRect();
    EXPECT_GT(dot.y, view.y + view.h);
    EXPECT_TRUE(
        Near(image.pixelColor(int(dot.x + dot.w / 2), int(dot.y + dot.h / 2)), theme::kAccent, 12));

    Input& input = h.app().GetInput();
    const Vec2 at = view.Center();
    input.PointerDown(at);
    for (int i = 1; i <= 4; ++i) input.PointerMove({at.x + 100.0f * float(i), at.y});
    image = Snapshot("road-carousel-swiping");
    // The first road's card comes in from the left.
    EXPECT_TRUE(Near(image.pixelColor(int(view.x + 200), top), Color::Rgb(200, 170, 90)));
    input.PointerUp({at.x + 400, at.y});
    h.Advance(1.0);
    EXPECT_EQ(page().nameLabel->text, "HARBOUR LOOP");
    Snapshot("road-carousel-first");

    // A long road name keeps to its one line on the card.
    page().ChangePage(2);
    h.Advance(1.0);
    image = Snapshot("road-carousel-long-name");
    Node* card = Carousel().GetComponent<RecyclingList>()->RowFor(2);
    ASSERT_NE(card, nullptr);
    Node& name = *card->Find("RoadTxt");
    const Rect box = name.WorldRect();
    QtRenderer renderer(h.app());
    const QRectF drawn =
        renderer.TextBounds(*name.GetComponent<Text>(), QRectF(box.x, box.y, box.w, box.h));
    EXPECT_LE(drawn.height(), box.h);
    EXPECT_LE(drawn.width(), box.w + 0.5);
}

}  // namespace
}  // namespace nolvi::testing
