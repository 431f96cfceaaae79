/*
 * Checks the test support itself: scripted HTTP replies, sockets, the virtual clock and its time
 * zones, taps through the scene, log capture and app restart. The HTTP and WebSocket tests queue
 * something, assert that nothing has arrived yet, then step frames and look at the result, because
 * completions and socket events are handed over with a frame. Failures that a helper is meant to
 * raise are caught with EXPECT_NONFATAL_FAILURE, so the test passes only if they do occur.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

// Unix seconds of a UTC date and time.
std::int64_t Utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 15 January 2026 becomes 126, 0, 15.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC; mktime would apply the process's TZ, which the C library
    // comparison below changes.
    return static_cast<std::int64_t>(timegm(&tm));
}

// Sends requests as the app would and notes each outcome with the virtual time it came in. A
// request still waiting, or cancelled, is told from an answered one by its at, which stays -1
// until the completion runs.
class HttpTest : public ::testing::Test {
protected:
    struct Result {
        HttpResponse response;
        double at = -1;  // virtual seconds when the completion ran
    };
    Result& Send(const std::string& method, const std::string& url, double timeout = 0) {
        // Each Result has its own allocation: the returned reference and the pointer held by the
        // completion must survive a later Send that makes the vector grow.
        results_.push_back(std::make_unique<Result>());
        Result* r = results_.back().get();
        HttpRequest req;
        req.method = method;
        req.url = url;
        req.timeoutSeconds = timeout;
        req.headers = {{"Token", "t1"}};
        lastId_ = http().Send(req, [this, r](const HttpResponse& resp) {
            r->response = resp;
            r->at = h_.platform().clock().ElapsedSeconds();
        });
        return *r;
    }
    TestHttp& http() { return h_.platform().http(); }
    EngineHarness h_;
    std::vector<std::unique_ptr<Result>> results_;
    Http::RequestId lastId_ = 0;
};

TEST_F(HttpTest, RoutesMatchPathsExactlyOrByPrefixAndLaterRoutesReplace) {
    http().Route("GET", "api/items", TestHttp::Reply{200, "old"});
    // Same method and path as the line before, so this reply takes over and "old" must not show up
    // below.
    http().Route("GET", "api/items", TestHttp::Reply{200, "items"});
    http().Route("GET", "api/*", TestHttp::Reply{404, "any api"});
    // A request for api/items/7 fits both wildcard routes and gets its 201 from this longer one.
    http().Route("GET", "api/items/*", TestHttp::Reply{201, "one item"});
    http().Route("POST", "api/items", [](const HttpRequest& r) {
        return TestHttp::Reply{200, "posted " + r.form.at(0).second};
    });
    // Scheme, host, port and query play no part in the match. The method does: the DELETE below
    // finds no route although its path has two.
    auto& exact = Send("GET", "http://host:8080/api/items?q=a%20b+c&n=1");
    auto& longest = Send("GET", "https://host/api/items/7");
    auto& prefix = Send("GET", "http://host/api/other");
    auto& none = Send("DELETE", "http://host/api/items");
    HttpRequest post{"POST", "http://host/api/items", {}, {{"name", "x"}}, 0};
    HttpResponse posted;
    http().Send(post, [&](const HttpResponse& r) { posted = r; });

    EXPECT_EQ(exact.at, -1) << "completions wait for the next frame";
    h_.StepFrames(1);
    EXPECT_EQ(exact.response.body, "items");
    EXPECT_EQ(longest.response.status, 201);
    EXPECT_EQ(prefix.response.body, "any api");
    // A request without a route is answered too, with status 0 and an error naming it, rather than
    // failing the test.
    EXPECT_EQ(none.response.status, 0);
    EXPECT_EQ(none.response.error, "no route: DELETE http://host/api/items");
    EXPECT_EQ(posted.body, "posted x");

    ASSERT_EQ(http().Requests().size(), 5u);
    const auto& first = http().Requests().front();
    EXPECT_EQ(first.Path(), "api/items");
    // Both %20 and + decode to a space, so a%20b+c reads as "a b c".
    EXPECT_EQ(first.Query("q"), "a b c");
    EXPECT_EQ(first.Header("token"), "t1");
    EXPECT_FALSE(first.HasHeader("uuid"));
    // CountTo ignores the method and counts unrouted requests: the GET, the DELETE and the POST
    // make three.
    EXPECT_EQ(http().CountTo("api/items"), 3);
    EXPECT_EQ(http().CountTo("api/*"), 5);
}

TEST_F(HttpTest, DelaysNeverCancelAndTimeOutRunOnTheVirtualClock) {
    http().Route("GET", "slow", TestHttp::Reply(200, "late").After(2.0));
    http().Route("GET", "never", TestHttp::Reply::Never());
    auto& slow = Send("GET", "http://h/slow");
    auto& never = Send("GET", "http://h/never");
    auto& timed = Send("GET", "http://h/never", 5.0);
    auto& cancelled = Send("GET", "http://h/slow");
    // lastId_ belongs to the latest Send, so this stops the second slow request and leaves the
    // first one running.
    http().Cancel(lastId_);

    // 1.99 s is 238.8 frames, so 239 run and the clock stands at about 1.992, short of the reply.
    // The next 0.02 s is 2.4 frames, rounded up to 3, which carries it past 2.0.
    h_.Advance(1.99);
    EXPECT_EQ(slow.at, -1);
    h_.Advance(0.02);
    EXPECT_EQ(slow.response.body, "late");
    // Completions run on frame boundaries, so they may come up to one frame after the due time.
    EXPECT_NEAR(slow.at, 2.0, HarnessBase::kFrame + 1e-9);
    h_.Advance(60);
    EXPECT_EQ(never.at, -1);
    EXPECT_EQ(cancelled.at, -1);
    EXPECT_EQ(timed.response.error, TestHttp::kTimeoutError);
    EXPECT_NEAR(timed.at, 5.0, HarnessBase::kFrame + 1e-9);
    EXPECT_EQ(http().PendingCount(), 1);  // the one that never answers
    EXPECT_EQ(http().CancelledCount(), 1);
}

TEST(SocketsTest, WebSocketEventsArriveNextFrameInOrder) {
    EngineHarness h;
    auto& sockets = h.platform().sockets();
    auto ws = sockets.CreateWebSocket();
    std::vector<std::string> events;
    ws->onOpen = [&] { events.push_back("open"); };
    ws->onMessage = [&](const std::string& d, bool bin) {
        events.push_back((bin ? "bin:" : "text:") + d);
    };
    ws->onClose = [&](int code) { events.push_back("close " + std::to_string(code)); };
    ws->Connect("ws://road/1");
    auto server = sockets.LastWebSocket();
    // The app's socket and the server's end are one object; the test plays the server through its
    // Server methods.
    ASSERT_EQ(server.get(), ws.get());
    EXPECT_EQ(server->url(), "ws://road/1");
    // Sent before the socket has opened, these must still arrive after the open event and in this
    // order.
    server->ServerSend("a");
    server->ServerSend("b", true);
    EXPECT_FALSE(ws->IsOpen());
    EXPECT_TRUE(events.empty());
    h.StepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"open", "text:a", "bin:b"}));

    ws->SendText("hello");
    server->ServerSend("in flight");
    ws->Close();
    // The state changes at once, while onClose waits for the next frame.
    EXPECT_FALSE(ws->IsOpen());
    // A send after Close is left out of sent() and only adds to droppedSends().
    ws->SendBinary("after close");
    h.StepFrames(1);
    // 1000 is the WebSocket code for a normal closure.
    EXPECT_EQ(events.back(), "close 1000");
    EXPECT_EQ(events.size(), 4u) << "a frame in flight is dropped once the app closed";
    ASSERT_EQ(server->sent().size(), 1u);
    EXPECT_EQ(server->sent()[0].data, "hello");
    EXPECT_EQ(server->droppedSends(), 1);

    // Without auto-open the server decides when (and whether) the socket opens.
    sockets.autoOpen = false;
    auto ws2 = sockets.CreateWebSocket();
    bool opened = false;
    ws2->onOpen = [&] { opened = true; };
    ws2->Connect("ws://road/2");
    h.StepFrames(3);
    EXPECT_FALSE(opened);
    sockets.LastWebSocket()->ServerOpen();
    h.StepFrames(1);
    EXPECT_TRUE(opened);
}

TEST(SocketsTest, UdpDeliversOnAThreadAndPostsSendFailures) {
    EngineHarness h;
    auto udp = h.platform().sockets().CreateUdp();
    std::thread::id receivedOn;
    std::vector<std::uint8_t> got;
    udp->onReceive = [&](const std::uint8_t* d, std::size_t n) {
        receivedOn = std::this_thread::get_id();
        got.assign(d, d + n);
    };
    std::string error;
    udp->onError = [&](const std::string& e) { error = e; };
    ASSERT_TRUE(udp->Connect("127.0.0.1", 7000));
    auto peer = h.platform().sockets().LastUdp();
    EXPECT_EQ(peer->port(), 7000);

    // The checks below read receivedOn and got without a lock, so the delivering thread must be
    // done with them when this returns.
    EXPECT_TRUE(peer->DeliverOnThread({1, 2, 3}));
    EXPECT_NE(receivedOn, std::this_thread::get_id());
    EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 2, 3}));
    // Deliver, in contrast, runs the callback on the calling thread.
    EXPECT_TRUE(peer->Deliver({4}));
    EXPECT_EQ(receivedOn, std::this_thread::get_id());

    // Only the next send fails: {9} is not recorded, {10} goes through, and the error itself waits
    // for a frame.
    peer->FailSend("network down");
    udp->Send({9});
    udp->Send({10});
    EXPECT_EQ(error, "");
    h.StepFrames(1);
    EXPECT_EQ(error, "network down");
    EXPECT_EQ(peer->sent(), (std::vector<std::vector<std::uint8_t>>{{10}}));
    udp->Close();
    EXPECT_FALSE(peer->Deliver({5}));
}

TEST(VirtualClockTest, StartsInUtcAndFramesAddUpToWholeMilliseconds) {
    EngineHarness h;
    VirtualClock& clock = h.platform().clock();
    EXPECT_EQ(clock.UtcMillis(), Utc(2026, 1, 15, 12, 0, 0) * 1000);
    EXPECT_EQ(clock.LocalOffsetSeconds(clock.UtcMillis() / 1000), 0);
    const double steady = clock.SteadySeconds();
    // 120 frames of 1/120 s must give exactly 1000 ms. Cutting each frame to whole milliseconds (8
    // of 8.33) would lose time and end at 960.
    h.StepFrames(120);
    EXPECT_EQ(clock.UtcMillis(), Utc(2026, 1, 15, 12, 0, 1) * 1000);
    EXPECT_NEAR(clock.SteadySeconds() - steady, 1.0, 1e-9);
    clock.SetUtcMillis(0);
    EXPECT_EQ(clock.UtcMillis(), 0);
    EXPECT_NEAR(clock.SteadySeconds() - steady, 1.0, 1e-9) << "setting the wall clock";
    // The engine's clock reads the platform's wall clock, so the jump shows there as well.
    EXPECT_EQ(h.engine().GetClock().UtcSeconds(), 0);
}

TEST(VirtualClockTest, TimeZonesFollowTheirRules) {
    VirtualClock clock;
    ASSERT_TRUE(clock.SetTimeZone("Europe/Berlin"));
    // Berlin changes its clocks at 01:00 UTC on the last Sundays of March and October. Each pair
    // of checks takes the last second before the change and the first one after it.
    EXPECT_EQ(clock.LocalOffsetSeconds(Utc(2026, 3, 29, 0, 59, 59)), 3600);
    EXPECT_EQ(clock.LocalOffsetSeconds(Utc(2026, 3, 29, 1, 0, 0)), 7200);
    EXPECT_EQ(clock.LocalOffsetSeconds(Utc(2026, 10, 25, 0, 59, 59)), 7200);
    EXPECT_EQ(clock.LocalOffsetSeconds(Utc(2026, 10, 25, 1, 0, 0)), 3600);
    EXPECT_EQ(clock.LocalOffsetSeconds(Utc(2045, 7, 1, 0, 0, 0)), 7200) << "past the table";
    ASSERT_TRUE(clock.SetTimeZone("Asia/Kolkata"));
    EXPECT_EQ(clock.LocalOffsetSeconds(Utc(2026, 6, 1, 0, 0, 0)), 19800);
    clock.SetFixedOffset(-3 * 3600);
    EXPECT_EQ(clock.LocalOffsetSeconds(Utc(2026, 6, 1, 0, 0, 0)), -3 * 3600);
    EXPECT_NONFATAL_FAILURE(clock.SetTimeZone("../etc/passwd"), "unknown time zone");
    EXPECT_EQ(clock.LocalOffsetSeconds(0), -3 * 3600) << "a bad name keeps the zone";
}

// The zone reader agrees with the C library on both hemispheres, odd offsets and the years
// after the files' transition tables end.
TEST(VirtualClockTest, ZoneOffsetsMatchTheCLibrary) {
    const char* saved = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer getenv returned.
    const std::string savedTz = saved ? saved : "";
    for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Sydney",
                             "America/Santiago", "Pacific/Chatham", "Asia/Kolkata", "UTC"}) {
        SCOPED_TRACE(zone);
        auto info = ZoneInfo::Load(zone);
        ASSERT_TRUE(info);
        setenv("TZ", zone, 1);
        // localtime_r need not look at TZ again by itself, so the new zone is loaded explicitly.
        tzset();
        int mismatches = 0;
        // The step is three days plus 5821 s, about 1 h 37 min, so the samples wander through the
        // hours of the day instead of testing the same one.
        for (std::int64_t t = Utc(1995, 1, 1, 0, 0, 0); t < Utc(2060, 1, 1, 0, 0, 0);
             t += 3 * 86400 + 5821) {
            const std::time_t tt = static_cast<std::time_t>(t);
            std::tm local{};
            localtime_r(&tt, &local);
            // The count goes up only on a mismatch, and just the first three per zone are
            // reported.
            if (info->OffsetAt(t) != local.tm_gmtoff && ++mismatches < 4)
                ADD_FAILURE() << "at " << t << ": " << info->OffsetAt(t) << " vs "
                              << local.tm_gmtoff;
        }
    }
    // A TZ that was unset is removed again rather than set to empty, which the C library treats
    // differently.
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A stretched panel with a canvas group and one button. Tests switch off one condition for a tap
// at a time and count the clicks that really reach the button.
class PressTest : public ::testing::Test {
protected:
    PressTest() {
        panel_ = h_.engine().CreateNode("Panel");
        panel_->Stretch();
        panel_->AddComponent<Image>();
        group_ = &panel_->AddComponent<CanvasGroup>();
        auto button = panel_->AddChild("Ok");
        button->AddComponent<Image>();
        button->AddComponent<Button>().onClick.Add([this] { ++clicks_; });
        button->AddChild("Label")->AddComponent<Text>("OK");
    }
    EngineHarness h_;
    NodePtr panel_;
    CanvasGroup* group_ = nullptr;
    int clicks_ = 0;
};

TEST_F(PressTest, TapsReachOnlyButtonsThatCanTakeThem) {
    h_.Press("Panel/Ok");
    EXPECT_EQ(clicks_, 1);
    // The button node has no Text of its own; this comes from its Label child.
    EXPECT_EQ(h_.TextOf("Panel/Ok"), "OK");

    // Each switch is put back before the next one is tried, so only one reason at a time can stop
    // the tap.
    group_->interactable = false;
    EXPECT_FALSE(h_.TryPress("Panel/Ok"));
    group_->interactable = true;
    group_->blocksRaycasts = false;
    EXPECT_FALSE(h_.TryPress("Panel/Ok"));
    group_->blocksRaycasts = true;

    // Stretched over the same area and created after the panel, this node takes the touch meant
    // for the button.
    auto cover = h_.engine().CreateNode("Cover");
    cover->Stretch();
    cover->AddComponent<Image>();
    EXPECT_NONFATAL_FAILURE(h_.Press("Panel/Ok"), "lands on Cover");
    cover->SetActive(false);
    EXPECT_TRUE(h_.TryPress("Panel/Ok"));
    // Only the first press and the one after hiding the cover count; the refused ones sent no tap.
    EXPECT_EQ(clicks_, 2);

    // Hiding the parent is enough to make the button count as not shown.
    panel_->SetActive(false);
    EXPECT_FALSE(h_.IsShown("Panel/Ok"));
    EXPECT_FALSE(h_.TryPress("Panel/Ok"));
    EXPECT_NONFATAL_FAILURE(h_.Press("Panel/Missing"), "no such node");
}

// The harness taps exactly when the engine would hand the tap to a control that acts on it.
TEST(HarnessTapTest, TheVerdictOnATapIsTheEngines) {
    struct Case {
        const char* name;
        bool iconButtonEnabled;
        bool rowInteractable;
        bool clicks;
    };
    // A disabled button is passed over and the tap goes up to the row, which takes it only if
    // interactable. An enabled icon button takes the tap first, so the locked row behind it does
    // not matter.
    for (const Case c : {Case{"disabled icon button, row takes it", false, true, true},
                         Case{"disabled icon button, locked row", false, false, false},
                         Case{"icon button in front of a locked row", true, false, true}}) {
        EngineHarness h;
        int clicks = 0;
        auto row = h.engine().CreateNode("Row");
        row->Stretch();
        row->AddComponent<Image>();
        auto& rowButton = row->AddComponent<Button>();
        rowButton.interactable = c.rowInteractable;
        // Both buttons add to one counter, so a tap that triggered both would show up as 2.
        rowButton.onClick.Add([&] { ++clicks; });
        auto icon = row->AddChild("Icon");
        icon->AddComponent<Image>();
        auto& iconButton = icon->AddComponent<Button>();
        iconButton.SetEnabled(c.iconButtonEnabled);
        iconButton.onClick.Add([&] { ++clicks; });

        const bool tapped = h.TryPress("Row/Icon");
        // A refused TryPress sends nothing, so the same touch goes straight to the engine here.
        // The refusal was right only if this gives no click either.
        if (!tapped) {  // what the tap would have done
            const Vec2 at = icon->WorldRect().Center();
            h.engine().GetInput().PointerDown(at);
            h.engine().GetInput().PointerUp(at);
        }
        EXPECT_EQ(tapped, c.clicks) << c.name;
        EXPECT_EQ(clicks, c.clicks ? 1 : 0) << c.name;
    }
}

TEST(HarnessTest, CapturesLogLinesAndRestartKeepsStoredState) {
    AppHarness h;
    Log::Warning("disk nearly full");
    EXPECT_TRUE(h.Logged("nearly full"));
    EXPECT_EQ(h.logs().back().kind, LogKind::Warning);
    h.platform().settings().SetInt("k", 3);
    // The key holds an int, so reading it as a string gives the default, not "3".
    EXPECT_EQ(h.platform().settings().GetString("k", "none"), "none");

    bool oldCallback = false;
    auto ws = h.platform().sockets().CreateWebSocket();
    ws->onMessage = [&](const std::string&, bool) { oldCallback = true; };
    ws->Connect("ws://x");
    // Lets the socket open first, so that the closed state after Restart is a real change.
    h.StepFrames(1);
    h.Restart();
    EXPECT_EQ(h.platform().settings().GetInt("k"), 3);
    EXPECT_FALSE(ws->IsOpen()) << "the old app's socket closes with it";
    EXPECT_NE(h.Find("MobileAPP"), nullptr);
    // One more frame gives events left over from the old socket their chance to arrive.
    h.StepFrames(1);
    EXPECT_FALSE(oldCallback);
}

}  // namespace
}  // namespace nolvi::testing
