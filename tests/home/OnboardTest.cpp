// The onboarding checklist on page 2-4 and the rider survey, driven through the scene over a
// scripted web API.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "home/DiscoveryItem.h"
#include "home/DiscoveryManager.h"
#include "home/QuizManager.h"
#include "link/GatewayFixture.h"
#include "link/ScreenApp.h"
#include "sensors/SensorMenuItem.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

using nlohmann::json;

constexpr const char* kPage = "MobileAPP/Pages/2-4";

// n counts from 1, as the node names do: RowPath(3) is "MobileAPP/Pages/2-4/DItem3".
std::string RowPath(int n) {
    return std::string(kPage) + "/" + ("DItem" + std::to_string(n));
}

// Success needs both codes: the HTTP status and the one inside the envelope. A refusal in these
// tests keeps HTTP 200 and puts 500 in the envelope instead. Data(nullptr) wraps a JSON null, for
// calls whose reply carries no data.
TestHttp::Reply Data(const json& data) {
    return TestHttp::Reply{200, Envelope(200, data.dump())};
}

// The list reply of app-config: one bool per value given.
TestHttp::Reply Prefs(const std::vector<bool>& values) {
    // Starting from an explicit array keeps the reply a list even with no values; a default json
    // would be dumped as null.
    json list = json::array();
    // Positions start at 0 and keys at 1, so values[0] travels as "Dicovery1Completed". The cast
    // turns the proxy that vector<bool> hands out into a plain bool, which json stores as true or
    // false.
    for (std::size_t i = 0; i < values.size(); ++i)
        list.push_back({{"key", "Dicovery" + std::to_string(i + 1) + "Completed"},
                        {"type", "bool"},
                        {"value", static_cast<bool>(values[i])}});
    return Data(list);
}

class OnboardTest : public GatewayFixture {
protected:
    // The routes must stand before the login, so that no request meets an unscripted address. By
    // default the list read fails and a store is confirmed at once; a test that needs something
    // else routes the same address again. The macro matters because a fatal failure inside LogIn
    // only leaves LogIn, and the set-up would otherwise carry on.
    void SetUp() override {
        GatewayFixture::SetUp();
        http().Route("GET", "app-config/list", TestHttp::Reply::Error("offline"));
        http().Route("POST", "app-config", Data(nullptr));
        ASSERT_NO_FATAL_FAILURE(LogIn());
    }

    TestHttp& http() { return h.platform().http(); }
    TestSettings& settings() { return h.platform().settings(); }

    // The second that passes lets undelayed replies land, while one delayed by 2.0 is still on its
    // way when this returns.
    void OpenChecklist() {
        PageManager::instance->JumpToPage("2", "4");
        h.Advance(1.0);
    }
    // The marks the rows show: true for done, one per row.
    std::vector<bool> Marks() {
        std::vector<bool> out;
        for (int n = 1; n <= DiscoveryManager::kItemCount; ++n) {
            const bool done = h.IsShown(RowPath(n) + "/LeftImgChecked");
            // Exactly one of the two marks may show; a row with both or neither is reported by its
            // number. This relies on IsShown, so the checklist has to be open first.
            EXPECT_NE(done, h.IsShown(RowPath(n) + "/LeftImgUnchecked")) << "row " << n;
            out.push_back(done);
        }
        return out;
    }
    // -1 marks a key that was never written, which keeps it apart from a stored 0. The result is
    // indexed from 0: Cached()[5] is "DiscoveryItem6".
    std::vector<int> Cached() {
        std::vector<int> out;
        for (int n = 1; n <= DiscoveryManager::kItemCount; ++n)
            out.push_back(settings().GetInt("DiscoveryItem" + std::to_string(n), -1));
        return out;
    }
    // Only the stores are returned, not the reads of app-config/list: tests expect this empty
    // right after the checklist has opened and asked for its list.
    std::vector<RecordedRequest> Stores() { return http().RequestsTo("app-config"); }
};

TEST_F(OnboardTest, AFreshChecklistShowsOnlyTheAccountDoneAndAsksTheServerForAllEight) {
    OpenChecklist();
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    // The list read failed here, so these are the defaults, and opening the page wrote them out:
    // the open tasks hold 0, not -1.
    EXPECT_EQ(Cached(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(http().RequestsTo("app-config/list").size(), 1u);
    const json configs = json::parse(http().LastTo("app-config/list")->Query("configs"));
    ASSERT_EQ(configs.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(configs[i]["key"], "Dicovery" + std::to_string(i + 1) + "Completed");
        EXPECT_EQ(configs[i]["type"], "bool");
        EXPECT_EQ(configs[i]["default_val"], i == 0);
    }
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(h.TextOf(RowPath(n) + "/Text").empty(), false);
}

TEST_F(OnboardTest, TheCacheShowsFirstAndAShortServerListChangesOnlyTheFirstRows) {
    // A stored 0 beats the default that shows the account row as done, so a later change of row 1
    // can only come from the server.
    settings().SetInt("DiscoveryItem1", 0);
    settings().SetInt("DiscoveryItem4", 1);
    settings().SetInt("DiscoveryItem6", 1);
    // The reply lands 2 seconds after the request, and opening uses up 1. The marks read first are
    // therefore the cache's, and the next 2 seconds bring the server's three values.
    http().Route("GET", "app-config/list", Prefs({true, true, false}).After(2.0));
    OpenChecklist();
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false, true, false, true, false, false}));
    h.Advance(2.0);
    // Rows 1 to 3 take the server's values; rows 4 and 6, beyond the end of its list, keep their
    // cached 1.
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false, true, false, true, false, false}));
    EXPECT_EQ(Cached(), (std::vector<int>{1, 1, 0, 1, 0, 1, 0, 0}));
}

TEST_F(OnboardTest, AFailedOrRefusedListLeavesTheCachedState) {
    settings().SetInt("DiscoveryItem2", 1);
    // The request itself succeeds and only the envelope refuses, a different path from the offline
    // error that the fixture scripts.
    http().Route("GET", "app-config/list", TestHttp::Reply{200, Envelope(500, "null")});
    OpenChecklist();
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false, false, false, false, false, false}));
}

TEST_F(OnboardTest, ACompletionIsStoredAndShownOnlyOnTheServersConfirmation) {
    // Not set up yet: nothing to mark, nothing sent.
    DiscoveryManager::DiscoveryItems.clear();
    DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kWorkout, true);
    h.Advance(0.5);
    EXPECT_TRUE(Stores().empty());

    OpenChecklist();
    // The state the row already shows sends nothing.
    DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kAccount, true);
    DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kGear, false);
    h.Advance(0.5);
    EXPECT_TRUE(Stores().empty());

    // The delay opens a gap to look into: after 0.5 s the store is sent but unconfirmed, after 1.5
    // s it is confirmed.
    http().Route("POST", "app-config", Data(nullptr).After(1.0));
    DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kWorkout, true);
    h.Advance(0.5);
    ASSERT_EQ(Stores().size(), 1u);
    // kWorkout is row 6, hence key 6 here and index 5 in the marks and the cache.
    EXPECT_EQ(Stores()[0].Query("key"), "Dicovery6Completed");
    EXPECT_EQ(Stores()[0].Query("type"), "bool");
    // The value travels as capitalised text, "True" or "False", not as a JSON bool.
    EXPECT_EQ(Stores()[0].Query("value"), "True");
    EXPECT_FALSE(Marks()[5]);
    EXPECT_EQ(Cached()[5], 0);
    h.Advance(1.0);
    EXPECT_TRUE(Marks()[5]);
    EXPECT_EQ(Cached()[5], 1);

    // Undone again, refused by the server: the device keeps showing it done.
    http().Route("POST", "app-config", TestHttp::Reply{200, Envelope(500, "null")});
    DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kWorkout, false);
    h.Advance(0.5);
    EXPECT_EQ(Stores().size(), 2u);
    EXPECT_EQ(Stores()[1].Query("value"), "False");
    EXPECT_TRUE(Marks()[5]);
    EXPECT_EQ(Cached()[5], 1);
}

TEST_F(OnboardTest, RowsOnAHiddenPageAreFoundAndMissingOnesAreLogged) {
    // The checklist page is not shown: its rows are inactive.
    ASSERT_FALSE(h.IsShown(kPage));
    DiscoveryManager::DiscoveryItems.clear();
    // Setting up one row against an empty map registers all eight, not just the one named.
    DiscoveryManager::SetupDiscoveryItem("DItem5", true);
    EXPECT_EQ(DiscoveryManager::DiscoveryItems.size(), 8u);
    DiscoveryItem* row = DiscoveryManager::DiscoveryItems["DItem5"].Get();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->Completed());
    EXPECT_EQ(settings().GetInt("DiscoveryItem5", -1), 1);

    // The rows run from 1 to 8, so this name matches none: it is logged and no setting is written
    // for it.
    DiscoveryManager::SetupDiscoveryItem("DItem9", true);
    EXPECT_TRUE(
        h.Logged("DiscoveryManager: Discovery item: DItem9 Could not be found in the "
                 "scene, please double check it!"));
    EXPECT_FALSE(settings().HasKey("DiscoveryItem9"));
    // A row found after a rebuild still answers.
    DiscoveryManager::SetupDiscoveryItem("DItem5", false);
    EXPECT_FALSE(row->Completed());
}

TEST_F(OnboardTest, TheTourAndCommunityRowsRunTheirActionsAndCompleteTheirTasks) {
    OpenChecklist();
    h.Press(RowPath(2) + "/Button");
    EXPECT_TRUE(h.IsShown("MobileAPP/TutorialScreens/Tutorial0"));
    EXPECT_FALSE(h.IsShown("MobileAPP/TutorialScreens/Tutorial1"));
    LoginManager::instance->ShowTutorialScreen(-1);
    h.Press(RowPath(8) + "/Button");
    EXPECT_EQ(h.platform().browser().opened(),
              std::vector<std::string>{DiscoveryItem::kDefaultFacebookUrl});
    // Both stores get the fixture's immediate confirmation, so one short wait is enough for both
    // marks.
    h.Advance(0.5);
    ASSERT_EQ(Stores().size(), 2u);
    EXPECT_EQ(Stores()[0].Query("key"), "Dicovery2Completed");
    EXPECT_EQ(Stores()[1].Query("key"), "Dicovery8Completed");
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false, false, false, false, false, true}));
}

TEST_F(OnboardTest, TheGroupPageAddressOpensOnlyWhenItIsAWebAddress) {
    settings().SetString(DiscoveryItem::kFacebookUrlKey, "javascript:alert(1)");
    OpenChecklist();
    h.Press(RowPath(8) + "/Button");
    EXPECT_TRUE(h.platform().browser().opened().empty());
    EXPECT_TRUE(h.Logged("only http and https addresses are opened"));
    // The address is read at the press, so the new setting counts without opening the page again.
    settings().SetString(DiscoveryItem::kFacebookUrlKey, "http://riders.example/group");
    h.Press(RowPath(8) + "/Button");
    EXPECT_EQ(h.platform().browser().opened(),
              std::vector<std::string>{"http://riders.example/group"});
}

TEST_F(OnboardTest, ALinkedScreenAppCompletesItsTask) {
    OpenChecklist();
    auto app = std::make_shared<ScreenApp>();
    MobileGateway::ServerResponses::CommandResult result;
    result.payload.command = "control_connect";
    // A failed connect reply must not complete the task; the same app object then reports success,
    // and only that is stored.
    result.payload.success = false;
    app->ConnectSuccess(result);
    h.Advance(0.5);
    EXPECT_TRUE(Stores().empty());
    result.payload.success = true;
    app->ConnectSuccess(result);
    h.Advance(0.5);
    ASSERT_EQ(Stores().size(), 1u);
    EXPECT_EQ(Stores()[0].Query("key"), "Dicovery4Completed");
    EXPECT_TRUE(Marks()[3]);
}

TEST_F(OnboardTest, AConnectedSensorCompletesItsTask) {
    OpenChecklist();
    NodePtr node = h.Find("MobileAPP")->AddChild("TestSensorRow");
    auto& row = node->AddComponent<SensorMenuItem>();
    // Connecting is not enough: the store goes out only once the state reaches connected.
    row.SetState(SensorMenuItem::State::connecting);
    h.Advance(0.5);
    EXPECT_TRUE(Stores().empty());
    row.SetState(SensorMenuItem::State::connected);
    h.Advance(0.5);
    ASSERT_EQ(Stores().size(), 1u);
    EXPECT_EQ(Stores()[0].Query("key"), "Dicovery3Completed");
    EXPECT_TRUE(Marks()[2]);
}

TEST(OnboardCanvas, WithoutACanvasNothingIsShownAndTheRowIsLogged) {
    EngineHarness h;
    // The map is static and outlives a test, so rows from an earlier one could still be in it.
    DiscoveryManager::DiscoveryItems.clear();
    DiscoveryManager::SetupDiscoveryItem("DItem3", true);
    EXPECT_TRUE(
        h.Logged("DiscoveryManager: Discovery item: DItem3 Could not be found in the "
                 "scene, please double check it!"));
    EXPECT_FALSE(h.platform().settings().HasKey("DiscoveryItem3"));
    // A row's actions without the app's shell do nothing.
    NodePtr node = h.engine().CreateNode("Row");
    auto& row = node->AddComponent<DiscoveryItem>();
    row.OpenFacebookPage();
    row.OpenTutorialPages();
    EXPECT_TRUE(h.platform().browser().opened().empty());
}

// A copied row keeps its marks: its state shows on its own, not on the row it came from.
TEST_F(OnboardTest, ACopiedRowShowsItsOwnMarks) {
    OpenChecklist();
    Node* original = h.Find(RowPath(3));
    auto* item = original->GetComponent<DiscoveryItem>();
    // The source row starts as not done, so that marking the copy done leaves the two in opposite
    // states. If the copy still held the source's mark nodes, the source would turn to checked
    // here.
    item->Completed(false);
    NodePtr copy = h.app().Instantiate(*original, original->Parent());
    copy->SetName("CopiedRow");
    copy->GetComponent<DiscoveryItem>()->Completed(true);
    // ActiveSelf reads the node's own flag, whatever its parents' state.
    EXPECT_TRUE(copy->Find("LeftImgChecked")->ActiveSelf());
    EXPECT_FALSE(copy->Find("LeftImgUnchecked")->ActiveSelf());
    EXPECT_FALSE(original->Find("LeftImgChecked")->ActiveSelf());
    EXPECT_TRUE(original->Find("LeftImgUnchecked")->ActiveSelf());
}

}  // namespace
}  // namespace nolvi::testing
