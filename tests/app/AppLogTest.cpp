/*
 * Checks the app log from capture to upload: which lines it takes, how the panel cuts them, how
 * much it keeps and what it sends. Most tests drive a lone AppLog on a test platform that records
 * requests and answers them from routes, so a route is set before the upload that needs it.
 * Redaction and slope packets are checked as plain functions. The scene tests then run the log
 * inside the whole app, where lines from the main thread and from workers must come out masked,
 * and where nothing may pass from one app to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/AppLog.h"
#include "app/DebugM.h"
#include "backend/APIManager.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "platform/Redact.h"
#include "platform/Url.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi {
namespace {

using testing::AppHarness;
using testing::EngineHarness;
using testing::TestHttp;

// Builds an entry as the log writes it. For the kind "Log" the prefix is 10 characters long,
// counting the line break, which matters wherever a test cuts an entry to 100.
std::string E(const std::string& kind, const std::string& message) {
    return "\n [" + kind + "] : " + message;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

constexpr const char* kScript = "Nolvi/MobileApp/mobileAppLog.php";

// A bare AppLog with its label on an engine of its own: nothing else writes to the log.
class AppLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        NodePtr host = h.engine().CreateNode("Log");
        label = &host->AddChild("Label")->AddComponent<Text>();
        log = &host->AddComponent<AppLog>();
        log->textLabel = label;
        // Ends in a slash on purpose of the address check further down: the script's path must
        // follow it without a second slash.
        h.platform().settings().SetString(AppLog::kLogEndpointKey, "https://logs.example.test/");
    }

    // Uploads and returns the request that was sent.
    testing::RecordedRequest Upload() {
        // A test may upload more than once, so the count is compared with the one before. If no
        // request was ever made, an empty one is returned and the test fails without reading
        // through null.
        const auto before = h.platform().http().CountTo(kScript);
        log->UploadLog();
        h.StepFrames(3);
        EXPECT_EQ(h.platform().http().CountTo(kScript), before + 1);
        const auto* r = h.platform().http().LastTo(kScript);
        return r ? *r : testing::RecordedRequest{};
    }

    EngineHarness h;
    // Both belong to their nodes. Once a test destroys the log's node, `log` must not be used
    // again.
    AppLog* log = nullptr;
    Text* label = nullptr;
};

TEST_F(AppLogTest, MainThreadLinesAreCapturedWithTheirKind) {
    nolvi::Log::Info("API MANAGER: one");
    nolvi::Log::Warning("two");
    nolvi::Log::Error("three");
    nolvi::Log::Exception("four");
    nolvi::Log::Assert("five");
    EXPECT_EQ(label->text, E("Log", "API MANAGER: one") + E("Warning", "two") +
                               E("Error", "three") + E("Exception", "four") + E("Assert", "five"));
}

TEST_F(AppLogTest, LinesFromOtherThreadsArriveOneAFrameInOrder) {
    // The two calls take different ways: AppLog::Log queues a line from any thread, while a
    // platform line is taken only on the main thread.
    std::thread worker([] {
        for (int i = 0; i < 4; ++i) AppLog::Log("BLE: notify " + std::to_string(i));
        nolvi::Log::Info("BLE: platform line from the worker");
    });
    // Joined before the first check, so all four lines are queued before a frame runs and the
    // label is not read while the worker writes.
    worker.join();
    EXPECT_EQ(label->text, "");  // a platform line from another thread is not captured

    std::string expected;
    for (int i = 0; i < 4; ++i) {
        h.StepFrames(1);
        expected += E("Log", "BLE: notify " + std::to_string(i));
        EXPECT_EQ(label->text, expected) << "after frame " << i + 1;
    }
    // Three frames more than the queue needs, to show that the worker's platform line does not
    // turn up late.
    h.StepFrames(3);
    EXPECT_EQ(label->text, expected);
    // Handed to the in-app log only, never to the platform log.
    EXPECT_FALSE(h.Logged("BLE: notify"));
}

TEST_F(AppLogTest, CapturesOnlyWhileEnabledAndQueuedLinesWait) {
    // While disabled, a platform line is lost but a queued one is kept: the frames below do not
    // drain the queue, and the first frame after enabling does.
    log->SetEnabled(false);
    nolvi::Log::Info("while disabled");
    AppLog::Log("queued");
    h.StepFrames(3);
    EXPECT_EQ(label->text, "");
    log->SetEnabled(true);
    h.StepFrames(1);
    EXPECT_EQ(label->text, E("Log", "queued"));
}

TEST_F(AppLogTest, PanelShowsTheLastTenEntriesCutToAHundredCharacters) {
    const std::string long240 = Repeat("0123456789", 24);  // entry text of 250 characters
    nolvi::Log::Info("entry 1");
    nolvi::Log::Info(long240);
    // Eleven entries are written and ten shown, so "entry 1" is missing from the expected text.
    // The long one loses its end: 100 characters less the prefix of 10 leave 90 of its 240 digits.
    std::string expected = E("Log", long240.substr(0, 90));
    for (int i = 3; i <= 11; ++i) {
        nolvi::Log::Info("entry " + std::to_string(i));
        expected += E("Log", "entry " + std::to_string(i));
    }
    EXPECT_EQ(label->text, expected);
    // The upload keeps the whole entry.
    EXPECT_NE(Upload().Form("data").find(E("Log", long240) + "\n"), std::string::npos);
}

TEST_F(AppLogTest, CutsNeverSplitACharacter) {
    // 105 characters in 300 bytes. A cut that counted bytes would stop after the 45 two-byte
    // characters, as they alone fill 90 bytes.
    const std::string mixed = Repeat("\xC3\xA9", 45) + Repeat("\xE2\x82\xAC", 30) +
                              Repeat("\xF0\x9D\x84\x9E", 30);  // é, €, and a 4-byte clef
    nolvi::Log::Info(mixed);
    // 10 characters of prefix, then 90 of the message: 45 é, 30 €, 15 clefs.
    EXPECT_EQ(label->text, E("Log", Repeat("\xC3\xA9", 45) + Repeat("\xE2\x82\xAC", 30) +
                                        Repeat("\xF0\x9D\x84\x9E", 15)));

    struct Case {
        std::string text;
        std::size_t n;
        std::string cut;
    };
    // The limit counts characters, not bytes: one character of the third text is two bytes long. A
    // limit beyond the end returns the whole text.
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 10, "abc"},
        {"\xC3\xA9\xC3\xA9", 1, "\xC3\xA9"},
        {"a\xFF"
         "bc",
         2, "a\xFF"},                 // a stray byte counts as one character
        {"ab\xE2\x82", 3, "ab\xE2"},  // so does a sequence cut short
        {"", 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AppLog::FirstChars(c.text, c.n), c.cut) << c.text;
}

TEST_F(AppLogTest, UploadSendsNameAndDataAsAForm) {
    h.platform().settings().SetString("login", "rider@example.com");
    ASSERT_TRUE(h.platform().clock().SetTimeZone("Asia/Kolkata"));
    // The clock is set in UTC, where it is 08:33:09; the zone is 5:30 ahead, so the stamp in the
    // name proves that local time is used, half hour included.
    h.platform().clock().SetUtcMillis(1709627589000);  // 14:03:09 on 5 March 2024 in Kolkata
    h.platform().http().Route("POST", kScript, TestHttp::Reply{200, ""});

    // No entry yet: the data field is there and empty.
    testing::RecordedRequest first = Upload();
    EXPECT_TRUE(first.HasForm("data"));
    EXPECT_EQ(first.Form("data"), "");
    EXPECT_TRUE(h.Logged("Log sent"));

    nolvi::Log::Warning("SensorManager: second");
    testing::RecordedRequest r = Upload();
    EXPECT_EQ(r.Method(), "POST");
    EXPECT_EQ(r.Url(), "https://logs.example.test/Nolvi/MobileApp/mobileAppLog.php");
    EXPECT_EQ(r.Form("name"), "rider@example.com-20240305140309");
    // The first upload's "Log sent" is an entry like any other and comes first here. Each entry is
    // followed by a line break of its own.
    EXPECT_EQ(r.Form("data"),
              E("Log", "Log sent") + "\n" + E("Warning", "SensorManager: second") + "\n");
    EXPECT_TRUE(r.request.headers.empty());
    // The log stays as it was.
    EXPECT_EQ(log->logs().size(), 3u);
}

// Covers both ways to fail: the request goes out and comes back with an error, or the endpoint is
// refused and nothing is sent. Plain http passes only for this machine's own loopback addresses.
TEST_F(AppLogTest, UploadReportsSuccessOnlyWhenTheRequestSucceeded) {
    struct Case {
        const char* what;
        std::string endpoint;
        TestHttp::Reply reply;
        bool sent;
        const char* outcome;
    };
    // A reply with text adds a line that quotes it, so the first case logs "Log sent" as well as
    // its own outcome. With an empty reply "Log sent" is the outcome.
    const Case cases[] = {
        {"ok",
         "https://logs.example.test",
         {200, "stored"},
         true,
         "AppLog: log endpoint replied: stored"},
        {"HTTP error",
         "https://logs.example.test",
         {500, "oops"},
         false,
         "AppLog: log upload failed: HTTP 500"},
        {"transport",
         "https://logs.example.test",
         {0, "", "Host unreachable"},
         false,
         "AppLog: log upload failed: Host unreachable"},
        {"no endpoint",
         "",
         {200, ""},
         false,
         "AppLog: log not sent: no secure log endpoint is set"},
        {"not http",
         "file:///etc",
         {200, ""},
         false,
         "AppLog: log not sent: no secure log endpoint is set"},
        // Never in clear text over a network, even when the configuration says so.
        {"plain http",
         "http://logs.example.test",
         {200, ""},
         false,
         "AppLog: log not sent: no secure log endpoint is set"},
        // Read as the log host by a parser that stops at the backslash.
        {"backslash",
         "https://logs.example.test\\@evil.test",
         {200, ""},
         false,
         "AppLog: log not sent: no secure log endpoint is set"},
        {"user-info",
         "https://me@logs.example.test",
         {200, ""},
         false,
         "AppLog: log not sent: no secure log endpoint is set"},
        {"loopback look-alike",
         "http://127.0.0.1.evil.test",
         {200, ""},
         false,
         "AppLog: log not sent: no secure log endpoint is set"},
        // The simulator on this machine.
        {"loopback http", "http://127.0.0.1:8080", {200, ""}, true, "Log sent"},
        {"loopback IPv6", "http://[::1]:8080/", {200, ""}, true, "Log sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so lines and requests of the case before must go, or they
        // would satisfy the checks of this one.
        h.ClearLogs();
        h.platform().http().ClearRequests();
        h.platform().settings().SetString(AppLog::kLogEndpointKey, c.endpoint);
        h.platform().http().Route("POST", kScript, c.reply);
        log->UploadLog();
        h.StepFrames(3);
        EXPECT_EQ(h.Logged("Log sent"), c.sent);
        EXPECT_TRUE(h.Logged(c.outcome));
        // Works out from the table whether a request is due. A refused endpoint is the case with
        // `sent` false although its reply is a plain 200 without a transport error; the 500 and
        // the unreachable host did go out.
        const bool requested = c.sent || c.reply.status != 200 || !c.reply.transportError.empty();
        EXPECT_EQ(h.platform().http().RequestsTo("*").size(), requested ? 1u : 0u);
    }
    h.platform().settings().SetString(AppLog::kLogEndpointKey, "https://logs.example.test");
    h.platform().http().Route("POST", kScript, TestHttp::Reply{500, "oops"});
    log->UploadLog();
    // The reply's text is logged after a failure too, and last, so it is the entry at the back.
    h.StepFrames(3);
    // The outcome lines are entries of the log themselves.
    EXPECT_EQ(log->logs().back().text, E("Log", "AppLog: log endpoint replied: oops"));
}

TEST_F(AppLogTest, AnUploadHasTenSecondsAndRunsOneAtATime) {
    // The route gives no answer, so only the time limit can end this upload.
    h.platform().http().Route("POST", kScript, TestHttp::Reply::Never());
    log->UploadLog();
    h.StepFrames(1);
    log->UploadLog();  // while the first one runs
    h.StepFrames(1);
    EXPECT_TRUE(h.Logged("AppLog: an upload is still running; this one is not sent"));
    ASSERT_EQ(h.platform().http().CountTo(kScript), 1);
    EXPECT_EQ(h.platform().http().LastTo(kScript)->request.timeoutSeconds, 10);
    // 9.5 seconds are still within the limit of 10 and one more goes past it, which pins the
    // timeout from both sides.
    h.Advance(9.5);
    EXPECT_FALSE(h.Logged("AppLog: log upload failed"));
    h.Advance(1);
    EXPECT_TRUE(h.Logged("AppLog: log upload failed: " + std::string(TestHttp::kTimeoutError)));
    // Once it ended, the next upload goes out.
    h.platform().http().Route("POST", kScript, TestHttp::Reply{200, ""});
    // The timeout must also clear the mark of a running upload, or this one would be turned away
    // like the second.
    Upload();
    EXPECT_TRUE(h.Logged("Log sent"));
}

TEST_F(AppLogTest, DestroyingTheLogCancelsItsUploadAndHearsNoMore) {
    // The reply is due after a second, so the request is still pending when the log is destroyed.
    h.platform().http().Route("POST", kScript, TestHttp::Reply{200, "stored"}.After(1));
    log->UploadLog();
    h.StepFrames(1);
    ASSERT_EQ(h.platform().http().PendingCount(), 1);
    h.engine().Destroy(&log->GetNode());
    h.StepFrames(1);
    EXPECT_EQ(h.platform().http().CancelledCount(), 1);
    EXPECT_EQ(h.platform().http().PendingCount(), 0);
    // Runs past the moment the reply was due, so a callback into the destroyed log would show up
    // here.
    h.Advance(2);
    EXPECT_FALSE(h.Logged("Log sent"));
}

TEST_F(AppLogTest, KeepsTheNewestTwentyThousandEntries) {
    for (int i = 0; i <= 20000; ++i) log->HandleLog("line " + std::to_string(i), "", LogKind::Log);
    ASSERT_EQ(log->logs().size(), AppLog::kMaxEntries);
    EXPECT_EQ(log->logs().front().text, E("Log", "line 1"));
    EXPECT_EQ(log->logs().back().text, E("Log", "line 20000"));
    EXPECT_EQ(log->droppedEntries(), 1u);
    h.platform().http().Route("POST", kScript, TestHttp::Reply{200, ""});
    const std::string data = Upload().Form("data");
    // Searching backwards from position 0 can match only at the very start, so 0 means the data
    // begins with this text. The notice about dropped entries stands ahead of the oldest line
    // kept; it is not among the stored entries, whose number is already at the limit.
    EXPECT_EQ(data.rfind(E("Warning", "AppLog: 1 older entries were dropped") + "\n" +
                             E("Log", "line 1") + "\n",
                         0),
              0u);
}

TEST_F(AppLogTest, HugeLinesAreBoundedWithoutSplittingACharacter) {
    // 3 << 19 is 1,572,864 characters of two bytes each.
    log->HandleLog(Repeat("\xC3\xA9", 3 << 19), "", LogKind::Log);  // 3 MiB
    const std::string& text = log->logs().back().text;
    EXPECT_LE(text.size(), AppLog::kMaxEntryBytes);
    EXPECT_EQ(text.substr(text.size() - 2), "\xC3\xA9");
    // Without the prefix an even number of bytes must remain; an odd one would mean that a
    // two-byte character was cut in half.
    EXPECT_EQ((text.size() - E("Log", "").size()) % 2, 0u);

    const std::string mib(1 << 20, 'x');
    // One entry may be shortened before it is stored, so the test does not foretell how many stay.
    // It checks only that texts and stack traces together keep to the limit and that something had
    // to go.
    for (int i = 0; i < 40; ++i) log->HandleLog(mib, "", LogKind::Log);
    std::size_t bytes = 0;
    for (const auto& e : log->logs()) bytes += e.text.size() + e.stackTrace.size();
    EXPECT_LE(bytes, AppLog::kMaxBytes);
    EXPECT_GT(log->droppedEntries(), 0u);
}

// Only the value is replaced. The key, the quotes with their escapes and the rest of the line
// stay, so a masked line can still be read.
TEST(AppLogRedactTest, SecretValuesNeverReachTheLog) {
    struct Case {
        std::string line;
        std::string redacted;
    };
    // Keys match in any case and as part of longer names such as refresh_token. Quotes may be
    // escaped once or several times where JSON sits inside a string, and an escaped quote within a
    // value does not end it, or the rest of that password would remain. A bare null is masked
    // without quotes, while an empty value or the mere word is left alone.
    const Case cases[] = {
        {R"({"status":200,"data":{"uuid":"u-1","token":"tok-AB12"}})",
         R"({"status":200,"data":{"uuid":"u-1","token":"***"}})"},
        {R"("token" : "tok-AB12", "units": 1)", R"("token" : "***", "units": 1)"},
        {"email=a%40b.c&password=hunter2&remember=1", "email=a%40b.c&password=***&remember=1"},
        {"GET road/started?token=tok-AB12&x=1", "GET road/started?token=***&x=1"},
        {"header token: tok-AB12 sent", "header token: *** sent"},
        {R"(frame {\"type\":\"register\",\"token\":\"tok-AB12\"}|||)",
         R"(frame {\"type\":\"register\",\"token\":\"***\"}|||)"},
        {R"(reply "{\\\"token\\\":\\\"tok-AB12\\\"}")", R"(reply "{\\\"token\\\":\\\"***\\\"}")"},
        {R"({"access_token":"a1","refresh_token":"r1","stravaToken":"s1"})",
         R"({"access_token":"***","refresh_token":"***","stravaToken":"***"})"},
        {R"({"Password":"Pa\"ss","PASSWD":"x"})", R"({"Password":"***","PASSWD":"***"})"},
        {"client_secret='abc'", "client_secret='***'"},
        {R"({"token":null})", R"({"token":***})"},
        // Nothing to hide.
        {"Invalid token, please log in again", "Invalid token, please log in again"},
        {"password reset mail sent", "password reset mail sent"},
        {R"({"token":""})", R"({"token":""})"},
        {"token", "token"},
        {"token=", "token="},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactSecrets(c.line), c.redacted) << c.line;
}

// The last two bytes form a 16-bit number, low byte first: -100 gives 0, 0 gives 0x8000 and 100
// gives 0xFFFF. So 1.4439121 lies about 473 above 32768, at 33241 or 0x81D9, written D9 81.
// Converting a float that does not fit the integer type is undefined in C++, so 250 is held at the
// value for 100, and NaN is sent as 0.
TEST(DebugMTest, GradePacketsAreClampedBeforeNarrowing) {
    struct Case {
        float grade;
        const char* text;
    };
    // The text has no leading zeros, so a zero byte reads "0", and each byte is followed by a
    // space, the last one too.
    const Case cases[] = {
        {1.4439121f, "46 D9 81 "}, {-4.453297f, "46 4C 7A "},   {0, "46 0 80 "},
        {100, "46 FF FF "},        {250, "46 FF FF "},          {-100, "46 0 0 "},
        {-300, "46 0 0 "},         {std::nanf(""), "46 0 80 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugM::PacketText(DebugM::SlopePacket(c.grade)), c.text) << c.grade;
}

// The log in the app's own scene.
class AppLogSceneTest : public ::testing::Test {
protected:
    // The settings go in through the harness's callback, so that they are in place when the app's
    // scene starts.
    AppLogSceneTest()
        : h([](testing::TestPlatform& p) {
              p.settings().SetInt(AppLog::kShowPanelKey, 1);
              p.settings().SetString(AppLog::kLogEndpointKey, "https://logs.example.test");
              p.settings().SetString("login", "rider@example.com");
              p.http().Route("POST", kScript, TestHttp::Reply{200, "stored"});
          }) {}
    AppHarness h;
};

TEST_F(AppLogSceneTest, SelfTestLogsTheExpectedAndTheComputedPackets) {
    Node* selfTest = h.Find("MobileAPP/AppLog/DebugM");
    ASSERT_NE(selfTest, nullptr);
    // Drops the lines of the app's start, because the test compares the whole list and one extra
    // line would fail it.
    h.ClearLogs();
    // Activating the node is what runs the self-test.
    selfTest->SetActive(true);
    h.StepFrames(1);
    std::vector<std::string> lines;
    for (const auto& l : h.logs()) lines.push_back(l.message);
    // Taken letter by letter: the first "expecting" line has no space at its end, the second has
    // one.
    const std::vector<std::string> expected = {
        "expecting 46 D9 81",
        "[SLOPE DEBUG] BLE WAHOO slope packet: 46 D9 81 ",
        "expecting 46 4C 7A ",
        "[SLOPE DEBUG] BLE WAHOO slope packet: 46 4C 7A ",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_NE(h.TextOf("MobileAPP/AppLog/DebugPanel/LogText")
                  .find(E("Log", "[SLOPE DEBUG] BLE WAHOO slope packet: 46 4C 7A ")),
              std::string::npos);
}

TEST_F(AppLogSceneTest, AWholeSessionLeavesNoSecretInTheLogOrItsUpload) {
    // Each of these is written below in at least one form: form data, JSON, a list of headers,
    // JSON escaped inside JSON, or plain words.
    const std::vector<std::string> secrets = {"tok-9f8e7d6c", "hunter2-Pass", "strava-5x5"};
    nolvi::Log::Info(
        "API MANAGER: POST auth/login email=rider%40example.com&password=hunter2-Pass");
    nolvi::Log::Info(R"(API MANAGER: reply {"status":200,"message":"ok","data":{"uuid":"u-77",)"
                     R"("token":"tok-9f8e7d6c","email":"rider@example.com","units":0}})");
    nolvi::Log::Info("LoginManager: stored session uuid=u-77 token=tok-9f8e7d6c");
    nolvi::Log::Info(
        "API MANAGER: GET roads/started headers client-type: 0, uuid: u-77, "
        "token: tok-9f8e7d6c, timezone: 1");
    nolvi::Log::Warning(R"(MobileGateway: send {"type":0,"request":"register","payload":)"
                        R"("{\"uuid\":\"u-77\",\"token\":\"tok-9f8e7d6c\"}"}|||)");
    nolvi::Log::Info(R"(Cat3Manager: connected services {"strava_access_token":"strava-5x5"})");
    // These lines reach the log through the queue and not through the platform log, so masking has
    // to cover that way in as well.
    std::thread ble([] {
        AppLog::Log("SensorManager: relay start token=tok-9f8e7d6c");
        AppLog::Log("BLE: Part: 0 - DidUpdateValueForCharacteristic");
    });
    ble.join();
    nolvi::Log::Error(
        "API MANAGER: NON 200 response (401)  {\"status\":401,\"token\":\"tok-9f8e7d6c\"}");
    // The worker left two lines and one is taken per frame, so three frames are enough to have
    // both in the panel and the upload.
    h.StepFrames(3);

    const std::string panel = h.TextOf("MobileAPP/AppLog/DebugPanel/LogText");
    h.Press("MobileAPP/AppLog/DebugPanel/UploadButton");
    ASSERT_TRUE(h.RunUntil([&] { return h.Logged("Log sent"); }, 2));
    const auto* r = h.platform().http().LastTo(kScript);
    ASSERT_NE(r, nullptr);
    const std::string data = r->Form("data");
    // Only the start is compared, as the rest of the name is the time of the upload.
    EXPECT_EQ(r->Form("name").rfind("rider@example.com-", 0), 0u);

    // The panel, the data and the upload's name are searched separately, since a secret kept out
    // of one could still appear in another.
    for (const auto& s : secrets) {
        EXPECT_EQ(data.find(s), std::string::npos) << s;
        EXPECT_EQ(panel.find(s), std::string::npos) << s;
        EXPECT_EQ(r->Form("name").find(s), std::string::npos) << s;
    }
    // What is not secret is still there to read.
    EXPECT_NE(data.find("API MANAGER: POST auth/login email=rider%40example.com&password=***"),
              std::string::npos);
    // The user id next to the token stays, and the backslashes of the inner JSON are unchanged.
    EXPECT_NE(data.find(R"(\"uuid\":\"u-77\",\"token\":\"***\")"), std::string::npos);
    EXPECT_NE(data.find(E("Log", "SensorManager: relay start token=***")), std::string::npos);
}

// Lines and handlers of one run of the app are gone when the next one starts.
TEST(AppStateTest, AFreshAppStartsClean) {
    int unauthorized = 0;
    {
        AppHarness first;
        // The counter lives outside both apps, so a handler that outlived the first one would
        // raise it during the second.
        APIManager::OnUnauthorized.Add([&] { ++unauthorized; });
        // No frame runs after this, so the line is still queued when the first app ends.
        std::thread worker([] { AppLog::Log("from the first app"); });
        worker.join();
        ASSERT_EQ(AppLog::threadLog()->Size(), 1u);
    }
    EXPECT_EQ(AppLog::threadLog(), nullptr);
    AppLog::Log("between apps");  // nobody listens: dropped

    AppHarness second([](testing::TestPlatform& p) {
        testing::RouteServers(p);
        // The HTTP status is 200 and the 401 stands in the body, which the app must treat as
        // unauthorized all the same.
        p.http().Route("GET", "who", TestHttp::Reply{200, R"({"status":401,"message":"no"})"});
    });
    ASSERT_NE(AppLog::threadLog(), nullptr);
    EXPECT_EQ(AppLog::threadLog()->Size(), 0u);
    bool failed = false;
    APIManager::instance->Call<int>("who", std::nullopt, nullptr,
                                    [&](const std::string&, const std::string&) { failed = true; });
    // Waits for the error callback, so the 401 has been handled before the counter is read.
    ASSERT_TRUE(second.RunUntil([&] { return failed; }, 5));
    EXPECT_EQ(unauthorized, 0);
    // Shows that the second app did meet a 401; without it the zero above would prove nothing.
    EXPECT_TRUE(second.Logged("401 from : "));
    EXPECT_FALSE(second.Logged("from the first app"));
    EXPECT_FALSE(second.Logged("between apps"));
}

}  // namespace
}  // namespace nolvi
