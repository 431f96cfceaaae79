/*
 * Checks what a request looks like when it leaves the client: URL, method, form and, above all,
 * headers. Send starts a call and returns the recorded request, which the tests compare with the
 * expected text. Session headers depend on the logged-in user, the target address and the clock,
 * and are worked out anew for each attempt. The server list must be loaded first, because only
 * then does a call go out at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi {
namespace {

using testing::AppHarness;
using testing::Envelope;
using testing::RouteServers;
using testing::TestHttp;
using testing::TestPlatform;
using Status = std::shared_ptr<APIDef::ServerStatus>;

// The API that the client chooses in these tests; relative paths are completed with it.
constexpr const char* kApi = testing::kTestApi;
// One moment in northern winter and one in summer, so the same zone gives two different offsets.
constexpr std::int64_t kJanuary = 1768478400000;  // 2026-01-15T12:00:00Z
constexpr std::int64_t kJuly = 1784116800000;     // 2026-07-15T12:00:00Z

// The "*" routes answer every path without a route of its own. Null data is a success, so a call
// ends after one request and no resend disturbs the counts.
void RouteApiServers(TestPlatform& p) {
    RouteServers(p);
    p.http().Route("GET", "*", TestHttp::Reply{200, Envelope(200, "null")});
    p.http().Route("POST", "*", TestHttp::Reply{200, Envelope(200, "null")});
}

// Keeps the order of the headers, so one string comparison checks names, values, order and the
// absence of extra headers.
std::string Joined(const HeaderList& headers) {
    std::string out;
    for (const auto& [name, value] : headers) out += name + "=" + value + ";";
    return out;
}

class ApiHeadersTest : public ::testing::Test {
protected:
    ApiHeadersTest() {
        // An expectation and not an assertion, because the assertion macros return from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(h.RunUntil([&] { return api().Servers() != nullptr; }, 1.0));
        // Set after the start; the client-version header still shows it, so the value is read when
        // a request is built.
        h.platform().device().appVersion = "2.4.1";
    }
    APIManager& api() { return *APIManager::instance; }

    // Puts the user in place directly, without a login request that would add to the recorded
    // ones.
    void LogIn() {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->uuid = "rider-7";
        user->token = "tok-7";
        LoginManager::instance->loggedInUserInfo = user;
    }

    // The request that Call sent for param.
    HttpRequest Send(const std::string& param, std::optional<FormFields> form = std::nullopt) {
        // The number of earlier requests is also the index at which the new one will be recorded.
        const auto before = h.platform().http().Requests().size();
        api().Call<Status>(param, std::move(form), nullptr);
        const auto& all = h.platform().http().Requests();
        // Checked before time moves on: the request must already have gone out inside Call.
        EXPECT_EQ(all.size(), before + 1);
        // Lets the reply arrive, so the call is finished, or waiting for its resend, when Send
        // returns.
        h.Advance(0.05);
        // If nothing was sent, an empty request is returned and the caller's checks fail, instead
        // of an index past the end.
        return all.size() > before ? all[before].request : HttpRequest{};
    }

    AppHarness h{RouteApiServers};
};

// uuid, token and timezone go out only if a user is logged in and the address has the scheme, host
// and port of the chosen API. The two client headers go everywhere.
TEST_F(ApiHeadersTest, SessionHeadersGoOnlyToTheChosenApi) {
    const std::string client = "client-type=0;client-version=2.4.1;";
    // The session headers come before the client ones. The timezone is 0 because this test leaves
    // the clock's offset alone.
    const std::string session = "uuid=rider-7;token=tok-7;timezone=0;";
    struct Case {
        const char* name;
        bool loggedIn;
        std::string param;
        std::string url;  // what went out
        std::string headers;
    };
    // The host is compared without regard to case or a trailing dot, and port 443 equals the https
    // default. A user name before the host rules the session out, even on the API's own host. Text
    // after the path, such as an encoded http in a query, does not make a parameter a full URL.
    const std::vector<Case> cases = {
        {"logged out", false, "roads/started", std::string(kApi) + "roads/started", client},
        {"logged in", true, "roads/started", std::string(kApi) + "roads/started", session + client},
        {"full URL of the API", true, std::string(kApi) + "user", std::string(kApi) + "user",
         session + client},
        {"same origin, other case and port written out", true, "HTTPS://API.nolvi.test:443/user",
         "HTTPS://API.nolvi.test:443/user", session + client},
        {"other host", true, "https://cdn.other.test/a.json", "https://cdn.other.test/a.json",
         client},
        {"host with the API's name as prefix", true, "https://api.nolvi.test.evil.test/x",
         "https://api.nolvi.test.evil.test/x", client},
        {"API host after a user name", true, "https://api.nolvi.test@evil.test/x",
         "https://api.nolvi.test@evil.test/x", client},
        {"user-info on the API host", true, "https://rider@api.nolvi.test/user",
         "https://rider@api.nolvi.test/user", client},
        {"encoded slash before a user name", true, "https://api.nolvi.test%2F@evil.test/x",
         "https://api.nolvi.test%2F@evil.test/x", client},
        {"API host in the fragment", true, "https://evil.test#@api.nolvi.test/x",
         "https://evil.test#@api.nolvi.test/x", client},
        {"the API host with its trailing dot", true, "https://api.nolvi.test./user",
         "https://api.nolvi.test./user", session + client},
        {"plain http to the API host", true, "http://api.nolvi.test/user",
         "http://api.nolvi.test/user", client},
        {"other port", true, "https://api.nolvi.test:8443/user", "https://api.nolvi.test:8443/user",
         client},
        // Text that merely holds "http" stays a path of the API.
        {"search text", true, "users/search?name=http%3A%2F%2Fx",
         std::string(kApi) + "users/search?name=http%3A%2F%2Fx", session + client},
        {"e-mail", true, "user/find?email=ann%40http.example",
         std::string(kApi) + "user/find?email=ann%40http.example", session + client},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts logged out, whatever the row before it did.
        LoginManager::instance->loggedInUserInfo.reset();
        if (c.loggedIn) LogIn();
        HttpRequest r = Send(c.param);
        // The address is sent as it was written, upper case and port included; normalising serves
        // only the comparison.
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(Joined(r.headers), c.headers);
        EXPECT_EQ(r.timeoutSeconds, 0) << "the frame-time limit is the only one";
        EXPECT_EQ(r.maxReplyBytes, HttpRequest::kDefaultMaxReplyBytes);
    }
}

// The offset is cut towards zero and not rounded: 5 h 30 min is 19800 s and gives 5, -12600 s
// gives -3, and -1800 s gives a plain 0 without a minus sign.
TEST_F(ApiHeadersTest, TimezoneIsTheWholeHoursOfTheCurrentOffset) {
    LogIn();
    auto& clock = h.platform().clock();
    struct Case {
        const char* name;
        const char* zone;  // nullptr: fixed offset
        // Seconds east of UTC, used only when zone is null.
        int offset;
        std::int64_t utcMillis;
        const char* header;
    };
    const std::vector<Case> cases = {
        {"UTC+05:30", nullptr, 5 * 3600 + 1800, kJanuary, "5"},
        {"UTC-03:30", nullptr, -(3 * 3600 + 1800), kJanuary, "-3"},
        {"UTC+05:45", nullptr, 5 * 3600 + 2700, kJanuary, "5"},
        {"UTC+00:00", nullptr, 0, kJanuary, "0"},
        {"UTC-00:30", nullptr, -1800, kJanuary, "0"},
        {"Berlin in winter", "Europe/Berlin", 0, kJanuary, "1"},
        {"Berlin in summer", "Europe/Berlin", 0, kJuly, "2"},
        {"St. John's in winter (-03:30)", "America/St_Johns", 0, kJanuary, "-3"},
        {"St. John's in summer (-02:30)", "America/St_Johns", 0, kJuly, "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The moment matters for named zones, where it decides between winter and summer time.
        clock.SetUtcMillis(c.utcMillis);
        if (c.zone)
            ASSERT_TRUE(clock.SetTimeZone(c.zone));
        else
            clock.SetFixedOffset(c.offset);
        HttpRequest r = Send("roads/started");
        // The timezone follows uuid and token, so it is the third header; the assertion keeps the
        // index valid.
        ASSERT_GE(r.headers.size(), 3u);
        EXPECT_EQ(r.headers[2].first, "timezone");
        EXPECT_EQ(r.headers[2].second, c.header);
    }

    // Each request reads the offset of its own moment: a call on each side of a DST change.
    ASSERT_TRUE(clock.SetTimeZone("Europe/Berlin"));
    clock.SetUtcMillis(1774745940000);  // 2026-03-29T00:59:00Z, one minute before CEST
    EXPECT_EQ(Send("roads/started").headers[2].second, "1");
    // Two minutes on it is 00:01 past the change at 01:00 UTC, so the next request must report 2
    // instead of 1.
    clock.AdvanceSeconds(120);
    EXPECT_EQ(Send("roads/started").headers[2].second, "2");
}

// Headers are built for every attempt and not kept from the first one, so a user who logs out
// during the wait is no longer named in the resend.
TEST_F(ApiHeadersTest, AResendCarriesTheSessionOfItsOwnMoment) {
    LogIn();
    int attempts = 0;
    // A route may be a function that runs for each request; this one fails the first attempt and
    // answers the later ones. It takes precedence over the "*" route.
    h.platform().http().Route("GET", "roads/started", [&](const HttpRequest&) {
        return ++attempts == 1 ? TestHttp::Reply{500, ""}
                               : TestHttp::Reply{200, Envelope(200, "null")};
    });
    // Send also lets the 500 arrive, so the call is waiting to resend when the user is removed.
    Send("roads/started");
    LoginManager::instance->loggedInUserInfo.reset();  // logged out while waiting
    // Three seconds cover the resend interval of about two.
    ASSERT_TRUE(h.RunUntil([&] { return attempts == 2; }, 3.0));
    auto sent = h.platform().http().RequestsTo("roads/started");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].HasHeader("token"));
    EXPECT_EQ(Joined(sent[1].request.headers), "client-type=0;client-version=2.4.1;");
}

TEST_F(ApiHeadersTest, AFormMakesAPostInItsOrder) {
    // The fields are recorded as given, with & and = unescaped and in the caller's order.
    HttpRequest post = Send("support", FormFields{{"subject", "Hi & bye"}, {"body", "x=1"}});
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.form, (FormFields{{"subject", "Hi & bye"}, {"body", "x=1"}}));

    // A form without fields is still a form: it makes a POST, while leaving the argument out makes
    // a GET.
    HttpRequest empty = Send("support", FormFields{});
    EXPECT_EQ(empty.method, "POST");
    EXPECT_TRUE(empty.form.empty());
}

}  // namespace
}  // namespace nolvi
