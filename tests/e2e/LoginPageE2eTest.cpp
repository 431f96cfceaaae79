// The login page against the simulator over real HTTP, as a rider uses it: the account typed
// into the form, "LOG IN", the home page, the session resumed by a relaunch, and the logout.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/App.h"
#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSecureStore.h"
#include "platform/qt/QtSettings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "sim/GatewaySim.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

class LoginPageE2eTest : public ::testing::Test {
protected:
    Cat3Manager& Account() { return *PageManager::instance->cat3Manager.Get(); }
    std::string Status() { return Account().page5_loginStatus->text; }
    bool FormShown() {
        auto prompt = Account().loginPrompt.lock();
        return PageKey() == "3-5" && prompt && prompt->ActiveInHierarchy() &&
               !PageManager::instance->switchingBetweenScreens;
    }
    // A finger on the middle of a node.
    void Tap(Node* node) {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(e2e::Tap(node)) << node->Name() << " is not shown";
        h.RunFor(0.05);
    }
    void TypeInto(InputField* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        Tap(field->NodePtrOrNull());
        h.GetApp().GetInput().TypeText(text);
        h.GetApp().GetInput().Submit();
    }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }

    E2eHarness h;
};

TEST_F(LoginPageE2eTest, TypedLoginLeadsHomeARelaunchResumesAndLogoutForgets) {
    ASSERT_TRUE(h.RunUntil([&] { return FormShown(); })) << "page " << PageKey();
    TypeInto(Account().loginInputField.Get(), sim::WebApi::kDemoEmail);
    TypeInto(Account().passwordInputField.Get(), sim::WebApi::kDemoPassword);
    EXPECT_EQ(Account().passwordInputField->GetText(), sim::WebApi::kDemoPassword);
    Tap(Find("MobileAPP/Pages/3-5/loginPrompt/Form/LoginButton"));

    ASSERT_TRUE(h.RunUntil([&] { return Status() == "Logged in!"; })) << Status();
    EXPECT_EQ(PageKey(), "3-5") << "the home page follows a second later";
    ASSERT_TRUE(h.RunUntil([&] { return PageKey() == "2-0"; }, 3));
    EXPECT_EQ(Status(), "");
    const SidePanel& panel = *PageManager::instance->sidePanel.Get();
    EXPECT_EQ(panel.userLabel->text, "D. RIDER");
    EXPECT_EQ(panel.flag->sprite, "FlagIcons/flag_" + std::string(sim::WebApi::kDemoCountryCode));
    EXPECT_EQ(h.Platform().GetSettings().GetString("login", ""), sim::WebApi::kDemoEmail);
    ASSERT_TRUE(h.Platform().GetSecureStore().Get("token").has_value());
    EXPECT_EQ(h.Sim().log().requests("auth/login").size(), 1);

    // A relaunch on the same stores resumes the session without the form.
    h.RestartApp();
    ASSERT_TRUE(h.RunUntil([&] {
        return LoginManager::instance->isLoggedIn && PageKey() == "2-0";
    })) << "page "
        << PageKey() << ", status " << Status();
    EXPECT_EQ(h.Sim().log().requests("auth/login").size(), 1) << "no second login";
    EXPECT_EQ(h.Sim().log().requests("auth/is_auth").size(), 1);
    EXPECT_EQ(Account().loginInputField->GetText(), sim::WebApi::kDemoEmail) << "prefilled";

    // The simulated Screen App reports through the gateway: the phone pairs and shows home.
    ASSERT_TRUE(
        h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }, 15));
    ASSERT_TRUE(h.RunUntil([&] { return PageKey() == "2-0"; }, 3));

    // Logout from the profile page: confirmed, back to the form, the stored login gone.
    PageManager::instance->JumpToPage("3", "0");
    ASSERT_TRUE(h.RunUntil([&] { return PageKey() == "3-0"; }));
    h.RunFor(0.5);
    Tap(Find("MobileAPP/Pages/3-0/LogOutButton"));
    ASSERT_TRUE(h.PopupShown());
    EXPECT_EQ(PageManager::instance->alertTitleLabel->text, "SIGN OUT CONFIRMATION");
    Tap(Find("MobileAPP/CustomPopup/Buttons/Yes"));
    ASSERT_TRUE(h.RunUntil([&] { return FormShown(); })) << "page " << PageKey();
    EXPECT_FALSE(LoginManager::instance->isLoggedIn);
    EXPECT_FALSE(h.Platform().GetSettings().HasKey("login"));
    EXPECT_FALSE(h.Platform().GetSecureStore().Get("token").has_value());
    EXPECT_FALSE(h.Platform().GetSecureStore().Get("uuid").has_value());
    EXPECT_EQ(Account().loginInputField->GetText(), "");
    EXPECT_EQ(Account().passwordInputField->GetText(), "");
    // The gateway heard the phone leave before its socket closed.
    EXPECT_TRUE(h.Sim().gatewaySim().lastCommand("gateway_unregister").has_value());
    EXPECT_EQ(ScreenManager::instance->connectedScreenApp, nullptr);
}

}  // namespace
}  // namespace nolvi::e2e
