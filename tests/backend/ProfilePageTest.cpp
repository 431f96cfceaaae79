/*
 * Walks through the rider's profile page and its details form the way a rider would, by pressing
 * controls and answering pickers, and checks the labels, the requests sent and the session record
 * afterwards. Start boots the app with a stored login, scripted replies for the account calls and
 * a user object built from a Rider, and waits for the home page. OpenProfile and OpenDetails then
 * lead to the page under test. A save posts to "user", and the scripted reply differs from what
 * was posted, so the tests can tell the server's record from the form's own values. Pickers stay
 * open until the test answers or dismisses them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiTestBase.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "app/Wiring.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"

namespace nolvi::testing {
namespace {

// The last part of each path is also the key that CurrentPage() returns for that page.
constexpr const char* kProfile = "MobileAPP/Pages/3-0";
constexpr const char* kDetails = "MobileAPP/Pages/3-1";

// Four countries in the server's order; the second is hidden.
constexpr const char* kCountries = R"([{"id":14,"code1":"at","name":"Austria","hidden":0},)"
                                   R"({"id":8,"code1":"aq","name":"Antarctica","hidden":1},)"
                                   R"({"id":75,"code1":"fr","name":"France","hidden":0},)"
                                   R"({"id":82,"code1":"de","name":"Germany","hidden":0},)"
                                   R"({"id":99,"code1":"zz","name":"Nowhere","hidden":0}])";

// The parts of the account that tests vary. The defaults allow a designated initializer to name
// just one of them, as in Start({.ftp = 0}).
struct Rider {
    // 0 is metric and 1 is imperial, in the session record as well as in the posted form.
    int units = 0;
    int ftp = 240;
    int countryId = 75;
    // A date with a time, as in the user object of the login; the form shows just the date part.
    std::string birthday = "1990-04-12 00:00:00";
};

// The country's code and name stay those of France whatever id is given. With countryId 8 the
// rider's country is therefore an entry the list hides, and the form finds no match for it.
std::string UserJson(const Rider& r) {
    return R"({"uuid":"4711","token":"tok","email":"zoe@example.com","fname":"Zoe","lname":"Rider",)"
           R"("short_name":"Zoe R.","birthday":")" +
           r.birthday + R"(","newsLetter":1,"user_weight":72.4,"gender":1,"units":)" +
           std::to_string(r.units) + R"(,"height":178,"ftp":)" + std::to_string(r.ftp) +
           R"(,"country":{"id":)" + std::to_string(r.countryId) +
           R"(,"code1":"fr","name":"France","hidden":0}})";
}

// The reply of a saved form: the server's record of the account after the change.
std::string SavedJson(int units) {
    // The values differ on purpose from both the login's user and the posted form: height 181
    // against 178, and a birthday in 1985 against 1990. Some keys differ as well: the weight is
    // "weight" here and "user_weight" at login, and the newsletter key is in lower case, so a
    // save's reply needs its own reading.
    return R"({"email":"new@example.com","fname":"Zoé","lname":"Rider","weight":72,"height":181,)"
           R"("gender":0,"units":)" +
           std::to_string(units) +
           R"(,"birthday":"1985-07-09","country":{"id":82,"code1":"de","name":"Germany",)"
           R"("hidden":0},"country_id":82,"newsletter":0,"status":1,"uuid":"4711",)"
           R"("short_name":"Zoé R.","shortId":4711})";
}

class ProfilePageTest : public ApiTestBase {
protected:
    ProfilePageTest() { WithAccountStart(); }

    // Boots with a stored session of `rider` and waits for the home page.
    void Start(const Rider& rider = {}, const std::function<void(TestPlatform&)>& more = nullptr) {
        // Each call boots a new app, so a test that calls Start twice begins the second part with
        // fresh lists, routes and settings.
        Boot(
            [&](TestPlatform& p) {
                RouteServers(p);
                // Whatever else the start asks for finds no data, without a resend.
                p.http().Route("GET", "*", TestHttp::Reply{200, Envelope(404, "null")});
                p.http().Route("POST", "*", TestHttp::Reply{200, Envelope(404, "null")});
                p.http().Route("GET", "server/status",
                               TestHttp::Reply{200, Envelope(200, R"({"status":1,"interval":0})")});
                // The pair is stored under the plain keys, which fit the API name "public" set
                // just below. The app finds it at the start and opens the session through
                // auth/is_auth without a login form.
                p.secureStore().Set("token", "tok");
                p.secureStore().Set("uuid", "4711");
                p.settings().SetString(APIManager::_currentAPINameKey, "public");
                p.http().Route("GET", "auth/is_auth",
                               TestHttp::Reply{200, Envelope(200, UserJson(rider))});
                p.http().Route("GET", "countries", TestHttp::Reply{200, Envelope(200, kCountries)});
                p.http().Route(
                    "GET", "user/other",
                    TestHttp::Reply{
                        200,
                        Envelope(200, R"({"distance":123456,"climbed":2345,"activities":17})")});
                // Echoes the rider's own units, so saving the form does not switch the unit system
                // as a side effect. A test that changes the units has to route its own reply.
                p.http().Route("POST", "user",
                               TestHttp::Reply{200, Envelope(200, SavedJson(rider.units))});
                // Comes last so that a test can replace a reply set above, as those that make the
                // country list fail do.
                if (more) more(p);
            },
            true);
        // A fatal assertion leaves only this helper and not the calling test, so when the home
        // page never comes, later failures in the same test are just its consequences.
        ASSERT_TRUE(h().RunUntil([&] { return CurrentPage() == "2-0"; }, 5.0));
        h().Advance(1.0);
    }
    Cat3Manager& account() { return *pages().cat3Manager.Get(); }
    // Dereferences the session record, so it may be used only while somebody is logged in.
    LoginManager::UserInfo& user() { return *LoginManager::instance->loggedInUserInfo; }
    std::string CurrentPage() {
        MAPage* page = pages().PageStackManagement->CurrentPage();
        // The empty text for no page lets Start poll from the first moment, before any page is on
        // the stack.
        return page ? page->Key() : "";
    }
    // The side panel's header, as the rider opens the profile.
    void OpenProfile() {
        // Goes through the menu and not straight to the page, because opening the account from the
        // side panel also fetches the totals. One pass accounts for one "user/other" request,
        // which the tests that count those requests reckon with.
        SidePanel& panel = *pages().sidePanel.Get();
        h().Press(panel.menuButton.lock().get());
        h().Advance(1.0);
        h().Press("MobileAPP/SidePanel/Panel/Header");
        h().Advance(1.0);
        ASSERT_EQ(CurrentPage(), "3-0");
    }
    void OpenDetails() {
        OpenProfile();
        h().Press(std::string(kProfile) + "/DetailsButton");
        h().Advance(1.0);
        ASSERT_EQ(CurrentPage(), "3-1");
    }
    // Presses a control and answers the list picker it opens.
    void PickFromList(const std::string& path, int index) {
        // `index` is a position in the list offered and not an id or a value: with heights from
        // 140 cm, 175 cm is index 35.
        h().Press(path);
        ASSERT_EQ(h().platform().pickers().open(), TestPickers::Kind::List) << path;
        h().platform().pickers().AnswerList(true, index);
        h().Advance(0.1);
    }
    // Still describes the last picker after it was answered, so options and preselection can be
    // checked after PickFromList. The reference follows the next picker that opens; copy what has
    // to outlive it.
    const TestPickers::Request& Asked() { return h().platform().pickers().lastRequest(); }
    std::string Label(const Ref<Text>& text) { return text.Get()->text; }
    std::string ErrorLabel(int i) { return account().detail_errorLabels[i].Get()->text; }
    // The path is matched as a whole: the "user/other" calls made on opening the profile are not
    // among these. They come in the order sent, so index 0 is the first save.
    std::vector<RecordedRequest> Posts() { return http().RequestsTo("user"); }
    // The fields of a request in the order they were sent.
    static std::vector<std::string> Keys(const RecordedRequest& r) {
        std::vector<std::string> keys;
        for (const auto& [k, v] : r.request.form) keys.push_back(k);
        return keys;
    }
    // Half a second is enough for a reply that comes at once but not for one delayed by a second,
    // which is how the wait overlay can be caught in between.
    void Save() {
        h().Press(std::string(kDetails) + "/SaveButton");
        h().Advance(0.5);
    }
};

TEST_F(ProfilePageTest, TheHeaderOpensTheProfileOfTheRiderWithTheTotals) {
    Start();
    OpenProfile();
    EXPECT_EQ(Label(account().rider_id), "RIDER ID: 4711");
    // The label shows the short name "Zoe R." in capitals; the session record itself is not
    // changed.
    EXPECT_EQ(Label(account().userName), "ZOE R.");
    EXPECT_EQ(account().flag->sprite, PageManager::GetFlagSprite("fr").value());
    EXPECT_TRUE(h().IsShown(std::string(kProfile) + "/Flag"));
    // 72.4 is shown without decimals. The list starts at 30 kg in steps of 1, so 72 kg stands at
    // index 72 - 30 = 42.
    EXPECT_EQ(Label(account().page0_weightLabel), "72 kg");
    EXPECT_EQ(account().selectedWeightNr, 42);
    EXPECT_EQ(Label(account().FTPTxt), "240");
    EXPECT_FALSE(h().IsShown(std::string(kProfile) + "/FTP/FTPButton/FTPNotSet"));
    ASSERT_EQ(http().CountTo("user/other"), 1);
    EXPECT_EQ(http().LastTo("user/other")->Query("uuid"), "4711");
    // The reply gives metres: 123456 m is 123.456 km, shown with one decimal as 123.5.
    EXPECT_EQ(Label(account().page0_totalRiddenLabel), "123.5 km");
    EXPECT_EQ(Label(account().page0_totalClimbedLabel), "2345 m");
    EXPECT_EQ(Label(account().page0_totalRideLabel), "17");

    // The details form is filled from the same record.
    EXPECT_EQ(account().detail_email->GetText(), "zoe@example.com");
    EXPECT_EQ(account().detail_fname->GetText(), "Zoe");
    EXPECT_EQ(account().detail_lname->GetText(), "Rider");
    EXPECT_EQ(Label(account().detail_bdayTxt), "1990-04-12");
    EXPECT_EQ(Label(account().detail_countryTxt), "France");
    EXPECT_EQ(account().selectedCountryNr, 1) << "France after the hidden one is left out";
    EXPECT_EQ(Label(account().detail_genderTxt), "Female");
    EXPECT_EQ(Label(account().detail_heightTxt), PageManager::GetHeightStringFromCM(178));
    // The heights start at 140 cm, so 178 cm is index 178 - 140 = 38.
    EXPECT_EQ(account().selectedHeightNr, 38);
    // The toggle is on for metric and off for imperial, so it reads the other way round from the
    // units number.
    EXPECT_TRUE(account().detail_units->IsOn());
    EXPECT_TRUE(account().newsletterUpdate->IsOn());

    // Each link leads to its page (the FTP settings with the manual source: with TrainingPeaks
    // as the source and no link they lead on to the connected services).
    h().platform().settings().SetInt("FTPSourceSelected", 1);
    for (const auto& [button, page] : {std::pair{"FTP/FTPButton", "3-6"},
                                       {"ServicesButton", "3-2"},
                                       {"RideHistoryButton", "3-3"},
                                       {"DetailsButton", "3-1"}}) {
        // Each round returns to the profile first, since the button pressed before has led to
        // another page.
        pages().JumpToPage(account().pages[0].Get());
        h().Advance(1.0);
        h().Press(std::string(kProfile) + "/" + button);
        h().Advance(1.0);
        EXPECT_EQ(CurrentPage(), page) << button;
    }
}

TEST_F(ProfilePageTest, WithoutFtpTheMarkShowsAndAFailedTotalsCallKeepsTheTotals) {
    // An ftp of 0 counts as not set: the figure stays empty and the mark shows in its place.
    Start({.ftp = 0});
    OpenProfile();
    EXPECT_EQ(Label(account().FTPTxt), "");
    EXPECT_TRUE(h().IsShown(std::string(kProfile) + "/FTP/FTPButton/FTPNotSet"));
    http().Route("GET", "user/other", TestHttp::Reply{200, Envelope(500, "null")});
    // Opens the account again without the menu, which is enough to ask for the totals a second
    // time. The refused reply must not blank them, so the 17 of the first reply stays.
    pages().sidePanel->OpenAccount();
    h().Advance(1.0);
    EXPECT_EQ(http().CountTo("user/other"), 2);
    EXPECT_EQ(Label(account().page0_totalRideLabel), "17");
}

TEST_F(ProfilePageTest, TheCountryListsLeaveHiddenOnesOutAndAFailureLeavesThemEmpty) {
    Start();
    // `countries` keeps the server's whole list with the hidden entry, while the two lists to show
    // are built without it. Both must leave out the same entries, because a picked index is used
    // on either: index 2 is Germany in the names and "de" in the records.
    ASSERT_EQ(account().countries.size(), 5u);
    EXPECT_EQ(account().countriesNamesToShow,
              (std::vector<std::string>{"Austria", "France", "Germany", "Nowhere"}));
    ASSERT_EQ(account().countriesToShow.size(), 4u);
    EXPECT_EQ(account().countriesToShow[2].code1, "de");
    EXPECT_EQ(http().LastTo("countries")->Header("token"), "") << "asked before the login";
    // 140 to 220 cm, both included, makes 220 - 140 + 1 = 81 pairs with the metric text first and
    // the imperial one second. The weights from 30 to 300 kg make 271 in the same way.
    EXPECT_EQ(account().heights.size(), 81u);
    EXPECT_EQ(account().heights.front().first, PageManager::GetMetricHeightStringFromCM(140));
    EXPECT_EQ(account().heights.back().second, PageManager::GetImperialHeightStringFromCM(220));
    ASSERT_EQ(account().weight.size(), 271u);
    EXPECT_EQ(account().weight.front(), "30 kg");
    EXPECT_EQ(account().weight.back(), "300 kg");

    // Asked again before the first reply: the lists hold one copy.
    account().FillCountryDropDown();
    account().FillCountryDropDown();
    h().Advance(0.5);
    EXPECT_EQ(account().countriesNamesToShow.size(), 4u);
    EXPECT_EQ(account().countriesToShow.size(), 4u);

    Start({}, [](TestPlatform& p) {
        p.http().Route("GET", "countries", TestHttp::Reply{200, Envelope(500, "null")});
    });
    EXPECT_TRUE(account().countriesToShow.empty());
    EXPECT_TRUE(account().countriesNamesToShow.empty());
    EXPECT_TRUE(h().Logged("API failed to get countries: "));
}

TEST_F(ProfilePageTest, TheFormSavesEveryFieldAndTakesTheServersRecordBack) {
    Start();
    OpenDetails();
    account().detail_email->SetText("new@example.com");
    // Index 2 counts without the hidden entry and is Germany; the preselected 1 checked below is
    // France, the rider's own country.
    PickFromList(std::string(kDetails) + "/Country", 2);
    EXPECT_EQ(Asked().options,
              (std::vector<std::string>{"Austria", "France", "Germany", "Nowhere"}));
    EXPECT_EQ(Asked().preselected, 1);
    EXPECT_EQ(Label(account().detail_countryTxt), "Germany");
    EXPECT_EQ(account().detail_countryFlagImg->sprite, PageManager::GetFlagSprite("de").value());
    PickFromList(std::string(kDetails) + "/Gender", 0);
    EXPECT_EQ(Asked().preselected, 1);
    EXPECT_EQ(Label(account().detail_genderTxt), "Male");
    h().Press(std::string(kDetails) + "/Newsletter/Toggle");
    // Taken before the save, since settings may have been written during the start as well; only a
    // rise from here shows that the new e-mail was made durable.
    const int savesBefore = h().platform().settings().saveCount();
    Save();

    ASSERT_EQ(Posts().size(), 1u);
    const RecordedRequest post = Posts()[0];
    EXPECT_EQ(Keys(post),
              (std::vector<std::string>{"email", "fname", "lname", "gender", "weight", "height",
                                        "newsletter", "birthday", "country_code", "units"}))
        << "an empty password sends neither password nor confirm";
    EXPECT_EQ(post.Form("email"), "new@example.com");
    EXPECT_EQ(post.Form("gender"), "0");
    // The form has no weight of its own, so the session's 72.4 goes out unrounded although the
    // profile shows 72 kg.
    EXPECT_EQ(post.Form("weight"), "72.4") << "a decimal point whatever the device's language";
    EXPECT_EQ(post.Form("height"), "178");
    EXPECT_EQ(post.Form("newsletter"), "0");
    // The label reads 1990-04-12, but this form posts month and day without leading zeros.
    EXPECT_EQ(post.Form("birthday"), "1990-4-12");
    EXPECT_EQ(post.Form("country_code"), "de");
    EXPECT_EQ(post.Form("units"), "0");
    EXPECT_TRUE(h().Logged("update personnal success!"));

    // The server's record is the session's now, and the pages show it.
    EXPECT_EQ(user().email, "new@example.com");
    EXPECT_EQ(user().fname, "Zoé");
    EXPECT_EQ(user().short_name, "Zoé R.");
    // 178 was posted and 181 came back: the session takes what the server answered and not what
    // the form held.
    EXPECT_EQ(user().height, 181);
    EXPECT_EQ(user().gender, 0);
    EXPECT_EQ(user().newsLetter, 0);
    EXPECT_EQ(user().country->code1, "de");
    // The reply says just 1985-07-09. The record holds it with a midnight time, the same shape as
    // the login's birthday, and the details label cuts it back to the date.
    EXPECT_EQ(user().birthday, "1985-07-09 00:00:00") << "the server's own date-time text";
    // "login" is also the key from which the test panel fills its e-mail field, so the next start
    // offers the changed address.
    EXPECT_EQ(h().platform().settings().GetString("login", ""), "new@example.com");
    EXPECT_GT(h().platform().settings().saveCount(), savesBefore) << "kept durably";
    EXPECT_EQ(CurrentPage(), "3-0");
    // The capital É shows that the upper-casing goes beyond ASCII.
    EXPECT_EQ(Label(account().userName), "ZOÉ R.");
    EXPECT_EQ(Label(account().detail_bdayTxt), "1985-07-09");
    EXPECT_EQ(http().CountTo("user/other"), 2) << "the profile is filled again";
    EXPECT_FALSE(h().IsShown("MobileAPP/WaitScreen"));
    EXPECT_EQ(pages().sidePanel->userLabel->text, "ZOÉ R.");

    // A password goes with its confirmation; both fields are emptied after the save.
    OpenDetails();
    // The two differ on purpose. The request still goes out with both, so the app leaves it to the
    // server to compare them.
    account().detail_password->SetText("new-secret-1");
    account().detail_confirm->SetText("new-secret-2");
    Save();
    ASSERT_EQ(Posts().size(), 2u);
    EXPECT_EQ(Posts()[1].Form("password"), "new-secret-1");
    EXPECT_EQ(Posts()[1].Form("confirm"), "new-secret-2");
    EXPECT_EQ(account().detail_password->GetText(), "");
    EXPECT_EQ(account().detail_confirm->GetText(), "");
}

// The country is needed before anything is sent: without a selection the save stops at the form,
// marks label 0 and never raises the wait overlay. There are two ways to get there, a rider's
// country that the list hides and a list that did not load.
TEST_F(ProfilePageTest, ASaveWithoutAChosenCountryAsksForOneAndSendsNothing) {
    struct Case {
        const char* why;
        int countryId;       // the rider's country
        bool countriesLoad;  // "countries" answers
    };
    // Id 8 is the hidden entry of kCountries. In the second case 75 would match, but there is no
    // list to find it in.
    for (const Case& c : {Case{"the rider's country is not offered", 8, true},
                          Case{"the country list did not load", 75, false}}) {
        SCOPED_TRACE(c.why);
        Start({.countryId = c.countryId}, [&](TestPlatform& p) {
            if (!c.countriesLoad)
                p.http().Route("GET", "countries", TestHttp::Reply{200, Envelope(500, "null")});
        });
        OpenDetails();
        Save();
        EXPECT_EQ(Posts().size(), 0u);
        EXPECT_EQ(ErrorLabel(0), "Please select");
        EXPECT_FALSE(h().IsShown("MobileAPP/WaitScreen"));
        // Choosing one clears the label, and the save goes out.
        if (!c.countriesLoad) continue;
        PickFromList(std::string(kDetails) + "/Country", 0);
        EXPECT_EQ(ErrorLabel(0), "");
        Save();
        ASSERT_EQ(Posts().size(), 1u);
        EXPECT_EQ(Posts()[0].Form("country_code"), "at");
    }
}

TEST_F(ProfilePageTest, TheServersFieldErrorsGoToTheirLabels) {
    Start();
    OpenDetails();
    // The wait overlay covers the form while the save is under way.
    http().Route("POST", "user", TestHttp::Reply(200, Envelope(400, "null")).After(1.0));
    // Save lets 0.5 s pass and the reply takes 1 s, so the overlay is still up here. The next full
    // second brings the reply, and the overlay goes although the save was refused.
    Save();
    EXPECT_TRUE(h().IsShown("MobileAPP/WaitScreen"));
    h().Advance(1.0);
    EXPECT_FALSE(h().IsShown("MobileAPP/WaitScreen"));
    // An old text in the e-mail label. The next reply names email with an empty list, which sets
    // no text, so an empty label afterwards shows that a save clears the old marks first.
    account().detail_errorLabels[3]->text = "kept";
    http().Route(
        "POST", "user",
        TestHttp::Reply{
            200, Envelope(400, "null",
                          R"({"country_id":["x"],"fname":["x"],"lname":["x"],"email":[],)"
                          R"("password":["The password must be at least 8 characters."],)"
                          R"("confirm":["The password confirmation does not match."],)"
                          R"("gender":["x"],"birthday":["x"],"weight":["x"],"height":["x"]})")});
    Save();
    // The order is that of the labels and not of the reply. The names, the birthday and the
    // choices get the app's own texts whatever the server wrote, here just "x"; only password and
    // confirm pass on the server's sentence.
    const std::vector<std::string> expected = {"Please select",
                                               "The first name field is required.",
                                               "The last name field is required.",
                                               "",
                                               "The password must be at least 8 characters.",
                                               "The password confirmation does not match.",
                                               "Please select",
                                               "Invalid date",
                                               "Please select",
                                               "Please select"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ErrorLabel(i), expected[i]) << "label " << i;
    EXPECT_FALSE(h().IsShown("MobileAPP/WaitScreen"));
    EXPECT_NE(user().email, "new@example.com") << "nothing taken from a refused save";

    // Labels the form does not have are no labels.
    account().ClearDetailErrorLabel(-1);
    account().ClearDetailErrorLabel(10);
    EXPECT_EQ(ErrorLabel(1), "The first name field is required.");
    // Editing a field clears its own label only.
    h().Press(std::string(kDetails) + "/FirstName");
    // One typed character is enough to clear label 1, while label 2 beside it keeps its text until
    // the next save.
    h().app().GetInput().TypeText("a");
    EXPECT_EQ(ErrorLabel(1), "");
    EXPECT_EQ(ErrorLabel(2), "The last name field is required.");

    // "units" marks the units label as well; an error without field errors marks none.
    http().Route("POST", "user", TestHttp::Reply{200, Envelope(400, "null", R"({"units":["x"]})")});
    Save();
    EXPECT_EQ(ErrorLabel(8), "Please select");
    EXPECT_EQ(ErrorLabel(2), "");
    http().Route("POST", "user", TestHttp::Reply{200, Envelope(500, "null")});
    Save();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ErrorLabel(i), "") << "label " << i;
    EXPECT_FALSE(h().IsShown("MobileAPP/WaitScreen"));
}

// The pickers' edge cases, each from a fresh profile.
TEST_F(ProfilePageTest, HeightBirthdayAndUnitPickers) {
    // An imperial text shared by several centimetres posts the tallest of them.
    Start({.units = 1});
    OpenDetails();
    h().Press(std::string(kDetails) + "/Height");
    // A copy, because Asked() refers to the latest request and further pickers follow in this
    // test.
    const auto imperialList = Asked().options;
    const std::string own = PageManager::GetImperialHeightStringFromCM(178);
    const auto at = std::find(imperialList.begin(), imperialList.end(), own);
    ASSERT_NE(at, imperialList.end());
    // An inch is longer than a centimetre, so the imperial list is shorter than the 81 heights,
    // and its index cannot be worked out as cm - 140. The test therefore looks the text up.
    EXPECT_EQ(Asked().preselected, at - imperialList.begin());
    EXPECT_LT(imperialList.size(), 81u) << "each imperial text once";
    int tallest = 0, shortest = 0;
    // Going down from 220, the first match is the tallest height with this text and the last match
    // the shortest.
    for (int cm = 220; cm >= 140; --cm)
        if (PageManager::GetImperialHeightStringFromCM(cm) == own) {
            if (!tallest) tallest = cm;
            shortest = cm;
        }
    // Makes sure the chosen text really stands for more than one height; otherwise posting the
    // tallest would prove nothing.
    ASSERT_LT(shortest, tallest) << "a text several centimetres share";
    h().platform().pickers().AnswerList(true, static_cast<int>(at - imperialList.begin()));
    h().Advance(0.1);
    EXPECT_EQ(Label(account().detail_heightTxt), own);
    // An imperial pick also sets the metric text, and it is this one that the saved height comes
    // from.
    EXPECT_EQ(account().metricHeight, PageManager::GetMetricHeightStringFromCM(tallest));
    Save();
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts()[0].Form("height"), std::to_string(tallest));
    EXPECT_EQ(Posts()[0].Form("units"), "1");
    // The first list took the metric text in the unit system of then; a metric list later
    // finds the chosen one.
    account().setRegisterUnits(0);
    account().ClickHeightDropdown();
    EXPECT_EQ(Asked().preselected, tallest - 140);
    h().platform().pickers().Dismiss();
    h().Advance(0.1);

    // A metric pick leaves the imperial text; a later imperial list preselects it.
    Start();
    OpenDetails();
    // 175 - 140 = 35 is picked. The preselected 38 checked next is the rider's 178 cm, as the
    // picker was opened before the pick.
    PickFromList(std::string(kDetails) + "/Height", 175 - 140);
    EXPECT_EQ(Asked().preselected, 178 - 140);
    EXPECT_EQ(Asked().options.size(), 81u);
    EXPECT_EQ(account().metricHeight, PageManager::GetMetricHeightStringFromCM(175));
    // The two texts now stand for different heights: 175 cm in metric, and in imperial still the
    // one for 178 cm. After the switch below, the imperial list preselects that older one.
    EXPECT_EQ(account().imperialHeight, own);
    EXPECT_EQ(Label(account().detail_heightTxt), PageManager::GetMetricHeightStringFromCM(175));

    // The units picker switches the whole app at once, before anything is saved.
    account().ClickUnitsDropdown();
    EXPECT_EQ(Asked().options, (std::vector<std::string>{"Metric", "Imperial"}));
    h().platform().pickers().AnswerList(true, 1);
    h().Advance(0.1);
    EXPECT_TRUE(PageManager::IsImperial());
    EXPECT_EQ(account().selectedUnitsNr, 1);
    // The weight list is rebuilt in pounds by the switch itself, though its entries still stand
    // for 30 kg upwards.
    EXPECT_EQ(account().weight.front(), PageManager::GetWeightStringFromKilo(30, true, 0));
    EXPECT_NE(account().weight.front().find(" lbs"), std::string::npos);
    EXPECT_EQ(Posts().size(), 0u);
    h().Press(std::string(kDetails) + "/Height");
    const auto again = Asked().options;
    const auto old = std::find(again.begin(), again.end(), own);
    ASSERT_NE(old, again.end());
    EXPECT_EQ(Asked().preselected, old - again.begin());
    h().platform().pickers().Dismiss();
    h().Advance(0.1);
    EXPECT_EQ(account().imperialHeight, own) << "a cancel changes nothing";

    // A birthday of 5 March 1990 is shown with leading zeros and sent without.
    h().Press(std::string(kDetails) + "/Birthday");
    ASSERT_EQ(h().platform().pickers().open(), TestPickers::Kind::Date);
    EXPECT_EQ(Asked().date.year, 1990);
    EXPECT_EQ(Asked().date.month, 4);
    EXPECT_EQ(Asked().date.day, 12);
    // Single digits for month and day tell the two formats apart: the label pads them to 03 and
    // 05, and the posted form has 3 and 5.
    h().platform().pickers().AnswerDate(true, {1990, 3, 5});
    h().Advance(0.1);
    EXPECT_EQ(Label(account().detail_bdayTxt), "1990-03-05");
    Save();
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts()[0].Form("birthday"), "1990-3-5");
}

TEST_F(ProfilePageTest, WeightIsSavedAtOnceOnTheProfileOnly) {
    Start();
    OpenProfile();
    // 80 kg is index 80 - 30 = 50. The preselected 42 is the 72 kg shown before the pick.
    PickFromList(std::string(kProfile) + "/Weight/WeightButton", 80 - 30);
    EXPECT_EQ(Asked().preselected, 42);
    EXPECT_EQ(Asked().options.size(), 271u);
    EXPECT_EQ(Label(account().page0_weightLabel), "80 kg");
    ASSERT_EQ(Posts().size(), 1u);
    // The names go along with the weight; the rest of the form is left out of this short save.
    EXPECT_EQ(Keys(Posts()[0]), (std::vector<std::string>{"fname", "lname", "weight"}));
    EXPECT_EQ(Posts()[0].Form("weight"), "80");
    EXPECT_TRUE(h().Logged("Weight updated!"));
    // 80 was picked and posted, but the reply says 72, and that is what the session keeps.
    EXPECT_EQ(user().userWeight, 72.0f) << "the reply's weight";
    // A success without a record leaves the weight as it was.
    http().Route("POST", "user", TestHttp::Reply{200, Envelope(200, "null")});
    PickFromList(std::string(kProfile) + "/Weight/WeightButton", 90 - 30);
    EXPECT_EQ(user().userWeight, 72.0f);

    // Picked elsewhere (the registration's picker) it only labels.
    OpenDetails();
    // The same picker with the details page in front: the label and the index change, index 65
    // being 95 - 30, but nothing is posted.
    account().ClickWeightDropdown();
    h().platform().pickers().AnswerList(true, 95 - 30);
    h().Advance(0.1);
    EXPECT_EQ(Label(account().page0_weightLabel), "95 kg");
    EXPECT_EQ(account().selectedWeightNr, 65);
    EXPECT_EQ(Posts().size(), 2u) << "only the two picks on the profile";
}

TEST_F(ProfilePageTest, TheUnitsButtonsSaveTheUnitsAndRefillThePages) {
    // Without a time, since this save posts the birthday just as the session holds it. The details
    // form would rewrite the same day as 1990-4-12.
    Start({.birthday = "1990-04-12"});
    OpenProfile();
    // The reply must say imperial as well: the session takes its units from the server, and the
    // reply set up by Start would answer 0.
    http().Route("POST", "user", TestHttp::Reply{200, Envelope(200, SavedJson(1))});
    h().Press(std::string(kProfile) + "/Units/Imperial");
    h().Advance(0.5);
    ASSERT_EQ(Posts().size(), 1u);
    const RecordedRequest post = Posts()[0];
    EXPECT_EQ(Keys(post), (std::vector<std::string>{"fname", "lname", "country_code", "country_id",
                                                    "birthday", "newsletter", "units", "weight"}));
    EXPECT_EQ(post.Form("country_code"), "fr");
    EXPECT_EQ(post.Form("country_id"), "75");
    EXPECT_EQ(post.Form("birthday"), "1990-04-12") << "as the session holds it";
    EXPECT_EQ(post.Form("newsletter"), "1");
    EXPECT_EQ(post.Form("units"), "1");
    EXPECT_EQ(post.Form("weight"), "72.4");
    EXPECT_TRUE(h().Logged("units updated!"));
    EXPECT_EQ(user().units, 1);
    EXPECT_TRUE(PageManager::IsImperial());
    // The expected text is made from 72.4, the rider's weight at login, and not from the 72 in the
    // reply.
    EXPECT_EQ(Label(account().page0_weightLabel),
              PageManager::GetWeightStringFromKilo(72.4f, true, 0));
    EXPECT_NE(Label(account().page0_weightLabel).find(" lbs"), std::string::npos);
    // One request from opening the profile and one from the refill after the saved change.
    EXPECT_EQ(http().CountTo("user/other"), 2);
    EXPECT_FALSE(account().detail_units->IsOn());

    // A refused change is only logged.
    http().Route("POST", "user", TestHttp::Reply{200, Envelope(400, "null")});
    h().Press(std::string(kProfile) + "/Units/Metric");
    h().Advance(0.5);
    ASSERT_EQ(Posts().size(), 2u);
    EXPECT_EQ(Posts()[1].Form("units"), "0");
    EXPECT_EQ(user().units, 1);
    EXPECT_TRUE(PageManager::IsImperial());
}

TEST_F(ProfilePageTest, TheRiderIdIsCopied) {
    Start();
    OpenProfile();
    h().Press(std::string(kProfile) + "/CopyID");
    // The clipboard gets the bare id, without the "RIDER ID: " that the label puts before it.
    EXPECT_EQ(h().platform().clipboard().Text(), "4711");
    EXPECT_EQ(Popup(), std::optional<std::string>("Rider ID copied to clipboard."));
    h().Press("MobileAPP/CustomPopup/Buttons/Ok");
    EXPECT_FALSE(Popup().has_value());
}

// The registration page shares the pickers: both forms' labels are written, a cancel (even one
// that names an entry) changes nothing, and with nobody logged in the height starts at 180 cm.
TEST_F(ProfilePageTest, ThePickersWriteBothFormsAndACancelKeepsEverything) {
    Start();
    OpenDetails();
    // Stand-ins for the registration's labels, which its own page lays out.
    Node& page = *h().Find(kDetails);
    // Adds a child with a text to the details page and returns the component, which stays part of
    // the page's tree for the rest of the test.
    const auto label = [&](const char* name) { return &page.AddChild(name)->AddComponent<Text>(); };
    account().register_countryTxt = label("RegisterCountry");
    account().register_bdayTxt = label("RegisterBirthday");
    account().register_genderTxt = label("RegisterGender");
    account().register_unitsTxt = label("RegisterUnits");
    account().register_heightTxt = label("RegisterHeight");
    account().register_weightTxt = label("RegisterWeight");
    account().register_countryFlagImg = &page.AddChild("RegisterFlag")->AddComponent<Image>();

    PickFromList(std::string(kDetails) + "/Country", 1);
    EXPECT_EQ(Label(account().register_countryTxt), "France");
    EXPECT_EQ(account().register_countryFlagImg->sprite, PageManager::GetFlagSprite("fr").value());
    EXPECT_TRUE(h().IsShown(std::string(kDetails) + "/Country/Flag"));
    // The last entry has the code "zz", for which there is no flag. The image is then hidden, so
    // the flag of the country picked before does not stay beside the new name.
    PickFromList(std::string(kDetails) + "/Country", 3);
    EXPECT_EQ(Label(account().detail_countryTxt), "Nowhere");
    EXPECT_FALSE(h().IsShown(std::string(kDetails) + "/Country/Flag")) << "no flag for its code";
    PickFromList(std::string(kDetails) + "/Gender", 0);
    EXPECT_EQ(Label(account().register_genderTxt), "Male");
    PickFromList(std::string(kDetails) + "/Height", 180 - 140);
    EXPECT_EQ(Label(account().register_heightTxt), PageManager::GetMetricHeightStringFromCM(180));
    account().ClickWeightDropdown();
    h().platform().pickers().AnswerList(true, 0);
    h().Advance(0.1);
    EXPECT_EQ(Label(account().register_weightTxt), "30 kg");
    account().ClickUnitsDropdown();
    h().platform().pickers().AnswerList(true, 0);
    h().Advance(0.1);
    EXPECT_EQ(Label(account().register_unitsTxt), "Metric");
    h().Press(std::string(kDetails) + "/Birthday");
    h().platform().pickers().AnswerDate(true, {2001, 12, 24});
    h().Advance(0.1);
    EXPECT_EQ(Label(account().register_bdayTxt), "2001-12-24");

    // Cancels that name an entry all the same.
    const auto cancel = [&](const std::function<void()>& open, int index) {
        open();
        h().platform().pickers().AnswerList(false, index);
        h().Advance(0.1);
    };
    // Each index differs from the current choice (country 3, gender 0, units 0, height 40, weight
    // 0), so a cancel applied by mistake would show in the checks below.
    cancel([&] { account().ClickCountriesDropdown(); }, 0);
    cancel([&] { account().ClickGenderDropdown(); }, 1);
    cancel([&] { account().ClickUnitsDropdown(); }, 1);
    cancel([&] { account().ClickHeightDropdown(); }, 0);
    cancel([&] { account().ClickWeightDropdown(); }, 5);
    h().Press(std::string(kDetails) + "/Birthday");
    h().platform().pickers().AnswerDate(false, {1950, 1, 1});
    h().Advance(0.1);
    EXPECT_EQ(account().selectedCountryNr, 3);
    EXPECT_EQ(Label(account().detail_countryTxt), "Nowhere");
    EXPECT_EQ(account().selectedGenderNr, 0);
    EXPECT_EQ(account().selectedUnitsNr, 0);
    EXPECT_FALSE(PageManager::IsImperial());
    EXPECT_EQ(account().selectedHeightNr, 40);
    EXPECT_EQ(account().selectedWeightNr, 0);
    EXPECT_EQ(Label(account().detail_bdayTxt), "2001-12-24");
    // Five lists and the date were answered and a weight was picked, yet nothing was posted: away
    // from the profile page the pickers only fill the form.
    EXPECT_EQ(Posts().size(), 0u);

    // Nobody logged in (the registration): the height list starts from 180 cm.
    LoginManager::instance->loggedInUserInfo.reset();
    account().metricHeight.clear();
    account().imperialHeight.clear();
    account().ClickHeightDropdown();
    // The bare number, without the unit that the list's texts carry.
    EXPECT_EQ(account().metricHeight, "180");
    EXPECT_EQ(account().imperialHeight, PageManager::GetImperialHeightStringFromCM(180));
    EXPECT_EQ(Asked().preselected, -1) << "\"180\" is no text of the list";
    h().platform().pickers().Dismiss();
    h().Advance(0.1);
}

// The wiring check names every reference of the two pages the layout must set.
TEST_F(ProfilePageTest, TheWiringCheckNamesEachReferenceOfThePages) {
    Start();
    Cat3Manager& a = account();
    // Runs a new check over the current references on each call and joins its failures, one to a
    // line, so a plain text search can find a name.
    const auto failures = [&] {
        WiringCheck check(a);
        a.DeclareWiring(check);
        std::string all;
        for (const auto& f : check.Failures()) all += f + "\n";
        return all;
    };
    // The baseline: a complete layout reports nothing, so a failure found below comes from the
    // reference cleared there.
    EXPECT_EQ(failures(), "");
    // Pairs the name the check must report with the step that clears the reference. For the error
    // labels, label 9 goes by shortening the list to 9 entries and label 0 by clearing it in
    // place, so both a missing and an unset entry are covered.
    const std::pair<const char*, std::function<void()>> refs[] = {
        {"userName", [&] { a.userName.Reset(); }},
        {"flag", [&] { a.flag.Reset(); }},
        {"page0_weightLabel", [&] { a.page0_weightLabel.Reset(); }},
        {"page0_totalRiddenLabel", [&] { a.page0_totalRiddenLabel.Reset(); }},
        {"page0_totalClimbedLabel", [&] { a.page0_totalClimbedLabel.Reset(); }},
        {"page0_totalRideLabel", [&] { a.page0_totalRideLabel.Reset(); }},
        {"FTPTxt", [&] { a.FTPTxt.Reset(); }},
        {"FTPNotSet", [&] { a.FTPNotSet.reset(); }},
        {"detail_email", [&] { a.detail_email.Reset(); }},
        {"detail_fname", [&] { a.detail_fname.Reset(); }},
        {"detail_lname", [&] { a.detail_lname.Reset(); }},
        {"detail_password", [&] { a.detail_password.Reset(); }},
        {"detail_confirm", [&] { a.detail_confirm.Reset(); }},
        {"detail_units", [&] { a.detail_units.Reset(); }},
        {"newsletterUpdate", [&] { a.newsletterUpdate.Reset(); }},
        {"detail_countryTxt", [&] { a.detail_countryTxt.Reset(); }},
        {"detail_bdayTxt", [&] { a.detail_bdayTxt.Reset(); }},
        {"detail_heightTxt", [&] { a.detail_heightTxt.Reset(); }},
        {"detail_genderTxt", [&] { a.detail_genderTxt.Reset(); }},
        {"detail_countryFlagImg", [&] { a.detail_countryFlagImg.Reset(); }},
        {"detail_errorLabels[9]", [&] { a.detail_errorLabels.resize(9); }},
        {"detail_errorLabels[0]", [&] { a.detail_errorLabels[0].Reset(); }},
    };
    // Nothing is put back between the rounds, so the report grows with each one. That is why the
    // test looks for the line of its own name and does not compare the whole text.
    for (const auto& [name, clear] : refs) {
        clear();
        EXPECT_NE(failures().find("reference " + std::string(name) + " is not set"),
                  std::string::npos)
            << name;
    }
}

// The pages as laid out: the form's rows one under another without overlapping, captions on the
// left, flags in their own shape, the FTP mark readable.
TEST_F(ProfilePageTest, TheFormsRowsFollowOneAnotherAndTheMarksRead) {
    // An ftp of 0 makes the "Not set" mark visible, which the last checks of this test need.
    Start({.ftp = 0});
    OpenDetails();
    float bottom = 0;
    for (const char* row : {"Email", "FirstName", "Password", "Country", "Birthday", "Height",
                            "Newsletter", "SaveButton"}) {
        // y grows downwards: a row's lower edge is y + h, and the next row in the list has to
        // start at or below it. The names must therefore stay in the order of the layout, from top
        // to bottom.
        const Rect r = h().Find(std::string(kDetails) + "/" + row)->WorldRect();
        EXPECT_GE(r.y, bottom) << row << " overlaps the row above";
        bottom = r.y + r.h;
    }
    EXPECT_LE(bottom, 1920);
    // With the aspect kept, a flag is fitted into its box and not stretched to fill it.
    EXPECT_TRUE(account().detail_countryFlagImg->preserveAspect);
    EXPECT_TRUE(account().flag->preserveAspect);
    for (const char* caption : {"EmailCaption", "Error3", "Newsletter/Caption"})
        EXPECT_EQ(h().Find(std::string(kDetails) + "/" + caption)->GetComponent<Text>()->alignment,
                  TextAlign::Left)
            << caption;
    EXPECT_EQ(h().Find(std::string(kProfile) + "/Weight/Caption")->GetComponent<Text>()->alignment,
              TextAlign::Left);
    // The links and the mark belong to the profile, so that page has to be in front before the
    // test checks that the mark is active.
    OpenProfile();
    // The totals are the page's figures, bold; the links' arrows and texts keep to the theme.
    EXPECT_TRUE(account().page0_totalRideLabel->bold);
    EXPECT_TRUE(account().page0_totalRiddenLabel->bold);
    const Node* link = h().Find(std::string(kProfile) + "/DetailsButton");
    EXPECT_EQ(link->Find("Arrow")->GetComponent<Image>()->color, theme::kTextDim);
    const Rect box = link->WorldRect();
    const Rect text = link->Find("Label")->WorldRect();
    // Both rectangles are in world coordinates, so the difference is the text's offset within the
    // card wherever the page stands.
    EXPECT_FLOAT_EQ(text.x - box.x, theme::kPadding) << "the text starts at the card's padding";
    const Node* mark = h().Find(std::string(kProfile) + "/FTP/FTPButton/FTPNotSet");
    // Checks the node together with its parents: a mark that is switched on inside a hidden page
    // would not count.
    ASSERT_TRUE(mark->ActiveInHierarchy());
    EXPECT_EQ(mark->GetComponent<Text>()->text, "Not set");
}

}  // namespace
}  // namespace nolvi::testing
