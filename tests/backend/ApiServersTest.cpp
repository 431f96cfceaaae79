#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi {
namespace {

using testing::AppHarness;
using testing::Envelope;
using testing::TestHttp;
using testing::TestPlatform;
using Status = std::shared_ptr<APIDef::ServerStatus>;

constexpr const char* kKey = "APIManager - CurrentApiNameKey";

// Public, a test deployment, a second "dev" entry that must lose to the first, SuperTest.
const std::string kList = Envelope(200,
                                   R"([{"name":"public","api":"https://api.nolvi.test/"},
                                       {"name":"dev","api":"https://dev.nolvi.test/"},
                                       {"name":"dev","api":"https://dev2.nolvi.test/"},
                                       {"name":"supertest","api":"https://st.nolvi.test/"}])");

class ApiServersTest : public ::testing::Test {
protected:
    // A fresh app on a platform prepared by configure (stored name, list reply ...).
    void Boot(const std::function<void(TestPlatform&)>& configure) {
        harness_.reset();
        harness_ = std::make_unique<AppHarness>([&](TestPlatform& p) {
            p.http().Route("GET", "*", TestHttp::Reply{200, Envelope(200, "{\"status\":1}")});
            if (configure) configure(p);
        });
    }
    void BootWithList(const std::string& list, const std::string& storedName = "") {
        Boot([&](TestPlatform& p) {
            p.http().Route("GET", "servers.json", TestHttp::Reply{200, list});
            if (!storedName.empty()) p.settings().SetString(kKey, storedName);
        });
    }
    bool LoadServers() {
        return h().RunUntil([&] { return api().Servers() != nullptr; }, 1.0);
    }
    AppHarness& h() { return *harness_; }
    TestHttp& http() { return h().platform().http(); }
    APIManager& api() { return *APIManager::instance; }
    std::string Stored() { return h().platform().settings().GetString(kKey, "<none>"); }

private:
    std::unique_ptr<AppHarness> harness_;
};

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
        api().CurrentAppType = c.flavour;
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
    ASSERT_EQ(servers->size(), 4u);
    std::vector<std::string> apis;
    for (const auto& s : *servers) apis.push_back(s.api);
    EXPECT_EQ(apis,
              (std::vector<std::string>{"https://api.nolvi.test/", "https://dev.nolvi.test/",
                                        "https://dev2.nolvi.test/", "https://st.nolvi.test/"}));
    EXPECT_TRUE(api().APINameExists("supertest"));
    EXPECT_FALSE(api().APINameExists("PUBLIC"));

    api().SetAPIName("staging");
    EXPECT_TRUE(h().Logged("The API Name: staging does NOT exist in the current server list"));
    EXPECT_EQ(api().CurrentAPI(), "https://api.nolvi.test/");

    // The very next request goes to the new base, without a restart.
    api().SetAPIName("dev");
    EXPECT_EQ(Stored(), "dev");
    api().Call<Status>("server/status", std::nullopt, nullptr);
    EXPECT_EQ(http().LastTo("server/status")->Url(), "https://dev.nolvi.test/server/status");
}

TEST_F(ApiServersTest, TheFetchAdvancesOnlyWhenTheListIsRead) {
    BootWithList(kList);
    h().Advance(1);
    EXPECT_EQ(http().CountTo("servers.json"), 0) << "nothing reads the list yet";
    EXPECT_EQ(api().Servers(), nullptr);  // makes the fetch
    EXPECT_EQ(http().CountTo("servers.json"), 0);
    EXPECT_EQ(api().Servers(), nullptr);  // sends it, with the client headers only
    ASSERT_EQ(http().CountTo("servers.json"), 1);
    const auto* sent = http().LastTo("servers.json");
    EXPECT_EQ(sent->Url(), "https://servers.nolvi.invalid/servers.json");
    EXPECT_FALSE(sent->HasHeader("token"));
    h().Advance(1);
    EXPECT_EQ(api().Servers(), nullptr) << "this read sees the reply has come";
    EXPECT_NE(api().Servers(), nullptr) << "the next one handles it";
}

TEST_F(ApiServersTest, ACallBeforeTheListTriesAgainEveryFifthOfASecond) {
    BootWithList(kList);
    const double start = h().platform().clock().ElapsedSeconds();
    int successes = 0;
    api().Call<Status>("server/status", std::nullopt, [&](Status) { ++successes; });
    ASSERT_TRUE(h().RunUntil([&] { return successes == 1; }, 2.0));
    // Read 1 makes the fetch, the try at 0.2 s sends it, the try at 0.4 s sees the reply, the
    // try at 0.6 s handles it and finds the list.
    const auto* list = http().LastTo("servers.json");
    const auto* call = http().LastTo("server/status");
    ASSERT_TRUE(list && call);
    EXPECT_NEAR(list->sentAt - start, 0.2, 0.02);
    EXPECT_NEAR(call->sentAt - start, 0.6, 0.02);
    EXPECT_EQ(call->Url(), "https://api.nolvi.test/server/status");
    EXPECT_EQ(http().CountTo("servers.json"), 1);
}

TEST_F(ApiServersTest, AfterAFirstFetchWithoutAListCallsFailUntilItArrives) {
    // The first list reply is a maintenance page: success without data, so no list.
    int listReplies = 0;
    Boot([&](TestPlatform& p) {
        p.http().Route("GET", "servers.json", [&](const HttpRequest&) {
            return ++listReplies == 1 ? TestHttp::Reply{200, "<!DOCTYPE html><p>later</p>"}
                                      : TestHttp::Reply{200, kList};
        });
    });
    int successes = 0;
    api().Call<Status>("server/status", std::nullopt, [&](Status) { ++successes; });
    ASSERT_TRUE(h().RunUntil([&] { return !api().IsFirstTryServerCor(); }, 2.0));
    // Sent with no base URL: a transport failure, the resend loop and its popup.
    ASSERT_TRUE(h().RunUntil([&] { return h().Logged("API MANAGER: Got server error: "); }, 1.0));
    ASSERT_TRUE(h().RunUntil(
        [&] { return PageManager::instance->currentPopupName == "ServerError"; }, 3.0));
    EXPECT_EQ(http().CountTo("server/status"), 0);
    // Each resend reads the list once, so the list arrives within a few resends.
    ASSERT_TRUE(h().RunUntil([&] { return successes == 1; }, 10.0));
    EXPECT_EQ(http().LastTo("server/status")->Url(), "https://api.nolvi.test/server/status");
    EXPECT_FALSE(PageManager::instance->currentPopupName.has_value());
    EXPECT_EQ(listReplies, 2);
}

TEST_F(ApiServersTest, AFailedListFetchIsResentLikeAnyCall) {
    int listReplies = 0;
    Boot([&](TestPlatform& p) {
        p.http().Route("GET", "servers.json", [&](const HttpRequest&) {
            return ++listReplies == 1 ? TestHttp::Reply{0, "", "Host unreachable"}
                                      : TestHttp::Reply{200, kList};
        });
    });
    int successes = 0;
    api().Call<Status>("server/status", std::nullopt, [&](Status) { ++successes; });
    // The fetch's resend wait advances one frame time per read, and the waiting call reads
    // five times a second: the list is asked again only after many seconds.
    ASSERT_TRUE(h().RunUntil([&] { return listReplies == 2; }, 40.0));
    EXPECT_TRUE(h().Logged("API MANAGER: Got server error: Host unreachable"));
    EXPECT_EQ(PageManager::instance->currentPopupName, "ServerError");
    // The first fetch has ended meanwhile, so the call stopped waiting and went out without a
    // base; its resend finds the list.
    ASSERT_TRUE(h().RunUntil([&] { return successes == 1; }, 3.0));
    EXPECT_TRUE(h().Logged("API MANAGER: Got server error: no web API address"));
    EXPECT_FALSE(PageManager::instance->currentPopupName.has_value());
    EXPECT_EQ(http().CountTo("server/status"), 1);
}

TEST_F(ApiServersTest, TheListAddressComesFromSettingsAndMustBeSafe) {
    Boot([](TestPlatform& p) {
        p.settings().SetString("ServersUrl", "http://127.0.0.1:8080/servers.json");
        p.http().Route("GET", "servers.json", TestHttp::Reply{200, kList});
    });
    EXPECT_EQ(api().ServerJsonUrl(), "http://127.0.0.1:8080/servers.json");
    ASSERT_TRUE(LoadServers());

    Boot([](TestPlatform& p) {
        p.settings().SetString("ServersUrl", "http://servers.example.com/servers.json");
        p.http().Route("GET", "servers.json", TestHttp::Reply{200, kList});
    });
    EXPECT_FALSE(LoadServers());
    EXPECT_EQ(http().CountTo("servers.json"), 0);
    EXPECT_EQ(h().CountLogged("API MANAGER: refusing the server list address"), 1);
    EXPECT_FALSE(api().IsFirstTryServerCor());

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
        {"ftp://127.0.0.1/servers.json", false},
        {"servers.json", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(APIManager::SecureOrLoopbackUrl(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace nolvi
