/*
 * Drives the static operations of RiderPrefs against scripted HTTP replies and checks both sides
 * of each call: the request that went out and the callback that came back. A typical test logs in,
 * clears the recorded requests, routes a reply, starts an operation with an Outcome's callbacks,
 * lets frame time run through Settle and then reads the request with Sent. The login state, the
 * recorded requests and the routes live in the shared test app, so the order matters: a route must
 * stand before the operation that uses it, and old requests must be cleared before the next count.
 * The later tests cover the states in which no request may leave: logged out, preferences object
 * destroyed, and no API address.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ApiTestBase.h"
#include "backend/LoginManager.h"
#include "backend/RiderPrefs.h"
#include "backend/UserLogin.h"

namespace nolvi::testing {
namespace {

// The login reply hands out this token and uuid, and Sent expects exactly the same pair back as
// request headers.
constexpr const char* kToken = "tok-77aa";
constexpr const char* kUuid = "4242";
constexpr const char* kBase = "https://api.nolvi.test/app-config";

// What one operation reported: each callback's count, the value and the error text.
template <class T>
struct Outcome {
    // Counters rather than flags, so that a callback that fires twice is seen as 2 and not taken
    // for a single report.
    int successes = 0;
    int errors = 0;
    // Stays at its empty value when only an error arrives, which is how a test can tell an error
    // from a delivered default: 0 in place of the 7 that was passed in.
    T value{};
    std::string error;
    // The three callbacks capture this, so the Outcome must stay in place and outlive the request.
    // A copy or a move would leave the callbacks writing to the old object.
    RiderPrefs::Got<T> Success() {
        return [this](T v) {
            ++successes;
            value = std::move(v);
        };
    }
    // For operations that report success without a value. T plays no part then, and the tests
    // simply use Outcome<int>.
    RiderPrefs::Done Done() {
        return [this] { ++successes; };
    }
    RiderPrefs::Error Error() {
        return [this](const std::string& text) {
            ++errors;
            error = text;
        };
    }
    int Calls() const { return successes + errors; }
};

// Fixture with a reachable API. It boots logged out; tests that need a session call LogIn
// themselves, which leaves the logged-out state open to test.
class RiderPrefsTest : public ApiTestBase {
protected:
    void SetUp() override {
        // The routes are set inside Boot's callback, so that the requests made while the app
        // starts find their answers.
        Boot(
            [](TestPlatform& p) {
                RouteServers(p);
                p.http().Route("GET", "server/status",
                               TestHttp::Reply{200, Envelope(200, R"({"status":1})")});
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
            },
            true);
    }
    void LogIn() {
        // The reply must be routed before Login is called. Its uuid and token are the constants
        // above, put into the JSON by hand.
        http().Route("POST", "auth/login",
                     TestHttp::Reply{200, Envelope(200, std::string(R"({"uuid":")") + kUuid +
                                                            R"(","token":")" + kToken + "\"}")});
        LoginManager::instance->userLogin->Login("rider@example.com", "pw");
        // Login finishes over later frames, so the helper waits up to one second for the user info
        // to appear; the preferences operations fail without it.
        ASSERT_TRUE(
            h().RunUntil([] { return LoginManager::instance->loggedInUserInfo != nullptr; }, 1.0));
        // Drops the traffic of startup and login, so that a test's later look at the recorded
        // requests starts from nothing.
        http().ClearRequests();
    }
    // Sets the reply for one method and path. Tests call it again inside their loops to change the
    // answer from case to case.
    void Answer(const std::string& method, const std::string& path, TestHttp::Reply reply) {
        http().Route(method, path, std::move(reply));
    }
    // The one request to the preferences, checked for the session headers alone.
    RecordedRequest Sent() {
        // The trailing star takes in app-config/list as well as app-config, so a stray request to
        // either path breaks the count of one. Callers that run several operations must clear the
        // requests between them.
        const auto sent = http().RequestsTo("app-config*");
        EXPECT_EQ(sent.size(), 1u);
        // An empty record stands in when nothing was sent, so the test reports failed comparisons
        // instead of reading the back of an empty vector.
        RecordedRequest last = sent.empty() ? RecordedRequest{} : sent.back();
        // Compares the whole header list, so an additional header fails the check just as a
        // missing one does.
        EXPECT_EQ(last.request.headers, (HeaderList{{"uuid", kUuid}, {"token", kToken}}));
        EXPECT_TRUE(last.request.form.empty()) << "the value travels in the query";
        return last;
    }
    // Runs until a callback came, then a little longer, so that a second one would show.
    template <class T>
    void Settle(const Outcome<T>& out) {
        // Returns after two seconds even if no callback came. It does not fail by itself; the
        // caller's checks on the counts do that.
        h().RunUntil([&] { return out.Calls() > 0; }, 2.0);
        h().Advance(0.2);
    }
};

// A single GET: the envelope's data when it says 200 (the type's empty value when the record
// has no value), the caller's default for any other envelope; an HTTP error, a transport error
// or a body that is no reply record is an error, never the default.
TEST_F(RiderPrefsTest, GetReadsTheEnvelopeAndFailsOnHttpErrors) {
    LogIn();
    // successes is 1 or 0, and the expected error count is 1 minus it, so each case demands
    // exactly one callback.
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        int successes;
        int value;
        const char* error;
    };
    // The default passed below is 7, which separates the outcomes: 3 is the stored value, 7 the
    // default, and 0 either the empty int of a record without value or an untouched Outcome after
    // an error. The 500 envelope carries a 3 that must be ignored in favour of 7. The error "m" is
    // the message inside the envelope; a body without a record yields the HTTP status text
    // instead.
    const Case cases[] = {
        {"stored", {200, Envelope(200, R"({"key":"applaunch","type":"int","value":3})")}, 1, 3, ""},
        {"404 in the envelope", {200, Envelope(404, "null")}, 1, 7, ""},
        {"500 in the envelope", {200, Envelope(500, R"({"value":3})")}, 1, 7, ""},
        {"200 without data", {200, Envelope(200, "null")}, 1, 7, ""},
        {"200 without value",
         {200, Envelope(200, R"({"key":"applaunch","type":"int"})")},
         1,
         0,
         ""},
        {"HTTP 404", {404, Envelope(404, "null")}, 0, 0, "m"},
        {"HTTP 500 without a record", {500, "oops"}, 0, 0, "HTTP status 500"},
        {"transport", TestHttp::Reply::Error("connection refused"), 0, 0, "connection refused"},
        {"not JSON", {200, "<p>nope"}, 0, 0, "unreadable reply"},
        {"empty", {200, ""}, 0, 0, "unreadable reply"},
        {"value of another type",
         {200, Envelope(200, R"({"value":"three"})")},
         0,
         0,
         "unreadable reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http().ClearRequests();
        Answer("GET", "app-config", c.reply);
        Outcome<int> out;
        RiderPrefs::GetInt("applaunch", 7, out.Success(), out.Error());
        // Even a reply that is ready at once must arrive in a later frame, so callers can rely on
        // GetInt returning before their callback runs.
        EXPECT_EQ(out.Calls(), 0) << "never inside the call";
        Settle(out);
        EXPECT_EQ(out.successes, c.successes);
        EXPECT_EQ(out.errors, 1 - c.successes);
        EXPECT_EQ(out.value, c.value);
        EXPECT_EQ(out.error, c.error);
        const RecordedRequest& sent = Sent();
        EXPECT_EQ(sent.Method(), "GET");
        EXPECT_EQ(sent.Url(), std::string(kBase) + "?key=applaunch&type=int");
    }
    // The callback gets only the short text "unreadable reply"; the method, the path with its
    // query and the reason go to the log.
    EXPECT_TRUE(h().Logged(
        "RiderPrefs: unreadable reply to GET app-config?key=applaunch&type=int: not a reply "
        "record"));
}

// Every type reads its own empty value from a record without value, and sends its type name.
TEST_F(RiderPrefsTest, EachTypeSendsItsNameAndReadsItsEmptyValue) {
    LogIn();
    // The type in the reply matches neither request below, yet both reads succeed: the empty value
    // follows from the operation called, not from the type the server names.
    Answer("GET", "app-config", {200, Envelope(200, R"({"key":"k","type":"x"})")});
    Outcome<bool> flag;
    // The default is true so that it differs from the empty value false. The Outcome also starts
    // at false, so the success count is what proves that the callback ran.
    RiderPrefs::GetBool("k", true, flag.Success(), flag.Error());
    Settle(flag);
    EXPECT_EQ(flag.successes, 1);
    EXPECT_FALSE(flag.value);
    EXPECT_EQ(Sent().Query("type"), "bool");

    http().ClearRequests();
    Outcome<std::string> text;
    RiderPrefs::GetString("k", "dflt", text.Success(), text.Error());
    Settle(text);
    EXPECT_EQ(text.successes, 1);
    EXPECT_EQ(text.value, "");
    EXPECT_EQ(Sent().Query("type"), "string");

    http().ClearRequests();
    Answer("GET", "app-config", {200, Envelope(200, R"({"key":"k","type":"float","value":2.5})")});
    Outcome<float> number;
    // A key with a space and an ampersand: unencoded, the ampersand would end the key early and
    // start another parameter. It must travel as a%20b%26c.
    RiderPrefs::GetFloat("a b&c", 1.0f, number.Success(), number.Error());
    Settle(number);
    EXPECT_FLOAT_EQ(number.value, 2.5f);
    EXPECT_EQ(Sent().Url(), std::string(kBase) + "?key=a%20b%26c&type=float");

    // A caller that wants no value hears nothing, and nothing breaks.
    http().ClearRequests();
    Answer("GET", "app-config/list", {200, Envelope(200, "[]")});
    Outcome<float> quiet;
    RiderPrefs::GetFloat("k", 1.0f, nullptr, quiet.Error());
    // The element type is spelled out because it cannot be deduced from a braced list.
    RiderPrefs::GetListOfValues<float>({{"k", "float", 1.0f}}, nullptr, quiet.Error());
    h().Advance(0.5);
    EXPECT_EQ(quiet.Calls(), 0);
    // Both requests still go out: leaving out the success callback drops the report, not the
    // request.
    EXPECT_EQ(http().RequestsTo("app-config*").size(), 2u);
    EXPECT_FALSE(h().Logged("Routine ")) << "no routine failed";
}

// A POST carries the value's text in the query after key and type; 200 and 201 are successes,
// any other envelope an error with its message.
TEST_F(RiderPrefsTest, SetSendsTheValueTextAndTakes200And201) {
    LogIn();
    struct Case {
        // Wraps each setter with its key and value, so that setters of different value types fit
        // in one table.
        std::function<void(RiderPrefs::Done, RiderPrefs::Error)> set;
        const char* query;
        int envelope;
        bool ok;
    };
    // The query shows how each type is written: bools as True and False with a capital, -12 with
    // its sign, 72.5 without padding zeros, and the string as percent-encoded UTF-8, where ü
    // becomes the two bytes %C3%BC and the slash %2F.
    const Case cases[] = {
        {[](auto d, auto e) { RiderPrefs::SetInt("applaunch", 4, d, e); },
         "key=applaunch&type=int&value=4", 201, true},
        {[](auto d, auto e) { RiderPrefs::SetInt("n", -12, d, e); }, "key=n&type=int&value=-12",
         200, true},
        {[](auto d, auto e) { RiderPrefs::SetBool("Dicovery1Completed", true, d, e); },
         "key=Dicovery1Completed&type=bool&value=True", 201, true},
        {[](auto d, auto e) { RiderPrefs::SetBool("b", false, d, e); },
         "key=b&type=bool&value=False", 200, true},
        {[](auto d, auto e) { RiderPrefs::SetString("s", "a b/ü", d, e); },
         "key=s&type=string&value=a%20b%2F%C3%BC", 201, true},
        {[](auto d, auto e) { RiderPrefs::SetFloat("f", 72.5f, d, e); },
         "key=f&type=float&value=72.5", 201, true},
        {[](auto d, auto e) { RiderPrefs::SetInt("n", 1, d, e); }, "key=n&type=int&value=1", 422,
         false},
        {[](auto d, auto e) { RiderPrefs::SetInt("n", 1, d, e); }, "key=n&type=int&value=1", 404,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        http().ClearRequests();
        // The HTTP status is 200 in every case, so only the status inside the envelope decides
        // between success and error. With 422 the caller gets the error "m" although the transport
        // succeeded.
        Answer("POST", "app-config", {200, Envelope(c.envelope, "null")});
        Outcome<int> out;
        c.set(out.Done(), out.Error());
        Settle(out);
        EXPECT_EQ(out.successes, c.ok ? 1 : 0);
        EXPECT_EQ(out.errors, c.ok ? 0 : 1);
        EXPECT_EQ(out.error, c.ok ? "" : "m");
        const RecordedRequest& sent = Sent();
        EXPECT_EQ(sent.Method(), "POST");
        EXPECT_EQ(sent.Url(), std::string(kBase) + "?" + c.query);
    }
    http().ClearRequests();
    // JSON cut off in the middle. The HTTP status is a plain 200, but without a readable envelope
    // the write must not count as done.
    Answer("POST", "app-config", {200, "{\"status\":"});
    Outcome<int> broken;
    RiderPrefs::SetInt("n", 1, broken.Done(), broken.Error());
    Settle(broken);
    EXPECT_EQ(broken.errors, 1);
    EXPECT_EQ(broken.error, "unreadable reply");
}

// A DELETE succeeds on 200 only; the delete-all request is the same whatever key it is given.
TEST_F(RiderPrefsTest, DeletesTakeOnly200) {
    LogIn();
    struct Case {
        bool all;
        const char* key;
        int envelope;
        bool ok;
    };
    // Unlike the setters, a delete treats 201 as an error. The keys given with all set to true
    // must leave no trace in the URL.
    const Case cases[] = {
        {false, "applaunch", 200, true},
        {false, "applaunch", 201, false},
        {false, "applaunch", 404, false},
        {true, "applaunch", 200, true},
        {true, "", 200, true},
        {true, "x", 201, false},
        {false, "applaunch", -1, false},
        {true, "x", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.all << c.key << c.envelope);
        http().ClearRequests();
        // -1: a body that is no reply record.
        Answer("DELETE", "app-config",
               {200, c.envelope < 0 ? "[]" : Envelope(c.envelope, R"({"ignored":1})")});
        Outcome<int> out;
        if (c.all)
            RiderPrefs::DeleteAll(c.key, out.Done(), out.Error());
        else
            RiderPrefs::DeleteInt(c.key, out.Done(), out.Error());
        Settle(out);
        EXPECT_EQ(out.successes, c.ok ? 1 : 0);
        EXPECT_EQ(out.errors, c.ok ? 0 : 1);
        EXPECT_EQ(out.error, c.ok ? "" : c.envelope < 0 ? "unreadable reply" : "m");
        const RecordedRequest& sent = Sent();
        EXPECT_EQ(sent.Method(), "DELETE");
        // Delete-all is the bare address without a query, while deleting one int names both key
        // and type.
        EXPECT_EQ(sent.Url(),
                  c.all ? std::string(kBase) : std::string(kBase) + "?key=applaunch&type=int");
    }
}

// The list request's configs text is the compact JSON array of the elements, in order; the
// reply's items come back in the server's order; any other envelope gives none.
TEST_F(RiderPrefsTest, TheListSendsItsElementsAsCompactJson) {
    LogIn();
    const std::vector<RiderPrefs::dataGETListElement<bool>> checklist = {
        {"Dicovery1Completed", "bool", true},
        {"Dicovery2Completed", "bool", false},
    };
    // The exact text matters: no spaces, the fields in the order key, type, default_val, and the
    // elements in the order of the vector. The same string is compared with the sent query further
    // down.
    const std::string json = R"([{"key":"Dicovery1Completed","type":"bool","default_val":true},)"
                             R"({"key":"Dicovery2Completed","type":"bool","default_val":false}])";
    EXPECT_EQ(RiderPrefs::ListJson(checklist), json);
    EXPECT_EQ(
        RiderPrefs::ListJson(std::vector<RiderPrefs::dataGETListElement<int>>{{"a", "int", 0}}),
        R"([{"key":"a","type":"int","default_val":0}])");
    // Quotes inside a string default must be escaped, or they would end the JSON string early.
    EXPECT_EQ(RiderPrefs::ListJson(std::vector<RiderPrefs::dataGETListElement<std::string>>{
                  {"s", "string", "x \"y\""}}),
              R"([{"key":"s","type":"string","default_val":"x \"y\""}])");
    EXPECT_EQ(RiderPrefs::ListJson(
                  std::vector<RiderPrefs::dataGETListElement<float>>{{"f", "float", 2.5f}}),
              R"([{"key":"f","type":"float","default_val":2.5}])");

    using List = std::optional<std::vector<RiderPrefs::dataBaseClass<bool>>>;
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        int successes;
        std::vector<std::string> keys;  // of the list received; "none" when none
    };
    // The first reply names the two keys in the reverse of the requested order, which shows that
    // the result is not sorted back. Error cases expect an empty vector rather than "none",
    // because no success came at all.
    const Case cases[] = {
        {"200",
         {200, Envelope(200, R"([{"key":"Dicovery2Completed","type":"bool","value":true},)"
                             R"({"key":"Dicovery1Completed","type":"bool","value":false}])")},
         1,
         {"Dicovery2Completed=1", "Dicovery1Completed=0"}},
        {"500 in the envelope", {200, Envelope(500, "[]")}, 1, {"none"}},
        {"200 without data", {200, Envelope(200, "null")}, 1, {"none"}},
        {"HTTP 500", {500, Envelope(500, "null")}, 0, {}},
        {"not a list", {200, Envelope(200, R"({"key":"a"})")}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http().ClearRequests();
        h().ClearLogs();
        Answer("GET", "app-config/list", c.reply);
        Outcome<List> out;
        RiderPrefs::GetListOfValues<bool>(checklist, out.Success(), out.Error());
        Settle(out);
        EXPECT_EQ(out.successes, c.successes);
        EXPECT_EQ(out.errors, 1 - c.successes);
        std::vector<std::string> keys;
        // Marks a success that brought no list, so that it cannot be confused with an error, which
        // leaves keys empty.
        if (out.successes && !out.value) keys.push_back("none");
        if (out.value)
            for (const auto& item : *out.value)
                keys.push_back(item.key + "=" + std::to_string(item.value));
        EXPECT_EQ(keys, c.keys);
        const RecordedRequest& sent = Sent();
        EXPECT_EQ(sent.Method(), "GET");
        EXPECT_EQ(sent.Path(), "app-config/list");
        // Query returns the decoded text, equal to the JSON, while the raw URL checked next must
        // hold none of its braces, quotes or brackets.
        EXPECT_EQ(sent.Query("configs"), json);
        EXPECT_EQ(sent.Url().find_first_of("{\"[ "), std::string::npos) << "percent-encoded";
    }
    // The logs are cleared at the start of each case, so this covers the last one, the reply that
    // is not a list. The transport error below is the contrast: it does write an ERROR! line.
    EXPECT_TRUE(h().Logged("ERROR! ") == false);
    http().ClearRequests();
    Answer("GET", "app-config/list", TestHttp::Reply::Error("host unreachable"));
    Outcome<List> failed;
    RiderPrefs::GetListOfValues<bool>(checklist, failed.Success(), failed.Error());
    Settle(failed);
    EXPECT_EQ(failed.errors, 1);
    EXPECT_TRUE(h().Logged("ERROR! host unreachable"));
}

// Logged out, every operation reports an error without text at once and sends nothing.
TEST_F(RiderPrefsTest, LoggedOutEveryOperationFailsAtOnce) {
    // A valid answer is ready, so an operation that went ahead and sent its request would not fail
    // for want of a route.
    Answer("GET", "app-config", {200, Envelope(200, R"({"value":1})")});
    using Op = std::function<void(RiderPrefs::Error)>;
    // Success callbacks are null throughout, so the error callback is the sole way for an
    // operation to report.
    const Op ops[] = {
        [](auto e) { RiderPrefs::GetInt("k", 1, nullptr, e); },
        [](auto e) { RiderPrefs::SetInt("k", 1, nullptr, e); },
        [](auto e) { RiderPrefs::DeleteInt("k", nullptr, e); },
        [](auto e) { RiderPrefs::GetString("k", "", nullptr, e); },
        [](auto e) { RiderPrefs::SetString("k", "", nullptr, e); },
        [](auto e) { RiderPrefs::GetFloat("k", 0, nullptr, e); },
        [](auto e) { RiderPrefs::SetFloat("k", 0, nullptr, e); },
        [](auto e) { RiderPrefs::GetBool("k", false, nullptr, e); },
        [](auto e) { RiderPrefs::SetBool("k", false, nullptr, e); },
        [](auto e) { RiderPrefs::DeleteAll("k", nullptr, e); },
        [](auto e) {
            RiderPrefs::GetListOfValues<int>({{"k", "int", 0}}, nullptr, e);
        },
    };
    int index = 0;
    for (const Op& op : ops) {
        SCOPED_TRACE(index++);
        std::vector<std::string> errors;
        op([&](const std::string& text) { errors.push_back(text); });
        // Checked before any time passes: the error must come inside the call itself, unlike the
        // replies of a logged-in request. The later advance shows that no second one follows.
        EXPECT_EQ(errors, std::vector<std::string>{""});
        h().Advance(0.2);
        EXPECT_EQ(errors.size(), 1u);
    }
    EXPECT_TRUE(http().RequestsTo("app-config*").empty());
    // Without an error callback nothing breaks either.
    RiderPrefs::GetInt("k", 1, nullptr, nullptr);
}

// Once the app's preferences object is gone, nothing is sent and the caller hears so at once.
TEST_F(RiderPrefsTest, NothingIsSentOnceThePreferencesObjectIsGone) {
    // Without a session the call would fail earlier with the logged-out error, and the missing
    // object would go untested.
    LogIn();
    ASSERT_NE(RiderPrefs::_instance(), nullptr);
    h().app().Destroy(&RiderPrefs::_instance()->GetNode());
    // Gives the destruction a frame to take effect; by then _instance must give null rather than a
    // pointer to the destroyed object.
    h().StepFrames(1);
    EXPECT_EQ(RiderPrefs::_instance(), nullptr);
    std::vector<std::string> errors;
    RiderPrefs::GetInt("applaunch", 0, nullptr,
                       [&](const std::string& text) { errors.push_back(text); });
    EXPECT_EQ(errors, std::vector<std::string>{"no preferences client"});
    EXPECT_TRUE(http().RequestsTo("app-config*").empty());
}

// A request without a reply ends after 10 s of frame time with an error, cancelled.
TEST_F(RiderPrefsTest, ARequestWithoutAReplyEndsAfterTenSeconds) {
    LogIn();
    Answer("GET", "app-config", TestHttp::Reply::Never());
    Outcome<int> out;
    RiderPrefs::GetInt("applaunch", 0, out.Success(), out.Error());
    // Settle would give up after two seconds, so time is advanced by hand: 9.8 s is just short of
    // the limit, and the next step reaches 10.3 s, just past it.
    h().Advance(9.8);
    EXPECT_EQ(out.Calls(), 0);
    h().Advance(0.5);
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(out.successes, 0);
    EXPECT_EQ(out.error, "request timed out");
    EXPECT_EQ(http().CancelledCount(), 1);
    // Runs on to 15.3 s to show that the cancelled request does not report a second time.
    h().Advance(5);
    EXPECT_EQ(out.Calls(), 1);
}

// Before the server list has come, or with a list whose API has no address, there is nothing
// to send to: an error at once.
class RiderPrefsWithoutAnApi : public ApiTestBase, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        const bool listed = GetParam();
        Boot(
            [listed](TestPlatform& p) {
                p.http().Route(
                    "GET", "servers.json",
                    listed ? TestHttp::Reply{200, Envelope(200, R"([{"name":"public","api":""}])")}
                           : TestHttp::Reply::Never());
            },
            listed);
        // The user is put in place by hand because no login can be routed without an API. It gets
        // the operation past the logged-out check, so that the missing address is what stops it.
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->uuid = kUuid;
        user->token = kToken;
        LoginManager::instance->loggedInUserInfo = user;
    }
};

TEST_P(RiderPrefsWithoutAnApi, NothingGoesOut) {
    std::vector<std::string> errors;
    RiderPrefs::SetInt("applaunch", 1, nullptr,
                       [&](const std::string& text) { errors.push_back(text); });
    // Checked right after the call, before any frame runs, so the error must have come from inside
    // SetInt.
    EXPECT_EQ(errors, std::vector<std::string>{"no web API address"});
    h().Advance(1);
    EXPECT_EQ(errors.size(), 1u);
    // Fetching the server list is the only traffic allowed; the loop also accepts that no request
    // was recorded.
    for (const RecordedRequest& sent : http().Requests()) EXPECT_EQ(sent.Path(), "servers.json");
    EXPECT_TRUE(h().Logged("RiderPrefs: no web API address yet; POST app-config?key=applaunch"));
}

// Runs the test twice, once with false and once with true, to cover both ways of having no
// address.
INSTANTIATE_TEST_SUITE_P(ListOrNot, RiderPrefsWithoutAnApi, ::testing::Bool());

}  // namespace
}  // namespace nolvi::testing
