/*
 * Exercises the simulated road server from the phone's side, over a real WebSocket for commands
 * and real UDP for sensor packets and rider data. A test logs in, opens the link or the UDP socket
 * it needs, sends something, then pumps the event loop until an answer arrives or a time limit
 * passes. Results are checked on both ends: in what the peer received, and in what the road server
 * and the simulator's log recorded. Hooks on the road server change its replies and datagrams, and
 * several waits use running totals, so the order of steps within a test matters.
 */
#include "QtTestApp.h"
#include "SimPeers.h"

#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::pumpFor;
using test::pumpUntil;
using test::Session;
using Link = test::Peer;

// The phone's UDP side: datagrams to the road server, rider data kept as it arrives.
struct Udp {
    // Port 0 lets the system choose a free local port. The lambda captures this, so the object has
    // to stay where it was built. It empties the whole queue on each signal, since one readyRead
    // can stand for several datagrams.
    explicit Udp(quint16 port) : port(port) {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) received.append(socket.receiveDatagram().data());
        });
    }
    void send(const QByteArray& bytes) {
        socket.writeDatagram(bytes, QHostAddress::LocalHost, port);
    }
    // Builds the 14-byte little-endian sensor packet: timestamp in bytes 0 to 7, type in 8, short
    // id in 9 and 10, device in 11, value in 12 and 13. A value of 250 becomes the bytes FA 00.
    // The timestamp is fixed, so a test can compare it exactly.
    void sensor(int type, int shortId, int device, int value) {
        QByteArray b(14, '\0');
        qToLittleEndian<qint64>(1700000000000, b.data());
        b[8] = static_cast<char>(type);
        qToLittleEndian<quint16>(static_cast<quint16>(shortId), b.data() + 9);
        b[11] = static_cast<char>(device);
        qToLittleEndian<quint16>(static_cast<quint16>(value), b.data() + 12);
        send(b);
    }
    // The count is the total since construction, not the number of new arrivals. To wait for fresh
    // datagrams a caller first notes received.size() and adds to it.
    bool waitDatagrams(qsizetype count, int timeoutMs = 3000) {
        return pumpUntil([&] { return received.size() >= count; }, timeoutMs);
    }

    quint16 port;
    QUdpSocket socket;
    QList<QByteArray> received;
};

// One rider record read with offsets of its own.
struct Record {
    // recordAt fills this by position, so the order of these fields has to match the order of its
    // initializer list.
    int shortId, section, cadence, flags, power, heartRate, lap;
    float deltaL, velocity, slope;
    quint32 distance;
};

// Records of 58 bytes follow an 11-byte header, so record 2 starts at byte 11 + 116 = 127. Nothing
// here checks the size; the caller has to know that the record lies wholly inside the datagram.
Record recordAt(const QByteArray& d, int i) {
    const char* r = d.constData() + 11 + 58 * i;
    const auto f = [&](int at) {
        // The bits are read as an integer first, which puts the bytes in host order, and then
        // copied into the float. A pointer cast would break the aliasing and alignment rules.
        const quint32 bits = qFromLittleEndian<quint32>(r + at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    // One 32-bit word serves two fields: its low 24 bits are the distance, its top byte holds bits
    // 16 to 23 of the section. With the word 0x01000064 and 5 in the section's own two bytes, the
    // section is 0x010000 | 5 = 65541 and the distance 100.
    const quint32 distance = qFromLittleEndian<quint32>(r + 20);
    return {qFromLittleEndian<quint16>(r),
            static_cast<int>(qFromLittleEndian<quint16>(r + 2) | ((distance >> 8) & 0xFF0000)),
            static_cast<quint8>(r[32]),
            static_cast<quint8>(r[33]),
            qFromLittleEndian<quint16>(r + 34),
            qFromLittleEndian<quint16>(r + 40),
            qFromLittleEndian<quint16>(r + 46),
            f(4),
            f(12),
            f(42),
            distance & 0xFFFFFF};
}

// The count sits behind the 8-byte timestamp and the type byte. It is what the datagram claims,
// which the truncating and over-counting hooks make differ from what it carries.
int countOf(const QByteArray& d) {
    return qFromLittleEndian<qint16>(d.constData() + 9);
}

// The scan stops at the claimed count or at the last whole record, whichever comes first, so a
// short or over-counted datagram is never read past its end. The first record with the id wins.
std::optional<Record> riderIn(const QByteArray& d, int shortId) {
    for (int i = 0; i < countOf(d) && d.size() >= 11 + 58 * (i + 1); ++i)
        if (recordAt(d, i).shortId == shortId) return recordAt(d, i);
    return std::nullopt;
}

class RoadServerSimTest : public test::SimFixture {
protected:
    // A failed start is fatal here, and GoogleTest then skips the test body. The road reference
    // below is bound earlier, while the fixture is being constructed, so roadServer() has to work
    // on a simulator that has not started yet.
    void SetUp() override { ASSERT_TRUE(sim.start()); }

    RoadServerSim& road = sim.roadServer();
};

TEST_F(RoadServerSimTest, SpectateNeedsASessionAndItsAnswerCanBeRefusedDelayedOrWithheld) {
    const Session session = login();
    Link link(sim.roadWs().url());
    ASSERT_TRUE(link.waitConnected());

    link.spectate({session.uuid, "forged"});
    ASSERT_TRUE(link.waitFor("response", "spectate"));
    EXPECT_EQ(link.named("response", "spectate").last()["status"].toInt(), 403);
    EXPECT_TRUE(road.spectators().isEmpty());

    // The reply mode holds until it is set again. From here on the same link is reused and waitFor
    // takes the total of answers so far, so this refusal is answer number 2.
    road.setSpectateReply(RoadServerSim::SpectateReply::Refuse, 503);
    link.spectate(session);
    ASSERT_TRUE(link.waitFor("response", "spectate", 2));
    EXPECT_EQ(link.named("response", "spectate").last()["status"].toInt(), 503);

    // A third answer must fail to arrive within 600 ms. The total therefore stays at 2, and the
    // accepted request below waits for number 3 again.
    road.setSpectateReply(RoadServerSim::SpectateReply::Silent);
    link.spectate(session);
    EXPECT_FALSE(link.waitFor("response", "spectate", 3, 600));

    road.setSpectateReply(RoadServerSim::SpectateReply::Accept);
    road.setSpectateDelayMs(500);
    const qint64 asked = link.clock.elapsed();
    link.spectate(session);
    ASSERT_TRUE(link.waitFor("response", "spectate", 3));
    // The bound is 50 ms below the delay that was set, which leaves room for coarse timers on
    // either side.
    EXPECT_GE(link.clock.elapsed() - asked, 450);
    const QJsonObject accepted = link.named("response", "spectate").last();
    EXPECT_EQ(accepted["status"].toInt(), 200);
    EXPECT_EQ(road.spectators(), QList<int>{1});
    EXPECT_EQ(road.userShortId(), session.shortId);
    // Whole frames are logged with the token masked.
    for (const auto& entry : sim.log().frames("road-ws"))
        EXPECT_FALSE(entry.describe().contains(session.token));
}

TEST_F(RoadServerSimTest, PingAndUsersInfoInTheAskedOrderWithNullsForStrangers) {
    const Session session = login();
    auto link = spectating(session);
    link->send("ping");
    ASSERT_TRUE(link->waitFor("response", "ping"));
    EXPECT_EQ(link->named("response", "ping").first()["status"].toInt(), 200);

    const QString user = QString::number(session.shortId);
    // The ids are deliberately out of numeric order and include a stranger, so neither sorting
    // them nor dropping the unknown one would pass.
    link->send("users_info", {{"uuid", session.uuid},
                              {"token", session.token},
                              {"ids", QJsonArray{"60002", "999", user, "60001"}}});
    ASSERT_TRUE(link->waitFor("response", "users_info"));
    const QJsonObject payload = link->named("response", "users_info").first()["payload"].toObject();
    EXPECT_EQ(payload["60002"]["name"].toString(), "Bot Bruno");
    EXPECT_TRUE(payload["999"].isNull());
    EXPECT_EQ(payload[user]["name"].toString(), "Demo Rider");
    EXPECT_EQ(payload[user]["country"].toString(), "fr");
    EXPECT_DOUBLE_EQ(payload[user]["userWeight"].toDouble(), 72.5);
    EXPECT_EQ(payload[user]["uuid"].toString(), session.uuid);
    EXPECT_EQ(payload["60001"]["type"].toInt(), 1);
    QString text;
    // QJsonObject keeps its keys sorted, so the parsed payload cannot show the order in which they
    // were sent. The raw text of the answer is searched instead.
    for (const QString& t : link->texts)
        if (t.contains("\"users_info\"")) text = t;
    const qsizetype a = text.indexOf("\"60002\""), b = text.indexOf("\"999\""),
                    c = text.indexOf("\"" + user + "\""), d = text.indexOf("\"60001\"");
    // indexOf gives -1 for a missing key. Requiring a > 0 and a rising chain rules that out for
    // all four positions.
    EXPECT_TRUE(a > 0 && a < b && b < c && c < d) << text.toStdString();
}

TEST_F(RoadServerSimTest, StopClientAnswersTheSummaryOfTheRidersRide) {
    const Session session = login();
    auto link = spectating(session);
    Udp udp(sim.roadUdpPort());
    // Ten rounds 100 ms apart make a ride of about a second, which is why the summary can be held
    // to more than 500 ms. Device 11 feeds the power, 122 the cadence and 120 the heart rate, as
    // the maxima below show.
    for (int i = 0; i < 10; ++i) {
        udp.sensor(2, session.shortId, 11, 250);
        udp.sensor(2, session.shortId, 122, 90);
        udp.sensor(2, session.shortId, 120, 140);
        pumpFor(100);
    }
    link->send("stop_client", {{"saveStrava", false}, {"saveTrainingPeaks", true}});
    ASSERT_TRUE(link->waitFor("response", "stop_client"));
    const QJsonObject reply = link->named("response", "stop_client").first();
    EXPECT_EQ(reply["status"].toInt(), 200);
    const QJsonObject summary = reply["payload"].toObject()["summary"].toObject();
    EXPECT_GT(summary["distance"].toInt(), 0);
    EXPECT_GT(summary["ride_time"].toInt(), 500);  // milliseconds
    EXPECT_EQ(summary["max_power"].toInt(), 250);
    EXPECT_GT(summary["avg_power"].toDouble(), 0);
    EXPECT_LE(summary["avg_power"].toDouble(), 250);
    EXPECT_EQ(summary["max_cadence"].toInt(), 90);
    EXPECT_EQ(summary["max_heart_rate"].toInt(), 140);
    EXPECT_GT(summary["max_speed"].toDouble(), 0);
    // The command is kept with its payload, so the test can see that the phone's choice reached
    // the server.
    EXPECT_FALSE(road.lastCommand("stop_client")->payload["saveStrava"].toBool());
}

TEST_F(RoadServerSimTest, ScriptedRequestsTurnsHooksAndBadFrames) {
    const Session session = login();
    auto link = spectating(session);

    road.sendUserDisconnected(60002);
    road.sendServerDown();
    road.sendLapEnded(61000, 2);
    road.sendSegmentEnded("seg-201");
    road.sendDisconnectClient(QJsonObject{{"distance", 1234}});
    // Waiting for the last of the five requests is enough because a WebSocket delivers messages in
    // order: once it is here, the four sent before it are too.
    ASSERT_TRUE(link->waitFor("request", "disconnect_client"));
    EXPECT_EQ(
        link->named("request", "user_disconnected").first()["payload"].toObject()["id"].toString(),
        "60002");
    EXPECT_EQ(link->named("request", "server_down").size(), 1);
    EXPECT_EQ(link->named("request", "lap_ended").first()["payload"].toObject()["lap"].toInt(), 2);
    EXPECT_EQ(link->named("request", "lap_ended").first()["payload"].toObject()["time"].toInt(),
              61000);
    EXPECT_EQ(link->named("request", "segment_ended")
                  .first()["payload"]
                  .toObject()["segmentUuid"]
                  .toString(),
              "seg-201");
    EXPECT_EQ(link->named("request", "disconnect_client")
                  .first()["payload"]
                  .toObject()["summary"]
                  .toObject()["distance"],
              1234);

    // Turning round reverses the rider, and says so twice.
    const bool before = road.userRider()->reversed;
    link->send("turn", {{"uuid", session.uuid}, {"token", session.token}});
    // user_turning has to precede user_turned, so by the time the second arrives exactly one of
    // the first must have been received.
    ASSERT_TRUE(link->waitFor("request", "user_turned"));
    EXPECT_EQ(link->named("request", "user_turning").size(), 1);
    EXPECT_NE(road.userRider()->reversed, before);

    link->send("get_segments_times", {{"uuid", session.uuid}, {"token", session.token}});
    ASSERT_TRUE(link->waitFor("response", "get_segments_times"));
    const QJsonArray times =
        link->named("response", "get_segments_times").first()["payload"].toArray();
    ASSERT_FALSE(times.isEmpty());
    EXPECT_EQ(times.first()["segmentID"].toInt(), 201);
    EXPECT_FALSE(times.first()["times"].toArray().isEmpty());

    // Bad frames and unknown commands go unanswered; the link keeps working.
    const qsizetype answered = link->received.size();
    // Three frames, each wrong in its own way: the first is a proper request without the closing
    // |||, the second ends properly but is not JSON, the third is JSON but an array instead of an
    // object.
    link->socket.sendBinaryMessage("{\"type\":\"request\",\"request\":\"ping\"}");
    link->socket.sendBinaryMessage("not json|||");
    link->socket.sendBinaryMessage("[1,2]|||");
    link->send("spawn_bot");
    link->send("ping");
    ASSERT_TRUE(link->waitFor("response", "ping"));
    // The ping went out last, so its answer marks the point where everything before it has been
    // dealt with. Growth by exactly one message shows that the three bad frames and spawn_bot drew
    // no reply.
    EXPECT_EQ(link->received.size(), answered + 1);
    // An unknown command is still recorded, although nobody answers it.
    EXPECT_TRUE(road.lastCommand("spawn_bot").has_value());

    road.setSilent(true);
    link->send("ping");
    EXPECT_FALSE(link->waitFor("response", "ping", 2, 500));
    road.setSilent(false);

    EXPECT_EQ(road.closeClients(), 1);
    EXPECT_TRUE(
        pumpUntil([&] { return link->socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(RoadServerSimTest, DatagramsAreRecordedAndPingTokensNeverLogged) {
    const Session session = login();
    Udp udp(sim.roadUdpPort());
    udp.sensor(2, 417, 11, 250);
    udp.sensor(4, 417, 122, 88);
    udp.sensor(2, 417, 120, 151);
    // A keep-alive is nine bytes: an 8-byte timestamp, zero here, and the type 5. It carries no
    // rider or value.
    QByteArray keepAlive(9, '\0');
    keepAlive[8] = 5;
    udp.send(keepAlive);
    udp.send(("udpping_" + session.uuid + "_" + session.token + "_device_7").toUtf8());
    udp.send("udpping_nothing");
    udp.sensor(3, 417, 11, 250);  // no such packet type
    udp.sensor(2, 417, 99, 250);  // no such device type
    udp.send("junk");
    // The ping is the fifth of nine datagrams, so its arrival says nothing about the four after
    // it. The extra 100 ms lets those reach the log before they are counted.
    ASSERT_TRUE(pumpUntil([&] { return road.udpPings().size() == 1; }));
    pumpFor(100);

    const auto sensors = road.sensorPackets();
    ASSERT_EQ(sensors.size(), 3);
    EXPECT_EQ(sensors[0].timestamp, 1700000000000);
    EXPECT_EQ(sensors[0].type, 2);
    EXPECT_EQ(sensors[0].shortId, 417);
    EXPECT_EQ(sensors[0].deviceType, 11);
    EXPECT_EQ(sensors[0].value, 250);
    EXPECT_EQ(sensors[1].type, 4);
    EXPECT_EQ(sensors[1].deviceType, 122);
    EXPECT_EQ(sensors[2].value, 151);
    // Equal times are allowed, since packets sent back to back can arrive within one millisecond.
    EXPECT_LE(sensors[0].arrivalMs, sensors[2].arrivalMs);
    EXPECT_EQ(road.packets().size(), 5);  // three sensors, a keep-alive, a ping

    const auto ping = road.udpPings().first();
    EXPECT_EQ(ping.uuid, session.uuid);
    EXPECT_EQ(ping.deviceId, "device_7");
    EXPECT_TRUE(ping.liveSession);
    EXPECT_FALSE(ping.text.contains(session.token));
    // A ping with a live session names the user's rider.
    EXPECT_EQ(road.userShortId(), session.shortId);

    const auto logged = sim.log().entries("road-udp");
    // All nine datagrams are logged, including the four that packets() leaves out: the malformed
    // ping, the unknown packet type, the unknown device type and the junk.
    EXPECT_EQ(logged.size(), 9);
    for (const auto& entry : logged) {
        // The token could leak in two forms, as plain text in the body or as a hex dump in the
        // description, so both are searched.
        EXPECT_FALSE(entry.body.contains(session.token.toUtf8()));
        EXPECT_FALSE(
            entry.describe().contains(QString::fromLatin1(session.token.toUtf8().toHex(' '))));
    }
}

TEST_F(RoadServerSimTest, RiderDataCarriesBotsAndTheUserMovedByPowerOnTheRoadsSlope) {
    const Session session = login();
    Udp udp(sim.roadUdpPort());
    pumpFor(300);
    EXPECT_TRUE(udp.received.isEmpty());  // nothing before the phone speaks
    EXPECT_EQ(road.datagramsSent(), 0);

    // The base is set before the ping that starts the stream, so that even the first datagram has
    // to carry a timestamp at or above it.
    road.setTimestampBase(5000000);
    udp.send(("udpping_" + session.uuid + "_" + session.token + "_dev").toUtf8());
    ASSERT_TRUE(udp.waitDatagrams(3));
    for (int i = 0; i < 15; ++i) {
        udp.sensor(2, session.shortId, 11, 300);
        pumpFor(100);
    }
    // The second datagram was received before any sensor packet went out, so the rider in it still
    // has zero power. It is the baseline for the last one, after 15 rounds at 300.
    const QByteArray early = udp.received[1];
    const QByteArray late = udp.received.last();
    // Three bots and the user make four records, hence 11 + 58 * 4 = 243 bytes.
    ASSERT_EQ(countOf(late), 4);
    EXPECT_EQ(late.size(), 11 + 58 * 4);
    EXPECT_EQ(static_cast<quint8>(late[8]), RoadServerSim::kRiderDataType);
    quint64 previous = 0;
    for (const QByteArray& d : udp.received) {
        const quint64 t = qFromLittleEndian<quint64>(d.constData());
        EXPECT_GT(t, previous);
        EXPECT_GE(t, 5000000u);
        previous = t;
    }

    const auto before = riderIn(early, session.shortId);
    const auto after = riderIn(late, session.shortId);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->power, 0);
    EXPECT_EQ(after->power, 300);
    EXPECT_GT(after->velocity, before->velocity + 1.0f);
    // The position is split between a whole-number distance and a float deltaL, so the two are
    // added before comparing.
    EXPECT_GT(after->distance + after->deltaL, before->distance + before->deltaL);

    // Slopes are the road's own, section by section.
    NodeFiles nodes;
    const QString name = road.roadName();
    ASSERT_EQ(name, NodeFiles::kLoopRoad);
    bool climbing = false;
    for (int i = 0; i < countOf(late); ++i) {
        const Record r = recordAt(late, i);
        // Bit 0x04 of the flags tells the direction, and each direction has its own sections.
        // Looking up a reversed rider in the normal list would compare it with the slope of
        // another spot.
        const auto& sections = nodes.sections(name, (r.flags & 0x04) != 0);
        ASSERT_LT(r.section, static_cast<int>(sections.size()));
        EXPECT_FLOAT_EQ(r.slope, static_cast<float>(sections[r.section].slope));
        // At least one rider must be on a real climb; otherwise a road server that sent zero
        // slopes on a flat stretch would pass the loop.
        climbing = climbing || r.slope > 0.005f;
    }
    EXPECT_TRUE(climbing);

    road.setUserSlopeOverride(0.07);
    const qsizetype seen = udp.received.size();
    // Waiting for two more leaves room for one that was already under way when the override was
    // set. The last one must carry it.
    ASSERT_TRUE(udp.waitDatagrams(seen + 2));
    EXPECT_FLOAT_EQ(riderIn(udp.received.last(), session.shortId)->slope, 0.07f);
}

TEST_F(RoadServerSimTest, RiderOnTheRoadTheScreenRidesAndSectionsAdvanceWithDistance) {
    const Session session = login();
    sim.screenApp().startRiding("rs-col-du-vent");
    pumpFor(300);  // the road server is on the new road before the phone's rider appears
    Udp udp(sim.roadUdpPort());
    udp.send(("udpping_" + session.uuid + "_" + session.token + "_dev").toUtf8());
    ASSERT_TRUE(udp.waitDatagrams(2));
    EXPECT_EQ(road.roadName(), NodeFiles::kPointToPointRoad);
    const auto rider = road.userRider();
    ASSERT_TRUE(rider.has_value());
    EXPECT_TRUE(rider->reversed);  // the road is ridden from its far end
    const auto bot = riderIn(udp.received.last(), 60003);
    ASSERT_TRUE(bot.has_value());
    EXPECT_TRUE(bot->flags & 0x04);
    // 610 divided by 4 is about 152 sections, so 100 leaves a wide margin while still failing if
    // the section stayed near zero.
    EXPECT_GT(bot->section, 100);  // 610 m in at about 4 m a section
}

// The user's rider starts where the Screen App's ride starts, the bots ahead of it; a new ride
// on the same road starts it there again, and a section beyond the road at the road's start.
TEST_F(RoadServerSimTest, TheUsersRiderStartsAtTheRidesStartSection) {
    const Session session = login();
    sim.screenApp().startRiding("rs-harbour-loop", {}, 175);
    Udp udp(sim.roadUdpPort());
    udp.send(("udpping_" + session.uuid + "_" + session.token + "_dev").toUtf8());
    ASSERT_TRUE(udp.waitDatagrams(2));
    NodeFiles nodes;
    const auto& sections = nodes.sections(NodeFiles::kLoopRoad, false);
    // Gives how far the rider is past the start of section 175. Without a rider it returns a
    // hugely negative number, which fails the first check below instead of reading an empty
    // optional.
    const auto placed = [&] {
        const auto me = road.userRider();
        return me ? me->along - sections[175].start : -1e9;
    };
    EXPECT_GE(placed(), 0);
    EXPECT_LT(placed(), 5);  // at most a tick or two of riding
    for (const auto& r : road.riders())
        if (r.bot) {
            EXPECT_GT(r.along, sections[175].start + 100) << r.name.toStdString();
        }

    // Three seconds of pedalling carry the rider more than 5 past the start. Without that, the
    // restart below would have nothing to undo and its check would prove nothing.
    for (int i = 0; i < 30; ++i) {
        udp.sensor(2, session.shortId, 11, 300);
        pumpFor(100);
    }
    EXPECT_GT(placed(), 5);
    sim.screenApp().startRiding("rs-harbour-loop", {}, 175);
    pumpFor(250);
    EXPECT_LT(placed(), 5);

    sim.screenApp().startRiding("rs-harbour-loop", {}, 99999);
    pumpFor(250);
    ASSERT_TRUE(road.userRider().has_value());
    EXPECT_LT(road.userRider()->along, 5);
}

// The bots are people too: harder on a climb than on the flat, a lower cadence there, heart
// rates rising from getting on the bike, all within what a person holds.
TEST_F(RoadServerSimTest, BotsRideByTheGradeUnderThem) {
    // The first snapshot is the baseline for heart rate and distance, the second follows seven
    // seconds later. They are compared by index, so riders() has to list the bots in the same
    // order both times.
    pumpFor(1000);
    QList<RoadServerSim::Rider> early;
    for (const auto& r : road.riders())
        if (r.bot) early.append(r);
    ASSERT_EQ(early.size(), 3);
    pumpFor(7000);
    QList<RoadServerSim::Rider> bots;
    for (const auto& r : road.riders())
        if (r.bot) bots.append(r);
    ASSERT_EQ(bots.size(), 3);
    int pairs = 0;
    for (int i = 0; i < bots.size(); ++i) {
        const auto& a = bots[i];
        SCOPED_TRACE(a.name.toStdString());
        EXPECT_GE(a.power, 100);
        EXPECT_LE(a.power, 400);
        EXPECT_GE(a.cadence, 70);
        EXPECT_LE(a.cadence, 95);
        EXPECT_GT(a.heartRate, early[i].heartRate);
        EXPECT_GT(a.distance, early[i].distance + 5);  // riding on, even slowly up a ramp
        EXPECT_LE(a.heartRate, 190);
        for (const auto& b : bots) {
            // A pair counts when a is at least 0.04 steeper than b: 0.06 against 0.01 does, 0.03
            // against 0.01 does not. This also keeps a bot from being compared with itself.
            if (a.slope < b.slope + 0.04) continue;
            ++pairs;
            EXPECT_GT(a.power, b.power + 50) << "on " << a.slope << " against " << b.slope;
            EXPECT_LT(a.cadence, b.cadence);
        }
    }
    // The loop's first kilometre: one bot is on its ramp while another is on the flat.
    EXPECT_GE(pairs, 1);
}

TEST_F(RoadServerSimTest, TruncatedOverCountedAndSilentRiderData) {
    const Session session = login();
    Udp udp(sim.roadUdpPort());
    udp.sensor(2, session.shortId, 11, 100);
    ASSERT_TRUE(udp.waitDatagrams(1));
    // The expected size comes from the count in a normal datagram, so the checks below hold
    // however many riders there are.
    const qsizetype full = 11 + 58 * countOf(udp.received.last());

    // One datagram may already be on its way when a hook is set: look at the next three.
    road.truncateNextDatagram(20);
    qsizetype seen = udp.received.size();
    ASSERT_TRUE(udp.waitDatagrams(seen + 3));
    QList<qsizetype> sizes;
    for (qsizetype i = seen; i < seen + 3; ++i) sizes.append(udp.received[i].size());
    // Exactly one short datagram among three shows that the hook works once and then switches
    // itself off.
    EXPECT_EQ(sizes.count(full - 20), 1);
    EXPECT_EQ(sizes.count(full), 2);

    road.overCountNextDatagram(3);
    seen = udp.received.size();
    ASSERT_TRUE(udp.waitDatagrams(seen + 3));
    int overCounted = 0;
    for (qsizetype i = seen; i < seen + 3; ++i) {
        EXPECT_EQ(udp.received[i].size(), full);
        // The size stays the same while the count is 3 too high. With four riders the hooked
        // datagram claims 7, and 11 + 58 * (7 - 3) = 243 matches the size; an ordinary one claims
        // 4 and gives 69, which does not.
        if (11 + 58 * (countOf(udp.received[i]) - 3) == full) ++overCounted;
    }
    EXPECT_EQ(overCounted, 1);

    road.setRiderDataSilent(true);
    // Datagrams already on their way get 150 ms to land before the count is noted. After that,
    // half a second has to pass without a single one more.
    pumpFor(150);
    seen = udp.received.size();
    pumpFor(500);
    EXPECT_EQ(udp.received.size(), seen);
    road.setRiderDataSilent(false);
    EXPECT_TRUE(udp.waitDatagrams(seen + 1));
}

TEST_F(RoadServerSimTest, RecordsKeepTheNewestCommandsAndPackets) {
    Link link(sim.roadWs().url());
    ASSERT_TRUE(link.waitConnected());
    // Five more than the record can hold, so the commands numbered 0 to 4 must fall out and number
    // 5 becomes the oldest.
    const int commands = static_cast<int>(RoadServerSim::kMaxCommands) + 5;
    // A batch at a time: the endpoint drops the oldest of a backlog beyond its bound.
    for (int sent = 0; sent < commands;) {
        const int batch = std::min(commands - sent, 500);
        for (int i = 0; i < batch; ++i) link.send("ping", {{"n", sent + i}});
        sent += batch;
        // sent is the running total of answers, so the next batch starts once every ping up to
        // here has been answered.
        ASSERT_TRUE(link.waitFor("response", "ping", sent, 10000)) << sent;
    }
    ASSERT_EQ(road.commands().size(), RoadServerSim::kMaxCommands);
    EXPECT_EQ(road.commands().front().payload["n"].toInt(), 5);
    EXPECT_EQ(road.commands().back().payload["n"].toInt(), commands - 1);

    // Keep-alives numbered by their timestamps, a batch at a time so none is lost on the way.
    Udp udp(sim.roadUdpPort());
    const int packets = static_cast<int>(RoadServerSim::kMaxPackets) + 7;
    QByteArray keepAlive(9, '\0');
    keepAlive[8] = 5;
    for (int sent = 0; sent < packets;) {
        const int batch = std::min(packets - sent, 100);
        for (int i = 0; i < batch; ++i) {
            qToLittleEndian<qint64>(sent + i, keepAlive.data());
            udp.send(keepAlive);
        }
        sent += batch;
        // UDP has no flow control, so each batch of 100 waits until its last packet, numbered sent
        // - 1, is the newest on record.
        ASSERT_TRUE(pumpUntil([&] {
            return !road.packets().isEmpty() && road.packets().back().timestamp == sent - 1;
        })) << sent;
    }
    ASSERT_EQ(road.packets().size(), RoadServerSim::kMaxPackets);
    // Numbers 0 to 6 have been pushed out. This holds only if no packet was lost, since a gap
    // would move the oldest one further back.
    EXPECT_EQ(road.packets().front().timestamp, 7);
}

}  // namespace
}  // namespace nolvi::sim
