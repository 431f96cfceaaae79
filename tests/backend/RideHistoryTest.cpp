/*
 * Drives the ride history page of the app through simulated presses, scripted web API replies and
 * steps of time, then checks the rows, labels, popups, stored settings and recorded requests. The
 * fixture builds a logged-in app and answers ride requests from its own fields, so a test changes
 * those fields or a route first and then opens the page. Helpers find rows by item index and press
 * their parts, and each press also moves time on a little. Delays in the replies are chosen around
 * those steps, so a changed wait in a helper can move a check to the wrong side of a reply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "app/PageStackManager.h"
#include "backend/ActivitiesScroll.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/WebImage.h"
#include "backend/records/DateTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"
#include "support/Harness.h"
#include "support/LogCapture.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {
namespace {

using nlohmann::json;
using OptimizedScrollViews::Activities::ActivitiesScroll;
using OptimizedScrollViews::Activities::ActivityItemHolder;

// Scene paths for finding and pressing nodes; the last part of this one is also the key that
// CurrentPage() returns while the history page is open.
constexpr const char* kPage = "MobileAPP/Pages/3-3";
constexpr const char* kPopup = "MobileAPP/CustomPopup";
constexpr const char* kStart = "2026-03-09 17:05:00";

// The defaults give rounding something to do: 12345 m must show as 12.3 km and 186.6 as 187.
// Without a road the ride must get no row at all. The road label carries the ride id, so a row's
// name tells which ride it shows.
json Ride(const std::string& id, bool withRoad = true, int minutes = 45) {
    json ride = {{"id", id},       {"minutes", minutes}, {"distance", 12345},
                 {"climbed", 457}, {"avg_power", 186.6}, {"start", kStart}};
    if (withRoad) ride["road"] = {{"id", 7}, {"label", "Road " + id}, {"name", "road_7"}};
    return ride;
}

// Ids run upwards from first, so Rides(101, 10) holds 101 to 110 and item i of page 1 is ride 101
// + i.
json Rides(int first, int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(Ride(std::to_string(first + i)));
    return list;
}

// The account pages on a logged-in app; the test scripts the web API's rides.
class RideHistoryTest : public ::testing::Test {
protected:
    // The login reply hands out these two values, and the tests expect them back in the uuid and
    // token headers and in the profile query.
    static constexpr const char* kUuid = "u-4711";
    static constexpr const char* kToken = "tok-5c0ffee";

    // h is declared before total, pages and slowPage, so this set-up code runs before they exist.
    // The handlers capture the fixture and read those fields when a request comes in, which lets a
    // test change them later, but no ride request may be served during construction.
    RideHistoryTest()
        : h(
              [this](TestPlatform& p) {
                  RouteServers(p);
                  p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                  // The login reply is assembled as JSON text because Envelope takes its data
                  // already serialised.
                  p.http().Route(
                      "POST", "auth/login",
                      TestHttp::Reply{200, Envelope(200, std::string(R"({"uuid":")") + kUuid +
                                                             R"(","token":")" + kToken + R"("})")});
                  p.http().Route("GET", "user/other", [this](const HttpRequest&) {
                      return Ok({{"activities", total}, {"distance", 1000}});
                  });
                  // The reply depends on the page asked for and not on total: a page missing from
                  // the map gives an empty list, and the page named by slowPage answers after 2 s.
                  // std::stoi throws if the request carries no numeric page.
                  p.http().Route("GET", "activities", [this](const HttpRequest& r) {
                      const std::string page = RecordedRequest{r, 0}.Query("page");
                      const auto it = pages.find(page);
                      return Ok({{"page", std::stoi(page)},
                                 {"list", it == pages.end() ? json::array() : it->second}})
                          .After(page == slowPage ? 2.0 : 0.0);
                  });
              },
              WithoutAccountStart()) {}

    void SetUp() override {
        // Login needs the server list, so the set-up waits up to 1 s for it before sending the
        // account request.
        ASSERT_TRUE(h.RunUntil([] { return APIManager::instance->Servers() != nullptr; }, 1.0));
        LoginManager::instance->userLogin.Get()->Login("rider@example.com", "secret");
        h.Advance(0.1);
        ASSERT_TRUE(LoginManager::instance->loggedInUserInfo);
        LoginManager::instance->SetLoggedIn();
        // The scene's account manager, which the start-up left out of the page manager.
        auto managers = h.app().Root().GetComponentsInChildren<Cat3Manager>(true);
        ASSERT_EQ(managers.size(), 1u);
        // account() and the helpers built on it go through this pointer, so it must be set before
        // a test uses them.
        PageManager::instance->cat3Manager = managers.front();
    }

    // Success has two layers, the HTTP status and the code inside the envelope; this sets both to
    // 200. Failure tests build their replies by hand to make the two differ.
    static TestHttp::Reply Ok(const json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }

    Cat3Manager& account() { return *PageManager::instance->cat3Manager.Get(); }
    ActivitiesScroll& scroll() { return *account().activityScroll.Get(); }
    TestHttp& http() { return h.platform().http(); }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    // Opens at page 1 with fresh totals. The half second lets undelayed replies arrive; a test
    // that needs to see the time before a reply calls OnRideHistoryClick itself.
    void Open() {
        account().OnRideHistoryClick(true);
        h.Advance(0.5);
    }
    std::string Label() { return account().rideHistoryPageLagel->text; }
    bool BackOn() { return account().historyNavBTN[0]->interactable; }
    bool ForwardOn() { return account().historyNavBTN[1]->interactable; }
    // A page button looks as it acts: raised and bright while it takes presses, flat and dim
    // while locked.
    void ExpectButtonsLookAsTheyAct() {
        // The glyph is a child node with an image of its own, so its colour has to change along
        // with the button's fill and is checked separately.
        for (const auto& ref : account().historyNavBTN) {
            Button* b = ref.Get();
            const Color fill = b->GetNode().GetComponent<Image>()->color;
            const Color glyph = b->GetNode().Find("Icon")->GetComponent<Image>()->color;
            EXPECT_EQ(fill, b->interactable ? theme::kSurfaceRaised : theme::kSurface);
            EXPECT_EQ(glyph, b->interactable ? theme::kText : theme::kTextDim);
        }
    }
    void Forward() {
        h.Press(std::string(kPage) + "/Pager/ForwardBtn");
        h.Advance(0.5);
    }
    void Back() {
        h.Press(std::string(kPage) + "/Pager/BackBtn");
        h.Advance(0.5);
    }
    // The row node showing item i, or nullptr.
    Node* Row(int i) { return scroll().list->RowFor(i); }
    // Counts the items in the list, not the row nodes, which are fewer because they are reused
    // while scrolling.
    int Rows() { return scroll().list->Count(); }
    std::string RowText(int i, const std::string& part) {
        Node* row = Row(i);
        Node* n = row ? row->Find(part) : nullptr;
        Text* t = n ? n->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Looks at the whole chain of parents, so a part that is switched on inside a hidden parent
    // counts as not shown.
    bool RowShows(int i, const std::string& part) {
        Node* row = Row(i);
        Node* n = row ? row->Find(part) : nullptr;
        return n && n->ActiveInHierarchy();
    }
    // A failed ASSERT here leaves this helper and not the calling test. The 0.05 s that follows
    // counts towards every delay a test measures from the press.
    void PressRow(int i, const std::string& part) {
        ASSERT_NE(Row(i), nullptr);
        h.Press(Row(i)->Find(part));
        h.Advance(0.05);
    }
    // Which of the three e-mail views row i shows: 0, 1, 2, or -1 when not exactly one.
    int MailView(int i) {
        // A row that does not exist shows none of the views, so it gives -1 too. View 2 has the
        // same number as the value stored under "<id>_mailSent" for a sent ride.
        const bool views[] = {RowShows(i, "mask/SendToEmailBtn"),
                              RowShows(i, "mask/SendingToEmail"), RowShows(i, "mask/SentToEmail")};
        int shown = -1, count = 0;
        for (int v = 0; v < 3; ++v)
            if (views[v]) shown = v, ++count;
        return count == 1 ? shown : -1;
    }
    // Empty when no popup is open. Comparing the result with a text therefore also checks that a
    // popup is up, since an empty optional equals no string.
    std::optional<std::string> Popup() {
        if (!PageManager::instance->currentPopupName) return std::nullopt;
        return PageManager::instance->alertMessageLabel->text;
    }
    void PressPopup(const std::string& label) {
        h.Press(std::string(kPopup) + "/Buttons/" + label);
        h.Advance(0.05);
    }
    // The popups here come without a loading indicator.
    bool Spinning() {
        // The page manager's object is held weakly; one that is gone counts as not shown.
        auto spinner = PageManager::instance->spinnerObject.lock();
        return spinner && spinner->ActiveInHierarchy();
    }
    bool Waiting() {
        auto wait = PageManager::instance->waitScreen.lock();
        return wait && wait->ActiveInHierarchy();
    }

    AppHarness h;
    int total = 25;
    // Ten, ten and five rides match the default total of 25. Each page starts at its own hundred,
    // so a first row named "Road 201" proves that page 2 is showing.
    std::map<std::string, json> pages{
        {"1", Rides(101, 10)}, {"2", Rides(201, 10)}, {"3", Rides(301, 5)}};
    std::string slowPage;
};

// --- Paging ------------------------------------------------------------------------------------

TEST_F(RideHistoryTest, PagesFollowTheRiderTotals) {
    // The page count is the total divided by 10, rounded up: 25 gives 3, 10 gives 1 with no extra
    // page, 11 gives 2. A total of 0 keeps the current page at 1 and reads "1/0". The pairs hold
    // the back button first, then the forward button.
    struct Case {
        int total;
        std::vector<std::string> labels;  // page 1, then each page forward
        std::vector<std::pair<bool, bool>> buttons;
    };
    const Case cases[] = {
        {25, {"1/3", "2/3", "3/3"}, {{false, true}, {true, true}, {true, false}}},
        {10, {"1/1"}, {{false, false}}},
        {11, {"1/2", "2/2"}, {{false, true}, {true, false}}},
        {0, {"1/0"}, {{false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        total = c.total;
        // All cases share one app, so old requests are cleared to make LastTo() speak for this
        // case. The case before may have ended on its last page, which also makes Open() prove
        // that it returns to page 1.
        http().ClearRequests();
        Open();
        EXPECT_EQ(CurrentPage(), "3-3");
        ASSERT_NE(http().LastTo("user/other"), nullptr);
        EXPECT_EQ(http().LastTo("user/other")->Query("uuid"), kUuid);
        for (std::size_t p = 0; p < c.labels.size(); ++p) {
            EXPECT_EQ(Label(), c.labels[p]);
            EXPECT_EQ(BackOn(), c.buttons[p].first) << "page " << p + 1;
            EXPECT_EQ(ForwardOn(), c.buttons[p].second) << "page " << p + 1;
            ExpectButtonsLookAsTheyAct();
            const RecordedRequest* last = http().LastTo("activities");
            ASSERT_NE(last, nullptr);
            // Pages are counted from 1 in the request, while p starts at 0.
            EXPECT_EQ(last->Query("page"), std::to_string(p + 1));
            EXPECT_EQ(last->Query("limit"), "10");
            if (p + 1 < c.labels.size()) Forward();
        }
    }
    // Back from the last page: the totals are not asked again, the page before is.
    total = 25;
    Open();
    Forward();
    Forward();
    // Taken after the two steps forward, so a profile request caused by Back() alone would raise
    // the count.
    const int profiles = http().CountTo("user/other");
    Back();
    EXPECT_EQ(Label(), "2/3");
    EXPECT_EQ(http().CountTo("user/other"), profiles);
    EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 201");
}

TEST_F(RideHistoryTest, OpeningEmptiesTheLabelAndLocksTheButtonsUntilTheTotalsArrive) {
    // Replaces the fixture's handler with one that takes 1 s. The checks at 0.2 s fall before the
    // reply and those at 1.2 s after it.
    http().Route("GET", "user/other", Ok({{"activities", 25}}).After(1.0));
    account().OnRideHistoryClick(true);
    h.Advance(0.2);
    EXPECT_EQ(Label(), "");
    EXPECT_FALSE(BackOn());
    EXPECT_FALSE(ForwardOn());
    ExpectButtonsLookAsTheyAct();
    h.Advance(1.0);
    EXPECT_EQ(Label(), "1/3");
    EXPECT_TRUE(ForwardOn());
    // A failed profile or page fetch changes nothing, without a message.
    http().Route("GET", "user/other", TestHttp::Reply{200, Envelope(500, "null")});
    http().Route("GET", "activities", TestHttp::Reply{200, Envelope(404, "null")});
    // Sets the page directly and asks without a reset. The label becomes "2/3" from the total of
    // 25 fetched before, while the rows stay those of page 1 because the new fetch fails.
    account().rideHistoryPage = 2;
    account().OnRideHistoryClick(false);
    h.Advance(3.0);
    EXPECT_EQ(Label(), "2/3");
    EXPECT_EQ(Rows(), 10);
    EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 101");
    EXPECT_FALSE(Popup().has_value());
}

TEST_F(RideHistoryTest, ReopeningEmptiesTheLabelUntilTheFreshTotals) {
    Open();
    Forward();
    EXPECT_EQ(Label(), "2/3");
    total = 11;
    // The totals take 1 s but the rides answer at once, so at 0.5 s the rows of page 1 are back
    // while the label is still empty. At 1.5 s the 11 rides give "1/2".
    http().Route("GET", "user/other", Ok({{"activities", 11}}).After(1.0));
    account().OnRideHistoryClick(true);
    h.Advance(0.5);
    EXPECT_EQ(Label(), "");
    EXPECT_FALSE(BackOn());
    EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 101") << "page 1 again";
    h.Advance(1.0);
    EXPECT_EQ(Label(), "1/2");
}

// The page's grid: the list from a gap under the top bar across the screen, the three figures
// of a row centred on its thirds, the page buttons centred under the list.
TEST_F(RideHistoryTest, TheListRowsAndPagerSitOnThePagesGrid) {
    Open();
    const Rect view = scroll().GetNode().WorldRect();
    EXPECT_FLOAT_EQ(view.x, 0);
    EXPECT_FLOAT_EQ(view.w, 1080);
    EXPECT_FLOAT_EQ(view.y, theme::kTopBarHeight + theme::kGap);
    const Rect card = Row(0)->WorldRect();
    // The row's figures are measured against the card's own middle, so the check holds whatever
    // margin the card has.
    const float middle = card.x + card.w / 2;
    const auto centre = [&](const char* part) {
        const Rect r = Row(0)->Find(part)->WorldRect();
        return r.x + r.w / 2;
    };
    EXPECT_FLOAT_EQ(centre("InfoPanel/Grid/Elevation"), middle);
    // Equal distances on both sides of the middle; together with the centred elevation this puts
    // the three figures at even steps.
    EXPECT_FLOAT_EQ(middle - centre("InfoPanel/Grid/Distance"),
                    centre("InfoPanel/Grid/PowerRatio") - middle);
    EXPECT_FLOAT_EQ(centre("InfoPanel/Grid/DistanceUnit"), centre("InfoPanel/Grid/Distance"));
    EXPECT_FLOAT_EQ(centre("InfoPanel/Grid/ElevationUnit"), middle);
    Node& page = *h.app().Root().Find(kPage);
    const auto pagerCentre = [&](const char* part) {
        const Rect r = page.Find(part)->WorldRect();
        return r.x + r.w / 2;
    };
    // 540 is half of the 1080 width checked above.
    EXPECT_FLOAT_EQ(pagerCentre("Pager/PageLabel"), 540);
    EXPECT_FLOAT_EQ(pagerCentre("Pager/ForwardBtn") - 540, 540 - pagerCentre("Pager/BackBtn"));
    EXPECT_GT(page.Find("Pager")->WorldRect().y, view.y + view.h);
}

TEST_F(RideHistoryTest, ALatePageReplyIsDroppedForTheOneAskedLast) {
    Open();
    // Set after Open(), so page 1 has already arrived and the delay applies to the next request
    // for page 2.
    slowPage = "2";
    Forward();  // page 2 answers in 2 s
    Forward();  // page 3 at once
    EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 301");
    // The second step forward comes 0.5 s after the first, and this wait ends about 3.5 s after
    // the first, well past the 2 s reply. Had the late page been taken, there would be 10 rows
    // starting at Road 201 instead of 5.
    h.Advance(2.5);
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 301");
}

// --- Rows --------------------------------------------------------------------------------------

TEST_F(RideHistoryTest, RowsShowTheRideAndSkipOneWithoutRoad) {
    // Ride 12 has no road and sits in the middle, so ride 13 must move up to row 1 with its own
    // figures, not those of the skipped ride.
    pages["1"] = json::array({Ride("11"), Ride("12", false), Ride("13", true, 95)});
    pages["1"][2]["distance"] = 999;
    pages["1"][2]["climbed"] = 1500;
    // 200.5 must show as 201: halves round up, where rounding to the even number would give 200.
    pages["1"][2]["avg_power"] = 200.5;
    Open();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(scroll().parameters.ActivitiesList.size(), 2u);
    // The expected start time goes through the same conversion to local time as the app's
    // utilities offer, so the test does not depend on the time zone of the machine.
    const std::string start = NolviUtils::FormatLocal(
        static_cast<double>(DateTime::Parse(kStart)->unix), "dd/MM/yyyy HH:mm:ss");
    EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 11");
    EXPECT_EQ(RowText(0, "InfoPanel/info"), start + ", 45 min");
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/Distance"), "12.3");
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/Elevation"), "457");
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/PowerRatio"), "187");
    EXPECT_EQ(RowText(1, "InfoPanel/name"), "Road 13");
    EXPECT_EQ(RowText(1, "InfoPanel/info"), start + ", 95 min");
    EXPECT_EQ(RowText(1, "InfoPanel/Grid/Distance"), "1.0");
    EXPECT_EQ(RowText(1, "InfoPanel/Grid/Elevation"), "1500");
    EXPECT_EQ(RowText(1, "InfoPanel/Grid/PowerRatio"), "201");
    EXPECT_EQ(MailView(0), 0);
    EXPECT_EQ(MailView(1), 0);
    // Each row keeps its picture view, which shows nothing.
    ASSERT_FALSE(scroll().holders.empty());
    for (const auto& holder : scroll().holders) {
        ASSERT_TRUE(holder->bannerImg);
        EXPECT_FALSE(holder->bannerImg->GetNode().ActiveInHierarchy());
        EXPECT_TRUE(holder->bannerImg->prevUrl.empty());
    }
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/DistanceUnit"), "km");
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/ElevationUnit"), "m climbed");
    // In imperial units the figures and their captions change together.
    PageManagerUnits::SetImperial(true);
    Open();
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/Distance"), "7.7");
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/DistanceUnit"), "mi");
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/Elevation"), "1499");
    EXPECT_EQ(RowText(0, "InfoPanel/Grid/ElevationUnit"), "ft climbed");
}

TEST_F(RideHistoryTest, ScrolledRowsShowTheRidesTheyTookAndActOnThem) {
    // Row 9 of page 1 is ride 110. Storing it as sent before opening shows that a reused row reads
    // the state of its new ride instead of keeping the view it had.
    h.platform().settings().SetInt("110_mailSent", 2);
    http().Route("DELETE", "activity/*", Ok(nullptr));
    Open();
    const std::size_t made = scroll().list->RowNodeCount();
    EXPECT_LT(made, 10u) << "rows are reused";
    scroll().list->ScrollToIndex(9, 1);
    h.Advance(0.2);
    ASSERT_NE(Row(9), nullptr);
    EXPECT_EQ(RowText(9, "InfoPanel/name"), "Road 110");
    EXPECT_EQ(MailView(9), 2);
    // Scrolling to the end must not create more row nodes.
    EXPECT_EQ(scroll().list->RowNodeCount(), made);
    // The reused node once showed another ride, so the buttons must act on the id it holds now;
    // the request path below proves it is 110.
    PressRow(9, "mask/deleteBtn");
    PressPopup("YES");
    h.Advance(1.0);
    ASSERT_NE(http().LastTo("activity/*"), nullptr);
    EXPECT_EQ(http().LastTo("activity/*")->Path(), "activity/110");
}

// --- Summary -----------------------------------------------------------------------------------

TEST_F(RideHistoryTest, SummaryOpensThePastRideAndItsCloseComesBack) {
    // The ride time is in milliseconds: 3723000 ms is 3723 s, or 1 h, 2 min and 3 s, shown as
    // 01:02:03. The 0.3 s delay leaves time to see the button locked after the press.
    http().Route("GET", "activity/get/*",
                 Ok({{"distance", 20000}, {"ride_time", 3723000}, {"avg_power", 201}}).After(0.3));
    Open();
    PressRow(0, "mask/GetDetailsBtn");
    Button* details = Row(0)->Find("mask/GetDetailsBtn")->GetComponent<Button>();
    EXPECT_FALSE(details->interactable) << "locked while the summary is asked";
    const RecordedRequest* asked = http().LastTo("activity/get/*");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->Path(), "activity/get/101");
    EXPECT_EQ(asked->Query("info"), "1");
    h.Advance(0.5);
    EXPECT_EQ(CurrentPage(), "10-1");
    CatXRiding& riding = *PageManager::instance->CatXRiding.Get();
    EXPECT_EQ(riding.summaryRoadLabel->text, "ROAD 101");
    EXPECT_EQ(riding.summaryTexts[CatXRiding::kTime]->text, "01:02:03");
    EXPECT_TRUE(details->interactable);
    h.Press("MobileAPP/Pages/10-1/CloseBar/CloseButton");
    h.Advance(0.5);
    EXPECT_EQ(CurrentPage(), "3-3");

    // An error is only logged; the button takes presses again.
    LogCapture log;
    http().Route("GET", "activity/get/*", TestHttp::Reply{200, Envelope(404, "null")});
    PressRow(0, "mask/GetDetailsBtn");
    h.Advance(0.5);
    EXPECT_EQ(CurrentPage(), "3-3");
    EXPECT_TRUE(Row(0)->Find("mask/GetDetailsBtn")->GetComponent<Button>()->interactable);
    EXPECT_FALSE(Popup().has_value());
    bool logged = false;
    for (const LogLine& line : log.lines()) logged |= line.kind == LogKind::Error;
    EXPECT_TRUE(logged);
}

// --- E-mail ------------------------------------------------------------------------------------

TEST_F(RideHistoryTest, EmailSendShowsEachStateAndKeepsOnlySent) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        bool sent;
        double ends;  // seconds until the reply is taken
    };
    // A send counts as done when the HTTP status and the envelope code both report success; 201 in
    // the envelope is accepted like 200. An HTTP 500 fails even with a good envelope, and a 404
    // envelope fails even within HTTP 200. Without an answer the send ends after 10 s.
    const Case cases[] = {
        {"envelope 200", TestHttp::Reply{200, Envelope(200, "null")}.After(0.5), true, 0.5},
        {"envelope 201", TestHttp::Reply{200, Envelope(201, "null")}.After(0.5), true, 0.5},
        {"envelope 404 in HTTP 200", TestHttp::Reply{200, Envelope(404, "null")}.After(0.5), false,
         0.5},
        {"HTTP 500", TestHttp::Reply{500, Envelope(200, "null")}.After(0.5), false, 0.5},
        {"not JSON", TestHttp::Reply{200, "<html>"}.After(0.5), false, 0.5},
        {"transport error", TestHttp::Reply::Error("refused").After(0.5), false, 0.5},
        {"no answer", TestHttp::Reply::Never(), false, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have stored ride 101 as sent, which would make the row open without
        // its send button.
        h.platform().settings().DeleteKey("101_mailSent");
        Open();
        http().Route("POST", "activity/send-to-email", c.reply);
        LogCapture log;
        PressRow(0, "mask/SendToEmailBtn");
        EXPECT_EQ(MailView(0), 1);
        const RecordedRequest* sent = http().LastTo("activity/send-to-email");
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->Url(), std::string(kTestApi) + "activity/send-to-email");
        EXPECT_EQ(sent->Form("id"), "101");
        EXPECT_EQ(sent->Header("uuid"), kUuid);
        EXPECT_EQ(sent->Header("token"), kToken);
        EXPECT_FALSE(sent->HasHeader("client-version"));
        // With the 0.05 s of the press, a reply due at 0.5 s is checked at 0.35 s and again at
        // 0.65 s; the one without an answer at 9.85 s and 10.15 s.
        h.Advance(c.ends - 0.2);
        EXPECT_EQ(MailView(0), 1) << "still sending";
        h.Advance(0.3);
        EXPECT_EQ(MailView(0), c.sent ? 2 : 0);
        EXPECT_EQ(h.platform().settings().GetInt("101_mailSent", 0), c.sent ? 2 : 0);
        EXPECT_EQ(log.Contains("Sending activity email returned an error: "), !c.sent);
        // The send button takes presses again a second later.
        Button* send = Row(0)->Find("mask/SendToEmailBtn")->GetComponent<Button>();
        // Still locked at 10.15 s in the case without an answer, so the second counts from the end
        // of the send and not from the press.
        EXPECT_FALSE(send->interactable);
        h.Advance(1.0);
        EXPECT_TRUE(send->interactable);
    }
}

TEST_F(RideHistoryTest, AnEmailSendWithoutASessionSendsNothing) {
    Open();
    // The session is dropped after the page has loaded, so the rides are there to press but the
    // send has no user to name in its headers.
    LoginManager::instance->loggedInUserInfo.reset();
    LogCapture log;
    PressRow(0, "mask/SendToEmailBtn");
    h.Advance(0.5);
    EXPECT_EQ(http().CountTo("activity/send-to-email"), 0);
    EXPECT_EQ(MailView(0), 0);
    EXPECT_TRUE(log.Contains("Sending activity email returned an error: not logged in"));
}

TEST_F(RideHistoryTest, ASentRideShowsSentFromTheStoreAndSendsAgain) {
    // What an earlier run of the app stored.
    h.platform().settings().SetInt("102_mailSent", 2);
    http().Route("POST", "activity/send-to-email", Ok(nullptr).After(0.3));
    Open();
    EXPECT_EQ(MailView(0), 0);
    EXPECT_EQ(MailView(1), 2);
    // The sent view is itself a button: pressing it sends the same ride again and goes back
    // through the sending view.
    PressRow(1, "mask/SentToEmail");
    ASSERT_NE(http().LastTo("activity/send-to-email"), nullptr);
    EXPECT_EQ(http().LastTo("activity/send-to-email")->Form("id"), "102");
    EXPECT_EQ(MailView(1), 1);
    h.Advance(0.5);
    EXPECT_EQ(MailView(1), 2);
}

TEST_F(RideHistoryTest, AReplyUpdatesItsRowOnlyWhileTheRowShowsThatRide) {
    // The reply takes 2 s, so it arrives after the page has changed and the row node has been
    // handed to ride 201.
    http().Route("POST", "activity/send-to-email", Ok(nullptr).After(2.0));
    Open();
    Node* row = Row(0);
    PressRow(0, "mask/SendToEmailBtn");
    Forward();  // the same row now shows ride 201
    ASSERT_EQ(Row(0), row);
    EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 201");
    EXPECT_EQ(MailView(0), 0);
    h.Advance(2.0);
    EXPECT_EQ(MailView(0), 0) << "ride 201 was never sent";
    // The result is stored under the id of the ride that was sent, even though its row is gone,
    // which is why going back to page 1 shows it as sent.
    EXPECT_EQ(h.platform().settings().GetInt("101_mailSent", 0), 2);
    EXPECT_EQ(h.platform().settings().GetInt("201_mailSent", 0), 0);
    Back();
    EXPECT_EQ(MailView(0), 2);
}

// --- Delete ------------------------------------------------------------------------------------

TEST_F(RideHistoryTest, DeleteAsksThenRemovesTheRideAndRecalculatesNothing) {
    http().Route("DELETE", "activity/*", Ok(nullptr).After(0.3));
    Open();
    PressRow(1, "mask/deleteBtn");
    EXPECT_EQ(Popup(), "Are you sure you want to delete this activity?");
    EXPECT_FALSE(Spinning());
    PressPopup("NO");
    EXPECT_FALSE(Popup().has_value());
    // Longer than the 0.2 s that pass between YES and the request, so a delete that was merely
    // delayed would show up here.
    h.Advance(1.0);
    EXPECT_EQ(http().CountTo("activity/*"), 0);

    PressRow(1, "mask/deleteBtn");
    PressPopup("YES");
    EXPECT_FALSE(Popup().has_value());
    EXPECT_TRUE(Waiting());
    // The press took 0.05 s, so this is 0.15 s after YES and the next step reaches 0.3 s, either
    // side of the 0.2 s delay. The reply follows 0.3 s after the request, at about 0.5 s.
    h.Advance(0.1);
    EXPECT_EQ(http().CountTo("activity/*"), 0) << "sent 0.2 s later";
    h.Advance(0.15);
    const RecordedRequest* del = http().LastTo("activity/*");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->Method(), "DELETE");
    EXPECT_EQ(del->Url(), std::string(kTestApi) + "activity/102");
    EXPECT_EQ(del->Header("uuid"), kUuid);
    EXPECT_EQ(del->Header("token"), kToken);
    EXPECT_EQ(del->Header("client-type"), "0");
    EXPECT_FALSE(del->Header("client-version").empty());
    EXPECT_DOUBLE_EQ(del->request.timeoutSeconds, 5.0);
    h.Advance(0.5);
    EXPECT_FALSE(Waiting());
    ASSERT_EQ(Rows(), 9);
    EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 101");
    EXPECT_EQ(RowText(1, "InfoPanel/name"), "Road 103");
    EXPECT_EQ(Label(), "1/3");
    // Still the one request from Open(): the row is taken out of the list on the client, without
    // fetching the page again.
    EXPECT_EQ(http().CountTo("activities"), 1);

    // The only ride of a page: the page is left empty, label and buttons as they were.
    pages["3"] = json::array({Ride("301")});
    Forward();
    Forward();
    ASSERT_EQ(Rows(), 1);
    PressRow(0, "mask/deleteBtn");
    PressPopup("YES");
    h.Advance(1.0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Label(), "3/3");
    EXPECT_TRUE(BackOn());
}

TEST_F(RideHistoryTest, AFailedDeleteKeepsTheRide) {
    const TestHttp::Reply failures[] = {
        TestHttp::Reply{500, Envelope(500, "null")}, TestHttp::Reply{200, Envelope(404, "null")},
        TestHttp::Reply::Error("no connection"),
        TestHttp::Reply::Never(),  // ends at the 5 s time-out
    };
    Open();
    // Every failure acts on the same first row, so each round also shows that the one before left
    // the list usable.
    for (const auto& reply : failures) {
        http().Route("DELETE", "activity/*", reply);
        PressRow(0, "mask/deleteBtn");
        PressPopup("YES");
        h.Advance(1.0);
        // Only 1.05 s have passed since YES. The request left at 0.2 s and times out 5 s later, at
        // 5.2 s; the extra wait ends at 6.05 s.
        if (reply.never) {
            EXPECT_TRUE(Waiting());
            h.Advance(5.0);
        }
        EXPECT_FALSE(Waiting());
        EXPECT_EQ(Rows(), 10);
        EXPECT_EQ(RowText(0, "InfoPanel/name"), "Road 101");
    }
}

// --- Uploads -----------------------------------------------------------------------------------

TEST_F(RideHistoryTest, UploadsGoOnlyToALinkedService) {
    // A null path means that the service is not linked and no request may go out; the popup then
    // names the account to connect.
    struct Case {
        const char* button;
        bool strava, tp;
        TestHttp::Reply reply;
        const char* path;
        std::string popup;  // "" : the web API client's error text
    };
    const Case cases[] = {
        {"STRAVA", true, false, Ok(nullptr), "activity/strava-upload",
         "Activity was successfully sent to STRAVA"},
        {"TRAINING PEAKS", false, true, Ok(nullptr), "activity/tp-upload",
         "Activity was successfully sent to TRAINING PEAKS"},
        {"STRAVA", false, true, Ok(nullptr), nullptr,
         "You need to connect your Strava account first"},
        {"TRAINING PEAKS", true, false, Ok(nullptr), nullptr,
         "You need to connect your Training Peaks account first"},
        {"STRAVA", true, false, TestHttp::Reply{200, Envelope(400, "null")},
         "activity/strava-upload", ""},
    };
    Open();
    for (const Case& c : cases) {
        // The null path is replaced here because building a std::string from a null pointer is
        // undefined.
        SCOPED_TRACE(std::string(c.button) + (c.path ? c.path : " unlinked"));
        account().stravaConnected = c.strava;
        account().tpConnected = c.tp;
        // Both services get the same reply, so a call to the wrong one would also succeed; the
        // recorded path is what tells them apart.
        http().Route("GET", "activity/strava-upload", c.reply);
        http().Route("GET", "activity/tp-upload", c.reply);
        http().ClearRequests();
        PressRow(2, "mask/sendpopup");
        EXPECT_EQ(Popup(), "Upload activity to connected Apps");
        EXPECT_FALSE(Spinning());
        PressPopup(c.button);
        // About 0.15 s after the choice its popup is closed and the result is not up yet; 0.5 s
        // later the result popup must be there.
        h.Advance(0.1);
        EXPECT_FALSE(Popup().has_value()) << "after 0.2 s";
        h.Advance(0.5);
        EXPECT_FALSE(Waiting());
        if (c.path) {
            const RecordedRequest* up = http().LastTo(c.path);
            ASSERT_NE(up, nullptr);
            EXPECT_EQ(up->Query("id"), "103");
            EXPECT_EQ(up->Query("upload"), "1");
        } else {
            EXPECT_EQ(http().CountTo("activity/*"), 0);
        }
        // Must stop the test here, since the lines below read the optional's value.
        ASSERT_TRUE(Popup().has_value());
        EXPECT_FALSE(Spinning());
        if (c.popup.empty())
            EXPECT_NE(Popup()->find("400"), std::string::npos) << *Popup();
        else
            EXPECT_EQ(*Popup(), c.popup);
        PressPopup("OK");
        EXPECT_FALSE(Popup().has_value());
    }
    // CANCEL only closes.
    http().ClearRequests();
    PressRow(2, "mask/sendpopup");
    PressPopup("CANCEL");
    h.Advance(1.0);
    EXPECT_FALSE(Popup().has_value());
    EXPECT_EQ(http().CountTo("activity/*"), 0);
}

// --- Ride ids --------------------------------------------------------------------------------

TEST_F(RideHistoryTest, ARideIdThatIsNoNumberGoesNowhere) {
    // Just digits make an id. The delete request puts the id into its path, so a slash or question
    // mark would turn it into another request, and a lenient number parser would let "12a", "-3"
    // or " 12" through.
    for (const char* id : {"12/../../user", "7?x=1", "", "12a", "-3", " 12"}) {
        SCOPED_TRACE(id);
        pages["1"] = json::array({Ride(id)});
        // A sent state is stored under the bad id's key on purpose: the row must still show the
        // plain send button.
        h.platform().settings().SetInt(std::string(id) + "_mailSent", 2);
        account().stravaConnected = account().tpConnected = true;
        Open();
        ASSERT_EQ(Rows(), 1);
        EXPECT_EQ(MailView(0), 0) << "no stored state is read for it";
        http().ClearRequests();
        LogCapture log;
        PressRow(0, "mask/GetDetailsBtn");
        PressRow(0, "mask/SendToEmailBtn");
        PressRow(0, "mask/deleteBtn");
        PressPopup("YES");
        PressRow(0, "mask/sendpopup");
        PressPopup("STRAVA");
        h.Advance(1.0);
        EXPECT_EQ(http().CountTo("activity/*"), 0);
        EXPECT_EQ(http().CountTo("activity/get/*"), 0);
        EXPECT_EQ(MailView(0), 0);
        EXPECT_FALSE(Waiting());
        EXPECT_FALSE(Popup().has_value());
        EXPECT_EQ(CurrentPage(), "3-3");
        // One line for each of the four actions: summary, e-mail, delete and upload. The capture
        // is new for each id, so the count does not add up over the loop.
        EXPECT_EQ(log.Count("the ride id is no number"), 4);
        h.platform().settings().DeleteKey(std::string(id) + "_mailSent");
    }
    // The counter-check: a rule that refused everything would pass the loop above.
    EXPECT_TRUE(ActivitiesScroll::IsValidId("90001"));
}

}  // namespace
}  // namespace nolvi::testing
