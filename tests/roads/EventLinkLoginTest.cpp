/*
 * Starts the app on its login page, activates an event link and then logs in through the form, to
 * check that the link is held back until the login and that its event page is the one left
 * showing. The scripted servers answer both the login and the event lookup; the code AB12cd34EF
 * ties the link, the route and the event data together.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "backend/ApiTestBase.h"
#include "backend/LoginManager.h"
#include "platform/ui/Input.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"

namespace nolvi::testing {
namespace {

constexpr const char* kForm = "MobileAPP/Pages/3-5/loginPrompt/Form";

// The app as it starts for a rider: the login page first, the account's own start-up on.
class EventLinkLoginTest : public ApiTestBase {
protected:
    // Chosen in the constructor because SetUp boots the app, and the choice has to be in place by
    // then.
    EventLinkLoginTest() { WithAccountStart(); }

    void SetUp() override {
        Boot(
            [&](TestPlatform& p) {
                RouteServers(p);
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                p.http().Route("GET", "server/status",
                               TestHttp::Reply{200, Envelope(200, R"({"status":1})")});
                p.http().Route(
                    "POST", "auth/login",
                    TestHttp::Reply{200, Envelope(200, R"({"uuid":"4711","token":"tok-1",)"
                                                       R"("email":"r@x.test","units":0})")});
                RouteAccountLists(p);
                const nlohmann::json event = {{"event_id", 7},        {"type", 1},
                                              {"code", "AB12cd34EF"}, {"label", "Linked Race"},
                                              {"start_in", 600},      {"uuid", "srv-7"}};
                p.http().Route("GET", "roads/event/AB12cd34EF",
                               TestHttp::Reply{200, Envelope(200, event.dump())});
                p.http().Route("GET", "race/*", TestHttp::Reply{200, Envelope(200, "{}")});
            },
            true);
        h().Advance(1.0);
    }
    void Type(const std::string& field, const std::string& text) {
        // The press comes first so that the typed text has a field to go to; Submit ends the entry
        // before the next control is pressed.
        h().Press(field);
        h().app().GetInput().TypeText(text);
        h().app().GetInput().Submit();
    }
    void LogInThroughForm() {
        Type(std::string(kForm) + "/Email", "r@x.test");
        Type(std::string(kForm) + "/Password", "secret");
        h().Press(std::string(kForm) + "/LoginButton");
    }
    std::string CurrentPage() { return pages().PageStackManagement->CurrentPage()->Key(); }
};

// A link that started the app waits through the login; its event's page is what the rider sees
// in the end, not the home page the login leads to.
TEST_F(EventLinkLoginTest, TheLinkedEventShowsAfterTheLoginsWayHome) {
    h().platform().deepLinks().Activate("https://web.nolvi.test/event?code=AB12cd34EF");
    h().Advance(3.0);
    // The wildcard covers any event code: no event may be fetched while the login is still to be
    // done.
    EXPECT_EQ(http().CountTo("roads/event/*"), 0);
    LogInThroughForm();
    ASSERT_TRUE(h().RunUntil([] { return LoginManager::instance->isLoggedIn; }, 1.0));
    // Leaves time for the login's move to the home page as well as for the event's page, so the
    // check below sees the page that stays.
    h().Advance(6.0);
    EXPECT_EQ(http().CountTo("roads/event/AB12cd34EF"), 1);
    EXPECT_EQ(CurrentPage(), "6-4");
    Cat6Manager& events = *pages().Cat6Manager.Get();
    // Fatal, because the next line dereferences it.
    ASSERT_TRUE(events.currentEventInfo);
    EXPECT_EQ(events.currentEventInfo->name, "Linked Race");
}

}  // namespace
}  // namespace nolvi::testing
