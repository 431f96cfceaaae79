/*
 * Runs the login category of the app against canned replies and checks what the rider sees, what
 * is sent and what is stored. Start boots the app with its routes and stored values, and the app
 * then checks the server status, tries a stored login if there is one, and otherwise shows the
 * form with the carousel. Tests go on from there through presses, typing and simulated time, so
 * many numbers are seconds measured against a reply, a page change or a time-out. LandingTest
 * builds on the same start and swaps in a carousel of a chosen length to follow its rotation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiTestBase.h"
#include "app/SnapPageDots.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginLandingPage.h"
#include "backend/LoginManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Pager.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi::testing {
namespace {

constexpr const char* kLogin = "MobileAPP/Pages/3-5/loginPrompt";
constexpr const char* kForm = "MobileAPP/Pages/3-5/loginPrompt/Form";

// The account the server returns on success. With superUser 0 the SuperTest flavour refuses the
// login although the server accepted it, so tests that want to get in under that flavour pass 1.
std::string User(int superUser = 0) {
    return R"({"uuid":"4711","token":"tok-new","email":"rider@example.com","short_name":"Zoe",)"
           R"("units":1,"super_user":)" +
           std::to_string(superUser) + "}";
}

// The status is the envelope's payload, so the request succeeds even when the server reports
// itself down. The tests use 0 for down, 1 for running and 2 for maintenance, which begins after
// interval seconds.
std::string Status(int status, int interval = 0) {
    return Envelope(200, "{\"status\":" + std::to_string(status) +
                             ",\"interval\":" + std::to_string(interval) + "}");
}

class LoginPageTest : public ApiTestBase {
protected:
    // Comes before the first Boot and holds for the whole test, including those that call Start
    // several times.
    LoginPageTest() { WithAccountStart(); }

    // Boots with a server status reply; `more` adds routes and stored values. The app's own
    // start opens the login page and checks the status, once.
    void Start(TestHttp::Reply status, const std::function<void(TestPlatform&)>& more = nullptr) {
        Boot(
            [&](TestPlatform& p) {
                // The three names share one address. The stored API name therefore changes which
                // stored keys are read, while the requests still reach the same test routes.
                p.http().Route(
                    "GET", "servers.json",
                    TestHttp::Reply{
                        200, Envelope(200, std::string("[{\"name\":\"public\","
                                                       "\"api\":\"") +
                                               kTestApi + "\"},{\"name\":\"eu-dev-2\",\"api\":\"" +
                                               kTestApi + "\"},{\"name\":\"supertest\",\"api\":\"" +
                                               kTestApi + "\"}]")});
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                p.http().Route("GET", "server/status", status);
                // The default login succeeds. A test that needs a refusal routes the same path
                // again, and the later route wins.
                p.http().Route("POST", "auth/login", TestHttp::Reply{200, Envelope(200, User())});
                RouteAccountLists(p);
                // Comes last so that its routes replace the ones above, and inside the callback so
                // that stored tokens and clock settings are in place when the start-up reads them.
                if (more) more(p);
            },
            true);
        h().Advance(1.0);
        // The count is 1 after a repeated Start too: a new Boot begins with an empty request log,
        // which the tests with several cases rely on.
        EXPECT_EQ(http().CountTo("server/status"), 1);
    }
    Cat3Manager& account() { return *pages().cat3Manager.Get(); }
    std::string StatusLine() { return account().page5_loginStatus->text; }
    bool FormShown() { return h().IsShown(kForm); }
    std::string CurrentPage() { return pages().PageStackManagement->CurrentPage()->Key(); }
    // The press focuses the field; the text then goes to whatever has the focus, so the order
    // matters.
    void Type(const std::string& field, const std::string& text) {
        h().Press(field);
        h().app().GetInput().TypeText(text);
        h().app().GetInput().Submit();
    }
    // The 0.05 s are enough for a routed reply to arrive but far less than the second the app
    // waits before it goes home. A test can therefore still read "Logged in!", or "Logging in.."
    // when no reply comes.
    void LogInThroughForm(const std::string& email, const std::string& password) {
        Type(std::string(kForm) + "/Email", email);
        Type(std::string(kForm) + "/Password", password);
        h().Press(std::string(kForm) + "/LoginButton");
        h().Advance(0.05);
    }
    int Page() { return account().LoginLandingHScrollSnap->CurrentPage(); }
    // Landing pages built and on display; 0 while the carousel is hidden.
    int CarouselPages() {
        Pager& pager = *account().LoginLandingHScrollSnap.Get();
        return pager.GetNode().ActiveInHierarchy() ? pager.PageCount() : 0;
    }
};

TEST_F(LoginPageTest, WithoutAStoredLoginTheFormAndCarouselShow) {
    // Nothing is in the secure store, so the login check has no pair to send and is skipped
    // altogether.
    Start(TestHttp::Reply{200, Status(1)});
    EXPECT_EQ(CurrentPage(), "3-5");
    EXPECT_TRUE(FormShown());
    EXPECT_FALSE(h().IsShown("MobileAPP/Pages/3-5/SplashScreenLogo"));
    EXPECT_EQ(http().CountTo("auth/is_auth"), 0);
    // The three landing pages with their texts; the title breaks at blanks.
    Pager& pager = *account().LoginLandingHScrollSnap.Get();
    ASSERT_EQ(pager.PageCount(), 3);
    // Holds the content while the raw component pointers below are in use.
    auto content = pager.content.lock();
    auto* first = content->Children().front()->GetComponent<LoginLandingPageUITemplate>();
    auto* last = content->Children().back()->GetComponent<LoginLandingPageUITemplate>();
    EXPECT_EQ(first->_title->text, "Ride\nanywhere");
    EXPECT_TRUE(first->_paragraphImage->GetNode().ActiveSelf());
    EXPECT_FALSE(last->_paragraphImage->GetNode().ActiveSelf()) << "a record without a picture";
    EXPECT_EQ(account().LoginLandingPageDots->dots.size(), 3u);
    EXPECT_FALSE(Popup().has_value());
}

TEST_F(LoginPageTest, ServerDownKeepsTheFormHidden) {
    // The stored token is there to be ignored: without it the missing login check would prove
    // nothing about the server being down.
    Start(TestHttp::Reply{200, Status(0)},
          [](TestPlatform& p) { p.secureStore().Set("token", "t"); });
    EXPECT_EQ(Popup(), std::optional<std::string>(kServerDownText));
    EXPECT_FALSE(FormShown());
    EXPECT_TRUE(h().IsShown("MobileAPP/Pages/3-5/SplashScreenLogo"));
    EXPECT_EQ(http().CountTo("auth/is_auth"), 0);
}

TEST_F(LoginPageTest, MaintenanceNoticeInLocalTimeAndTheStoredLoginResumesBehindIt) {
    Start(TestHttp::Reply{200, Status(2, 7200)}, [](TestPlatform& p) {
        // 26 December 2026, 10:15 in a zone one hour east of UTC.
        p.clock().SetUtcMillis(1798276500000);
        // The offset is in seconds. The start is 09:15 UTC, shown locally as 10:15, and 7200 s
        // later it is 12:15, the time in the expected text. An app that formatted UTC would say
        // 11:15.
        p.clock().SetFixedOffset(3600);
        p.secureStore().Set("token", "good");
        p.secureStore().Set("uuid", "4711");
        // The name public makes the check read the keys token and uuid that are set above.
        p.settings().SetString(APIManager::_currentAPINameKey, "public");
        p.http().Route("GET", "auth/is_auth", TestHttp::Reply{200, Envelope(200, User())});
    });
    EXPECT_EQ(Popup(), std::optional<std::string>(
                           "We will be performing scheduled maintenance beginning on 26 Dec\nat "
                           "12:15 PM #trovexa"));
    // The notice does not block the chain: the login check has gone out and succeeded before the
    // popup is dismissed.
    ASSERT_EQ(http().CountTo("auth/is_auth"), 1);
    EXPECT_EQ(http().RequestsTo("auth/is_auth")[0].Header("token"), "good");
    EXPECT_TRUE(LoginManager::instance->isLoggedIn);
    h().Press("MobileAPP/CustomPopup/Buttons/OK");
    EXPECT_TRUE(h().Logged("OK"));
}

// Which stored pair the check sends, by the stored API name.
TEST_F(LoginPageTest, TheStoredPairFollowsTheApiName) {
    struct Case {
        const char* apiName;
        const char* tokenKey;
        const char* uuidKey;
        const char* sentToken;  // "" : the pair is read from keys that do not exist
        bool loggedIn;
    };
    // In the third case only the dev pair is stored while the name is public. The check still goes
    // out, but it reads token, finds nothing and sends an empty value, which the route below
    // answers with 401.
    const Case cases[] = {
        {"public", "token", "uuid", "good", true},
        {"eu-dev-2", "tokendev", "uuiddev", "good", true},
        {"public", "tokendev", "uuiddev", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.apiName) + " " + c.tokenKey);
        // Each case boots with an empty store. The third one depends on that, as the first stored
        // a good token under the very key it must find missing.
        Start(TestHttp::Reply{200, Status(1)}, [&](TestPlatform& p) {
            p.settings().SetString(APIManager::_currentAPINameKey, c.apiName);
            p.secureStore().Set(c.tokenKey, "good");
            p.secureStore().Set(c.uuidKey, "4711");
            // Answers by the header that was really sent, so a case passes only if the app read
            // the right key.
            p.http().Route("GET", "auth/is_auth", [](const HttpRequest& r) {
                for (const auto& [name, value] : r.headers)
                    if (name == "token" && value == "good")
                        return TestHttp::Reply{200, Envelope(200, User())};
                return TestHttp::Reply{200, Envelope(401, "null")};
            });
        });
        ASSERT_EQ(http().CountTo("auth/is_auth"), 1);
        EXPECT_EQ(http().RequestsTo("auth/is_auth")[0].Header("token"), c.sentToken);
        // The outcome shows in several places at once: a resumed login hides form and carousel and
        // asks for the started roads, a refused one shows both and asks for nothing more.
        EXPECT_EQ(StatusLine(), c.loggedIn ? "Logged in!" : "Invalid email or password.");
        EXPECT_EQ(FormShown(), !c.loggedIn);
        EXPECT_EQ(CarouselPages(), c.loggedIn ? 0 : 3);
        EXPECT_EQ(http().CountTo("roads/started"), c.loggedIn ? 1 : 0);
        if (!c.loggedIn) {
            EXPECT_TRUE(h().platform().secureStore().Get(c.tokenKey)) << "kept after a failure";
        }
    }
}

TEST_F(LoginPageTest, AStatusErrorOffersRetryButNotForTheClientsOwnPopups) {
    // The 500 is in the body of a reply with HTTP status 200, so the client has to look at the
    // body to see the error.
    Start(TestHttp::Reply{200, R"({"status":500,"message":"Database offline"})"},
          [](TestPlatform& p) { p.secureStore().Set("token", "t"); });
    EXPECT_EQ(Popup(), std::optional<std::string>("Error code: 500\nDatabase offline"));
    EXPECT_FALSE(FormShown());
    EXPECT_EQ(http().CountTo("auth/is_auth"), 0) << "the chain stops at an error";
    // With the token gone the retried chain ends at the form. Left in place, it would lead on to a
    // login check first.
    h().platform().secureStore().Remove("token");
    http().Route("GET", "server/status", TestHttp::Reply{200, Status(1)});
    h().Press("MobileAPP/CustomPopup/Buttons/Retry");
    h().Advance(0.1);
    EXPECT_FALSE(Popup().has_value());
    EXPECT_TRUE(FormShown());

    // A status call that never answers ends in the client's time-out, with the same way out.
    Start(TestHttp::Reply::Never());
    // With the second inside Start this makes 11.5 s, past the client's limit of 10 s.
    h().Advance(10.5);
    EXPECT_EQ(Popup(), std::optional<std::string>("Api request TIMED OUT"));
    EXPECT_TRUE(h().IsShown("MobileAPP/CustomPopup/Buttons/Retry"));

    // These two codes get texts of their own instead of the "Error code:" form that 500 produced
    // above.
    for (const auto& [status, text] : {std::pair{426, kUpdateText}, {503, kServerDownText}}) {
        Start(
            TestHttp::Reply{200, "{\"status\":" + std::to_string(status) + ",\"message\":\"x\"}"});
        EXPECT_EQ(Popup(), std::optional<std::string>(text)) << status;
    }
}

// What a login stores and what a logout deletes, per flavour.
TEST_F(LoginPageTest, FormLoginThenLogoutPerFlavour) {
    // The login key holds the e-mail in the plain settings, while deleted and kept name entries of
    // the secure store.
    struct Case {
        APIManager::AppType flavour;
        const char* loginKey;
        std::vector<std::string> deleted;
        const char* kept;  // a key of the other flavour, untouched
    };
    const Case cases[] = {
        {APIManager::AppType::Normal,
         "login",
         {"token", "uuid", "tokendev", "uuiddev"},
         "token_superTest"},
        {APIManager::AppType::SuperTest,
         "login_superTest",
         {"token_superTest", "uuid_superTest"},
         "token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loginKey);
        Start(TestHttp::Reply{200, Status(1)}, [&](TestPlatform& p) {
            // Rank 1 lets the SuperTest case in; the Normal case does not need it.
            p.http().Route("POST", "auth/login", TestHttp::Reply{200, Envelope(200, User(1))});
            for (const auto& key : c.deleted) p.secureStore().Set(key + "-unused", "x");
            p.secureStore().Set(c.kept, "other");
        });
        // Set after the start and before the form is used, because the login chooses its settings
        // key by the flavour.
        api().CurrentAppType = c.flavour;
        // The blank in the password checks that the form body is encoded and decoded without loss.
        LogInThroughForm("rider@example.com", "pa ss");
        const auto sent = http().RequestsTo("auth/login");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Form("email"), "rider@example.com");
        EXPECT_EQ(sent[0].Form("password"), "pa ss");
        EXPECT_EQ(StatusLine(), "Logged in!");
        EXPECT_EQ(h().platform().settings().GetString(c.loginKey, ""), "rider@example.com");
        EXPECT_TRUE(PageManager::IsImperial());
        EXPECT_TRUE(LoginManager::instance->isLoggedIn);
        EXPECT_EQ(http().CountTo("roads/started"), 1) << "the started roads, not shown";
        EXPECT_EQ(CurrentPage(), "3-5");
        // Together with the 0.05 s in LogInThroughForm this passes the one second delay, so the
        // page change is due within it.
        h().Advance(1.0);
        EXPECT_EQ(CurrentPage(), "2-0") << "home 1 s later";
        EXPECT_EQ(StatusLine(), "");
        EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());

        // Logged in, the category's entry is the profile page with its logout.
        account().OpenCatHomePage();
        h().Advance(0.6);
        EXPECT_EQ(CurrentPage(), "3-0");
        h().Press("MobileAPP/Pages/3-0/LogOutButton");
        EXPECT_EQ(pages().alertTitleLabel->text, "SIGN OUT CONFIRMATION");
        // Declining must change nothing: the popup closes and the user stays loaded, which lets
        // the same button be pressed again below.
        h().Press("MobileAPP/CustomPopup/Buttons/No");
        h().Advance(0.1);
        EXPECT_FALSE(Popup().has_value());
        EXPECT_TRUE(LoginManager::instance->loggedInUserInfo);
        // Taken just before the logout, so that the later comparison counts only the check the
        // logout causes, whatever ran earlier.
        const int statusChecks = http().CountTo("server/status");
        h().Press("MobileAPP/Pages/3-0/LogOutButton");
        h().Advance(0.1);
        h().Press("MobileAPP/CustomPopup/Buttons/Yes");
        h().Advance(0.6);
        EXPECT_FALSE(LoginManager::instance->loggedInUserInfo);
        EXPECT_FALSE(h().platform().settings().HasKey(c.loginKey));
        for (const auto& key : c.deleted)
            EXPECT_FALSE(h().platform().secureStore().Get(key)) << key;
        // The other flavour's login survives, so signing out of one does not sign the rider out of
        // the other.
        EXPECT_EQ(h().platform().secureStore().Get(c.kept), std::optional<std::string>("other"));
        EXPECT_EQ(CurrentPage(), "3-5");
        EXPECT_EQ(http().CountTo("server/status"), statusChecks + 1);
        EXPECT_TRUE(FormShown()) << "no stored login is left, so the form follows";
        // The fields are emptied as well; the next person at the form does not find the previous
        // e-mail or password.
        EXPECT_EQ(account().loginInputField->GetText(), "");
        EXPECT_EQ(account().passwordInputField->GetText(), "");
    }
}

// A login or token check whose reply never comes fails after 10 s with the transport's text,
// as any transport error does.
// The server forgets the session during a ride's gateway lookup: the rider is back on the
// login page, which checks the server again and says why.
TEST_F(LoginPageTest, ASessionTheServerEndsReturnsToTheLoginPageAndSaysSo) {
    Start(TestHttp::Reply{200, Status(1)});
    LogInThroughForm("rider@example.com", "secret");
    h().Advance(1.0);
    ASSERT_TRUE(LoginManager::instance->isLoggedIn);
    ASSERT_EQ(CurrentPage(), "2-0");
    // Replaced only once the rider is on the home page, so the login itself still runs with a
    // gateway that answers normally.
    http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(401, "null")});
    // Nothing is pressed here. The app makes its next gateway lookup by itself, and the 401 in
    // that reply ends the session.
    ASSERT_TRUE(h().RunUntil([] { return !LoginManager::instance->isLoggedIn; }, 10));
    h().Advance(1.0);
    EXPECT_EQ(CurrentPage(), "3-5");
    EXPECT_TRUE(FormShown());
    EXPECT_EQ(StatusLine(), "Your session has ended. Please log in again.");
    // One check from the start and one from the return to the login page.
    EXPECT_EQ(http().CountTo("server/status"), 2);
}

TEST_F(LoginPageTest, ALostReplyFailsAfterTenSeconds) {
    Start(TestHttp::Reply{200, Status(1)}, [](TestPlatform& p) {
        p.secureStore().Set("token", "good");
        p.secureStore().Set("uuid", "4711");
        // Neither login route ever answers, so the test goes through the time-out twice: first for
        // the stored login, then for the form.
        p.http().Route("GET", "auth/is_auth", TestHttp::Reply::Never());
        p.http().Route("POST", "auth/login", TestHttp::Reply::Never());
    });
    ASSERT_EQ(http().CountTo("auth/is_auth"), 1);
    h().Advance(8.5);  // 9.5 s after the check went out
    EXPECT_TRUE(h().IsShown("MobileAPP/Pages/3-5/SplashScreenLogo"));
    EXPECT_FALSE(FormShown());
    // Carries the check past 10 s. The splash logo then gives way to the form, with the same
    // message as for a refused login.
    h().Advance(1.0);
    EXPECT_TRUE(h().Logged(std::string("error: ") + TestHttp::kTimeoutError));
    EXPECT_FALSE(h().IsShown("MobileAPP/Pages/3-5/SplashScreenLogo"));
    EXPECT_TRUE(FormShown());
    EXPECT_EQ(CarouselPages(), 3);
    EXPECT_EQ(StatusLine(), "Invalid email or password.");

    // Removes the first time-out from the log, so that the count of 1 at the end belongs to the
    // form login alone.
    h().ClearLogs();
    LogInThroughForm("rider@example.com", "pw");
    // With the 0.05 s already spent this is 9.95 s, just under the limit, and the wait screen is
    // still up. The next 0.2 s bring it to 10.15 s and the login fails.
    h().Advance(9.9);
    EXPECT_TRUE(pages().waitScreen.lock()->ActiveSelf());
    EXPECT_EQ(StatusLine(), "Logging in..");
    h().Advance(0.2);
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
    EXPECT_EQ(StatusLine(), "Invalid email or password.");
    EXPECT_EQ(h().CountLogged(std::string("error: ") + TestHttp::kTimeoutError), 1);
    EXPECT_FALSE(LoginManager::instance->loggedInUserInfo);
}

TEST_F(LoginPageTest, FailedLoginShowsTheFormAgainInRed) {
    Start(TestHttp::Reply{200, Status(1)}, [](TestPlatform& p) {
        p.http().Route("POST", "auth/login", TestHttp::Reply{200, Envelope(401, "null")});
    });
    LogInThroughForm("rider@example.com", "wrong");
    EXPECT_EQ(StatusLine(), "Invalid email or password.");
    // Checks only that the colour has left plain white, which ties the test to no exact shade.
    EXPECT_NE(account().page5_loginStatus->color, Color::White());
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
    EXPECT_TRUE(FormShown());
    // The e-mail is stored on success only, so a wrong attempt leaves no key behind.
    EXPECT_FALSE(h().platform().settings().HasKey("login"));
}

// A login refused before any event (a SuperTest rider without rank) leaves the handlers
// subscribed; the next attempt must still run them once.
TEST_F(LoginPageTest, AnAttemptThatRaisedNothingDoesNotDoubleTheNext) {
    Start(TestHttp::Reply{200, Status(1)});
    api().CurrentAppType = APIManager::AppType::SuperTest;
    LogInThroughForm("rider@example.com", "pw");
    // The server accepted the login, but the account has rank 0. The refusal raises no event, and
    // so the text of the running attempt stays.
    EXPECT_EQ(StatusLine(), "Logging in..");
    // From here on the server refuses, which makes the second attempt raise the error event the
    // first one did not.
    http().Route("POST", "auth/login", TestHttp::Reply{200, Envelope(401, "null")});
    h().ClearLogs();
    // The refusal left the overlay up, so the next attempt is the stored-login kind.
    account().LoginButtonClick();
    h().Advance(0.05);
    // One line per handler call: a second subscription left from the first attempt would log the
    // error twice.
    EXPECT_EQ(h().CountLogged("error: "), 1);
    // Nothing of the page stays subscribed once the attempt ended.
    LoginManager::instance->userLogin->loginError.Invoke("stray");
    EXPECT_FALSE(h().Logged("error: stray"));
}

TEST_F(LoginPageTest, ShowPasswordTogglesTheMaskAndLoginMasksAgain) {
    Start(TestHttp::Reply{200, Status(1)});
    Type(std::string(kForm) + "/Password", "abc");
    InputField& field = *account().passwordInputField.Get();
    EXPECT_EQ(field.DisplayText(), "***");
    h().Press(std::string(kForm) + "/ShowPassword");
    EXPECT_EQ(field.DisplayText(), "abc");
    // The mask affects only what is displayed; the text that a login would send is the same in
    // both states.
    EXPECT_EQ(field.GetText(), "abc");
    h().Press(std::string(kForm) + "/LoginButton");
    EXPECT_EQ(field.DisplayText(), "***");
    // The toggle is on while the password is masked, so it has to follow when the login restores
    // the mask.
    EXPECT_TRUE(account().loginShowpassToggle->IsOn());
}

TEST_F(LoginPageTest, PasswordResetSuccessAndError) {
    Start(TestHttp::Reply{200, Status(1)}, [](TestPlatform& p) {
        p.http().Route("GET", "auth/forgot-password", [](const HttpRequest& r) {
            // Looks for the encoded form in the raw address: + must be sent as %2B, since a bare +
            // in a query is commonly read as a blank, and @ as %40.
            return r.url.find("email=known%2Btag%40example.com") != std::string::npos
                       ? TestHttp::Reply{200, Envelope(200, "null")}
                       : TestHttp::Reply{200, Envelope(400, "null", R"({"email":["unknown"]})")};
        });
    });
    h().Press(std::string(kForm) + "/ForgotPassword");
    h().Advance(1.0);
    ASSERT_EQ(CurrentPage(), "3-7");
    Type("MobileAPP/Pages/3-7/Email", "nobody@example.com");
    h().Press("MobileAPP/Pages/3-7/ResetButton");
    // Read before any time passes, so it is the text set by the press itself and not by the reply.
    EXPECT_EQ(account().page7_resetPasswordStatus->text, "Processing..");
    h().Advance(0.1);
    EXPECT_EQ(account().page7_resetPasswordStatus->text, "Invalid email");
    EXPECT_EQ(CurrentPage(), "3-7");
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());

    Type("MobileAPP/Pages/3-7/Email", "known+tag@example.com");
    h().Press("MobileAPP/Pages/3-7/ResetButton");
    h().Advance(0.6);
    // The decoded value equals what was typed. Taking the last request skips the one for the
    // unknown address.
    EXPECT_EQ(http().RequestsTo("auth/forgot-password").back().Query("email"),
              "known+tag@example.com");
    EXPECT_EQ(CurrentPage(), "3-8");
    EXPECT_EQ(account().page7_resetPasswordStatus->text, "");
    // Status and field are cleared on success, so a later visit to the page starts empty.
    EXPECT_EQ(account().resetPasswordInputField->GetText(), "");
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
}

class LandingTest : public LoginPageTest {
protected:
    // Rebuilds the carousel from n records, as a layout with n landing pages would.
    void Records(int n) {
        // The start has already built its three pages. The flag is cleared because the pages count
        // as spawned, and the new ones replace the old: after Records(2) the pager has 2 pages,
        // not 5.
        Start(TestHttp::Reply{200, Status(1)});
        account().LoginLandingPageData.resize(n);
        account()._areLoginLandingPagesSpawned = false;
        account().SpawnLoginLandingPages();
        h().StepFrames(1);
    }
    // The page after each of `steps` periods of 4 s, read in the middle of the next period.
    std::vector<int> Pages(int steps) {
        std::vector<int> seen;
        // Shifts the readings half a period. Turns fall at 4, 8 and 12 s, readings at 6, 10 and 14
        // s, so a small delay in a turn cannot change the result.
        h().Advance(2);
        for (int i = 0; i < steps; ++i) {
            h().Advance(4);
            seen.push_back(Page());
        }
        return seen;
    }
};

TEST_F(LandingTest, TwoRecordsAlternateEveryFourSeconds) {
    Records(2);
    EXPECT_EQ(account().LoginLandingHScrollSnap->PageCount(), 2);
    // Read at 6, 10, 14 and 18 s, starting from page 0.
    EXPECT_EQ(Pages(4), (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(LandingTest, ThreeRecordsGoBackAndForth) {
    Records(3);
    // After the last page the rotation reverses: 0, 1, 2, 1, 0, 1. Jumping from the last page to
    // the first would give 1, 2, 0, 1, 2.
    EXPECT_EQ(Pages(5), (std::vector<int>{1, 2, 1, 0, 1}));
}

TEST_F(LandingTest, OneRecordStaysStill) {
    Records(1);
    // There is no neighbour to turn to, so the index must stay at 0 instead of running past the
    // end.
    EXPECT_EQ(Pages(2), (std::vector<int>{0, 0}));
}

TEST_F(LandingTest, RotationTurnedOffStopsItAndOnStartsItAgain) {
    Records(2);
    account().ToggleLoginLandingPageAnimation(false);
    // Covers 10 s, in which two turns would have happened with the rotation on.
    EXPECT_EQ(Pages(2), (std::vector<int>{0, 0}));
    account().ToggleLoginLandingPageAnimation(true);
    // The turns fit a rotation that counts from the moment it is switched on: page 1 at 6 s and
    // page 0 at 10 s.
    EXPECT_EQ(Pages(2), (std::vector<int>{1, 0}));
}

TEST_F(LandingTest, AHeldFingerPausesTheRotationUntilFourSecondsAfterRelease) {
    Records(2);
    // One second before the first turn is due, so the finger goes down while the carousel is still
    // on page 0.
    h().Advance(3);
    const Vec2 at = h().Find(std::string(kLogin) + "/LoginLanding")->WorldRect().Center();
    h().app().GetInput().PointerDown(at);
    h().Advance(6);
    EXPECT_EQ(Page(), 0) << "held";
    h().app().GetInput().PointerUp(at);
    // The full period starts anew at the release. If the rotation kept the 1 s that was left
    // before the touch, the page would have turned by now; it turns between 3.9 and 4.1 s.
    h().Advance(3.9);
    EXPECT_EQ(Page(), 0);
    h().Advance(0.2);
    EXPECT_EQ(Page(), 1);
}

TEST_F(LoginPageTest, SupportOpensTheSetAddressOnly) {
    Start(TestHttp::Reply{200, Status(1)});
    h().Press(std::string(kForm) + "/Support");
    // Without a stored address the press opens nothing and leaves a line in the log instead.
    EXPECT_TRUE(h().platform().browser().opened().empty());
    EXPECT_TRUE(h().Logged("no support address"));
    // Set while the app is running: the address is looked up at each press, so no new start is
    // needed.
    h().platform().settings().SetString(Cat3Manager::kSupportUrlKey, "https://help.nolvi.test/");
    h().Press(std::string(kForm) + "/Support");
    EXPECT_EQ(h().platform().browser().lastOpened(), "https://help.nolvi.test/");
}

}  // namespace
}  // namespace nolvi::testing
