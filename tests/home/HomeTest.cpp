#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MenuButton.h"
#include "backend/records/AccountRecords.h"
#include "home/FriendActivitiesScroll.h"
#include "home/HomeFixture.h"
#include "ride/CatXRiding.h"
#include "support/TestAnalytics.h"

namespace nolvi::testing {
namespace {

using Names = std::vector<std::string>;

// --- Banner
// ---------------------------------------------------------------------------------------

struct BannerCase {
    const char* name;
    std::optional<int> stored;  // none: a fresh account
    std::optional<json> partner;
    std::string picture, page;
    int next;
};

class BannerTest : public HomeTest, public ::testing::WithParamInterface<BannerCase> {
protected:
    void SetUp() override {
        if (GetParam().stored) prefs["applaunch"] = *GetParam().stored;
        partner = GetParam().partner;
        HomeTest::SetUp();
    }
};

// Each stored count shows its picture and points the banner at its page; the count grows by one.
TEST_P(BannerTest, TheStoredCountPicksThePictureAndThePage) {
    const BannerCase& c = GetParam();
    EXPECT_EQ(CurrentPage(), "2-0");
    EXPECT_EQ(BannerUrl(), c.picture);
    EXPECT_EQ(home().onboardLink, c.page);
    EXPECT_EQ(prefs["applaunch"], c.next);
    EXPECT_EQ(h.Logged("loading image 3"), c.next > 3);
    h.Press(std::string(kHome) + "/MainImage");
    h.Advance(0.1);
    const auto opened = h.platform().browser().opened();
    if (c.page.starts_with("http"))
        EXPECT_EQ(h.platform().browser().lastOpened(), c.page);
    else
        EXPECT_TRUE(opened.empty()) << "only web addresses open";
}

const json kPartner = {{"mobile_home_banner", "https://partner.example/banner.png"},
                       {"mobile_home_link", "https://partner.example/offer"}};
INSTANTIATE_TEST_SUITE_P(
    Home, BannerTest,
    ::testing::Values(
        BannerCase{"fresh", std::nullopt, std::nullopt,
                   "https://nolvi.app/img/home/onboarding-1.png", "https://nolvi.app/welcome/1", 1},
        BannerCase{"one", 1, kPartner, "https://nolvi.app/img/home/onboarding-2.png",
                   "https://nolvi.app/welcome/2", 2},
        BannerCase{"two", 2, std::nullopt, "https://nolvi.app/img/home/onboarding-3.png",
                   "https://nolvi.app/welcome/3", 3},
        BannerCase{"three", 3, std::nullopt, "https://nolvi.app/img/home/banner.png",
                   "https://nolvi.app/news", 4},
        BannerCase{"partner", 7, kPartner, "https://partner.example/banner.png",
                   "https://partner.example/offer", 8},
        BannerCase{
            "partner without banner", 3,
            json{{"mobile_home_banner", ""}, {"mobile_home_link", "https://partner.example/offer"}},
            "https://nolvi.app/img/home/banner.png", "https://partner.example/offer", 4},
        BannerCase{"partner banner only", 3,
                   json{{"mobile_home_banner", "https://partner.example/banner.png"},
                        {"mobile_home_link", ""}},
                   "https://partner.example/banner.png", "https://nolvi.app/news", 4},
        BannerCase{"script link", 3,
                   json{{"mobile_home_banner", "https://partner.example/banner.png"},
                        {"mobile_home_link", "javascript:alert(1)"}},
                   "https://partner.example/banner.png", "javascript:alert(1)", 4},
        BannerCase{"file link", 3,
                   json{{"mobile_home_banner", ""}, {"mobile_home_link", "file:///etc/passwd"}},
                   "https://nolvi.app/img/home/banner.png", "file:///etc/passwd", 4}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// A second opening in the same run keeps the picture shown and moves on to the next page; after
// a logout the next login loads a picture again.
TEST_F(HomeTest, TheSecondOpeningKeepsThePictureAndALogoutForgetsIt) {
    EXPECT_EQ(BannerUrl(), "https://nolvi.app/img/home/onboarding-1.png");
    EXPECT_EQ(prefs["applaunch"], 1);
    // Shown as loaded: the picture stays for the next openings.
    home().mainImage->wasLoaded = true;
    PageManager::instance->JumpToPage("2", "1");
    h.Advance(0.5);
    OpenDashboard();
    EXPECT_EQ(BannerUrl(), "https://nolvi.app/img/home/onboarding-1.png");
    EXPECT_EQ(home().onboardLink, "https://nolvi.app/welcome/2");
    EXPECT_EQ(prefs["applaunch"], 2);
    prefs["applaunch"] = 3;
    home().mainImage->wasLoaded = true;
    PageManager::instance->JumpToPage("2", "1");
    h.Advance(0.5);
    OpenDashboard();
    // The default banner's page comes only with its picture.
    EXPECT_EQ(home().onboardLink, "https://nolvi.app/welcome/2");
    EXPECT_EQ(prefs["applaunch"], 4);

    LoginManager::instance->OnDisConnectButtonClick();
    EXPECT_EQ(BannerUrl(), "");
    ASSERT_NO_FATAL_FAILURE(LogIn());
    PageManager::instance->JumpToPage("2", "1");
    h.Advance(0.5);
    OpenDashboard();
    EXPECT_EQ(BannerUrl(), "https://nolvi.app/img/home/banner.png");
    EXPECT_EQ(prefs["applaunch"], 5);
}

// A banner job dropped while the dashboard was hidden is asked again at the next opening, even
// for the same picture.
TEST_F(HomeTest, ABannerDroppedWhileHiddenLoadsAtTheNextOpening) {
    home().ResetBanner();
    h.platform().http().Route("GET", "app-config", [](const HttpRequest&) {
        return Reply({{"key", "applaunch"}, {"type", "int"}, {"value", 3}}).After(1.0);
    });
    const auto openAndLeave = [this](bool stay) {
        PageManager::instance->JumpToPage("2", "1");
        h.Advance(0.5);
        PageManager::instance->JumpToPage("2", "0");
        h.Advance(0.3);
        if (!stay) PageManager::instance->JumpToPage("2", "1");
        h.Advance(1.5);
    };
    openAndLeave(false);
    ASSERT_EQ(BannerUrl(), "https://nolvi.app/img/home/banner.png");
    EXPECT_NE(home().mainImage->loadingUrl, "https://nolvi.app/img/home/banner.png");
    openAndLeave(true);
    EXPECT_EQ(home().mainImage->loadingUrl, "https://nolvi.app/img/home/banner.png");
}

// After a restart the stored count goes on: 3 gives the default banner and stores 4.
TEST_F(HomeTest, ARestartGoesOnFromTheStoredCount) {
    EXPECT_EQ(prefs["applaunch"], 1);
    prefs["applaunch"] = 3;
    h.Restart();
    auto& http = h.platform().http();
    (void)http;
    ASSERT_TRUE(h.RunUntil([] { return APIManager::instance->Servers() != nullptr; }, 1.0));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    OpenDashboard();
    EXPECT_EQ(BannerUrl(), "https://nolvi.app/img/home/banner.png");
    EXPECT_EQ(prefs["applaunch"], 4);
}

// The opening asks the Screen App to scan each kind of sensor and tells it the page.
TEST_F(HomeTest, TheOpeningAsksForTheScansAndSendsTheDashboardNavigation) {
    ConnectScreenApp();
    PageManager::instance->JumpToPage("2", "1");
    h.Advance(0.5);
    SidePanel& side = *PageManager::instance->sidePanel.Get();
    side.screenAppInfo.lock()->SetActive(false);
    const auto before = Sent().size();
    OpenDashboard();
    std::vector<std::string> order;
    const auto frames = Sent();
    for (std::size_t i = before; i < frames.size(); ++i) {
        const std::string request = frames[i].value("request", "");
        const json& p = frames[i]["payload"];
        if (request == "scan_sensors") order.push_back(p.value("message", ""));
        if (request == "nav_info") order.push_back("nav " + p.value("command", ""));
    }
    EXPECT_EQ(order, (Names{"power", "cadence", "trainer", "hr", "nav Dashboard"}));
    EXPECT_TRUE(PageManager::instance->sidePanel->dashBoardButton->IsSelected());
    EXPECT_TRUE(side.screenAppInfo.lock()->ActiveSelf()) << "the Screen App icon on";
}

// --- Feed
// -----------------------------------------------------------------------------------------

// The full load shows every item newest first; a refresh 10 s later adds the newest only and
// drops the oldest; an unchanged newest changes nothing.
TEST_F(HomeTest, TheFeedLoadsWholeAndEachRefreshAddsAtMostTheNewest) {
    EXPECT_EQ(FeedLines(), (Names{"ALEX rode 3 km", "ALEX rode 2 km", "ALEX rode 1 km"}));
    EXPECT_FALSE(h.IsShown(std::string(kHome) + "/Feed/Items/Content/ActivitySlotItem"));
    const auto asked = [&] { return h.platform().http().CountTo("community-event/get-list"); };
    // A full load restarts the refresh.
    home().setupCommunityActivities();
    h.Advance(0.1);
    EXPECT_EQ(FeedLines().size(), 3u);
    const int first = asked();
    h.Advance(9.5);
    EXPECT_EQ(asked(), first);
    h.Advance(1.0);
    EXPECT_EQ(asked(), first + 1);
    EXPECT_EQ(FeedLines().size(), 3u) << "the same newest: nothing changes";
    // Two new ones within one period: only the newer shows.
    feed = json::array({FeedItem(5), FeedItem(4), FeedItem(3), FeedItem(2)});
    h.Advance(10.0);
    EXPECT_EQ(FeedLines(), (Names{"ALEX rode 5 km", "ALEX rode 3 km", "ALEX rode 2 km"}));
    EXPECT_EQ(home().LatestActivitySlotItem->currentActivity->uuid, "ca-5");
    // An item without user shows an empty name and no flag.
    feed = json::array({{{"uuid", "ca-6"}, {"text", "rode alone"}}});
    h.Advance(10.0);
    EXPECT_EQ(FeedLines().front(), " rode alone");
    EXPECT_FALSE(home().LatestActivitySlotItem->UserCountryFlag->GetNode().ActiveSelf());

    // Left, the refresh ends at its next check and asks nothing more.
    PageManager::instance->JumpToPage("2", "1");
    h.Advance(0.5);
    const int left = asked();
    h.Advance(30.0);
    EXPECT_EQ(asked(), left);
    EXPECT_FALSE(home().getActivitiesCoroutine.Running());
}

// An empty feed is filled only by a full load; the refresh goes on asking.
TEST_F(HomeTest, AnEmptyFeedIsFilledOnlyByAFullLoad) {
    feed = json::array();
    home().setupCommunityActivities();
    h.Advance(0.5);
    EXPECT_TRUE(FeedLines().empty());
    feed = json::array({FeedItem(9)});
    h.Advance(10.5);
    EXPECT_TRUE(FeedLines().empty()) << "no newest line: nothing is new";
    EXPECT_TRUE(home().getActivitiesCoroutine.Running());
    home().setupCommunityActivities();
    h.Advance(0.5);
    EXPECT_EQ(FeedLines(), (Names{"ALEX rode 9 km"}));
}

// A failed feed read is logged and leaves the lines.
TEST_F(HomeTest, AFailedFeedReadLeavesTheLines) {
    h.platform().http().Route("GET", "community-event/get-list",
                              TestHttp::Reply{200, Envelope(500, "null")});
    h.Advance(10.5);
    EXPECT_EQ(FeedLines().size(), 3u);
    EXPECT_TRUE(h.Logged("no community activities"));
}

}  // namespace
}  // namespace nolvi::testing
