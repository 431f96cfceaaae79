/*
 * Runs the login, the check of a stored token and the logout against scripted HTTP replies, then
 * looks at what the session record, the secure store, the gateway and the test panel hold. The
 * fixture boots the app with a server list and an empty gateway reply and gathers the login
 * component's two events in `raised`. A login test routes a reply, starts the call and moves the
 * harness clock forward so the reply arrives; nothing is raised for it before that. The fixture
 * outlives a reboot, so tests that compare `raised` over several cases empty it themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ApiTestBase.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/records/AccountRecords.h"
#include "link/MobileGateway.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/RideManager.h"

namespace nolvi::testing {
namespace {

constexpr const char* kToken = "tok-8f1e2d";
// Digits only, yet User() puts it in quotes, so the reply carries it as a JSON string and the
// secure store is compared with the same text.
constexpr const char* kUuid = "4711";
// The space, the ampersand and the equals sign all have a meaning in a URL-encoded form; the tests
// expect the password field to come back unchanged.
constexpr const char* kPassword = "pa ss&word=1";

// A user object as the server sends it; `extra` is spliced in (or replaces nothing).
std::string User(const std::string& token = kToken, const std::string& extra = "") {
    // user_weight is a JSON number and gear_weight a quoted one, so the reader has to take both:
    // 68.5 + 8.5 gives the totalWeight of 77 checked below. `extra` must begin with a comma, as it
    // lands just before the closing brace. A key it repeats comes second in the object, and the
    // tests count on the later one winning: super_user 0 here followed by 2 in `extra` reads as 2.
    return std::string(R"({"uuid":")") + kUuid + R"(","shortId":12,"token":")" + token +
           R"(","email":"rider@example.com","fname":"Ann","short_name":"A. R","organizer":1,)"
           R"("client_debug":true,"user_weight":68.5,"gear_weight":"8.5","units":1,)"
           R"("country":{"id":75,"code1":"fr","name":"France","hidden":0},)"
           R"("avatar":{"id":3,"name":"Climber"},"partner_urls":{"mobile_home_link":"x"},)"
           R"("products":[{"id":9,"name":"Bike"}],"super_user":0,"ftp":250,"weight":"68")" +
           extra + "}";
}

// What the login component raised, in order.
struct Raised {
    // One failed login can add two entries: a status 400 raises the bare message first and then
    // the message with its field lines.
    std::vector<std::string> errors;
    std::vector<std::string> successes;
};

// `raised` belongs to the fixture and not to the booted app, so a second Boot within one test
// starts with whatever the first one left in it.
class LoginTest : public ApiTestBase {
protected:
    void Boot(const std::function<void(TestPlatform&)>& more = nullptr) {
        ApiTestBase::Boot(
            [&](TestPlatform& p) {
                // All four names lead to the same address. Choosing another stored API name
                // therefore changes where the secrets are kept while the requests still reach the
                // test's routes.
                p.http().Route(
                    "GET", "servers.json",
                    TestHttp::Reply{
                        200, Envelope(200, std::string("[{\"name\":\"public\",\"api\":\"") +
                                               kTestApi + "\"},{\"name\":\"eu-dev-2\",\"api\":\"" +
                                               kTestApi + "\"},{\"name\":\"Dev\",\"api\":\"" +
                                               kTestApi + "\"},{\"name\":\"supertest\",\"api\":\"" +
                                               kTestApi + "\"}]")});
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                // Runs after the default routes, so a route it sets for the same path takes over;
                // the gateway cases below replace the empty gateway reply this way.
                if (more) more(p);
            },
            true);
        // The handlers can only be added once the app is up, because login() goes through
        // LoginManager::instance. What the boot itself might raise is not recorded.
        login().loginError.Add([this](const std::string& t) { raised.errors.push_back(t); });
        login().loginSuccess.Add([this](const std::string& t) { raised.successes.push_back(t); });
    }
    void Reply(const std::string& path, TestHttp::Reply reply) {
        // auth/login is the one path routed as POST; auth/is_auth, the other path passed here, is
        // a GET. The route must be in place before the request it is to answer.
        http().Route(path == "auth/login" ? "POST" : "GET", path, std::move(reply));
    }
    // Logs in and lets the reply arrive.
    void LogIn(const std::string& email = "rider@example.com") {
        // The 0.1 s that follow let the login reply in but stay well short of the 1 s the gateway
        // reply waits, so right after LogIn the gateway still has no address.
        login().Login(email, kPassword);
        h().Advance(0.1);
    }
    // This accessor and the ones after it dereference without a check, so they may be used only
    // after Boot.
    LoginManager& manager() { return *LoginManager::instance; }
    UserLogin& login() { return *manager().userLogin.Get(); }
    MobileGateway& gateway() { return *MobileGateway::instance; }
    TestSecureStore& secrets() { return h().platform().secureStore(); }
    // Looks for the secret as a part of any log line or stored text. The secure store is left out,
    // since the token belongs there. Log lines removed by ClearLogs are no longer covered.
    void ExpectNoSecretAnywhere(const std::string& secret) {
        for (const auto& line : h().logs())
            EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
        // Settings hold values of several types; only the texts can contain the secret, so the
        // others are passed over.
        for (const auto& [key, value] : h().platform().settings().values())
            if (const auto* text = std::get_if<std::string>(&value)) {
                EXPECT_EQ(text->find(secret), std::string::npos) << key;
            }
    }

    Raised raised;
};

// The gateway's address comes from outside: a reply that does not give one is logged and left.
// The socket is the reply's ws_port; tcp_port is not the gateway's websocket.
TEST_F(LoginTest, AGatewayReplyWithoutAnAddressLeavesNoAddress) {
    // The two lines tell apart where a reply fails: kUnreadable when its JSON or a member's type
    // cannot be read, kUnusable when it reads well but gives no address and port to connect to.
    const char* kUnreadable = "Couldn't deserialize server response. Response was: ";
    const char* kUnusable = "MobileGateway: the gateway address in the reply is not usable";
    // A ws_port of "x" never becomes a number and is unreadable, whereas 70000 and 0 are numbers
    // and fail only later as ports, 65535 being the highest. An ip with a space inside is likewise
    // readable text but no address. The 401 case has a good address on purpose: the envelope's
    // status is looked at before the data.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Envelope(200, "null"), kUnusable},
        {Envelope(200, "{}"), kUnusable},
        {Envelope(200, R"({"ws_port":7000})"), kUnusable},
        {Envelope(200, R"({"ip":"10.0.0.5"})"), kUnusable},
        {Envelope(200, R"({"ip":"10.0.0.5","tcp_port":7000})"), kUnusable},
        {Envelope(200, R"({"ip":"10.0.0.5","ws_port":"x"})"), kUnreadable},
        {Envelope(200, R"({"ip":["10.0.0.5"],"ws_port":7000})"), kUnreadable},
        {Envelope(200, R"({"ip":"10.0.0.5","ws_port":70000})"), kUnusable},
        {Envelope(200, R"({"ip":"10.0.0.5","ws_port":0})"), kUnusable},
        {Envelope(200, R"({"ip":"10.0 .0.5","ws_port":7000})"), kUnusable},
        {Envelope(401, R"({"ip":"10.0.0.5","ws_port":7000})"),
         "Got a non-200 status from server when getting gateway info: 401"},
        {R"([1,2])", kUnreadable},
        {"not json", kUnreadable},
    };
    // Each body gets its own boot, so an address or a log line from one case cannot satisfy or
    // spoil the next.
    for (const auto& [body, line] : cases) {
        SCOPED_TRACE(body);
        raised = {};
        Boot([&](TestPlatform& p) {
            p.http().Route("GET", "gateway", TestHttp::Reply{200, body});
        });
        Reply("auth/login", {200, Envelope(200, User())});
        LogIn();
        h().Advance(1.5);  // the reply is read 1 s after it came
        // A useless gateway reply does not undo the login: the success is raised all the same, and
        // only the address, the port and the socket stay empty.
        EXPECT_EQ(raised.successes, std::vector<std::string>{"Logged in !"});
        EXPECT_EQ(gateway().ip, "");
        EXPECT_EQ(gateway().port, 0);
        EXPECT_EQ(h().platform().sockets().LastWebSocket(), nullptr);
        EXPECT_TRUE(h().Logged(line));
    }
}

TEST_F(LoginTest, SuccessOpensTheSessionInOrder) {
    Boot();
    // When the gateway is asked for its address the session record is set, and the pair is
    // not stored yet: the registration starts first.
    bool gatewayAskedBeforeStore = false;
    // A route given as a function runs while the request is served, so it can look at the session
    // and the store at that very moment, which a check after LogIn could not do.
    http().Route("GET", "gateway", [&](const HttpRequest& r) {
        gatewayAskedBeforeStore = manager().loggedInUserInfo && !secrets().Get("token") &&
                                  RecordedRequest{r}.Header("token") == kToken;
        return TestHttp::Reply{
            200, Envelope(200, R"({"ip":"10.0.0.5","tcp_port":7000,"ws_port":7443})")};
    });
    // Runs inside the success event and thus pins the other end of the order: the gateway is
    // asked, then the pair is stored, then the success is raised. A handler of that event may rely
    // on the stored pair.
    login().loginSuccess.Add([&](const std::string&) {
        EXPECT_EQ(secrets().Get("token"), kToken);
        EXPECT_EQ(secrets().Get("uuid"), kUuid);
    });
    // Adds the optional members that User() leaves out and repeats super_user with 2, which has to
    // win over the 0 before it.
    const std::string rest =
        R"(,"lname":"Rider","birthday":"1990-01-02","newsLetter":1,"frontal_area":0.4,)"
        R"("gender":2,"type":1,"height":172,"strava_connect":"https://s.test/c",)"
        R"("strava_disconnect":"https://s.test/d","is_coach":1,"team":1,"min_subscribers":3,)"
        R"("control_min_version":"1.2.0","super_user":2)";
    Reply("auth/login", {200, Envelope(200, User(kToken, rest))});
    LogIn();

    const auto* sent = http().LastTo("auth/login");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->Url(), std::string(kTestApi) + "auth/login");
    EXPECT_EQ(sent->Form("email"), "rider@example.com");
    EXPECT_EQ(sent->Form("password"), kPassword);
    // There is no session yet when this request goes out, so neither the pair nor the client
    // headers may travel with it.
    for (const char* header : {"client-type", "client-version", "uuid", "token", "timezone"})
        EXPECT_FALSE(sent->HasHeader(header)) << header;
    EXPECT_EQ(sent->request.timeoutSeconds, 10) << "a lost reply fails the login";

    EXPECT_EQ(raised.successes, std::vector<std::string>{"Logged in !"});
    EXPECT_TRUE(raised.errors.empty());
    EXPECT_TRUE(gatewayAskedBeforeStore);
    // No socket exists at this point, so the registration waits in the gateway's pending packets,
    // where the test can read it.
    ASSERT_EQ(gateway().PendingPackets().size(), 1u);
    EXPECT_NE(gateway().PendingPackets()[0].find("\"request\":\"gateway_register\""),
              std::string::npos);
    EXPECT_NE(gateway().PendingPackets()[0].find(kToken), std::string::npos);
    // The reply is read 1 s after it came; the websocket is its ws_port.
    EXPECT_EQ(gateway().ip, "");
    // LogIn has already let 0.1 s pass; with these 1.1 s the total is 1.2 s, past the 1 s wait,
    // and the address is now taken over.
    h().Advance(1.1);
    EXPECT_EQ(gateway().ip, "10.0.0.5");
    EXPECT_EQ(gateway().port, 7443);
    ASSERT_NE(h().platform().sockets().LastWebSocket(), nullptr);
    EXPECT_EQ(h().platform().sockets().LastWebSocket()->url(), "ws://10.0.0.5:7443/");
    // Only the login page marks the rider logged in.
    EXPECT_FALSE(manager().isLoggedIn);

    const auto& user = *manager().loggedInUserInfo;
    EXPECT_EQ(user.uuid, kUuid);
    EXPECT_EQ(user.shortId, 12);
    EXPECT_EQ(user.short_name, "A. R");
    // Some members are named differently in the reply: client_debug fills enableVerboseDebugging,
    // and frontal_area fills frontalArea.
    EXPECT_TRUE(user.enableVerboseDebugging);
    EXPECT_FLOAT_EQ(user.totalWeight(), 77.0f);
    EXPECT_EQ(user.units, 1);
    ASSERT_TRUE(user.country && user.avatar && user.partner_urls);
    EXPECT_EQ(user.country->code1, "fr");
    EXPECT_EQ(user.avatar->name, "Climber");
    ASSERT_EQ(user.products.size(), 1u);
    EXPECT_EQ(user.products[0]->name, "Bike");
    EXPECT_EQ(user.token, kToken);
    EXPECT_EQ(user.email, "rider@example.com");
    EXPECT_EQ(user.fname, "Ann");
    EXPECT_EQ(user.lname, "Rider");
    EXPECT_EQ(user.organizer, 1);
    EXPECT_EQ(user.birthday, "1990-01-02");
    EXPECT_EQ(user.newsLetter, 1);
    // 0.4 has no exact binary form, so the comparison allows for float rounding.
    EXPECT_FLOAT_EQ(user.frontalArea, 0.4f);
    EXPECT_EQ(user.gender, 2);
    EXPECT_EQ(user.type, 1);
    EXPECT_EQ(user.height, 172);
    EXPECT_EQ(user.strava_connect, "https://s.test/c");
    EXPECT_EQ(user.strava_disconnect, "https://s.test/d");
    EXPECT_EQ(user.super_user, 2);
    EXPECT_EQ(user.ftp, 250);
    EXPECT_EQ(user.partner_urls->mobile_home_link, "x");
    EXPECT_EQ(user.is_coach, 1);
    EXPECT_EQ(user.team, 1);
    EXPECT_EQ(user.min_subscribers, 3);
    EXPECT_EQ(user.control_min_version, "1.2.0");
    // Defaults where the reply has no key.
    EXPECT_EQ(user.race_params_access_level, -1);
    EXPECT_FALSE(user.hasStravaConnected);

    // The token and the uuid are the whole content of the store; a third entry, such as the
    // password, would fail here.
    EXPECT_EQ(secrets().values().size(), 2u);
    EXPECT_FALSE(h().platform().settings().HasKey("token"));
    ExpectNoSecretAnywhere(kToken);
    ExpectNoSecretAnywhere(kPassword);
}

// An odd value of a member the app only carries opens the session all the same, with a
// warning that names it; a misfit in what the app acts on, or in a list's shape, still refuses
// the reply.
TEST_F(LoginTest, OddCarriedMembersDoNotRefuseALogin) {
    Boot();
    // The numbers come as an empty text and as one with a decimal comma, the dates as all zeros.
    // The avatar and the products appear a second time in the object, so these odd versions
    // replace the ones from User().
    const std::string odd = R"(,"height":"","frontal_area":"0,4","birthday":"0000-00-00 00:00:00",)"
                            R"("avatar":{"id":3,"created_at":"0000-00-00 00:00:00",)"
                            R"("updated_at":"2024-03-09 17:05:00+0000"},)"
                            R"("products":[{"id":9,"created_at":"0000-00-00 00:00:00"}])";
    Reply("auth/login", {200, Envelope(200, User(kToken, odd))});
    LogIn();
    EXPECT_EQ(raised.successes, std::vector<std::string>{"Logged in !"});
    ASSERT_TRUE(manager().loggedInUserInfo);
    const auto& user = *manager().loggedInUserInfo;
    // A number that cannot be read ends up as 0, while birthday is kept as text and so holds the
    // odd value unchanged.
    EXPECT_EQ(user.height, 0);
    EXPECT_FLOAT_EQ(user.frontalArea, 0);
    EXPECT_EQ(user.birthday, "0000-00-00 00:00:00");
    ASSERT_TRUE(user.avatar);
    EXPECT_FALSE(user.avatar->created_at);
    // The +0000 is honoured: midnight of 9 March 2024 UTC is 1709942400, and 17:05 adds 61500
    // seconds, which makes 1710003900.
    EXPECT_EQ(user.avatar->updated_at->unix, 1710003900);
    // The path names the member down to the index in its list. A count of exactly 1 rules out both
    // a silent fallback and a repeated warning.
    for (const char* path : {"data.height", "data.frontal_area", "data.avatar.created_at",
                             "data.products[0].created_at"})
        EXPECT_EQ(h().CountLogged(std::string("Record: ") + path + ": "), 1) << path;

    for (const char* strict : {R"(,"shortId":"twelve")", R"(,"ftp":"fast")",
                               R"(,"products":{"id":9})", R"(,"country":"fr")"}) {
        SCOPED_TRACE(strict);
        raised = {};
        // A refused login leaves an open session alone, so without this the record of the earlier
        // success would still be there and the check for no session would fail.
        manager().loggedInUserInfo.reset();
        // The key comes twice; the reader takes the last, as the server's would.
        Reply("auth/login", {200, Envelope(200, User(kToken, strict))});
        LogIn();
        EXPECT_EQ(raised.errors, std::vector<std::string>{UserLogin::kUnreadableReply});
        EXPECT_FALSE(manager().loggedInUserInfo);
    }
}

TEST_F(LoginTest, MissingWeightKeepsTheRecordDefault) {
    Boot();
    // A user object this short still opens the session. The absent weight leaves the record's own
    // 75, and race_params_access_level shows that a member which is sent does replace its default.
    Reply("auth/login",
          {200, Envelope(200, R"({"uuid":"1","token":"t","race_params_access_level":2})")});
    LogIn();
    ASSERT_TRUE(manager().loggedInUserInfo);
    EXPECT_FLOAT_EQ(manager().loggedInUserInfo->userWeight, 75.0f);
    EXPECT_EQ(manager().loggedInUserInfo->race_params_access_level, 2);
}

TEST_F(LoginTest, TheStoredApiNameChoosesWhereThePairGoes) {
    struct Case {
        std::string apiName;
        std::string tokenKey, uuidKey;
    };
    // The suffix goes by "dev" in lower case within the name: "eu-dev-2" stores under tokendev and
    // uuiddev, while "Dev" keeps the plain keys like "public".
    for (const Case& c : {Case{"public", "token", "uuid"}, Case{"eu-dev-2", "tokendev", "uuiddev"},
                          Case{"Dev", "token", "uuid"}}) {
        SCOPED_TRACE(c.apiName);
        Boot([&](TestPlatform& p) {
            // Set in the boot hook, so the name is already stored when the app starts.
            p.settings().SetString(APIManager::_currentAPINameKey, c.apiName);
        });
        Reply("auth/login", {200, Envelope(200, User())});
        LogIn();
        EXPECT_EQ(secrets().Get(c.tokenKey), kToken);
        EXPECT_EQ(secrets().Get(c.uuidKey), kUuid);
        EXPECT_EQ(secrets().values().size(), 2u);
    }
}

TEST_F(LoginTest, SuperTestFlavourRefusesUsersWithoutRankBeforeTheSession) {
    Boot();
    // User() carries super_user 0, which this app type turns away. The refusal comes before the
    // session record, the gateway request and the store, and it raises neither event: the popup
    // and the log line are its only signs.
    api().CurrentAppType = APIManager::AppType::SuperTest;
    Reply("auth/login", {200, Envelope(200, User())});
    LogIn();
    EXPECT_FALSE(manager().loggedInUserInfo);
    EXPECT_TRUE(gateway().PendingPackets().empty());
    EXPECT_EQ(http().CountTo("gateway"), 0);
    EXPECT_TRUE(secrets().values().empty());
    EXPECT_TRUE(raised.successes.empty());
    EXPECT_TRUE(raised.errors.empty());
    EXPECT_TRUE(h().Logged("Super user rank is 0! Not ok!"));
    EXPECT_EQ(Popup(), kServerErrorText);

    // The repeated super_user of 2 passes the rank check, and the pair then goes under the
    // _superTest keys.
    Reply("auth/login", {200, Envelope(200, User(kToken, R"(,"super_user":2)"))});
    LogIn();
    ASSERT_TRUE(manager().loggedInUserInfo);
    EXPECT_EQ(secrets().Get("token_superTest"), kToken);
    EXPECT_EQ(secrets().Get("uuid_superTest"), kUuid);
    EXPECT_EQ(raised.successes.size(), 1u);
}

TEST_F(LoginTest, FailuresRaiseTheErrorTextsByStatus) {
    struct Case {
        const char* what;
        TestHttp::Reply reply;
        std::vector<std::string> raised;
    };
    const std::string body400 = R"({"status":400,"message":"Invalid","error_messages":)"
                                R"({"email":["Bad e-mail."],"password":["Too short."]}})";
    // The status inside the body picks the text, as most replies here are HTTP 200. A 400 raises
    // the message and then the message with a line for each field that has errors; other bad
    // statuses raise "Error 503" and then the same with the message on a second line, even an
    // empty one. A 401 raises one text, the server's message or kRefused without one.
    const Case cases[] = {
        {"field errors",
         {200, body400},
         {"Invalid", "Invalid\nE-mail: Bad e-mail. \nPassword: Too short. "}},
        {"only a password error",
         {200, R"({"status":400,"message":"Invalid","error_messages":{"password":["x"]}})"},
         {"Invalid", "Invalid\nPassword: x "}},
        {"other status, empty message",
         {200, R"({"status":500,"message":""})"},
         {"Error 500", "Error 500\n"}},
        {"other status", {200, Envelope(503, "null")}, {"Error 503", "Error 503\nm"}},
        {"wrong password",
         {200, R"({"status":401,"message":"Wrong password","data":null})"},
         {"Wrong password"}},
        {"401 without a message",
         {200, R"({"status":401,"error_messages":"x"})"},
         {UserLogin::kRefused}},
        {"good status without a user", {200, Envelope(200, "null")}, {UserLogin::kNoUser}},
        {"unreadable body",
         {200, R"({"status":200,"data":{"uuid":)"},
         {UserLogin::kUnreadableReply}},
        {"not JSON", {200, "<html>down</html>"}, {UserLogin::kUnreadableReply}},
        {"HTTP error status", {502, "Bad gateway"}, {"HTTP status 502"}},
        {"transport failure", TestHttp::Reply::Error("Connection refused"), {"Connection refused"}},
    };
    Boot();
    // All cases share one boot. That works because none of them may leave a session or a secret
    // behind, which the checks at the end of each round confirm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raised = {};
        Reply("auth/login", c.reply);
        LogIn();
        EXPECT_EQ(raised.errors, c.raised);
        EXPECT_TRUE(raised.successes.empty());
        EXPECT_FALSE(manager().loggedInUserInfo);
        EXPECT_TRUE(secrets().values().empty());
        // errorMsg keeps the last text raised, so for a 400 it is the long one with the field
        // lines.
        EXPECT_EQ(login().errorMsg, c.raised.back());
    }
}

TEST_F(LoginTest, AFailureLeavesAnOpenSessionAsItWas) {
    Boot();
    Reply("auth/login", {200, Envelope(200, User())});
    LogIn();
    // Taken between a good login and a refused one; equality afterwards means the 401 neither
    // cleared nor replaced the session record.
    const auto before = manager().loggedInUserInfo;
    Reply("auth/login", {200, R"({"status":401,"message":"No"})"});
    LogIn();
    EXPECT_EQ(manager().loggedInUserInfo, before);
    EXPECT_EQ(raised.errors, std::vector<std::string>{"No"});
}

TEST_F(LoginTest, StoredLoginIsRestoredThroughTheTokenCheck) {
    Boot([](TestPlatform& p) {
        p.secureStore().Set("token", "old-token");
        p.secureStore().Set("uuid", kUuid);
    });
    // The check answers with a whole user object whose token differs from the stored one, so the
    // test can tell which of the two the session and the store end up with.
    Reply("auth/is_auth", {200, Envelope(200, User("new-token"))});
    login().Auth(*secrets().Get("uuid"), *secrets().Get("token"));
    h().Advance(0.1);

    const auto* sent = http().LastTo("auth/is_auth");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->Method(), "GET");
    EXPECT_EQ(sent->Url(), std::string(kTestApi) + "auth/is_auth");
    EXPECT_EQ(sent->Header("uuid"), kUuid);
    // The old pair travels in the headers, and the form stays empty.
    EXPECT_EQ(sent->Header("token"), "old-token");
    EXPECT_FALSE(sent->HasHeader("client-type"));
    EXPECT_TRUE(sent->request.form.empty());
    EXPECT_EQ(raised.successes, std::vector<std::string>{"Logged in !"});
    ASSERT_TRUE(manager().loggedInUserInfo);
    EXPECT_EQ(manager().loggedInUserInfo->token, "new-token");
    EXPECT_EQ(secrets().Get("token"), "new-token");
    ExpectNoSecretAnywhere("old-token");
    ExpectNoSecretAnywhere("new-token");
}

TEST_F(LoginTest, LogoutEndsTheSessionInOrderAndKeepsTheStoredKeys) {
    Boot();
    Reply("auth/login", {200, Envelope(200, User())});
    LogIn();
    // A login by itself does not set isLoggedIn, so the test sets it here in order to see the
    // logout clear it.
    manager().SetLoggedIn();
    // Raised by hand, like the rider list below, so that the checks after the logout start from
    // values it really has to change.
    gateway().isLoading = true;
    ASSERT_NE(RideManager::instance, nullptr);
    RideManager::instance->riderList.emplace(1);
    h().ClearLogs();

    manager().OnDisConnectButtonClick();
    EXPECT_FALSE(RideManager::instance->riderList);
    EXPECT_FALSE(manager().loggedInUserInfo);
    EXPECT_FALSE(manager().isLoggedIn);
    EXPECT_FALSE(gateway().isLoading);
    EXPECT_FALSE(gateway().onInit);
    EXPECT_FALSE(gateway().IsConnected());
    // The first packet is the registration left from the login, the second the unregister. It
    // still holds the token although the session record is gone by now, so it has to be built
    // before the record is dropped.
    ASSERT_EQ(gateway().PendingPackets().size(), 2u);
    const std::string unregister = gateway().PendingPackets()[1];
    EXPECT_NE(unregister.find("\"request\":\"gateway_unregister\""), std::string::npos);
    EXPECT_NE(unregister.find(kToken), std::string::npos);
    EXPECT_NE(unregister.find("\"controlID\":\"" + h().platform().device().UniqueId() + "\""),
              std::string::npos);
    EXPECT_EQ(secrets().Get("token"), kToken);

    // The search is case-sensitive: "isconnect" catches both Disconnect and disconnecting, and
    // "gategway" is spelled the way the app logs it, which a search for "gateway" would miss.
    std::vector<std::string> lines;
    for (const auto& l : h().logs())
        if (l.message.find("isconnect") != std::string::npos ||
            l.message.find("gateway") != std::string::npos ||
            l.message.find("gategway") != std::string::npos ||
            l.message.find("MobileGateway") != std::string::npos)
            lines.push_back(l.message);
    // No socket was opened yet, so no close completes. The sensor registry's reset closes the
    // road links between the two gateway disconnects.
    const std::vector<std::string> expected = {"Clicked Disconnect Button",
                                               "MobileGateway:SendUnRegister",
                                               "MobileGateway:Disconnect",
                                               "disconnecting UDP",
                                               "MobileTCP:Disconnect",
                                               "MobileGateway:Disconnect",
                                               "stop gategway",
                                               "MobileGateway:Disconnect"};
    EXPECT_EQ(lines, expected);

    // Nobody logged in: no unregister, the gateway still stops.
    h().ClearLogs();
    manager().OnDisConnectButtonClick();
    EXPECT_EQ(gateway().PendingPackets().size(), 2u);
    EXPECT_FALSE(h().Logged("SendUnRegister"));
    EXPECT_TRUE(h().Logged("stop gategway"));
}

TEST_F(LoginTest, TestPanelLogsInWithItsFieldsAndReportsOnItsLabel) {
    Boot([](TestPlatform& p) {
        p.settings().SetString("login", "stored@example.com");
        p.settings().SetInt("autoconnect", 1);
    });
    EXPECT_EQ(manager().loginInputField->GetText(), "stored@example.com");
    EXPECT_FALSE(h().IsShown("MobileAPP/TestPanel/StartPanel"));
    EXPECT_FALSE(h().IsShown("MobileAPP/TestPanel/MainView"));
    // Not in the test app: statuses are not shown.
    Reply("auth/login", {200, R"({"status":401,"message":"No"})"});
    LogIn();
    EXPECT_EQ(manager().statusLabel->text, "");

    Reply("auth/login", {200, Envelope(200, User())});
    manager().passwordInputField->SetText(kPassword);
    manager().OnStartPanelClick();  // "autoconnect" is set: it connects by itself
    // The main view was hidden after the boot; the click on the start panel is what brings it up.
    EXPECT_TRUE(h().IsShown("MobileAPP/TestPanel/MainView"));
    EXPECT_TRUE(manager().autoConnectToggle->IsOn());
    EXPECT_EQ(manager().statusLabel->text, "connecting...");
    h().Advance(0.1);
    EXPECT_EQ(http().LastTo("auth/login")->Form("email"), "stored@example.com");
    EXPECT_EQ(http().LastTo("auth/login")->Form("password"), kPassword);
    EXPECT_EQ(manager().statusLabel->text, "Logged in !");
    // Unlike a bare call of Login, a connect from the panel also marks the rider logged in.
    EXPECT_TRUE(manager().isLoggedIn);
    EXPECT_EQ(h().platform().settings().GetString("login"), "stored@example.com");

    manager().autoConnectToggle->SetIsOn(false);
    // The default of -1 tells a stored 0 from a key that is missing.
    EXPECT_EQ(h().platform().settings().GetInt("autoconnect", -1), 0);
    manager().OnDisConnectButtonClick();
    EXPECT_EQ(manager().statusLabel->text, "disconnected");

    // The panel lies over the pages: a real tap reaches its connect button. A connect starts
    // from no ride and keeps the e-mail typed.
    RideManager::instance->riderList.emplace(1);
    manager().loginInputField->SetText("panel@example.com");
    h().Press("MobileAPP/TestPanel/MainView/ConnectButton");
    EXPECT_FALSE(RideManager::instance->riderList);
    h().Advance(0.1);
    // The three are the direct LogIn that was refused, the automatic connect and this tap.
    EXPECT_EQ(http().CountTo("auth/login"), 3);
    EXPECT_EQ(http().LastTo("auth/login")->Form("email"), "panel@example.com");
    EXPECT_EQ(h().platform().settings().GetString("login"), "panel@example.com");
    EXPECT_TRUE(manager().loggedInUserInfo);
}

TEST_F(LoginTest, TutorialScreensShowOneAtATime) {
    Boot();
    // The list holds weak references, hence the lock before each use. An index shows that one
    // screen and its container; -1 hides them all.
    auto& screens = manager().TutorialScreens;
    ASSERT_GE(screens.size(), 2u);
    // Fetched while the list still has entries, because the container is reached through a screen
    // and the test looks at it once more after clearing the list.
    Node* container = screens[0].lock()->Parent();
    manager().ShowTutorialScreen(1);
    EXPECT_TRUE(container->ActiveSelf());
    EXPECT_FALSE(screens[0].lock()->ActiveSelf());
    EXPECT_TRUE(screens[1].lock()->ActiveSelf());
    manager().ShowTutorialScreen(-1);
    EXPECT_FALSE(container->ActiveSelf());
    for (const auto& s : screens) EXPECT_FALSE(s.lock()->ActiveSelf());
    manager().ShowTutorialScreen(0);
    EXPECT_TRUE(container->ActiveSelf());
    EXPECT_TRUE(screens[0].lock()->ActiveSelf());
    // A layout without screens: nothing to show or hide, and no container to look for.
    screens.clear();
    manager().ShowTutorialScreen(-1);
    EXPECT_TRUE(container->ActiveSelf());
}

}  // namespace
}  // namespace nolvi::testing
