// The Qt side of the link base: pool timers on real threads and the websocket's send ends.
#include <QNetworkProxy>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "QtTestApp.h"
#include "TestDispatcher.h"
#include "platform/qt/QtSockets.h"
#include "platform/qt/QtTimers.h"

namespace nolvi::qttest {
namespace {

using namespace std::chrono_literals;

// Polls in real time on the calling thread and runs no event loop, so it suits work that advances
// on other threads. The condition is tested before the clock. What it reads must be atomic or
// locked, because timer threads write it meanwhile.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(QtTimersTest, TicksOffTheCallingThreadAndNeverAfterStop) {
    QtTimers timers;
    std::atomic<int> ticks{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    auto timer = timers.StartRepeating(0.005, [&] {
        // Once true it stays true, so a single tick on the caller's thread fails the test whatever
        // the later ticks do.
        onCaller = onCaller || std::this_thread::get_id() == caller;
        ++ticks;
    });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }));
    timer->Stop();
    // Read after Stop has returned: a tick that ends during Stop is allowed, a later one is not.
    // The 30 ms that follow would hold about six periods of 5 ms.
    const int atStop = ticks;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks, atStop);
    EXPECT_FALSE(onCaller);
}

TEST(QtTimersTest, StopAndReleaseFromInsideItsOwnTickDoNotWaitForThemselves) {
    QtTimers timers;
    std::mutex mutex;
    std::shared_ptr<PoolTimer> timer;
    std::atomic<int> ticks{0};
    std::atomic<bool> done{false};
    {
        // Held across StartRepeating, so that a tick that comes before the assignment waits for it
        // instead of finding a null timer and never stopping.
        std::lock_guard lock(mutex);
        timer = timers.StartRepeating(0.005, [&] {
            ++ticks;
            std::shared_ptr<PoolTimer> self;
            {
                std::lock_guard lock(mutex);
                self = std::move(timer);
            }
            if (self) self->Stop();
            self.reset();  // the last reference goes on the timer's own thread
            // Set last, so a Stop or a release that waited for its own tick would leave it false
            // and the wait below would fail after 3 s.
            done = true;
        });
    }
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks, 1);
}

TEST(QtTimersTest, DroppingTheLastReferenceStops) {
    QtTimers timers;
    std::atomic<int> ticks{0};
    auto timer = timers.StartRepeating(0.005, [&] { ++ticks; });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 1; }));
    timer.reset();
    // Dropping the reference has to end the ticks as firmly as Stop does, so the count is taken
    // right after it.
    const int atStop = ticks;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks, atStop);
}

TEST(QtWebSocketSendTest, EachSendEndsWithSentOrAnIoErrorAtTheFrameStart) {
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    TestDispatcher dispatcher;
    QtSockets sockets;
    sockets.SetDispatcher(&dispatcher);
    QWebSocketServer server(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Declared after the server, so it goes first: the server is the parent of this socket and
    // would otherwise delete it too.
    std::unique_ptr<QWebSocket> peer;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server,
                     [&] { peer.reset(server.nextPendingConnection()); });

    auto ws = sockets.CreateWebSocket();
    bool opened = false, outside = false;
    std::optional<int> closed;
    std::vector<WebSocketSendResult> ends;
    ws->onOpen = [&] { opened = true; };
    ws->onClose = [&](int code) { closed = code; };
    ws->onSent = [&](const WebSocketSendResult& r) {
        outside |= !dispatcher.Running();
        ends.push_back(r);
    };
    ws->Connect("ws://127.0.0.1:" + std::to_string(server.serverPort()) + "/");
    // The two ends learn of the connection separately and in either order, so both are awaited.
    ASSERT_TRUE(PumpUntil([&] { return opened && peer; }, 5000, &dispatcher));

    ws->SendBinary("one|||");
    EXPECT_TRUE(ends.empty());  // reported on a later frame, never inside the call
    ASSERT_TRUE(PumpUntil([&] { return ends.size() == 1; }, 5000, &dispatcher));
    EXPECT_EQ(ends[0].outcome, WebSocketSendResult::Outcome::Sent);

    peer->close();
    ASSERT_TRUE(PumpUntil([&] { return closed.has_value(); }, 5000, &dispatcher));
    EXPECT_EQ(ws->GetReadyState(), WebSocket::ReadyState::Closed);
    // A send on a closed socket still gets its one report, with a message, and it too arrives
    // through the dispatcher.
    ws->SendBinary("two|||");
    ASSERT_TRUE(PumpUntil([&] { return ends.size() == 2; }, 5000, &dispatcher));
    EXPECT_EQ(ends[1].outcome, WebSocketSendResult::Outcome::IoError);
    EXPECT_FALSE(ends[1].message.empty());
    EXPECT_FALSE(outside);
}

}  // namespace
}  // namespace nolvi::qttest
