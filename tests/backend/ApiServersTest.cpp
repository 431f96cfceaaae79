/*
 * Drives the web API client's server list through a scripted HTTP stub and a simulated frame loop,
 * checking when the list is fetched, which entry supplies the base address and what calls do while
 * there is none. Each boot builds a fresh app without waiting for the list, so a test can look at
 * the state before the first read of Servers(), which starts the fetch. The chosen name lives in
 * the platform settings, written there before boot and read back afterwards. Outages and
 * unreadable replies are scripted per request, and their timing is judged from the recorded send
 * times.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/ApiTestBase.h"
#include "platform/Url.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi {
namespace {

using testing::AppHarness;
using testing::Envelope;
using testing::TestHttp;
using testing::TestPlatform;
using Status = std::shared_ptr<APIDef::ServerStatus>;

// Has to match the key the client itself uses: the tests plant a name under it before boot and
// read the client's choice back from it.
constexpr const char* kKey = "APIManager - CurrentApiNameKey";

// Public, a test deployment, a second "dev" entry that must lose to the first, SuperTest.
const std::string kList = Envelope(200,
                                   R"([{"name":"public","api":"https://api.nolvi.test/"},
                                       {"name":"dev","api":"https://dev.nolvi.test/"},
                                       {"name":"dev","api":"https://dev2.nolvi.test/"},
                                       {"name":"supertest","api":"https://st.nolvi.test/"}])");

class ApiServersTest : public testing::ApiTestBase {
protected:
    // A fresh app on a platform prepared by configure (stored name, list reply ...).
    void Boot(const std::function<void(TestPlatform&)>& configure) {
        // The catch-all route lets a call to a path without its own route succeed with a status
        // record. It is registered before configure runs, and a route that configure adds for a
        // path answers in its place. The final false skips the wait for the list, which the tests
        // need in order to see the client without one.
        ApiTestBase::Boot(
            [&](TestPlatform& p) {
                p.http().Route("GET", "*", TestHttp::Reply{200, Envelope(200, "{\"status\":1}")});
                if (configure) configure(p);
            },
            false);
    }
    // An empty storedName leaves the key unset, so the "first start" case runs with an absent
    // setting and not with an empty string. The name is written during configure, before the
    // client can read it.
    void BootWithList(const std::string& list, const std::string& storedName = "") {
        Boot([&](TestPlatform& p) {
            p.http().Route("GET", "servers.json", TestHttp::Reply{200, list});
            if (!storedName.empty()) p.settings().SetString(kKey, storedName);
        });
    }
    std::string Stored() { return h().platform().settings().GetString(kKey, "<none>"); }
};

// The stored name is looked up exactly as written. If the list lacks it, the choice falls back to
// "public" and that is stored, even when "public" is missing too. The SuperTest flavour ignores
// the stored name and takes "supertest" instead.
TEST_F(ApiServersTest, TheStoredNameChoosesTheEntry) {
    struct Case {
        const char* name;
        std::string list;
        std::string stored;
        APIManager::AppType flavour;
        std::optional<std::string> api;
        std::string storedAfter;
        std::optional<std::string> display;
    };
    using AT = APIManager::AppType;
    const std::string noPublic =
        Envelope(200, R"([{"name":"dev","api":"https://dev.nolvi.test/"}])");
    const std::vector<Case> cases = {
        {"first start", kList, "", AT::Normal, "https://api.nolvi.test/", "public", std::nullopt},
        {"listed name kept; first of two wins", kList, "dev", AT::Normal, "https://dev.nolvi.test/",
         "dev", "dev"},
        {"unlisted name reset", kList, "gone", AT::Normal, "https://api.nolvi.test/", "public",
         std::nullopt},
        {"names are case-sensitive", kList, "Dev", AT::Normal, "https://api.nolvi.test/", "public",
         std::nullopt},
        {"no public entry", noPublic, "", AT::Normal, std::nullopt, "public", std::nullopt},
        {"SuperTest", kList, "dev", AT::SuperTest, "https://st.nolvi.test/", "supertest",
         "supertest"},
        {"SuperTest without its entry", noPublic, "dev", AT::SuperTest, std::nullopt, "supertest",
         "supertest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootWithList(c.list, c.stored);
        // The flavour is set on the freshly booted client and before LoadServers(), because the
        // boot in each round replaces the instance and the choice of name depends on it.
        api().CurrentAppType = c.flavour;
        // A name already in the settings does not count until the list is there to check it
        // against, so both getters are empty here even for the rows that store "dev".
        EXPECT_EQ(api()._currentAPIName(), std::nullopt) << "nothing before the list";
        EXPECT_EQ(api().CanDisplayAPIName(), std::nullopt);
        ASSERT_TRUE(LoadServers());
        EXPECT_EQ(api().CurrentAPI(), c.api);
        EXPECT_EQ(Stored(), c.storedAfter);
        EXPECT_EQ(api().CanDisplayAPIName(), c.display);
    }
}

TEST_F(ApiServersTest, EntriesKeepTheirOrderAndNamesCanBeChosen) {
    BootWithList(kList);
    EXPECT_FALSE(api().APINameExists("public")) << "no list yet";
    ASSERT_TRUE(LoadServers());
    auto servers = api().Servers();
    // Both "dev" entries stay in the list. The lookup by name picks the first, and loading removes
    // no duplicates.
    ASSERT_EQ(servers->size(), 4u);
    std::vector<std::string> apis;
    for (const auto& s : *servers) apis.push_back(s.api);
    EXPECT_EQ(apis,
              (std::vector<std::string>{"https://api.nolvi.test/", "https://dev.nolvi.test/",
                                        "https://dev2.nolvi.test/", "https://st.nolvi.test/"}));
    EXPECT_TRUE(api().APINameExists("supertest"));
    EXPECT_FALSE(api().APINameExists("PUBLIC"));

    // A name outside the list is logged and otherwise ignored, so the base in use stays that of
    // "public".
    api().SetAPIName("staging");
    EXPECT_TRUE(h().Logged("The API Name: staging does NOT exist in the current server list"));
    EXPECT_EQ(api().CurrentAPI(), "https://api.nolvi.test/");

    // The very next request goes to the new base, without a restart.
    api().SetAPIName("dev");
    EXPECT_EQ(Stored(), "dev");
    // A null success callback is accepted. The request is looked up without stepping a frame, so
    // with the list loaded the call has to send at once.
    api().Call<Status>("server/status", std::nullopt, nullptr);
    EXPECT_EQ(http().LastTo("server/status")->Url(), "https://dev.nolvi.test/server/status");
}

TEST_F(ApiServersTest, TheFirstReadStartsOneFetchThatRunsOnTheFrameLoop) {
    BootWithList(kList);
    // A full second of frames shows that the loop does not start the fetch by itself; it takes a
    // read.
    h().Advance(1);
    EXPECT_EQ(http().CountTo("servers.json"), 0) << "nothing reads the list yet";
    EXPECT_EQ(api().Servers(), nullptr);  // starts the fetch, which sends at once
    ASSERT_EQ(http().CountTo("servers.json"), 1);
    const auto* sent = http().LastTo("servers.json");
    EXPECT_EQ(sent->Url(), "https://servers.nolvi.invalid/servers.json");
    // The list comes from a different host than the API, and the session token must not travel
    // there.
    EXPECT_FALSE(sent->HasHeader("token"));
    EXPECT_EQ(api().Servers(), nullptr);
    EXPECT_EQ(http().CountTo("servers.json"), 1) << "a read while it runs sends nothing";
    // No more reads: the frame loop alone brings the list in.
    h().Advance(0.1);
    // The Servers() call above was the last read before the frames ran, so the list can have
    // arrived only through the loop.
    EXPECT_NE(api().Servers(), nullptr);
    EXPECT_EQ(http().CountTo("servers.json"), 1);
}

// A call made without a list sends nothing and waits, trying again every 0.2 s while the first
// fetch is still running.
TEST_F(ApiServersTest, ACallBeforeTheListTriesAgainEveryFifthOfASecond) {
    BootWithList(kList);
    const double start = h().platform().clock().ElapsedSeconds();
    int successes = 0;
    // The success counter also shows that the waiting call reports once, however many tries it
    // took.
    api().Call<Status>("server/status", std::nullopt, [&](Status) { ++successes; });
    ASSERT_TRUE(h().RunUntil([&] { return successes == 1; }, 2.0));
    // The call's read starts the fetch; the list is in two frames later, so the try at 0.2 s
    // goes out.
    const auto* list = http().LastTo("servers.json");
    const auto* call = http().LastTo("server/status");
    ASSERT_TRUE(list && call);
    // The fetch belongs to the call's own first try, so it leaves at time 0. The call misses that
    // moment and goes out at its second try, 0.2 s later, with 0.02 s allowed for frame rounding.
    EXPECT_NEAR(list->sentAt - start, 0.0, 0.001);
    EXPECT_NEAR(call->sentAt - start, 0.2, 0.02);
    EXPECT_EQ(call->Url(), "https://api.nolvi.test/server/status");
    EXPECT_EQ(http().CountTo("servers.json"), 1);
    // A count of one proves that the try at time 0 put nothing on the wire.
    EXPECT_EQ(http().CountTo("server/status"), 1);
}

// Waiting lasts only as long as the first fetch. Once that ends without a list, the call fails for
// lack of a base and enters the resend loop, from which it recovers when a later fetch succeeds.
TEST_F(ApiServersTest, AfterAFirstFetchWithoutAListCallsFailUntilItArrives) {
    // The first two list replies are a maintenance page: success without data, so no list.
    int listReplies = 0;
    Boot([&](TestPlatform& p) {
        // The reply is computed per request, so the counter decides what each fetch gets: requests
        // 1 and 2 receive the page, request 3 the list.
        p.http().Route("GET", "servers.json", [&](const HttpRequest&) {
            return ++listReplies <= 2 ? TestHttp::Reply{200, "<!DOCTYPE html><p>later</p>"}
                                      : TestHttp::Reply{200, kList};
        });
    });
    int successes = 0;
    api().Call<Status>("server/status", std::nullopt, [&](Status) { ++successes; });
    // The flag turns false when the first fetch has ended, whatever it brought. That is the point
    // where calls stop waiting.
    ASSERT_TRUE(h().RunUntil([&] { return !api().IsFirstTryServerCor(); }, 2.0));
    // Sent with no base URL: a transport failure, the resend loop and its popup.
    ASSERT_TRUE(h().RunUntil([&] { return h().Logged("API MANAGER: Got server error: "); }, 1.0));
    ASSERT_TRUE(h().RunUntil(
        [&] { return PageManager::instance->currentPopupName == "ServerError"; }, 3.0));
    // The failed tries are not recorded as requests, because without a base there is no address to
    // send to.
    EXPECT_EQ(http().CountTo("server/status"), 0);
    // The fetch asks again about every 2 s; the call's next resend after the list finds it.
    ASSERT_TRUE(h().RunUntil([&] { return successes == 1; }, 10.0));
    EXPECT_EQ(http().LastTo("server/status")->Url(), "https://api.nolvi.test/server/status");
    EXPECT_EQ(http().CountTo("server/status"), 1);
    // The success of the resent call also closes the popup its failure had opened.
    EXPECT_FALSE(PageManager::instance->currentPopupName.has_value());
    EXPECT_EQ(listReplies, 3);
}

TEST_F(ApiServersTest, AFailedListFetchIsAskedAgainWithThePopup) {
    int listReplies = 0;
    Boot([&](TestPlatform& p) {
        p.http().Route("GET", "servers.json", [&](const HttpRequest&) {
            // Status 0 with an error text stands for a transport failure, unlike the maintenance
            // page, which counts as a success without data. Only the first request fails; the
            // second gets the list.
            return ++listReplies == 1 ? TestHttp::Reply{0, "", "Host unreachable"}
                                      : TestHttp::Reply{200, kList};
        });
    });
    int successes = 0;
    api().Call<Status>("server/status", std::nullopt, [&](Status) { ++successes; });
    ASSERT_TRUE(h().RunUntil([&] { return listReplies == 2; }, 3.0));
    auto sent = http().RequestsTo("servers.json");
    // The fetch is repeated 2 s after the failure; four frames of slack absorb the steps between
    // reply, timer and send.
    EXPECT_NEAR(sent[1].sentAt - sent[0].sentAt, 2.0, 4 * testing::HarnessBase::kFrame);
    EXPECT_TRUE(h().Logged("API MANAGER: Got server error: Host unreachable"));
    EXPECT_EQ(PageManager::instance->currentPopupName, "ServerError");
    // The first fetch has ended meanwhile, so the call stopped waiting and went out without a
    // base; its resend finds the list.
    ASSERT_TRUE(h().RunUntil([&] { return successes == 1; }, 3.0));
    // A second error line, with its own text, comes from the call and not from the fetch, so both
    // went through the resend loop separately.
    EXPECT_TRUE(h().Logged("API MANAGER: Got server error: no web API address"));
    EXPECT_FALSE(PageManager::instance->currentPopupName.has_value());
    EXPECT_EQ(http().CountTo("server/status"), 1);
    EXPECT_EQ(http().CountTo("servers.json"), 2);
}

TEST_F(ApiServersTest, TwoMinutesOfOutageWithReadsEveryFrameAskAboutEveryTwoSeconds) {
    Boot([](TestPlatform& p) {
        p.http().Route("GET", "servers.json", TestHttp::Reply::Error("Host unreachable"));
    });
    // Calls made before the first fetch ends, and during the outage.
    std::vector<int> successes(3, 0);
    // The index is captured by value because the callback runs long after this lambda has
    // returned, while the counters are shared by reference.
    auto call = [&](int i) {
        api().Call<Status>("server/status", std::nullopt,
                           [&successes, i](Status) { ++successes[i]; });
    };
    call(0);
    const int frames = static_cast<int>(120 / testing::HarnessBase::kFrame);
    bool shown = false;
    // At 2 s per request, 120 s gives about 60 requests, hence the bounds of 55 and 65. Calls are
    // added at frames / 4 and 3 * frames / 4, that is after 30 s and 90 s. The read in every frame
    // must not start fetches beyond the running one.
    for (int frame = 1; frame <= frames; ++frame) {
        EXPECT_EQ(api().Servers(), nullptr);
        h().StepFrames(1);
        // The popup is latched rather than checked at the end, since it need not be on display in
        // every frame.
        shown = shown || PageManager::instance->currentPopupName == "ServerError";
        if (frame == frames / 4) call(1);
        if (frame == 3 * frames / 4) call(2);
    }
    EXPECT_TRUE(shown) << "the fetch's resends show the popup";
    const int asked = http().CountTo("servers.json");
    EXPECT_GE(asked, 55);
    EXPECT_LE(asked, 65);
    EXPECT_EQ(http().CountTo("server/status"), 0) << "nothing went to the API meanwhile";
    EXPECT_EQ(successes, (std::vector<int>{0, 0, 0}));

    // The list arrives: each waiting call goes out once, and the popup closes.
    http().Route("GET", "servers.json", TestHttp::Reply{200, kList});
    ASSERT_TRUE(h().RunUntil([&] { return successes == std::vector<int>{1, 1, 1}; }, 5.0));
    // Five more seconds would reveal a duplicate send or another fetch: the counts must stay at
    // three calls and one request more than during the outage.
    h().Advance(5);
    EXPECT_EQ(http().CountTo("server/status"), 3);
    EXPECT_EQ(http().CountTo("servers.json"), asked + 1);
    EXPECT_FALSE(PageManager::instance->currentPopupName.has_value());
}

// Whatever is wrong with the reply, the list stays null and the request is repeated. The popup
// appears only for the rows where the HTTP exchange itself failed, not for those whose body could
// not be used.
TEST_F(ApiServersTest, UnreadableListRepliesAreAskedAgainAboutEveryTwoSeconds) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        double gap;  // between two requests
        bool popup;  // ServerError at the resend
    };
    const double kTwo = 2.0;
    // The row without an answer has a gap of 12 s: 10 s until the request is given up, then the
    // usual pause of 2 s. No popup is expected for it.
    const std::vector<Case> cases = {
        {"not JSON", {200, "Bad gateway"}, kTwo, false},
        {"a JSON array", {200, "[1,2,3]"}, kTwo, false},
        {"an envelope 404", {200, Envelope(404, "null", "\"no such file\"")}, kTwo, false},
        {"an envelope without data", {200, Envelope(200, "null")}, kTwo, false},
        {"a maintenance page", {200, "<!DOCTYPE html>"}, kTwo, false},
        {"HTTP 404", {404, "Not Found"}, kTwo, true},
        {"a refused redirect", TestHttp::Reply::Error("redirect to another origin refused"), kTwo,
         true},
        {"no answer", TestHttp::Reply::Never(), 10.0 + kTwo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boot([&](TestPlatform& p) { p.http().Route("GET", "servers.json", c.reply); });
        bool popup = false;
        const double start = h().platform().clock().ElapsedSeconds();
        while (h().platform().clock().ElapsedSeconds() - start < 30) {
            EXPECT_EQ(api().Servers(), nullptr);
            h().StepFrames(1);
            popup = popup || PageManager::instance->currentPopupName == "ServerError";
        }
        auto sent = http().RequestsTo("servers.json");
        // At least two requests are required, otherwise the loop over the gaps would have nothing
        // to compare and would pass.
        ASSERT_GE(sent.size(), 2u);
        // The upper bound counts the request at time 0: 30 / 2 + 1 = 16 for most rows, and 30 / 12
        // rounded down + 1 = 3 for the row without an answer.
        EXPECT_LE(sent.size(), static_cast<std::size_t>(30 / c.gap) + 1);
        for (std::size_t i = 1; i < sent.size(); ++i) {
            EXPECT_NEAR(sent[i].sentAt - sent[i - 1].sentAt, c.gap,
                        4 * testing::HarnessBase::kFrame);
        }
        EXPECT_EQ(popup, c.popup);
    }
}

TEST_F(ApiServersTest, EntriesThatWouldSendTheSessionInClearAreDropped) {
    const std::string list = Envelope(200, R"x([{"name":"public","api":"javascript:alert(1)"},
        {"name":"public","api":"http://10.255.255.1/"},
        {"name":"dev","api":"https://dev.nolvi.test\\@evil.test/"},
        {"name":"dev","api":"https://me@dev.nolvi.test/"},
        {"name":"sim","api":"http://127.0.0.1:8080/"},
        {"name":"\u001b[31mred","api":"ftp://x.test/"},
        {"name":"supertest","api":"https://st.nolvi.test/"}])x");
    BootWithList(list);
    ASSERT_TRUE(LoadServers());
    std::vector<std::string> names;
    for (const auto& s : *api().Servers()) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"sim", "supertest"}));
    // Five of the seven entries go: both "public", both "dev" and the ftp one. "sim" stays
    // although it is plain http, because its host is loopback.
    EXPECT_EQ(h().CountLogged("API MANAGER: dropping server "), 5);
    EXPECT_TRUE(
        h().Logged("dropping server \"public\" of the list: its address "
                   "\"javascript:alert(1)\" is not https"));
    // The escape character in the name is written out as \x1B, so text from the list cannot
    // control a terminal showing the log.
    EXPECT_TRUE(h().Logged("dropping server \"\\x1B[31mred\""));
    // No usable "public": like a list without one.
    EXPECT_EQ(api().CurrentAPI(), std::nullopt);

    // Nothing usable at all: a list all the same, never fetched again.
    BootWithList(Envelope(200, R"([{"name":"public","api":"http://api.nolvi.test/"}])"));
    ASSERT_TRUE(LoadServers());
    // An empty list is different from a null one: null means not loaded and keeps the fetch going,
    // empty means loaded. Five seconds would leave room for two more requests.
    EXPECT_TRUE(api().Servers()->empty());
    EXPECT_EQ(api().CurrentAPI(), std::nullopt);
    h().Advance(5);
    EXPECT_EQ(http().CountTo("servers.json"), 1);
}

// The path is joined to the base at each send and not once when the call is made, so a change of
// server also reaches calls already being resent.
TEST_F(ApiServersTest, AResendResolvesTheCallersPathAgain) {
    BootWithList(kList);
    http().Route("GET", "roads/started", TestHttp::Reply{500, ""});
    ASSERT_TRUE(LoadServers());
    // Clears the entries made up to here, so that the three counted below belong to this call.
    api().callLogs.clear();
    api().Call<Status>("roads/started", std::nullopt, nullptr);
    ASSERT_TRUE(h().RunUntil([&] { return http().CountTo("roads/started") == 2; }, 3.0));
    // The server chosen meanwhile takes the next resend.
    api().SetAPIName("dev");
    ASSERT_TRUE(h().RunUntil([&] { return http().CountTo("roads/started") == 3; }, 3.0));
    auto sent = http().RequestsTo("roads/started");
    EXPECT_EQ(sent[0].Url(), "https://api.nolvi.test/roads/started");
    EXPECT_EQ(sent[1].Url(), "https://api.nolvi.test/roads/started");
    EXPECT_EQ(sent[2].Url(), "https://dev.nolvi.test/roads/started");
    ASSERT_EQ(api().callLogs.size(), 3u);
    // The log keeps the relative path as the caller gave it, even for the resend that went to
    // another server.
    for (const auto& entry : api().callLogs) EXPECT_EQ(entry.url, "roads/started");
}

// The address is checked at the first read, not at boot. A refused one sends nothing, yet ends the
// first try, so callers do not wait for a list that cannot come.
TEST_F(ApiServersTest, TheListAddressComesFromSettingsAndMustBeSafe) {
    Boot([](TestPlatform& p) {
        p.settings().SetString("ServersUrl", "http://127.0.0.1:8080/servers.json");
        p.http().Route("GET", "servers.json", TestHttp::Reply{200, kList});
    });
    EXPECT_EQ(api().ServerJsonUrl(), "http://127.0.0.1:8080/servers.json");
    ASSERT_TRUE(LoadServers());
    EXPECT_FALSE(api().ServerListAddressRefused());

    // Read as the API host by a parser that stops at the backslash: refused outright.
    Boot([](TestPlatform& p) {
        p.settings().SetString("ServersUrl", "https://www.nolvi.test\\@evil.test/servers.json");
        p.http().Route("GET", "*", TestHttp::Reply{200, kList});
    });
    EXPECT_FALSE(LoadServers());
    EXPECT_TRUE(api().ServerListAddressRefused());
    // The catch-all route would have answered any address with a usable list, so zero requests
    // means the refusal came before sending.
    EXPECT_EQ(http().Requests().size(), 0u);

    Boot([](TestPlatform& p) {
        p.settings().SetString("ServersUrl", "http://servers.example.com/servers.json");
        p.http().Route("GET", "servers.json", TestHttp::Reply{200, kList});
    });
    EXPECT_FALSE(api().ServerListAddressRefused()) << "not before the list is wanted";
    EXPECT_FALSE(LoadServers());
    EXPECT_EQ(http().CountTo("servers.json"), 0);
    // LoadServers() reads the list again and again for a second, but the refusal is logged once.
    EXPECT_EQ(h().CountLogged("API MANAGER: refusing the server list address"), 1);
    EXPECT_FALSE(api().IsFirstTryServerCor());
    EXPECT_TRUE(api().ServerListAddressRefused());

    struct Case {
        const char* url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://www.nolvi.test/servers.json", true},
        {"HTTPS://www.nolvi.test/servers.json", true},
        {"http://127.0.0.1:4000/servers.json", true},
        {"http://127.45.6.7/servers.json", true},
        {"http://localhost:4000/servers.json", true},
        {"http://[::1]:4000/servers.json", true},
        {"http://www.nolvi.test/servers.json", false},
        {"http://10.0.0.2/servers.json", false},
        {"http://127.evil.test/servers.json", false},
        {"http://127.0.0.1.evil.test/servers.json", false},
        {"http://127.0.0.1@evil.test/servers.json", false},
        {"http://localhost.evil.test/", false},
        {"https://www.nolvi.test\\@evil.test/servers.json", false},
        {"https://me@www.nolvi.test/servers.json", false},
        {"ftp://127.0.0.1/servers.json", false},
        {"servers.json", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(url::IsSecureOrLoopback(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace nolvi
