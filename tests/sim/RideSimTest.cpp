// The simulator's side of a ride: the Screen App playing a workout, the road server's busy
// roads, races and the end of a ride, and the web API's ride endpoints, over real sockets.

#include "QtTestApp.h"
#include "SimPeers.h"

#include "sim/NodeFiles.h"
#include "sim/Simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::Peer;
using test::pumpFor;
using test::pumpUntil;
using test::Session;

// Waits of the ride's peers, when not told otherwise.
constexpr int kWaitMs = 5000;

// The phone's UDP side.
struct Udp {
    // Binds to any free local port. The handler keeps this, so the object must stay where it was
    // built, and received grows only while events are pumped. The loop empties the socket because
    // one signal can stand for several datagrams.
    explicit Udp(quint16 port) : port(port) {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) received.append(socket.receiveDatagram().data());
        });
    }
    // Sent from the same socket that later receives the rider data, so the tests that read that
    // data ping before they start a ride.
    void ping(const Session& s) {
        const QByteArray text = ("udpping_" + s.uuid + "_" + s.token + "_dev").toUtf8();
        socket.writeDatagram(text, QHostAddress::LocalHost, port);
    }
    // Fourteen bytes, little-endian: a 64-bit time at 0, the value 2 at 8, the short id at 9, the
    // value 11 at 11 and the watts at 12, the layout the relay's packets have too. The time is the
    // same in every packet, and the id and the watts are cut to 16 bits.
    void power(int shortId, int watts) {
        QByteArray b(14, '\0');
        qToLittleEndian<qint64>(1700000000000, b.data());
        b[8] = 2;
        qToLittleEndian<quint16>(static_cast<quint16>(shortId), b.data() + 9);
        b[11] = 11;
        qToLittleEndian<quint16>(static_cast<quint16>(watts), b.data() + 12);
        socket.writeDatagram(b, QHostAddress::LocalHost, port);
    }
    // count is the total since the socket was made, not the number of new datagrams; to wait for
    // new ones, add to the size seen before.
    bool waitDatagrams(qsizetype count, int timeoutMs = 5000) {
        return pumpUntil([&] { return received.size() >= count; }, timeoutMs);
    }

    quint16 port;
    QUdpSocket socket;
    QList<QByteArray> received;
};

struct Record {
    int shortId = 0;
    int section = 0;
    // The tests read two bits: 0x04 for a rider going the other way, 0x10 for one who is out of
    // the race.
    int flags = 0;
    int rank = 0;
    int lap = 0;
    quint32 distance = 0;
};

// Eleven bytes of header, with the count at 9, come before records of 58 bytes. A record is read
// only if it lies wholly in the datagram, so 127 bytes (11 + 2 * 58) give two at most, whatever
// the count says. The count itself is read first, so d must hold at least 11 bytes.
QList<Record> recordsOf(const QByteArray& d) {
    QList<Record> list;
    const int count = qFromLittleEndian<qint16>(d.constData() + 9);
    for (int i = 0; i < count && d.size() >= 11 + 58 * (i + 1); ++i) {
        const char* r = d.constData() + 11 + 58 * i;
        // One word carries two fields: the low 24 bits are the distance, the top byte is bits 16
        // to 23 of the section. With 0x02000064 here and 5 at offset 2, the distance is 100 and
        // the section 0x020005.
        const quint32 distance = qFromLittleEndian<quint32>(r + 20);
        list.append(
            {qFromLittleEndian<quint16>(r),
             static_cast<int>(qFromLittleEndian<quint16>(r + 2) | ((distance >> 8) & 0xFF0000)),
             static_cast<quint8>(r[33]), qFromLittleEndian<quint16>(r + 48),
             qFromLittleEndian<quint16>(r + 46), distance & 0xFFFFFF});
    }
    return list;
}

// One number for each interval, in order: 0 is not decided yet, 1 is ridden as asked, 2 is failed.
QList<int> results(const QJsonObject& workout) {
    QList<int> list;
    for (const QJsonValue& interval : workout["intervals"].toArray())
        list.append(interval["result"].toInt());
    return list;
}

// The targets as they stand in the workout, halves included; rounding to whole watts shows only in
// the screen's targetPower.
QList<double> targets(const QJsonObject& workout) {
    QList<double> list;
    for (const QJsonValue& interval : workout["intervals"].toArray())
        list.append(interval["power"].toDouble());
    return list;
}

class RideSimTest : public test::SimFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        gateway.setPairedStart(true);  // every rider's Screen App, no PIN typed
        // Without a delay the ride begins right after start_ride, so the tests' waits cover the
        // playing alone.
        gateway.setRideStartDelayMs(0);
    }

    // Connects, registers, and returns once the gateway lists a phone, so that a command sent next
    // comes from a known one. The wait is met by any phone in the list, which is enough while a
    // test makes just one.
    std::unique_ptr<Peer> phone(const Session& s) {
        auto peer = std::make_unique<Peer>(sim.gateway().url(), kWaitMs);
        EXPECT_TRUE(peer->waitConnected());
        peer->registerWith(s);
        EXPECT_TRUE(pumpUntil([&] { return !gateway.phones().isEmpty(); }));
        return peer;
    }

    std::unique_ptr<Peer> roadLink(const Session& s) { return spectating(s, "dev", kWaitMs); }

    // The newest rider data once the road server has placed everyone for the ride.
    QList<Record> riderData(Udp& udp) {
        // Waits for two more datagrams, since the first may have been sent before the change the
        // test has just made.
        const qsizetype seen = udp.received.size();
        EXPECT_TRUE(udp.waitDatagrams(seen + 2));
        return recordsOf(udp.received.last());
    }

    // The status the tests compare is the one inside the JSON body. A body that is no JSON object
    // gives an empty object, whose status reads as 0. An empty Session sends an empty uuid and
    // token, for the cases that expect 401.
    const QJsonObject api(const QString& path, const Session& s, const QByteArray* form = nullptr) {
        const auto reply = fetch(sim.baseUrl() + path, form,
                                 {{"uuid", s.uuid.toUtf8()}, {"token", s.token.toUtf8()}});
        return QJsonDocument::fromJson(reply.body).object();
    }

    // References into the base class's sim, which is built before them; they are valid before
    // SetUp starts it.
    GatewaySim& gateway = sim.gatewaySim();
    RoadServerSim& road = sim.roadServer();
};

// The short library workout from start to end: the fraction of FTP becomes watts, the power the
// road server receives fills the graph points and decides each interval's result, and the last
// one ends the playing with a new FTP offered.
TEST_F(RideSimTest, AWorkoutIsPlayedToItsEndFromThePowerTheRoadServerReceives) {
    const Session s = login();
    auto screen = phone(s);
    Udp udp(sim.roadUdpPort());
    udp.ping(s);
    // A workout second lasts 15 ms, so the 240 seconds of this workout take about 3.6 s, inside
    // the waits below.
    gateway.setWorkoutSecondMs(15);
    gateway.setNewFtpAtWorkoutEnd(251);
    udp.power(s.shortId, 130);
    // The power has to be in before the ride starts, or the first graph point would not be 130.
    ASSERT_TRUE(pumpUntil([&] { return gateway.riderPower() == 130; }));

    screen->send("start_ride", {{"roadUUID", "rs-dune-loop"},
                                {"section", 0},
                                {"reversed", false},
                                {"rideWithUuid", ""},
                                {"spectate", false},
                                {"workoutId", "41"}});
    ASSERT_TRUE(pumpUntil([&] { return gateway.currentInterval() == 0; }));
    EXPECT_EQ(gateway.screen().targetPower, 130);
    ASSERT_TRUE(pumpUntil([&] { return gateway.currentInterval() == 1; }));
    EXPECT_EQ(gateway.screen().targetPower, 188);  // 0.75 of the rider's 250 W, rounded
    // Sent only once the second interval has begun, so it cannot spoil the first one's average.
    // Far under 187.5 W, it makes this interval fail.
    udp.power(s.shortId, 100);
    ASSERT_TRUE(pumpUntil([&] { return gateway.currentInterval() == 2; }));
    EXPECT_EQ(gateway.screen().targetPower, 120);
    udp.power(s.shortId, 118);
    ASSERT_TRUE(screen->waitFor("request", "new_ftp", 1, 10000));
    // -1 stands for no interval and for no target, so a target of 0 W stays a real one.
    EXPECT_EQ(gateway.currentInterval(), -1);
    EXPECT_EQ(gateway.screen().targetPower, -1);
    EXPECT_EQ(screen->payloads("request", "new_ftp").first()["ftp"].toInt(), 251);

    const auto updates = screen->payloads("request", "workout_update");
    ASSERT_EQ(updates.size(), 3);
    // An update comes as each interval ends, with the results so far: 130 W ridden at 130 is met,
    // about 100 W at 187.5 is failed, about 118 W at 120 is met. The 0 entries are intervals still
    // to come.
    const QList<QList<int>> expected{{1, 0, 0}, {1, 2, 0}, {1, 2, 1}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject workout = updates[i]["workoutInfo"].toObject();
        EXPECT_EQ(results(workout), expected[i]) << i;
        EXPECT_EQ(workout["id"].toInt(), 41);
        EXPECT_EQ(workout["currentScale"].toInt(), 0);
        EXPECT_EQ(targets(workout), (QList<double>{130, 187.5, 120}));
        ASSERT_EQ(workout["initialIntervals"].toArray().size(), 3);
        // The unscaled targets are in watts as well, already multiplied by the FTP: 0.75 * 250 =
        // 187.5.
        EXPECT_EQ(workout["initialIntervals"][1]["power"].toDouble(), 187.5);
    }
    const QJsonArray last = updates[2]["workoutInfo"]["intervals"].toArray();
    EXPECT_NEAR(last[0]["avgPower"].toDouble(), 130, 0.01);
    EXPECT_LT(last[1]["avgPower"].toDouble(), 162);  // more than 10 % under 180 W
    // The interval starts while the 100 W of the one before still count, until the 118 W packet
    // arrives; hence the wide margin.
    EXPECT_NEAR(last[2]["avgPower"].toDouble(), 118, 12);

    // A point a workout second, two in each update, none missing.
    const auto powerUpdates = screen->payloads("request", "workout_power_update");
    // Runs on through all the updates and is raised before each comparison, so the points must be
    // 1, 2, 3 and so on. A missing or repeated second fails at once, and the 240 at the end shows
    // that the whole workout was covered.
    int x = 0;
    for (const QJsonObject& update : powerUpdates) {
        const QJsonArray points = update["graphPoints"].toArray();
        EXPECT_EQ(points.size(), GatewaySim::kPowerUpdateSeconds);
        for (const QJsonValue& point : points) {
            EXPECT_EQ(point["x"].toInt(), ++x);
            EXPECT_TRUE(point["y"].toInt() == 130 || point["y"].toInt() == 100 ||
                        point["y"].toInt() == 118);
        }
    }
    EXPECT_EQ(x, 240);
    EXPECT_EQ(powerUpdates.first()["graphPoints"][0]["y"].toInt(), 130);
}

// The app's own copy, sent just before start_ride, is what is played: its results, scale and
// progress. Steps of 5 % of the unscaled targets, truncated, within -2..2; skip, ERG and the
// camera; every command recorded.
TEST_F(RideSimTest, TheAppsCopyIsPlayedWithItsStepsSkipErgAndCamera) {
    const Session s = login();
    auto screen = phone(s);
    gateway.setWorkoutSecondMs(600000);  // no second passes by itself
    const auto interval = [](double power, int result) {
        return QJsonObject{{"duration", 60}, {"power", power}, {"result", result}};
    };
    // Four intervals but only three unscaled ones, to show what a step does to an interval that
    // has no entry to scale from. The first is already ridden, with result 1.
    const QJsonObject copy{
        {"id", 41},
        {"type", 0},
        {"intervals",
         QJsonArray{interval(100, 1), interval(200, 0), interval(150, 0), interval(212.5, 0)}},
        {"initialIntervals", QJsonArray{interval(100, 0), interval(200, 0), interval(150, 0)}},
        {"currentScale", 0},
        {"maxScale", 2},
        {"minScale", -2}};
    // The progress of 60 seconds uses up the first interval, so playing begins with the second.
    // The copy carries the id that start_ride then names.
    screen->send("start_ride_workout",
                 {{"workoutInfo", copy},
                  {"powerGraphPoints", QJsonArray{QJsonObject{{"x", 60}, {"y", 100}}}}});
    screen->send("start_ride", {{"roadUUID", "rs-dune-loop"}, {"workoutId", "41"}});
    ASSERT_TRUE(pumpUntil([&] { return gateway.currentInterval() == 1; }));
    EXPECT_EQ(gateway.screen().targetPower, 200);

    // Sends one step and waits until the gateway has recorded it. The count of commands is watched
    // and not the targets, because a step at the limit changes no target. Returns the targets
    // after the step.
    const auto step = [&](bool up) {
        const qsizetype seen = gateway.commands("change_intervals_target").size();
        screen->send("change_intervals_target", {{"isEnabled", up}});
        EXPECT_TRUE(
            pumpUntil([&] { return gateway.commands("change_intervals_target").size() > seen; }));
        return targets(gateway.playedWorkout());
    };
    // The interval without an unscaled entry keeps its target at every step.
    EXPECT_EQ(step(true), (QList<double>{105, 210, 157, 212.5}));
    // The interval being ridden takes its new target at once, without waiting for the next one.
    EXPECT_EQ(gateway.screen().targetPower, 210);
    // Each scale is worked out from the unscaled target and not from the last result: two steps on
    // 150 W are 15 W and give 165, where adding a truncated 7 W twice would give 164.
    EXPECT_EQ(step(true), (QList<double>{110, 220, 165, 212.5}));
    EXPECT_EQ(step(true), (QList<double>{110, 220, 165, 212.5}));  // already at +2
    EXPECT_EQ(gateway.playedWorkout()["currentScale"].toInt(), 2);
    EXPECT_EQ(step(false), (QList<double>{105, 210, 157, 212.5}));
    // Back to scale 0; the next step down is the first below it.
    step(false);
    // The change is truncated, not the target: 5 % of 150 W is 7.5, cut to 7, which gives 143 here
    // and 157 on the way up.
    EXPECT_EQ(step(false), (QList<double>{95, 190, 143, 212.5}));
    EXPECT_EQ(step(false), (QList<double>{90, 180, 135, 212.5}));
    EXPECT_EQ(step(false), (QList<double>{90, 180, 135, 212.5}));  // already at -2
    EXPECT_EQ(gateway.playedWorkout()["currentScale"].toInt(), -2);
    // From -2 back to 0, so the targets checked below are the unscaled 200 and 150 W again.
    step(true), step(true);

    screen->send("change_ERG_mode", {{"isEnabled", false}});
    ASSERT_TRUE(pumpUntil([&] { return !gateway.ergEnabled(); }));
    // Without ERG the screen shows no target, yet the interval stays the current one: switching
    // ERG on again brings back its 200 W.
    EXPECT_EQ(gateway.screen().targetPower, -1);
    screen->send("change_ERG_mode", {{"isEnabled", true}});
    ASSERT_TRUE(pumpUntil([&] { return gateway.ergEnabled(); }));
    EXPECT_EQ(gateway.screen().targetPower, 200);

    // Skipping ends the interval at once; without a second ridden it failed.
    screen->send("skip_current_interval");
    ASSERT_TRUE(screen->waitFor("request", "workout_update"));
    const QJsonObject update =
        screen->payloads("request", "workout_update").last()["workoutInfo"].toObject();
    // The 1 came with the app's copy and is kept; only the skipped interval gets a new result.
    EXPECT_EQ(results(update), (QList<int>{1, 2, 0, 0}));
    EXPECT_EQ(gateway.currentInterval(), 2);
    EXPECT_EQ(gateway.screen().targetPower, 150);
    screen->send("skip_current_interval");
    ASSERT_TRUE(pumpUntil([&] { return gateway.currentInterval() == 3; }));
    EXPECT_EQ(gateway.screen().targetPower, 213);  // 212.5 W, the half away from zero

    screen->send("camera_change", {{"camera_type", 5}});
    ASSERT_TRUE(pumpUntil([&] { return gateway.screen().camera == 5; }));
    // Asks for a status now, after the camera has changed. The wait looks at the last status
    // received, since earlier ones may still carry the old camera.
    gateway.sendStatusNow();
    ASSERT_TRUE(pumpUntil([&] {
        const auto statuses = screen->payloads("response", "desktop_client_status");
        return !statuses.isEmpty() && statuses.last()["camera"].toInt() == 5;
    }));
    EXPECT_EQ(screen->payloads("response", "desktop_client_status").last()["target_power"].toInt(),
              213);
    // change_intervals_target is not in this list because step has already waited for its records.
    for (const char* name : {"start_ride_workout", "start_ride", "change_ERG_mode",
                             "skip_current_interval", "camera_change"})
        EXPECT_FALSE(gateway.commands(QString::fromLatin1(name)).isEmpty()) << name;

    // Ending the ride ends the playing.
    screen->send("end_ride", {{"roadUUID", ""}});
    ASSERT_TRUE(pumpUntil([&] { return !gateway.screen().riding; }));
    EXPECT_EQ(gateway.currentInterval(), -1);
    EXPECT_TRUE(gateway.playedWorkout().isEmpty());
    EXPECT_EQ(gateway.screen().targetPower, -1);
}

// Goes through several rides on one connection: a workout resumed partway, an id the library does
// not have, numbers far out of range, and progress that belongs to another workout. Each ride is
// ended, and its end waited for, before the next is started.
TEST_F(RideSimTest, AResumedWorkoutGoesOnFromItsProgressAndAnUnknownOneIsNotPlayed) {
    const Session s = login();
    auto screen = phone(s);
    gateway.setWorkoutSecondMs(15);
    // This copy leaves out the scale fields and the unscaled intervals, and is played all the
    // same.
    const QJsonObject copy{
        {"id", 41},
        {"intervals", QJsonArray{QJsonObject{{"duration", 60}, {"power", 100}, {"result", 0}},
                                 QJsonObject{{"duration", 600}, {"power", 200}, {"result", 0}}}}};
    screen->send("start_ride_workout",
                 {{"workoutInfo", copy},
                  {"powerGraphPoints", QJsonArray{QJsonObject{{"x", 58}, {"y", 100}}}}});
    screen->send("start_ride", {{"roadUUID", "rs-dune-loop"}, {"workoutId", "41"}});
    ASSERT_TRUE(pumpUntil([&] { return gateway.currentInterval() == 0; }));
    // Two workout seconds were left of the first interval.
    ASSERT_TRUE(screen->waitFor("request", "workout_update", 1, 2000));
    // The point at 58 was the last one ridden, so the next is 59 and not 1.
    EXPECT_EQ(
        screen->payloads("request", "workout_power_update").first()["graphPoints"][0]["x"].toInt(),
        59);
    // Seconds 59 and 60 fill exactly one update of two points, which has arrived by the time the
    // interval's end is told.
    EXPECT_EQ(screen->named("request", "workout_power_update").size(), 1);

    screen->send("end_ride");
    ASSERT_TRUE(pumpUntil([&] { return !gateway.screen().riding; }));
    screen->send("start_ride", {{"roadUUID", "rs-dune-loop"}, {"workoutId", "9999"}});
    ASSERT_TRUE(pumpUntil([&] { return gateway.screen().riding; }));
    // At 15 ms a workout second this is more than six of them, time enough for a workout played by
    // mistake to show.
    pumpFor(100);
    EXPECT_EQ(gateway.currentInterval(), -1);
    EXPECT_EQ(gateway.screen().targetPower, -1);

    // Numbers out of all measure are held in range, not cast blindly.
    screen->send("end_ride");
    ASSERT_TRUE(pumpUntil([&] { return !gateway.screen().riding; }));
    // Converting a double that does not fit to an integer is undefined in C++, so both the power
    // and the progress point here need a bound before the cast.
    const QJsonObject wild{
        {"id", 41},
        {"intervals", QJsonArray{QJsonObject{{"duration", 60}, {"power", 1e12}, {"result", 0}}}}};
    screen->send("start_ride_workout",
                 {{"workoutInfo", wild},
                  {"powerGraphPoints", QJsonArray{QJsonObject{{"x", 1e30}, {"y", 0}}}}});
    // Ten minutes for a workout second: the interval cannot end by itself before it is skipped.
    gateway.setWorkoutSecondMs(600000);
    screen->send("start_ride", {{"roadUUID", "rs-dune-loop"}, {"workoutId", "41"}});
    // A progress of 1e30 seconds lies far beyond the 60 of the interval, but the workout still
    // starts at its first interval and is not taken as finished.
    ASSERT_TRUE(pumpUntil([&] { return gateway.currentInterval() == 0; }));
    EXPECT_EQ(gateway.screen().targetPower, 10000);
    // The first interval skipped: failed, and nothing is left to play.
    screen->send("skip_current_interval");
    // The second update of this test; the first came from the resumed ride, as the peer keeps what
    // it has received.
    ASSERT_TRUE(screen->waitFor("request", "workout_update", 2, 2000));
    EXPECT_EQ(
        results(screen->payloads("request", "workout_update").last()["workoutInfo"].toObject()),
        QList<int>{2});
    EXPECT_EQ(gateway.currentInterval(), -1);
    EXPECT_TRUE(screen->named("request", "new_ftp").isEmpty());  // none asked for

    // Progress sent with another workout does not move the one played.
    screen->send("end_ride");
    ASSERT_TRUE(pumpUntil([&] { return !gateway.screen().riding; }));
    gateway.setWorkoutSecondMs(15);
    screen->send("start_ride_workout",
                 {{"workoutInfo", copy},
                  {"powerGraphPoints", QJsonArray{QJsonObject{{"x", 100}, {"y", 0}}}}});
    // Updates of the earlier rides stay in the list, so their number is also the index of the
    // first one to come.
    const qsizetype seen = screen->named("request", "workout_power_update").size();
    screen->send("start_ride", {{"roadUUID", "rs-dune-loop"}, {"workoutId", "42"}});
    // The copy has id 41 but the ride asks for 42, so the 100 seconds of progress are ignored and
    // the first point is at 1.
    ASSERT_TRUE(screen->waitFor("request", "workout_power_update", seen + 1, 2000));
    EXPECT_EQ(
        screen->payloads("request", "workout_power_update")[seen]["graphPoints"][0]["x"].toInt(),
        1);
    // Type 1 is that of the library's workout 42, while the copy sent has no type: the library's
    // workout is the one played.
    EXPECT_EQ(gateway.playedWorkout()["type"].toInt(), 1);
}

// Twelve bots ride around the user, ahead and behind, three of them the other way; users_info
// names them with their countries, weights and uuids, and a withheld one is null.
TEST_F(RideSimTest, TwelveBotsRideAroundTheUserOnTheBusyLoopAndPointToPointRoads) {
    const Session s = login();
    Udp udp(sim.roadUdpPort());
    udp.ping(s);
    for (const char* uuid : {"rs-dune-loop", "rs-ridge-road"}) {
        SCOPED_TRACE(uuid);
        gateway.startRiding(QString::fromLatin1(uuid), {}, 0);
        // Time for the road server to place the riders of the new ride before its data is read.
        pumpFor(250);
        const QList<Record> records = riderData(udp);
        ASSERT_EQ(records.size(), RoadServerSim::kPackBots + 1);
        const auto user = road.userRider();
        ASSERT_TRUE(user);
        int otherWay = 0, ahead = 0, behind = 0;
        for (const RoadServerSim::Rider& rider : road.riders()) {
            if (!rider.bot) continue;
            // Riders going the other way are counted apart and left out of ahead and behind, so
            // the three counts add up to the twelve bots: 3 + 6 + 3.
            if (rider.reversed != user->reversed) {
                ++otherWay;
                continue;
            }
            (rider.startOffset > 0 ? ahead : behind)++;
        }
        EXPECT_EQ(otherWay, 3);
        EXPECT_EQ(ahead, 6);
        EXPECT_EQ(behind, 3);
        for (const Record& r : records) {
            // This is no race, so nobody has a rank.
            EXPECT_EQ(r.rank, 0);
            EXPECT_EQ(r.lap, 0);  // those behind are on the end of the lap before the first
        }
    }
    // On the loop those behind are behind: near the end of the lap.
    gateway.startRiding("rs-dune-loop", {}, 0);
    pumpFor(250);
    NodeFiles nodes;
    // along is measured from the start of the lap, so a negative startOffset wraps round: a bot
    // placed 300 m behind the user is at about length - 300 and not at -300.
    const double length = nodes.roadLength(NodeFiles::kPackLoopRoad, false);
    for (const RoadServerSim::Rider& rider : road.riders())
        if (rider.bot && !rider.reversed && rider.startOffset < 0) {
            EXPECT_GT(rider.along, length - 1100) << rider.shortId;
        }

    auto link = roadLink(s);
    // Makes the server answer null for this one rider, while the others in the same request are
    // named as usual.
    road.withholdUserInfo(60103);
    link->send(
        "users_info",
        {{"uuid", s.uuid}, {"token", s.token}, {"ids", QJsonArray{"60101", "60103", "60112"}}});
    ASSERT_TRUE(link->waitFor("response", "users_info"));
    const QJsonObject info = link->payloads("response", "users_info").first();
    EXPECT_EQ(info["60101"]["name"].toString(), "Mara Quist");
    EXPECT_EQ(info["60101"]["country"].toString(), "nl");
    EXPECT_EQ(info["60101"]["userWeight"].toDouble(), 61);
    EXPECT_EQ(info["60112"]["userWeight"].toDouble(), 81);
    EXPECT_EQ(info["60101"]["uuid"].toString(), "bot-60101");
    // isNull is true for a JSON null and false for a missing key, so the withheld rider must still
    // be in the answer.
    EXPECT_TRUE(info["60103"].isNull());
    road.withholdUserInfo(60103, false);
    link->send("users_info", {{"uuid", s.uuid}, {"token", s.token}, {"ids", QJsonArray{"60103"}}});
    // waitFor counts all answers since the link was made, so the second request waits for 2 and
    // the third, further down, for 3.
    ASSERT_TRUE(link->waitFor("response", "users_info", 2));
    EXPECT_EQ(link->payloads("response", "users_info").constLast()["60103"]["name"].toString(),
              "Yuki Tanabe");

    // Turning round flips the user's direction flag in the rider data.
    const auto flagOf = [&] {
        for (const Record& r : riderData(udp))
            if (r.shortId == s.shortId) return r.flags & 0x04;
        // Matches neither 0 nor 0x04, so a user missing from the data fails the checks and is not
        // taken for one riding forward.
        return -1;
    };
    EXPECT_EQ(flagOf(), 0);
    link->send("turn", {{"uuid", s.uuid}, {"token", s.token}});
    // The server's notice shows that the turn has been carried out; only then is the flag worth
    // reading.
    ASSERT_TRUE(link->waitFor("request", "user_turned"));
    EXPECT_EQ(flagOf(), 0x04);

    // The old roads keep their three bots; a new ride on a road ridden reversed turns the
    // user round.
    gateway.startRiding("rs-harbour-loop", {}, 0);
    pumpFor(250);
    // Three bots and the user.
    EXPECT_EQ(riderData(udp).size(), 4);
    link->send("users_info", {{"uuid", s.uuid}, {"token", s.token}, {"ids", QJsonArray{"60001"}}});
    ASSERT_TRUE(link->waitFor("response", "users_info", 3));
    EXPECT_EQ(
        link->payloads("response", "users_info").constLast()["60001"]["userWeight"].toDouble(), 70);
    gateway.startRiding("rs-col-du-vent", {}, 0);
    pumpFor(250);
    EXPECT_TRUE(road.userRider()->reversed);
}

// Covers the order of ranks on a race road, then who is put out of an elimination race, first by
// the clock and then directly, and the clean start that a new ride gives.
TEST_F(RideSimTest, RanksOnARaceAndRidersOutOfAnEliminationRace) {
    const Session s = login();
    Udp udp(sim.roadUdpPort());
    udp.ping(s);
    udp.power(s.shortId, 200);
    gateway.startRiding("rs-canal-race", {}, 0);
    pumpFor(500);
    QList<Record> records = riderData(udp);
    ASSERT_EQ(records.size(), RoadServerSim::kPackBots + 1);
    std::set<int> ranks;
    for (const Record& r : records) {
        ranks.insert(r.rank);
        EXPECT_EQ(r.flags & 0x04, 0);  // nobody rides a race the other way
        EXPECT_EQ(r.flags & 0x10, 0);
    }
    // As many different ranks as riders, the lowest 1 and the highest 13 with twelve bots, leave
    // no room for a gap or a shared rank.
    EXPECT_EQ(ranks.size(), records.size());
    EXPECT_EQ(*ranks.begin(), 1);
    EXPECT_EQ(*ranks.rbegin(), RoadServerSim::kPackBots + 1);
    // The leader is the one furthest from where the start put the user.
    std::map<int, double> progress;
    // Where a rider started relative to the user plus what has been ridden since; the distance
    // alone would ignore the head start.
    for (const RoadServerSim::Rider& rider : road.riders())
        progress[rider.shortId] = rider.startOffset + rider.distance;
    std::map<int, int> byRank;
    for (const RoadServerSim::Rider& rider : road.riders()) byRank[rider.rank] = rider.shortId;
    // Compares each rider with the one ranked just ahead; equal progress is allowed.
    for (int rank = 2; rank <= RoadServerSim::kPackBots + 1; ++rank)
        EXPECT_GE(progress[byRank[rank - 1]], progress[byRank[rank]]) << rank;
    EXPECT_EQ(byRank[1], 60111);  // 1200 m ahead at the start

    // Each ride's elimination clock starts from nothing.
    road.setEliminationIntervalMs(1500);
    // The ride runs for 700 ms under an interval of 1500, so nobody may be out yet, however long
    // the race before it lasted.
    gateway.startRiding("rs-mill-elimination", {}, 0);
    pumpFor(700);
    for (const Record& r : recordsOf(udp.received.last())) EXPECT_EQ(r.flags & 0x10, 0);
    // Shortened during the ride, so the wait for two riders out stays brief. Two or more are
    // accepted because several intervals can pass between looks at the data.
    road.setEliminationIntervalMs(300);
    ASSERT_TRUE(pumpUntil([&] {
        int out = 0;
        for (const Record& r : recordsOf(udp.received.last())) out += (r.flags & 0x10) ? 1 : 0;
        return out >= 2;
    }));
    // The first out was the last of the race.
    for (const RoadServerSim::Rider& rider : road.riders())
        if (rider.shortId == 60112) {
            EXPECT_TRUE(rider.inactive);
        }
    road.setEliminationIntervalMs(0);
    // Puts the user out directly, without waiting for the clock to get that far.
    road.setInactive(s.shortId);
    bool userOut = false;
    for (const Record& r : riderData(udp))
        if (r.shortId == s.shortId) userOut = (r.flags & 0x10) != 0;
    EXPECT_TRUE(userOut);
    // A new ride lets everyone back in.
    gateway.startRiding("rs-mill-elimination", {}, 0);
    pumpFor(250);
    for (const Record& r : riderData(udp)) EXPECT_EQ(r.flags & 0x10, 0) << r.shortId;
}

// stop_client answered late, never or refused; the answer with the summary and each
// disconnect_client send the Screen App back to its menu.
TEST_F(RideSimTest, StopClientHooksAndTheEndOfTheUsersRide) {
    const Session s = login();
    auto link = roadLink(s);
    Udp udp(sim.roadUdpPort());
    udp.ping(s);
    gateway.startRiding("rs-dune-loop", {}, 0);
    pumpFor(200);
    // Keeps 240 W coming for 800 ms, which gives the summary its highest power and a ride_time
    // above 700, counted in milliseconds.
    for (int i = 0; i < 8; ++i) {
        udp.power(s.shortId, 240);
        pumpFor(100);
    }
    const auto stop = [&] {
        link->send("stop_client", {{"saveStrava", true}, {"saveTrainingPeaks", false}});
    };

    // No requests left unanswered, and a 403 for the answer: the refusal carries no summary, and
    // the ride goes on.
    road.setStopClientReply(0, 403);
    stop();
    ASSERT_TRUE(link->waitFor("response", "stop_client"));
    EXPECT_EQ(link->named("response", "stop_client").last()["status"].toInt(), 403);
    EXPECT_FALSE(
        link->named("response", "stop_client").last()["payload"].toObject().contains("summary"));
    EXPECT_TRUE(gateway.screen().riding);

    // With -1 no request is answered, so the number of answers stays at the one refusal from
    // before.
    road.setStopClientReply(-1);
    for (int i = 0; i < 3; ++i) stop();
    EXPECT_TRUE(pumpUntil([&] { return road.stopClientRequests() == 3; }));
    pumpFor(200);
    EXPECT_EQ(link->named("response", "stop_client").size(), 1);

    // The first two requests stay unanswered and the third gets the summary. The count of requests
    // starts again when the hook is set; otherwise it could not be 2 after the three sent before.
    road.setStopClientReply(2);
    stop();
    stop();
    EXPECT_TRUE(pumpUntil([&] { return road.stopClientRequests() == 2; }));
    pumpFor(200);
    EXPECT_EQ(link->named("response", "stop_client").size(), 1);
    EXPECT_TRUE(gateway.screen().riding);
    stop();
    // The second answer on this link, after the 403; with its status of 200 it ends the ride and
    // brings back the menu.
    ASSERT_TRUE(link->waitFor("response", "stop_client", 2));
    const QJsonObject answer = link->named("response", "stop_client").last();
    EXPECT_EQ(answer["status"].toInt(), 200);
    const QJsonObject summary = answer["payload"]["summary"].toObject();
    EXPECT_GT(summary["distance"].toInt(), 0);
    EXPECT_GT(summary["ride_time"].toInt(), 700);
    EXPECT_EQ(summary["max_power"].toInt(), 240);
    EXPECT_GT(summary["ifs"].toDouble(), 0);
    EXPECT_LE(summary["ifs"].toDouble(), 1.0);
    EXPECT_TRUE(summary["tss"].isDouble());  // a second of riding rounds to 0.0
    EXPECT_FALSE(gateway.screen().riding);
    EXPECT_EQ(gateway.screen().scene, "menu");

    // A new ride counts from nothing, its stop_client requests too; disconnect_client with and
    // without a summary ends it.
    road.setStopClientReply(1);
    gateway.startRiding("rs-dune-loop", {}, 0);
    pumpFor(250);
    stop();
    EXPECT_TRUE(pumpUntil([&] { return road.stopClientRequests() == 1; }));
    gateway.startRiding("rs-ridge-road", {}, 0);
    pumpFor(250);
    EXPECT_EQ(road.stopClientRequests(), 0);
    stop();
    EXPECT_TRUE(pumpUntil([&] { return road.stopClientRequests() == 1; }));
    pumpFor(200);
    // Still the refusal and the summary from before: neither of the two requests since then was
    // answered.
    EXPECT_EQ(link->named("response", "stop_client").size(), 2);
    EXPECT_TRUE(gateway.screen().riding);
    // Only about 450 ms of the new ride have passed; a time carried over from the ride before
    // would be above 700.
    EXPECT_LT(road.summary()["ride_time"].toInt(), 700);
    road.setStopClientReply(0);
    road.sendDisconnectClient();
    ASSERT_TRUE(link->waitFor("request", "disconnect_client"));
    // The summary has to be an object here, while in the other form the key must be missing
    // altogether and not null.
    EXPECT_TRUE(link->payloads("request", "disconnect_client").last()["summary"].isObject());
    EXPECT_FALSE(gateway.screen().riding);
    gateway.startRiding("rs-dune-loop", {}, 0);
    road.sendDisconnectClientWithoutSummary();
    ASSERT_TRUE(link->waitFor("request", "disconnect_client", 2));
    EXPECT_FALSE(link->payloads("request", "disconnect_client").last().contains("summary"));
    EXPECT_FALSE(gateway.screen().riding);
    road.sendUserDisconnected(60105);
    ASSERT_TRUE(link->waitFor("request", "user_disconnected"));
    EXPECT_EQ(link->payloads("request", "user_disconnected").last()["id"].toString(), "60105");
}

// Follows the web API from the list of started roads to what hangs on each: the node file by its
// URL and the race by its event id. Then it checks the segments for both directions and the
// workouts, in the library and by id.
TEST_F(RideSimTest, TheWebApiNamesTheBusyRoadsTheirRacesNodesSegmentsAndWorkouts) {
    const Session s = login();
    const QJsonArray started = api("roads/started", s)["data"].toArray();
    std::map<QString, QJsonObject> byName;
    for (const QJsonValue& road : started) byName[road["name"].toString()] = road.toObject();
    // Shape and type of each road: shape 1 is a loop and 0 is point to point, type 1 is a race.
    const std::map<QString, std::pair<int, int>> expected{
        {NodeFiles::kPackLoopRoad, {1, 0}},
        {NodeFiles::kPackPointToPointRoad, {0, 0}},
        {NodeFiles::kRaceRoad, {1, 1}},
        {NodeFiles::kEliminationRoad, {1, 1}}};
    const std::map<QString, int> rows{
        {NodeFiles::kPackLoopRoad, NodeFiles::kPackLoopRows},
        {NodeFiles::kPackPointToPointRoad, NodeFiles::kPackPointToPointRows},
        {NodeFiles::kRaceRoad, NodeFiles::kRaceRows},
        {NodeFiles::kEliminationRoad, NodeFiles::kEliminationRows}};
    for (const auto& [name, shapeType] : expected) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(byName.count(name));
        const QJsonObject& road = byName[name];
        EXPECT_EQ(road["shape"].toInt(), shapeType.first);
        EXPECT_EQ(road["type"].toInt(), shapeType.second);
        // The list and NodeFiles must agree on which roads are loops.
        EXPECT_EQ(NodeFiles::isLoop(name), shapeType.first == 1);
        const auto nodes = fetch(road["nodes_url"].toString());
        const QJsonArray file = QJsonDocument::fromJson(nodes.body).array();
        // One array for each node, with 28 values in it.
        EXPECT_EQ(file.size(), rows.at(name));
        EXPECT_EQ(file.first().toArray().size(), 28);
    }
    // The old roads come first, as they were.
    EXPECT_EQ(started[0]["name"].toString(), NodeFiles::kLoopRoad);
    EXPECT_EQ(started[3]["name"].toString(), NodeFiles::kPackLoopRoad);

    const QJsonObject race =
        api(QStringLiteral("race/%1?results_limit=1").arg(byName["canal-race"]["event_id"].toInt()),
            s)["data"]
            .toObject();
    EXPECT_EQ(race["params"]["mass_start"].toString(), "true");
    EXPECT_EQ(race["params"]["elimination_mode"].toString(), "false");
    // The limit of 1 cuts the list; the other race, asked for up to 200, returns the three results
    // it has.
    EXPECT_EQ(race["results"].toArray().size(), 1);
    const QJsonObject elimination =
        api(QStringLiteral("race/%1?results_limit=200&subscribers_limit=200")
                .arg(byName["mill-elimination"]["event_id"].toInt()),
            s)["data"]
            .toObject();
    EXPECT_EQ(elimination["params"]["elimination_mode"].toString(), "true");
    EXPECT_EQ(elimination["results"].toArray().size(), 3);
    // A limit of 0 is refused as a bad request and not taken to mean no results. The same path
    // with an empty uuid and token gives 401.
    EXPECT_EQ(api("race/9101?results_limit=0", s)["status"].toInt(), 400);
    EXPECT_EQ(api("race/9101?results_limit=1", Session{})["status"].toInt(), 401);

    // Each direction of the road has its own list with its own ids.
    const QJsonObject segments = api("segment/all?server_uuid=rs-dune-loop", s)["data"].toObject();
    EXPECT_EQ(segments["normal"][0]["id"].toInt(), 221);
    EXPECT_EQ(segments["reversed"][0]["id"].toInt(), 222);

    const QJsonArray library = api("workouts/library", s)["data"]["library"].toArray();
    QJsonObject shortSpin, group;
    for (const QJsonValue& w : library) {
        if (w["id"].toInt() == 41) shortSpin = w.toObject();
        if (w["id"].toInt() == 42) group = w.toObject();
    }
    int seconds = 0;
    bool threeQuarters = false;
    for (const QJsonValue& interval : shortSpin["intervals"].toArray()) {
        seconds += interval["duration"].toInt();
        // The library holds fractions of the FTP, not watts. 0.75 is exact in binary, so == is
        // enough.
        threeQuarters = threeQuarters || interval["power"].toDouble() == 0.75;
    }
    EXPECT_LE(seconds, 300);
    EXPECT_TRUE(threeQuarters);
    EXPECT_EQ(group["type"].toInt(), 1);
    EXPECT_EQ(api("workouts/42", s)["data"]["name"].toString(), "Group Ride Steady");
}

// The profile form: numbers in invariant form only, the FTP kept for the next login and for
// the Screen App's fractions, and the error hook.
TEST_F(RideSimTest, PostUserSavesTheProfileFormAndItsErrorHookAnswersAnError) {
    const Session s = login();
    const QByteArray form =
        "fname=Demo&lname=Rider&country_id=56&country_code=be&birthday=1990-04-12&newsletter=1"
        "&weight=70.5&ftp=262";
    const QJsonObject saved = api("user", s, &form);
    ASSERT_EQ(saved["status"].toInt(), 200);
    EXPECT_EQ(saved["data"]["ftp"].toDouble(), 262);
    // The answer gives whole kilograms, 70.5 becoming 71, while the stored user_weight checked
    // below keeps the half.
    EXPECT_EQ(saved["data"]["weight"].toInt(), 71);
    EXPECT_EQ(saved["data"]["country"]["code1"].toString(), "be");
    EXPECT_EQ(saved["data"]["country_id"].toInt(), 56);
    EXPECT_EQ(saved["data"]["newsletter"].toInt(), 1);
    EXPECT_EQ(saved["data"]["uuid"].toString(), s.uuid);
    const auto user = sim.web().userByUuid(s.uuid);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->value("ftp").toDouble(), 262);
    EXPECT_EQ(user->value("user_weight").toDouble(), 70.5);

    struct Case {
        QByteArray form;
        const char* key;
    };
    // The forms are percent-encoded, so %2C is a comma and %20 a leading space. Refused are a
    // decimal comma, trailing letters, a space before the digits, a fraction for a whole number, a
    // country code without its id, and an empty name. The key is the field the error is listed
    // under; for the lone country code that is country_id.
    for (const Case& c :
         {Case{"fname=A&lname=B&weight=70,5", "weight"},
          Case{"fname=A&lname=B&ftp=2%2C5e2x", "ftp"}, Case{"fname=A&lname=B&ftp=%20250", "ftp"},
          Case{"fname=A&lname=B&country_id=1.5", "country_id"},
          Case{"fname=A&lname=B&country_code=FR", "country_id"}, Case{"fname=&lname=B", "fname"}}) {
        SCOPED_TRACE(c.form.toStdString());
        const QJsonObject refused = api("user", s, &c.form);
        EXPECT_EQ(refused["status"].toInt(), 400);
        EXPECT_TRUE(refused["error_messages"].toObject().contains(c.key));
    }
    // None of the refused forms has changed what was saved.
    EXPECT_EQ(sim.web().userByUuid(s.uuid)->value("ftp").toDouble(), 262);

    // The error holds for one request: the same form is refused with 500 and then saved with 200.
    sim.web().setUserUpdateError(500);
    EXPECT_EQ(api("user", s, &form)["status"].toInt(), 500);
    EXPECT_EQ(api("user", s, &form)["status"].toInt(), 200);
    // Without a form this is not a save, and the endpoint answers 405.
    EXPECT_EQ(api("user", s)["status"].toInt(), 405);
    EXPECT_EQ(api("user", Session{}, &form)["status"].toInt(), 401);
    EXPECT_FALSE(sim.web().userByUuid("no-such-rider").has_value());
}

}  // namespace
}  // namespace nolvi::sim
