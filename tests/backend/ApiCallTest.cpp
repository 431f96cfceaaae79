/*
 * Runs APIManager::Call against scripted HTTP replies and stepped time, and checks the callbacks,
 * popups, log lines and resends that follow. A test boots the app, routes its replies, starts a
 * call and then advances time; the callbacks arrive while time advances and not inside Call. Two
 * layers decide the outcome: a failed transfer or an HTTP 5xx is retried, while a reply at HTTP
 * 200 is judged once by the status inside its JSON envelope. Tables of cases boot once per row, so
 * that request counts and popups start afresh.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PageManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/ApiTestBase.h"
#include "platform/Component.h"
#include "platform/Log.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi {
namespace {

using testing::AppHarness;
using testing::Envelope;
using testing::kServerDownText;
using testing::kServerErrorText;
using testing::kUpdateText;
using testing::RouteServers;
using testing::TestHttp;
using testing::TestPlatform;
using Status = std::shared_ptr<APIDef::ServerStatus>;

// Paths are appended to it without a separator, as in the 401 log line below.
constexpr const char* kApi = testing::kTestApi;
using Outcome = testing::CallOutcome<Status>;

// Per-field error details of a form call.
struct FieldErrors {
    // Filled from the "email" key of error_messages; {"email":["already taken"]} gives one
    // element.
    std::vector<std::string> email;
    NOLVI_RECORD(FieldErrors, email);
};

class ApiCallTest : public testing::ApiTestBase {
protected:
    // With loadServers false the test starts before the server list has arrived, so a first call
    // is held back instead of going out at once.
    void Boot(bool loadServers = true) { ApiTestBase::Boot(RouteServers, loadServers); }
    // The callbacks write into out while time advances, so out has to live until the call has
    // ended. Counts add up when several calls share one Outcome.
    APIManager::CancelSourcePtr CallStatus(Outcome& out,
                                           const std::string& path = "server/status") {
        return CallInto(out, path);
    }
};

// Every reply here arrives at HTTP 200, so the envelope alone decides between success and error.
// Each row must give exactly one callback, one request and the popup named in the row, or none.
TEST_F(ApiCallTest, RepliesGiveOneCallbackAndTheirPopup) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        bool success;
        bool withData;        // success: a record arrived
        // Stays empty on success, because the error callback that would fill it does not run.
        std::string error;    // error: the whole text
        std::string details;  // error: error_messages
        const char* popup;    // nullptr: none
    };
    const std::string ok = Envelope(200, "{\"status\":1,\"interval\":0}");
    const std::string created = Envelope(201, "{\"status\":2,\"interval\":60}");
    // The third argument is the JSON of error_messages, hence the inner quotes: the text "down"
    // reaches the callback as the details.
    const std::string down = Envelope(503, "null", "\"down\"");
    const std::string upgrade = Envelope(426, "null", "\"old\"");
    const std::string missing = Envelope(404, "null", "\"no such path\"");
    // An HTML page counts as a success without a record, unlike other text that is not JSON.
    const std::string html = "<!DOCTYPE html><html><body>Maintenance</body></html>";
    // Not valid JSON, so the error text reports status 0; the popup still appears because the raw
    // body is searched for the 503 status.
    const std::string cut503 = "{\"status\":503,\"message\":\"Serv";
    const std::string cut426 = "{\"status\":426,\"message\":\"Upgr";
    // Valid JSON but a list, so it is no envelope and again reports 0. It holds both status texts,
    // which shows that 503 takes precedence over 426.
    const std::string both = R"([{"status":426},{"status":503}])";
    // The status, a closing bracket, two spaces and then the body follow; a reply that cannot be
    // read as an envelope is given as 0.
    const std::string pre = "API MANAGER: NON 200 response (";
    const std::vector<Case> cases = {
        {"200", {200, ok}, true, true, "", "", nullptr},
        {"201", {200, created}, true, true, "", "", nullptr},
        {"503", {200, down}, false, false, pre + "503)  " + down, "down", kServerDownText},
        {"426", {200, upgrade}, false, false, pre + "426)  " + upgrade, "old", kUpdateText},
        {"404", {200, missing}, false, false, pre + "404)  " + missing, "no such path", nullptr},
        {"html", {200, html}, true, false, "", "", nullptr},
        {"not json", {200, "Bad gateway"}, false, false, pre + "0)  Bad gateway", "", nullptr},
        {"cut 503", {200, cut503}, false, false, pre + "0)  " + cut503, "", kServerDownText},
        {"cut 426", {200, cut426}, false, false, pre + "0)  " + cut426, "", kUpdateText},
        {"both texts: 503 wins",
         {200, both},
         false,
         false,
         pre + "0)  " + both,
         "",
         kServerDownText},
        {"empty", {200, ""}, false, false, pre + "0)  ", "", nullptr},
        {"null", {200, "null"}, false, false, pre + "0)  null", "", nullptr},
        {"array", {200, "[1,2]"}, false, false, pre + "0)  [1,2]", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app for each row keeps the popup and the request count of the previous row out of
        // the checks.
        Boot();
        http().Route("GET", "server/status", c.reply);
        Outcome out;
        CallStatus(out);
        EXPECT_EQ(out.successes + out.errors, 0) << "never inside Call";
        h().Advance(0.5);
        EXPECT_EQ(out.successes, c.success ? 1 : 0);
        EXPECT_EQ(out.errors, c.success ? 0 : 1);
        EXPECT_EQ(out.data != nullptr, c.withData);
        EXPECT_EQ(out.errorText, c.error);
        EXPECT_EQ(out.details, c.details);
        if (c.popup) {
            // The assertion comes first so that the label is read only while a popup is open.
            ASSERT_TRUE(pages().currentPopupName.has_value());
            EXPECT_EQ(pages().alertMessageLabel->text, c.popup);
        } else {
            EXPECT_FALSE(pages().currentPopupName.has_value());
        }
        EXPECT_EQ(http().CountTo("server/status"), 1) << "no resend";
    }
}

// Covers conversion into the caller's own types on both paths: the data of a good reply and the
// error_messages of a refused one.
TEST_F(ApiCallTest, TypedRecordsReachTheCallbacks) {
    Boot();
    // Two different statuses: 201 belongs to the envelope and makes this a success, while the text
    // "2" inside data is converted to the enum value of the record.
    http().Route("GET", "server/status",
                 {200, Envelope(201, "{\"status\":\"2\",\"interval\":3600}")});
    Outcome out;
    CallStatus(out);
    h().Advance(0.1);
    ASSERT_NE(out.data, nullptr);
    EXPECT_EQ(out.data->status, APIDef::ServerStatus::StatusType::ServerMaintenanceScheduled);
    EXPECT_EQ(out.data->interval, 3600);

    // Per-field error details, and the status read back out of the error text.
    http().Route("POST", "auth/register",
                 {200, Envelope(422, "null", "{\"email\":[\"already taken\"]}")});
    std::string text;
    FieldErrors errors;
    // The second template argument chooses the type that error_messages is read into; without it
    // the details are plain text. The success callback may be null, and passing a form makes the
    // call a POST.
    api().Call<Status, FieldErrors>("auth/register", FormFields{{"email", "a@b.c"}}, nullptr,
                                    [&](const std::string& t, const FieldErrors& e) {
                                        text = t;
                                        errors = e;
                                    });
    h().Advance(0.1);
    ASSERT_EQ(errors.email.size(), 1u);
    EXPECT_EQ(errors.email[0], "already taken");
    // The error text keeps the body after its prefix, so the envelope can be parsed out of it
    // again: here status 422 and the message "m" that the reply helper puts in.
    auto back = APIManager::GetErrorAPIObject(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->status, 422);
    EXPECT_EQ(back->message, "m");

    // Neither text holds a complete JSON body: the timeout text has none, and the next one breaks
    // off after {"st. Both give an empty optional.
    EXPECT_FALSE(APIManager::GetErrorAPIObject("Api request TIMED OUT").has_value());
    EXPECT_FALSE(APIManager::GetErrorAPIObject("API MANAGER: NON 200 response (0)  {\"st"));
}

// Listeners of the event run before the caller's own error callback. The body handed to the caller
// is unchanged, while the logged copy has its token masked.
TEST_F(ApiCallTest, UnauthorizedRaisesTheEventBeforeTheErrorCallback) {
    Boot();
    const std::string body =
        Envelope(401, "{\"token\":\"s3cr3t\",\"why\":\"expired\"}", "\"login\"");
    http().Route("GET", "server/status", {200, body});
    std::vector<std::string> order;
    // The event belongs to the class and not to one client, and the handler refers to a local
    // vector, so it has to be removed before the test returns.
    auto token = APIManager::OnUnauthorized.Add([&] { order.push_back("event"); });
    std::string text, details;
    api().Call<Status>("server/status", std::nullopt, nullptr,
                       [&](const std::string& t, const std::string& d) {
                           order.push_back("error");
                           text = t;
                           details = d;
                       });
    h().Advance(0.1);
    APIManager::OnUnauthorized.Remove(token);

    EXPECT_EQ(order, (std::vector<std::string>{"event", "error"}));
    EXPECT_EQ(text, "API MANAGER: NON 200 response (401)  " + body);
    EXPECT_EQ(details, "login");
    // The log line holds only the data part of the reply, with the token value replaced by
    // asterisks, followed directly by the full URL.
    EXPECT_TRUE(h().Logged("401 from : {\"token\":\"***\",\"why\":\"expired\"}" +
                           std::string(kApi) + "server/status"));
    EXPECT_FALSE(h().Logged("s3cr3t"));
}

// These failures never reach the caller: the call keeps resending until a reply can be read, and
// the popup opens with the first resend and closes on a good reply.
TEST_F(ApiCallTest, TransportFailuresAreResentAboutEveryTwoSecondsWithThePopup) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        const char* logged;
    };
    // The code in the first field is the HTTP status, and 0 stands for a transfer that failed with
    // the given text. A 503 at this level shows the general server error popup, not the one for an
    // envelope status of 503.
    const std::vector<Case> cases = {
        {"HTTP 500",
         {500, Envelope(500, "null")},
         "API MANAGER: Got server error: 500 Internal Server Error"},
        {"HTTP 503 is no ServerDown",
         {503, Envelope(503, "null")},
         "API MANAGER: Got server error: 503 Service Unavailable"},
        {"connection",
         {0, "", "Connection refused"},
         "API MANAGER: Got server error: Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        http().Route("GET", "roads/started", c.reply);
        http().Route("GET", "server/status", {200, Envelope(200, "{\"status\":1}")});

        Outcome failing;
        CallStatus(failing, "roads/started");
        // Long enough for the first attempt to fail and be logged, yet well inside the two-second
        // wait, so there is no popup yet.
        h().Advance(0.1);
        EXPECT_TRUE(h().Logged(c.logged));
        for (const auto& line : h().logs()) {
            if (line.message.rfind("API MANAGER: Got server error: ", 0) == 0) {
                EXPECT_EQ(line.kind, LogKind::Error) << line.message;
            }
        }
        EXPECT_FALSE(pages().currentPopupName.has_value()) << "no popup before the first resend";

        // After resend n there are n + 1 requests in total, so the gap to its predecessor is
        // sent[n] minus sent[n - 1]; for the first resend that is sent[1] minus sent[0].
        for (int resend = 1; resend <= 3; ++resend) {
            ASSERT_TRUE(
                h().RunUntil([&] { return http().CountTo("roads/started") == resend + 1; }, 3.0));
            auto sent = http().RequestsTo("roads/started");
            const double gap = sent[resend].sentAt - sent[resend - 1].sentAt;
            EXPECT_GE(gap, 2.0);
            // Requests go out on frame steps, so a gap may run a few frames over two seconds but
            // must not fall short of it.
            EXPECT_LE(gap, 2.0 + 3 * testing::HarnessBase::kFrame);
            EXPECT_EQ(pages().currentPopupName, "ServerError");
            EXPECT_EQ(pages().alertMessageLabel->text, kServerErrorText);
            // Neither callback runs while the call is still retrying.
            EXPECT_EQ(failing.successes + failing.errors, 0);
            // Done in the second pass so that the third pass, which checks the popup again, proves
            // that it reopens.
            if (resend == 2) {
                // A good reply of another call closes it; the next resend shows it again.
                Outcome other;
                CallStatus(other);
                h().Advance(0.1);
                EXPECT_EQ(other.successes, 1);
                EXPECT_FALSE(pages().currentPopupName.has_value());
            }
        }
        // The next resend gets a good reply: one success, the popup closes, no more requests.
        http().Route("GET", "roads/started", {200, Envelope(200, "{\"status\":1}")});
        // More than one resend interval with its frame slack, so the fourth resend has certainly
        // gone out and been answered.
        h().Advance(2.5);
        EXPECT_EQ(failing.successes, 1);
        EXPECT_EQ(failing.errors, 0);
        EXPECT_FALSE(pages().currentPopupName.has_value());
        const int count = http().CountTo("roads/started");
        // Two further resends would fit into five seconds if the call had not ended.
        h().Advance(5);
        EXPECT_EQ(http().CountTo("roads/started"), count);
    }
}

// A refused address is reported through the error callback on a later frame, without a request, a
// resend or a popup, since trying again could not change the result.
TEST_F(ApiCallTest, AnAddressTheParserRefusesFailsAtOnceAndIsNeverSent) {
    // Each entry holds something the parser does not accept: a backslash, a space, a tab, a line
    // break or a percent sign without two hex digits. Full URLs and API paths are treated alike.
    const std::vector<std::string> params = {
        std::string("https://api.nolvi.test\\@evil.test/x"),
        std::string("roads/started\\..\\x"),
        std::string("roads/started?name=a b"),
        std::string("roads/started?x=\t1"),
        std::string("https://api.nolvi.test/x\r\nHost: evil.test"),
        std::string("https://api.nolvi.test/%zz"),
    };
    for (const auto& param : params) {
        SCOPED_TRACE(param);
        Boot();
        h().ClearLogs();
        // Compared with the count after the call, so requests made during Boot do not matter.
        const auto before = http().Requests().size();
        Outcome out;
        CallStatus(out, param);
        EXPECT_EQ(out.errors, 0) << "never inside Call";
        // Covers two resend intervals, so a retry would show up in the count below.
        h().Advance(5);
        EXPECT_EQ(out.errors, 1);
        EXPECT_EQ(out.successes, 0);
        EXPECT_EQ(out.errorText.rfind("API MANAGER: refused address \"", 0), 0u) << out.errorText;
        // The address is quoted in the error text, but its line breaks and tabs must not appear
        // there as they are.
        EXPECT_EQ(out.errorText.find_first_of("\r\n\t"), std::string::npos);
        EXPECT_EQ(http().Requests().size(), before) << "nothing sent, nothing resent";
        EXPECT_TRUE(h().Logged("API MANAGER: refused address"));
        EXPECT_FALSE(h().Logged("Got server error"));
        EXPECT_FALSE(pages().currentPopupName.has_value());
    }
    // Cancelled before the next frame: no callback either.
    Outcome cancelled;
    // The error is delivered on a later frame, which leaves time to cancel even a call that has
    // already been refused.
    CallStatus(cancelled, "a b")->Cancel();
    h().Advance(0.1);
    EXPECT_EQ(cancelled.errors + cancelled.successes, 0);
}

// The quoted part is cut at a UTF-8 character boundary and followed by a mark with the full
// length. The status is still read from the whole body, so the long envelope keeps its 422.
TEST_F(ApiCallTest, ErrorTextsAndLogLinesQuoteAtMostAKibibyteOfTheBody) {
    // "é" straddles the 1024th byte: the cut goes before it.
    const std::string unreadable = std::string(1023, 'x') + "\xC3\xA9" + std::string(4000, 'y');
    const std::string envelope = Envelope(422, "null", "\"" + std::string(3000, 'e') + "\"");
    struct Case {
        const char* name;
        std::string body;
        std::string prefix;
    };
    const std::vector<Case> cases = {
        {"unreadable", unreadable, "API MANAGER: NON 200 response (0)  "},
        {"envelope", envelope, "API MANAGER: NON 200 response (422)  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        http().Route("GET", "server/status", {200, c.body});
        Outcome out;
        CallStatus(out);
        h().Advance(0.1);
        ASSERT_EQ(out.errors, 1);
        ASSERT_EQ(out.errorText.rfind(c.prefix, 0), 0u);
        const std::string quoted = out.errorText.substr(c.prefix.size());
        const std::string mark = "... [cut: " + std::to_string(c.body.size()) + " bytes in all]";
        ASSERT_GE(quoted.size(), mark.size());
        EXPECT_EQ(quoted.substr(quoted.size() - mark.size()), mark);
        const std::string kept = quoted.substr(0, quoted.size() - mark.size());
        EXPECT_LE(kept.size(), APIManager::kQuotedBodyBytes);
        // A UTF-8 character has at most four bytes, so stepping back to a boundary gives up three
        // bytes at most.
        EXPECT_GE(kept.size(), APIManager::kQuotedBodyBytes - 3);
        EXPECT_EQ(c.body.rfind(kept, 0), 0u) << "the start of the body";
        EXPECT_NE(static_cast<unsigned char>(kept.back()), 0xC3u) << "no half character";
        // Leaves room for the quoted kibibyte and the words around it, but not for either whole
        // body, which are both longer than 3000 bytes.
        for (const auto& line : h().logs()) EXPECT_LT(line.message.size(), 2200u);
    }
    // Short bodies stay whole (GetErrorAPIObject reads them back; a cut one it cannot).
    EXPECT_EQ(APIManager::QuoteBody("{\"status\":1}"), "{\"status\":1}");
    // Exactly at the limit nothing is cut and no mark is added.
    EXPECT_EQ(APIManager::QuoteBody(std::string(1024, 'z')), std::string(1024, 'z'));
}

// The limit counts frame time and not the clock, and a sum of exactly 10.0 is still allowed: 40
// frames of 0.25 s keep the call alive, and the next one ends it.
TEST_F(ApiCallTest, TheLimitIsTenSecondsOfSummedFrameTime) {
    Boot();
    // The last value delays the reply by 1000 seconds, far past the limit.
    http().Route("GET", "server/status", TestHttp::Reply{200, Envelope(200, "{}"), "", 1000});
    // Quarter-second frames sum exactly. The counter takes the frame time at each check, the
    // sending step included.
    h().app().Tick(0.25);
    Outcome out;
    CallStatus(out);
    for (int i = 0; i < 40; ++i) h().app().Tick(0.25);  // the last check sees exactly 10.0
    EXPECT_EQ(out.errors, 0);
    EXPECT_FALSE(h().Logged("TIMED OUT"));
    h().app().Tick(0.25);  // 10.25
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(out.errorText, "Api request TIMED OUT");
    // No envelope arrived, so there are no details to pass on.
    EXPECT_EQ(out.details, "");
    EXPECT_TRUE(h().Logged("API MANAGER: Api request TIMED OUT"));
    EXPECT_EQ(http().CancelledCount(), 1) << "the abandoned transfer is aborted";

    // A reply that completes on the frame that first passes the limit is handled as a reply,
    // on the step after the one that saw it.
    Outcome late;
    CallStatus(late);
    for (int i = 0; i < 40; ++i) h().app().Tick(0.25);
    // Moves the clock past the delay without running a frame, so the sum of frame times stays
    // where it was.
    h().platform().clock().AdvanceSeconds(1000);
    // Delivers the reply that is now due, before the next frame can add up to more than the limit.
    h().platform().Pump();
    h().app().Tick(0.25);
    // This step only notices that the transfer has finished; the callback follows one step later.
    EXPECT_EQ(late.successes + late.errors, 0);
    h().app().Tick(0.25);
    EXPECT_EQ(late.successes, 1);
    EXPECT_EQ(late.errors, 0);
}

// Cancels a call from Update, which runs after the frame's replies were delivered and before
// the routines: the request has completed, so the callbacks still run.
class CancelOnCompletion : public Component {
public:
    CancelOnCompletion() { wantsUpdate_ = true; }
    // Null until the test has started its call, and Update does nothing before that.
    APIManager::CancelSourcePtr source;
    // Has to be set before source, because Update uses it as soon as source is there.
    TestHttp* http = nullptr;

protected:
    void Update() override {
        // No pending request means the reply has been delivered. The source is kept, so Cancel is
        // called again on later frames.
        if (source && http->PendingCount() == 0) source->Cancel();
    }
};

// Takes one call through each stage at which it can be cancelled. The first three stages share one
// callback counter, which must still be 0 after all of them.
TEST_F(ApiCallTest, CancellingEndsTheCallWithoutCallbacks) {
    int callbacks = 0;
    auto count = [&](Status) { ++callbacks; };
    auto countError = [&](const std::string&, const std::string&) { ++callbacks; };

    // Before the server list arrived: the delayed first attempt never goes out.
    Boot(false);
    http().Route("GET", "roads/started", {500, ""});
    api().Call<Status>("roads/started", std::nullopt, count, countError)->Cancel();
    // Enough time for the server list to arrive and for a resend interval to pass, so a request
    // that was merely delayed would be counted.
    h().Advance(3);
    EXPECT_EQ(http().CountTo("roads/started"), 0);
    EXPECT_TRUE(h().Logged("api call canceled"));

    // While waiting for the reply: the transfer is aborted.
    Boot();
    http().Route("GET", "server/status", TestHttp::Reply{200, Envelope(200, "{}"), "", 0, true});
    http().Route("GET", "roads/started", {500, ""});
    // With the server list loaded the request goes out inside Call, so this Cancel already meets a
    // transfer under way.
    api().Call<Status>("server/status", std::nullopt, count, countError)->Cancel();
    h().Advance(0.1);
    EXPECT_TRUE(h().Logged("api call canceled"));
    EXPECT_EQ(http().CancelledCount(), 1);

    // Between attempts: no resend, no popup.
    auto source = api().Call<Status>("roads/started", std::nullopt, count, countError);
    // The 500 has arrived and the call is waiting to resend, with about 1.5 of its two seconds
    // left.
    h().Advance(0.5);
    source->Cancel();
    h().Advance(6);
    EXPECT_EQ(http().CountTo("roads/started"), 1);
    EXPECT_FALSE(pages().currentPopupName.has_value());
    EXPECT_EQ(callbacks, 0);

    // In the frame of the reply: too late, the callbacks run.
    http().Route("GET", "server/status", {200, Envelope(200, "{\"status\":1}")});
    auto& canceller = h().app().CreateNode("canceller")->AddComponent<CancelOnCompletion>();
    // Assigned before source, as Update requires.
    canceller.http = &http();
    Outcome completed;
    canceller.source = CallStatus(completed);
    h().Advance(0.1);
    // Shows that the cancellation did happen, so the success below is not due to a missed Cancel.
    EXPECT_TRUE(canceller.source->IsCancellationRequested());
    EXPECT_EQ(completed.successes, 1);
}

// An exception from the JSON library that leaves the caller's callback is caught by the client and
// does not end the frame loop. The log then quotes the reply with its token masked.
TEST_F(ApiCallTest, AJsonFailureInsideACallbackIsLoggedAndContained) {
    Boot();
    const std::string body = Envelope(200, "{\"status\":1,\"token\":\"t0k3n\"}");
    http().Route("GET", "server/status", {200, body});
    // The reply itself is readable; the exception comes from the parse call inside the success
    // callback.
    api().Call<Status>("server/status", std::nullopt,
                       [](Status) { auto j = nlohmann::json::parse("{ not json"); });
    h().Advance(0.1);
    EXPECT_TRUE(h().Logged(
        "API MANAGER : Couldn't deserialize server response. Response was: {\"status\":200"));
    EXPECT_TRUE(h().Logged("\"token\":\"***\""));
    EXPECT_FALSE(h().Logged("t0k3n"));
}

// The summary is written when a client ends, which Restart brings about, so each Restart reports
// the calls of the client before it.
TEST_F(ApiCallTest, DevelopmentRunsLogTheCallsWhenTheClientEnds) {
    // No call at all: the heading alone.
    Boot(false);
    h().Restart();
    EXPECT_TRUE(h().Logged("API usage in mobile app for 0.0 sec \n\n"));

    // The restarted client has to load the server list again; without this wait the first call
    // would be delayed and the times below would shift.
    ASSERT_TRUE(h().RunUntil([&] { return api().Servers() != nullptr; }, 1.0));
    http().Route("GET", "server/status", {200, Envelope(200, "{}")});
    http().Route("GET", "roads/started", {200, Envelope(200, "{}")});
    Outcome out;
    // The calls to server/status come at 0, 1.0 and 3.0 s, so their gaps sum to 3.0 and 3.0 / 3
    // entries gives 1.0. The single call to roads/started has no gap and gives 0.0. The total is
    // 1.0 + 2.0 + 0.1 = 3.1 s.
    CallStatus(out);
    h().Advance(1.0);
    CallStatus(out, "roads/started");
    CallStatus(out);
    h().Advance(2.0);
    CallStatus(out);
    h().Advance(0.1);
    // All four calls report into the same Outcome.
    ASSERT_EQ(out.successes, 4);
    h().Restart();
    // Grouped by URL in order of first use; the mean gap is the summed gaps over the entries.
    EXPECT_TRUE(h().Logged(
        "API usage in mobile app for 3.1 sec \n\n3 - server/status -  1 call every 1.0s\n"
        "1 - roads/started -  1 call every 0.0s\n"));
}

}  // namespace
}  // namespace nolvi
