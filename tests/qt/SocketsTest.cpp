/*
 * Runs the web and UDP sockets made by QtSockets against Qt peers on the loopback address. Web
 * socket callbacks and UDP errors are posted to a TestDispatcher and run only when a pump is given
 * that dispatcher, while UDP datagrams reach their handler directly on a receive thread. The tests
 * therefore wait by pumping in the first case, and use atomics or a mutex in the second. One
 * shared check also holds the TestUdp double to the real socket's rule for taking its handler.
 */
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "QtTestApp.h"
#include "TestDispatcher.h"
#include "platform/qt/QtSockets.h"
#include "platform/qt/QtUdpSocket.h"
#include "support/TestUdp.h"

namespace nolvi::qttest {
namespace {

class QtSocketsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loopback peers need no proxy; the system proxy lookup runs on a thread of Qt's own,
        // whose locks ThreadSanitizer cannot see.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Must precede the creation of sockets in the tests, which expect their callbacks to
        // arrive through this dispatcher.
        sockets_.SetDispatcher(&dispatcher_);
    }
    // Declared before sockets_, so it is destroyed after the object that was given its address.
    TestDispatcher dispatcher_;
    QtSockets sockets_;
};

TEST_F(QtSocketsTest, WebSocketSendsBinaryAndDeliversEveryCallbackAtTheFrameStart) {
    QWebSocketServer server(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Declared after the server, so the peer is deleted first and the server does not delete its
    // child a second time.
    std::unique_ptr<QWebSocket> peer;  // the server hands its sockets over to the caller
    QList<QByteArray> received;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        peer.reset(server.nextPendingConnection());
        QObject::connect(peer.get(), &QWebSocket::binaryMessageReceived, peer.get(),
                         [&](const QByteArray& data) { received << data; });
    });

    auto ws = sockets_.CreateWebSocket();
    // Becomes true, and stays so, if any callback runs while the dispatcher is not working through
    // its queue.
    bool opened = false, outside = false;
    std::vector<std::pair<std::string, bool>> messages;
    std::optional<int> closed;
    ws->onOpen = [&] {
        outside |= !dispatcher_.Running();
        opened = true;
    };
    ws->onMessage = [&](const std::string& data, bool binary) {
        outside |= !dispatcher_.Running();
        messages.emplace_back(data, binary);
    };
    ws->onClose = [&](int code) {
        outside |= !dispatcher_.Running();
        closed = code;
    };
    ws->Connect("ws://127.0.0.1:" + std::to_string(server.serverPort()) + "/");
    // The two ends finish the handshake separately, and peer is used below, so both have to be
    // waited for.
    ASSERT_TRUE(PumpUntil([&] { return opened && peer; }, 5000, &dispatcher_));
    EXPECT_TRUE(ws->IsOpen());

    // The length is given because the frame holds a zero byte, which would otherwise end the text
    // after its first byte.
    const std::string frame("\x01\x00\xff{\"a\":1}|||", 12);
    ws->SendBinary(frame);
    ASSERT_TRUE(PumpUntil([&] { return !received.isEmpty(); }, 5000, &dispatcher_));
    EXPECT_EQ(received.front(), QByteArray(frame.data(), qsizetype(frame.size())));

    // One binary and one text message, to check that the flag passed to onMessage tells them apart
    // and that their order is kept.
    peer->sendBinaryMessage(QByteArray("\x00\x02", 2));
    peer->sendTextMessage(QStringLiteral("hi|||"));
    ASSERT_TRUE(PumpUntil([&] { return messages.size() == 2; }, 5000, &dispatcher_));
    EXPECT_EQ(messages[0], std::make_pair(std::string("\x00\x02", 2), true));
    EXPECT_EQ(messages[1], std::make_pair(std::string("hi|||"), false));

    peer->close();
    ASSERT_TRUE(PumpUntil([&] { return closed.has_value(); }, 5000, &dispatcher_));
    EXPECT_FALSE(ws->IsOpen());
    // Checked last, when the open, message and close callbacks have all had their turn.
    EXPECT_FALSE(outside);
}

TEST_F(QtSocketsTest, WebSocketReportsRefusedAndInvalidAddresses) {
    // A loopback port where no server is expected, a scheme that is not a web socket's, and a text
    // that is no address. Each has to end in onError with a message, not in silence.
    for (const char* url : {"ws://127.0.0.1:1/", "http://127.0.0.1/", "nonsense"}) {
        auto ws = sockets_.CreateWebSocket();
        std::optional<std::string> error;
        ws->onError = [&](const std::string& e) { error = e; };
        ws->Connect(url);
        ASSERT_TRUE(PumpUntil([&] { return error.has_value(); }, 5000, &dispatcher_)) << url;
        EXPECT_FALSE(error->empty());
    }
}

TEST_F(QtSocketsTest, WebSocketGoneBeforeItsCallbacksRunGetsNone) {
    QWebSocketServer server(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    bool opened = false;
    auto ws = sockets_.CreateWebSocket();
    ws->onOpen = [&] { opened = true; };
    ws->Connect("ws://127.0.0.1:" + std::to_string(server.serverPort()) + "/");
    // No dispatcher is passed, so the open callback stays in the queue instead of running while
    // the test waits for it.
    ASSERT_TRUE(PumpUntil([&] { return dispatcher_.Queued() > 0; }));
    // The socket goes while its callback is still queued; the pump that follows runs the queue,
    // and the callback must find its owner gone.
    ws.reset();
    PumpFor(50, &dispatcher_);
    EXPECT_FALSE(opened);
}

TEST_F(QtSocketsTest, UdpSendsAndReceivesOnItsOwnThread) {
    QUdpSocket server;
    ASSERT_TRUE(server.bind(QHostAddress::LocalHost, 0));
    auto udp = sockets_.CreateUdp();
    // Guards got and receiveThread, which the receive thread writes while the main thread reads
    // them.
    std::mutex mutex;
    std::vector<std::string> got;
    std::thread::id receiveThread;
    udp->onReceive = [&](const std::uint8_t* data, std::size_t size) {
        std::lock_guard lock(mutex);
        receiveThread = std::this_thread::get_id();
        got.emplace_back(reinterpret_cast<const char*>(data), size);
    };
    // The handler is set before this call because the socket takes it at Connect.
    ASSERT_TRUE(udp->Connect("127.0.0.1", server.localPort()));
    EXPECT_TRUE(udp->IsOpen());

    const std::vector<std::uint8_t> packet{0x01, 0x00, 0x02, 0xff, 0x10};
    udp->Send(packet);
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingDatagrams(); }));
    QHostAddress from;
    quint16 fromPort = 0;
    // Sized to the waiting datagram, so the comparison below checks its length as well as its
    // bytes, the zero included.
    QByteArray in(int(server.pendingDatagramSize()), '\0');
    server.readDatagram(in.data(), in.size(), &from, &fromPort);
    EXPECT_EQ(in, QByteArray("\x01\x00\x02\xff\x10", 5));
    // The sender's port as the server sees it must be the one the socket reports. The cast relies
    // on QtSockets making its UDP sockets as QtUdpSocket.
    EXPECT_EQ(fromPort, static_cast<QtUdpSocket&>(*udp).LocalPort());

    // Nothing on the main thread pumps here: the receive thread must take the datagrams itself.
    server.writeDatagram(QByteArray("\x07\x00\x07", 3), from, fromPort);
    server.writeDatagram(QByteArray("second"), from, fromPort);
    // Waits up to 200 times 10 ms, about two seconds. The lock is released before each sleep, or
    // the handler could not add what it received.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(mutex);
            if (got.size() == 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], std::string("\x07\x00\x07", 3));
        EXPECT_EQ(got[1], "second");
        EXPECT_NE(receiveThread, std::this_thread::get_id());
    }
    udp->Close();
    EXPECT_FALSE(udp->IsOpen());
    udp->Send(packet);  // closed: ignored
}

TEST_F(QtSocketsTest, UdpToAClosedPortKeepsReceiving) {
    // An "unreachable" answer to a send must not end the receive side: the server may come up.
    QUdpSocket probe;
    // Port 0 asks the system for a free port. Closing the probe leaves a number on which nobody
    // listens, and the test binds it again later.
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    auto udp = sockets_.CreateUdp();
    // Atomic because the handler counts on the receive thread while the main thread polls the
    // value.
    std::atomic<int> received{0};
    std::optional<std::string> error;
    udp->onReceive = [&](const std::uint8_t*, std::size_t) { ++received; };
    udp->onError = [&](const std::string& e) { error = e; };
    ASSERT_TRUE(udp->Connect("127.0.0.1", port));
    udp->Send({1, 2, 3});
    // The pause gives an "unreachable" answer time to come back before the second send, and
    // running the dispatcher delivers an error if one was posted.
    PumpFor(100, &dispatcher_);
    udp->Send({1, 2, 3});
    PumpFor(100, &dispatcher_);
    EXPECT_FALSE(error.has_value());
    QUdpSocket late;
    ASSERT_TRUE(late.bind(QHostAddress::LocalHost, port));
    // Sent by the same socket without another Connect, so the late server's answer shows that both
    // directions outlived the earlier failures.
    udp->Send({4});
    ASSERT_TRUE(PumpUntil([&] { return late.hasPendingDatagrams(); }));
    QHostAddress from;
    quint16 fromPort = 0;
    // One byte of room is enough, since the only datagram sent after late was bound holds one
    // byte.
    char byte = 0;
    late.readDatagram(&byte, 1, &from, &fromPort);
    late.writeDatagram(QByteArray("ok"), from, fromPort);
    EXPECT_TRUE(PumpUntil([&] { return received.load() == 1; }));
}

TEST_F(QtSocketsTest, UdpHandlerMaySendWhileTheMainThreadSends) {
    QUdpSocket server;
    ASSERT_TRUE(server.bind(QHostAddress::LocalHost, 0));
    auto udp = sockets_.CreateUdp();
    std::atomic<int> echoed{0};
    // Sending from the receive thread is allowed; ThreadSanitizer checks that it is safe.
    udp->onReceive = [&](const std::uint8_t* data, std::size_t size) {
        // The data is copied into a vector of its own, as Send takes a packet and not the
        // handler's pointer and size.
        udp->Send(std::vector<std::uint8_t>(data, data + size));
        ++echoed;
    };
    ASSERT_TRUE(udp->Connect("127.0.0.1", server.localPort()));
    const quint16 port = static_cast<QtUdpSocket&>(*udp).LocalPort();
    int got = 0;
    // Each round makes the handler echo on its thread while this thread sends too, so the two
    // sends can overlap.
    for (int i = 0; i < 20; ++i) {
        server.writeDatagram(QByteArray("e"), QHostAddress::LocalHost, port);
        udp->Send({'m'});
    }
    // 20 datagrams from this thread and 20 echoes make 40. The inner loop empties the server on
    // each check, as several may have arrived since the last one.
    EXPECT_TRUE(PumpUntil([&] {
        while (server.hasPendingDatagrams()) {
            server.receiveDatagram();
            ++got;
        }
        return got >= 40;
    }));
    EXPECT_EQ(echoed.load(), 20);
    udp->Close();
}

// The receive handler is the one set when Connect ran; a later assignment takes effect at the
// next Connect. The test double must agree with the real socket, or an app that sets its handler
// late passes the unit tests and receives nothing on a device.
void CheckHandlerIsTakenAtConnect(UdpSocket& udp, const std::function<bool()>& connect,
                                  const std::function<void()>& peerSends,
                                  const std::function<bool(std::function<bool()>)>& waitFor) {
    std::atomic<int> first{0}, second{0};
    udp.onReceive = [&](const std::uint8_t*, std::size_t) { ++first; };
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(connect());
    udp.onReceive = [&](const std::uint8_t*, std::size_t) { ++second; };
    peerSends();
    peerSends();
    // Waiting for both datagrams comes first, so that the zero checked next means they went to the
    // old handler and not that they are still on their way.
    EXPECT_TRUE(waitFor([&] { return first.load() == 2; }));
    EXPECT_EQ(second.load(), 0);

    udp.Close();
    // This Connect picks up the handler assigned above: one more datagram raises second to 1 while
    // first stays at 2.
    ASSERT_TRUE(connect());
    peerSends();
    EXPECT_TRUE(waitFor([&] { return second.load() == 1; }));
    EXPECT_EQ(first.load(), 2);
    // Closed before the counters leave scope, because both handlers hold references to them.
    udp.Close();
}

TEST_F(QtSocketsTest, UdpTakesItsReceiveHandlerAtConnect) {
    QUdpSocket server;
    ASSERT_TRUE(server.bind(QHostAddress::LocalHost, 0));
    auto udp = sockets_.CreateUdp();
    // The port is asked for at each send and not stored, since the second Connect may bind another
    // one.
    auto& real = static_cast<QtUdpSocket&>(*udp);
    CheckHandlerIsTakenAtConnect(
        *udp, [&] { return udp->Connect("127.0.0.1", server.localPort()); },
        [&] { server.writeDatagram(QByteArray("x"), QHostAddress::LocalHost, real.LocalPort()); },
        [](const std::function<bool()>& done) {
            // Sleeps up to 300 times 10 ms without pumping, so delivery cannot depend on the main
            // thread's event loop. The check after the loop covers the last sleep.
            for (int i = 0; i < 300 && !done(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return done();
        });
}

// The double has no waiting to do: the condition is read once, so a delivery must be complete when
// DeliverOnThread returns.
TEST(TestUdpTest, TakesItsReceiveHandlerAtConnectAsTheRealSocketDoes) {
    auto udp =
        std::make_shared<testing::TestUdp>(std::make_shared<testing::DispatcherLink>(), nullptr);
    CheckHandlerIsTakenAtConnect(
        *udp, [&] { return udp->Connect("127.0.0.1", 7000); }, [&] { udp->DeliverOnThread({1}); },
        [](const std::function<bool()>& done) { return done(); });
}

TEST_F(QtSocketsTest, UdpUnknownHostFailsToConnect) {
    auto udp = sockets_.CreateUdp();
    std::optional<std::string> error;
    udp->onError = [&](const std::string& e) { error = e; };
    // Names under .invalid are reserved and never resolve. The failure is reported twice: at once
    // by the return value and later by onError through the dispatcher.
    EXPECT_FALSE(udp->Connect("no-such-host.invalid", 9));
    EXPECT_TRUE(PumpUntil([&] { return error.has_value(); }, 5000, &dispatcher_));
    EXPECT_FALSE(udp->IsOpen());
}

}  // namespace
}  // namespace nolvi::qttest
