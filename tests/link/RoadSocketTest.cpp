// The road-server websocket on the virtual clock: joining a road as a spectator, what the road
// server's answers and requests do on the phone, and the senders.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "link/Chat.h"
#include "link/GatewayFixture.h"
#include "link/MobileTCP.h"
#include "link/ScreenApp.h"
#include "link/ScreenManager.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "sensors/SensorManager.h"

namespace nolvi::testing {
namespace {

using nlohmann::json;

// Plays the road server over a test websocket and checks what the phone sends, logs, raises or
// changes on its pages in answer. SetUp logs in with the gateway already open; Join then connects
// to the road and stores the new socket in `road`, which Receive and RoadSent work on, so neither
// can be used before it is set. Receive runs one frame, enough for the link to handle what came
// in. Replies the link queues, popups and rider details show up a frame later, which is why many
// tests step once more before they look.
class RoadSocketTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        // Logged in with the gateway open first, so the next socket made is the road's.
        LogInAndOpen();
    }

    MobileTCP& tcp() { return *SensorManager::instance->TCP.Get(); }
    CatXRiding& riding() { return *PageManager::instance->CatXRiding.Get(); }
    PageManager& pages() { return *PageManager::instance; }

    // The port stays text, as RoadInfo holds it, so that a test can pass ports that are no number
    // at all.
    static APIDef::RoadInfo Road(const std::string& port = "7100") {
        APIDef::RoadInfo road;
        road.ip = "10.0.0.5";
        road.tcpPort = port;
        return road;
    }
    // Joins and lets the road socket open.
    void Join() {
        // The socket is fetched only after ConnectToRoad has made it; before that call Socket()
        // would still give the gateway's.
        tcp().ConnectToRoad(Road());
        road = Socket();
        ASSERT_TRUE(h.RunUntil([&] { return tcp().IsConnected(); }, 1.0));
    }
    // The road server sends one frame; the link handles it within the next frame.
    void Receive(const json& frame) {
        road->ServerSend(frame.dump(), true);
        h.StepFrames(1);
    }
    // A null payload is still written out as a "payload" key, and a refusal is made by passing
    // another status, such as 403.
    static json Response(const std::string& request, json payload = nullptr, int status = 200) {
        return {{"type", "response"},
                {"timestamp", 1700000000},
                {"request", request},
                {"status", status},
                {"payload", std::move(payload)}};
    }
    // Unlike a response, a request carries no status.
    static json Request(const std::string& request, json payload = nullptr) {
        return {{"type", "request"},
                {"timestamp", 1700000000},
                {"request", request},
                {"payload", std::move(payload)}};
    }
    // The frames sent on the road socket, parsed; only one command's when a name is given.
    std::vector<json> RoadSent(const std::string& request = "") {
        std::vector<json> out;
        for (const auto& frame : road->sent()) {
            // Each sent frame has three characters after its JSON, which are cut off before
            // parsing. The last argument keeps the parser from throwing on bad text: it returns a
            // discarded value instead.
            auto parsed = json::parse(frame.data.substr(0, frame.data.size() - 3), nullptr, false);
            if (request.empty() || parsed.value("request", "") == request) out.push_back(parsed);
        }
        return out;
    }
    bool WaitShown() { return pages().waitScreen.lock()->ActiveSelf(); }
    // The chat lives on the riding page, which wakes when first opened.
    Chat& OpenChat() {
        // Clearing or reading the queue through the returned reference acts on the app's own chat,
        // so tests open it before they send the messages they count.
        pages().JumpToPage("10", "0");
        h.StepFrames(2);
        EXPECT_NE(Chat::instance, nullptr);
        return *Chat::instance;
    }

    // Shared ownership keeps the sent frames readable after the link has let go of the socket. A
    // test that makes another road socket has to store it here for RoadSent to see it.
    std::shared_ptr<TestWebSocket> road;
};

// A chat line queued before the join must not reach the new road. The join drops it and puts the
// spectate request at the head, carrying the ids of the login.
TEST_F(RoadSocketTest, SpectateIsTheFirstFrameOnTheNewSocketAndOlderFramesAreGone) {
    tcp().SendChat("left from an earlier ride");
    tcp().ConnectToRoad(Road("7100"));
    road = Socket();
    EXPECT_EQ(road->url(), "ws://10.0.0.5:7100/");
    h.StepFrames(3);
    ASSERT_TRUE(tcp().IsConnected());

    const auto sent = RoadSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["request"], "spectate");
    EXPECT_EQ(sent[0]["payload"]["uuid"], kUuid);
    EXPECT_EQ(sent[0]["payload"]["token"], kToken);
    EXPECT_EQ(sent[0]["payload"]["clientUUID"], kDevice);
    EXPECT_TRUE(RoadSent("message").empty());
}

TEST_F(RoadSocketTest, AJoinWhileStillConnectedLosesItsSpectate) {
    Join();
    // Sockets now stay unopened until the test says so, which leaves room for a frame between the
    // queued spectate and the opening of the second socket.
    h.platform().sockets().autoOpen = false;
    tcp().ConnectToRoad(Road("7200"));
    auto second = Socket();
    ASSERT_NE(second, road);
    // The link is still Connected, so the spectate is taken at once while the socket opens.
    h.StepFrames(1);
    // An empty queue shows that the frame was taken before the second socket could carry it; once
    // that socket opens, there is no spectate left to send.
    EXPECT_TRUE(tcp().PendingPackets().empty());
    second->ServerOpen();
    h.StepFrames(2);
    road = second;
    EXPECT_TRUE(RoadSent("spectate").empty());
}

// Port and host must be checked before the join touches anything. The queue and the number of
// sockets are noted first and compared after each throw, so a join that cleared the queue before
// checking would fail here.
TEST_F(RoadSocketTest, ABadTcpPortThrowsBeforeAnythingIsQueuedOrOpened) {
    tcp().SendChat("still queued");
    const auto pending = tcp().PendingPackets();
    const auto sockets = h.platform().sockets().WebSockets().size();
    // The port must be digits only and lie in 1 to 65535: 65536 is one too many, and 99999999999
    // does not even fit 32 bits, so the range check must cope with overflow as well.
    for (const std::string port :
         {"", "70a0", " 7100", "+7100", "-7100", "7100.0", "0", "65536", "99999999999"}) {
        SCOPED_TRACE("tcpPort \"" + port + "\"");
        EXPECT_THROW(tcp().ConnectToRoad(Road(port)), std::invalid_argument);
        EXPECT_EQ(tcp().PendingPackets(), pending);
        EXPECT_EQ(h.platform().sockets().WebSockets().size(), sockets);
    }
    // The road's host is checked as the gateway's is before it goes into the address.
    for (const std::string ip : {"", "10.0.0.5/evil", "10.0.0.5 ", "a@10.0.0.5", "10.0.0.5?x",
                                 "10.0.0.5#x", "10.0.0.5\\x"}) {
        SCOPED_TRACE("ip \"" + ip + "\"");
        // This local is the road's description and hides the fixture's socket of the same name
        // inside the loop.
        auto road = Road();
        road.ip = ip;
        EXPECT_THROW(tcp().ConnectToRoad(road), std::invalid_argument);
        EXPECT_EQ(tcp().PendingPackets(), pending);
        EXPECT_EQ(h.platform().sockets().WebSockets().size(), sockets);
    }
}

TEST_F(RoadSocketTest, ResponsesCountAsActivityAndRequestsDoNot) {
    Join();
    // Zero stands for no activity yet, so any time the link stores afterwards is visible.
    tcp().lastTcpPingTime = 0;
    h.Advance(1.0);
    Receive(Request("ping"));
    EXPECT_TRUE(h.Logged("Unhandled request type: ping"));
    Receive(Request("segment_ended", {{"segmentUuid", "s-1"}}));
    EXPECT_EQ(tcp().lastTcpPingTime.load(), 0);
    // A response with an error status is not activity either; only the status differs from the
    // ping answer that counts below.
    Receive(Response("ping", nullptr, 500));
    EXPECT_EQ(tcp().lastTcpPingTime.load(), 0);

    Receive(Response("ping"));
    const double first = tcp().lastTcpPingTime.load();
    EXPECT_GT(first, 0);
    h.Advance(1.0);
    Receive(Response("no_such_answer"));
    EXPECT_TRUE(h.Logged("Request response not handled: no_such_answer"));
    // The second answer comes a second after the first, and 0.9 leaves some slack. An answer the
    // link has no handler for still moves the time.
    EXPECT_GT(tcp().lastTcpPingTime.load(), first + 0.9);
}

TEST_F(RoadSocketTest, OnlyAnAcceptedSpectateIsRaised) {
    Join();
    int raised = 0;
    // The event is static and the listener holds a reference to a local, so it has to be removed
    // before the test returns.
    const auto token = CoreCommunicator::TCP::OnLocalUserSpectated.Add([&] { ++raised; });
    Receive(Response("spectate", nullptr, 403));
    EXPECT_EQ(raised, 0);
    Receive(Response("spectate"));
    EXPECT_EQ(raised, 1);
    CoreCommunicator::TCP::OnLocalUserSpectated.Remove(token);
}

TEST_F(RoadSocketTest, UsersInfoReachesItsRiderAtTheNextFrameAndNullsAreLogged) {
    Join();
    // The order matters for the checks: rider 23 is at index 0 and rider 17 at index 1. Nobody in
    // the list has the id 99.
    riding().riderList = {{"23", nullptr}, {"17", nullptr}};
    Receive(
        Response("users_info", {{"17", {{"name", "Ann"}, {"country", "fi"}, {"userWeight", 61.5}}},
                                {"23", nullptr},
                                {"99", {{"name", "Nobody rides as 99"}}}}));
    EXPECT_TRUE(h.Logged("No user info found for 23"));
    // Right after the frame that handled the answer, the details are only stored; the next frame
    // gives them to the riders.
    EXPECT_EQ(riding().riderList[1].userInfo, nullptr);

    h.StepFrames(1);
    ASSERT_NE(riding().riderList[1].userInfo, nullptr);
    EXPECT_EQ(riding().riderList[1].userInfo->name, "Ann");
    EXPECT_FLOAT_EQ(riding().riderList[1].userInfo->userWeight, 61.5f);
    EXPECT_EQ(riding().riderList[0].userInfo, nullptr);
    // The store is emptied as a whole, including the entry for 99 that found no rider.
    EXPECT_TRUE(tcp().receivedUsersInfo.empty());
}

TEST_F(RoadSocketTest, UsersInfoKeepsTheOrderOfTheTextAndADisconnectForgetsIt) {
    Join();
    // Written as raw text because nlohmann::json sorts its keys: a dumped object would arrive as
    // 10, 2, 9 and could not show that the order 9, 10, 2 is kept.
    road->ServerSend(R"({"type":"response","timestamp":1,"request":"users_info","status":200,)"
                     R"("payload":{"9":{"name":"Nine"},"10":{"name":"Ten"},"2":{"name":"Two"}}})",
                     true);
    h.StepFrames(1);
    ASSERT_EQ(tcp().receivedUsersInfo.size(), 3u);
    EXPECT_EQ(tcp().receivedUsersInfo[0].first, "9");
    EXPECT_EQ(tcp().receivedUsersInfo[1].first, "10");
    EXPECT_EQ(tcp().receivedUsersInfo[2].first, "2");

    // The three entries are still waiting for their riders here, so the disconnect has something
    // to forget.
    tcp().Disconnect();
    EXPECT_TRUE(tcp().receivedUsersInfo.empty());
}

TEST_F(RoadSocketTest, NoTokenReachesTheLogOfAWholeFrame) {
    Join();
    // A value that appears nowhere else in these frames, so finding it in a log line means that
    // the token was written there.
    const std::string secret = "road-secret-77";
    Receive(Response("users_info", {{"17", {{"name", "Ann"}, {"token", secret}}}}));
    // Outside a ride the link does not log the disconnect request, and the check for its line
    // below would fail.
    riding().ridingModeEnabled = true;
    // The countdown first: the disconnect leaves the ride, which closes the road links.
    Receive(Request("start_countdown", {{"countdown", 5}, {"token", secret}}));
    Receive(Request("disconnect_client", {{"token", secret}}));
    // These three lines prove that the handlers did log. Without them the search for the token
    // would also pass on an empty log.
    EXPECT_TRUE(h.Logged("users_info"));
    EXPECT_TRUE(h.Logged("TCP:HandleDisconnectRequest "));
    EXPECT_TRUE(h.Logged("Received start countdown: "));
    for (const auto& line : h.logs()) EXPECT_EQ(line.message.find(secret), std::string::npos);
}

TEST_F(RoadSocketTest, StopClientOutsideARideChangesNothing) {
    Join();
    Receive(Response("stop_client", {{"summary", {{"distance", 5000}}}}));
    EXPECT_TRUE(h.Logged("HandleStopClientPacket"));
    // The longer text, with "in " before it, belongs to the part that runs in a ride. The arrival
    // of the answer is logged either way.
    EXPECT_FALSE(h.Logged("in TCP:HandleStopClientPacket"));
    EXPECT_EQ(riding().summary, nullptr);
    Receive(Request("disconnect_client", {{"summary", {{"distance", 5000}}}}));
    EXPECT_FALSE(h.Logged("TCP:HandleDisconnectRequest"));
    EXPECT_EQ(riding().summary, nullptr);
}

// A frame that ends the ride, with the state set before it and the result expected after it.
struct EndCase {
    const char* name;
    json frame;
    bool carriesSummary;
    bool leaveRequested = true;  // the user's stop was sent: the page leaves for the summary
};

TEST_F(RoadSocketTest, TheStopAnswerOrADisconnectRequestEndsTheRideWithItsSummary) {
    const json summary = {{"summary", {{"distance", 12345}, {"climbed", 210}}}};
    const std::vector<EndCase> cases = {
        {"stop_client answer", Response("stop_client", summary), true},
        {"disconnect_client request", Request("disconnect_client", summary), true},
        {"disconnect_client without a summary", Request("disconnect_client"), false},
        {"stop_client answer nobody waits for", Response("stop_client", summary), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each end leaves the ride and closes the road links: every case joins again.
        Join();
        // A summary left from the case before would hide that this one set none, so it is cleared
        // along with the rest of the ride's state.
        riding().summary.reset();
        riding().riderList = {{"17", nullptr}};
        riding().ridingModeEnabled = true;
        riding().leaveRideRequested = c.leaveRequested;
        // The overlay is raised first, since otherwise a hidden one would prove nothing.
        pages().Wait(true);
        auto screen = std::make_shared<ScreenApp>();
        // Gives the connected Screen App a status, so that the end of the ride has one to drop.
        screen->latestStatus = std::make_shared<MobileGateway::ServerResponses::ClientStatus>();
        ScreenManager::instance->connectedScreenApp = screen;

        Receive(c.frame);
        if (c.carriesSummary) {
            ASSERT_NE(riding().summary, nullptr);
            EXPECT_EQ(riding().summary->distance, 12345);
        } else {
            EXPECT_EQ(riding().summary, nullptr);
        }
        // Riding mode ends either way, and leaving it clears the riders; only a requested leave
        // hides the wait.
        EXPECT_FALSE(riding().ridingModeEnabled);
        EXPECT_FALSE(riding().leaveRideRequested);
        EXPECT_TRUE(riding().riderList.empty());
        // A requested leave hides the overlay. In the last case nobody asked to leave, so it must
        // still be up.
        EXPECT_EQ(WaitShown(), !c.leaveRequested);
        EXPECT_EQ(screen->latestStatus, nullptr);
    }
}

TEST_F(RoadSocketTest, OnlyChatMessagesReachTheChat) {
    Join();
    Chat& chat = OpenChat();
    chat.chatQueue.clear();
    // A message of type 2 is logged but not queued; the one of type 0 below goes to the chat with
    // all its fields.
    Receive(Request("message", {{"type", 2},
                                {"message", "Server restarts soon"},
                                {"sender", "Road"},
                                {"country_code", "fi"},
                                {"shortID", "1"}}));
    EXPECT_TRUE(h.Logged("TCP:HandleMessagePacket"));
    EXPECT_TRUE(chat.chatQueue.empty());

    Receive(Request("message", {{"type", 0},
                                {"message", "Hello riders"},
                                {"sender", "Ann"},
                                {"country_code", "se"},
                                {"shortID", "417"}}));
    ASSERT_EQ(chat.chatQueue.size(), 1u);
    EXPECT_EQ(chat.chatQueue[0].message, "Hello riders");
    EXPECT_EQ(chat.chatQueue[0].sender, "Ann");
    EXPECT_EQ(chat.chatQueue[0].country_code, "se");
    EXPECT_EQ(chat.chatQueue[0].senderId, "417");
}

TEST_F(RoadSocketTest, ACountdownAnswerRaisesItsSecondsOnlyWhenItFits) {
    Join();
    std::vector<int> raised;
    const auto token =
        CoreCommunicator::TCP::OnGetRaceCountdown.Add([&](std::int32_t s) { raised.push_back(s); });
    // "soon" is no number, so nothing is raised for it, and the 12 that follows still gets
    // through: the list ends up as just 12.
    Receive(Response("get_countdown", {{"countdown", "soon"}}));
    Receive(Response("get_countdown", {{"countdown", 12}}));
    CoreCommunicator::TCP::OnGetRaceCountdown.Remove(token);
    EXPECT_TRUE(h.Logged("TCP:HandleGetCountdown"));
    EXPECT_EQ(raised, std::vector<int>{12});
}

TEST_F(RoadSocketTest, TheSpareSendersCarryTheSession) {
    Join();
    // Each call has its own token and uuid, different from those of the login, so the checks show
    // that the arguments are what goes out.
    tcp().RequestMapUsers("tok-a", "u-a");
    tcp().RequestSpawnBot("tok-b", "u-b", "act-42");
    tcp().SpawnLocalUser("tok-c", "u-c", "ride-with", 7, true);
    h.StepFrames(1);
    struct Want {
        const char *request, *token, *uuid;
    };
    for (const Want w : {Want{"login_slope_users", "tok-a", "u-a"},
                         Want{"spawn_bot", "tok-b", "u-b"}, Want{"spawn", "tok-c", "u-c"}}) {
        SCOPED_TRACE(w.request);
        const auto frames = RoadSent(w.request);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]["payload"]["token"], w.token);
        EXPECT_EQ(frames[0]["payload"]["uuid"], w.uuid);
    }
}

TEST_F(RoadSocketTest, UnshownChatLinesAreCappedKeepingTheNewest) {
    Join();
    Chat& chat = OpenChat();
    chat.chatQueue.clear();
    h.ClearLogs();
    for (int i = 0; i < 250; ++i)
        chat.OnChatReceive("line " + std::to_string(i), "se", "Ann", "417");
    ASSERT_EQ(chat.chatQueue.size(), 200u);
    EXPECT_EQ(chat.chatQueue.front().message, "line 50");
    EXPECT_EQ(chat.chatQueue.back().message, "line 249");
    // Fifty lines are dropped, but the warning is written once and not per line.
    EXPECT_EQ(h.CountLogged("Chat: too many unread lines, dropping the oldest"), 1);
}

TEST_F(RoadSocketTest, AnEndedSegmentAsksForTheTimesAndTheirAnswerReachesTheRidingPage) {
    Join();
    std::string ended;
    const auto token =
        CoreCommunicator::TCP::OnSegmentEnded.Add([&](const std::string& uuid) { ended = uuid; });
    Receive(Request("segment_ended", {{"segmentUuid", "seg-3"}}));
    CoreCommunicator::TCP::OnSegmentEnded.Remove(token);
    EXPECT_EQ(ended, "seg-3");
    // The question for the times is queued while the request is handled and goes out in the next
    // frame.
    h.StepFrames(1);
    const auto asked = RoadSent("get_segments_times");
    ASSERT_EQ(asked.size(), 1u);
    // The times are asked for with the user's uuid, not with the id of the segment that ended.
    EXPECT_EQ(asked[0]["payload"]["uuid"], kUuid);

    // The payload is a list here, not an object. The empty times are spelled json::array() because
    // bare braces would become null; that segment still gets its entry.
    Receive(Response("get_segments_times",
                     json::array({{{"segmentID", 4}, {"times", {61000, 62500}}},
                                  {{"segmentID", 7}, {"times", json::array()}}})));
    const auto& times = riding().segmentResultsPayload;
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].segmentID, 4);
    EXPECT_EQ(times[0].times, (std::vector<std::int32_t>{61000, 62500}));
    EXPECT_EQ(times[1].segmentID, 7);
}

TEST_F(RoadSocketTest, ALeavingRiderIsForgotten) {
    Join();
    // Two riders, so that the test can tell the removal of one from a cleared list.
    riding().riderList = {{"5", nullptr}, {"6", nullptr}};
    Receive(Request("user_disconnected", {{"id", "5"}}));
    EXPECT_TRUE(h.Logged("TCP:HandleUserDisconnectedRequest 5"));
    ASSERT_EQ(riding().riderList.size(), 1u);
    EXPECT_EQ(riding().riderList[0].id, "6");
}

TEST_F(RoadSocketTest, ServerDownShowsItsPopup) {
    Join();
    Receive(Request("server_down"));
    // The popup is built in the frame after the one that handled the request.
    h.StepFrames(1);
    ASSERT_TRUE(h.IsShown("MobileAPP/CustomPopup"));
    EXPECT_EQ(h.TextOf("MobileAPP/CustomPopup/Message"),
              "Server status is down, please try again later.");
}

TEST_F(RoadSocketTest, EachStopClientSendsItsFrameAndShowsTheWaitOverlay) {
    Join();
    tcp().StopClient(true, false);
    EXPECT_TRUE(WaitShown());
    EXPECT_TRUE(h.Logged("stopclient packet- saveStrava:True saveTP:False"));
    // Takes the overlay down, so that the next check sees the one raised by the second call.
    pages().Wait(false);
    tcp().StopClient(false, true);
    EXPECT_TRUE(WaitShown());
    EXPECT_TRUE(h.Logged("stopclient packet- saveStrava:False saveTP:True"));
    h.StepFrames(1);

    const auto sent = RoadSent("stop_client");
    // The second request is sent as well and not merged with the first, and each keeps its own
    // pair of flags.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["payload"]["saveStrava"], true);
    EXPECT_EQ(sent[0]["payload"]["saveTrainingPeaks"], false);
    EXPECT_EQ(sent[1]["payload"]["saveStrava"], false);
    EXPECT_EQ(sent[1]["payload"]["saveTrainingPeaks"], true);
}

TEST_F(RoadSocketTest, ASpawnAnswerIsSpectatedWithoutAToken) {
    Join();
    tcp().spawnRequested = true;
    // Removes the spectate sent by the join, which leaves only the one that the spawn answer
    // causes.
    road->ClearSent();
    Receive(Response("spawn", {{"uuid", "u-spawned"}, {"id", 88}}));
    EXPECT_FALSE(tcp().spawnRequested);
    h.StepFrames(1);
    const auto sent = RoadSent("spectate");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["payload"]["uuid"], "u-spawned");
    EXPECT_EQ(sent[0]["payload"]["clientUUID"], kDevice);
    // The login's token must not be sent along with the uuid of the spawned user, so the field is
    // null.
    EXPECT_TRUE(sent[0]["payload"]["token"].is_null());
}

// A frame whose payload has the wrong shape, and the name its log line must give after "TCP: ".
struct MisfitCase {
    const char* what;
    json frame;
};

TEST_F(RoadSocketTest, AFrameThatDoesNotFitItsRecordIsLoggedAndDropped) {
    // Each payload fails in its own way: a list where an object belongs, text for a number, an id
    // of 70000 that is beyond 16 bits, a missing payload, a lap that is not whole.
    const std::vector<MisfitCase> cases = {
        {"users_info", Response("users_info", json::array({1, 2}))},
        {"users_info", Response("users_info", {{"17", {{"userWeight", "heavy"}}}})},
        {"spawn", Response("spawn", {{"uuid", "u"}, {"id", 70000}})},
        {"get_segments_times", Response("get_segments_times", {{"segmentID", 1}})},
        {"message", Request("message", {{"type", "chat"}, {"message", "hi"}})},
        {"segment_ended", Request("segment_ended")},
        {"user_disconnected", Request("user_disconnected", {{"id", json::array()}})},
        {"lap_ended", Request("lap_ended", {{"lap", 1.5}})},
    };
    Join();
    riding().riderList = {{"17", nullptr}};
    // One known result is put in place, so that a bad answer which cleared or replaced the list
    // would be noticed.
    riding().segmentResultsPayload = {{9, {1}}};
    Chat& chat = OpenChat();
    chat.chatQueue.clear();
    // The spectate of the join goes away here, because the end of the test expects that the bad
    // spawn answer caused none.
    road->ClearSent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.dump());
        // The log is emptied for each case; two cases share the name users_info, and the line of
        // the first would satisfy the second.
        h.ClearLogs();
        Receive(c.frame);
        h.StepFrames(1);
        EXPECT_TRUE(h.Logged(std::string("TCP: ") + c.what)) << "no log line for the misfit";
    }
    EXPECT_EQ(riding().riderList[0].userInfo, nullptr);
    EXPECT_EQ(riding().segmentResultsPayload.size(), 1u);
    EXPECT_TRUE(chat.chatQueue.empty());
    // A segment_ended that did not fit must not ask for the times either.
    EXPECT_TRUE(RoadSent("get_segments_times").empty());
    EXPECT_TRUE(RoadSent("spectate").empty());
}

}  // namespace
}  // namespace nolvi::testing
