// The registration flow of the demo and the walk, on its own against the simulator: from the
// developer test panel of the step before to a new rider on the home page.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "sim/Fault.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"
#include "walk/RegisterFlows.h"
#include "walk/Status.h"
#include "walk/Walk.h"

namespace nolvi::e2e {
namespace {

// Runs a RegistrationFlow frame by frame and records what it reports and which views it passes
// through. Each test logs in the demo rider, builds a flow whose callbacks fill done and steps,
// and hands it to Run, which calls Frame from the RunUntil predicate until the flow ends or the
// time is up. The tests then compare that record with the requests and accounts the simulator
// holds. Two of them set a fault on one route first, and expect the flow to end with its reason.
class RegisterFlowE2eTest : public ::testing::Test {
protected:
    void LogIn() {
        // Empty optional means still running, an empty string means logged in, and other text is
        // the reason for failing.
        std::optional<std::string> error;
        walk::AutoLogin login({sim::WebApi::kDemoEmail, sim::WebApi::kDemoPassword},
                              [&](const std::string& e) { error = e; });
        login.Start();
        ASSERT_TRUE(h.RunUntil(
            [&] {
                // The login moves on only when Frame is called, so the predicate both drives it
                // and looks for its end.
                login.Frame();
                return error.has_value();
            },
            25));
        ASSERT_EQ(*error, "");
    }
    // Runs the flow to its end; the views at rest in order, each with the time it came up.
    std::optional<std::string> Run(walk::RegistrationFlow& flow, double seconds) {
        std::optional<std::string> result;
        flow.Start();
        // The outcome of the wait is not read: a timeout shows as an empty optional returned from
        // done.
        h.RunUntil(
            [&] {
                flow.Frame();
                const walk::ScreenView v = walk::CurrentView();
                const std::string view = v.page + "|" + v.overlay;
                // Views are noted only at rest and only when they differ from the last one, so a
                // view polled over many frames gives one entry, while a return to it after another
                // view gives a second.
                if (v.atRest && (views.empty() || views.back() != view)) {
                    views.push_back(view);
                    // Pushed together with the view, so since[i] is the time views[i] was first
                    // seen.
                    since.push_back(std::chrono::steady_clock::now());
                }
                return result.has_value() || done.has_value();
            },
            seconds);
        return done;
    }
    std::string Said() {
        std::string text;
        for (const auto& s : steps) text += s + "\n";
        return text;
    }

    // Written by the callback each test gives its flow, not by Run itself. It is never reset,
    // which suits one flow per fixture.
    std::optional<std::string> done;
    std::vector<std::string> steps, views;
    std::vector<std::chrono::steady_clock::time_point> since;
    E2eHarness h;
};

TEST_F(RegisterFlowE2eTest, FromTheTestPanelToANewRiderOnTheHomePage) {
    LogIn();
    // Puts the test panel up before the flow starts; it is the popup in the first expected view.
    LoginManager::instance->OnStartPanelClick();
    h.RunFor(0.2);
    // The last argument is the hold in seconds that the view times are checked against further
    // down.
    walk::RegistrationFlow flow(
        sim::WebApi::kDemoEmail, [&](const std::string& e) { done = e; },
        [&](const std::string& s) { steps.push_back(s); }, 0.6);
    ASSERT_TRUE(Run(flow, 60).has_value()) << Said();
    EXPECT_EQ(*done, "") << Said();

    EXPECT_TRUE(flow.Email().starts_with("zoe.lind.")) << flow.Email();
    EXPECT_EQ(flow.ShownName(), "Z. LIND");
    ASSERT_TRUE(LoginManager::instance->loggedInUserInfo);
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo->email, flow.Email());
    EXPECT_EQ(walk::PageKey(), "2-0");
    EXPECT_EQ(walk::CurrentView().overlay, "") << "the test panel is gone";
    EXPECT_FALSE(walk::RegistrationErrorsShown());

    // What the server received: the mistakes first, then the form put right.
    const auto sent = h.Sim().log().requests("auth/register");
    // Exactly two sends, asserted before either is indexed.
    ASSERT_EQ(sent.size(), 2);
    // The demo rider's address already has an account, which is what brings up the "already been
    // taken" error.
    EXPECT_EQ(sent[0].field("email"), sim::WebApi::kDemoEmail);
    EXPECT_EQ(sent[0].field("fname"), "Zoe");
    EXPECT_EQ(sent[0].field("lname"), "");
    EXPECT_EQ(sent[0].field("password"), "short");
    EXPECT_EQ(sent[0].field("confirm"), "shirt");
    // Terms not accepted means the field is left out of the form, not sent empty, so its presence
    // is checked and not its value.
    EXPECT_FALSE(sent[0].hasField("terms"));
    EXPECT_EQ(sent[1].field("email"), QString::fromStdString(flow.Email()));
    EXPECT_EQ(sent[1].field("lname"), "Lind");
    EXPECT_EQ(sent[1].field("password"), sent[1].field("confirm"));
    EXPECT_EQ(sent[1].field("terms"), "1");
    // The refused first send must have made no account: the corrected address is the only one
    // registered.
    EXPECT_EQ(h.Sim().web().registeredEmails(), QStringList{QString::fromStdString(flow.Email())});

    // The screens in order, each photographed: the field errors stay up the hold.
    const char* const expected[] = {"Profile|popup", "login|", "Create account|",
                                    "Create account|field errors", "Home|"};
    std::size_t at = 0;
    std::string seen;
    for (const auto& v : views) seen += v + "; ";
    // The expected views must appear in this order, but others may lie between them. With views
    // "Profile|popup", "Profile|", "login|" the index goes from 0 to 2 for the second entry.
    // Running off the end means a view is absent or came too early.
    for (const char* view : expected) {
        while (at < views.size() && views[at] != view) ++at;
        ASSERT_LT(at, views.size()) << view << " not in order in " << seen;
        if (std::string(view) == "Create account|field errors" || std::string(view) == "login|") {
            // How long a view stayed is the gap to the next one, so there must be a next one.
            ASSERT_LT(at + 1, views.size());
            // Slightly under the 0.6 s hold, because the times are taken when a frame is polled
            // and not at the change itself.
            EXPECT_GE(std::chrono::duration<double>(since[at + 1] - since[at]).count(), 0.55)
                << view;
        }
    }
    // Each piece is searched for on its own, which does not check their order. The second send is
    // split around the generated part of the address, which differs from what the test can spell
    // out.
    const std::string said = Said();
    for (const char* line :
         {"registration: log out from the profile page\n",
          "registration: logged out, the login page shows\n",
          "registration: press Create account on the login page\n",
          "registration: sent with demo@nolvi.test, no last name, a short password confirmed "
          "wrong and the terms not accepted\n",
          "registration: the server says The last name field is required.; The email has "
          "already been taken.; The password must be at least 8 characters.; The confirm and "
          "password must match.; Please accept\n",
          "registration: sent again as zoe.lind.", "@nolvi.test with the terms accepted\n",
          "@nolvi.test logged in on the home page as Z. LIND\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

// A server that never answers the form: the flow gives up with a reason, not silently.
TEST_F(RegisterFlowE2eTest, NoAnswerToTheFormEndsTheFlowWithItsReason) {
    LogIn();
    // Set after LogIn, so the demo rider's own login is not touched.
    h.Sim().setFault("auth/register", sim::Fault::Never);
    walk::RegistrationFlow flow(
        sim::WebApi::kDemoEmail, [&](const std::string& e) { done = e; },
        [&](const std::string& s) { steps.push_back(s); }, 0.2);
    // A value here shows that the flow gave up by itself within the 40 s and was not cut off by
    // the wait.
    ASSERT_TRUE(Run(flow, 40).has_value()) << Said();
    EXPECT_EQ(*done, "no field errors from the server");
    EXPECT_EQ(walk::PageKey(), "3-4");
    // The demo rider was logged out on the way to the form, and no new rider took the place.
    EXPECT_FALSE(LoginManager::instance->isLoggedIn);
}

// The account is made but its login never answers: the flow says the rider did not get home.
TEST_F(RegisterFlowE2eTest, ALoginThatNeverAnswersEndsTheFlowWithItsReason) {
    LogIn();
    // This has to follow LogIn, or the fixture's own login could be held up as well.
    h.Sim().setFault("auth/login", sim::Fault::Never);
    walk::RegistrationFlow flow(
        sim::WebApi::kDemoEmail, [&](const std::string& e) { done = e; },
        [&](const std::string& s) { steps.push_back(s); }, 0.2);
    ASSERT_TRUE(Run(flow, 45).has_value()) << Said();
    EXPECT_EQ(*done, "the new rider did not reach the home page ()");
    // The registration itself went through, so the account exists on the server although the flow
    // reports a failure.
    EXPECT_EQ(h.Sim().web().registeredEmails(), QStringList{QString::fromStdString(flow.Email())});
    EXPECT_FALSE(LoginManager::instance->isLoggedIn);
}

}  // namespace
}  // namespace nolvi::e2e
