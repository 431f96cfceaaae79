// A ride as the demo rides it, with this test in the phone's place: log in, take the demo road's
// first start point, start the ride there through the gateway, and for twenty seconds pass the
// road's slope to the trainer and the sensors' values to the road server.
#include "QtTestApp.h"
#include "RadioMessages.h"

#include "sim/Simulator.h"
#include "sim/VirtualRadio.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace nolvi::sim {
namespace {

using namespace testing;
using test::fetch;
using test::pumpFor;
using test::pumpUntil;

constexpr int kPower = 11, kCadence = 122, kHeartRate = 120;

TEST(DemoRideTest, TheDemoRoadStartsOnItsFlatAndItsRiderStaysAPerson) {
    Simulator sim;
    ASSERT_TRUE(sim.start());

    // Log in, and the demo road's first start point, as the roads page offers it.
    const QByteArray form = "email=" + QUrl::toPercentEncoding(WebApi::kDemoEmail) +
                            "&password=" + QUrl::toPercentEncoding(WebApi::kDemoPassword);
    const QJsonObject user =
        QJsonDocument::fromJson(fetch(sim.baseUrl() + "auth/login", &form).body)
            .object()["data"]
            .toObject();
    const QByteArray uuid = user["uuid"].toString().toUtf8();
    const QByteArray token = user["token"].toString().toUtf8();
    const test::Headers session{{"uuid", uuid}, {"token", token}};
    const QJsonArray roads =
        QJsonDocument::fromJson(fetch(sim.baseUrl() + "roads/started", nullptr, session).body)
            .object()["data"]
            .toArray();
    ASSERT_FALSE(roads.isEmpty());
    const QJsonObject road = roads.first().toObject();
    ASSERT_EQ(road["name"].toString(), NodeFiles::kLoopRoad);
    const QJsonObject landmarks =
        QJsonDocument::fromJson(
            fetch(sim.baseUrl() + "road/landmarks?road=" + road["name"].toString(), nullptr,
                  session)
                .body)
            .object()["data"]
            .toObject();
    const QJsonArray starts = landmarks["normal"].toArray();
    ASSERT_FALSE(starts.isEmpty());
    const int section = starts.first()["section"].toString().toInt();

    // The ride starts there, through the gateway.
    QWebSocket gateway;
    gateway.open(QUrl(sim.gateway().url()));
    ASSERT_TRUE(pumpUntil([&] { return gateway.state() == QAbstractSocket::ConnectedState; }));
    const auto command = [&](const QString& name, const QJsonObject& payload) {
        const QJsonObject frame{{"type", "request"},
                                {"request", name},
                                {"timestamp", 1700000000},
                                {"payload", payload}};
        gateway.sendBinaryMessage(QJsonDocument(frame).toJson(QJsonDocument::Compact) + "|||");
    };
    command("gateway_register", {{"uuid", QString(uuid)}, {"token", QString(token)}, {"type", 0}});
    command("start_ride", {{"roadUUID", road["uuid"].toString()},
                           {"section", section},
                           {"reversed", false},
                           {"rideWithUuid", ""},
                           {"spectate", false},
                           {"workoutId", ""}});
    ASSERT_TRUE(pumpUntil([&] { return sim.gatewaySim().screen().riding; }));

    // The road server hears the phone; the demo's four sensors, the trainer under control.
    QUdpSocket udp;
    udp.bind(QHostAddress::LocalHost, 0);
    const auto toRoad = [&](const QByteArray& bytes) {
        udp.writeDatagram(bytes, QHostAddress::LocalHost, sim.roadUdpPort());
    };
    toRoad("udpping_" + uuid + "_" + token + "_dev");
    RoadServerSim& server = sim.roadServer();
    ASSERT_TRUE(pumpUntil([&] { return server.userRider().has_value(); }));

    auto radio = sim.radio();
    std::vector<std::string> got;
    radio->SetReceiver([&](const std::string& m) { got.push_back(m); });
    const auto demo = VirtualRadio::DemoPeripherals();
    const std::string hr = demo[0].address, bike = demo[3].address;
    radio->Call("androidBluetoothInitialize", {"true", "false"});
    for (const auto& c : demo) radio->Call("androidBluetoothConnectToPeripheral", {c.address});
    radio->Advance(0.1);
    radio->Call("androidSubscribeCharacteristic", {hr, "180D", "2A37"});
    radio->Call("androidSubscribeCharacteristic", {bike, "1826", "2AD2"});
    radio->Call("androidSubscribeCharacteristic", {bike, "1826", "2AD9"});
    const auto control = [&](const Bytes& bytes) {
        radio->Call("androidWriteCharacteristic",
                    {bike, "1826", "2AD9", base64(bytes), std::to_string(bytes.size()), "true"});
    };
    control({0x00});
    radio->Advance(0.1);

    const auto sensor = [&](int device, int value) {
        QByteArray b(14, '\0');
        qToLittleEndian<qint64>(1700000000000, b.data());
        b[8] = 2;
        qToLittleEndian<quint16>(static_cast<quint16>(server.userShortId()), b.data() + 9);
        b[11] = static_cast<char>(device);
        qToLittleEndian<quint16>(static_cast<quint16>(std::max(value, 0)), b.data() + 12);
        toRoad(b);
    };

    const auto startRider = server.userRider();
    ASSERT_TRUE(startRider.has_value());
    EXPECT_EQ(startRider->section, section);

    // Twenty seconds in quarters: the slope to the trainer each second, the sensors' values to
    // the road server four times a second. The second half is ridden on the loop's ramp.
    int watts = -1, rpm = -1, bpm = -1, firstBpm = -1;
    double flatWatts = 0, flatLatest = 0, worstFlatSlope = 0;
    for (int quarter = 0; quarter < 80; ++quarter) {
        if (quarter == 40) {
            flatLatest = watts;
            server.setUserSlopeOverride(0.117);
        }
        pumpFor(250);
        got.clear();
        radio->Advance(0.25);
        for (const auto& m : got) {
            const auto p = split(m);
            if (p.size() != 4 || p[0] != "DidUpdateValueForCharacteristic") continue;
            const Bytes b = unbase64(p[3]);
            if (p[1] == bike && b.size() == 8) {
                rpm = static_cast<int>(le(b, 4, 2) / 2);
                watts = static_cast<std::int16_t>(le(b, 6, 2));
            } else if (p[1] == hr && b.size() == 2) {
                bpm = b[1];
            }
        }
        ASSERT_GE(watts, 0);
        ASSERT_GE(bpm, 0);
        if (firstBpm < 0) firstBpm = bpm;
        SCOPED_TRACE(quarter);
        EXPECT_GE(watts, 100);
        EXPECT_LE(watts, 400);
        EXPECT_GE(rpm, 70);
        EXPECT_LE(rpm, 95);
        EXPECT_GE(bpm, 89);
        EXPECT_LE(bpm, 190);
        sensor(kPower, watts);
        sensor(kCadence, rpm);
        sensor(kHeartRate, bpm);
        const auto me = server.userRider();
        ASSERT_TRUE(me.has_value());
        if (quarter < 40) {
            flatWatts += watts / 40.0;
            worstFlatSlope = std::max(worstFlatSlope, std::abs(me->slope));
        }
        if (quarter % 4 == 3) {
            const auto g = static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(me->slope * 10000)));
            control({0x11, 0, 0, static_cast<std::uint8_t>(g & 0xFF),
                     static_cast<std::uint8_t>(g >> 8), 40, 51});
        }
    }
    // The first ten seconds on the road's flattest stretch, at a flat road's effort.
    EXPECT_LT(worstFlatSlope, 0.02);
    EXPECT_NEAR(flatWatts, 150, 15);
    EXPECT_NEAR(flatLatest, 150, 15);
    // Ten seconds into the ramp the rider works hard, at a grinding cadence.
    EXPECT_GT(watts, 250);
    EXPECT_LT(rpm, 82);
    EXPECT_GT(bpm, firstBpm);
    // The road server's rider rode on what the sensors measured.
    const auto end = server.userRider();
    ASSERT_TRUE(end.has_value());
    EXPECT_GT(end->distance, 40);
    EXPECT_GE(end->maxPower, 250);
    EXPECT_LE(end->maxPower, 400);
}

}  // namespace
}  // namespace nolvi::sim
