#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DeepLinkingManager.h"
#include "app/MAPage.h"
#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "link/MobileGateway.h"
#include "roads_events/Cat6Manager.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {
namespace {

constexpr const char* kLink = "https://web.nolvi.test/event?code=";

// A component of the test's own to run routines on.
class Owner : public Component {};

class DeepLinksTest : public ::testing::Test {
protected:
    AppHarness h{[](TestPlatform& p) {
        RouteServers(p);
        p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
        // No event has these codes.
        p.http().Route("GET", "roads/event/*", TestHttp::Reply{200, Envelope(404, "null")});
        p.http().Route(
            "POST", "auth/login",
            TestHttp::Reply{200, Envelope(200, R"({"uuid":"4711","shortId":12,)"
                                               R"("token":"tok-1","email":"r@x.test"})")});
    }};

    void Open(const std::string& url) { h.platform().deepLinks().Activate(url); }
    static void LogIn(AppHarness& h) {
        ASSERT_TRUE(h.RunUntil([] { return APIManager::instance->Servers() != nullptr; }, 1.0));
        LoginManager::instance->userLogin.Get()->Login("r@x.test", "secret");
        ASSERT_TRUE(
            h.RunUntil([] { return LoginManager::instance->loggedInUserInfo != nullptr; }, 1.0));
    }
    // The codes the events search asked the web API for, in order.
    std::vector<std::string> Searched() {
        std::vector<std::string> codes;
        for (const auto& r : h.platform().http().RequestsTo("roads/event/*"))
            codes.push_back(r.Path().substr(std::string("roads/event/").size()));
        return codes;
    }
    std::string CurrentPage() {
        const MAPage* page = PageManager::instance->PageStackManagement->CurrentPage();
        return page ? page->Key() : "";
    }
};

// The manager listens from its first frame until it is gone.
TEST_F(DeepLinksTest, TheManagerSubscribesOnItsFirstFrameAndUnsubscribesWhenDestroyed) {
    h.StepFrames(2);
    EXPECT_EQ(h.platform().deepLinks().subscriberCount(), 1);
    Node* node = h.app().MobileApp().Find("DeepLinkingManager");
    ASSERT_NE(node, nullptr);
    h.app().Destroy(node);
    h.StepFrames(1);
    EXPECT_EQ(h.platform().deepLinks().subscriberCount(), 0);
}

TEST_F(DeepLinksTest, ALinkOpenedWhileLoggedInIsSearchedHalfASecondLater) {
    LogIn(h);
    Open(std::string(kLink) + "AB12cd34EF");
    h.Advance(0.45);
    EXPECT_TRUE(Searched().empty());
    h.Advance(0.1);
    EXPECT_EQ(Searched(), std::vector<std::string>{"AB12cd34EF"});
    EXPECT_TRUE(h.Logged("CODE: AB12cd34EF"));
    EXPECT_EQ(h.TextOf("MobileAPP/CustomPopup/Message"),
              "Race not found.\nPlease check code\nOR\ncontact the organizer.");
    h.Advance(3);
    EXPECT_EQ(Searched().size(), 1u);
}

// Links that launched the app wait through the login, each searched once, in the order they
// came, within a second of the login.
TEST_F(DeepLinksTest, LinksOpenedBeforeTheLoginWaitForIt) {
    Open(std::string(kLink) + "FIRST00001");
    Open(std::string(kLink) + "SECOND0002");
    h.Advance(5);
    EXPECT_TRUE(Searched().empty());
    LogIn(h);
    EXPECT_TRUE(h.RunUntil([&] { return Searched().size() == 2; }, 1.0));
    EXPECT_EQ(Searched(), (std::vector<std::string>{"FIRST00001", "SECOND0002"}));
    h.Advance(3);
    EXPECT_EQ(Searched().size(), 2u);
}

// Waiting links are bounded: the newest wait, the oldest go.
TEST_F(DeepLinksTest, AtMostSixteenLinksWait) {
    std::vector<std::string> codes;
    for (int i = 0; i < 18; ++i) {
        codes.push_back("CODE" + std::to_string(100000 + i));
        Open(kLink + codes.back());
    }
    h.Advance(1);
    EXPECT_EQ(h.CountLogged("links wait for a login; dropped the oldest"), 2);
    LogIn(h);
    h.Advance(1.5);
    EXPECT_EQ(Searched(), std::vector<std::string>(codes.begin() + 2, codes.end()));
}

TEST_F(DeepLinksTest, ALinkWithoutACodeLeadsHomeAfterOneSecondOnlyWhenLoggedIn) {
    Open("https://web.nolvi.test/event?other=1");
    h.Advance(2);
    EXPECT_NE(CurrentPage(), "2-0");
    EXPECT_TRUE(h.Logged("link without a code while logged out"));

    LogIn(h);
    h.Advance(2);
    PageManager::instance->JumpToPage("6", "0");
    h.Advance(1);
    ASSERT_EQ(CurrentPage(), "6-0");
    Open("https://web.nolvi.test/event");
    h.Advance(0.9);
    EXPECT_EQ(CurrentPage(), "6-0");
    h.Advance(0.2);
    EXPECT_EQ(CurrentPage(), "2-0");
    EXPECT_TRUE(Searched().empty());
}

// The events search answers an empty code itself; a code of another form never reaches it.
TEST_F(DeepLinksTest, AnEmptyCodeIsPassedOnAndAMalformedOneDropped) {
    LogIn(h);
    const std::vector<std::string> malformed = {
        "AB12cd34E",       // 9
        "AB12cd34EF1",     // 11
        "..%2Fx%2Fy%3Fa",  // 10 with path characters
        "AB12cd34%C3%89",  // 10 bytes, not ASCII
        "AB+2cd34EF",      // a space
        "AB12cd34E%00",    // a control character
    };
    for (const auto& code : malformed) Open(kLink + code);
    h.Advance(2);
    EXPECT_TRUE(Searched().empty());
    EXPECT_EQ(h.CountLogged("dropped a link whose code is not an event code"),
              static_cast<int>(malformed.size()));

    // The empty one is answered as not found, without a request.
    Open(kLink);
    h.Advance(0.6);
    EXPECT_TRUE(Searched().empty());
    EXPECT_EQ(h.TextOf("MobileAPP/CustomPopup/Message"),
              "Race not found.\nPlease check code\nOR\ncontact the organizer.");
}

TEST_F(DeepLinksTest, TheClipboardTakesTheText) {
    h.Advance(0.1);
    DeepLinkingManager::SetClipboard("https://web.nolvi.test/event?code=AB12cd34EF");
    EXPECT_EQ(h.platform().clipboard().writes(),
              std::vector<std::string>{"https://web.nolvi.test/event?code=AB12cd34EF"});
    EXPECT_EQ(DeepLinkingManager::ClipboardText(), "https://web.nolvi.test/event?code=AB12cd34EF");
}

// A delayed action runs once at its time, and not at all once its owner is gone.
TEST_F(DeepLinksTest, AWaitAndDoRoutineEndsWithItsOwner) {
    h.Advance(0.1);
    int kept = 0;
    int gone = 0;
    Node& root = *h.Find("MobileAPP");
    auto& keeper = root.AddChild("Keeper")->AddComponent<Owner>();
    auto& doomed = root.AddChild("Doomed")->AddComponent<Owner>();
    keeper.StartCoroutine(MobileGateway::WaitAndDo(1.0f, [&] { ++kept; }));
    doomed.StartCoroutine(MobileGateway::WaitAndDo(1.0f, [&] { ++gone; }));
    h.Advance(0.5);
    h.engine().Destroy(&doomed.GetNode());
    h.Advance(0.45);
    EXPECT_EQ(kept, 0);
    h.Advance(0.1);
    EXPECT_EQ(kept, 1);
    h.Advance(2);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(gone, 0);
}

}  // namespace
}  // namespace nolvi::testing
