// The gateway channel on the virtual clock: address lookup, socket and keep-alive checks,
// reachability, logout, and what the Screen App's frames do on the phone.

#include <memory>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "link/GatewayFixture.h"
#include "link/ScreenApp.h"
#include "ride/CatXRiding.h"

namespace nolvi::testing {
namespace {

// The fixture scripts the reply to the address lookup, counts the lookups and plays the Screen
// App. Time moves only when a test advances the clock, so the waits add up: a check at 7 s is
// bracketed by one step that ends just before it and one that ends just after.
class GatewayTest : public GatewayFixture {
protected:
    // Refocus comes last, so each test begins with a fresh keep-alive count and the app in focus.
    void SetUp() override {
        GatewayFixture::SetUp();
        Refocus();
    }
    // Counts the recorded requests to the lookup address. ClearRequests sets it back to 0, which
    // the tests with several cases use between them.
    int Lookups() { return h.platform().http().CountTo("gateway"); }
    // Sets the reply for the lookups that follow. Tests call it again midway so that the first
    // lookup fails and the next succeeds.
    void RouteGateway(TestHttp::Reply reply) {
        h.platform().http().Route("GET", "gateway", std::move(reply));
    }
    // The argument goes into the envelope while the HTTP status stays 200, so Address(503) is a
    // refusal inside a delivered reply. The two ports differ so that a test can tell which one the
    // socket used.
    static TestHttp::Reply Address(int status = 200) {
        return TestHttp::Reply{
            200, Envelope(status, R"({"ip":"127.0.0.1","tcp_port":7000,"ws_port":7070})")};
    }
    // A focus change restarts the keep-alive count (the app's start gives none here).
    void Refocus() {
        // Focus goes away and comes back, so there is a change whatever the state was and the app
        // ends in focus.
        h.platform().device().SetFocus(false);
        h.platform().device().SetFocus(true);
        h.Advance(0.05);
    }
    // Closed sockets stay in the list, so this counts every socket made in the test: 2 means that
    // the link has opened a second one.
    int Sockets() { return static_cast<int>(h.platform().sockets().WebSockets().size()); }
    // Looks at every line kept since the last ClearLogs, so clear the log before the part to be
    // judged.
    bool WarnedOrFailed() const {
        for (const auto& line : h.logs())
            if (line.kind != LogKind::Log) return true;
        return false;
    }
    // The gateway sends a request of the Screen App.
    void Request(const std::string& name,
                 const nlohmann::json& payload = nlohmann::json::object()) {
        // A request carries no status, unlike a response. The short advance afterwards lets the
        // link handle the frame, so callers can check the result at once.
        Receive({{"type", "request"},
                 {"timestamp", 1700000000},
                 {"request", name},
                 {"payload", payload}});
        h.Advance(0.05);
    }
    // Puts a connected Screen App straight into place without any frame from the gateway. Each
    // call makes a new object, so calling it again with another scene is how a test moves the
    // Screen App.
    void ConnectScreenApp(const std::string& scene = "menu") {
        auto app = std::make_shared<ScreenApp>();
        app->uniqueID = "screen-1";
        app->connected = true;
        auto status = std::make_shared<MobileGateway::ServerResponses::ClientStatus>();
        status->payload.scene = scene;
        app->latestStatus = status;
        screens().connectedScreenApp = app;
    }
};

TEST_F(GatewayTest, LoginRegistersAsTheFirstFrameOnTheSocketNamedByWsPort) {
    // Queued before the login and gone after it: the queue below holds the registration alone.
    gateway().SendPacket("stale frame|||");
    LogIn();
    const auto pending = gateway().PendingPackets();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].find("\"request\":\"gateway_register\""), std::string::npos);

    const RecordedRequest* lookup = h.platform().http().LastTo("gateway");
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->Header("uuid"), kUuid);
    EXPECT_EQ(lookup->Header("token"), kToken);

    // The reply is read 1 s after it came.
    h.Advance(0.8);
    // The steps bracket the 1 s pause: at 0.8 s there is no socket yet, and the next 0.6 s reach
    // 1.4 s, by which time the link must be connected.
    EXPECT_EQ(Socket(), nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return gateway().IsConnected(); }, 0.6));
    EXPECT_EQ(Socket()->url(), "ws://127.0.0.1:7070/");
    EXPECT_EQ(gateway().ip, "127.0.0.1");
    // 7070 is the ws_port of the reply; 7000, the tcp_port, must not be taken.
    EXPECT_EQ(gateway().port, 7070);
    h.Advance(0.1);
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["request"], "gateway_register");
    EXPECT_EQ(sent[0]["payload"]["token"], kToken);
    EXPECT_EQ(Sent("gateway_register").size(), 1u);
}

TEST_F(GatewayTest, LookupWaitsFiveSecondsForItsReply) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        bool proceeds;
    } cases[] = {
        {"reply at 4.9 s", Address().After(4.9), true},
        {"no reply", TestHttp::Reply::Never(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RouteGateway(c.reply);
        h.ClearLogs();
        // The logout ends the link of the previous case. The requests are cleared only after it,
        // so that the count below starts with this login's own lookup.
        LoginManager::instance->OnDisConnectButtonClick();
        h.platform().http().ClearRequests();
        Refocus();
        LogIn();
        ASSERT_EQ(Lookups(), 1);
        h.Advance(4.8);
        EXPECT_EQ(Lookups(), 1);
        // 4.8 s and 0.4 s make 5.2 s. By then the reply of 4.9 s has arrived and its lookup
        // stands, while the silent one has passed 5 s and a second lookup is out.
        h.Advance(0.4);
        EXPECT_EQ(Lookups(), c.proceeds ? 1 : 2);
        if (c.proceeds) {
            // The reply of 4.9 s is read 1 s later, at 5.9 s. That is 0.7 s from here and well
            // inside the window.
            EXPECT_TRUE(h.RunUntil([&] { return gateway().IsConnected(); }, 1.5));
        } else {
            // Starting over is silent and registers again.
            EXPECT_FALSE(WarnedOrFailed());
            // The flag is set again because the second lookup is under way. One waiting frame
            // means the restart did not add a second registration to the first.
            EXPECT_TRUE(gateway().onInit);
            ASSERT_EQ(gateway().PendingPackets().size(), 1u);
        }
    }
}

TEST_F(GatewayTest, SocketCheckRunsSevenSecondsAfterConnectThenEveryTwo) {
    LogIn();
    ASSERT_TRUE(h.RunUntil([&] { return Socket() != nullptr; }, 2.0));  // the check is armed
    // Times here run from the moment the socket appeared. The close comes at 7.5 s, just after the
    // first check, so only the repeated check can notice it.
    h.Advance(7.5);  // the first check found the socket open
    EXPECT_EQ(Lookups(), 1);
    Socket()->ServerClose(1001);
    h.Advance(1.3);  // the next check is at 9 s
    EXPECT_EQ(Lookups(), 1);
    // 7.5 s and 1.3 s make 8.8 s, still before the check at 9 s; this window ends at 9.3 s.
    EXPECT_TRUE(h.RunUntil([&] { return Lookups() == 2; }, 0.5));
}

// After the peer closes, the link still counts as connected; the check's new start must not
// hand the registration to the dead socket.
TEST_F(GatewayTest, AfterAPeerCloseTheNewSocketGetsTheRegistrationFirst) {
    LogInAndOpen();
    auto first = Socket();
    first->ServerClose(1006);
    ASSERT_TRUE(h.RunUntil([&] { return Lookups() == 2; }, 8.0));
    // IsConnected alone would prove nothing, since it stays true for the closed socket. The count
    // of two sockets shows that the new one is meant.
    ASSERT_TRUE(h.RunUntil([&] { return Sockets() == 2 && gateway().IsConnected(); }, 2.0));
    h.Advance(0.1);
    // No frame was pushed into the first socket after its close, so the registration was not lost
    // there.
    EXPECT_EQ(first->droppedSends(), 0);
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["request"], "gateway_register");
}

TEST_F(GatewayTest, TransportErrorIsLoggedAndTheSocketCheckLooksUpAgainSevenSecondsLater) {
    RouteGateway(TestHttp::Reply::Error("connection refused"));
    // Restarts the 10 s keep-alive count. The test ends its wait for the second lookup within
    // about 7.4 s, so that lookup can only come from the socket check.
    Refocus();
    LogIn();
    h.Advance(0.1);
    EXPECT_TRUE(h.Logged("Got server error: connection refused"));
    // A transport error leaves the channel free to start again, whereas a non-200 reply keeps this
    // flag set and holds the socket check off.
    EXPECT_FALSE(gateway().onInit);
    RouteGateway(Address());
    // 0.1 s and 6.6 s make 6.7 s, short of the 7 s check; the next window reaches 7.3 s.
    h.Advance(6.6);
    EXPECT_EQ(Lookups(), 1);
    EXPECT_TRUE(h.RunUntil([&] { return Lookups() == 2; }, 0.6));
    EXPECT_TRUE(h.RunUntil([&] { return gateway().IsConnected(); }, 1.5));
}

TEST_F(GatewayTest, ABadReplyIsLoggedAndWaitsForTheSocketCheck) {
    // After the text that is no JSON come an empty ip, an ip with a path in it, a missing ws_port
    // and a port above 65535.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "Couldn't deserialize server response. Response was: "},
        {Envelope(200, R"({"ip":"","ws_port":7070})"), "not usable"},
        {Envelope(200, R"({"ip":"10.0.0.5/x","ws_port":7070})"), "not usable"},
        {Envelope(200, R"({"ip":"10.0.0.5","tcp_port":7000})"), "not usable"},
        {Envelope(200, R"({"ip":"10.0.0.5","ws_port":70000})"), "not usable"},
    };
    for (const auto& [body, line] : cases) {
        SCOPED_TRACE(body);
        LoginManager::instance->OnDisConnectButtonClick();
        h.ClearLogs();
        h.platform().http().ClearRequests();
        RouteGateway(TestHttp::Reply{200, body});
        Refocus();
        LogIn();
        // Past the 1 s after which a reply is read, so the verdict on it is already logged.
        h.Advance(1.2);
        EXPECT_TRUE(h.Logged(line));
        EXPECT_FALSE(gateway().onInit);
        EXPECT_EQ(Socket(), nullptr);
        // Nothing of a refused reply is kept. In the case without ws_port the tcp_port 7000 does
        // not step in for it.
        EXPECT_EQ(gateway().port, 0);
        h.Advance(6.4);  // the check is 7 s after the reply was read
        // The reply was read at 1 s, so the check falls at 8 s. It is now 7.6 s, and the next
        // window ends at 8.6 s.
        EXPECT_EQ(Lookups(), 1);
        EXPECT_TRUE(h.RunUntil([&] { return Lookups() == 2; }, 1.0));
    }
}

// A non-200 reply blocks the channel; only the keep-alive check, 10 s after the last send
// (here the focus change), starts it again.
TEST_F(GatewayTest, ANon200ReplyBlocksUntilTheKeepAliveCheck) {
    Refocus();
    RouteGateway(Address(503));
    LogIn();
    h.Advance(1.2);
    EXPECT_TRUE(
        h.Logged("Got a non-200 status from server when getting gateway info: 503. "
                 "Response text was: "));
    EXPECT_TRUE(gateway().onInit);
    // With onInit still set, this call must start no lookup; the count below stays at 1.
    gateway().Init();  // what the socket check would do
    // Brings the time since the focus change to about 9.75 s, just under the 10 s limit. The good
    // address is routed only afterwards.
    h.Advance(8.5);
    EXPECT_EQ(Lookups(), 1);
    RouteGateway(Address());
    EXPECT_TRUE(h.RunUntil([&] { return Lookups() == 2; }, 5.5));
    EXPECT_TRUE(h.RunUntil([&] { return gateway().IsConnected(); }, 1.5));
}

TEST_F(GatewayTest, A401ToTheLookupEndsTheSessionOnce) {
    LogInAndOpen();
    // Stored here so that the missing token at the end shows a removal and not a value that was
    // never there.
    h.platform().settings().SetString("login", "rider@example.com");
    h.platform().secureStore().Set("token", kToken);
    // The server forgot the session: the next lookup (after a lost socket) is refused.
    RouteGateway(Address(401));
    Socket()->ServerClose(1006);
    ASSERT_TRUE(h.RunUntil([&] { return Lookups() == 2; }, 10));
    // Leaves time for the 1 s before the refused reply is read.
    h.Advance(1.5);
    EXPECT_TRUE(h.Logged("Quendra: Unauthorized!"));
    EXPECT_FALSE(LoginManager::instance->isLoggedIn);
    EXPECT_FALSE(h.platform().secureStore().Get("token").has_value());
    EXPECT_FALSE(gateway().IsConnected());
    // And the app stops asking.
    h.Advance(30);
    // 30 s is far longer than both the 7 s socket check and the 10 s keep-alive, so neither is
    // still starting lookups.
    EXPECT_EQ(Lookups(), 2);
}

TEST_F(GatewayTest, AStartAskedTwiceIsSentAgainOnceFromTheMenu) {
    LogInAndOpen();
    // A scene other than the menu, so the Screen App does not look ready for a new start yet.
    ConnectScreenApp("road-9");
    gateway().StartRide("road-1", 0, false, "", false, "");
    gateway().StartRide("road-1", 0, false, "", false, "");
    h.Advance(0.5);
    const std::size_t sent = Sent("start_ride").size();
    // Both calls go out as they are asked, with no merging. Only the repeat from the menu is
    // limited to one, which the last check shows as 3 frames in all.
    ASSERT_EQ(sent, 2u);
    ConnectScreenApp("menu");  // the Screen App is back on its menu: the start is sent again
    h.Advance(3.6);
    EXPECT_EQ(Sent("start_ride").size(), sent + 1);
}

TEST_F(GatewayTest, KeepAliveRestartsALinkThatSentNothingForTenSeconds) {
    LogInAndOpen();
    // Pings keep the link alive.
    h.Advance(12);
    EXPECT_EQ(Lookups(), 1);
    // From now on no send completes; the last one was less than 2 s ago.
    Socket()->FailNextSends(100000, WebSocketSendResult::Outcome::IoError);
    // With the last good send less than 2 s old, 7.9 s more stay below 10 s, so no restart may
    // have happened.
    h.Advance(7.9);
    EXPECT_EQ(Lookups(), 1);
    EXPECT_TRUE(h.RunUntil([&] { return Lookups() == 2; }, 7.5));
    EXPECT_TRUE(h.platform().sockets().WebSockets()[0]->closedByClient());
}

TEST_F(GatewayTest, LosingAndRegainingTheInternetRestartsTheLinkOnce) {
    LogInAndOpen();
    h.platform().device().SetReachable(false);
    h.Advance(1.0);
    EXPECT_EQ(Lookups(), 1);
    // While offline the link only notes that it must restart; no lookup is spent on a network that
    // is away.
    EXPECT_TRUE(gateway().recoOnNet);
    h.platform().device().SetReachable(true);
    h.Advance(0.05);
    // The restart follows the return of the network within 0.05 s, without waiting for one of the
    // timed checks.
    EXPECT_EQ(Lookups(), 2);
    EXPECT_TRUE(h.platform().sockets().WebSockets()[0]->closedByClient());
    EXPECT_TRUE(h.RunUntil([&] { return Sockets() == 2 && gateway().IsConnected(); }, 2.0));
    h.Advance(3);
    EXPECT_EQ(Lookups(), 2);
}

TEST_F(GatewayTest, LogoutSendsTheUnregisterBeforeTheSocketCloses) {
    LogInAndOpen();
    // Held here because the frames and the close flag are read after the logout has ended the
    // link.
    auto socket = Socket();
    LoginManager::instance->OnDisConnectButtonClick();
    h.Advance(0.1);
    EXPECT_TRUE(socket->closedByClient());
    // The unregister went out while the socket was still open; a close first would have lost it.
    EXPECT_EQ(socket->droppedSends(), 0);
    const auto unregister = Sent("gateway_unregister");
    ASSERT_EQ(unregister.size(), 1u);
    EXPECT_EQ(unregister[0]["payload"]["token"], kToken);
    EXPECT_EQ(Sent().back()["request"], "gateway_unregister");
    // Stopped: no check starts it again.
    h.Advance(10);
    EXPECT_EQ(Lookups(), 1);
}

TEST_F(GatewayTest, ResponsesRaiseTheirEvents) {
    LogInAndOpen();
    std::vector<std::string> seen;
    // The events are static and outlive the test, while the handlers refer to the local list. They
    // must be removed before the test returns, so put no ASSERT between Add and Remove: a failing
    // one would leave early.
    auto s = MobileGateway::OnReceveicedClientStatusEvent.Add(
        [&](const MobileGateway::ServerResponses::ClientStatus& r) {
            seen.push_back("status " + r.payload.screen_id + " " + r.payload.scene);
        });
    auto a = MobileGateway::OnReceveicedAntSensor.Add(
        [&](const MobileGateway::ServerResponses::AntSensor& r) {
            seen.push_back("sensor " + r.payload.name + " " + r.payload.type);
        });
    auto c = MobileGateway::OnCommandResult.Add(
        [&](const MobileGateway::ServerResponses::CommandResult& r) {
            seen.push_back("ack " + r.payload.command);
        });
    Receive(Status("screen-7", "road-1"));
    h.Advance(0.05);
    Receive({{"type", "response"},
             {"status", 200},
             {"request", "add_screen_sensor"},
             {"payload", {{"name", "KICKR 1"}, {"type", "trainer"}, {"id", 4}}}});
    h.Advance(0.05);
    Receive(Ack("control_connect"));
    h.Advance(0.05);
    // A name that no handler knows raises none of the three events, so the list ends with the
    // acknowledgement.
    Receive({{"type", "response"}, {"request", "no_such_command"}, {"payload", {}}});
    h.Advance(0.05);
    MobileGateway::OnReceveicedClientStatusEvent.Remove(s);
    MobileGateway::OnReceveicedAntSensor.Remove(a);
    MobileGateway::OnCommandResult.Remove(c);
    EXPECT_EQ(seen, (std::vector<std::string>{"status screen-7 road-1", "sensor KICKR 1 trainer",
                                              "ack control_connect"}));
}

TEST_F(GatewayTest, RequestsActOnTheRidingPage) {
    LogInAndOpen();
    CatXRiding* riding = PageManager::instance->CatXRiding.Get();
    ASSERT_NE(riding, nullptr);
    Request("camera_change", {{"camera_type", 3}});
    EXPECT_EQ(riding->screenAppCamera, 3);
    EXPECT_TRUE(h.Logged("MobileGateway:OnChangeCamera -- 3 == TVMotorbike"));
    // One value above the accepted range and one below it; both leave the camera at 3.
    for (int ignored : {9, -1}) {
        Request("camera_change", {{"camera_type", ignored}});
        EXPECT_EQ(riding->screenAppCamera, 3) << ignored;
    }
    Request("new_ftp", {{"ftp", 287}});
    EXPECT_EQ(riding->updatedFTP, 287);
    // A null workout is reported in the log, and the link goes on to handle the requests after it.
    Request("workout_update", {{"workoutInfo", nullptr}});
    EXPECT_TRUE(h.Logged("Workout update error!"));
    // Unknown names and pings leave the page alone.
    Request("ping");
    // The payload would be valid for a camera change, so the camera staying at 3 shows that the
    // name decides and not the content.
    Request("no_such_request", {{"camera_type", 5}});
    EXPECT_EQ(riding->screenAppCamera, 3);
}

TEST_F(GatewayTest, NavInfoResendsTheLastNavigationFrameUnchanged) {
    LogInAndOpen();
    // Nothing has been sent yet that could be repeated, so the request stays without an answer.
    Request("nav_info");
    EXPECT_TRUE(Sent("nav_info").empty());

    ConnectScreenApp();
    gateway().SendNav("roads", "road-1");
    h.Advance(0.05);
    // Returns the raw text of the frames, because the resent one must match the first character
    // for character, timestamp included.
    auto frames = [&] {
        std::vector<std::string> out;
        for (const auto& f : Socket()->sent())
            if (f.data.find("\"request\":\"nav_info\"") != std::string::npos) out.push_back(f.data);
        return out;
    };
    ASSERT_EQ(frames().size(), 1u);
    const std::string roads = frames()[0];
    h.Advance(2.5);  // a later frame would carry a later timestamp
    // The flyover frame is sent but not remembered: both requests below bring back the roads frame
    // before it.
    gateway().SendNav("road_detail_flyover", "landmark_3");
    h.Advance(0.05);
    Request("nav_info");
    Request("nav_info");
    const auto all = frames();
    // The roads frame, the flyover frame and one resend for each of the two requests.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_NE(all[1].find("road_detail_flyover"), std::string::npos);
    EXPECT_EQ(all[2], roads);
    EXPECT_EQ(all[3], roads);
}

TEST_F(GatewayTest, BackToMenuOutsideARideShowsTheHomePage) {
    LogInAndOpen();
    // Starts away from the home page, so that showing 2-0 later is a real change.
    PageManager::instance->JumpToPage("5", "0");
    h.Advance(1.0);
    ASSERT_TRUE(h.IsShown("MobileAPP/Pages/5-0"));
    ConnectScreenApp();
    // Leaves a wait for the start running, which the return to the menu has to end.
    gateway().StartRide("road-1", 0, false, "", false, "");
    Request("back_to_menu");
    h.Advance(1.0);
    EXPECT_TRUE(h.IsShown("MobileAPP/Pages/2-0"));
    // The wait is gone; isLoading stays as it was.
    EXPECT_FALSE(gateway().waitCoroutine);
    EXPECT_TRUE(gateway().isLoading);
    h.Advance(4);
    // The Screen App's scene is the menu, where an unended wait would send the start again; 4 s is
    // longer than the 3.6 s in which AStartAskedTwiceIsSentAgainOnceFromTheMenu sees that happen.
    EXPECT_EQ(Sent("start_ride").size(), 1u);
}

TEST_F(GatewayTest, BackToMenuWhileRidingLeavesTheRide) {
    LogInAndOpen();
    CatXRiding* riding = PageManager::instance->CatXRiding.Get();
    ASSERT_NE(riding, nullptr);
    // The flag is set by hand, so the request takes the riding branch without a real ride being
    // started.
    riding->ridingModeEnabled = true;
    Request("back_to_menu");
    EXPECT_FALSE(riding->ridingModeEnabled);
}

}  // namespace
}  // namespace nolvi::testing
