/*
 * Tests the UDP link to the road server, and the watchdog that rebuilds it together with the
 * websocket links, with the test playing the server on a virtual clock. Helpers build rider
 * datagrams byte by byte and read back the pings, keep-alives and sensor packets that the app
 * sends. RoadUdpTest logs in and connects a Screen App, whose short id marks the own rider's
 * record; a join comes only after that. Incoming slopes are followed to the trainer relay
 * ("NolviUpdate") at once and to the ride manager at the next frame. RoadLostTest starts from a
 * running ride and lets the server fall silent.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GatewayFixture.h"
#include "app/PageManager.h"
#include "link/CoreCommunicatorTCP.h"
#include "link/MobileUDP.h"
#include "link/UdpSensorDataEncoder.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "sensors/CommonSensor.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"

namespace nolvi::testing {
namespace {

// One rider record of a rider-data datagram.
struct Rec {
    // Goes out as 16 unsigned bits, so it has to stay within 0 to 65535.
    int id = 0;
    // The relay gets percent scaled by the feedback intensity: 0.05 at intensity 50 becomes "2.5".
    float m = 0;  // slope as a fraction
    // Sets bit 2 in byte 33 of the record. The link tracks the newest timestamp separately for
    // each direction.
    bool reversed = false;
};

// Writes an integer lowest byte first. Nothing is checked against the end of `out`, so the caller
// must have sized it already.
template <class T>
void PutLe(std::vector<std::uint8_t>& out, std::size_t at, T value) {
    using U = std::make_unsigned_t<T>;
    // Going through the unsigned type lets negative values be split by plain shifts. For example,
    // 321 is 0x0141 and is stored as 0x41, 0x01.
    const auto u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// A rider-data datagram as the road server sends it; `count` may claim more riders than it holds.
std::vector<std::uint8_t> Riders(std::uint64_t timestamp, const std::vector<Rec>& recs,
                                 int count = -1) {
    // A header of 11 bytes, then 58 bytes for each rider, all zero unless set below: two riders
    // make 127 bytes.
    std::vector<std::uint8_t> out(11 + 58 * recs.size(), 0);
    PutLe<std::uint64_t>(out, 0, timestamp);
    out[8] = 1;
    // A negative count stands for the true number of records; any other value is written as given,
    // even if it does not match the size.
    PutLe<std::int16_t>(out, 9, static_cast<std::int16_t>(count < 0 ? int(recs.size()) : count));
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const std::size_t at = 11 + 58 * i;
        PutLe<std::uint16_t>(out, at, static_cast<std::uint16_t>(recs[i].id));
        out[at + 33] = recs[i].reversed ? 1 << 2 : 0;
        // Copies the bits of the float unchanged, so that NaN and the infinities reach the link as
        // they are.
        PutLe<std::uint32_t>(out, at + 42, std::bit_cast<std::uint32_t>(recs[i].m));
    }
    return out;
}

bool IsPing(const std::vector<std::uint8_t>& d) {
    static const std::string prefix = "udpping_";
    // The size is compared first, which keeps memcmp inside the datagram. The bare prefix with
    // nothing after it does not count as a ping.
    return d.size() > prefix.size() && std::memcmp(d.data(), prefix.data(), prefix.size()) == 0;
}
bool IsKeepAlive(const std::vector<std::uint8_t>& d) {
    // A keep-alive is a header alone: eight bytes, then the type in byte 8.
    return d.size() == 9 && d[8] == UdpSensorDataEncoder::KEEP_ALIVE_PACKET_TYPE;
}
int Count(const std::vector<std::vector<std::uint8_t>>& ds,
          bool (*pred)(const std::vector<std::uint8_t>&)) {
    int n = 0;
    for (const auto& d : ds) n += pred(d) ? 1 : 0;
    return n;
}

// A sensor packet read back: "P250", "C90", "H140"; simulated power as "F250".
std::vector<std::string> SensorPackets(const std::vector<std::vector<std::uint8_t>>& ds,
                                       std::uint16_t shortId) {
    std::vector<std::string> out;
    for (const auto& d : ds) {
        // Sensor packets are told apart by their 14 bytes, so pings and keep-alives in the same
        // list are passed over.
        if (d.size() != 14) continue;
        // A wrong short id is reported as a failure, but the packet is still listed, so the test
        // also shows what was sent.
        EXPECT_EQ(d[9] | (d[10] << 8), shortId);
        // The value is in bytes 12 and 13, low byte first: 44 and 1 make 44 + 256 = 300.
        const int value = d[12] | (d[13] << 8);
        // Byte 11 names the kind of reading. For power, a 4 in byte 8 marks it as simulated and
        // turns the P into an F.
        const char kind = d[11] == UdpSensorDataEncoder::kPower       ? (d[8] == 4 ? 'F' : 'P')
                          : d[11] == UdpSensorDataEncoder::kCadence   ? 'C'
                          : d[11] == UdpSensorDataEncoder::kHeartRate ? 'H'
                                                                      : '?';
        // Only power may be marked simulated.
        const bool wronglySimulated = kind != 'F' && kind != 'P' && d[8] == 4;
        // The added word makes the text differ from anything a test expects, so a cadence or heart
        // rate marked as simulated fails the comparison.
        out.push_back(kind + std::to_string(value) + (wronglySimulated ? " simulated" : ""));
    }
    return out;
}

// A driver of power, cadence and heart rate whose readings the test sets.
class RelayDriver : public SensorBase<IPower, Icadence, IHr> {
public:
    std::string name() const override { return "Relay driver"; }
    // One type has to be named although the driver gives all three readings; which of them is used
    // depends on the source its row is assigned to.
    SensorType sensorType() const override { return SensorType::power; }
    std::string ServiceUUID() const override { return "00001818-0000-1000-8000-00805F9B34FB"; }
    std::string SubscribeCharacteristic() const override { return ""; }
    std::optional<std::string> WriteCharacteristic() const override { return std::nullopt; }
    // No bytes are decoded here: the readings are the plain fields below, which a test sets
    // directly.
    void Read(SensorBytes) override {}
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override {}
    void Reset() override {}
    int power() const override { return watts; }
    int cadence() const override { return rpm; }
    // 255 is how the tests say that there is no cadence; 254 would still be valid, and so is 0.
    bool cadenceIsInvalid() const override { return rpm > 254; }
    int hr() const override { return bpm; }
    int watts = 0, rpm = 0, bpm = 0;
};

// Sockets that make no UDP socket while `noUdp` is set; websockets come from the test's.
class NoUdpSockets : public Sockets {
public:
    explicit NoUdpSockets(std::shared_ptr<Sockets> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<WebSocket> CreateWebSocket() override { return inner_->CreateWebSocket(); }
    std::shared_ptr<UdpSocket> CreateUdp() override {
        // The flag is looked at in every call, so a test can let UDP work again while the app is
        // running.
        return noUdp ? nullptr : inner_->CreateUdp();
    }
    bool noUdp = true;

private:
    std::shared_ptr<Sockets> inner_;
};

// The app logged in, its Screen App connected (short id 321), joined to a road whose server the
// test plays: UDP on the TestUdp, the websocket on a TestWebSocket.
class RoadUdpTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        // The dashboard's browser lists the running roads when the login leads there.
        h.platform().http().Route("GET", "roads/started",
                                  TestHttp::Reply{200, Envelope(200, "[]")});
        // Stops the setup if an assertion inside the login helper fails, since everything below
        // needs the open gateway.
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
        Receive(Status("sA"));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
        // The short id must be known before any join: rider data is matched against it, and
        // without a Screen App status it is dropped.
        ASSERT_EQ(screens().latestShortId, kShortId);
        // The relay's calls reach the plug-in once the BLE side has been set up.
        sm().InitBLE();
        h.Advance(0.05);
    }
    // The intensity is static and would carry over into the next test.
    void TearDown() override { SensorManager::feedbackIntensity = 100; }

    SensorManager& sm() { return *SensorManager::instance; }
    MobileUDP& udp() { return *sm().UDP.Get(); }

    // Builds a new road on each call, so a test may change its copy without touching another
    // join's.
    static std::shared_ptr<APIDef::RoadInfo> Road() {
        auto road = std::make_shared<APIDef::RoadInfo>();
        road->uuid = "road-1";
        road->label = "Test Road";
        road->ip = "10.0.0.5";
        road->udpPort = "5000";
        road->tcpPort = "5001";
        return road;
    }
    void Join() {
        // Drops earlier calls to the plug-in, so that Updates() starts counting at this join.
        h.platform().ble().ClearCalls();
        sm().ConnectToRoad(Road());
    }
    // Gives the newest socket. After a rebuild that is a different one, so a pointer kept from
    // before no longer shows the traffic.
    std::shared_ptr<TestUdp> Server() { return h.platform().sockets().LastUdp(); }
    // Counts closed sockets as well. It grows with each rebuild, and that is how the tests notice
    // one.
    int UdpSocketsMade() { return int(h.platform().sockets().UdpSockets().size()); }
    // The websockets the app opened to a port ("7070" the gateway, "5001" the road server).
    std::vector<std::shared_ptr<TestWebSocket>> WebSocketsTo(const std::string& port) {
        std::vector<std::shared_ptr<TestWebSocket>> out;
        for (auto& ws : h.platform().sockets().WebSockets())
            if (ws->url().find(":" + port + "/") != std::string::npos) out.push_back(ws);
        return out;
    }
    int SpectatesSent() {
        int n = 0;
        // Adds up old and new road websockets, so the number keeps growing over rebuilds and tests
        // compare it with an earlier one.
        for (auto& ws : WebSocketsTo("5001"))
            for (const auto& frame : ws->sent())
                n += frame.data.find("\"spectate\"") != std::string::npos ? 1 : 0;
        return n;
    }
    // The road server answers on its newest websocket.
    void RoadAnswers(const std::string& request) {
        auto sockets = WebSocketsTo("5001");
        ASSERT_FALSE(sockets.empty());
        sockets.back()->ServerSend(nlohmann::json{{"type", "response"},
                                                  {"timestamp", 1},
                                                  {"request", request},
                                                  {"status", 200},
                                                  {"message", ""}}
                                       .dump(),
                                   false);
    }
    // Runs `seconds`, the road server sending rider data (UDP) and/or answering pings (the
    // websocket) every 0.5 s.
    void Ride(double seconds, bool udpAlive, bool tcpAlive) {
        // Each round sends first and then lets half a second pass, so 8.5 s are 17 rounds. The
        // small tolerance keeps rounding from adding another.
        for (double t = 0; t < seconds - 1e-9; t += 0.5) {
            // Rider 700 is not the own short id, so this traffic keeps the UDP side alive without
            // touching the slope.
            if (udpAlive) Server()->Deliver(Riders(1, {{700}}));
            if (tcpAlive) RoadAnswers("ping");
            h.Advance(0.5);
        }
    }
    std::vector<std::vector<std::string>> Updates() {
        std::vector<std::vector<std::string>> out;
        // The arguments of each call are texts: the slope in percent, then the target power.
        for (const auto& c : h.platform().ble().CallsTo("NolviUpdate")) out.push_back(c.args);
        return out;
    }
    // A phone (or Screen App) sensor row driven by a test driver.
    struct Row {
        // The row belongs to the sensor manager. The driver is shared with it, so a reading
        // changed in the test is what the next relay tick sees.
        SensorMenuItem* row = nullptr;
        std::shared_ptr<RelayDriver> driver;
    };
    Row PhoneRow(const std::string& address, const std::string& tag) {
        sm().AddDevice(address, "Probe", tag);
        Row out;
        for (SensorMenuItem* r : sm().Rows())
            if (r->ble_Address == address) out.row = r;
        // An ASSERT cannot be used in a function that returns a value, so a missing row is
        // reported and returned empty.
        EXPECT_TRUE(out.row);
        if (!out.row) return out;
        out.driver = std::make_shared<RelayDriver>();
        // Replaces whatever sensor the row had with the test's driver.
        out.row->sensor = out.driver;
        return out;
    }
    Row ScreenRow(const std::string& name, const std::string& type, int id) {
        sm().ReceveicedAntSensor({name, type, id, true});
        Row out;
        // Screen App rows are found by name, so each one in a test needs its own.
        for (SensorMenuItem* r : sm().Rows())
            if (r->ble_Name == name) out.row = r;
        EXPECT_TRUE(out.row);
        if (!out.row) return out;
        EXPECT_TRUE(out.row->screenSensor);
        out.driver = std::make_shared<RelayDriver>();
        out.row->sensor = out.driver;
        return out;
    }
    // The "nocadence" messages for the Screen App the gateway queued or sent so far.
    int NoCadenceFrames() {
        int n = 0;
        auto count = [&](const std::string& text) {
            // Both words must be in the same message. The count is a running total, and callers
            // take the difference between two readings.
            n += text.find("set_remote_sensor") != std::string::npos &&
                         text.find("nocadence") != std::string::npos
                     ? 1
                     : 0;
        };
        for (const auto& f : gateway().PendingPackets()) count(f);
        for (const auto& f : Socket()->sent()) count(f.data);
        return n;
    }
    bool HasRider(const std::string& id) {
        auto* rides = RideManager::instance;
        // Also false while there is no ride manager or no rider list yet, so a missing rider may
        // mean that nothing was handed over so far.
        if (!rides || !rides->riderList) return false;
        for (const auto& r : *rides->riderList)
            if (r.id == id) return true;
        return false;
    }
};

TEST_F(RoadUdpTest, JoinPingsOncePerFrameThenSpectateAndWatchdogAddMore) {
    Join();
    auto server = Server();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->host(), "10.0.0.5");
    EXPECT_EQ(server->port(), 5000);
    EXPECT_TRUE(h.Logged("UDP local endpoint: 192.168.1.20:40001"));
    EXPECT_TRUE(h.Logged("UDP remote endpoint: 10.0.0.5:5000"));
    for (int frame = 1; frame <= 15; ++frame) {
        h.StepFrames(1);
        // Checked after every frame: a burst of 15 pings in the first frame would end at the same
        // total but fail here.
        ASSERT_EQ(server->sent().size(), std::size_t(frame));
    }
    const auto first = server->sent();
    EXPECT_EQ(Count(first, IsPing), 15);
    const std::string ping(first[0].begin(), first[0].end());
    // The session's uuid, token and device id follow the prefix, joined by underscores.
    EXPECT_EQ(ping, std::string("udpping_") + kUuid + "_" + kToken + "_" + kDevice);

    server->ClearSent();
    RoadAnswers("spectate");
    h.StepFrames(2);
    EXPECT_TRUE(h.Logged("UDP:LocalUserSpectated"));
    // The spectate answer queues another 15 pings. Two frames later some are sent and the others
    // still wait, so both places are added up.
    EXPECT_EQ(Count(udp().PendingDatagrams(), IsPing) + Count(server->sent(), IsPing), 15);

    // 10.5 s of a live server: a keep-alive every 5 s, a watchdog ping every 2 s, no rebuild.
    h.Advance(0.5);
    // Half a second has let the queued pings out; from here on only the timers send.
    server->ClearSent();
    Ride(10, true, true);
    // In 10 s a timer of 5 s fires twice and one of 2 s fires five times.
    EXPECT_EQ(Count(server->sent(), IsKeepAlive), 2);
    EXPECT_EQ(Count(server->sent(), IsPing), 5);
    EXPECT_EQ(UdpSocketsMade(), 1);
    // The token is part of every ping but must not be written to the log.
    EXPECT_FALSE(h.Logged(kToken));
}

TEST_F(RoadUdpTest, OwnRiderSlopeAndTargetReachTheRelayForEveryDatagram) {
    struct Case {
        float intensity, m;
        int target;
        bool erg;
        std::vector<std::string> expected;
    };
    // Slope times 100 times intensity / 100, with one decimal: 0.05 at intensity 50 gives "2.5". A
    // target of -1 means that there is none.
    const std::vector<Case> cases = {
        {50, 0.05f, -1, true, {"2.5", "-1"}},
        {50, -0.05f, -1, true, {"-2.5", "-1"}},   // descents are not halved here
        {100, -0.05f, -1, true, {"-5.0", "-1"}},  // nor at full intensity
        {100, 0.0f, 180, true, {"0.0", "180"}},
        {100, 0.0f, 180, false, {"0.0", "-1"}},  // no ERG for workouts: no target
    };
    Join();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.intensity << " " << c.m << " " << c.target);
        SensorManager::feedbackIntensity = c.intensity;
        sm().targetPower = c.target;
        sm().useErgModeForWorkout = c.erg;
        h.platform().ble().ClearCalls();
        // Another rider first: only the own record counts.
        ASSERT_TRUE(Server()->DeliverOnThread(Riders(5, {{700, 0.2f}, {kShortId, c.m}})));
        EXPECT_EQ(Updates(), std::vector<std::vector<std::string>>{c.expected});
    }
}

TEST_F(RoadUdpTest, BadRiderDataIsDroppedWholeWithoutALogOrARelayCall) {
    Join();
    // Lets the pings of the join go out before the log is cleared.
    h.StepFrames(20);
    h.ClearLogs();
    // Claims three riders, holds two (the own one among them); then a bare header and a stub.
    ASSERT_TRUE(Server()->DeliverOnThread(Riders(5, {{kShortId, 0.1f}, {700}}, 3)));
    ASSERT_TRUE(Server()->DeliverOnThread({1, 2, 3}));
    ASSERT_TRUE(Server()->DeliverOnThread({}));
    EXPECT_EQ(h.platform().ble().CountCalls("NolviUpdate"), 0);
    EXPECT_EQ(udp().ReceivedCount(), 1u);  // the stub has no riders: handed over as none
    h.StepFrames(1);
    EXPECT_FALSE(HasRider(std::to_string(kShortId)));
    EXPECT_FALSE(h.Logged("too old"));
}

TEST_F(RoadUdpTest, NoScreenAppStatusDropsRiderData) {
    Join();
    // Leaves the app joined to the road but without the status that holds the short id.
    screens().ClickScreenAppDisconnectButton(screens().connectedScreenApp);
    ASSERT_TRUE(Server()->DeliverOnThread(Riders(5, {{kShortId, 0.1f}})));
    EXPECT_EQ(h.platform().ble().CountCalls("NolviUpdate"), 0);
    EXPECT_EQ(udp().ReceivedCount(), 0u);
    EXPECT_GT(udp().totalPacketsReceived.load(), 0);  // still activity for the watchdog
}

TEST_F(RoadUdpTest, ReceiveQueueKeepsTheNewestElevenForTheNextFrame) {
    Join();
    // Twelve riders, 601 to 612, one per datagram and with rising timestamps, so that each can be
    // traced through the queue.
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(Server()->DeliverOnThread(Riders(std::uint64_t(i), {{600 + i}})));
    // The queue holds eleven: the twelfth datagram pushes out the first, so 601 is lost and 602 to
    // 612 stay. One frame then takes them all.
    EXPECT_EQ(udp().ReceivedCount(), 11u);
    h.StepFrames(1);
    EXPECT_EQ(udp().ReceivedCount(), 0u);
    EXPECT_FALSE(HasRider("601"));
    EXPECT_TRUE(HasRider("602"));
    EXPECT_TRUE(HasRider("612"));
}

TEST_F(RoadUdpTest, OlderRiderDataIsDroppedPerDirectionOnly) {
    struct Case {
        bool secondReversed;
        bool secondAccepted;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.secondReversed);
        // Without this, riders from the first case would still be listed and hide a drop in the
        // second.
        if (RideManager::instance) RideManager::instance->Reset();
        Join();  // each join starts both directions afresh
        h.ClearLogs();
        // 1000 becomes the newest time of this direction. 900 is older, so it only gets in as the
        // first of the other direction.
        Server()->Deliver(Riders(1000, {{501}}));
        Server()->Deliver(Riders(900, {{502, 0, c.secondReversed}}));
        Server()->Deliver(Riders(1000, {{503}}));  // the same timestamp again is accepted
        h.StepFrames(1);
        EXPECT_TRUE(HasRider("501"));
        EXPECT_EQ(HasRider("502"), c.secondAccepted);
        EXPECT_TRUE(HasRider("503"));
        // The log line must be there if the datagram was dropped and must be missing if it was
        // accepted.
        EXPECT_EQ(h.Logged("Rider data too old, ignoring it. Last update at 1000, received "
                           "timestamp: 900"),
                  !c.secondAccepted);
    }
}

TEST_F(RoadUdpTest, RiderDataFarAheadIsDroppedNotAdopted) {
    Join();
    Server()->Deliver(Riders(1'000'000, {{501}}));
    h.StepFrames(1);
    ASSERT_TRUE(HasRider("501"));
    h.ClearLogs();
    // One stray datagram an hour ahead must not make the ride's own data "too old".
    Server()->Deliver(Riders(4'600'000, {{502}}));
    h.StepFrames(1);
    EXPECT_FALSE(HasRider("502"));
    EXPECT_TRUE(
        h.Logged("Rider data too far ahead, ignoring it. Last update at 1000000, "
                 "received timestamp: 4600000"));
    // Accepted because the reference is still 1,000,000. Had the stray time been taken over, this
    // one would count as too old.
    Server()->Deliver(Riders(1'001'000, {{503}}));
    h.StepFrames(1);
    EXPECT_TRUE(HasRider("503"));
    // 1,061,000 - 1,001,000 is 60,000 ms, exactly the limit, and becomes the new reference.
    Server()->Deliver(Riders(1'061'000, {{504}}));  // a minute ahead is still the ride's
    h.StepFrames(1);
    EXPECT_TRUE(HasRider("504"));
    // 1,121,001 - 1,061,000 is 60,001 ms, one past the limit.
    Server()->Deliver(Riders(1'121'001, {{505}}));
    h.StepFrames(1);
    EXPECT_FALSE(HasRider("505"));
    EXPECT_FALSE(h.Logged("too old"));
}

TEST_F(RoadUdpTest, ASlopeThatIsNoNumberNeverReachesTheTrainer) {
    Join();
    h.StepFrames(2);
    for (const float m :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(m);
        h.platform().ble().ClearCalls();
        // One bad slope drops the whole datagram: rider 700 has a good record in it but must not
        // appear either.
        ASSERT_TRUE(Server()->DeliverOnThread(Riders(5, {{kShortId, m}, {700}})));
        EXPECT_EQ(h.platform().ble().CountCalls("NolviUpdate"), 0);
        h.StepFrames(1);
        EXPECT_FALSE(HasRider("700"));
    }
    // Nor was its timestamp taken: the next good datagram of the same second is accepted.
    ASSERT_TRUE(Server()->DeliverOnThread(Riders(5, {{kShortId, 0.02f}})));
    EXPECT_EQ(Updates(), (std::vector<std::vector<std::string>>{{"2.0", "-1"}}));
    h.StepFrames(1);
    EXPECT_TRUE(HasRider(std::to_string(kShortId)));
}

TEST_F(RoadUdpTest, AStatusWithoutAShortIdKeepsTheSensorPacketsId) {
    Join();
    h.Advance(0.3);  // a relay tick has taken the Screen App's short id
    auto status = Status("sA");
    // Zero means that this status has no short id; it must not replace the one already in use.
    status["payload"]["short_id"] = 0;
    GatewaySocket()->ServerSend(status.dump(), true);
    h.Advance(0.3);
    ASSERT_EQ(screens().connectedScreenApp->latestStatus->payload.short_id, 0);
    sm().SendZeroPower();
    // SensorPackets also checks the id inside the packet, so this shows that 321 is still being
    // sent.
    EXPECT_EQ(SensorPackets(udp().PendingDatagrams(), kShortId), std::vector<std::string>{"P0"});
}

TEST_F(RoadUdpTest, ALaterRideWithSmallerTimestampsIsNotIgnored) {
    Join();
    Server()->Deliver(Riders(50000, {{501}}));
    h.StepFrames(1);
    ASSERT_TRUE(HasRider("501"));
    // Ends the first ride. Its newest time of 50000 must go with it, because 100 would otherwise
    // be dropped as older.
    sm().Reset();
    if (RideManager::instance) RideManager::instance->Reset();
    h.ClearLogs();
    Join();
    Server()->Deliver(Riders(100, {{502}}));
    h.StepFrames(1);
    EXPECT_TRUE(HasRider("502"));
    EXPECT_FALSE(h.Logged("too old"));
}

TEST_F(RoadUdpTest, OutOfFocusNoSensorPacketNoHandOverButTheRelayStillGetsTheSlope) {
    auto meter = PhoneRow("AA:00:00:00:00:02", "power");
    meter.driver->watts = 250;
    meter.driver->rpm = 90;
    sm().powerSource = meter.row;
    Join();
    h.Advance(1);
    // Makes sure that sensor packets do flow in focus, so that their absence later is due to the
    // lost focus.
    ASSERT_FALSE(SensorPackets(Server()->sent(), kShortId).empty());  // the relay runs in focus
    h.platform().device().SetFocus(false);
    h.Advance(0.5);  // what was queued before goes out
    Server()->ClearSent();
    for (int i = 0; i < 4; ++i) {
        // The timestamps rise from 10 to 13 and the slopes from 0.01 to 0.04, so none of the four
        // is refused as old.
        ASSERT_TRUE(Server()->DeliverOnThread(Riders(10 + i, {{kShortId, 0.01f * (i + 1)}})));
        h.Advance(0.5);
    }
    EXPECT_TRUE(SensorPackets(Server()->sent(), kShortId).empty());
    EXPECT_EQ(SensorPackets(udp().PendingDatagrams(), kShortId).size(), 0u);
    EXPECT_FALSE(HasRider(std::to_string(kShortId)));
    // Out of focus nothing is kept for later either: the queue for the next frame stays empty,
    // while the relay got all four slopes.
    EXPECT_EQ(udp().ReceivedCount(), 0u);
    EXPECT_EQ(Updates().size(), 4u);
}

TEST_F(RoadUdpTest, SilenceOfEitherLinkRebuildsEverythingOnce) {
    struct Case {
        bool udpAlive, tcpAlive;
        const char* logged;
    };
    // Only one of the two links falls silent in each case, and that is enough to rebuild both.
    for (const Case c :
         {Case{false, true, "NoUDPActivity: True"}, Case{true, false, "NoUDPActivity: False"}}) {
        SCOPED_TRACE(c.logged);
        Join();
        h.StepFrames(2);
        RoadAnswers("spectate");
        // These totals include the sockets of the case before, so the checks below look at the
        // increase.
        const int udps = UdpSocketsMade(), gateways = int(WebSocketsTo("7070").size()),
                  spectates = SpectatesSent();
        h.ClearLogs();
        // The watchdog looks every 2 s. In 8.5 s one check finds more than 6 s of silence, and the
        // time is too short for a second rebuild.
        Ride(8.5, c.udpAlive, c.tcpAlive);  // a check past 6 s of silence rebuilds
        EXPECT_TRUE(h.Logged(std::string("Detected network failure. ") + c.logged));
        EXPECT_TRUE(h.Logged("disconnecting UDP"));
        EXPECT_EQ(UdpSocketsMade(), udps + 1);
        EXPECT_TRUE(Server()->IsOpen());
        // The old road websocket is closed, not left open beside the new one.
        const auto roadSockets = WebSocketsTo("5001");
        ASSERT_GE(roadSockets.size(), 2u);
        // Sockets are listed in the order they were made, so the one before the last is the one
        // that was replaced.
        EXPECT_TRUE(roadSockets[roadSockets.size() - 2]->closedByClient());
        // The gateway is stopped and looked up again; the road websocket spectates anew.
        ASSERT_TRUE(
            h.RunUntil([&] { return int(WebSocketsTo("7070").size()) == gateways + 1; }, 3));
        EXPECT_EQ(SpectatesSent(), spectates + 1);
        // Leaves the road, so that the next case starts with no watchdog or link from this one.
        sm().Reset();
        h.Advance(0.1);
    }
}

TEST_F(RoadUdpTest, ABurstOnTheRoadWebsocketCausesNoRebuild) {
    Join();
    h.StepFrames(2);
    RoadAnswers("spectate");
    h.StepFrames(1);
    // Requests do not count as activity: behind them, the answers to the pings would wait.
    const std::string turning =
        nlohmann::json{{"type", "request"}, {"timestamp", 1}, {"request", "user_turning"}}.dump();
    // At one request per frame this backlog would take 20000 frames, and the ping answers behind
    // it would come far too late for the 6 s limit.
    for (int i = 0; i < 20000; ++i) WebSocketsTo("5001").back()->ServerSend(turning, true);
    Ride(20, true, true);
    EXPECT_EQ(UdpSocketsMade(), 1);
    EXPECT_FALSE(h.Logged("Detected network failure"));
    // The whole burst has been worked off, not just outlived.
    EXPECT_EQ(sm().TCP.Get()->ReceivedCount(), 0u);
}

// A road server that stops answering for good, in a ride: the riding page says so, the trainer
// loses the old slope, and after five rebuilds the road is looked up again.
class RoadLostTest : public RoadUdpTest {
protected:
    void SetUp() override {
        RoadUdpTest::SetUp();
        // The riding page has to be open before riding mode is set and its status label is read.
        PageManager::instance->JumpToPage("10", "0");
        h.StepFrames(2);
        riding().ridingModeEnabled = true;
        Join();
        h.StepFrames(2);
        RoadAnswers("spectate");
        // At full intensity 0.038 becomes a slope of 3.8, the climb that must not stay on the
        // trainer after the road is lost.
        Server()->Deliver(Riders(10, {{kShortId, 0.038f}}));
        Ride(2, true, true);
        ASSERT_TRUE(RideManager::instance->myLatestRiderData);
        ASSERT_NEAR(sm().slope, 3.8, 1e-4);
    }
    CatXRiding& riding() { return *PageManager::instance->CatXRiding.Get(); }
    std::string Status() { return riding().statusLabel.Get()->text; }
    // Sets what the list of running roads answers from now on, in place of the empty list of the
    // setup.
    void RouteRoads(const std::string& data) {
        h.platform().http().Route("GET", "roads/started",
                                  TestHttp::Reply{200, Envelope(200, data)});
    }
    // The login may have asked for the list already, so tests compare with a number taken
    // beforehand.
    int Lookups() { return h.platform().http().CountTo("roads/started"); }
};

TEST_F(RoadLostTest, AfterFiveFailedRejoinsTheRoadIsJoinedWhereItRunsNow) {
    // The same uuid at another address and other ports: the road is found by its uuid, not by
    // where it ran.
    RouteRoads(R"([{"uuid":"road-1","label":"Test Road","ip":"10.0.0.9","udpPort":"6000",)"
               R"("tcpPort":"6001"}])");
    const int lookupsBefore = Lookups();
    // Long enough for the first rebuild, which makes the second socket and still goes to the old
    // address.
    Ride(8.5, false, false);
    EXPECT_EQ(UdpSocketsMade(), 2);
    EXPECT_EQ(Status(), "ROAD CONNECTION LOST, RECONNECTING...");
    EXPECT_FALSE(RideManager::instance->myLatestRiderData);
    EXPECT_EQ(sm().slope, 0);  // the trainer is no longer held on the old climb
    // Four more rebuilds to the old address, then the lookup instead of a sixth.
    ASSERT_TRUE(h.RunUntil([&] { return Lookups() > lookupsBefore; }, 60));
    // One socket from the join and five from the rebuilds; the lookup comes before a seventh is
    // made.
    EXPECT_EQ(UdpSocketsMade(), 6);
    EXPECT_EQ(Server()->host(), "10.0.0.5");
    // Time for the answer to arrive and for the join at the new address.
    h.Advance(0.5);
    EXPECT_EQ(UdpSocketsMade(), 7);
    EXPECT_EQ(Server()->host(), "10.0.0.9");
    EXPECT_EQ(Server()->port(), 6000);
    EXPECT_EQ(Status(), "ROAD CONNECTION LOST, RECONNECTING...");  // until it answers there
    ASSERT_FALSE(WebSocketsTo("6001").empty());
    // The road answers at its new address: the ride goes on.
    auto road = WebSocketsTo("6001").back();
    for (double t = 0; t < 6; t += 0.5) {
        Server()->Deliver(Riders(20, {{kShortId, 0.02f}}));
        road->ServerSend(nlohmann::json{{"type", "response"},
                                        {"timestamp", 1},
                                        {"request", t == 0 ? "spectate" : "ping"},
                                        {"status", 200},
                                        {"message", ""}}
                             .dump(),
                         false);
        h.Advance(0.5);
    }
    EXPECT_EQ(UdpSocketsMade(), 7);
    // The label shows the road's name in capitals again, which tells that the connection is back.
    EXPECT_EQ(Status(), "TEST ROAD");
    EXPECT_NEAR(sm().slope, 2.0, 1e-4);
}

TEST_F(RoadLostTest, ASocketClosedWhileTheRoadIsLostKeepsItLost) {
    Ride(8.5, false, false);
    ASSERT_EQ(Status(), "ROAD CONNECTION LOST, RECONNECTING...");
    // The new socket is closed under the link before the road has answered on it.
    Server()->Close();
    // Two seconds are one round of the watchdog, which finds the closed socket and connects again.
    // That alone does not mean the road has answered, so the message stays.
    h.Advance(2);
    EXPECT_TRUE(h.Logged("udp not connected, reconnnecting..."));
    EXPECT_EQ(Status(), "ROAD CONNECTION LOST, RECONNECTING...");
}

TEST_F(RoadLostTest, AFailedLookupIsTriedAgainAfterFiveMoreRejoins) {
    // The HTTP reply itself succeeds; it is the status of 500 inside the envelope that makes the
    // lookup fail.
    h.platform().http().Route("GET", "roads/started", TestHttp::Reply{200, Envelope(500, "null")});
    const int lookupsBefore = Lookups();
    ASSERT_TRUE(h.RunUntil([&] { return Lookups() == lookupsBefore + 1; }, 60));
    const int made = UdpSocketsMade();
    ASSERT_TRUE(h.RunUntil([&] { return Lookups() == lookupsBefore + 2; }, 60));
    // A failed lookup starts the count again: five more rebuilds to the old address come before
    // the next attempt.
    EXPECT_EQ(UdpSocketsMade(), made + 5);
}

TEST_F(RoadLostTest, ARoadThatIsGoneEndsTheRideWithThePopup) {
    // The lookup works, but the list only has another road. This is different from a failed
    // lookup, which is tried again.
    RouteRoads(R"([{"uuid":"road-7","label":"Other","ip":"10.0.0.9","udpPort":"6000",)"
               R"("tcpPort":"6001"}])");
    const int lookupsBefore = Lookups();
    ASSERT_TRUE(h.RunUntil([&] { return Lookups() > lookupsBefore; }, 60));
    h.Advance(0.5);
    EXPECT_TRUE(h.Logged("UDP: road road-1 is no longer running, leaving the ride"));
    // Leaving must close both links and forget the road, or the watchdog would go on dialling it.
    EXPECT_FALSE(udp().initialized());
    EXPECT_EQ(udp().connectedToUUID, "");
    EXPECT_FALSE(sm().TCP.Get()->IsConnected());
    const Text* message = PageManager::instance->alertMessageLabel.Get();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->GetNode().ActiveInHierarchy());
    EXPECT_EQ(message->text, "Unable to join ride, please try again.\n(road info not found)");
    const int made = UdpSocketsMade();
    // Twenty seconds would have been enough for at least two more rebuilds.
    h.Advance(20);
    EXPECT_EQ(UdpSocketsMade(), made);  // nothing dials the old road any more
}

TEST_F(RoadUdpTest, ADeadWebsocketIsRebuiltEverySixToEightSeconds) {
    Join();
    h.StepFrames(2);
    // The websocket never answers: rebuilt at the check at 6 or 8 s and once more after
    // another 6 to 8 s; not at every check.
    Ride(17, true, false);
    // One socket from the join and two from rebuilds. Rebuilding at each 2 s check once the limit
    // was passed would make more.
    EXPECT_EQ(UdpSocketsMade(), 3);
}

TEST_F(RoadUdpTest, ARebuiltLinkWaitsForTheSpectateAnswer) {
    Join();
    h.StepFrames(2);
    Ride(8.5, true, false);  // the websocket fell silent: one rebuild
    ASSERT_EQ(UdpSocketsMade(), 2);
    // The new road websocket's server answers spectate after 3 s, then every ping.
    Ride(3, true, false);
    RoadAnswers("spectate");
    // Once the spectate is answered, pings every half second hold the link for 12 s without a
    // third socket.
    Ride(12, true, true);
    EXPECT_EQ(UdpSocketsMade(), 2);
}

TEST_F(RoadUdpTest, AJoinedLinkWhoseSocketNeverOpenedIsRetried) {
    struct Case {
        const char* name;
        bool noSocket;  // the platform made none; else the connect failed
    };
    for (const Case c : {Case{"no socket", true}, Case{"connect failed", false}}) {
        SCOPED_TRACE(c.name);
        auto& platform = Engine::Current()->GetPlatform();
        // Kept so that the real sockets can be put back at the end of the case.
        const auto real = platform.sockets;
        auto wrapper = std::make_shared<NoUdpSockets>(real);
        wrapper->noUdp = c.noSocket;
        platform.sockets = wrapper;
        // Only one thing fails per case: either no socket is made, or one is made and its connect
        // fails.
        h.platform().sockets().udpConnectSucceeds = c.noSocket;
        Join();
        EXPECT_FALSE(udp().initialized());
        h.StepFrames(20);
        // No ping may pile up for a link that never opened.
        EXPECT_EQ(Count(udp().PendingDatagrams(), IsPing), 0);
        wrapper->noUdp = false;
        h.platform().sockets().udpConnectSucceeds = true;
        // The platform works again, but nobody calls the join: the watchdog has to notice the
        // missing link and open it.
        Ride(8.5, false, true);
        EXPECT_TRUE(udp().initialized());
        ASSERT_TRUE(Server());
        EXPECT_TRUE(Server()->IsOpen());
        EXPECT_GE(Count(Server()->sent(), IsPing), 1);
        // Put back in each round, since otherwise the second case would wrap the wrapper of the
        // first.
        platform.sockets = real;
        sm().Reset();
    }
}

TEST_F(RoadUdpTest, AfterLeavingFocusDoesNotRestartTheWatchdog) {
    Join();
    h.StepFrames(2);
    sm().Reset();
    // With no uuid stored there is no road for a focus gain to return to.
    EXPECT_EQ(udp().connectedToUUID, "");
    h.platform().device().SetFocus(false);
    h.StepFrames(1);
    h.platform().device().SetFocus(true);
    h.StepFrames(1);
    const int made = UdpSocketsMade();
    // Longer than several rounds of the 2 s check and two of the 5 s keep-alive, so a timer that
    // had come back would show.
    h.Advance(12);
    EXPECT_EQ(UdpSocketsMade(), made);
    EXPECT_FALSE(h.Logged("Detected network failure"));
    EXPECT_FALSE(udp().IsInvoking("CheckMobileSockets"));
    EXPECT_FALSE(udp().IsInvoking("UdpKeepAlive"));
}

TEST_F(RoadUdpTest, ABadPortOrHostFailsTheJoinAfterRememberingTheRoad) {
    struct Case {
        const char *ip, *udpPort;
    };
    for (const Case c : {Case{"10.0.0.5", "50x0"}, Case{"10.0.0.5", "0"}, Case{"10.0.0.5", "65536"},
                         Case{"", "5000"}, Case{"10.0.0.5/x", "5000"}, Case{"10.0.0.5 x", "5000"},
                         Case{"u@10.0.0.5", "5000"}}) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.udpPort);
        auto road = Road();
        road->ip = c.ip;
        road->udpPort = c.udpPort;
        // Set beforehand to show that the failed join takes the loading state down again before
        // the exception gets out.
        MobileGateway::instance->isLoading = true;
        const int made = UdpSocketsMade();
        EXPECT_THROW(sm().ConnectToRoad(road), std::invalid_argument);
        EXPECT_FALSE(MobileGateway::instance->isLoading);
        // The same object is compared, not its content. The road is remembered although the join
        // failed.
        EXPECT_EQ(udp().roadToReconnectTo, road);
        EXPECT_FALSE(udp().initialized());
        EXPECT_EQ(UdpSocketsMade(), made);
        EXPECT_FALSE(udp().IsInvoking("CheckMobileSockets"));
        // Nor does a focus gain start it on the road that could not be joined.
        h.platform().device().SetFocus(false);
        h.StepFrames(1);
        h.platform().device().SetFocus(true);
        h.StepFrames(1);
        // Being remembered is not enough: only a road that was really joined gets its watchdog
        // back with the focus.
        EXPECT_FALSE(udp().IsInvoking("CheckMobileSockets"));
    }
}

TEST_F(RoadUdpTest, ZeroPowerGoesToTheRoadServer) {
    Join();
    h.Advance(0.3);  // a relay tick has taken the Screen App's short id
    sm().SendZeroPower();
    EXPECT_EQ(SensorPackets(udp().PendingDatagrams(), kShortId), std::vector<std::string>{"P0"});
}

TEST_F(RoadUdpTest, RelayDecisionTree) {
    auto meter = PhoneRow("AA:00:00:00:00:02", "power");
    auto trainer = PhoneRow("AA:00:00:00:00:03", "power");
    auto cad = PhoneRow("AA:00:00:00:00:04", "cadence");
    auto strap = PhoneRow("AA:00:00:00:00:05", "hr");
    auto screenHr = ScreenRow("SCREEN STRAP", "hr", 12);
    auto screenCad = ScreenRow("SCREEN CAD", "cadence", 13);
    Join();
    // Without this the timer would add its own packets while frames run between the cases.
    udp().CancelInvoke("SendSensorsData");  // the test runs the ticks
    h.StepFrames(2);

    // What one call of SendSensorsData is expected to queue. `then` runs after the checks, so its
    // change is first seen by the next tick.
    struct Tick {
        std::vector<std::string> packets;
        int nocadence = 0;  // set_remote_sensor "nocadence" frames queued by this tick
        std::function<void()> then = nullptr;  // changes before the next tick
    };
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<Tick> ticks;
    };
    // Sets all three readings at once, so that nothing from an earlier case is left on that row.
    const auto reading = [](Row& r, int watts, int rpm, int bpm = 0) {
        r.driver->watts = watts;
        r.driver->rpm = rpm;
        r.driver->bpm = bpm;
    };
    const std::vector<Case> cases = {
        {"power meter and strap",
         [&] {
             reading(meter, 250, 90);
             reading(strap, 0, 0, 140);
             sm().powerSource = meter.row;
             sm().hrSource = strap.row;
         },
         {{{"P250", "C90", "H140"}}}},
        {"power meter without cadence",
         [&] {
             // The missing cadence is reported in the first tick only. After the second the meter
             // reads 85, and the third sends it as C85.
             reading(meter, 250, 255);
             sm().powerSource = meter.row;
         },
         {{{"P250"}, 1}, {{"P250"}, 0, [&] { meter.driver->rpm = 85; }}, {{"P250", "C85"}}}},
        {"cadence source that reads none",
         [&] {
             // The source that reads none is reported once. From the second tick on the meter's
             // own 90 is sent in its place.
             reading(meter, 250, 90);
             reading(cad, 0, 255);
             sm().powerSource = meter.row;
             sm().cadenceSource = cad.row;
         },
         {{{"P250"}, 1}, {{"P250", "C90"}}}},
        {"trainer without cadence",
         [&] {
             // A trainer differs from a power meter here: the cadence of 80 that it gives
             // afterwards is not sent in the next tick.
             reading(trainer, 200, 255);
             sm().trainerSource = trainer.row;
         },
         {{{"P200"}, 1, [&] { trainer.driver->rpm = 80; }}, {{"P200"}}}},
        {"trainer with a cadence source",
         [&] {
             // A working cadence source covers for the trainer's missing cadence, so 88 is sent
             // and no "nocadence" message goes out.
             reading(trainer, 200, 255);
             reading(cad, 0, 88);
             sm().trainerSource = trainer.row;
             sm().cadenceSource = cad.row;
         },
         {{{"P200", "C88"}}}},
        {"Screen App heart rate and cadence beside a phone meter",
         [&] {
             // The Screen App's cadence of 77 replaces the meter's 90, but its heart rate of 150
             // is not relayed.
             reading(meter, 250, 90);
             reading(screenCad, 0, 77);
             reading(screenHr, 0, 0, 150);
             sm().powerSource = meter.row;
             sm().cadenceSource = screenCad.row;
             sm().hrSource = screenHr.row;
         },
         {{{"P250", "C77"}}}},
        {"cadence source alone",
         [&] {
             reading(cad, 0, 70);
             sm().cadenceSource = cad.row;
         },
         {{{"C70"}}}},
        {"Screen App cadence alone",
         [&] {
             // With no phone sensor beside it, the Screen App's cadence is not sent by the phone
             // at all.
             reading(screenCad, 0, 70);
             sm().cadenceSource = screenCad.row;
         },
         {{{}}}},
        {"simulated power",
         [&] {
             // Only the power is marked as simulated, hence F180; the cadence from the same row is
             // sent as an ordinary C60.
             reading(meter, 180, 60);
             meter.row->simulatedPower = true;
             sm().powerSource = meter.row;
         },
         {{{"F180", "C60"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sm().powerSource.Reset();
        sm().trainerSource.Reset();
        sm().cadenceSource.Reset();
        sm().hrSource.Reset();
        // These two flags outlive a tick, so a case that met a missing cadence would otherwise
        // change what the next one sends.
        sm().powerCadenceIsInvalid = false;
        sm().trainerCadenceIsInvalid = false;
        meter.row->simulatedPower = false;
        c.setup();
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& tick = c.ticks[i];
            // Datagrams may already be waiting, such as pings or those of an earlier tick, so only
            // what is queued after this point is compared.
            const std::size_t before = udp().PendingDatagrams().size();
            const int nocadence = NoCadenceFrames();
            udp().SendSensorsData();
            const auto pending = udp().PendingDatagrams();
            EXPECT_EQ(SensorPackets({pending.begin() + long(before), pending.end()}, kShortId),
                      tick.packets);
            EXPECT_EQ(NoCadenceFrames() - nocadence, tick.nocadence);
            if (tick.then) tick.then();
        }
        // Frames let the queued datagrams go out before the next case begins.
        h.StepFrames(4);
    }
}

}  // namespace
}  // namespace nolvi::testing
