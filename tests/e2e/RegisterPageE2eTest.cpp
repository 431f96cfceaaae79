// The registration page against the simulator over real HTTP: a form the server refuses field
// by field, then a good one, and the new rider logged in on the home page.
#include <gtest/gtest.h>

#include <string>

#include "app/App.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSettings.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// The trailing slash lets a control's name be appended directly, so "Email" becomes
// MobileAPP/Pages/3-4/Scroll/Content/Email.
constexpr const char* kForm = "MobileAPP/Pages/3-4/Scroll/Content/";

class RegisterPageE2eTest : public ::testing::Test {
protected:
    Cat3Manager& Account() { return *PageManager::instance->cat3Manager.Get(); }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }
    // Line numbers as the test uses them: 1 first name, 2 last name, 3 e-mail, 4 password, 5
    // confirm, 11 terms. An index past the end throws through at() instead of reading foreign
    // memory.
    std::string Label(int i) { return Account().errorLabels.at(i)->text; }
    bool Waiting() { return PageManager::instance->waitScreen.lock()->ActiveSelf(); }
    // Scrolls the form until the control is in view, then a finger on it.
    void Tap(const std::string& name) {
        Node* node = Find(kForm + name);
        // A failed ASSERT leaves only this helper; the calling test carries on and reports its own
        // failures after it.
        ASSERT_NE(node, nullptr) << name;
        auto* scroll = Find("MobileAPP/Pages/3-4/Scroll")->GetComponent<ScrollRect>();
        const Rect view = scroll->ViewRect();
        // Position 1 is the top of the form and 0 its bottom. The rectangle is read again after
        // each step of 0.05, since scrolling moves it, and the loop stops at the first position
        // where the control's full height lies inside the view.
        for (float p = 1; p >= 0; p -= 0.05f) {
            scroll->SetVerticalNormalizedPosition(p);
            const Rect r = node->WorldRect();
            if (r.y >= view.y && r.y + r.h <= view.y + view.h) break;
        }
        h.RunFor(0.05);
        // The namespace must be spelled out: inside the class the member Tap, which takes a name,
        // hides the free function that takes a node.
        ASSERT_TRUE(e2e::Tap(node)) << name << " is not shown";
        h.RunFor(0.05);
    }
    // The tap has to come first, because TypeText names no field and goes through the app's input.
    // The test empties a filled field with SetText before calling this again.
    void Type(const std::string& name, const std::string& text) {
        Tap(name);
        h.GetApp().GetInput().TypeText(text);
        h.GetApp().GetInput().Submit();
    }

    E2eHarness h;
};

TEST_F(RegisterPageE2eTest, FieldErrorsThenAnAccountThatLogsInAtOnce) {
    // The prompt is locked anew on each poll and may still be null. Waiting for the page switch to
    // end as well keeps the tap from landing in the middle of it.
    ASSERT_TRUE(h.RunUntil([&] {
        auto prompt = Account().loginPrompt.lock();
        return PageKey() == "3-5" && prompt && prompt->ActiveInHierarchy() &&
               !PageManager::instance->switchingBetweenScreens;
    }));
    ASSERT_TRUE(e2e::Tap(Find("MobileAPP/Pages/3-5/loginPrompt/Form/CreateAccount")));
    ASSERT_TRUE(h.RunUntil(
        [&] { return PageKey() == "3-4" && !PageManager::instance->switchingBetweenScreens; }));

    // The demo rider's e-mail, no names, a short password confirmed wrong, terms not accepted.
    Type("Email", sim::WebApi::kDemoEmail);
    // Five characters where eight are needed, and a confirmation that differs by one letter, so
    // both password lines must fill from a single press.
    Type("Password", "short");
    Type("Confirm", "shirt");
    Tap("RegisterButton");
    // Only the e-mail line is waited for; the checks below rely on the other lines being filled by
    // the time it is and the wait screen has gone.
    ASSERT_TRUE(h.RunUntil([&] { return !Label(3).empty() && !Waiting(); }));
    EXPECT_EQ(Label(3), "The email has already been taken.");
    EXPECT_EQ(Label(1), "The first name field is required.");
    EXPECT_EQ(Label(2), "The last name field is required.");
    EXPECT_EQ(Label(4), "The password must be at least 8 characters.");
    EXPECT_EQ(Label(5), "The confirm and password must match.");
    EXPECT_EQ(Label(11), "Please accept");
    EXPECT_EQ(Label(0), "");
    EXPECT_EQ(PageKey(), "3-4");
    EXPECT_FALSE(LoginManager::instance->isLoggedIn);

    // Put right, one field at a time; each edit clears its own line.
    Account().register_email->SetText("");
    Type("Email", "zoe.lind@nolvi.test");
    EXPECT_EQ(Label(3), "");
    EXPECT_EQ(Label(4), "The password must be at least 8 characters.");
    Type("FirstName", "Zoe");
    Type("LastName", "Lind");
    Account().register_password->SetText("");
    Type("Password", "Secret-pw1");
    Account().register_confirm->SetText("");
    Type("Confirm", "Secret-pw1");
    Tap("Terms/Toggle");
    // Checked before the second press, so no text of the first refusal can be mistaken for a
    // result of the next one.
    for (int i = 0; i < Cat3Manager::kRegisterErrorLabels; ++i) EXPECT_EQ(Label(i), "") << i;
    Tap("RegisterButton");

    // One press has to carry the app through both the registration and the login, hence an
    // explicit limit for this wait.
    ASSERT_TRUE(h.RunUntil([&] { return PageKey() == "2-0" && !Waiting(); }, 15))
        << "page " << PageKey() << ", status " << Account().page5_loginStatus->text;
    ASSERT_TRUE(LoginManager::instance->isLoggedIn);
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo->email, "zoe.lind@nolvi.test");
    EXPECT_EQ(PageManager::instance->sidePanel->userLabel->text, "Z. LIND");
    EXPECT_EQ(h.Platform().GetSettings().GetString("login", ""), "zoe.lind@nolvi.test");
    // The exact list also shows that the refused first form created no account.
    EXPECT_EQ(h.Sim().web().registeredEmails(), QStringList{"zoe.lind@nolvi.test"});
    const auto sent = h.Sim().log().requests("auth/register");
    // One request per press: index 0 is the refused form, index 1 the good one. The ASSERT guards
    // the indexing below.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].field("confirm"), "Secret-pw1");
    // The test never picks a country, and the field is then left out of the request altogether.
    EXPECT_FALSE(sent[1].hasField("country_id"));
    const auto logins = h.Sim().log().requests("auth/login");
    // A single login request: the refused form must not have set one off.
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].field("email"), "zoe.lind@nolvi.test");
}

}  // namespace
}  // namespace nolvi::e2e
