#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "roads_events/OrganizeEventRoadsScroll.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {
namespace {

using OptimizedScrollViews::EventRoads::OrganizeEventRoadsScroll;
using OptimizedScrollViews::EventRoads::RoadItemHolder;
using Roads = std::vector<std::shared_ptr<APIDef::RoadForEvent>>;

constexpr const char* kPage = "MobileAPP/Pages/6-2";
// The test's own node under the page, made at run time.
const std::string kCarousel = std::string(kPage) + '/' + "CarouselTest/OrganizeEventRoads";
constexpr const char* kBannerHost = "https://img.nolvi.test/organise/";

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

std::shared_ptr<APIDef::RoadForEvent> Road(int id, const std::string& label) {
    auto road = std::make_shared<APIDef::RoadForEvent>();
    road->id = id;
    road->label = label;
    road->banner_url = std::string(kBannerHost) + std::to_string(id) + ".png";
    return road;
}

// A carousel on the organise form's page, whose banners the test serves: picture i is i pixels
// wide and comes after the delay given for its road.
class OrganizeRoadsCarouselTest : public ::testing::Test {
protected:
    OrganizeRoadsCarouselTest()
        : h([](TestPlatform& p) { RouteServers(p); }, WithoutAccountStart()) {}

    void SetUp() override {
        h.platform().http().Route("GET", "organise/*", [this](const HttpRequest& request) {
            const std::string file = request.url.substr(request.url.rfind('/') + 1);
            const int id = std::stoi(file);
            return TestHttp::Reply(200, Png(id, id)).After(delays.count(id) ? delays[id] : 0);
        });
        PageManager::instance->JumpToPage("6", "2");
        h.Advance(0.1);
        Node* page = h.Find(kPage);
        ASSERT_NE(page, nullptr);
        NodePtr host = page->AddChild("CarouselTest");
        host->anchorMin = host->anchorMax = {0, 0};
        host->sizeDelta = {1080, 1920};
        host->anchoredPosition = {540, 960};
        carousel = &OrganizeEventRoadsScroll::Make(*host, {0, 700}, {1080, 400});
        h.Advance(0.05);
    }

    OrganizeEventRoadsScroll& scroll() { return *carousel.Get(); }
    RecyclingList& list() { return *scroll().GetNode().GetComponent<RecyclingList>(); }
    Node* Card(int i) { return list().RowFor(i); }
    std::string CardLabel(int i) { return Card(i)->Find("NameTxt")->GetComponent<Text>()->text; }
    const Image& CardBanner(int i) { return *Card(i)->Find("Panel/Image")->GetComponent<Image>(); }
    int CardBannerSize(int i) {
        const Image& banner = CardBanner(i);
        return banner.texture ? banner.texture->width : 0;
    }
    int Downloads(int id) {
        return h.platform().http().CountTo("organise/" + std::to_string(id) + ".png");
    }
    // Every card shows its own road's banner, or none.
    void ExpectNoCardShowsAnotherRoadsBanner() {
        for (int i = 0; i < list().Count(); ++i) {
            Node* card = Card(i);
            if (!card) continue;
            const int shown = CardBannerSize(i);
            EXPECT_TRUE(shown == 0 || shown == scroll().parameters.RoadsList[i]->id)
                << "card " << i << " shows picture " << shown;
            if (shown == 0) {
                EXPECT_EQ(CardBanner(i).color.a, 0.f) << "card " << i;
            }
        }
    }

    AppHarness h;
    Ref<OrganizeEventRoadsScroll> carousel;
    std::map<int, double> delays;
};

// Cards come 0.2 s after Setup, each with its label cut to 30 characters in the record itself,
// by characters (the 30th is two bytes here), and its banner once loaded, in white.
TEST_F(OrganizeRoadsCarouselTest, CardsComeAfterAFifthOfASecondWithTheirLabelsCut) {
    const std::string thirty = "Lighthouse Climb and the Capes";  // 30 characters
    const std::string cut = "Route des Crêtes du Col Noir é";     // 30 characters, 32 bytes
    Roads roads = {Road(11, cut + "s"), Road(12, thirty)};
    delays[11] = 0.2;
    scroll().Setup(roads);
    EXPECT_EQ(scroll().parameters.Images->size(), 2u);
    h.Advance(0.15);
    EXPECT_EQ(list().Count(), 0);
    EXPECT_TRUE(scroll().Data.empty());
    h.Advance(0.1);
    ASSERT_EQ(list().Count(), 2);
    EXPECT_EQ(scroll().Data[1].index, 1);
    EXPECT_EQ(CardLabel(0), cut);
    EXPECT_EQ(roads[0]->label, cut) << "the record keeps the cut";
    EXPECT_EQ(roads[1]->label, thirty);
    // No white card while the picture is on its way, and no empty template card.
    EXPECT_EQ(CardBanner(0).color.a, 0.f);
    EXPECT_FALSE(h.Find(kCarousel + '/' + "RoadCardTemplate")->ActiveSelf());
    h.Advance(0.3);
    EXPECT_EQ(CardBannerSize(0), 11);
    EXPECT_EQ(CardBanner(0).color, Color::White());
    EXPECT_EQ((*scroll().parameters.Images)[0]->width, 11);
}

// A card filled again with a road whose banner has loaded shows it at once, without a second
// download.
TEST_F(OrganizeRoadsCarouselTest, ARefilledCardShowsItsBannerWithoutANewDownload) {
    delays[23] = 100;
    scroll().Setup({Road(21, "First"), Road(22, "Second"), Road(23, "Third")});
    h.Advance(0.6);
    ASSERT_EQ(CardBannerSize(0), 21);
    list().ScrollToIndex(2, 0.5f);
    h.Advance(0.3);
    ASSERT_EQ(Card(0), nullptr) << "the card of the first road went to another";
    ExpectNoCardShowsAnotherRoadsBanner();
    list().ScrollToIndex(0, 0.5f);
    h.Advance(0.05);
    EXPECT_EQ(CardBannerSize(0), 21);
    EXPECT_EQ(Downloads(21), 1);
    ExpectNoCardShowsAnotherRoadsBanner();
}

// The middle card is tracked from 0.5 s after Setup: a move before leaves the index at 0.
TEST_F(OrganizeRoadsCarouselTest, TheMiddleCardIsTrackedOnlyFromHalfASecond) {
    scroll().Setup({Road(31, "First"), Road(32, "Second"), Road(33, "Third")});
    h.Advance(0.3);
    list().ScrollToIndex(1, 0.5f);
    h.Advance(0.05);
    EXPECT_EQ(scroll().currentIndex, 0);
    EXPECT_FALSE(scroll().inited);
    h.Advance(0.2);
    EXPECT_TRUE(scroll().inited);
    EXPECT_EQ(scroll().currentIndex, 0);
    h.Drag(kCarousel, {-700, 0});
    h.Advance(0.5);
    EXPECT_EQ(scroll().currentIndex, 2);
    // Clear takes the cards and the roads away.
    scroll().Clear();
    EXPECT_EQ(list().Count(), 0);
    EXPECT_TRUE(scroll().parameters.RoadsList.empty());
    EXPECT_EQ(scroll().currentIndex, 0);
    // Setup starts over; a scroll notice without cards finds no middle card.
    scroll().Setup({});
    h.Advance(0.6);
    ASSERT_TRUE(scroll().inited);
    scroll().OnScrollPositionChanged();
    EXPECT_EQ(scroll().currentIndex, 0);
    scroll().Clear();
    EXPECT_EQ(scroll().currentIndex, 0);
    EXPECT_FALSE(scroll().inited);
    EXPECT_EQ(list().Count(), 0);
    EXPECT_FALSE(scroll().parameters.Images.has_value());
    EXPECT_TRUE(scroll().parameters.RoadsList.empty());
}

// A banner that comes after a Clear or the next Setup, or for a card that shows another road by
// then, is not put on a card.
TEST_F(OrganizeRoadsCarouselTest, ALateBannerLandsOnlyOnItsOwnRoadsCard) {
    // Another Setup before the banner comes.
    delays[41] = 1;
    scroll().Setup({Road(41, "Old")});
    h.Advance(0.4);
    delays[42] = 100;
    scroll().Setup({Road(42, "New")});
    h.Advance(1.5);
    ASSERT_EQ(list().Count(), 1);
    EXPECT_EQ(CardLabel(0), "New");
    EXPECT_EQ(CardBannerSize(0), 0);
    EXPECT_EQ((*scroll().parameters.Images)[0], nullptr);

    // A Clear before it comes.
    delays[43] = 1;
    scroll().Setup({Road(43, "Cleared")});
    h.Advance(0.4);
    scroll().Clear();
    h.Advance(1.5);
    EXPECT_FALSE(scroll().parameters.Images.has_value());
    for (const auto& holder : scroll().holders) EXPECT_EQ(holder->bannerImage->texture, nullptr);

    // The card moved on to another road: the banner is kept for its road, shown when it is back.
    delays[51] = 1;
    delays[52] = delays[53] = 100;
    scroll().Setup({Road(51, "First"), Road(52, "Second"), Road(53, "Third")});
    h.Advance(0.3);
    list().ScrollToIndex(2, 0.5f);
    h.Advance(1.2);
    ASSERT_NE((*scroll().parameters.Images)[0], nullptr);
    ExpectNoCardShowsAnotherRoadsBanner();
    list().ScrollToIndex(0, 0.5f);
    h.Advance(0.05);
    EXPECT_EQ(CardBannerSize(0), 51);
    EXPECT_EQ(Downloads(51), 1);
}

// A card filled again while its banner is on its way does not ask for it again; the cards sit
// in the middle of the carousel with their label on the picture.
TEST_F(OrganizeRoadsCarouselTest, ABannerOnItsWayIsAskedForOnce) {
    delays[61] = 1;
    scroll().Setup({Road(61, "First"), Road(62, "Second"), Road(63, "Third")});
    h.Advance(0.3);
    const Rect view = scroll().GetNode().WorldRect();
    const Rect card = Card(0)->WorldRect(), panel = Card(0)->Find("Panel")->WorldRect(),
               name = Card(0)->Find("NameTxt")->WorldRect();
    EXPECT_NEAR(card.x + card.w / 2, view.x + view.w / 2, 0.5f);
    EXPECT_NEAR(name.x + name.w / 2, panel.x + panel.w / 2, 0.5f);
    EXPECT_GT(name.y, panel.y + panel.h / 2);
    list().ScrollToIndex(2, 0.5f);
    h.Advance(0.1);
    list().ScrollToIndex(0, 0.5f);
    h.Advance(1.2);
    EXPECT_EQ(Downloads(61), 1);
    EXPECT_EQ(CardBannerSize(0), 61);
}

}  // namespace
}  // namespace nolvi::testing
