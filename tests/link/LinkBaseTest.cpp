/*
 * Drives the websocket base of CoreCommunicator through a small subclass, with test sockets,
 * timers and focus on a virtual clock. A test opens the link, feeds frames to the socket and reads
 * back what the handlers recorded; in the other direction, queued frames are looked up on the
 * socket or in the queue. Sending and handling happen when the link runs a frame, so every check
 * depends on the frames stepped or the time advanced before it. Open must run before the helpers
 * that use the socket, and a test that reconnects has to fetch the new socket itself. Two
 * parameterized suites cover what is kept out of focus and what a failed send does to the link.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/CoreCommunicator.h"
#include "sensors/SensorManager.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

using Outcome = WebSocketSendResult::Outcome;

// The smallest link: records what reaches its handlers and steps itself each frame, as its
// owners do. `hold` keeps it from stepping, so that what the ping timer queues stays visible.
class TestLink : public CoreCommunicator::WEBSOCKETBase {
public:
    struct Call {
        std::string type, request, json;
    };
    TestLink() { wantsUpdate_ = true; }

    std::vector<Call> calls;
    // One entry for each OnDisconnect, holding what IsConnected said at that moment. It shows
    // whether the handler runs before or after the state changes.
    std::vector<bool> connectedAtOnDisconnect;
    bool hold = false;
    // Starts far in the past so that the two seconds without pings after a focus change do not
    // cover the start of a test.
    std::atomic<double> focusTime{-1e9};
    // A handler that takes this long on the device's clock, when set.
    VirtualClock* clock = nullptr;
    // Has an effect only when clock is set, and only on requests; responses cost no time.
    double costSeconds = 0;

protected:
    void Awake() override {
        WEBSOCKETBase::Awake();
        // The handler captures this component, so OnDestroy has to remove it through the token
        // before the component goes away.
        focusToken_ = GetEngine().onFocusChanged.Add(
            [this](bool) { focusTime = GetEngine().GetClock().Time(); });
    }
    void OnDestroy() override {
        GetEngine().onFocusChanged.Remove(focusToken_);
        WEBSOCKETBase::OnDestroy();
    }
    void Update() override {
        // Frames go in and out only through RunFrame, so holding it freezes both directions while
        // the timers keep running.
        if (!hold) RunFrame();
    }
    void OnDisconnect() override { connectedAtOnDisconnect.push_back(IsConnected()); }
    void HandleResponsePacket(const std::string& request, const std::string& json) override {
        calls.push_back({"response", request, json});
    }
    void HandleRequestPacket(const std::string& request, const std::string& json) override {
        calls.push_back({"request", request, json});
        // Moves the clock inside the handler, so the link's time budget is used up as if the work
        // were slow, with no real waiting.
        if (clock) clock->AdvanceSeconds(costSeconds);
    }
    std::string LinkName() const override { return "TestLink"; }
    double FocusTime() const override { return focusTime.load(); }

private:
    Event<bool>::Token focusToken_ = 0;
};

// The status is added to responses only, so the argument has no effect on a request. The timestamp
// doubles as a serial number by which tests tell equal frames apart.
nlohmann::json Frame(const std::string& type, const std::string& request,
                     std::int64_t timestamp = 1700000000, int status = 200,
                     nlohmann::json payload = nlohmann::json::object()) {
    nlohmann::json frame = {{"type", type},
                            {"timestamp", timestamp},
                            {"request", request},
                            {"payload", std::move(payload)}};
    if (type == "response") frame["status"] = status;
    return frame;
}

// The payload carries a target power, so a test can see whether the status reached the ERG target
// or was only queued.
nlohmann::json Status(int targetPower, const std::string& type = "response", int status = 200) {
    return Frame(type, "desktop_client_status", 1700000000, status,
                 {{"scene", "menu"}, {"target_power", targetPower}});
}

class LinkBaseTest : public ::testing::Test {
protected:
    LinkBaseTest() : h(nullptr, WithoutAccountStart()) {
        node_ = h.engine().CreateNode("TestLink");
        link = &node_->AddComponent<TestLink>();
    }

    // Connects and lets the socket open on the next frame.
    void Open() {
        // Connect makes the socket, so it can be fetched right after, and the stepped frame opens
        // it. A failing ASSERT leaves only this helper, and the calling test goes on.
        link->Connect("10.0.0.5", 7070);
        socket = h.platform().sockets().LastWebSocket();
        ASSERT_TRUE(socket);
        h.StepFrames(1);
        ASSERT_TRUE(link->IsConnected());
    }
    // Goes to the socket the fixture holds. After a reconnect that is still the old one until the
    // test assigns the new one.
    void Receive(const nlohmann::json& frame) { socket->ServerSend(frame.dump(), true); }
    int SentCount(const std::string& request) const {
        int n = 0;
        for (const auto& f : socket->sent())
            if (f.data.find("\"request\":\"" + request + "\"") != std::string::npos) ++n;
        return n;
    }
    // Gives each call as type, name and timestamp, for example "request b 2"; a frame without a
    // timestamp shows 0.
    std::vector<std::string> Handled() const {
        std::vector<std::string> out;
        for (const auto& c : link->calls)
            out.push_back(c.type + " " + c.request + " " +
                          std::to_string(nlohmann::json::parse(c.json).value("timestamp", 0)));
        return out;
    }
    void SetFocus(bool focused) {
        h.platform().device().SetFocus(focused);
        // The stepped frame also takes time, which is why the ping test's notes put the change at
        // 3.06 s and not at 3.05 s.
        h.StepFrames(1);
    }

    AppHarness h;
    NodePtr node_;
    TestLink* link = nullptr;
    std::shared_ptr<TestWebSocket> socket;
};

TEST_F(LinkBaseTest, FrameQueuedBeforeConnectGoesFirstOnTheNewSocket) {
    // Queued with no socket in place. The frame must survive both the refused send below and the
    // Connect, and leave before anything queued later.
    link->SendPacket("first|||");
    // Not connected: nothing leaves the queue.
    link->SendQueuedPackets();
    EXPECT_TRUE(h.Logged(
        "TestLink:Cannot send packets, TCP not connected. Packets will remain in send queue."));
    EXPECT_EQ(link->PendingPackets().size(), 1u);

    Open();
    EXPECT_EQ(socket->url(), "ws://10.0.0.5:7070/");
    EXPECT_TRUE(h.Logged("TestLink:Connect"));
    EXPECT_TRUE(h.Logged("websocket Connection open!"));
    link->SendPacket("second|||");
    h.StepFrames(1);
    const auto sent = socket->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].data, "first|||");
    // Frames hold text but are sent as binary messages.
    EXPECT_TRUE(sent[0].binary);
    EXPECT_EQ(sent[1].data, "second|||");

    // Completions arrive a frame later and count; the statistics tick moves the accumulator.
    h.StepFrames(1);
    // The total rises when a send completes and not when it is queued, hence the extra frame
    // before this check.
    EXPECT_EQ(link->totalPacketsSent.load(), 2);
    EXPECT_EQ(link->lastPacketSendTime.load(), h.platform().clock().UtcMillis());
    h.Advance(0.25);
    // The tick moves the accumulated 2 into the rate and clears the accumulator. With nothing sent
    // after that, the next tick moves 0 and the rate drops from 2 to 0.
    EXPECT_EQ(link->packetsPerSecondSent.load(), 2);
    EXPECT_EQ(link->packetsPerSecondSentAccum.load(), 0);
    h.Advance(0.25);
    EXPECT_EQ(link->packetsPerSecondSent.load(), 0);
    // A websocket link never counts what it receives.
    EXPECT_EQ(link->lastPacketReceiveTime.load(), -1);
}

TEST_F(LinkBaseTest, EveryMessageWaitingAtAFrameIsHandledInIt) {
    Open();
    Receive(Frame("response", "a", 1));
    Receive(Frame("request", "b", 2));
    Receive(Frame("response", "c", 3));
    h.StepFrames(1);
    // One stepped frame handled all three, in the order of arrival and with requests and responses
    // mixed.
    EXPECT_EQ(Handled(), (std::vector<std::string>{"response a 1", "request b 2", "response c 3"}));
    // The handler gets the whole trimmed text.
    EXPECT_EQ(nlohmann::json::parse(link->calls[0].json), Frame("response", "a", 1));
}

TEST_F(LinkBaseTest, ABurstIsHandledInTimeBoxedBatches) {
    // Opened while handlers still cost nothing; the cost is switched on just before the burst.
    Open();
    // Each handled message takes 1 ms of the device's time: a frame stops after its budget.
    link->costSeconds = 0.001;
    link->clock = &h.platform().clock();
    for (int i = 0; i < 20; ++i) Receive(Frame("request", "r", i));
    h.StepFrames(1);
    const std::size_t first = link->calls.size();
    // At 1 ms for each message, a frame that gets through 2 to 6 of the 20 has stopped on its time
    // budget. The bounds are loose so that the exact budget is not fixed here.
    EXPECT_GE(first, 2u);
    EXPECT_LE(first, 6u);
    ASSERT_TRUE(h.RunUntil([&] { return link->calls.size() == 20u; }, 0.2));
    // The last message is number 19, so the batches took the whole burst and what was left over
    // was kept for later frames.
    EXPECT_EQ(Handled().back(), "request r 19");
}

TEST_F(LinkBaseTest, AFloodKeepsTheNewestFramesAndLogsOncePerBurst) {
    Open();
    link->hold = true;
    // The second round shows that the warning comes again for a new burst once the queue has been
    // emptied.
    for (int burst = 0; burst < 2; ++burst) {
        SCOPED_TRACE(burst);
        h.ClearLogs();
        // 500 more than the queue holds, so numbers 0 to 499 are dropped and number 500 becomes
        // the oldest one kept.
        const int n = int(CoreCommunicator::kMaxReceivedFrames) + 500;
        for (int i = 0; i < n; ++i) Receive(Frame("request", "r", i));
        h.StepFrames(1);
        EXPECT_EQ(link->ReceivedCount(), CoreCommunicator::kMaxReceivedFrames);
        // 500 frames were dropped but only one line was written, so a flood does not fill the log
        // as well.
        EXPECT_EQ(h.CountLogged("TestLink: received frames arrive faster than they are handled, "
                                "dropping the oldest"),
                  1);
        link->calls.clear();
        // Lets exactly one frame run. No clock is set, so the handlers cost no time and the whole
        // queue empties in that frame.
        link->hold = false;
        h.StepFrames(1);
        link->hold = true;
        ASSERT_EQ(link->calls.size(), CoreCommunicator::kMaxReceivedFrames);
        EXPECT_EQ(Handled().front(), "request r 500");
        EXPECT_EQ(Handled().back(), "request r " + std::to_string(n - 1));
    }
}

TEST_F(LinkBaseTest, AReconnectForgetsTheOldSocketsBacklog) {
    Open();
    link->hold = true;
    for (int i = 0; i < 50; ++i) Receive(Frame("request", "old", i));
    h.StepFrames(1);
    // Even while held, the link has taken the frames over from the socket, so the backlog is now
    // its own and would outlive that socket.
    ASSERT_EQ(link->ReceivedCount(), 50u);
    link->Disconnect();
    link->Connect("10.0.0.6", 7071);
    socket = h.platform().sockets().LastWebSocket();
    // Disconnect alone keeps the received frames, as DisconnectStopsThePingAndKeepsTheQueues
    // shows; it is the new Connect that empties the queue.
    EXPECT_EQ(link->ReceivedCount(), 0u);
    link->hold = false;
    Receive(Frame("request", "new", 1));
    h.StepFrames(2);
    EXPECT_EQ(Handled(), (std::vector<std::string>{"request new 1"}));
}

// One burst received out of focus, with the calls that should remain and the target power they
// should leave.
struct AwayCase {
    const char* name;
    std::vector<std::string> frames;  // all arrive in one frame while away
    std::vector<std::string> handled;
    int targetPower;  // the ERG target afterwards (it starts at 42)
};

class LinkBaseAwayTest : public LinkBaseTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(LinkBaseAwayTest, OutOfFocusKeepsOnlyTheLatestState) {
    const AwayCase& c = GetParam();
    Open();
    // A value that no case sends, so 42 at the end means that nothing touched the target.
    SensorManager::instance->targetPower = 42;
    SetFocus(false);
    for (const auto& f : c.frames) socket->ServerSend(f, true);
    // One step for each frame and two to spare, so a missing call was dropped and is not just
    // late.
    h.StepFrames(int(c.frames.size()) + 2);
    EXPECT_EQ(Handled(), c.handled);
    EXPECT_EQ(SensorManager::instance->targetPower.load(), c.targetPower);
    EXPECT_FALSE(h.Logged("Error parsing core packet"));  // silently, while away
}

// Only the timestamp and the type vary, which are the parts that the workout cases compare.
std::string Wu(std::int64_t ts, const std::string& type = "request") {
    return Frame(type, "workout_update", ts).dump();
}

// Of workout updates 1 to 5 only 5 stays, though one of them is a response; two with timestamp 7
// both stay. A status response replaces a queued status even if that was a request, so it lands
// behind workout update 9, and it sets the target to 180. A status request leaves the target
// alone, and the refused 999 neither sets it nor is handled.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkBaseAwayTest,
    ::testing::Values(
        AwayCase{"FiveWorkoutUpdatesLeaveTheLast",
                 {Wu(1), Wu(2), Wu(3, "response"), Wu(4), Wu(5)},
                 {"request workout_update 5"},
                 42},
        AwayCase{"SameTimestampBothKept",
                 {Wu(7), Wu(7)},
                 {"request workout_update 7", "request workout_update 7"},
                 42},
        AwayCase{"StatusResponseSetsTargetAndReplacesQueuedStatus",
                 {Status(150, "request").dump(), Wu(9), Status(180).dump()},
                 {"request workout_update 9", "response desktop_client_status 1700000000"},
                 180},
        AwayCase{"StatusRequestLeavesTarget",
                 {Status(150, "request").dump()},
                 {"request desktop_client_status 1700000000"},
                 42},
        AwayCase{"RefusedStatusDropped", {Status(999, "response", 500).dump()}, {}, 42},
        AwayCase{"OtherFramesLost",
                 {Frame("request", "camera_change").dump(), Frame("response", "message").dump(),
                  "not json", "  \n"},
                 {},
                 42}),
    [](const ::testing::TestParamInfo<AwayCase>& info) { return info.param.name; });

TEST_F(LinkBaseTest, BackInFocusEveryMessageIsKeptAgain) {
    Open();
    SetFocus(false);
    SetFocus(true);
    // A camera change is lost out of focus, so seeing both of them shows that the filter has ended
    // and that equal names no longer replace each other.
    Receive(Frame("request", "camera_change", 1));
    Receive(Frame("request", "camera_change", 2));
    h.StepFrames(3);
    EXPECT_EQ(Handled(),
              (std::vector<std::string>{"request camera_change 1", "request camera_change 2"}));
}

TEST_F(LinkBaseTest, PeerCloseLeavesTheLinkConnectedAndPingsGoOnBeingQueued) {
    Open();
    socket->ServerClose(1001);
    h.StepFrames(1);
    EXPECT_TRUE(h.Logged("websocket closedAway"));
    // A close by the peer is only logged. The state stays connected, so whoever owns the link has
    // to notice the dead socket in another way.
    EXPECT_TRUE(link->IsConnected());

    // Holds the sending so that the pings pile up where they can be counted: one after 3 s, two
    // after 6 s.
    link->hold = true;
    h.Advance(3.05);
    ASSERT_EQ(link->PendingPackets().size(), 1u);
    EXPECT_NE(link->PendingPackets()[0].find("\"request\":\"ping\""), std::string::npos);
    h.Advance(3.0);
    EXPECT_EQ(link->PendingPackets().size(), 2u);

    // Taken from the queue and lost: the socket is closed.
    link->hold = false;
    link->SendPacket("late|||");
    h.StepFrames(1);
    EXPECT_TRUE(link->PendingPackets().empty());
    // Two pings and the late frame left the queue, yet none reached the socket, and none was
    // counted there as a dropped send. Nothing keeps them for a later connection.
    EXPECT_TRUE(socket->sent().empty());
    EXPECT_EQ(socket->droppedSends(), 0);
}

// The ping timer keeps its 3 s beat whatever the focus does, so the chances are at 3, 6, 9 and 12
// s. A skipped one is not made up for: the count ends at 2 and not at 4.
TEST_F(LinkBaseTest, NoPingOutOfFocusNorWithinTwoSecondsOfAFocusChange) {
    Open();
    h.Advance(3.05);
    EXPECT_EQ(SentCount("ping"), 1);  // the first period after the open
    SetFocus(false);                  // at 3.06
    h.Advance(3.0);                   // tick at 6: away
    EXPECT_EQ(SentCount("ping"), 1);
    h.Advance(1.0);
    SetFocus(true);  // at 7.07
    h.Advance(2.0);  // tick at 9: 1.9 s after the change
    EXPECT_EQ(SentCount("ping"), 1);
    h.Advance(3.0);  // tick at 12
    EXPECT_EQ(SentCount("ping"), 2);
}

// The user line is the general message. The detail line is a prefix to which the test adds the
// error's name and text.
struct SendFailureCase {
    const char* name;
    Outcome outcome;
    bool staysConnected;
    const char* userLine;
    const char* detailLine;
};

class LinkBaseSendFailureTest : public LinkBaseTest,
                                public ::testing::WithParamInterface<SendFailureCase> {};

TEST_P(LinkBaseSendFailureTest, IoErrorKeepsTheLinkOtherErrorsDisconnect) {
    const SendFailureCase& c = GetParam();
    Open();
    // Fails one send only, with a made-up error name and text that must turn up in the detail
    // line.
    socket->FailNextSends(1, c.outcome, "SocketError", "broken pipe");
    link->SendPacket("x|||");
    // More than one frame is needed: the failed send reports back later, and a disconnect
    // completes only with the socket's close event.
    h.StepFrames(3);
    EXPECT_TRUE(h.Logged(c.userLine));
    // The local date and time (the test clock's zone is UTC) come first.
    EXPECT_TRUE(
        h.Logged(std::string("2026-01-15 12:00:00: ") + c.detailLine + "SocketError: broken pipe"));
    EXPECT_EQ(link->IsConnected(), c.staysConnected);
    // A failed send does not count as sent, whichever way it failed.
    EXPECT_EQ(link->totalPacketsSent.load(), 0);
    EXPECT_EQ(socket->closedByClient(), !c.staysConnected);
    EXPECT_EQ(h.Logged("TestLink:Disconnect completed"), !c.staysConnected);
}

// The I/O error leaves the link up and tells the user to check the connection; any other error
// takes the link down.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkBaseSendFailureTest,
    ::testing::Values(
        SendFailureCase{"Io", Outcome::IoError, true,
                        "MESSAGE FOR USER: Error 138D5 - Cannot reach server. Check internet "
                        "connection or if server is undergoing maintenance.",
                        "Error 138D5 - Uncaught IO exception -- "},
        SendFailureCase{"Other", Outcome::OtherError, false,
                        "MESSAGE FOR USER: Network general error, code 371830",
                        "Error 371830 - Uncaught exception -- "}),
    [](const ::testing::TestParamInfo<SendFailureCase>& info) { return info.param.name; });

TEST_F(LinkBaseTest, UnreadableRefusedAndUnknownFramesAreLoggedWithoutTheToken) {
    Open();
    const std::string token = "tok-5ec7e7";
    auto refused = Frame("response", "login", 1, 404);
    refused["payload"]["token"] = token;
    auto unknown = Frame("event", "login", 2);
    unknown["payload"]["token"] = token;
    socket->ServerSend(refused.dump(), true);
    socket->ServerSend(unknown.dump(), true);
    // The trailing bars make this invalid JSON. The token sits in text that cannot be parsed, so
    // it cannot be found there as a field.
    socket->ServerSend(R"({"type":"request","request":"x","token":")" + token + R"("}|||)", true);
    // Valid JSON that holds no packet, so it gets a line of its own and not the parsing error.
    socket->ServerSend("null", true);
    socket->ServerSend(Frame("request", "ok", 5).dump(), false);  // the link goes on
    h.StepFrames(6);

    EXPECT_TRUE(h.Logged("Response packet status NOT OK. Packet was:\n"));
    EXPECT_TRUE(h.Logged("Unknown TCP packet type received: event"));
    EXPECT_TRUE(h.Logged("Error parsing core packet. Message was: "));
    EXPECT_TRUE(h.Logged("NULL Packet after deserialization. String was: "));
    // The lines above announce the packet's text, so this is the check that the token never goes
    // into the log with it. Keep it when a log line changes.
    EXPECT_FALSE(h.Logged(token));
    EXPECT_EQ(Handled(), (std::vector<std::string>{"request ok 5"}));
}

TEST_F(LinkBaseTest, DisconnectStopsThePingAndKeepsTheQueues) {
    Open();
    // Taken with the link open, so the difference after the Disconnect is the number of timers
    // that the link itself stopped.
    const int running = h.platform().timers().RunningCount();
    link->SendPacket("kept|||");
    Receive(Frame("request", "kept", 1));
    // Set before the frame is stepped, so one frame stays waiting in each direction when the link
    // goes down.
    link->hold = true;
    h.StepFrames(1);
    link->Disconnect();
    // OnDisconnect runs once and while the link still counts as connected, so an owner can still
    // act on the open link there.
    EXPECT_EQ(link->connectedAtOnDisconnect, std::vector<bool>{true});
    EXPECT_TRUE(link->IsDisconnected());
    EXPECT_TRUE(h.Logged("TestLink:Disconnect"));
    // The ping and the statistics timer are stopped.
    EXPECT_EQ(h.platform().timers().RunningCount(), running - 2);
    EXPECT_FALSE(h.Logged("TestLink:Disconnect completed"));
    link->hold = false;
    h.StepFrames(1);  // the close event completes it
    EXPECT_TRUE(h.Logged("websocket closedNormal"));
    EXPECT_TRUE(h.Logged("TestLink:Disconnect completed"));
    // Longer than the 3 s between pings, so a timer still running would have added one to the
    // queue.
    h.Advance(3.1);
    EXPECT_EQ(link->PendingPackets(), std::vector<std::string>{"kept|||"});  // no ping
    EXPECT_EQ(link->ReceivedCount(), 1u);
    // The waiting request is kept but not handled, although the link is no longer held: a
    // disconnected link handles nothing.
    EXPECT_TRUE(link->calls.empty());

    // A second Disconnect on the closed socket completes at once.
    h.ClearLogs();
    link->Disconnect();
    EXPECT_TRUE(h.Logged("TestLink:Disconnect completed"));
}

TEST_F(LinkBaseTest, ReconnectLeavesTheOldSocketOpenButUnheard) {
    Open();
    auto old = socket;
    // Keeps the new socket from opening by itself, so the time between Connect and the open can be
    // tested; ServerOpen ends it below.
    h.platform().sockets().autoOpen = false;
    link->Connect("10.0.0.6", 7071);
    socket = h.platform().sockets().LastWebSocket();
    ASSERT_NE(socket, old);
    EXPECT_FALSE(old->closedByClient());
    // The old socket can still deliver a message and a close, but neither may reach the link: a
    // late close from it could otherwise be taken for the end of the new connection.
    old->ServerSend(Frame("request", "stale", 1).dump());
    old->ServerClose(1006);
    h.StepFrames(2);
    EXPECT_TRUE(link->calls.empty());
    EXPECT_FALSE(h.Logged("websocket closedAbnormal"));
    // Still Connected while the new socket opens: what is sent meanwhile is lost.
    EXPECT_TRUE(link->IsConnected());
    link->SendPacket("lost|||");
    h.StepFrames(1);
    EXPECT_TRUE(link->PendingPackets().empty());
    socket->ServerOpen();
    Receive(Frame("request", "fresh", 2));
    h.StepFrames(2);
    // The frame sent before the open is not sent again afterwards, while receiving on the new
    // socket works at once.
    EXPECT_TRUE(socket->sent().empty());
    EXPECT_EQ(Handled(), (std::vector<std::string>{"request fresh 2"}));
}

}  // namespace
}  // namespace nolvi::testing
