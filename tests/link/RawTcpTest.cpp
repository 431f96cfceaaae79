// The raw-TCP transport over a real loopback stream, and the standalone road-link controller on
// the virtual clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/CoreCommunicatorStandalone.h"
#include "link/CoreCommunicatorTCPBase.h"
#include "platform/qt/QtDispatchLink.h"
#include "platform/qt/QtTcpSocket.h"
#include "sensors/SensorManager.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

using namespace std::chrono_literals;

// A link that records what reaches its handlers and steps itself each frame, as owners do.
class RecordingLink : public CoreCommunicator::TCPBase {
public:
    // No owner steps the link in these tests, so it asks for Update itself and runs its frame from
    // there.
    RecordingLink() { wantsUpdate_ = true; }
    std::vector<std::string> handled;  // request name and the whole frame text
    int disconnects = 0;
    bool hold = false;  // not stepped: what was received stays in the list

protected:
    void Update() override {
        if (!hold) RunFrame();
    }
    void OnDisconnect() override { ++disconnects; }
    // Responses and requests are recorded in the same form and in one list, which keeps their
    // order of arrival visible.
    void HandleResponsePacket(const std::string& request, const std::string& json) override {
        handled.push_back(request + " " + json);
    }
    void HandleRequestPacket(const std::string& request, const std::string& json) override {
        handled.push_back(request + " " + json);
    }
    std::string LinkName() const override { return "RecordingLink"; }
};

// Builds the JSON by joining text without escaping, so neither argument may hold a quote or a
// backslash. The "|||" terminator is left to the caller, which lets a test cut a frame or send it
// without an end.
std::string Frame(const std::string& request, const std::string& message = "x") {
    return R"({"type":"request","timestamp":1,"request":")" + request + R"(","message":")" +
           message + R"("})";
}

// One listening socket on 127.0.0.1 and the one peer it accepts.
class LoopbackServer {
public:
    // The port stays 0 for bind, so the system picks a free one and getsockname reads it back. The
    // socket listens from here on, so a link can connect before Accept is called.
    LoopbackServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 4);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~LoopbackServer() {
        ClosePeer();
        ::close(listen_);
    }
    int port() const { return port_; }
    // Waits up to 3 s for a connection, so a link that never arrives fails the test instead of
    // hanging it.
    bool Accept() {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 3000) != 1) return false;
        peer_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        // Without this, the system could hold back a small write and join it to the next one, and
        // the tests of split frames would see fewer reads.
        const int one = 1;
        ::setsockopt(peer_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return peer_ >= 0;
    }
    // Each write apart from the next, so that the link reads them one by one.
    void Write(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to an ended stream into a failed assertion, where the signal
        // would end the whole test program.
        ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        std::this_thread::sleep_for(30ms);
    }
    // Reads until `count` bytes came or the stream ended; errno of a failed read in `err`.
    std::string Read(std::size_t count, int& err) {
        std::string got;
        err = 0;
        while (got.size() < count) {
            pollfd p{peer_, POLLIN, 0};
            if (::poll(&p, 1, 3000) != 1) break;
            char buf[4096];
            const ssize_t n = ::recv(peer_, buf, sizeof buf, 0);
            if (n < 0) err = errno;
            if (n <= 0) break;
            got.append(buf, std::size_t(n));
        }
        return got;
    }
    void ClosePeer() {
        if (peer_ >= 0) ::close(peer_);
        // The -1 makes a second call harmless; the destructor calls this again after tests that
        // closed the peer themselves.
        peer_ = -1;
    }
    int peer() const { return peer_; }

private:
    int listen_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

class RawTcpTest : public ::testing::Test {
protected:
    RawTcpTest() : h(nullptr, WithoutAccountStart()) {
        dispatch->Set(&h.engine());
        // Puts real sockets in place of the harness's own and has to be set before the first
        // Connect. The lambda holds its own reference to the dispatch link, apart from the
        // fixture's.
        h.platform().sockets().tcpFactory = [d = dispatch] {
            return std::make_shared<QtTcpSocket>(d);
        };
        node = h.engine().CreateNode("RawTcp");
        link = &node->AddComponent<RecordingLink>();
    }
    ~RawTcpTest() override {
        // The order matters: the node goes first and ends the link while its socket can still
        // reach the engine. The dispatch link is detached next, because the socket factory inside
        // the harness still refers to it while the engine is torn down.
        h.engine().DestroyImmediate(node.get());
        dispatch->Set(nullptr);
    }

    // Steps frames, in real time too, until `done` or 3 s.
    bool FramesUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            h.StepFrames(1);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Connect merely starts the attempt; the server must accept it, and the link must then run
    // frames before it counts as connected. A second call on an open link acts as a reconnect.
    void Open() {
        link->Connect("127.0.0.1", server.port());
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(FramesUntil([&] { return link->IsConnected(); }));
    }

    AppHarness h;
    std::shared_ptr<QtDispatchLink> dispatch = std::make_shared<QtDispatchLink>();
    LoopbackServer server;
    NodePtr node;
    RecordingLink* link = nullptr;
};

TEST_F(RawTcpTest, ConnectsAndSplitsTheStreamOnTheTerminatorAcrossReads) {
    Open();
    EXPECT_TRUE(h.Logged("RecordingLink:Connect"));
    EXPECT_NE(link->localPort(), 0);

    // Two frames in one read, handled one per frame, in order.
    server.Write(Frame("a") + "|||" + Frame("b") + "|||");
    ASSERT_TRUE(FramesUntil([&] { return link->handled.size() == 2; }));
    EXPECT_EQ(link->handled[0], "a " + Frame("a"));
    EXPECT_EQ(link->handled[1], "b " + Frame("b"));

    // A frame and the start of the next: the start waits for its rest.
    const std::string next = Frame("d");
    // The ten bytes kept back are {"type":"r and match the BufferedBytes check below. With no
    // terminator after them they must not be handled, however many frames pass.
    server.Write(Frame("c") + "|||" + next.substr(0, 10));
    ASSERT_TRUE(FramesUntil([&] { return link->handled.size() == 3; }));
    h.StepFrames(3);
    EXPECT_EQ(link->handled.size(), 3u);
    EXPECT_EQ(link->BufferedBytes(), 10u);
    server.Write(next.substr(10) + "||");  // even the terminator may come in pieces
    h.StepFrames(3);
    EXPECT_EQ(link->handled.size(), 3u);
    server.Write("|");
    ASSERT_TRUE(FramesUntil([&] { return link->handled.size() == 4; }));
    EXPECT_EQ(link->handled[3], "d " + next);
    EXPECT_EQ(link->BufferedBytes(), 0u);
    // The four writes make four reads: a with b, c with the start of d, the rest of d with two
    // bars, and the last bar. That four frames were handled as well is a coincidence.
    EXPECT_EQ(link->totalPacketsReceived.load(), 4);  // one count per read
}

TEST_F(RawTcpTest, ACharacterSplitAcrossTwoReadsArrivesWhole) {
    Open();
    const std::string frame = Frame("message",
                                    "caf\xC3\xA9 \xE2\x82\xAC"
                                    "5");                    // "café €5"
    // The euro sign is the three bytes E2 82 AC, and the cut falls after the first. Decoding each
    // read by itself would spoil the character, so the bytes must be joined before they are read
    // as text.
    const std::size_t cut = frame.find("\xE2\x82\xAC") + 1;  // inside the euro sign
    // The first read ends inside the character, just after a complete frame.
    server.Write(Frame("a") + "|||" + frame.substr(0, cut));
    server.Write(frame.substr(cut) + "|||");
    ASSERT_TRUE(FramesUntil([&] { return link->handled.size() == 2; }));
    EXPECT_EQ(link->handled[1], "message " + frame);
}

TEST_F(RawTcpTest, SendsQueuedFramesAndPingsWhileConnectedEvenOutOfFocus) {
    link->SendPacket("early|||");
    // The failed attempt must leave the packet in the queue; Open then sends it without a second
    // SendPacket.
    link->SendQueuedPackets();  // not connected yet: it stays
    EXPECT_TRUE(h.Logged("RecordingLink:Cannot send packets, TCP not connected."));
    Open();
    int err = 0;
    // "early|||" is five letters and three bars, hence 8 bytes.
    EXPECT_EQ(server.Read(8, err), "early|||");
    EXPECT_EQ(link->totalPacketsSent.load(), 1);

    h.platform().device().SetFocus(false);
    // Just past 3 s of the app's time, by when a ping must have gone out although the focus is
    // lost.
    h.Advance(3.01);
    const std::string ping = server.Read(1, err);
    EXPECT_NE(ping.find("\"request\":\"ping\""), std::string::npos) << ping;
}

TEST_F(RawTcpTest, OutOfFocusKeepsOnlyTheLatestStatusAndWorkout) {
    Open();
    link->hold = true;
    h.platform().device().SetFocus(false);
    h.StepFrames(1);
    const std::string status =
        R"({"type":"response","status":200,"timestamp":1,"request":"desktop_client_status",)"
        R"("payload":{"target_power":215}})";
    const std::string workout1 =
        R"({"type":"request","timestamp":1,"request":"workout_update","payload":{}})";
    const std::string workout2 =
        R"({"type":"request","timestamp":2,"request":"workout_update","payload":{}})";
    // Of these five frames two remain: the later status and workout2 displace their earlier
    // copies, and camera_change is not kept at all.
    server.Write(status + "|||" + Frame("camera_change") + "|||" + workout1 + "|||" + workout2 +
                 "|||" + status + "|||");
    ASSERT_TRUE(FramesUntil([&] { return link->ReceivedCount() == 2; }));
    // The link is on hold, so no handler has run: the power is taken from the status as it is
    // received. Both statuses count, hence two log lines although one frame is kept.
    EXPECT_EQ(SensorManager::instance->targetPower.load(), 215);
    EXPECT_EQ(h.CountLogged("updating target power in bg"), 2);

    // A refused response stops the framing of this read; the rest waits for the next read.
    server.Write(R"({"type":"response","status":500,"request":"x"}|||)" + workout1 + "|||");
    h.StepFrames(1);
    // The workout behind the refused response is still unframed in the buffer, so the list stays
    // at two.
    EXPECT_GT(link->BufferedBytes(), 0u);
    EXPECT_EQ(link->ReceivedCount(), 2u);
}

double ProcessCpuSeconds() {
    // Counts the processor time of all threads of the process, so work on the socket's read thread
    // shows up although the test thread sleeps.
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

TEST_F(RawTcpTest, AStreamWithoutFrameEndsAndAFloodOfFramesStayBounded) {
    Open();
    // Three megabytes that never end a frame are not kept.
    const std::string chunk(256 * 1024, 'x');
    for (int i = 0; i < 12; ++i) {
        server.Write(chunk);
        // Checked after every chunk, because the limit has to hold while the data comes in and not
        // just at the end.
        EXPECT_LE(link->BufferedBytes(), CoreCommunicator::TCPBase::kMaxBufferedBytes);
    }
    EXPECT_EQ(h.CountLogged("bytes received without a frame end, dropped"), 1);
    // What follows is framed again: the tail of the junk is one unreadable frame.
    server.Write("|||" + Frame("after") + "|||");
    ASSERT_TRUE(FramesUntil([&] { return !link->handled.empty(); }));
    EXPECT_EQ(link->handled.back(), "after " + Frame("after"));

    // A flood while the app does not step keeps the newest frames only, logged once.
    link->hold = true;
    link->handled.clear();
    std::string flood;
    // Numbered from 0, so 200 frames too many push out 0 to 199, and the oldest one left is number
    // 200, as checked below.
    const int n = int(CoreCommunicator::kMaxReceivedFrames) + 200;
    for (int i = 0; i < n; ++i) flood += Frame("f", std::to_string(i)) + "|||";
    server.Write(flood);
    ASSERT_TRUE(FramesUntil([&] {
        return link->totalPacketsReceived.load() > 0 && link->BufferedBytes() == 0 &&
               h.Logged("RecordingLink: received frames arrive");
    }));
    // The buffer can be empty for a moment between two reads of the flood, so a little more time
    // is given before counting.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(link->ReceivedCount(), CoreCommunicator::kMaxReceivedFrames);
    link->hold = false;
    h.StepFrames(1);  // everything waiting is handled in one frame
    EXPECT_EQ(link->ReceivedCount(), 0u);
    // The hold was set before the flood and the list cleared, so this counts the frames that
    // survived and nothing else.
    ASSERT_EQ(link->handled.size(), CoreCommunicator::kMaxReceivedFrames);
    EXPECT_EQ(link->handled.front(), "f " + Frame("f", "200"));
    EXPECT_EQ(h.CountLogged("received frames arrive faster than they are handled"), 1);
    // Once drained, the next burst is logged again.
    link->hold = true;
    server.Write(flood);
    ASSERT_TRUE(FramesUntil(
        [&] { return h.CountLogged("received frames arrive faster than they are handled") == 2; }));
}

TEST_F(RawTcpTest, AFrameReceivedBeforeADisconnectCanStillBeHandled) {
    Open();
    link->hold = true;
    server.Write(Frame("late") + "|||");
    // The frame must be in the list before the disconnect, or the test would depend on whether the
    // read came first.
    ASSERT_TRUE(FramesUntil([&] { return link->ReceivedCount() == 1; }));
    link->Disconnect();
    // Disconnect leaves the list alone, and this call hands out its contents without a connection
    // or a further frame.
    link->ProcessStoredData();
    EXPECT_EQ(link->handled, std::vector<std::string>{"late " + Frame("late")});
}

TEST_F(RawTcpTest, AReconnectForgetsWhatTheOldStreamLeftUnframed) {
    Open();
    server.Write(Frame("a").substr(0, 10));
    ASSERT_TRUE(FramesUntil([&] { return link->BufferedBytes() == 10u; }));
    // Connects anew without a Disconnect in between. If the ten old bytes stayed, they would stand
    // before frame b and make it unreadable.
    Open();
    EXPECT_EQ(link->BufferedBytes(), 0u);
    server.Write(Frame("b") + "|||");
    ASSERT_TRUE(FramesUntil([&] { return !link->handled.empty(); }));
    EXPECT_EQ(link->handled.back(), "b " + Frame("b"));
}

TEST_F(RawTcpTest, ThePeerClosingEndsReadingAndWritesAreDroppedWithoutTheToken) {
    Open();
    server.ClosePeer();
    ASSERT_TRUE(
        FramesUntil([&] { return h.Logged("RecordingLink: the server closed the stream"); }));
    // Reading has ended: no spin on the read thread, and no line repeated.
    const double cpu = ProcessCpuSeconds();
    std::this_thread::sleep_for(300ms);
    // After the peer has closed, a read returns at once with nothing. A loop that went on reading
    // would use up to 0.3 s of processor time in these 300 ms, twice what is allowed here.
    EXPECT_LT(ProcessCpuSeconds() - cpu, 0.15);
    EXPECT_EQ(h.CountLogged("the server closed the stream"), 1);
    EXPECT_FALSE(h.Logged("Caught error"));

    // The link stays up, as its owner decides; a frame for the ended stream is logged, redacted.
    EXPECT_TRUE(link->IsConnected());
    // The log line for a dropped packet includes its text, so the token has to be taken out before
    // it is written.
    link->SendPacket(R"({"request":"spectate","payload":{"token":"s3cr3t-tok"}}|||)");
    h.StepFrames(1);
    EXPECT_TRUE(
        h.Logged("RecordingLink:Can't write to network stream. Aborting SendPacket. Packet was: "));
    EXPECT_FALSE(h.Logged("s3cr3t-tok"));
    // A dropped packet is not counted as sent.
    EXPECT_EQ(link->totalPacketsSent.load(), 0);
}

TEST_F(RawTcpTest, DisconnectSendsWhatIsQueuedThenResetsTheStream) {
    Open();
    // Taken while connected, so the difference after the disconnect gives the timers that the link
    // itself had running.
    const int running = h.platform().timers().RunningCount();
    link->SendPacket("last|||");
    link->Disconnect();
    EXPECT_EQ(link->disconnects, 1);
    EXPECT_TRUE(link->IsDisconnected());
    EXPECT_EQ(h.platform().timers().RunningCount(), running - 2);  // the ping and the statistics
    // The packet was queued and no frame was stepped since, so Disconnect itself sent it.
    EXPECT_EQ(link->totalPacketsSent.load(), 1);
    EXPECT_EQ(link->localPort(), 0);
    int err = 0;
    // Asks for more than the 8 bytes of "last|||", so reading goes on until the stream ends and
    // its error is seen. The text is not checked, as a reset may discard data still under way.
    server.Read(100, err);
    // No lingering close: the peer sees a reset, not an orderly end.
    EXPECT_EQ(err, ECONNRESET);
}

TEST_F(RawTcpTest, ARefusedConnectLeavesTheLinkDisconnected) {
    // A port that was bound and let go: nothing listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    // The port is left at 0, so the system chooses a free one, which is read back before the
    // socket is closed.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    link->Connect("127.0.0.1", ntohs(addr.sin_port));
    // Connect returns before the refusal is known, so frames are stepped until the failure is
    // reported.
    ASSERT_TRUE(FramesUntil([&] { return h.Logged("RecordingLink: connecting failed"); }));
    EXPECT_TRUE(link->IsDisconnected());
}

TEST(TcpFramingTest, TakesCompleteFramesOnly) {
    std::string buffer = "a|||b||";
    EXPECT_EQ(CoreCommunicator::TakeTcpFrame(buffer), "a");
    // An incomplete frame gives nullopt and leaves the buffer as it was, ready for more bytes.
    EXPECT_EQ(CoreCommunicator::TakeTcpFrame(buffer), std::nullopt);
    EXPECT_EQ(buffer, "b||");
    // The buffer is now b with six bars. The first three end b, and the other three end a frame
    // with no text, which is returned as "" and not as nullopt.
    buffer += "||||";
    EXPECT_EQ(CoreCommunicator::TakeTcpFrame(buffer), "b");
    EXPECT_EQ(CoreCommunicator::TakeTcpFrame(buffer), "");  // the first "|||" ends each frame
    EXPECT_EQ(buffer, "");
}

// --- the controller -------------------------------------------------------------------------

class StandaloneTest : public ::testing::Test {
protected:
    StandaloneTest() : h(nullptr, WithoutAccountStart()) {
        node = h.engine().CreateNode("CoreCommunicator");
        controller = &node->AddComponent<CoreCommunicator::CoreCommunicator>();
        // The ports are text, as in the road info, and are parsed when they are used.
        controller->roadInfo.ip = "10.0.0.9";
        controller->roadInfo.tcpPort = "7100";
        controller->roadInfo.udpPort = "7101";
    }
    ~StandaloneTest() override {
        // One test destroys the node itself; destroying it again here must be avoided.
        if (!node->IsDestroyed()) h.engine().DestroyImmediate(node.get());
    }
    // Counts every websocket created so far, closed ones included, so it grows by one with each
    // new connection.
    std::size_t SocketsMade() { return h.platform().sockets().WebSockets().size(); }

    AppHarness h;
    NodePtr node;
    CoreCommunicator::CoreCommunicator* controller = nullptr;
};

TEST_F(StandaloneTest, ReconnectsFiveTimesInARowThenSkipsOneCheckAndGoesOn) {
    h.platform().sockets().autoOpen = false;  // the server never answers
    controller->Connect();
    h.Advance(0.5);  // the checks fall mid-step from here on
    EXPECT_EQ(SocketsMade(), 1u);
    EXPECT_EQ(h.platform().sockets().LastWebSocket()->url(), "ws://10.0.0.9:7100/");
    // Each failed check reconnects: disconnect next frame, connect 2 s later, check 2 s after.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // The checks and connects alternate: the first check fails at 2 s, the second socket is
        // made at 4 s, the next check falls at 6 s. Attempt 5 comes at 18 s and its socket, the
        // sixth, at 20 s.
        h.Advance(2);
        EXPECT_TRUE(h.Logged("Reconnect attempt " + std::to_string(attempt)));
        EXPECT_EQ(controller->reconnectAttempts, attempt);
        h.Advance(2);
        EXPECT_EQ(SocketsMade(), std::size_t(attempt) + 1);
    }
    EXPECT_EQ(h.CountLogged("We gotta do disconnect"), 5);
    EXPECT_TRUE(
        h.Logged("Detected network failure. NoUDPActivity: False, tcpClient.Connected: False"));

    // The sixth failed check in a row, at 22 s, gives up for this round: the counter goes back to
    // 0 and no socket is made.
    h.Advance(2);
    EXPECT_TRUE(h.Logged("Too many reconnect attempts, go back to menu"));
    EXPECT_EQ(controller->reconnectAttempts, 0);
    EXPECT_TRUE(controller->abortTcpConnectCallback);
    EXPECT_EQ(SocketsMade(), 6u);

    // The check at 24 s starts a new round and its connect follows at 26 s, which makes the
    // seventh socket and clears the abort flag.
    h.Advance(2);  // the check stays armed and counts from 1 again
    EXPECT_EQ(controller->reconnectAttempts, 1);
    h.Advance(2);
    EXPECT_EQ(SocketsMade(), 7u);
    EXPECT_FALSE(controller->abortTcpConnectCallback);
}

TEST_F(StandaloneTest, AConnectedWebsocketWithoutUdpDataResetsAfterSixSeconds) {
    controller->Connect();
    h.Advance(6.5);  // three checks: 2, 4, 6 s of UDP never received
    EXPECT_EQ(controller->reconnectAttempts, 0);
    // Brings the fourth check, at about 8 s, which finds the wait too long. It reconnects and sets
    // the collected time back to 0, so the new connection gets its full time again.
    h.Advance(2);
    EXPECT_TRUE(h.Logged("UDP lastPacketReceiveTime NULL for too long."));
    EXPECT_EQ(controller->reconnectAttempts, 1);
    EXPECT_EQ(controller->udpReceiveTimeNullTime, 0);
}

TEST_F(StandaloneTest, DisconnectTakesEffectOnTheNextFrame) {
    controller->Connect();
    h.StepFrames(2);
    ASSERT_TRUE(controller->tcpClient.Get()->IsConnected());
    controller->Disconnect();
    // Disconnect just leaves a request behind; the next frame closes the link and clears
    // doDisconnect, so until then the websocket can still be used.
    EXPECT_TRUE(controller->tcpClient.Get()->IsConnected());
    h.StepFrames(1);
    EXPECT_TRUE(h.Logged("We gotta do disconnect"));
    EXPECT_TRUE(h.Logged("CoreCommunicator:DoDisconnect"));
    EXPECT_FALSE(controller->tcpClient.Get()->IsConnected());
    EXPECT_FALSE(controller->doDisconnect);
}

TEST_F(StandaloneTest, DestroyingTheControllerClosesItsWebsocketAtOnce) {
    controller->Connect();
    h.StepFrames(2);
    // Held by the test, so that it can still be asked after the controller is gone.
    auto socket = h.platform().sockets().LastWebSocket();
    ASSERT_TRUE(socket);
    h.engine().DestroyImmediate(node.get());
    // No frame is stepped after the destruction: unlike Disconnect, it cannot leave the closing to
    // a later frame.
    EXPECT_TRUE(socket->closedByClient());
    EXPECT_TRUE(h.Logged("CoreCommunicator:DoDisconnect"));
}

TEST_F(StandaloneTest, DebugTextForNoLinksAndForAConnectedWebsocket) {
    EXPECT_EQ(controller->GetDebugText(),
              "---- UDP ----\nNOT INITIALIZED\n\n---- TCP ----\nNOT CONNECTED");
    controller->Connect();
    h.StepFrames(2);
    EXPECT_EQ(controller->GetDebugText(),
              "---- UDP ----\nNOT INITIALIZED\n\n---- TCP ----\nConnected: YES"
              "\nLast send at: never\nLast received at: never"
              "\nPackets sent per last 250ms: 0\nPackets received per last 250ms: 0"
              "\nTotal sent: 0\nTotal received: 0");
    // An open websocket is not enough for UDP, whose own link is not set up here.
    EXPECT_FALSE(controller->CanSendUDP());
    controller->WriteStatsToLog();
    EXPECT_TRUE(h.Logged("---- TCP ----\nConnected: YES"));
}

TEST_F(StandaloneTest, DebugTextGivesTheLastSendInUtc) {
    controller->Connect();
    h.StepFrames(2);
    ASSERT_TRUE(controller->tcpClient.Get());
    struct Case {
        std::int64_t utcMillis;
        const char* shown;
    };
    // The times sit on the edges of the calendar: the last second of February in a common year, a
    // leap day, the last second of a year, and the first of March 2000, a leap year although it
    // ends a century. The ordinary date in January is the plain case.
    for (const Case c :
         {Case{1772323199000, "2026-02-28 23:59:59."}, Case{1709208000000, "2024-02-29 12:00:00."},
          Case{1768478400000, "2026-01-15 12:00:00."}, Case{1735689599000, "2024-12-31 23:59:59."},
          Case{951868800000, "2000-03-01 00:00:00."}}) {
        SCOPED_TRACE(c.shown);
        // Set before the send, which takes its time stamp from this clock. The cases also jump
        // backwards in time, and the latest send must still be the one shown.
        h.platform().clock().SetUtcMillis(c.utcMillis);
        controller->tcpClient.Get()->SendPacket("x|||");
        h.StepFrames(3);
        // The expected text ends at the dot, so the fraction of the second is left open.
        EXPECT_NE(controller->GetDebugText().find(std::string("\nLast send at: ") + c.shown),
                  std::string::npos)
            << controller->GetDebugText();
    }
}

TEST_F(StandaloneTest, ABadPortConnectsNothingAndASecondInstanceIsRemoved) {
    // The last two characters are the letter o, so the text begins like a number but is not one;
    // it must be refused as a whole and not read as 71.
    controller->roadInfo.tcpPort = "71oo";
    controller->Connect();
    EXPECT_TRUE(h.Logged("\"71oo\"; not connecting"));
    EXPECT_EQ(SocketsMade(), 0u);
    // Long enough for several checks at 2 s intervals, which shows that a refused Connect does not
    // start them.
    h.Advance(10);
    EXPECT_FALSE(h.Logged("Reconnect attempt"));
    EXPECT_EQ(controller->remoteUdpPort(), 7101);

    NodePtr other = h.engine().CreateNode("Other");
    other->AddComponent<CoreCommunicator::CoreCommunicator>();
    h.StepFrames(1);
    EXPECT_TRUE(h.Logged("Don't try to create multiple instances of CoreCommunicator!"));
    // The second component takes its whole node with it on the next frame, and `instance` keeps
    // pointing to the first.
    EXPECT_TRUE(other->IsDestroyed());
    EXPECT_EQ(CoreCommunicator::CoreCommunicator::instance, controller);
}

}  // namespace
}  // namespace nolvi::testing
