#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/SnapPageDots.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "roads/RoadsPageFixture.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/RoadsScroll.h"

namespace nolvi::testing {
namespace {

using OptimizedScrollViews::Roads::RoadsScroll;

constexpr const char* kCarousel = "MobileAPP/Pages/5-0/Banner/Carousel";
constexpr const char* kBannerHost = "https://img.nolvi.test/banners/";

// The header of a PNG of the given size: the test platform reads headers only, and the size
// tells two pictures apart.
std::string Png(int w, int h) {
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF),
                           char(v & 0xFF)};
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(std::uint32_t(w)) +
           be32(std::uint32_t(h)) + std::string("\x08\x06\0\0\0", 5) + be32(0) + be32(0) + "IEND" +
           be32(0);
}

// The roads page with three started roads, each with a banner of its own that the test serves
// (by file name: its size, how late it comes).
class RoadCarouselTest : public RoadsPageTest {
protected:
    struct Banner {
        int size = 4;
        double delay = 0;
    };

    void SetUp() override {
        RoadsPageTest::SetUp();
        roads = json::array({Road("srv-a", 1, "First road"), Road("srv-b", 2, "Second road"),
                             Road("srv-c", 3, "Third road")});
        roads[2]["country"] = {{"name", "Switzerland"}, {"code1", "ch"}};
        for (auto& road : roads)
            road["banner_url"] =
                std::string(kBannerHost) + road["uuid"].get<std::string>() + ".png";
        h.platform().http().Route("GET", "banners/*", [this](const HttpRequest& request) {
            const std::string file = request.url.substr(request.url.rfind('/') + 1);
            const Banner b = banners.count(file) ? banners[file] : Banner{};
            return TestHttp::Reply(200, Png(b.size, b.size)).After(b.delay);
        });
    }

    RoadsScroll& carousel() { return *page().OR_HorizontalScrollView.Get(); }
    RecyclingList& list() { return *carousel().GetNode().GetComponent<RecyclingList>(); }
    // The card that shows item i, or nullptr while it is not shown.
    Node* Card(int i) { return list().RowFor(i); }
    const RawImage* CardBanner(int i) {
        Node* card = Card(i);
        Node* image = card ? card->Find("mask/Image") : nullptr;
        return image ? image->GetComponent<RawImage>() : nullptr;
    }
    int CardBannerSize(int i) {
        const RawImage* banner = CardBanner(i);
        return banner && banner->texture ? banner->texture->width : 0;
    }
    // The item whose card sits in the middle of the carousel, -1 when none does.
    int Centred() {
        const Rect view = carousel().GetNode().WorldRect();
        for (int i = 0; i < list().Count(); ++i)
            if (Node* card = Card(i);
                card && card->ActiveInHierarchy() &&
                std::abs(card->WorldRect().Center().x - view.Center().x) < 0.5f)
                return i;
        return -1;
    }
    // A finger on the carousel, moved sideways and lifted; the snap is over after it.
    void Swipe(float dx) {
        h.Drag(kCarousel, {dx, 0});
        h.Advance(0.5);
    }
    int RoadNavs() { return static_cast<int>(Navs("roads").size()); }

    std::map<std::string, Banner> banners;
};

// The cards come 0.2 s after the started roads arrive, one per road, and the carousel stands at
// the road shown without reporting it back to the page.
TEST_F(RoadCarouselTest, CardsOfTheStartedRoadsAppearAtTheShownRoad) {
    ConnectScreenApp();
    PageManager::instance->JumpToPage("5", "0");
    page().OpenCatAndShowRoad("srv-b");
    ASSERT_TRUE(h.RunUntil([&] { return page().roadsLoaded; }, 1.0));
    h.Advance(0.15);
    EXPECT_EQ(list().Count(), 0);
    EXPECT_EQ(Card(0), nullptr);
    h.Advance(0.1);
    ASSERT_EQ(list().Count(), 3);
    h.Advance(0.5);
    EXPECT_EQ(Centred(), 1);
    EXPECT_EQ(carousel().currentIndex, 1);
    EXPECT_EQ(page().nameLabel->text, "SECOND ROAD");
    // The page showed its road once: no report came back from the carousel.
    EXPECT_EQ(RoadNavs(), 1);
    EXPECT_EQ(h.platform().http().CountTo("user/active-core"), 1);

    Node& card = *Card(1);
    EXPECT_EQ(card.Find("RoadTxt")->GetComponent<Text>()->text, "Second road");
    EXPECT_EQ(card.Find("CountryTxt")->GetComponent<Text>()->text, "France");
    EXPECT_EQ(card.Find("Flag")->GetComponent<Image>()->sprite, "FlagIcons/flag_fr");
    EXPECT_TRUE(card.Find("Flag")->ActiveSelf());
    // Flag, then name over country, all on the card.
    const Rect box = card.Find("mask")->WorldRect(), flag = card.Find("Flag")->WorldRect();
    for (const char* part : {"RoadTxt", "CountryTxt"}) {
        const Rect r = card.Find(part)->WorldRect();
        EXPECT_GE(r.x, flag.x + flag.w) << part;
        EXPECT_LE(r.x + r.w, box.x + box.w) << part;
        EXPECT_GE(r.y, box.y) << part;
        EXPECT_LE(r.y + r.h, box.y + box.h) << part;
    }
    EXPECT_GE(flag.x, box.x);
    EXPECT_FALSE(card.Find("communityRoad")->ActiveSelf());
    EXPECT_EQ(CardBannerSize(1), 4);
    EXPECT_EQ(CardBanner(1)->color, Color::White());
    // The carousel fetched each banner at most once (the page's own banner view shows srv-b's;
    // the dashboard's road rows may have put the others in the picture cache already).
    EXPECT_LE(h.platform().http().CountTo("banners/srv-a.png"), 1);
    EXPECT_LE(h.platform().http().CountTo("banners/srv-c.png"), 1);

    // The page moved to another road by its own means: the carousel follows, silently.
    page().ChangePage(2);
    h.Advance(0.5);
    EXPECT_EQ(Centred(), 2);
    EXPECT_EQ(Card(2)->Find("CountryTxt")->GetComponent<Text>()->text, "Switzerland");
    EXPECT_EQ(Card(2)->Find("Flag")->GetComponent<Image>()->sprite, "FlagIcons/flag_ch");
    EXPECT_EQ(RoadNavs(), 2);

    // A quiet reload of the started roads makes the cards anew, still at the road shown.
    page().GetRoads(false);
    h.Advance(1.0);
    EXPECT_EQ(h.platform().http().CountTo("roads/started"), 2);
    EXPECT_EQ(Centred(), 2);
    EXPECT_EQ(page().nameLabel->text, "THIRD ROAD");
    EXPECT_EQ(RoadNavs(), 2);
    // One that lists fewer roads than the one shown: the carousel stands at its first card,
    // and the page is not told.
    roads.erase(roads.begin() + 1, roads.end());
    page().GetRoads(false);
    h.Advance(1.0);
    EXPECT_EQ(list().Count(), 1);
    EXPECT_EQ(Centred(), 0);
    EXPECT_EQ(carousel().currentIndex, 0);
    EXPECT_EQ(RoadNavs(), 2);
}

// Roads fetched before the page was first shown (as at login): the cards and the road dots
// are there as soon as the page shows a road, and the banners arrive once it is shown.
TEST_F(RoadCarouselTest, RoadsLoadedBeforeThePageIsShownGetCardsDotsAndBanners) {
    page().GetRoads(false);
    ASSERT_TRUE(h.RunUntil([&] { return page().roadsLoaded; }, 1.0));
    h.Advance(0.5);
    EXPECT_EQ(h.platform().http().CountTo("banners/*"), 0);
    PageManager::instance->JumpToPage("5", "0");
    page().OpenCat();
    h.Advance(1.5);
    EXPECT_EQ(Centred(), 0);
    ASSERT_EQ(page().roadPageMarker->dots.size(), 3u);
    EXPECT_EQ(h.platform().http().CountTo("banners/srv-c.png"), 1);
    EXPECT_EQ(CardBannerSize(0), 4);
    Swipe(-600);
    EXPECT_EQ(CardBannerSize(1), 4);
    EXPECT_EQ(page().roadPageMarker->dots[1]->color, theme::kAccent);
}

// A swipe through the scene's pointer, as a finger does it: past the threshold the next card
// snaps to the middle and the page shows its road; a short nudge snaps back and sends nothing.
TEST_F(RoadCarouselTest, ASwipeShowsTheNextRoadAndANudgeSnapsBack) {
    ConnectScreenApp();
    Open("srv-a");
    h.Advance(0.5);
    ASSERT_EQ(Centred(), 0);
    ASSERT_EQ(RoadNavs(), 1);
    struct Case {
        float dx;
        int card;
        const char* name;
        int navs;
    };
    for (const Case& c : {Case{-40, 0, "FIRST ROAD", 1}, Case{+600, 0, "FIRST ROAD", 1},
                          Case{-200, 1, "SECOND ROAD", 2}, Case{-700, 2, "THIRD ROAD", 3},
                          Case{-600, 2, "THIRD ROAD", 3}, Case{+40, 2, "THIRD ROAD", 3},
                          Case{+200, 1, "SECOND ROAD", 4}}) {
        SCOPED_TRACE(c.dx);
        Swipe(c.dx);
        EXPECT_EQ(Centred(), c.card);
        EXPECT_EQ(carousel().currentIndex, c.card);
        EXPECT_EQ(page().nameLabel->text, c.name);
        EXPECT_EQ(page().seletedIndex, c.card);
        EXPECT_EQ(RoadNavs(), c.navs);
    }
    EXPECT_EQ(Navs("roads").back()["param"], "srv-b");
    // One card view per card node, however often the cards took other roads.
    EXPECT_EQ(carousel().holders.size(), list().RowNodeCount());
    EXPECT_EQ(page().roadPageMarker->dots.size(), 3u);
    EXPECT_EQ(page().elev->url, page().currentRoadInfoUrl);
    EXPECT_TRUE(page().currentRoadInfoUrl.find("name=road_2&") != std::string::npos);
}

// The middle card is reported to the roads page only: elsewhere only currentIndex follows.
TEST_F(RoadCarouselTest, OnOtherPagesTheCarouselOnlyUpdatesItsIndex) {
    ConnectScreenApp();
    Open("srv-a");
    h.Advance(0.5);
    int moved = 0;
    for (const auto& [cat, id] : {std::pair{"8", "0"}, std::pair{"2", "0"}}) {
        SCOPED_TRACE(cat);
        PageManager::instance->JumpToPage(cat, id);
        h.Advance(1.0);
        const int navs = RoadNavs();
        list().ScrollToIndex(++moved, 0.5f);
        carousel().OnScrollPositionChanged(0);
        h.Advance(0.5);
        EXPECT_EQ(carousel().currentIndex, moved);
        EXPECT_EQ(page().seletedIndex, 0);
        EXPECT_EQ(RoadNavs(), navs);
    }
}

// A card whose banner has not come looks again each second while it shows; the banner shows at
// the next look after it came, in full colour. A road without a banner stays without one.
TEST_F(RoadCarouselTest, ACardWithoutItsBannerAsksAgainEverySecond) {
    banners["srv-a.png"] = {6, 2.5};
    roads[1]["banner_url"] = "";
    PageManager::instance->JumpToPage("5", "0");
    page().OpenCatAndShowRoad("srv-a");
    ASSERT_TRUE(h.RunUntil([&] { return page().roadsLoaded; }, 1.0));
    h.Advance(0.25);  // the cards are filled
    ASSERT_NE(CardBanner(0), nullptr);
    EXPECT_EQ(CardBanner(0)->texture, nullptr);
    EXPECT_EQ(CardBanner(0)->color.a, 0);
    // The banner comes 2.5 s after the roads; the card looks at 1.2 s, 2.2 s and 3.2 s.
    h.Advance(2.85);  // 3.1 s
    EXPECT_EQ(CardBannerSize(0), 0);
    h.Advance(0.2);  // 3.3 s
    EXPECT_EQ(CardBannerSize(0), 6);
    EXPECT_EQ(CardBanner(0)->color, Color::White());

    Swipe(-600);
    ASSERT_EQ(Centred(), 1);
    EXPECT_EQ(CardBanner(1)->texture, nullptr);
    h.Advance(3);
    EXPECT_EQ(CardBanner(1)->texture, nullptr);
    EXPECT_TRUE(carousel().IsInvoking("RetryBanner"));
    // The road without a banner asked for none; the others once each.
    EXPECT_EQ(h.platform().http().CountTo("banners/srv-c.png"), 1);
    for (const auto& request : h.platform().http().Requests())
        EXPECT_FALSE(request.Url().ends_with("/banners/")) << request.Url();
    // Without cards nothing looks any more.
    carousel().RemoveAllItems();
    EXPECT_FALSE(carousel().IsInvoking("RetryBanner"));
    EXPECT_EQ(list().Count(), 0);
}

// Replies carry the Setup they belong to: a banner, the cards or segments of an earlier Setup
// never land in a later one, and a banner that comes after Clear is not kept.
TEST_F(RoadCarouselTest, RepliesOfAnEarlierSetupLandNowhere) {
    Open("srv-a");
    h.Advance(0.5);
    auto road = [](const std::string& uuid, const std::string& banner) {
        auto r = std::make_shared<APIDef::RoadInfo>();
        r->uuid = uuid;
        r->label = uuid;
        r->banner_url = std::string(kBannerHost) + banner;
        return r;
    };
    banners["old.png"] = {3, 1.0};
    banners["new.png"] = {5, 2.0};
    int segmentCalls = 0;
    h.platform().http().Route("GET", "segment/all", [&](const HttpRequest&) {
        // The earlier Setup's lists come last.
        const int call = ++segmentCalls;
        json data = {{"normal", json::array()}, {"reversed", json::array()}, {"section", call}};
        return Reply(data).After(call <= 2 ? 1.5 : 0.5);
    });
    carousel().Setup({road("old-0", "old.png"), road("old-1", "old.png")}, true);
    h.Advance(0.1);
    carousel().Setup({road("new-0", "new.png"), road("new-1", "new.png"), road("new-2", "x.png")},
                     true);
    h.Advance(0.15);  // 0.25 s after the first Setup: its cards were called off
    EXPECT_EQ(list().Count(), 0);
    h.Advance(0.1);
    ASSERT_EQ(list().Count(), 3);
    h.Advance(1.0);  // the old banner came at 1.0 s
    EXPECT_EQ(CardBannerSize(0), 0);
    ASSERT_TRUE(carousel().parameters.Images);
    EXPECT_EQ((*carousel().parameters.Images)[0], nullptr);
    h.Advance(2.0);
    EXPECT_EQ(CardBannerSize(0), 5);
    const auto& segments = carousel().parameters.Segments;
    ASSERT_EQ(segments.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_NE(segments[i], nullptr) << i;
        EXPECT_GT(segments[i]->section, 2) << i;
    }
    EXPECT_EQ(h.platform().http().LastTo("segment/all")->Url().ends_with("server_uuid=new-2"),
              true);

    // Cleared while its banner is on the way: the banner is dropped, nothing is shown.
    carousel().Setup({road("late", "new.png")}, false);
    h.Advance(0.5);
    carousel().Clear();
    EXPECT_FALSE(carousel().parameters.Images);
    EXPECT_TRUE(carousel().parameters.RoadsList.empty());
    EXPECT_EQ(list().Count(), 0);
    for (const auto& holder : carousel().holders)
        EXPECT_EQ(holder->bannerImg->texture, nullptr) << "a card kept a banner";
    h.Advance(2.0);
    EXPECT_FALSE(carousel().parameters.Images);
    EXPECT_EQ(list().Count(), 0);
}

// A banner still on its way when the page is left comes once the page is shown again.
TEST_F(RoadCarouselTest, ABannerCutShortByLeavingThePageIsFetchedOnReturn) {
    banners["srv-b.png"] = {7, 2.0};
    Open("srv-a");
    // A page without pictures of its own: the dashboard's road rows would fetch the banners too
    // (an empty workout detail; the workouts home would load and ask for an FTP).
    PageManager::instance->JumpToPage("9", "1");
    h.Advance(3.0);
    EXPECT_EQ(h.platform().http().CountTo("banners/srv-b.png"), 1);
    PageManager::instance->JumpToPage("5", "0");
    h.Advance(0.5);
    EXPECT_EQ(h.platform().http().CountTo("banners/srv-b.png"), 2);
    EXPECT_EQ(h.platform().http().CountTo("banners/srv-c.png"), 1);
    Swipe(-600);
    h.Advance(3.0);
    EXPECT_EQ(CardBannerSize(1), 7);
}

// A failed segment list leaves its road's slot empty; the others are filled.
TEST_F(RoadCarouselTest, AFailedSegmentListLeavesItsSlotEmpty) {
    Open("srv-a");
    h.Advance(0.5);
    h.platform().http().Route("GET", "segment/all", [this](const HttpRequest& request) {
        if (request.url.ends_with("srv-b")) return TestHttp::Reply{500, Envelope(500, "null")};
        return Reply(segments);
    });
    std::vector<std::shared_ptr<APIDef::RoadInfo>> started = page().startedRoads;
    carousel().Setup(started, true);
    h.Advance(0.5);
    const auto& got = carousel().parameters.Segments;
    ASSERT_EQ(got.size(), 3u);
    ASSERT_NE(got[0], nullptr);
    ASSERT_TRUE(got[0]->normal);
    EXPECT_EQ((*got[0]->normal)[0]->name, "Sprint");
    EXPECT_EQ(got[1], nullptr);
    EXPECT_NE(got[2], nullptr);
    // The roads page itself fills the carousel without segment lists.
    const int before = h.platform().http().CountTo("segment/all");
    page().GetRoads(false);
    h.Advance(0.5);
    EXPECT_EQ(h.platform().http().CountTo("segment/all"), before);
    EXPECT_EQ(list().Count(), 3);
}

}  // namespace
}  // namespace nolvi::testing
