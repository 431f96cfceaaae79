/*
 * Drives the account registration page through a booted app: taps and typed text go in by node
 * path, a scripted HTTP backend answers, and the checks read the sent form, labels, logs, settings
 * and current page. A test calls Start first, which sets the routes and boots to the login page,
 * then opens the form, fills it and sends it. Replies carry HTTP 200 throughout; whether a request
 * was accepted or refused stands in the envelope's own code (201, 400, 401). Simulated time moves
 * through Advance, so how far a helper advances decides which stage of a page change or login a
 * check sees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ApiTestBase.h"
#include "app/Wiring.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {
namespace {

// Node paths from the scene root. Form controls are looked up by name below kForm, so a renamed or
// moved node breaks the lookups here before any behaviour is tested.
constexpr const char* kLoginForm = "MobileAPP/Pages/3-5/loginPrompt/Form";
constexpr const char* kForm = "MobileAPP/Pages/3-4/Scroll/Content";

// The login reply's user record, with a token derived from the uuid: "4711" gives "tok-4711". Both
// arguments are pasted into the JSON unescaped, so they must hold no quote or backslash.
std::string User(const std::string& uuid, const std::string& email) {
    return R"({"uuid":")" + uuid + R"(","token":"tok-)" + uuid + R"(","email":")" + email +
           R"(","short_name":"Zoe","units":0,"super_user":1})";
}

// Googletest builds a new fixture for each TEST_F, but several tests call Start again inside a
// loop. Those rounds share the fixture's own members, so sessionAtLogin carries over from one
// round to the next unless cleared.
class RegisterPageTest : public ApiTestBase {
protected:
    // Runs in the constructor so that it is in force before Start boots the app.
    RegisterPageTest() { WithAccountStart(); }

    // Boots to the login page; "auth/register" answers `reply`, "auth/login" logs in whoever
    // asks, as rider 4711 for the e-mail "old@example.com" and 5000 for any other.
    void Start(TestHttp::Reply reply = TestHttp::Reply{200, Envelope(201, "{}")}) {
        Boot(
            [&](TestPlatform& p) {
                // Both server names lead to the same test API, so the routes below answer
                // whichever of the two entries is used.
                p.http().Route(
                    "GET", "servers.json",
                    TestHttp::Reply{200, Envelope(200, std::string("[{\"name\":"
                                                                   "\"public\",\"api\":\"") +
                                                           kTestApi +
                                                           "\"},{\"name\":\"supertest\","
                                                           "\"api\":\"" +
                                                           kTestApi + "\"}]")});
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                p.http().Route("GET", "server/status",
                               TestHttp::Reply{200, Envelope(200, R"({"status":1})")});
                // Tests that need another answer after the boot route this path again; the later
                // route replaces this one.
                p.http().Route("POST", "auth/register", reply);
                RouteAccountLists(p);
                // What a login loads, answered empty.
                for (const char* path : {"roads/started", "user/owned-products"})
                    p.http().Route("GET", path, TestHttp::Reply{200, Envelope(200, "[]")});
                // Runs whenever a login request arrives, long after Start has returned, so it
                // captures just the fixture and none of Start's locals.
                p.http().Route("POST", "auth/login", [this](const HttpRequest& r) {
                    // Notes, before answering, whether a rider is still logged in at this moment.
                    // That is how a test can prove the old session ended before the new login went
                    // out, which the state afterwards would not show.
                    sessionAtLogin.push_back(LoginManager::instance->loggedInUserInfo != nullptr);
                    for (const auto& [key, value] : r.form)
                        if (key == "email" && value == "old@example.com")
                            return TestHttp::Reply{200, Envelope(200, User("4711", value))};
                    return TestHttp::Reply{200, Envelope(200, User("5000", "new@example.com"))};
                });
            },
            true);
        h().Advance(1.0);
    }
    // Looked up on every call, so a test that boots again in a loop does not go on using the
    // manager of the previous boot.
    Cat3Manager& account() { return *pages().cat3Manager.Get(); }
    std::string CurrentPage() { return pages().PageStackManagement->CurrentPage()->Key(); }
    // Goes through at(), so an index beyond the table throws instead of reading past its end.
    std::string Label(int i) { return account().errorLabels.at(i)->text; }
    bool Waiting() { return pages().waitScreen.lock()->ActiveSelf(); }

    // Brings a control of the form into view, as the rider's swipe would, then taps it.
    void Tap(const std::string& name) {
        // A failed ASSERT here leaves only Tap, not the test: Type would still send its text
        // afterwards, so the first failure reported is the one to look at.
        Node* node = h().Find(std::string(kForm) + "/" + name);
        ASSERT_NE(node, nullptr) << name;
        auto* scroll = h().Find("MobileAPP/Pages/3-4/Scroll")->GetComponent<ScrollRect>();
        const Rect view = scroll->ViewRect();
        // Position 1 is the top of the form. The search walks down in steps of 0.05 and reads the
        // node's rectangle again after each move, since scrolling shifts it. It stops once the
        // node's full height lies inside the view; if no step achieves that, the press happens at
        // the last position tried.
        for (float p = 1; p >= 0; p -= 0.05f) {
            scroll->SetVerticalNormalizedPosition(p);
            const Rect r = node->WorldRect();
            if (r.y >= view.y && r.y + r.h <= view.y + view.h) break;
        }
        h().Press(node);
    }
    // The tap has to come first, as it gives the field the input that TypeText then writes to.
    void Type(const std::string& name, const std::string& text) {
        Tap(name);
        h().app().GetInput().TypeText(text);
        h().app().GetInput().Submit();
    }
    // Needs the login page on screen, since it presses that page's button; the second of simulated
    // time lets the page change finish.
    void OpenFromLogin() {
        h().Press(std::string(kLoginForm) + "/CreateAccount");
        h().Advance(1.0);
    }
    // The names are fixed to "Zoe" and "Lind", which the check of the sent form relies on.
    // Password and confirmation are separate so that a test can make them differ.
    void Fill(const std::string& email, const std::string& password, const std::string& confirm) {
        Type("Email", email);
        Type("FirstName", "Zoe");
        Type("LastName", "Lind");
        Type("Password", password);
        Type("Confirm", confirm);
    }
    // Advances just 0.05 s: enough for the reply to be handled, too short for the page change that
    // follows a successful login. The success test depends on this to see the wait overlay still
    // up.
    void Send() {
        Tap("RegisterButton");
        h().Advance(0.05);
    }
    // Must start on the login page. The password is a constant because the login route looks at
    // the e-mail alone.
    void LogInAs(const std::string& email) {
        // The first pair spells out its type so that the list's type can be deduced; the braced
        // second one then converts to it.
        for (const auto& [field, text] : {std::pair{"/Email", email}, {"/Password", "old-pw"}}) {
            h().Press(std::string(kLoginForm) + field);
            h().app().GetInput().TypeText(text);
            h().app().GetInput().Submit();
        }
        h().Press(std::string(kLoginForm) + "/LoginButton");
        h().Advance(1.5);
    }

    // One entry per login request, in order of arrival: true when a rider was logged in as the
    // request came in.
    std::vector<bool> sessionAtLogin;
};

// What goes out: the form's fields in order, the confirmation as typed, the device's region,
// "terms" only while accepted, and none of the pickers' choices.
TEST_F(RegisterPageTest, TheFormCarriesTheConfirmationTermsOnlyWhenAcceptedAndTheRegion) {
    // A refusal keeps the form open, so the same test can change the switches and send a second
    // time.
    Start(TestHttp::Reply{200, Envelope(400, "null", R"({"terms":["accept them"]})")});
    OpenFromLogin();
    ASSERT_EQ(CurrentPage(), "3-4");
    // The two passwords differ on purpose: with equal ones, a form that sent the password twice
    // would pass unnoticed.
    Fill("new@example.com", "Secret-pw1", "Secret-pw2");
    // The switch starts off, so this tap makes it "1" and the later one "0". Unlike "terms", the
    // newsletter is sent in both states.
    Tap("Newsletter/Toggle");
    Send();
    auto sent = http().RequestsTo("auth/register");
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent[0].request.form) keys.push_back(key);
    // Comparing the whole list fixes the order and also proves that "terms" is absent while it is
    // not accepted.
    EXPECT_EQ(keys, (std::vector<std::string>{"email", "fname", "lname", "password", "confirm",
                                              "country_code", "newsletter"}));
    EXPECT_EQ(sent[0].Method(), "POST");
    EXPECT_EQ(sent[0].Form("email"), "new@example.com");
    EXPECT_EQ(sent[0].Form("fname"), "Zoe");
    EXPECT_EQ(sent[0].Form("lname"), "Lind");
    EXPECT_EQ(sent[0].Form("password"), "Secret-pw1");
    EXPECT_EQ(sent[0].Form("confirm"), "Secret-pw2") << "the confirmation the rider typed";
    EXPECT_EQ(sent[0].Form("country_code"), "FR");
    EXPECT_EQ(sent[0].Form("newsletter"), "1");
    // The label shows the app's own wording, not the server's "accept them".
    EXPECT_EQ(Label(11), "Please accept");
    EXPECT_FALSE(Waiting());

    Tap("Terms/Toggle");
    EXPECT_EQ(Label(11), "") << "accepting clears its line";
    Tap("Newsletter/Toggle");
    Send();
    // RequestsTo returns the requests so far, so it is asked again; index 0 is still the refused
    // send and index 1 the new one.
    sent = http().RequestsTo("auth/register");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Form("terms"), "1");
    EXPECT_EQ(sent[1].Form("newsletter"), "0");
}

// "country_code" by the device's culture; one without a region takes the country picked on
// the page, and with none picked the server decides.
TEST_F(RegisterPageTest, TheCountryCodeOfACultureWithoutRegion) {
    struct Case {
        const char* region;
        int picked;
        const char* sent;
    };
    // The device's region wins over a picked country (FR with 1 picked stays "FR"). Without a
    // region the picked index selects from the two-entry list, its code in upper case: 1 gives
    // "de", sent as "DE". Both -1 (none picked) and 2 (one past the end) give an empty code.
    const Case cases[] = {{"FR", 1, "FR"}, {"", 1, "DE"}, {"", 0, "FR"}, {"", -1, ""}, {"", 2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + std::to_string(c.picked));
        Start();
        h().platform().device().regionCode = c.region;
        // The refusal keeps the flow from going on to a login, which this test has no interest in.
        http().Route("POST", "auth/register", TestHttp::Reply{200, Envelope(400, "null", "{}")});
        OpenFromLogin();
        // A list of two known entries stands in for the loaded countries, so index 2 is certain to
        // be out of range. The codes are lower case to show the conversion.
        account().countriesToShow.assign(2, APIDef::CountriesData());
        account().countriesToShow[0].code1 = "fr";
        account().countriesToShow[1].code1 = "de";
        account().selectedCountryNr = c.picked;
        Send();
        ASSERT_EQ(http().CountTo("auth/register"), 1);
        EXPECT_EQ(http().RequestsTo("auth/register")[0].Form("country_code"), c.sent);
        // An empty value and an absent field look alike through Form, so presence is checked
        // separately: the key goes out even when there is no code.
        EXPECT_TRUE(http().RequestsTo("auth/register")[0].HasForm("country_code"));
    }
}

// Each key of the error record lights its own label; the others stay empty.
TEST_F(RegisterPageTest, TheErrorTable) {
    struct Case {
        const char* errors;
        std::vector<std::pair<int, std::string>> shown;
    };
    // Labels 3, 4 and 5 (e-mail, password, confirmation) show the server's first message, so the
    // second e-mail text is dropped. The other labels ignore the server's "x" and show a fixed
    // text. An error value that is not an object, or one with unknown keys, lights no label.
    const Case cases[] = {
        {R"({"country_id":["x"],"fname":["x"],"lname":["x"],"gender":["x"],"birthday":["x"],)"
         R"("units":["x"],"height":["x"],"weight":["x"],"terms":["x"],"privacy":["x"]})",
         {{0, "Please select"},
          {1, "The first name field is required."},
          {2, "The last name field is required."},
          {6, "Please select"},
          {7, "Invalid date"},
          {8, "Please select"},
          {9, "Please select"},
          {10, "Please select"},
          {11, "Please accept"},
          {12, "Please accept"}}},
        {R"({"email":["The email has already been taken.","The email is odd."],)"
         R"("password":["Too short."],"confirm":["No match."]})",
         {{3, "The email has already been taken."}, {4, "Too short."}, {5, "No match."}}},
        // A key with an empty list: a fixed text still shows, a first message has none.
        {R"({"terms":[],"email":[],"password":[],"confirm":[]})", {{11, "Please accept"}}},
        {R"("Unauthorized")", {}},
        {R"({"status":["x"],"uuid":["x"]})", {}},
    };
    // One boot serves the whole table: a refusal leaves the page open, so each round just routes a
    // new reply and sends again.
    Start();
    OpenFromLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errors);
        // Every label set first: a send empties them all before the reply comes.
        for (auto& label : account().errorLabels) label->text = "stale";
        http().Route("POST", "auth/register",
                     TestHttp::Reply{200, Envelope(400, "null", c.errors)});
        Send();
        EXPECT_FALSE(Waiting());
        for (int i = 0; i < Cat3Manager::kRegisterErrorLabels; ++i) {
            // Stays empty for a label the case does not list, so the loop checks the silent labels
            // as strictly as the lit ones.
            std::string expected;
            for (const auto& [label, text] : c.shown)
                if (label == i) expected = text;
            EXPECT_EQ(Label(i), expected) << "label " << i;
        }
    }
    EXPECT_TRUE(h().Logged("Error! API MANAGER: NON 200 response (400)"));
}

// No log line of a refused registration holds the password or the confirmation, even when the
// server's reply quotes them back.
TEST_F(RegisterPageTest, ErrorLinesHoldNoPasswordOrConfirmation) {
    // The reply quotes the passwords in its data as well as in its errors, once inside a sentence
    // and once doubled with nothing between, so that removing a single occurrence, or whole words
    // only, would not be enough.
    Start(TestHttp::Reply{
        200,
        Envelope(400, R"({"email":"new@example.com","password":"Pw-one-1","confirm":"Pw-two-2"})",
                 R"({"confirm":["Pw-two-2 does not match Pw-one-1"],)"
                 R"("email":["Pw-one-1Pw-one-1 is twice"]})")});
    OpenFromLogin();
    Fill("new@example.com", "Pw-one-1", "Pw-two-2");
    // Leaves just the lines written from the send onwards to be searched.
    h().ClearLogs();
    Send();
    // Without an error line in the log, the search below could pass without having tested
    // anything.
    ASSERT_TRUE(h().Logged("Error! "));
    for (const auto& line : h().logs()) {
        EXPECT_EQ(line.message.find("Pw-one-1"), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("Pw-two-2"), std::string::npos) << line.message;
    }
    EXPECT_EQ(Label(5), "Pw-two-2 does not match Pw-one-1") << "shown to the rider who typed it";
}

// Each field clears its own label when edited, a picker when opened, a switch when flipped.
TEST_F(RegisterPageTest, EditingAFieldClearsOnlyItsOwnLabel) {
    Start();
    OpenFromLogin();
    // Pairs each control with the index of its own label. The indices follow the error table, not
    // the order of the rows.
    const std::pair<const char*, int> controls[] = {
        {"Email", 3},           {"FirstName", 1}, {"LastName", 2}, {"Password", 4},
        {"Confirm", 5},         {"Country", 0},   {"Birthday", 7}, {"Gender", 6},
        {"Units", 8},           {"Height", 9},    {"Weight", 10},  {"Terms/Toggle", 11},
        {"Privacy/Toggle", 12},
    };
    for (const auto& [name, label] : controls) {
        SCOPED_TRACE(name);
        // Refilled for every control, so a label cleared in an earlier round cannot hide one that
        // is cleared wrongly now.
        for (auto& l : account().errorLabels) l->text = "x";
        const std::string n = name;
        // Names with a slash are switches; those and the pickers react to the tap itself. The
        // remaining ones are text fields, whose label goes when the text changes, so they need
        // typing.
        if (n.find('/') != std::string::npos || n == "Country" || n == "Birthday" ||
            n == "Gender" || n == "Units" || n == "Height" || n == "Weight")
            Tap(n);
        else
            Type(n, "a");
        for (int i = 0; i < Cat3Manager::kRegisterErrorLabels; ++i)
            EXPECT_EQ(Label(i), i == label ? "" : "x") << "label " << i;
    }
    // An index outside the table is no label.
    for (auto& l : account().errorLabels) l->text = "x";
    // The valid indices are 0 to 12, so these are the nearest ones outside on either side. Label
    // 12, next to the upper bound, must keep its text.
    account().ClearErrorLabel(-1);
    account().ClearErrorLabel(13);
    EXPECT_EQ(Label(12), "x");
}

// Masking changes only what is drawn: "abc" shows as "***", then in clear, then masked again,
// while GetText still returns what was typed.
TEST_F(RegisterPageTest, ShowPasswordShowsAndMasksKeepingTheText) {
    Start();
    OpenFromLogin();
    Type("Password", "abc");
    InputField& field = *account().register_password.Get();
    EXPECT_EQ(field.DisplayText(), "***");
    Tap("ShowPassword");
    EXPECT_TRUE(account().showpass);
    EXPECT_EQ(field.DisplayText(), "abc");
    Tap("ShowPassword");
    EXPECT_EQ(field.DisplayText(), "***");
    EXPECT_EQ(field.GetText(), "abc");
}

// The reset empties the form, today (the local date) on the birthday, the newsletter as it was.
TEST_F(RegisterPageTest, ResetEmptiesTheFormKeepsTheNewsletterAndShowsToday) {
    Start();
    // 26 December 2026 23:30 UTC is the 27th one hour east.
    h().platform().clock().SetUtcMillis(1798327800000);
    // The offset is in seconds. Local time becomes 00:30 on the 27th, so a reset that used the UTC
    // date would show the 26th and fail.
    h().platform().clock().SetFixedOffset(3600);
    // Two rounds, newsletter on and then off, so that a reset forcing either value is caught. Each
    // round ends back on the login page, where the next one begins.
    for (bool letter : {true, false}) {
        SCOPED_TRACE(letter);
        OpenFromLogin();
        Fill("a@b.c", "pw", "pw");
        Tap("ShowPassword");
        Tap("Terms/Toggle");
        Tap("Privacy/Toggle");
        // Set directly and not tapped, because the switch still holds the previous round's value.
        account().newsletter->SetIsOn(letter);
        // Leaves the login form's password in clear as well, since the reset has to mask that
        // field along with the registration form's.
        account().passwordInputField->contentType = InputField::ContentType::Standard;
        account().passwordInputField->SetText("login-pw");
        account().showLoginpass = true;
        account().loginShowpassToggle->SetIsOn(false);
        // The pickers' results are written straight into the manager; the reset is under test
        // here, not the pickers.
        account().selectedBdayDate = {1990, 3, 5};
        account().selectedCountryNr = account().selectedGenderNr = account().selectedUnitsNr = 1;
        for (auto* label : {&account().register_countryTxt, &account().register_bdayTxt,
                            &account().register_genderTxt, &account().register_unitsTxt,
                            &account().register_heightTxt, &account().register_weightTxt})
            (*label)->text = "picked";
        account().register_countryFlagImg->sprite = "FlagIcons/flag_de";
        for (auto& l : account().errorLabels) l->text = "x";
        // An earlier reset may have logged the same line, so the log is emptied to tie the check
        // below to this leaving and reopening.
        h().ClearLogs();
        h().Press("MobileAPP/SidePanel/TopBar/BackButton");
        h().Advance(1.0);
        ASSERT_EQ(CurrentPage(), "3-5");
        OpenFromLogin();
        EXPECT_TRUE(h().Logged("Reset Register Form!"));
        for (int i = 0; i < Cat3Manager::kRegisterErrorLabels; ++i) EXPECT_EQ(Label(i), "") << i;
        for (const auto* field :
             {&account().register_email, &account().register_fname, &account().register_lname,
              &account().register_password, &account().register_confirm})
            EXPECT_EQ((*field)->GetText(), "");
        EXPECT_FALSE(account().showpass);
        EXPECT_EQ(account().register_password->contentType, InputField::ContentType::Password);
        EXPECT_EQ(account().passwordInputField->contentType, InputField::ContentType::Password);
        // Reads the drawn text itself: changing the content type alone would not prove a redraw.
        // "login-pw" has eight characters, hence eight stars.
        EXPECT_EQ(account().passwordInputField->textComponent.lock()->GetComponent<Text>()->text,
                  "********")
            << "the login form's password shows masked at once";
        EXPECT_FALSE(account().showLoginpass);
        // The switches run opposite to the flags: on means masked, so a true IsOn goes with a
        // false showpass.
        EXPECT_TRUE(account().showpassToggle->IsOn());
        EXPECT_TRUE(account().loginShowpassToggle->IsOn());
        // The stored date is empty although the label shows today, so the date on screen does not
        // count as a choice.
        EXPECT_TRUE(account().selectedBdayDate.Empty());
        EXPECT_EQ(account().selectedCountryNr, -1);
        EXPECT_EQ(account().selectedGenderNr, -1);
        EXPECT_EQ(account().selectedUnitsNr, -1);
        EXPECT_EQ(account().register_bdayTxt->text, "2026-12-27");
        EXPECT_EQ(account().register_countryTxt->text, "Country");
        EXPECT_EQ(account().register_countryFlagImg->sprite, "directions_bike");
        EXPECT_EQ(account().register_unitsTxt->text, "Units");
        EXPECT_EQ(account().register_genderTxt->text, "Gender");
        EXPECT_EQ(account().register_heightTxt->text, "Height");
        EXPECT_EQ(account().register_weightTxt->text, "Weight");
        EXPECT_FALSE(account().terms->IsOn());
        EXPECT_FALSE(account().privacy->IsOn());
        EXPECT_EQ(account().newsletter->IsOn(), letter);
        h().Press("MobileAPP/SidePanel/TopBar/BackButton");
        h().Advance(1.0);
    }
}

// A registration while another rider is logged in ends that session before the new login;
// the new rider's e-mail is stored per flavour (the tester's build opens the page only
// through the test control).
TEST_F(RegisterPageTest, SuccessEndsTheOldSessionStoresTheLoginAndLogsTheNewRiderIn) {
    struct Case {
        APIManager::AppType flavour;
        std::vector<std::string> stored;
    };
    // The normal flavour stores the e-mail under "login" alone, the tester's flavour under its own
    // key too.
    const Case cases[] = {
        {APIManager::AppType::Normal, {"login"}},
        {APIManager::AppType::SuperTest, {"login", "login_superTest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.size());
        Start();
        api().CurrentAppType = c.flavour;
        LogInAs("old@example.com");
        ASSERT_TRUE(LoginManager::instance->loggedInUserInfo) << account().page5_loginStatus->text;
        ASSERT_EQ(LoginManager::instance->loggedInUserInfo->uuid, "4711");
        ASSERT_EQ(CurrentPage(), "2-0");
        // Drops the entry of the first rider's login, leaving the follow-up login as the sole one
        // to compare.
        sessionAtLogin.clear();
        account().OpenCatHomePage();
        h().Advance(1.0);
        ASSERT_EQ(CurrentPage(), "3-0");
        // The login page's control, as a tool would run it while the rider is logged in.
        account().ResetRegisterForm();
        // On the tester's flavour the regular way in must end in the alert and leave the page
        // unchanged; TestButton then opens the form without that check.
        if (c.flavour == APIManager::AppType::SuperTest) {
            account().OpenRegisterPage();
            h().Advance(0.5);
            EXPECT_EQ(Popup(), std::optional<std::string>(
                                   "You can't create a new account on the Super Testers build."));
            EXPECT_EQ(pages().alertTitleLabel->text, "");
            h().Press("MobileAPP/CustomPopup/Buttons/Ok");
            h().Advance(0.5);
            EXPECT_FALSE(Popup().has_value());
            EXPECT_EQ(CurrentPage(), "3-0");
            account().TestButton();
        } else {
            account().OpenRegisterPage();
        }
        h().Advance(1.0);
        ASSERT_EQ(CurrentPage(), "3-4");
        // Mixed case on purpose: the address must be sent and stored as typed.
        Fill("New@Example.com", "Secret-pw1", "Secret-pw1");
        Tap("Terms/Toggle");
        h().ClearLogs();
        Send();
        EXPECT_TRUE(h().Logged("Register success!"));
        EXPECT_TRUE(h().Logged("Clicked Disconnect Button"));
        // Index 0 is the first rider's login, index 1 the one the app makes by itself after
        // registering.
        const auto logins = http().RequestsTo("auth/login");
        ASSERT_EQ(logins.size(), 2u);
        EXPECT_EQ(logins[1].Form("email"), "New@Example.com");
        EXPECT_EQ(logins[1].Form("password"), "Secret-pw1");
        EXPECT_FALSE(logins[1].HasHeader("token")) << "the old session is over";
        // False means the session was already gone when the request arrived, not merely by the
        // time the test looked.
        EXPECT_EQ(sessionAtLogin, std::vector<bool>{false});
        EXPECT_EQ(account().page5_loginStatus->text, "Logged in!");
        EXPECT_TRUE(Waiting()) << "up until the home page";
        for (const auto& key : c.stored)
            EXPECT_EQ(h().platform().settings().GetString(key, ""), "New@Example.com") << key;
        // Having "login" right is not enough for the normal flavour: the tester's key must not
        // exist at all.
        if (c.stored.size() == 1) {
            EXPECT_FALSE(h().platform().settings().HasKey("login_superTest"));
        }
        ASSERT_TRUE(LoginManager::instance->loggedInUserInfo);
        EXPECT_EQ(LoginManager::instance->loggedInUserInfo->uuid, "5000");
        h().Advance(1.0);
        EXPECT_EQ(CurrentPage(), "2-0");
        EXPECT_FALSE(Waiting());
        // Covers the registration, the disconnect and the follow-up login, as the log was emptied
        // just before the send.
        for (const auto& line : h().logs())
            EXPECT_EQ(line.message.find("Secret-pw1"), std::string::npos) << line.message;
    }
}

// The account exists once the follow-up login fails: the login form says so as any failed
// login does, and the overlay goes.
TEST_F(RegisterPageTest, AFailedFollowUpLoginShowsTheLoginError) {
    Start();
    // Registration still gets the 201 from Start; only the login after it is refused.
    http().Route("POST", "auth/login", TestHttp::Reply{200, Envelope(401, "null")});
    OpenFromLogin();
    Fill("new@example.com", "Secret-pw1", "Secret-pw1");
    Send();
    EXPECT_EQ(account().page5_loginStatus->text, "Invalid email or password.");
    EXPECT_FALSE(Waiting());
    // The e-mail is stored even though the login failed.
    EXPECT_EQ(h().platform().settings().GetString("login", ""), "new@example.com");
}

// The form as laid out: rows one under another inside the screen's margins, taller than the
// screen so it scrolls, each control filled and rounded, the hints shown before any reset.
TEST_F(RegisterPageTest, TheFormsRowsStackInsideTheMarginsAndScroll) {
    Start();
    // Before any reset the birthday shows its hint; after one it shows today's date, as the reset
    // test checks.
    EXPECT_EQ(account().register_bdayTxt->text, "Birthday");
    EXPECT_EQ(account().register_countryTxt->text, "Country");
    EXPECT_TRUE(account().showpassToggle->IsOn()) << "the password starts masked";
    EXPECT_EQ(account().register_countryFlagImg->sprite, "directions_bike");
    for (const auto* label : {&account().register_genderTxt, &account().register_unitsTxt,
                              &account().register_heightTxt, &account().register_weightTxt})
        EXPECT_FALSE((*label)->text.empty());
    account().TestButton();
    h().Advance(1.0);
    ASSERT_EQ(CurrentPage(), "3-4");
    auto* scroll = h().Find("MobileAPP/Pages/3-4/Scroll")->GetComponent<ScrollRect>();
    scroll->SetVerticalNormalizedPosition(1);
    Node* content = h().Find(kForm);
    std::vector<std::pair<std::string, Rect>> rows;
    // Hidden children are left out, as they take no visible place and would spoil the overlap
    // check.
    for (const auto& child : content->Children())
        if (child->ActiveInHierarchy()) rows.emplace_back(child->Name(), child->WorldRect());
    // Guards the loops below, which would pass on an empty or half-built form.
    ASSERT_GE(rows.size(), 25u);
    const Rect first = rows.front().second;
    EXPECT_NEAR(first.y, scroll->ViewRect().y + 20, 0.5) << "the form starts under the title";
    float bottom = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [name, r] = rows[i];
        EXPECT_GE(r.x, 40 - 0.5f) << name;
        EXPECT_LE(r.x + r.w, 1040 + 0.5f) << name;
        bottom = std::max(bottom, r.y + r.h);
        // Compares each row with the ones before it, so a pair is tested once. Two rows are apart
        // when one ends at or before the other's start on either axis, so touching edges are
        // allowed.
        for (std::size_t j = 0; j < i; ++j) {
            const Rect o = rows[j].second;
            const bool apart =
                r.x >= o.x + o.w || o.x >= r.x + r.w || r.y >= o.y + o.h || o.y >= r.y + r.h;
            EXPECT_TRUE(apart) << name << " overlaps " << rows[j].first;
        }
    }
    // y grows downwards, so the lowest edge minus the first row's top is the height the rows take
    // up.
    EXPECT_GT(bottom - first.y, scroll->ViewRect().h) << "taller than the screen: it scrolls";
    EXPECT_GE(content->WorldRect().y + content->WorldRect().h, bottom);
    // Every control has a fill of its own with rounded corners; the flag sits left of its text.
    for (const char* name : {"Email", "Password", "ShowPassword", "Confirm", "Country", "Birthday",
                             "Gender", "Units", "Height", "Weight", "RegisterButton"}) {
        const auto* fill = content->Find(name)->GetComponent<Image>();
        ASSERT_NE(fill, nullptr) << name;
        EXPECT_NE(fill->color, Color::White()) << name;
        EXPECT_GT(fill->cornerRadius, 0) << name;
    }
    // Values and error lines read from the left edge, as typed text does.
    for (const char* name :
         {"Country/Value", "Birthday/Value", "Gender/Value", "Units/Value", "Height/Value",
          "Weight/Value", "EmailError", "TermsError", "Terms/Label"})
        EXPECT_EQ(content->Find(name)->GetComponent<Text>()->alignment, TextAlign::Left) << name;
    const Rect country = content->Find("Country")->WorldRect();
    const Rect flag = content->Find("Country/Flag")->WorldRect();
    const Rect value = content->Find("Country/Value")->WorldRect();
    // Left to right inside the Country control: its edge, the flag, the value, its other edge,
    // with no overlap between flag and value.
    EXPECT_GE(flag.x, country.x);
    EXPECT_LE(flag.x + flag.w, value.x);
    EXPECT_LE(value.x + value.w, country.x + country.w);
}

// The wiring check names each reference of the form the layout left unset.
TEST_F(RegisterPageTest, TheWiringCheckNamesEveryLostReferenceOfTheForm) {
    using Reset = std::function<void(Cat3Manager&)>;
    // The string is the exact name expected in the failure message, the function the way to lose
    // that reference. The last entry cuts the list to 12 labels, so index 12 is absent rather than
    // unset and must be reported just the same.
    const std::vector<std::pair<std::string, Reset>> refs = {
        {"register_email", [](Cat3Manager& m) { m.register_email.Reset(); }},
        {"register_fname", [](Cat3Manager& m) { m.register_fname.Reset(); }},
        {"register_lname", [](Cat3Manager& m) { m.register_lname.Reset(); }},
        {"register_password", [](Cat3Manager& m) { m.register_password.Reset(); }},
        {"register_confirm", [](Cat3Manager& m) { m.register_confirm.Reset(); }},
        {"register_countryTxt", [](Cat3Manager& m) { m.register_countryTxt.Reset(); }},
        {"register_bdayTxt", [](Cat3Manager& m) { m.register_bdayTxt.Reset(); }},
        {"register_genderTxt", [](Cat3Manager& m) { m.register_genderTxt.Reset(); }},
        {"register_unitsTxt", [](Cat3Manager& m) { m.register_unitsTxt.Reset(); }},
        {"register_heightTxt", [](Cat3Manager& m) { m.register_heightTxt.Reset(); }},
        {"register_weightTxt", [](Cat3Manager& m) { m.register_weightTxt.Reset(); }},
        {"register_countryFlagImg", [](Cat3Manager& m) { m.register_countryFlagImg.Reset(); }},
        {"terms", [](Cat3Manager& m) { m.terms.Reset(); }},
        {"privacy", [](Cat3Manager& m) { m.privacy.Reset(); }},
        {"newsletter", [](Cat3Manager& m) { m.newsletter.Reset(); }},
        {"showpassToggle", [](Cat3Manager& m) { m.showpassToggle.Reset(); }},
        {"errorLabels[4]", [](Cat3Manager& m) { m.errorLabels[4].Reset(); }},
        {"errorLabels[12]", [](Cat3Manager& m) { m.errorLabels.resize(12); }},
    };
    for (const auto& [name, reset] : refs) {
        SCOPED_TRACE(name);
        // Each case boots afresh, since the one before left its manager with a lost reference.
        Start();
        // The check before the reset shows that the wiring was complete, so the failure found
        // afterwards comes from the reset alone.
        WiringCheck before(account());
        account().DeclareWiring(before);
        EXPECT_TRUE(before.Failures().empty());
        reset(account());
        WiringCheck after(account());
        account().DeclareWiring(after);
        // Exactly one failure: losing a reference must not be blamed on others, and the ASSERT
        // keeps the index below valid.
        ASSERT_EQ(after.Failures().size(), 1u);
        EXPECT_NE(after.Failures()[0].find("reference " + name + " is not set"), std::string::npos)
            << after.Failures()[0];
    }
}

}  // namespace
}  // namespace nolvi::testing
