/*
 * Calls the web API client against the simulator and checks how a call ends for good, failed,
 * missing and broken replies. A test builds a harness, usually sets a fault on a path, makes the
 * call through APIManager::instance and runs frames until a callback fires or the simulator's
 * request log shows a resend. Replies the client can judge end the call at once, while transport
 * failures keep it pending behind a popup and send it again. Faults are set before the call they
 * are meant for, and clearing them is what lets a pending call succeed.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "e2e/E2eHarness.h"
#include "platform/qt/QtPlatform.h"
#include "sim/Simulator.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

// The client's own calls alone: the account pages' start-up (which asks for the server status
// too) stays off.
e2e::E2eHarness::Options ClientOnly() {
    e2e::E2eHarness::Options options;
    // Several tests compare exact request counts for server/status, so one extra call at start-up
    // would make them fail.
    options.beforeStart = testing::WithoutAccountStart();
    return options;
}

TEST(ApiE2eTest, TheClientReadsTheServerStatusFromTheSimulator) {
    e2e::E2eHarness::Options options = ClientOnly();
    options.appVersion = "9.8.7";
    // The status is set while the harness is being configured, so it is in place before the
    // client's first request. The value 1 is what must read back as ServerUp below.
    options.configure = [](sim::Simulator& sim, QtPlatform&) { sim.setServerStatus(1); };
    e2e::E2eHarness h(options);
    auto& simulator = h.Sim();
    ASSERT_NE(APIManager::instance, nullptr);

    std::shared_ptr<APIDef::ServerStatus> status;
    std::optional<std::string> failure;
    APIManager::instance->Call<std::shared_ptr<APIDef::ServerStatus>>(
        "server/status", std::nullopt, [&](auto s) { status = std::move(s); },
        [&](const std::string& text, const std::string&) { failure = text; });
    // Either ending stops the wait, so a failed call is reported with its own text by the next
    // check instead of as a time-out.
    ASSERT_TRUE(h.RunUntil([&] { return status || failure; }));
    ASSERT_FALSE(failure) << *failure;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->status, APIDef::ServerStatus::StatusType::ServerUp);
    EXPECT_EQ(APIManager::instance->CurrentAPI(), simulator.baseUrl().toStdString());

    EXPECT_EQ(simulator.requests("server/status").size(), 1);
    auto sent = simulator.lastRequest("server/status");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->kind, "GET");
    EXPECT_EQ(sent->header("client-type"), "0");
    EXPECT_EQ(sent->header("client-version"), "9.8.7");
    // Nothing has logged in during this test, so the request must carry no session.
    EXPECT_TRUE(sent->header("token").isEmpty());
    EXPECT_EQ(simulator.requests("servers.json").size(), 1);
}

// What the popups say, as the user reads them.
const std::string kServerDownText = "Server status is down, please try again later.";
const std::string kServerErrorText = "There was an error connecting to the server, reconnecting...";
// Only the start of the message, so it is compared at position 0, while kServerErrorText is
// compared whole.
const std::string kUpdateClientPrefix = "We've upgraded. Please take a moment to download";

// How one call of the web API client ended, as its callbacks saw it.
struct Outcome {
    // Counters and not flags, so a call that ends twice, for example with an error and then a
    // success, adds up to 2 and is caught.
    int successes = 0;
    int errors = 0;
    bool record = false;  // the last success carried a record
    std::string errorText;
    bool Done() const { return successes + errors > 0; }
};

// Starts a call and returns at once; the result fills in as the harness runs frames. Both
// callbacks share ownership of the outcome, so one that fires after the calling test has returned
// still writes to live memory.
std::shared_ptr<Outcome> CallStatus(const std::string& path) {
    auto outcome = std::make_shared<Outcome>();
    APIManager::instance->Call<std::shared_ptr<APIDef::ServerStatus>>(
        path, std::nullopt,
        [outcome](std::shared_ptr<APIDef::ServerStatus> status) {
            ++outcome->successes;
            outcome->record = status != nullptr;
        },
        [outcome](const std::string& text, const std::string&) {
            ++outcome->errors;
            outcome->errorText = text;
        });
    return outcome;
}

// A good reply that parses into a record, served on the transfer paths once their faults are
// cleared.
sim::WebApi::Reply StatusUp(const sim::WebApi::Request&) {
    return sim::WebApi::success(QJsonObject{{"status", 1}, {"interval", 0}});
}

// One row of the table: how the path replies, and which callback, popup and unauthorized signal
// must follow.
struct ReplyCase {
    const char* name;
    sim::Fault::Kind fault;   // None: the route answers `body` as it stands
    const char* body;         // for None only
    bool success;             // else the error callback
    const char* errorPrefix;  // for an error
    std::string popup;        // the message shown; "" for none
    bool unauthorized;
};

// Replies that end a call at once: the right callback, the right popup, and no resend.
TEST(ApiE2eTest, RepliesThatEndTheCallShowTheirPopupAndAreNotSentAgain) {
    // The number in brackets is the status read from the reply's JSON: an envelope with 401 gives
    // (401), while a body that cannot be parsed gives (0). Even then the popup depends on a status
    // found in the raw text. The row with both codes is cut off mid-object and names 426 first,
    // yet must show the server-down popup. An HTML page counts as a success without a record.
    const ReplyCase cases[] = {
        {"html page", sim::Fault::Html, "", true, "", "", false},
        {"unreadable", sim::Fault::Unreadable, "", false, "API MANAGER: NON 200 response (0)  ", "",
         false},
        {"unreadable with 503", sim::Fault::Unreadable503, "", false,
         "API MANAGER: NON 200 response (0)  ", kServerDownText, false},
        {"unreadable with 426", sim::Fault::Unreadable426, "", false,
         "API MANAGER: NON 200 response (0)  ", kUpdateClientPrefix, false},
        // 503 is looked for first.
        {"unreadable with 426 and 503", sim::Fault::None,
         R"({"status":426,"message":"x","error_messages":{"status":503,"da)", false,
         "API MANAGER: NON 200 response (0)  ", kServerDownText, false},
        {"envelope 401", sim::Fault::Status401, "", false, "API MANAGER: NON 200 response (401)  ",
         "", true},
        {"envelope 426", sim::Fault::Status426, "", false, "API MANAGER: NON 200 response (426)  ",
         kUpdateClientPrefix, false},
        {"envelope 503", sim::Fault::Status503, "", false, "API MANAGER: NON 200 response (503)  ",
         kServerDownText, false},
    };
    e2e::E2eHarness h(ClientOnly());
    auto& sim = h.Sim();
    int unauthorized = 0;
    // OnUnauthorized is static and this handler captures a local counter, so the token is kept to
    // remove it at the end of the test.
    const auto token = APIManager::OnUnauthorized.Add([&] { ++unauthorized; });

    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ReplyCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // A path for each row keeps its route, fault and logged requests apart, so the counts
        // after the loop belong to one case.
        const QString path = QStringLiteral("case/%1").arg(i);
        const QByteArray body = c.body;
        sim.web().addRoute(path, [body](const sim::WebApi::Request&) {
            sim::WebApi::Reply reply;
            reply.body = body;
            return reply;
        });
        if (c.fault != sim::Fault::None) sim.setFault(path, sim::Fault{c.fault});
        // The counter runs on across rows, so each row compares the difference.
        const int unauthorizedBefore = unauthorized;

        auto outcome = CallStatus(path.toStdString());
        outcomes.push_back(outcome);
        ASSERT_TRUE(h.RunUntil([&] { return outcome->Done(); }, 5));
        h.RunFor(0.05);  // a popup raised on the way has had its frame

        EXPECT_EQ(outcome->successes, c.success ? 1 : 0);
        EXPECT_EQ(outcome->errors, c.success ? 0 : 1);
        EXPECT_FALSE(outcome->record);
        if (!c.success) {
            // rfind with position 0 is a starts-with test: it gives 0 on a match at the start and
            // npos otherwise.
            EXPECT_EQ(outcome->errorText.rfind(c.errorPrefix, 0), 0u) << outcome->errorText;
            // The text ends with the body, which callers read the status back out of.
            if (c.fault == sim::Fault::None) {
                EXPECT_NE(outcome->errorText.find(c.body), std::string::npos);
            }
        }
        if (c.popup.empty()) {
            EXPECT_FALSE(h.PopupShown()) << h.PopupMessage();
        } else {
            EXPECT_TRUE(h.PopupShown());
            EXPECT_EQ(h.PopupMessage().rfind(c.popup, 0), 0u) << h.PopupMessage();
            // ServerError is the popup of a call that is being resent, so it must not appear for a
            // call that has ended.
            EXPECT_NE(PageManager::instance->currentPopupName,
                      std::optional<std::string>("ServerError"));
        }
        EXPECT_EQ(unauthorized - unauthorizedBefore, c.unauthorized ? 1 : 0);
        // Popups must not carry over: the 401 row expects none, right after a row that shows one.
        PageManager::instance->HideCustomPopup("");
    }

    // Past the resend time: every call went out once and ended once.
    h.RunFor(2.5);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(sim.requests(QStringLiteral("case/%1").arg(i)).size(), 1);
        EXPECT_EQ(outcomes[i]->successes + outcomes[i]->errors, 1);
    }
    EXPECT_FALSE(h.PopupShown()) << h.PopupMessage();
    APIManager::OnUnauthorized.Remove(token);
}

// Seconds between consecutive requests the simulator received on a path.
std::vector<double> Gaps(const QList<sim::TrafficLog::Entry>& requests) {
    std::vector<double> gaps;
    // Starts at the second entry, so no request or a single one gives an empty list. Requests at
    // 0, 2.1 and 4.2 seconds give gaps of 2.1 and 2.1.
    for (qsizetype i = 1; i < requests.size(); ++i)
        gaps.push_back(requests[i - 1].time.msecsTo(requests[i].time) / 1000.0);
    return gaps;
}

TEST(ApiE2eTest, Http500IsSentAgainAboutEveryTwoSecondsUntilTheServerRecovers) {
    e2e::E2eHarness h(ClientOnly());
    auto& sim = h.Sim();
    sim.setFault("server/status", sim::Fault{sim::Fault::Http500});
    auto outcome = CallStatus("server/status");

    // The second request proves the first was answered with a failure and resent; neither callback
    // may have run by then.
    ASSERT_TRUE(h.RunUntil([&] { return sim.requests("server/status").size() == 2; }, 5));
    h.RunFor(0.05);
    EXPECT_FALSE(outcome->Done());
    EXPECT_EQ(PageManager::instance->currentPopupName, std::optional<std::string>("ServerError"));
    EXPECT_TRUE(h.PopupShown());
    EXPECT_EQ(h.PopupMessage(), kServerErrorText);
    bool errorLine = false;
    // The result is accumulated with |=, so a later unrelated line cannot undo a match.
    for (const auto& line : h.Logs().lines())
        errorLine |= line.kind == LogKind::Error &&
                     line.message.find("API MANAGER: Got server error: 500") != std::string::npos;
    EXPECT_TRUE(errorLine) << "the transport failure is logged at error level";

    sim.clearFaults();
    // The popup must go away by itself when the resent call succeeds; the test does not hide it.
    ASSERT_TRUE(h.RunUntil([&] { return outcome->Done(); }, 5));
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_TRUE(outcome->record);
    EXPECT_FALSE(h.PopupShown()) << h.PopupMessage();
    const auto requests = sim.requests("server/status");
    // Two failed attempts and the one that succeeded, which leaves two gaps to measure.
    ASSERT_EQ(requests.size(), 3);
    for (double gap : Gaps(requests)) {
        EXPECT_GT(gap, 1.7);
        EXPECT_LT(gap, 3.0);
    }
}

TEST(ApiE2eTest, NoAnswerEndsInTheTimeOutAfterTenSecondsOfFrames) {
    e2e::E2eHarness h(ClientOnly());
    auto& sim = h.Sim();
    sim.setFault("server/status", sim::Fault{sim::Fault::Never});
    auto outcome = CallStatus("server/status");
    QElapsedTimer wall;
    wall.start();
    // The wait is longer than the 12 seconds allowed below, so a slightly late time-out is
    // reported with its measured duration. The clock starts just after the call, hence a lower
    // bound a little under ten seconds.
    ASSERT_TRUE(h.RunUntil([&] { return outcome->Done(); }, 13));
    // Frames run at real time here, so the limit of summed frame time is about wall time.
    EXPECT_GE(wall.elapsed(), 9900);
    EXPECT_LT(wall.elapsed(), 12000);
    EXPECT_EQ(outcome->errors, 1);
    EXPECT_EQ(outcome->errorText, "Api request TIMED OUT");
    // Unlike a transport failure, a time-out ends the call: one request, no resend and no
    // reconnecting popup.
    EXPECT_EQ(sim.requests("server/status").size(), 1);
    EXPECT_FALSE(h.PopupShown()) << h.PopupMessage();
}

// Holds a whole fault and not just its kind, because some rows also need a size or a redirect
// address.
struct TransferCase {
    const char* name;
    sim::Fault fault;
};

// A reply the transport cannot deliver whole and safely is a transport failure: resent with
// the reconnecting popup, never a success, until the server answers properly again.
TEST(ApiE2eTest, OversizeCutShortEndlessAndRedirectedRepliesAreTransportFailures) {
    e2e::E2eHarness h(ClientOnly());
    auto& sim = h.Sim();
    sim::Simulator elsewhere;  // another origin: another port
    // Started before the table is built, since the redirect row takes its address from it.
    ASSERT_TRUE(elsewhere.start());
    const TransferCase cases[] = {
        {"over the size limit", sim::Fault{sim::Fault::Oversize, 0, -1, 20 * 1024 * 1024}},
        {"cut short", sim::Fault{sim::Fault::Truncated}},
        // Bounded, so a client without a size limit cannot take the machine's memory.
        {"endless", sim::Fault{sim::Fault::Endless, 0, -1, 64 * 1024 * 1024}},
        {"redirect to another origin",
         sim::Fault{sim::Fault::Redirect307, 0, -1, 0, elsewhere.baseUrl() + "server/status"}},
    };
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString path = QStringLiteral("transfer/%1").arg(i);
        // The good route lies beneath the fault, so clearing the fault is enough for the next
        // resend to succeed.
        sim.web().addRoute(path, StatusUp);
        sim.setFault(path, cases[i].fault);
        // The calls are all started before any waiting, so they fail and are resent side by side.
        outcomes.push_back(CallStatus(path.toStdString()));
    }
    const auto allResent = [&] {
        for (std::size_t i = 0; i < std::size(cases); ++i)
            if (sim.requests(QStringLiteral("transfer/%1").arg(i)).size() < 2) return false;
        return true;
    };
    // An EXPECT and not an ASSERT, so that after a miss the loop below still names the case that
    // was not resent.
    EXPECT_TRUE(h.RunUntil(allResent, 6));
    h.RunFor(0.05);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // At least two, because a path that fails quickly may go out a third time while a slower
        // one is awaited.
        EXPECT_GE(sim.requests(QStringLiteral("transfer/%1").arg(i)).size(), 2);
        EXPECT_FALSE(outcomes[i]->Done())
            << outcomes[i]->successes << " successes, error: " << outcomes[i]->errorText;
    }
    EXPECT_EQ(h.PopupMessage(), kServerErrorText);
    EXPECT_TRUE(elsewhere.log().entries().isEmpty()) << "the redirect was followed";
    // The client dropped the endless bodies it gave up on; at most the newest still flows.
    EXPECT_LE(sim.web().openStreams(), 1);

    sim.clearFaults();
    EXPECT_TRUE(h.RunUntil(
        [&] {
            for (const auto& outcome : outcomes)
                if (!outcome->Done()) return false;
            return true;
        },
        5));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(outcomes[i]->successes, 1);
        EXPECT_TRUE(outcomes[i]->record);
    }
    EXPECT_FALSE(h.PopupShown()) << h.PopupMessage();
    // Checked again after recovery, as the resends must not have reached the other origin either.
    EXPECT_TRUE(elsewhere.log().entries().isEmpty());
}

}  // namespace
}  // namespace nolvi
