/*
 * Drives the simulator's two websocket servers and its UDP socket with real clients on the local
 * machine, and checks the traffic log they write to. A test connects a client, waits in pumpUntil
 * until the server lists it, sends frames, and then compares what the handlers, the client and the
 * log received. The waiting matters because the Qt sockets deliver while the event loop runs, and
 * the two ends of a link do not learn of a change at the same moment. The flood tests use a raw
 * client to outrun a slow handler and to exceed the size limits. The log tests at the end need no
 * sockets: they add or build entries directly and check eviction and the masking of secrets.
 */
#include "Flooder.h"
#include "QtTestApp.h"

#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace nolvi::sim {
namespace {

using test::pumpUntil;

// A websocket client that keeps what it receives.
struct WsClient {
    // The handler is connected before the socket opens, so a frame sent right after the handshake
    // is kept. The lambda holds `this`, so the object must stay where it was built.
    explicit WsClient(const QString& url) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& frame) { texts.append(frame); });
        socket.open(QUrl(url));
    }
    // Speaks for the client's end alone. The server may list the client a little later, which is
    // why the tests also wait for clients() to grow.
    bool waitConnected() {
        return pumpUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    QWebSocket socket;
    QStringList texts;
};

class SocketsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }
    Simulator sim;
};

TEST_F(SocketsTest, BothWebsocketServersLogFramesAndTakeHooks) {
    for (const QString& channel : {QStringLiteral("gateway"), QStringLiteral("road-ws")}) {
        SCOPED_TRACE(channel.toStdString());
        // Both endpoints offer the same interface; the channel name doubles as the key under which
        // the log files their traffic.
        WsEndpoint& endpoint = channel == "gateway" ? sim.gateway() : sim.roadWs();
        WsClient client(endpoint.url());
        ASSERT_TRUE(client.waitConnected());
        ASSERT_TRUE(pumpUntil([&] { return endpoint.clients().size() == 1; }));
        const int id = endpoint.clients().front();

        // The é takes two bytes in UTF-8, so the log's body can match only if the text is stored
        // in that encoding.
        const QString frame = QStringLiteral(R"({"type":"ping","t":"é"}|||)");
        client.socket.sendTextMessage(frame);
        // The length is given because the data starts with a zero byte, which would end a plain C
        // string at once.
        client.socket.sendBinaryMessage(QByteArray("\x00\x01\xfe", 3));
        ASSERT_TRUE(pumpUntil([&] { return sim.log().frames(channel).size() == 2; }));
        const QList<TrafficLog::Entry> frames = sim.log().frames(channel);
        EXPECT_EQ(frames[0].kind, "text");
        EXPECT_EQ(frames[0].body, frame.toUtf8());  // as received, "|||" included
        EXPECT_EQ(frames[0].client, id);
        EXPECT_EQ(frames[1].kind, "binary");
        EXPECT_EQ(frames[1].body, QByteArray("\x00\x01\xfe", 3));

        // The return value is the number of clients reached, here the single one connected.
        EXPECT_EQ(endpoint.sendTextToAll("{\"a\":1}|||"), 1);
        EXPECT_TRUE(endpoint.sendText(id, "{\"b\":2}|||"));
        // An id that belongs to no client is reported as false; the later count of two texts shows
        // that nothing was sent for it.
        EXPECT_FALSE(endpoint.sendText(id + 100, "x"));
        ASSERT_TRUE(pumpUntil([&] { return client.texts.size() == 2; }));
        EXPECT_EQ(client.texts, QStringList({"{\"a\":1}|||", "{\"b\":2}|||"}));

        EXPECT_TRUE(endpoint.close(id));
        // Waits for both ends, since the disconnect entry checked next belongs to the server's
        // side.
        ASSERT_TRUE(pumpUntil([&] {
            return client.socket.state() == QAbstractSocket::UnconnectedState &&
                   endpoint.clients().isEmpty();
        }));
        const QList<TrafficLog::Entry> events = sim.log().entries(channel);
        EXPECT_EQ(events.front().kind, "connect");
        EXPECT_EQ(events.back().kind, "disconnect");
    }
    // The websocket handshakes begin as HTTP requests but must not show up in the "http" channel.
    EXPECT_EQ(sim.log().entries("http").size(), 0);
}

TEST_F(SocketsTest, SendToOneClientReachesOnlyThatOneAndHandlerSeesFrames) {
    // Declared outside the handler, which captures it by reference and fills it while the event
    // loop is pumped.
    QList<QPair<int, QString>> seen;
    sim.gateway().setTextHandler([&](int client, const QString& frame) {
        seen.append({client, frame});
    });
    WsClient first(sim.gateway().url());
    ASSERT_TRUE(first.waitConnected());
    WsClient second(sim.gateway().url());
    ASSERT_TRUE(second.waitConnected());
    ASSERT_TRUE(pumpUntil([&] { return sim.gateway().clients().size() == 2; }));
    // The ids come in the order of connection. The second client was opened after the first had
    // connected, so ids[1] is the second.
    const QList<int> ids = sim.gateway().clients();

    second.socket.sendTextMessage("hello|||");
    ASSERT_TRUE(pumpUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen.front(), (QPair<int, QString>{ids[1], "hello|||"}));

    EXPECT_TRUE(sim.gateway().sendText(ids[1], "only you|||"));
    ASSERT_TRUE(pumpUntil([&] { return !second.texts.isEmpty(); }));
    // An absence cannot be waited for: these 50 ms give a frame sent to the wrong client time to
    // arrive before the check.
    test::pumpFor(50);
    EXPECT_TRUE(first.texts.isEmpty());

    // A client leaving on its own is forgotten.
    first.socket.close();
    ASSERT_TRUE(pumpUntil([&] { return sim.gateway().clients() == QList<int>{ids[1]}; }));
}

// The warnings printed while it lives.
class Warnings {
public:
    // Qt takes a plain function pointer as its message handler, so the lambda can capture nothing
    // and writes to the static list instead. That list is shared by all instances and emptied
    // here, so two must not live at once. While one lives, messages of other types are swallowed,
    // as the previous handler is not called.
    Warnings() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg) lines().append(text);
            });
    }
    // Puts back the handler that was active before, so that later tests print as usual.
    ~Warnings() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }
    // Counts the lines that contain `part`, not exact matches, so the start of a message is
    // enough.
    qsizetype count(const QString& part) const { return lines().filter(part).size(); }

private:
    QtMessageHandler previous_ = nullptr;
};

TEST_F(SocketsTest, ABurstFasterThanItsHandlerDropsTheOldestWithOneWarningAndOthersAreServed) {
    // Frames of the flooding client take a while each; the other client's are answered.
    WsEndpoint& endpoint = sim.gateway();
    QList<int> handled;
    // No client has this id, so until the calm client is known its frames would be treated like
    // the flood's.
    int calm = -1;
    endpoint.setBinaryHandler([&](int client, const QByteArray& frame) {
        if (client == calm) {
            endpoint.sendText(client, "pong:" + QString::fromUtf8(frame));
            return;
        }
        handled.append(frame.toInt());
        // At 200 microseconds or more a frame, handling all 20000 would take at least 4 seconds,
        // while the burst arrives in far less. The queue therefore has to overflow.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    QList<int> gone;
    endpoint.setDisconnectHandler([&](int client) { gone.append(client); });
    WsClient other(endpoint.url());
    ASSERT_TRUE(other.waitConnected());
    ASSERT_TRUE(pumpUntil([&] { return endpoint.clients().size() == 1; }));
    calm = endpoint.clients().front();
    auto flooder = std::make_unique<test::Flooder>(endpoint.port());
    // Also ends on failure, so a refused handshake is reported at once by the next line instead of
    // after the timeout.
    ASSERT_TRUE(pumpUntil([&] { return flooder->upgraded() || flooder->failed(); }));
    ASSERT_TRUE(flooder->upgraded());
    ASSERT_TRUE(pumpUntil([&] { return endpoint.clients().size() == 2; }));
    // The flooder connected last, so it is at the back of the list, as the calm client was at the
    // front.
    const int flooding = endpoint.clients().back();
    const Warnings warnings;
    const QString dropped =
        QStringLiteral("gateway: client %1: frames arrive faster").arg(flooding);

    const int total = 20000;
    // Builds the whole burst first and sends it in one go. The frames carry their running number,
    // which later shows which ones were dropped and in what order the rest came.
    const auto burst = [&](int from) {
        QByteArray bytes;
        for (int n = from; n < from + total; ++n)
            bytes += test::Flooder::frame(QByteArray::number(n));
        flooder->send(bytes);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The last number of the round: 19999, then 39999.
        const int last = (round + 1) * total - 1;
        burst(round * total);
        // The ping must be sent while frames are waiting, otherwise its quick answer would prove
        // nothing.
        ASSERT_TRUE(pumpUntil([&] { return endpoint.backlog(flooding)->frames > 0; }));
        QElapsedTimer asked;
        asked.start();
        other.socket.sendBinaryMessage("ping");
        ASSERT_TRUE(pumpUntil([&] { return other.texts.contains("pong:ping"); }));
        // The pong has to come between the flood's frames. Working off a long queue first would
        // take longer than this.
        EXPECT_LT(asked.elapsed(), 500) << "the other client waited behind the burst";
        other.texts.clear();
        // The newest frame is never the one dropped, so its arrival means the queue has been
        // worked off. The longer timeout allows for the slow handler.
        ASSERT_TRUE(pumpUntil([&] { return !handled.isEmpty() && handled.back() == last; }, 20000));
        const auto backlog = endpoint.backlog(flooding);
        ASSERT_TRUE(backlog);
        EXPECT_GT(backlog->dropped, 0u);
        // Dropped by their count: the queue was full.
        EXPECT_EQ(backlog->peakFrames, WsEndpoint::kMaxQueuedFrames);
        // A body is a number of at least one digit, so there are at least as many bytes as frames.
        // Staying below the byte limit shows that the count was what forced the drops.
        EXPECT_GE(backlog->peakBytes, backlog->peakFrames);
        EXPECT_LT(backlog->peakBytes, WsEndpoint::kMaxQueuedBytes);
        EXPECT_EQ(backlog->frames, 0);
        EXPECT_EQ(backlog->bytes, 0);
        // The newest frames were kept, in order, and the oldest dropped.
        EXPECT_LT(handled.size(), (round + 1) * total);
        // The numbers rise within a burst and from one burst to the next, so a sorted list means
        // no frame overtook another.
        EXPECT_TRUE(std::is_sorted(handled.begin(), handled.end()));
        // One warning for the burst.
        EXPECT_EQ(warnings.count(dropped), round + 1) << warnings.lines().join('\n').toStdString();
        // A pause longer than the burst gap makes the next flood count as a new burst, which has
        // to warn once more: one line after round 0, two after round 1.
        test::pumpFor(WsEndpoint::kBurstGapMs + 100);
    }

    // A client that leaves with frames waiting has them handled before its disconnect.
    burst(2 * total);
    // The last bytes must have left the flooder before it is destroyed, or frame 59999 might never
    // reach the server.
    ASSERT_TRUE(pumpUntil([&] { return flooder->idle(); }));
    flooder.reset();
    // The client stays listed until its waiting frames are handled, hence again the long timeout.
    ASSERT_TRUE(pumpUntil([&] { return endpoint.clients() == QList<int>{calm}; }, 20000));
    EXPECT_EQ(handled.back(), 3 * total - 1);
    EXPECT_EQ(gone, QList<int>{flooding});
    // Once the client is gone its backlog is gone too and the optional is empty; this is why the
    // loop above asked while it was still connected.
    EXPECT_FALSE(endpoint.backlog(flooding));
    const QList<TrafficLog::Entry> events = sim.log().entries("gateway");
    // Guards the index below: the entry before the disconnect has to be the last frame, number
    // 59999.
    ASSERT_GE(events.size(), 2);
    EXPECT_EQ(events.back().kind, "disconnect");
    EXPECT_EQ(events.back().client, flooding);
    EXPECT_EQ(events[events.size() - 2].body, QByteArray::number(3 * total - 1));
}

TEST_F(SocketsTest, AMessageOrFrameBeyondTheLimitsClosesTheLink) {
    WsEndpoint& endpoint = sim.gateway();
    int handled = 0;
    endpoint.setBinaryHandler([&](int, const QByteArray&) { ++handled; });
    {
        // In the client's usual frames of 512 KiB.
        WsClient client(endpoint.url());
        ASSERT_TRUE(client.waitConnected());
        // One byte over the limit of a whole message. The size has to be judged on the assembled
        // message, since the client splits it.
        client.socket.sendBinaryMessage(QByteArray(WsEndpoint::kMaxMessageBytes + 1, 'm'));
        EXPECT_TRUE(pumpUntil([&] {
            return client.socket.state() == QAbstractSocket::UnconnectedState &&
                   endpoint.clients().isEmpty();
        }));
        // The client learns the reason: close code 1009, message too big.
        EXPECT_EQ(client.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    }
    {
        // One frame, larger than any frame the socket assembles.
        test::Flooder flooder(endpoint.port());
        ASSERT_TRUE(pumpUntil([&] { return flooder.upgraded() || flooder.failed(); }));
        ASSERT_TRUE(flooder.upgraded());
        ASSERT_TRUE(pumpUntil([&] { return endpoint.clients().size() == 1; }));
        flooder.send(test::Flooder::frame(QByteArray(WsEndpoint::kMaxWireFrameBytes + 1, 'f')));
        // The server's end alone is looked at here; the raw client is asked for no close code.
        EXPECT_TRUE(pumpUntil([&] { return endpoint.clients().isEmpty(); }));
    }
    // Neither oversized message may reach the handler, not even in part.
    EXPECT_EQ(handled, 0);
    // A message within the limits goes through.
    WsClient client(endpoint.url());
    ASSERT_TRUE(client.waitConnected());
    // Exactly at the limit, so the bound is inclusive: this size passes and one byte more closes
    // the link.
    client.socket.sendBinaryMessage(QByteArray(WsEndpoint::kMaxMessageBytes, 'm'));
    EXPECT_TRUE(pumpUntil([&] { return handled == 1; }));
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(SocketsTest, UdpDatagramsAreLoggedAndAnsweredToTheLastSender) {
    // Nobody has sent a datagram yet, so there is no address to answer and the call reports false.
    EXPECT_FALSE(sim.roadUdp().sendToLastSender("early"));

    QUdpSocket client;
    // Port 0 lets the system choose a free port, which the peer check below reads back with
    // localPort().
    ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
    // Four bytes by explicit length, with a zero inside; the log must keep it and print it as hex.
    const QByteArray packet("\x01\x00\xff\x7f", 4);
    client.writeDatagram(packet, QHostAddress::LocalHost, sim.roadUdpPort());
    ASSERT_TRUE(pumpUntil([&] { return sim.log().entries("road-udp").size() == 1; }));
    const TrafficLog::Entry entry = sim.log().entries("road-udp").front();
    EXPECT_EQ(entry.kind, "datagram");
    EXPECT_EQ(entry.body, packet);
    EXPECT_EQ(entry.peer, QStringLiteral("127.0.0.1:%1").arg(client.localPort()));
    EXPECT_TRUE(entry.describe().contains("01 00 ff 7f"));

    ASSERT_TRUE(sim.roadUdp().hasSender());
    const QByteArray answer("\x02\x03", 2);
    EXPECT_TRUE(sim.roadUdp().sendToLastSender(answer));
    ASSERT_TRUE(pumpUntil([&] { return client.hasPendingDatagrams(); }));
    EXPECT_EQ(client.receiveDatagram().data(), answer);

    // An empty datagram is still a datagram.
    client.writeDatagram(QByteArray(), QHostAddress::LocalHost, sim.roadUdpPort());
    // The count rising to two is the whole check: a datagram without bytes must not be taken for
    // "nothing received".
    ASSERT_TRUE(pumpUntil([&] { return sim.log().entries("road-udp").size() == 2; }));
}

TEST(TrafficLogTest, ConsoleLineMasksSecretsInFrames) {
    TrafficLog::Entry entry;
    entry.channel = "gateway";
    entry.kind = "text";
    // Two awkward forms at once: a value with an escaped quote in it, and spaces around the colon.
    // The uuid is not masked and what follows the secrets must survive.
    entry.body = R"({"uuid":"7","token":"s3cr\"et","password" : "pw1","x":1}|||)";
    const QString line = entry.describe();
    EXPECT_FALSE(line.contains("s3cr")) << line.toStdString();
    EXPECT_FALSE(line.contains("pw1")) << line.toStdString();
    EXPECT_TRUE(line.contains(R"("uuid":"7")"));
    EXPECT_TRUE(line.contains(R"("x":1}|||)"));
}

TEST(TrafficLogTest, KeepsTheNewestEntries) {
    TrafficLog log;
    // Three more than fit, so entries 0, 1 and 2 are pushed out and 3 becomes the oldest.
    const qsizetype total = TrafficLog::kMaxEntries + 3;
    for (qsizetype i = 0; i < total; ++i) {
        TrafficLog::Entry entry;
        entry.channel = i % 2 == 0 ? "gateway" : "ble";
        entry.kind = "text";
        entry.body = QByteArray::number(i);
        log.add(std::move(entry));
    }
    ASSERT_EQ(log.size(), TrafficLog::kMaxEntries);
    const QList<TrafficLog::Entry> kept = log.entries();
    EXPECT_EQ(kept.front().body, "3");
    EXPECT_EQ(kept.back().body, QByteArray::number(total - 1));
    // Even numbers went to the gateway. Entry 3 belongs to "ble", so the oldest gateway frame is
    // 4.
    EXPECT_EQ(log.frames("gateway").front().body, "4");
    log.clear();
    EXPECT_EQ(log.size(), 0);

    // Large bodies make room by their bytes; one larger than all of them is still kept.
    const qsizetype mb = 1 << 20;
    // Forty bodies of one MiB, lettered in turn so that the oldest one kept can be told by its
    // first byte.
    for (int i = 0; i < 40; ++i) {
        TrafficLog::Entry entry;
        entry.channel = "gateway";
        entry.kind = "binary";
        entry.body = QByteArray(mb, static_cast<char>('a' + i % 26));
        log.add(std::move(entry));
    }
    const qsizetype fit = TrafficLog::kMaxBodyBytes / mb;
    ASSERT_EQ(log.size(), fit);
    // The first 40 - fit entries had to go. If 32 fitted, for example, entry 8 would be the
    // oldest, with the letter 'i'.
    EXPECT_EQ(log.entries().front().body[0], 'a' + (40 - fit) % 26);
    TrafficLog::Entry huge;
    // Larger than the whole allowance: everything before it is evicted, but the newest entry
    // itself stays.
    huge.body = QByteArray(TrafficLog::kMaxBodyBytes + 1, 'h');
    log.add(std::move(huge));
    ASSERT_EQ(log.size(), 1);
    TrafficLog::Entry small;
    small.body = "s";
    log.add(std::move(small));
    // The next entry, however small, pushes the huge one out, because the two together exceed the
    // allowance.
    EXPECT_EQ(log.size(), 1);
    EXPECT_EQ(log.entries().front().body, "s");
}

// Builds a logged login request. Headers, query, form and body are given separately because a
// secret may travel in any of them and describe() has to mask it in each.
TrafficLog::Entry httpEntry(TrafficLog::Headers headers, TrafficLog::Pairs query,
                            TrafficLog::Pairs form, QByteArray body) {
    TrafficLog::Entry entry;
    entry.channel = "http";
    entry.kind = "POST";
    entry.path = "auth/login";
    entry.headers = std::move(headers);
    entry.query = std::move(query);
    entry.form = std::move(form);
    entry.body = std::move(body);
    return entry;
}

TrafficLog::Entry frame(QByteArray text) {
    TrafficLog::Entry entry;
    entry.channel = "road-ws";
    entry.kind = "text";
    entry.body = std::move(text);
    return entry;
}

// Same as a text frame but for the kind, which leaves describe() to decide from the bytes whether
// to print text or hex.
TrafficLog::Entry binaryFrame(QByteArray bytes) {
    TrafficLog::Entry entry = frame(std::move(bytes));
    entry.kind = "binary";
    return entry;
}

// One entry to print and what its console line must hide and show. The `shown` parts keep a case
// from passing merely because the line was emptied.
struct MaskCase {
    const char* name;
    TrafficLog::Entry entry;
    QStringList hidden;  // must not appear in the line
    QStringList shown;   // must appear in the line
};

TEST(TrafficLogTest, ConsoleLineMasksSecretsByKeyWhereverTheyTravel) {
    // Sized so that the token's value begins at offset 199 of the body: 8 characters before the
    // padding, 180 of it and 11 after. The shortened line then ends near the secret, and no piece
    // of it may be left standing.
    const QByteArray pad(180, 'p');
    // Keys match in either case and hide their whole value, be it string, number, array or object.
    // Binary frames are printed as text if they are text, line breaks and tabs included, and as
    // hex otherwise, so a secret is looked for in both forms; in hex the mask itself appears as
    // hex. The last two cases fix the bound: 100 binary bytes are shown whole, 101 are cut.
    const MaskCase cases[] = {
        {"headers",
         httpEntry({{"Token", "t0k-hdr"},
                    {"Authorization", "Bearer abc.def"},
                    {"Cookie", "sid=c00kie"},
                    {"client-type", "0"}},
                   {}, {}, {}),
         {"t0k-hdr", "abc.def", "c00kie"},
         {"client-type=0", "Token=***", "Authorization=***"}},
        {"form fields",
         httpEntry({}, {}, {{"email", "ann@example.com"}, {"password", "pw-form"}, {"pwd", "pw2"}},
                   "email=ann%40example.com&password=pw-form&pwd=pw2"),
         {"pw-form", "pw2"},
         {"email=ann@example.com", "password=***"}},
        {"query items",
         httpEntry({}, {{"access_token", "q-tok"}, {"page", "3"}}, {}, {}),
         {"q-tok"},
         {"page=3"}},
        {"json body, nested and of every type",
         httpEntry({{"content-type", "application/json"}}, {}, {},
                   R"({"data":{"Token":"b-tok","session":{"id":"sess-obj"},"api_key":98765,)"
                   R"("list":[{"password":"in-list"}],"secret":["arr-sec"]},"name":"Ann"})"),
         {"b-tok", "sess-obj", "98765", "in-list", "arr-sec"},
         {R"("name":"Ann")", R"("Token":"***")"}},
        {"secret across the cut of a long body",
         httpEntry({}, {}, {}, R"({"pad":")" + pad + R"(","token":"abcdefghijklmnopqrstuvwxyz"})"),
         {"abcdef"},
         {"..."}},
        {"cut-off frame",
         frame(R"({"cmd":"auth","token":"unterminated-tok)"),
         {"unterminated"},
         {R"("cmd":"auth")"}},
        {"key=value text in a frame",
         frame("login?email=a@b.c&password=kv-pw&x=1"),
         {"kv-pw"},
         {"email=a@b.c", "x=1"}},
        {"control characters", frame("{\"name\":\"\x1b[31mred\"}"), {"\x1b"}, {"red"}},
        // The app's frames are binary messages; a spectate carries the token early.
        {"binary frame of text",
         binaryFrame(R"({"type":"request","request":"spectate","payload":{"uuid":"u-1",)"
                     R"("token":"tok-abcdef","clientUUID":"d-7"}}|||)"),
         {"tok-ab", QString::fromLatin1(QByteArray("tok-ab").toHex(' '))},
         {R"("request":"spectate")", R"("token":"***")", R"("clientUUID":"d-7"}}|||)"}},
        {"binary frame of other bytes",
         binaryFrame(QByteArray("\x00\x01", 2) + R"({"token":"tok-bin"})" + "\xff"),
         {QString::fromLatin1(QByteArray("tok-bin").toHex(' '))},
         {"00 01", QString::fromLatin1(QByteArray("\"***\"").toHex(' ')), " ff"}},
        {"binary frame of text in lines",
         binaryFrame("one\r\ntwo\tthree"),
         {QString::fromLatin1(QByteArray("one").toHex(' '))},
         {"one", "three"}},
        {"binary bytes shown whole", binaryFrame(QByteArray(100, '\x01')), {"..."}, {"01 01"}},
        {"binary bytes cut", binaryFrame(QByteArray(101, '\x01')), {}, {"01 ..."}},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = c.entry.describe();
        for (const QString& text : c.hidden)
            EXPECT_FALSE(line.contains(text)) << line.toStdString();
        for (const QString& text : c.shown) EXPECT_TRUE(line.contains(text)) << line.toStdString();
    }
}

}  // namespace
}  // namespace nolvi::sim
