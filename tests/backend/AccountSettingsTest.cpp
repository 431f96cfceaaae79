/*
 * Runs the whole app against a fake platform and checks the account pages: FTP, server choice and
 * linked services. The fixture's Start boots the app with scripted HTTP routes, logs in through
 * the form and ends on the home page; a test then presses nodes or calls the account manager,
 * advances the fake clock so that replies arrive, and reads labels, settings and recorded
 * requests. The routes read the fixture's members at request time, so a test can change the
 * server's answers after Start. Those members outlive a second Start in the same test, so loops
 * set them again for each case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ApiTestBase.h"
#include "app/PageStackManager.h"
#include "app/SnapPageDots.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "home/Cat2Home.h"
#include "home/Cat9Manager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "support/TestBrowser.h"
#include "support/TestDevice.h"
#include "support/TestPickers.h"

namespace nolvi::testing {
namespace {

// The one listed server whose address differs from the other two, so a request's URL shows whether
// a switch took effect. It is compared as a prefix of the whole URL.
constexpr const char* kStaging = "https://staging.nolvi.test/";
constexpr const char* kFtpPage = "MobileAPP/Pages/3-6";
constexpr const char* kServicesPage = "MobileAPP/Pages/3-2";

// Builds the data part of the login reply. Other checks depend on these values: the names come
// back as form fields when an FTP is saved, and the token is expected in the header of a removal
// request.
std::string User(int superUser, int ftp) {
    return R"({"uuid":"4711","token":"tok-1","email":"rider@example.com","fname":"Zoe",)"
           R"("lname":"Quinn","short_name":"Zoe","super_user":)" +
           std::to_string(superUser) + ",\"ftp\":" + std::to_string(ftp) + "}";
}

// The web API's side of the three services: link states the test sets, removal addresses that
// unlink, link pages with a code in their query.
struct Services {
    // Keys are the service names as they appear in the request paths. State looks them up with
    // at(), which throws for a name that is not listed here.
    std::map<std::string, bool> linked = {
        {"strava", false}, {"training-peaks", false}, {"training-peaks-coach", false}};
    // Where removal addresses are handed out; the web API itself unless a test says otherwise.
    std::string removalBase = kTestApi;
    // Mirrors the two meanings of the url field: for a linked service it is the address that
    // removes the link, otherwise the page that creates it. The query on the link page gives the
    // logging test something to look for.
    std::string State(const std::string& service) const {
        const bool on = linked.at(service);
        const std::string url = on ? removalBase + "services/" + service + "/remove"
                                   : "https://link.example/" + service + "?code=secret-code";
        // A new reply is built on each call, so a removal that has just cleared the flag answers
        // with the unlinked state and a link page.
        return Envelope(200, std::string("{\"connected\":") + (on ? "true" : "false") +
                                 ",\"url\":\"" + url + "\"}");
    }
};

class AccountSettingsTest : public ApiTestBase {
protected:
    // Runs before any Boot, so each Start in a test begins from the same account setup.
    AccountSettingsTest() { WithAccountStart(); }

    // Logs in through the form (home follows 1 s later); the services' states come from
    // `services` unless `configure` routes them otherwise.
    void Start(int superUser = 0, int ftp = 250,
               const std::function<void(TestPlatform&)>& configure = nullptr) {
        // Boot may run several times in one test; the loops rely on request counts starting
        // afresh, for example one has-strava request per login.
        Boot(
            [&](TestPlatform& p) {
                // What the rest of the app asks along the way has an empty answer.
                p.http().Route("GET", "*", TestHttp::Reply{200, Envelope(200, "null")});
                // The order here is the order of the drop-down: public is position 0, staging 1,
                // dev 2. Public and dev share one address, so only staging can be told apart by
                // URL.
                p.http().Route("GET", "servers.json",
                               TestHttp::Reply{200, Envelope(200, std::string("[{\"name\":"
                                                                              "\"public\",\"api\":"
                                                                              "\"") +
                                                                      kTestApi +
                                                                      "\"},{\"name\":\"staging\","
                                                                      "\"api\":\"" +
                                                                      kStaging +
                                                                      "\"},{\"name\":\"dev\","
                                                                      "\"api\":\"" +
                                                                      kTestApi + "\"}]")});
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                p.http().Route("GET", "server/status",
                               TestHttp::Reply{200, Envelope(200, "{\"status\":1}")});
                p.http().Route("POST", "auth/login",
                               TestHttp::Reply{200, Envelope(200, User(superUser, ftp))});
                // Reads userReply when the request arrives, which lets a test accept one save and
                // refuse the next without a new route.
                p.http().Route("POST", "user", [this](const HttpRequest&) { return userReply; });
                for (const char* service : {"strava", "training-peaks", "training-peaks-coach"}) {
                    // A std::string copy is needed twice: to join it to the path below, and to be
                    // captured by value, since the handlers run long after this loop has ended.
                    const std::string name = service;
                    p.http().Route("GET", "user/has-" + name, [this, name](const HttpRequest&) {
                        return TestHttp::Reply{200, services.State(name)};
                    });
                    p.http().Route("GET", "services/" + name + "/remove",
                                   [this, name](const HttpRequest&) {
                                       // The failure is inside the envelope while the HTTP status
                                       // stays 200, so the app has to look at the envelope's code
                                       // to notice it.
                                       if (removalFails)
                                           return TestHttp::Reply{200, Envelope(500, "null")};
                                       // Clears the flag first, so the reply already says
                                       // connected:false and carries the link page the button will
                                       // open next.
                                       services.linked[name] = false;
                                       return TestHttp::Reply{200, services.State(name)};
                                   });
                }
                p.http().Route("GET", "workouts/calendar",
                               TestHttp::Reply{200, Envelope(200, "{\"calendar\":[]}")});
                // Called last, after the default routes, so a test can replace one of them or
                // preset stored settings before the login reads them.
                if (configure) configure(p);
            },
            true);
        // Gives the start page time to come up before its login button is pressed.
        h().Advance(1.0);
        h().Press("MobileAPP/Pages/3-5/loginPrompt/Form/LoginButton");
        // Longer than the 1 s until home follows, with room for the replies that the login sets
        // off.
        h().Advance(1.5);
        // A fatal assertion in a helper leaves only the helper; the calling test goes on. A failed
        // login therefore shows here first, followed by failures in the test body.
        ASSERT_EQ(CurrentPage(), "2-0");
    }

    Cat3Manager& account() { return *pages().cat3Manager.Get(); }
    // Dereferences the login data, so it may be used only while somebody is logged in. Tests that
    // log out look at loggedInUserInfo itself instead.
    LoginManager::UserInfo& user() { return *LoginManager::instance->loggedInUserInfo; }
    std::string CurrentPage() { return pages().PageStackManagement->CurrentPage()->Key(); }
    TestPickers& pickers() { return h().platform().pickers(); }
    TestBrowser& browser() { return h().platform().browser(); }
    Settings& settings() { return h().platform().settings(); }
    // The 1 s lets the page change finish and the requests made on opening be answered before the
    // test goes on.
    void Open(const std::string& cat, const std::string& id) {
        pages().JumpToPage(cat, id);
        h().Advance(1.0);
    }
    // The FTP label as the profile page fills it, then the FTP settings page (with the manual
    // source unless the test keeps what is stored).
    void OpenFtpPage(bool manual = true) {
        // With no stored choice, or with 0 and no TrainingPeaks link, opening 3-6 ends on the
        // services page 3-2. Storing 1 keeps the test on the FTP page.
        if (manual) settings().SetInt("FTPSourceSelected", 1);
        // An FTP of 0 counts as not set and gives an empty label, not "0".
        account().FTP(user().ftp ? std::to_string(user().ftp) : "");
        Open("3", "6");
    }
    std::string Label(const Ref<Text>& t) { return t.Get()->text; }
    Dropdown& servers() { return *account().page0_ServerSelectDropDown.Get(); }
    int Requests(const std::string& path) { return http().CountTo(path); }

    Services services;
    // The reply's ftp is 0 on purpose of contrast: after a save of 262 the user data must hold
    // 262, so the app keeps the number it sent and not the one in this reply.
    TestHttp::Reply userReply{200, Envelope(200, "{\"ftp\":0}")};
    // Makes the three removal routes answer with an error envelope and leave the links as they
    // are.
    bool removalFails = false;
};

// --- FTP ---------------------------------------------------------------------------------------

TEST_F(AccountSettingsTest, ThePickerOffersEveryWholeWattAndPreselectsTheRidersFtp) {
    // A position is the FTP minus 50, so 250 gives 200 and 500 gives 450. The values 40, 501 and 0
    // lie outside 50 to 500 and give -1, meaning no preselection.
    struct Case {
        int ftp;
        int preselected;
    };
    for (const Case c :
         {Case{250, 200}, Case{50, 0}, Case{500, 450}, Case{40, -1}, Case{501, -1}, Case{0, -1}}) {
        SCOPED_TRACE(c.ftp);
        Start(0, c.ftp);
        OpenFtpPage();
        h().Press(std::string(kFtpPage) + "/Manual/FTPButton");
        ASSERT_EQ(pickers().open(), TestPickers::Kind::List);
        const auto& asked = pickers().lastRequest();
        // 50 to 500 with both ends counted is 500 - 50 + 1 = 451 entries.
        ASSERT_EQ(asked.options.size(), 451u);
        EXPECT_EQ(asked.options.front(), "50");
        EXPECT_EQ(asked.options[1], "51");
        EXPECT_EQ(asked.options.back(), "500");
        EXPECT_EQ(asked.preselected, c.preselected);
        // A cancel changes nothing and sends nothing.
        pickers().AnswerList(false, 3);
        // The cancelled answer carried position 3, which is 53 W. Had it been taken as a choice,
        // the label and the request count below would show it.
        h().Advance(0.2);
        EXPECT_EQ(Requests("user"), 0);
        EXPECT_EQ(account().FTP(), c.ftp ? std::to_string(c.ftp) : "");
    }
}

TEST_F(AccountSettingsTest, AChosenFtpIsPostedAndKeptAndARefusedOneRestoresTheStoredFtp) {
    // Starts from 240 W, so 262 can only come from the picker.
    Start(0, 240);
    OpenFtpPage();
    h().Press(std::string(kFtpPage) + "/Manual/FTPButton");
    pickers().AnswerList(true, 212);  // 262 W
    h().Advance(0.5);
    // One request for one choice: picking from the list saves at once, with no separate
    // confirmation.
    ASSERT_EQ(Requests("user"), 1);
    const auto sent = http().RequestsTo("user")[0];
    EXPECT_EQ(sent.Method(), "POST");
    // The names go along with the FTP although only the FTP has changed; they come from the login
    // reply.
    EXPECT_EQ(sent.Form("fname"), "Zoe");
    EXPECT_EQ(sent.Form("lname"), "Quinn");
    EXPECT_EQ(sent.Form("ftp"), "262");
    EXPECT_EQ(user().ftp, 262);
    EXPECT_TRUE(h().Logged("ftp updated!"));
    EXPECT_EQ(account().FTP(), "262");
    // The label and the position move together: 262 - 50 = 212. The next opening of the picker
    // takes its preselection from this.
    EXPECT_EQ(account().selectedFTPNr, 212);

    // The server refuses the next one: the label goes back to what the server holds.
    userReply =
        TestHttp::Reply{200, Envelope(400, "null", "{\"ftp\":[\"The ftp could not be saved.\"]}")};
    h().Press(std::string(kFtpPage) + "/Manual/FTPButton");
    EXPECT_EQ(pickers().lastRequest().preselected, 212);
    // Position 0 is 50 W, a valid choice, so it is posted and the request count rises to 2. Only
    // the refusal brings back 262 and position 212.
    pickers().AnswerList(true, 0);
    h().Advance(0.5);
    EXPECT_EQ(Requests("user"), 2);
    EXPECT_EQ(user().ftp, 262);
    EXPECT_EQ(account().FTP(), "262");
    EXPECT_EQ(account().selectedFTPNr, 212);
}

// SaveFTP reads the label, not the user data. Text that is not entirely a number shows the mark,
// puts the stored FTP back into the label and sends nothing.
TEST_F(AccountSettingsTest, AnFtpLabelThatIsNoNumberShowsTheMarkAndSendsNothing) {
    Start(0, 230);
    OpenFtpPage();
    // "25O" ends in a letter and " 250" starts with a space. A lenient parser would read 25 and
    // 250 from them, so these two demand that the whole text be digits.
    for (const char* text : {"", "abc", "25O", " 250"}) {
        SCOPED_TRACE(text);
        account().FTP(text);
        account().SaveFTP();
        h().Advance(0.2);
        EXPECT_TRUE(h().IsShown(std::string(kFtpPage) + "/Manual/FTPNotSet"));
        EXPECT_EQ(account().FTP(), "230");
        // 230 - 50 = 180; the position is restored together with the label.
        EXPECT_EQ(account().selectedFTPNr, 180);
    }
    EXPECT_EQ(Requests("user"), 0);
    // The last failed pass has put 230 back, so this save succeeds without new input. It is sent
    // even though the server already holds that value.
    account().SaveFTP();  // "230" now: a number again
    h().Advance(0.2);
    EXPECT_FALSE(h().IsShown(std::string(kFtpPage) + "/Manual/FTPNotSet"));
    EXPECT_EQ(Requests("user"), 1);
}

// What the page shows by the stored source and the TrainingPeaks link.
TEST_F(AccountSettingsTest, TheFtpSourceByStoredChoiceAndLink) {
    // Stored 1 means manual and 0 means TrainingPeaks; a missing key behaves like 0. The link
    // matters only for the TrainingPeaks choice, which without a link leads to the services page.
    struct Case {
        std::optional<int> stored;  // nothing: never chosen
        bool tpLinked;
        const char* page;  // where the opening ends
        bool toggleOn;
        bool manualActive;
    };
    const Case cases[] = {
        {std::nullopt, false, "3-2", true, false},
        {0, false, "3-2", true, false},
        {0, true, "3-6", true, false},
        {1, false, "3-6", false, true},
        {1, true, "3-6", false, true},
    };
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.value_or(-1)) + (c.tpLinked ? " linked" : ""));
        // Must be set before Start, because the login itself asks for the link states.
        services.linked["training-peaks"] = c.tpLinked;
        Start(0, 250, [&](TestPlatform& p) {
            if (c.stored) p.settings().SetInt("FTPSourceSelected", *c.stored);
        });
        OpenFtpPage(false);
        EXPECT_EQ(CurrentPage(), c.page);
        EXPECT_EQ(account().Page3_FTPSourceToggle->IsOn(), c.toggleOn);
        // On a redirect the FTP page is not the one shown, so its colours and picker are not
        // checked for those rows.
        if (std::string(c.page) != "3-6") continue;
        // The active source is white and the other one grey. The two swap together, so exactly one
        // group is white in each row.
        const Color manual = c.manualActive ? Color::White() : grey;
        const Color tp = c.manualActive ? grey : Color::White();
        EXPECT_EQ(account().Page3_FTPManualTitleTxt->color, manual);
        EXPECT_EQ(account().Page3_FTPManualTitle2Txt->color, manual);
        EXPECT_EQ(account().Page3_FTPManualDropDownTxt->color, manual);
        EXPECT_EQ(account().Page3_FTPTPTitleTxt->color, tp);
        EXPECT_EQ(account().Page3_FTPTPTitle2Txt->color, tp);
        EXPECT_EQ(account().Page3_FTPTPValueTxt->color, tp);
        // With raycasts off the button takes no taps, which is how the inactive manual choice
        // keeps the picker closed.
        EXPECT_EQ(account().Page3_FTPManualDropDownBtn->raycastTarget, c.manualActive);
        // Only the manual choice opens the picker.
        EXPECT_EQ(h().TryPress(std::string(kFtpPage) + "/Manual/FTPButton") &&
                      pickers().open() == TestPickers::Kind::List,
                  c.manualActive);
    }
}

// Choosing TrainingPeaks without a link moves to the services page and leaves the stored choice
// alone. If it were stored anyway, the FTP page could not be opened until a link existed.
TEST_F(AccountSettingsTest, ManualIsStoredWhileUnlinkedAndTrainingPeaksThenLeadsToTheServices) {
    Start(0, 250, [](TestPlatform& p) { p.settings().SetInt("FTPSourceSelected", 1); });
    OpenFtpPage();
    ASSERT_EQ(CurrentPage(), "3-6");
    h().Press(std::string(kFtpPage) + "/FTPSourceToggle");  // on: TrainingPeaks
    h().Advance(1.0);
    EXPECT_EQ(CurrentPage(), "3-2");
    EXPECT_EQ(settings().GetInt("FTPSourceSelected", -1), 1) << "nothing else changes";
    pages().GoBack();
    h().Advance(1.0);
    // With the key gone, the 1 read below must have been written by SelectFTPSource and cannot be
    // left over from the setup.
    settings().DeleteKey("FTPSourceSelected");
    account().SelectFTPSource(false);
    EXPECT_EQ(settings().GetInt("FTPSourceSelected", -1), 1);
    EXPECT_EQ(account().Page3_FTPManualTitleTxt->color, Color::White());

    // Linked, the TrainingPeaks choice is stored.
    services.linked["training-peaks"] = true;
    // Despite its name this refreshes all three services. Without it the app would still hold the
    // unlinked state from the login and send the choice to the services page.
    account().CheckStrava();
    h().Advance(0.5);
    account().SelectFTPSource(true);
    EXPECT_EQ(settings().GetInt("FTPSourceSelected", -1), 0);
    EXPECT_EQ(account().Page3_FTPTPTitleTxt->color, Color::White());
}

// What the two pages say, as the rider reads them.
TEST_F(AccountSettingsTest, ThePagesTexts) {
    Start();
    const auto texts = [&](const char* page) {
        std::vector<std::string> out;
        // Neither page has been opened at this point, so labels that are filled on opening may
        // still be empty. Empty ones are left out, which keeps values such as the FTP number out
        // of the comparison.
        for (const Text* t : h().Find(page)->GetComponentsInChildren<Text>(true))
            if (!t->text.empty()) out.push_back(t->text);
        return out;
    };
    // The page's title first, as the shell puts it.
    const std::vector<std::string> ftp = {"FTP settings",
                                          "FTP source",
                                          "Use my TrainingPeaks FTP",
                                          "TrainingPeaks",
                                          "Your FTP follows your TrainingPeaks account",
                                          "Updated when you sync",
                                          "Manual FTP",
                                          "Choose your FTP in whole watts",
                                          "W  \xE2\x96\xBE",
                                          "Not set",
                                          "Server"};
    EXPECT_EQ(texts(kFtpPage), ftp);
    const std::vector<std::string> services = {"Connected services",
                                               "Strava",
                                               "Share your rides",
                                               "CONNECT",
                                               "TrainingPeaks",
                                               "Planned workouts and FTP",
                                               "CONNECT",
                                               "Coach",
                                               "Your TrainingPeaks coach",
                                               "CONNECT",
                                               "Automatic uploads",
                                               "Upload rides to Strava",
                                               "Upload rides to TrainingPeaks"};
    EXPECT_EQ(texts(kServicesPage), services);
}

// --- Server choice -----------------------------------------------------------------------------

TEST_F(AccountSettingsTest, TheServerChoiceBySuperUserLevelAndFlavour) {
    // Level 0 gets no choice, level 1 the first two servers, level 2 and above the full list; 7
    // checks that the last step is a lower bound. The SuperTest flavour overrides the level.
    struct Case {
        int level;
        bool superTest;
        std::vector<std::string> options;  // empty: no drop-down
    };
    const Case cases[] = {
        {0, false, {}},
        {1, false, {"public", "staging"}},
        {2, false, {"public", "staging", "dev"}},
        {7, false, {"public", "staging", "dev"}},
        {1, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.superTest ? " SuperTest" : ""));
        Start(c.level);
        if (c.superTest) {
            // Shown to the super user first; the SuperTest flavour hides it again.
            OpenFtpPage();
            EXPECT_TRUE(h().IsShown(std::string(kFtpPage) + "/ServerSelect"));
            Open("2", "0");
            // Changed while another page is open: the visibility is worked out when the FTP page
            // opens, so the page has to be opened again to see it.
            api().CurrentAppType = APIManager::AppType::SuperTest;
        }
        OpenFtpPage();
        EXPECT_EQ(h().IsShown(std::string(kFtpPage) + "/ServerSelect"), !c.options.empty());
        if (c.options.empty()) continue;
        EXPECT_EQ(servers().options, c.options);
        // The app is on public, which is position 0 in both lists.
        EXPECT_EQ(servers().Value(), 0) << "the current server";
        // Opening again rebuilds the list without switching anything.
        Open("2", "0");
        // Filling the list again sets the drop-down's value. If that counted as a choice by the
        // rider, it would log out and show the restart warning, hence the checks on popup and
        // stored name.
        OpenFtpPage();
        EXPECT_EQ(servers().options, c.options);
        EXPECT_FALSE(Popup().has_value());
        EXPECT_EQ(settings().GetString(APIManager::_currentAPINameKey, ""), "public");
    }
}

// Choosing an entry stores the server name, drops the login in memory and in storage, and then
// shows the warning. Were the session kept, the next request would carry the old token to the new
// server.
TEST_F(AccountSettingsTest, SwitchingServerLogsOutBeforeTheWarningSoNoTokenReachesTheNewServer) {
    Start(1, 250, [](TestPlatform& p) {
        // Puts the session into the secure store as well, so that the checks after the switch find
        // something that had to be deleted.
        p.secureStore().Set("token", "tok-1");
        p.secureStore().Set("uuid", "4711");
    });
    settings().SetInt("FTPSourceSelected", 1);
    OpenFtpPage();
    // Setting the value acts like a choice by the rider and runs the change handler. Position 1 is
    // staging.
    servers().SetValue(1);
    EXPECT_EQ(settings().GetString(APIManager::_currentAPINameKey, ""), "staging");
    EXPECT_EQ(pages().alertTitleLabel->text, "Warning");
    EXPECT_EQ(Popup(), std::optional<std::string>(
                           "You will need to restart this app for the effect to take place"));
    EXPECT_FALSE(LoginManager::instance->loggedInUserInfo);
    EXPECT_FALSE(h().platform().secureStore().Get("token"));
    EXPECT_FALSE(h().platform().secureStore().Get("uuid"));
    EXPECT_FALSE(settings().HasKey("login"));
    // The next request goes to the new server, without the old session.
    http().ClearRequests();
    account().CheckStrava();
    h().Advance(0.5);
    // The loop below would pass with no requests at all, so at least one must have been sent.
    ASSERT_FALSE(http().Requests().empty());
    for (const auto& r : http().Requests()) {
        // rfind with start 0 can match only at the beginning, which makes this a prefix test on
        // the URL.
        EXPECT_EQ(r.Url().rfind(kStaging, 0), 0u) << r.Url();
        EXPECT_NE(r.Header("token"), "tok-1") << r.Url();
    }
    EXPECT_EQ(pages().alertTitleLabel->text, "Warning") << "it stays";
}

// The drop-down is shown first and must disappear after the logout, so a hidden one at the end is
// a real change and not the starting state.
TEST_F(AccountSettingsTest, LoggedOutNoFtpIsSentAndNoServerOffered) {
    Start(1);
    OpenFtpPage();
    ASSERT_TRUE(h().IsShown(std::string(kFtpPage) + "/ServerSelect"));
    account().OnAlertLogoutOkClick();
    h().Advance(1.0);
    // A valid number, so it is the missing login that stops the request and not the check on the
    // label's text.
    account().FTP("250");
    account().SaveFTP();
    account().PopulateServerDropdown();
    h().Advance(0.5);
    EXPECT_EQ(Requests("user"), 0);
    EXPECT_FALSE(servers().GetNode().ActiveSelf());
}

TEST_F(AccountSettingsTest, AServerPositionOutsideTheListIsRefused) {
    // Three servers are configured, positions 0 to 2, so 3 is the first one past the end and -1
    // lies just before the start. Both are passed straight to the handler because the drop-down
    // offers neither.
    Start(1);
    account().OnApiValueChanged(3);
    account().OnApiValueChanged(-1);
    EXPECT_EQ(settings().GetString(APIManager::_currentAPINameKey, ""), "public");
    EXPECT_TRUE(LoginManager::instance->loggedInUserInfo);
    EXPECT_FALSE(Popup().has_value());
}

// --- Connected services ------------------------------------------------------------------------

TEST_F(AccountSettingsTest, TheLoginRefreshesTheThreeServicesAndTheButtonsFollow) {
    struct Case {
        bool strava, tp, coach;
    };
    // The coach is linked only together with TrainingPeaks here; a coach link alone would be
    // removed by the refresh and the labels would not match the row.
    for (const Case c : {Case{false, false, false}, Case{true, true, true},
                         Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.strava) + std::to_string(c.tp) + std::to_string(c.coach));
        services.linked = {
            {"strava", c.strava}, {"training-peaks", c.tp}, {"training-peaks-coach", c.coach}};
        Start();
        EXPECT_EQ(Requests("user/has-strava"), 1);
        EXPECT_EQ(Requests("user/has-training-peaks"), 1);
        EXPECT_EQ(Requests("user/has-training-peaks-coach"), 1);
        const auto label = [](bool on) { return on ? "DISCONNECT" : "CONNECT"; };
        EXPECT_EQ(Label(account().stravaButtonLabel), label(c.strava));
        EXPECT_EQ(Label(account().tpButtonLabel), label(c.tp));
        EXPECT_EQ(Label(account().tpCoachButtonLabel), label(c.coach));
        EXPECT_EQ(account().stravaConnected, c.strava);
        EXPECT_EQ(account().tpConnected, c.tp);
        // The coach button follows the TrainingPeaks link and not the coach's own state, since the
        // coach depends on TrainingPeaks.
        EXPECT_EQ(account().tpCoachButton->interactable, c.tp);
        // The connect button on page 2-3 is the other place that shows this state; it disappears
        // once TrainingPeaks is linked.
        EXPECT_EQ(h().Find("MobileAPP/Pages/2-3/TPConnectBtn")->ActiveSelf(), !c.tp);
    }
}

// Until a first reply the app knows neither the state nor an address for a service, so a tap can
// neither open a page nor remove a link. The routes stay silent to hold the app in that state.
TEST_F(AccountSettingsTest, BeforeTheFirstReplyATapDoesNothing) {
    Start(0, 250, [](TestPlatform& p) {
        for (const char* s :
             {"user/has-strava", "user/has-training-peaks", "user/has-training-peaks-coach"})
            p.http().Route("GET", s, TestHttp::Reply::Never());
    });
    Open("3", "2");
    // Counted after the page has opened, so requests made on opening are not taken for an effect
    // of the taps.
    const int sent = static_cast<int>(http().Requests().size());
    for (const char* b : {"StravaButton", "TPButton"})
        h().Press(std::string(kServicesPage) + "/" + b);
    account().TPCoachButtonClicked();
    account().RemoveStrava();
    account().RemoveTP();
    account().RemoveTPCoach();
    h().Advance(0.5);
    EXPECT_TRUE(browser().opened().empty());
    EXPECT_EQ(static_cast<int>(http().Requests().size()), sent);
    // A wait overlay raised for a removal that is never sent would have no reply to hide it.
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
}

TEST_F(AccountSettingsTest, TheButtonsOpenTheLinkPagesAndRemoveLinks) {
    services.linked["strava"] = true;
    Start();
    Open("3", "2");
    // TrainingPeaks is not linked, so its address is the link page and goes to the browser; the
    // HTTP client is not involved.
    h().Press(std::string(kServicesPage) + "/TPButton");
    EXPECT_EQ(browser().lastOpened(), "https://link.example/training-peaks?code=secret-code");
    h().Press(std::string(kServicesPage) + "/StravaButton");  // linked: removes it
    // Checked before the clock moves: the overlay comes up with the tap and goes when the reply
    // has been handled.
    EXPECT_TRUE(pages().waitScreen.lock()->ActiveSelf());
    h().Advance(0.5);
    EXPECT_EQ(Requests("services/strava/remove"), 1);
    EXPECT_EQ(http().LastTo("services/strava/remove")->Header("token"), "tok-1");
    EXPECT_FALSE(account().stravaConnected);
    EXPECT_EQ(Label(account().stravaButtonLabel), "CONNECT");
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
    // The removal reply brought a new address along with the new state, so the same button opens
    // the link page without another refresh.
    h().Press(std::string(kServicesPage) + "/StravaButton");  // now links it
    EXPECT_EQ(browser().lastOpened(), "https://link.example/strava?code=secret-code");
    // The log names the page without its query.
    EXPECT_TRUE(h().Logged("https://link.example:443/strava"));
    EXPECT_FALSE(h().Logged("secret-code"));
    // The coach needs TrainingPeaks first.
    EXPECT_FALSE(h().TryPress(std::string(kServicesPage) + "/TPCoachButton"));
    // One page for TrainingPeaks and one for Strava. The Strava removal and the refused coach tap
    // opened nothing.
    EXPECT_EQ(browser().opened().size(), 2u);
}

TEST_F(AccountSettingsTest, TheCoachLinkGoesWhenTrainingPeaksIsNotLinked) {
    // A refresh that finds the coach linked without TrainingPeaks.
    services.linked["training-peaks-coach"] = true;
    // The login's own refresh finds the coach without TrainingPeaks and removes that link with no
    // tap.
    Start();
    EXPECT_EQ(Requests("services/training-peaks-coach/remove"), 1);
    EXPECT_FALSE(account().tpCoachConnected);
    EXPECT_EQ(Label(account().tpCoachButtonLabel), "CONNECT");

    // Removing TrainingPeaks removes the coach too.
    services.linked["training-peaks"] = true;
    // Has to be set again, because the removal during Start cleared it on the server's side.
    services.linked["training-peaks-coach"] = true;
    account().CheckStrava();
    h().Advance(0.5);
    ASSERT_TRUE(account().tpCoachConnected);
    Open("3", "2");
    h().Press(std::string(kServicesPage) + "/TPButton");
    h().Advance(0.5);
    EXPECT_FALSE(account().tpConnected);
    EXPECT_EQ(Requests("services/training-peaks/remove"), 1);
    // Counts add up within one boot: one removal from the login and one that follows the
    // TrainingPeaks removal.
    EXPECT_EQ(Requests("services/training-peaks-coach/remove"), 2);
    EXPECT_FALSE(account().tpCoachConnected);
    // With TrainingPeaks gone the coach cannot be linked, so the button is disabled again.
    EXPECT_FALSE(account().tpCoachButton->interactable);
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
}

// The coach button works once TrainingPeaks is linked: it opens the coach's page, or removes
// the coach link.
TEST_F(AccountSettingsTest, TheCoachButtonOpensOrRemovesTheCoachLink) {
    services.linked["training-peaks"] = true;
    Start();
    Open("3", "2");
    h().Press(std::string(kServicesPage) + "/TPCoachButton");
    EXPECT_EQ(browser().lastOpened(), "https://link.example/training-peaks-coach?code=secret-code");
    // Set directly, as if the rider had finished linking in the browser. The app learns of it only
    // through the refresh below.
    services.linked["training-peaks-coach"] = true;
    account().CheckStrava();
    h().Advance(0.5);
    h().Press(std::string(kServicesPage) + "/TPCoachButton");
    h().Advance(0.5);
    EXPECT_EQ(Requests("services/training-peaks-coach/remove"), 1);
    EXPECT_FALSE(account().tpCoachConnected);
    EXPECT_TRUE(account().tpConnected);
    // Still the one page from the first tap; the second tap sent a removal instead.
    EXPECT_EQ(browser().opened().size(), 1u);
    // TrainingPeaks alone: its removal hides the wait overlay itself.
    h().Press(std::string(kServicesPage) + "/TPButton");
    h().Advance(0.5);
    EXPECT_FALSE(account().tpConnected);
    // Still the count from before: with no coach link left, removing TrainingPeaks sends no second
    // removal.
    EXPECT_EQ(Requests("services/training-peaks-coach/remove"), 1);
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
}

// A refresh whose coach reply comes before its TrainingPeaks reply does not act on the
// TrainingPeaks state of the refresh before.
TEST_F(AccountSettingsTest, TheCoachReplyWaitsForThisRefreshsTrainingPeaksState) {
    Start();  // nothing linked
    // Both links must be set before the route below, because its reply body is built right there
    // and not when the request comes in.
    services.linked["training-peaks"] = true;
    services.linked["training-peaks-coach"] = true;
    http().Route("GET", "user/has-training-peaks",
                 TestHttp::Reply{200, services.State("training-peaks")}.After(0.3));
    // The coach reply comes at least 0.3 s ahead of the TrainingPeaks one, while tpConnected is
    // still false from the login. Acting on it at once would remove a valid coach link.
    account().CheckStrava();
    h().Advance(1.0);
    EXPECT_TRUE(account().tpConnected);
    EXPECT_TRUE(account().tpCoachConnected);
    EXPECT_EQ(Requests("services/training-peaks-coach/remove"), 0);
}

TEST_F(AccountSettingsTest, AFailedRemovalKeepsTheLinkAndHidesTheWait) {
    services.linked["strava"] = true;
    Start();
    // Switched on after Start, so the login and its refresh run as usual and only the removal
    // fails.
    removalFails = true;
    account().StravaButtonClick();
    h().Advance(0.5);
    EXPECT_EQ(Requests("services/strava/remove"), 1);
    EXPECT_TRUE(account().stravaConnected);
    EXPECT_EQ(Label(account().stravaButtonLabel), "DISCONNECT");
    EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
}

// Removal addresses carry the session, so only the web API's own origin is called.
TEST_F(AccountSettingsTest, RemovalAddressesOnlyOnTheWebApisOrigin) {
    // An origin is scheme, host and port together. Port 443 is the default for https, so naming it
    // changes nothing, while plain http or port 8443 makes another origin although the host is the
    // same.
    struct Case {
        const char* base;
        bool called;
    };
    for (const Case c :
         {Case{"https://api.nolvi.test/", true}, Case{"https://api.nolvi.test:443/", true},
          Case{"https://evil.example/", false}, Case{"http://api.nolvi.test/", false},
          Case{"https://api.nolvi.test:8443/", false}}) {
        SCOPED_TRACE(c.base);
        services.linked = {
            {"strava", true}, {"training-peaks", true}, {"training-peaks-coach", true}};
        services.removalBase = c.base;
        Start();
        // Drops the login's requests, which went to the plain base and would fail the prefix check
        // for the other bases.
        http().ClearRequests();
        account().RemoveStrava();
        account().RemoveTPCoach();
        account().RemoveTP();
        h().Advance(0.5);
        EXPECT_EQ(http().CountTo("services/*") > 0, c.called);
        // For the base with :443 this also shows that the address is called as it was handed out,
        // port included.
        for (const auto& r : http().Requests()) EXPECT_EQ(r.Url().rfind(c.base, 0), 0u) << r.Url();
        EXPECT_EQ(h().Logged("removal address is not on the web API"), !c.called);
        EXPECT_FALSE(pages().waitScreen.lock()->ActiveSelf());
        // A refused address leaves the link as it was, since nothing was removed on the server.
        EXPECT_EQ(account().stravaConnected, !c.called);
    }
}

TEST_F(AccountSettingsTest, UploadSwitchesAndTheirKeys) {
    // The first linked Strava reply creates its key; an existing 0 stays.
    struct Case {
        // An empty value stands for a missing key, which is a different case from a stored 0.
        std::optional<int> stored;
        bool linked;
        // The key after login. Without a link and without a stored value it must stay missing, not
        // become 0.
        std::optional<int> after;
    };
    for (const Case c :
         {Case{std::nullopt, true, 1}, Case{0, true, 0}, Case{std::nullopt, false, std::nullopt}}) {
        SCOPED_TRACE(c.stored.value_or(-1));
        services.linked["strava"] = c.linked;
        Start(0, 250, [&](TestPlatform& p) {
            if (c.stored) p.settings().SetInt("strava_autouploadactivities", *c.stored);
        });
        EXPECT_EQ(settings().HasKey("strava_autouploadactivities"), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(settings().GetInt("strava_autouploadactivities", -1), *c.after);
        }
    }
    // The page creates the missing keys with 1 and shows the stored values.
    Start(0, 250, [](TestPlatform& p) { p.settings().SetInt("strava_autouploadactivities", 0); });
    Open("3", "2");
    // The log line says 0 although the key ends up as 1, so it reports the value from before the
    // default was written.
    EXPECT_TRUE(h().Logged("tp_autouploadactivities: 0"));
    EXPECT_EQ(settings().GetInt("tp_autouploadactivities", -1), 1);
    EXPECT_EQ(settings().GetInt("strava_autouploadactivities", -1), 0);
    EXPECT_FALSE(account().StravaAutoUploadToggle->IsOn());
    EXPECT_TRUE(account().TPAutoUploadToggle->IsOn());
    // Each press flips the shown value and stores it, so the two keys trade places: Strava goes
    // from 0 to 1 and TrainingPeaks from 1 to 0.
    h().Press(std::string(kServicesPage) + "/StravaUpload");
    h().Press(std::string(kServicesPage) + "/TPUpload");
    EXPECT_EQ(settings().GetInt("strava_autouploadactivities", -1), 1);
    EXPECT_EQ(settings().GetInt("tp_autouploadactivities", -1), 0);
}

// One login serves all rows, so each row has to leave the app focused for the next one.
TEST_F(AccountSettingsTest, ReturningToTheAppRefreshesOnTheServicesAndWorkoutsPagesOnly) {
    Start();
    struct Case {
        const char* cat;
        const char* id;
        bool focused;
        int refreshes;
    };
    for (const Case c : {Case{"2", "0", true, 0}, Case{"3", "2", false, 0}, Case{"3", "2", true, 1},
                         Case{"9", "0", true, 1}, Case{"3", "0", true, 0}}) {
        SCOPED_TRACE(std::string(c.cat) + "-" + c.id + (c.focused ? " gained" : " lost"));
        Open(c.cat, c.id);
        // Puts the focus into the opposite state first, so that the call further down is a real
        // change.
        h().platform().device().SetFocus(!c.focused);
        h().Advance(0.5);
        // Drops what opening the page and the preparing focus change have asked for; only the
        // tested change is counted.
        http().ClearRequests();
        h().platform().device().SetFocus(c.focused);
        h().Advance(0.5);
        EXPECT_EQ(Requests("user/has-strava"), c.refreshes);
        EXPECT_EQ(Requests("user/has-training-peaks"), c.refreshes);
        EXPECT_EQ(Requests("user/has-training-peaks-coach"), c.refreshes);
        h().platform().device().SetFocus(true);
        h().Advance(0.1);
    }
}

// A TrainingPeaks link seen on the workouts page while its connect button shows reloads it.
TEST_F(AccountSettingsTest, ALinkSeenOnTheWorkoutsPageReloadsItsWorkouts) {
    // View 1 is the upcoming tab, as GetUpcomingWorkouts sets it. A reload there costs one
    // calendar request more than in view 0.
    struct Case {
        int view;
        int calendarRequests;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}}) {
        SCOPED_TRACE(c.view);
        // The row before has linked TrainingPeaks, and the connect button must be visible again at
        // the start of this one.
        services = Services{};
        Start();
        ASSERT_TRUE(h().Find("MobileAPP/Pages/2-3/TPConnectBtn")->ActiveSelf());
        Open("9", "0");
        // Written directly instead of switching tabs, which could send calendar requests of its
        // own.
        pages().Cat9Manager.Get()->view = c.view;
        services.linked["training-peaks"] = true;
        h().platform().device().SetFocus(false);
        http().ClearRequests();
        h().platform().device().SetFocus(true);
        h().Advance(0.5);
        EXPECT_EQ(Requests("workouts/calendar"), c.calendarRequests);
        EXPECT_FALSE(h().Find("MobileAPP/Pages/2-3/TPConnectBtn")->ActiveSelf());
        // Linked already: no reload.
        h().platform().device().SetFocus(false);
        http().ClearRequests();
        h().platform().device().SetFocus(true);
        h().Advance(0.5);
        // The refresh did take place, so the missing calendar request comes from the unchanged
        // link and not from a skipped check.
        EXPECT_EQ(Requests("user/has-training-peaks"), 1);
        EXPECT_EQ(Requests("workouts/calendar"), 0);
    }
}

// The workouts page's upcoming tab without and with a TrainingPeaks link.
TEST_F(AccountSettingsTest, UpcomingWorkoutsNeedATrainingPeaksLink) {
    // The reply has a null between two workouts. Two rows and two tiles are expected below, so a
    // null entry has to be passed over without ending the list.
    Start(0, 250, [](TestPlatform& p) {
        p.http().Route("GET", "workouts/calendar",
                       TestHttp::Reply{200, Envelope(200, R"({"calendar":[{"id":7,"name":"Sweet )"
                                                          R"(spot","intervals":[{"duration":60,)"
                                                          R"("power":0.8}]},null,{"id":8,"name":)"
                                                          R"("Ramps","intervals":[{"duration":60,)"
                                                          R"("power":1.1}]}]})")});
    });
    Open("9", "0");
    // The page's opening asks for the featured workouts itself.
    h().Advance(0.5);
    // Keeps the featured request from the opening out of the zero expected below.
    http().ClearRequests();
    Cat9Manager& workouts = *pages().Cat9Manager.Get();
    // Without a link the tab still changes, but it shows the NotSynced hint and asks the server
    // for nothing.
    workouts.GetUpcomingWorkouts();
    h().Advance(0.5);
    EXPECT_EQ(workouts.view, 1);
    EXPECT_TRUE(h().IsShown("MobileAPP/Pages/9-0/NotSynced"));
    EXPECT_EQ(Requests("workouts/calendar"), 0);
    services.linked["training-peaks"] = true;
    account().CheckStrava();
    h().Advance(0.5);
    workouts.GetUpcomingWorkouts();
    // Both calls use the same calendar route, so the list and the tiles are filled from equal
    // replies.
    workouts.GetFeaturedWorkouts();
    h().Advance(0.5);
    EXPECT_FALSE(h().IsShown("MobileAPP/Pages/9-0/NotSynced"));
    // Rows and tiles are made from the reply.
    Node* list = h().Find("MobileAPP/Pages/9-0/WorkoutsList/WorkoutsScroll/Content");
    Node* featured = h().Find("MobileAPP/Pages/9-0/Featured/Content");
    ASSERT_TRUE(list && featured);
    auto rows = [&] {
        int n = 0;
        // Counts active children only, since hidden nodes may stay in the list without being
        // shown.
        for (const auto& child : list->Children()) n += child->ActiveSelf() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(rows(), 2);
    ASSERT_TRUE(featured->Find("Tile1"));
    EXPECT_TRUE(featured->Find("Tile1")->ActiveInHierarchy());
    // Asked again, the list holds this reply's rows only.
    workouts.GetUpcomingWorkouts();
    h().Advance(0.5);
    // Still 2; rows added to the earlier ones would make 4.
    EXPECT_EQ(rows(), 2);
    // One dot for each tile.
    EXPECT_EQ(pages().Cat9Manager.Get()->featuredDots->dots.size(), 2u);
    // Built again, the old tiles go at once; the new ones follow the reply.
    workouts.GetFeaturedWorkouts();
    int shownAtOnce = 0;
    for (const auto& child : featured->Children()) shownAtOnce += child->ActiveSelf() ? 1 : 0;
    // Read before the clock moves, so the reply cannot have arrived yet. Tiles that stayed until
    // then would show outdated workouts.
    EXPECT_EQ(shownAtOnce, 0);
    h().Advance(0.5);
    int tiles = 0;
    for (const auto& child : featured->Children()) tiles += child->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(tiles, 2);
}

}  // namespace
}  // namespace nolvi::testing
