/*
 * Plays the app's side of the plug-in against the virtual radio and checks the messages that come
 * back. The Radio fixture gathers them in `got`; its call() empties that list, makes one call and
 * then advances the radio's own clock, because answers are delivered by Advance and not inside
 * Call. The usual path is to add a peripheral, start, connect, subscribe and decode what a stretch
 * of simulated time brings. Bike extends this with a connected trainer and its control point. The
 * last test runs the radio in real time instead.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <algorithm>

#include <cstdint>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "RadioMessages.h"
#include "sim/Simulator.h"
#include "sim/VirtualRadio.h"

namespace nolvi::sim {
namespace {

using Kind = PeripheralConfig::Kind;
using namespace testing;

// A scan filter: service UUIDs joined by "|", in upper case. The radio's own messages write them
// in lower case.
constexpr char kAllServices[] =
    "347B0001-7635-408B-8918-8FF3949CE592|6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E|"
    "E9410200-B434-446B-B5CC-36592FC4C724|00001826-0000-1000-8000-00805F9B34FB|"
    "00001818-0000-1000-8000-00805F9B34FB|E9410100-B434-446B-B5CC-36592FC4C724|"
    "0000180D-0000-1000-8000-00805F9B34FB|00001816-0000-1000-8000-00805F9B34FB";
constexpr char kHrAddr[] = "AA:BB:CC:00:00:01";
constexpr char kPowerAddr[] = "AA:BB:CC:00:00:02";
constexpr char kCadAddr[] = "AA:BB:CC:00:00:03";

// The app's side of the plug-in: every message, in order.
class Radio : public ::testing::Test {
protected:
    Radio() {
        radio.SetReceiver([this](const std::string& m) { got.push_back(m); });
    }

    // Adding an address a second time puts the new configuration in its place. Tests use this to
    // go through variants of one sensor, and they connect again after each.
    void add(PeripheralConfig c) { radio.AddPeripheral(std::move(c)); }
    static PeripheralConfig config(Kind kind, const std::string& address, const std::string& name) {
        PeripheralConfig c;
        c.kind = kind;
        c.address = address;
        c.name = name;
        return c;
    }
    // Calls a method and returns what it brought within `seconds`.
    std::vector<std::string> call(const std::string& method, const std::vector<std::string>& args,
                                  double seconds = 0.1) {
        // Emptied first, so the result holds only what this call and the time after it brought.
        // `got` keeps the same messages until the next clear, and connect() and some tests read
        // them there.
        got.clear();
        radio.Call(method, args);
        radio.Advance(seconds);
        return got;
    }
    void start() {
        ASSERT_EQ(call("androidBluetoothInitialize", {"true", "false"}),
                  std::vector<std::string>{"Initialized"});
    }
    void connect(const std::string& address) {
        ASSERT_FALSE(call("androidBluetoothConnectToPeripheral", {address}).empty());
        ASSERT_EQ(got.front(), "ConnectedPeripheral~" + address);
    }
    // Subscribes and returns the decoded values of `seconds` of notifications.
    std::vector<Bytes> values(const std::string& address, const std::string& service,
                              const std::string& characteristic, double seconds) {
        // call() already lets 0.1 s pass, which brings the confirmation and perhaps a first value.
        // Clearing `got` afterwards makes the count cover exactly `seconds`: four a second gives 4
        // values for 1 s.
        call("androidSubscribeCharacteristic", {address, service, characteristic});
        got.clear();
        radio.Advance(seconds);
        std::vector<Bytes> out;
        for (const auto& m : got) {
            const auto p = split(m);
            // A value message has four parts: its name, the address, the characteristic and the
            // base64 data. Confirmations and errors are passed over.
            if (p.size() == 4 && p[0] == "DidUpdateValueForCharacteristic")
                out.push_back(unbase64(p[3]));
        }
        return out;
    }

    // Declared before the radio, which is built with it, so the log exists first and is destroyed
    // last.
    TrafficLog log;
    VirtualRadio radio{log};
    std::vector<std::string> got;
};

TEST(RadioTest, LogsEveryPlugInCallAndPassesMessagesToTheReceiver) {
    Simulator simulator;
    auto radio = simulator.radio();
    EXPECT_EQ(radio->Call("scan", {"180D", "1818"}), "");
    const auto calls = simulator.log().entries("ble");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].kind, "scan");
    // One form entry for each argument of the call, in order, so the second service is at index 1.
    ASSERT_EQ(calls[0].form.size(), 2);
    EXPECT_EQ(calls[0].form[1].second, "1818");

    std::string got;
    radio->SetReceiver([&](const std::string& m) { got = m; });
    // Send reaches the receiver at once, with no Advance in between, unlike the answers to a
    // plug-in call.
    radio->Send("DiscoveredPeripheral~AA:BB~HRM");
    EXPECT_EQ(got, "DiscoveredPeripheral~AA:BB~HRM");
}

TEST_F(Radio, ScanReportsEachDeviceOncePerAdvertisedServiceWithItsTag) {
    // Given in lower case here; the messages carry it in upper case.
    add(config(Kind::HeartRate, "aa:bb:cc:00:00:01", "Strap"));
    auto power = config(Kind::Power, kPowerAddr, "Bike");
    // Two advertised services make two reports of one device, in this order: ftms first, then
    // power. Three devices therefore give four messages.
    power.advertised = {"1826", "1818"};
    add(power);
    add(config(Kind::SpeedCadence, kCadAddr, "Cad"));

    // Before the plug-in is initialised a scan is an error, not silence.
    auto before =
        call("androidBluetoothScanForPeripheralsWithServices", {kAllServices, "false", "255"});
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(split(before[0])[0], "Error");

    start();
    const auto hits =
        call("androidBluetoothScanForPeripheralsWithServices", {kAllServices, "false", "255"});
    EXPECT_EQ(hits, (std::vector<std::string>{
                        "DiscoveredPeripheral~AA:BB:CC:00:00:01~Strap~hr",
                        "DiscoveredPeripheral~AA:BB:CC:00:00:02~Bike~ftms",
                        "DiscoveredPeripheral~AA:BB:CC:00:00:02~Bike~power",
                        "DiscoveredPeripheral~AA:BB:CC:00:00:03~Cad~cadence",
                    }));
    // The filter decides which services are heard, whatever the UUID's form.
    EXPECT_EQ(call("androidBluetoothScanForPeripheralsWithServices", {"180d", "false", "255"}),
              std::vector<std::string>{"DiscoveredPeripheral~AA:BB:CC:00:00:01~Strap~hr"});
    // The long form carries rssi and the advertisement before the tag.
    const auto longHits =
        call("androidBluetoothScanForPeripheralsWithServices", {"1816", "true", "255"});
    ASSERT_EQ(longHits.size(), 1);
    const auto p = split(longHits[0]);
    // The six parts are the message name, the address, the device name, the rssi, the
    // advertisement and the tag.
    ASSERT_EQ(p.size(), 6);
    EXPECT_EQ(p[5], "cadence");
    const Bytes ad = unbase64(p[4]);
    // The first byte is the length of the three that follow, the second is the entry's type, and
    // the id travels low byte first, so 1816 is 0x16, 0x18. It is searched for because other
    // entries may stand around it.
    const Bytes serviceList{0x03, 0x03, 0x16, 0x18};  // complete list of 16-bit ids: 1816
    EXPECT_NE(std::search(ad.begin(), ad.end(), serviceList.begin(), serviceList.end()), ad.end());
}

TEST_F(Radio, NamesNeverCarryTheSeparator) {
    // A separator left in a name would shift the fields after it: "A~B" would split the long form
    // into seven parts and not six. The third name adds a line break, which must not get through
    // either. The empty filter lets every device be heard.
    const std::vector<std::string> names{"A~B", "~~", "HR~\n~1", "~"};
    for (std::size_t i = 0; i < names.size(); ++i)
        add(config(Kind::HeartRate, "AA:00:00:00:00:0" + std::to_string(i), names[i]));
    start();
    const auto hits = call("androidBluetoothScanForPeripheralsWithServices", {"", "true", "255"});
    ASSERT_EQ(hits.size(), names.size());
    for (const auto& h : hits) {
        const auto p = split(h);
        ASSERT_EQ(p.size(), 6) << h;
        EXPECT_EQ(p[5], "hr") << h;
        EXPECT_EQ(p[2].find('\n'), std::string::npos) << h;
    }
}

TEST_F(Radio, ConnectGivesTheLinkThenServicesAndCharacteristics) {
    auto power = config(Kind::Power, kPowerAddr, "Bike");
    power.advertised = {"1826", "1818"};
    add(power);
    start();
    // Nothing reaches the app inside the call itself.
    got.clear();
    // The lower-case address finds the device that was added in upper case.
    radio.Call("androidBluetoothConnectToPeripheral", {"aa:bb:cc:00:00:02"});
    EXPECT_TRUE(got.empty());
    radio.Advance(0.1);
    const std::string cps = "00001818-0000-1000-8000-00805f9b34fb";
    auto ch = [&](const std::string& id) {
        return "DiscoveredCharacteristic~AA:BB:CC:00:00:02~" + cps + "~0000" + id +
               "-0000-1000-8000-00805f9b34fb";
    };
    // The order matters as much as the content: the link first, then each service followed by its
    // own characteristics before the next service. 1818 comes before 1826 although the
    // advertisement lists them the other way round.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "ConnectedPeripheral~AA:BB:CC:00:00:02",
                       "DiscoveredService~AA:BB:CC:00:00:02~" + cps,
                       ch("2a63"),
                       ch("2a65"),
                       ch("2a5d"),
                       ch("2a66"),
                       "DiscoveredService~AA:BB:CC:00:00:02~00001826-0000-1000-8000-00805f9b34fb",
                   }));
    EXPECT_EQ(call("androidBluetoothDisconnectPeripheral", {kPowerAddr}),
              std::vector<std::string>{"DisconnectedPeripheral~AA:BB:CC:00:00:02"});
}

// Heart rate: 8- and 16-bit values, four a second, confirmed in the lower-case 128-bit form.
TEST_F(Radio, HeartRateNotifiesFourTimesASecondInBothWidths) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        auto hr = config(Kind::HeartRate, kHrAddr, "Strap");
        hr.hr16Bit = wide;
        add(hr);
        // Initialised in the first round only. The second round replaces the strap and connects
        // again on the same running radio.
        if (!wide) start();
        connect(kHrAddr);
        // Only 0.05 s pass, and the confirmation has to be the first message of them, ahead of any
        // value.
        const auto confirm = call("androidSubscribeCharacteristic",
                                  {kHrAddr, "0000180D-0000-1000-8000-00805F9B34FB",
                                   "00002A37-0000-1000-8000-00805F9B34FB"},
                                  0.05);
        ASSERT_FALSE(confirm.empty());
        EXPECT_EQ(confirm[0],
                  "DidUpdateNotificationStateForCharacteristic~AA:BB:CC:00:00:01~"
                  "00002a37-0000-1000-8000-00805f9b34fb");
        const auto v = values(kHrAddr, "180D", "2A37", 10);
        // Ten seconds at four a second, with one to spare for where the window falls between two
        // notifications.
        EXPECT_NEAR(v.size(), 40, 1);
        // Warming up on the flat: from about 90 towards 115, never beyond.
        for (const auto& b : v) {
            // A flags byte, then the rate in one byte or two; bit 0 of the flags says which.
            ASSERT_EQ(b.size(), wide ? 3u : 2u);
            EXPECT_EQ(b[0] & 0x01, wide ? 1 : 0);
            const unsigned bpm = le(b, 1, wide ? 2 : 1);
            EXPECT_GE(bpm, 89u);
            EXPECT_LE(bpm, 118u);
        }
        EXPECT_GT(le(v.back(), 1, wide ? 2 : 1), le(v.front(), 1, wide ? 2 : 1));
    }
    // A characteristic the strap lacks stays unconfirmed; it is no adapter error.
    call("androidSubscribeCharacteristic",
         {kHrAddr, "1814", "00002A53-0000-1000-8000-00805F9B34FB"}, 1);
    // The earlier subscription is still running, so its values may arrive here. Any other message,
    // a confirmation or an error included, fails the check.
    EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](const std::string& m) {
        return !m.starts_with("DidUpdateValueForCharacteristic~AA:BB:CC:00:00:01~00002a37");
    }));
}

// Crank cadence from two samples, in revolutions per minute; 16-bit wraps taken modulo.
double crankRpm(unsigned r0, unsigned t0, unsigned r1, unsigned t1) {
    // The mask keeps a difference right across a wrap: from 65535 to 1 is 2 revolutions. Times are
    // in 1/1024 s, so 1 revolution in 768 ticks is 60 * 1024 / 768 = 80 rpm.
    const unsigned dr = (r1 - r0) & 0xFFFF, dt = (t1 - t0) & 0xFFFF;
    // Equal times would divide by zero; -1 lies outside every range the tests accept.
    return dt == 0 ? -1 : dr * 60.0 * 1024 / dt;
}

TEST_F(Radio, PowerMeasurementFollowsEveryFlagCombination) {
    struct Case {
        std::uint8_t flags;
        std::uint32_t feature;  // the 2A65 read
    };
    // The feature bits follow from the flags: 0x01 gives 0x1, 0x04 gives 0x2, 0x10 gives 0x4 and
    // 0x20 gives 0x8. For 0x31 that is 0x1 + 0x4 + 0x8 = 0xD.
    const Case cases[] = {{0x00, 0x0}, {0x20, 0x8}, {0x25, 0xB}, {0x31, 0xD}, {0x35, 0xF}};
    start();
    for (const auto& c : cases) {
        // Widened to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int{c.flags});
        auto pm = config(Kind::Power, kPowerAddr, "PM");
        pm.powerFlags = c.flags;
        add(pm);
        connect(kPowerAddr);
        const auto feature = call("androidReadCharacteristic", {kPowerAddr, "1818", "2a65"});
        ASSERT_EQ(feature.size(), 1);
        const auto fp = split(feature[0]);
        ASSERT_EQ(fp.size(), 4);
        EXPECT_EQ(fp[1], kPowerAddr);
        EXPECT_EQ(le(unbase64(fp[3]), 0, 4), c.feature);

        const auto v = values(kPowerAddr, "1818", "2A63", 30);
        ASSERT_NEAR(v.size(), 120, 1);
        int rpmSamples = 0, wheelSamples = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Bytes& b = v[i];
            // Flags and power take the first 4 bytes, and each optional field moves those after
            // it. With 0x35 one byte and two bytes follow, so the wheel data is at 7, the crank
            // data at 13, and the whole value is 17 bytes long.
            std::size_t at = 4 + ((c.flags & 0x01) ? 1 : 0) + ((c.flags & 0x04) ? 2 : 0);
            const std::size_t wheelAt = at;
            if (c.flags & 0x10) at += 6;
            const std::size_t crankAt = at;
            if (c.flags & 0x20) at += 4;
            ASSERT_EQ(b.size(), at);
            EXPECT_EQ(le(b, 0, 2), c.flags);
            const auto watts = static_cast<std::int16_t>(le(b, 2, 2));
            EXPECT_GE(watts, 140);
            EXPECT_LE(watts, 220);
            if (c.flags & 0x01) {
                EXPECT_EQ(b[4], 100);  // 50 %
            }
            // The checks below compare a value with the one before it, which the first does not
            // have.
            if (i == 0) continue;
            const Bytes& a = v[i - 1];
            // Notifications come faster than the crank turns, so neighbouring values often carry
            // the same event time. Only a pair with a new time holds a revolution to measure.
            if ((c.flags & 0x20) && le(a, crankAt + 2, 2) != le(b, crankAt + 2, 2)) {
                const double rpm = crankRpm(le(a, crankAt, 2), le(a, crankAt + 2, 2),
                                            le(b, crankAt, 2), le(b, crankAt + 2, 2));
                EXPECT_GT(rpm, 70);
                EXPECT_LT(rpm, 100);
                ++rpmSamples;
            }
            if ((c.flags & 0x10) && le(a, wheelAt + 4, 2) != le(b, wheelAt + 4, 2)) {
                // 1/2048 s in this profile.
                const double revs = le(b, wheelAt, 4) - le(a, wheelAt, 4);
                // The masked difference stays right when the 16-bit time wraps, which at 1/2048 s
                // happens every 32 s.
                const double secs =
                    ((le(b, wheelAt + 4, 2) - le(a, wheelAt + 4, 2)) & 0xFFFF) / 2048.0;
                EXPECT_NEAR(revs * 2.105 / secs, 8.5, 1.0);
                ++wheelSamples;
            }
        }
        // At more than 70 rpm, 30 s bring at least some 35 crank turns, so over 20 samples must
        // appear when the flag is set. Without the flag the count stays 0. This also keeps the
        // checks in the loop from passing because they never ran.
        EXPECT_EQ(rpmSamples > 20, (c.flags & 0x20) != 0);
        EXPECT_EQ(wheelSamples > 20, (c.flags & 0x10) != 0);
    }
    // A configured feature value is read back as it is (the distributed-system bits here).
    auto pm = config(Kind::Power, kPowerAddr, "PM");
    // A value set here takes the place of the one otherwise derived from the flags.
    pm.powerFeature = 3u << 20;
    add(pm);
    connect(kPowerAddr);
    const auto feature = call("androidReadCharacteristic", {kPowerAddr, "1818", "2A65"});
    ASSERT_EQ(feature.size(), 1);
    EXPECT_EQ(le(unbase64(split(feature[0])[3]), 0, 4), 3u << 20);
}

TEST_F(Radio, SpeedCadenceCountersRunAndWrapLikeASensor) {
    auto cad = config(Kind::SpeedCadence, kCadAddr, "Cad");
    // 36 revolutions are left before the 16-bit count starts again at 0, which takes about half a
    // minute at the cadence expected below.
    cad.crankStart = 65500;  // wraps within a minute
    add(cad);
    start();
    connect(kCadAddr);
    const auto v = values(kCadAddr, "1816", "2a5b", 70);  // the event times wrap after 64 s
    ASSERT_NEAR(v.size(), 280, 1);
    bool wrapped = false;
    for (std::size_t i = 1; i < v.size(); ++i) {
        const Bytes &a = v[i - 1], &b = v[i];
        // One flags byte, wheel revolutions in 4 bytes at 1 and their time at 5, then crank
        // revolutions at 7 and their time at 9.
        ASSERT_EQ(b.size(), 11u);
        ASSERT_EQ(b[0], 0x03);
        // A count lower than the one before it can only be the wrap. The cadence check below still
        // holds for that pair, because crankRpm takes differences modulo 65536.
        if (le(b, 7, 2) < le(a, 7, 2)) wrapped = true;
        if (le(a, 9, 2) != le(b, 9, 2)) {
            const double rpm = crankRpm(le(a, 7, 2), le(a, 9, 2), le(b, 7, 2), le(b, 9, 2));
            EXPECT_GT(rpm, 70);
            EXPECT_LT(rpm, 100);
        }
        EXPECT_GE(le(b, 1, 4), le(a, 1, 4));
    }
    EXPECT_TRUE(wrapped);
    // Crank data only: the wheel fields are left out.
    cad.cscFlags = 0x02;
    add(cad);
    connect(kCadAddr);
    for (const auto& b : values(kCadAddr, "1816", "2a5b", 1)) {
        // The flags and the two 16-bit crank fields, which now begin at offset 1.
        ASSERT_EQ(b.size(), 5u);
        EXPECT_EQ(b[0], 0x02);
    }
}

TEST_F(Radio, WritesAreAnsweredOncePerSuccessAndRefusedOtherwise) {
    add(config(Kind::Power, kPowerAddr, "PM"));
    start();
    // Not connected yet.
    auto early =
        call("androidWriteCharacteristic", {kPowerAddr, "1818", "2A66", "AQ==", "1", "true"});
    ASSERT_EQ(early.size(), 1);
    EXPECT_EQ(split(early[0])[0], "Error");

    connect(kPowerAddr);
    const std::string ok = "DidWriteCharacteristic~00002a66-0000-1000-8000-00805f9b34fb";
    EXPECT_EQ(call("androidWriteCharacteristic", {kPowerAddr, "1818", "2A66", "AQ==", "1", "true"}),
              std::vector<std::string>{ok});
    got.clear();
    // Two writes with no time between them: each gets its own answer, and the one with "false" as
    // its last argument is answered as well.
    radio.Call("androidWriteCharacteristic", {kPowerAddr, "1818", "2A66", "AQI=", "2", "false"});
    radio.Call("androidWriteCharacteristic", {kPowerAddr, "1818", "2A66", "AQ==", "1", "true"});
    radio.Advance(0.1);
    EXPECT_EQ(got, (std::vector<std::string>{ok, ok}));

    const std::vector<std::vector<std::string>> refused{
        {kPowerAddr, "1818", "2A63", "AQ==", "1", "true"},  // notify only
        {kPowerAddr, "1818", "2A66", "not base64", "1", "true"},
        {kPowerAddr, "1818", "2A66", "AQ==", "5", "true"},  // longer than the data
        {kPowerAddr, "1818", "2A66", "AQ=="},               // too few arguments
    };
    for (const auto& args : refused) {
        const auto m = call("androidWriteCharacteristic", args);
        ASSERT_EQ(m.size(), 1) << args[2];
        const auto p = split(m[0]);
        // A refusal is a single message of two parts, "Error" and its text.
        EXPECT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0], "Error");
    }
}

TEST_F(Radio, DroppedLinksComeBeforeTheConnection) {
    add(config(Kind::HeartRate, kHrAddr, "Strap"));
    // SetFaults answers false for an address the radio does not have. The count of 2 makes the
    // next two attempts fail with nothing but a disconnect, and the third goes through.
    ASSERT_TRUE(radio.SetFaults(kHrAddr, {.dropConnects = 2}));
    EXPECT_FALSE(radio.SetFaults("00:00:00:00:00:00", {}));
    start();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(call("androidBluetoothConnectToPeripheral", {kHrAddr}),
                  std::vector<std::string>{"DisconnectedPeripheral~AA:BB:CC:00:00:01"});
    // A dropped link carries no subscription.
    const auto refused = call("androidSubscribeCharacteristic", {kHrAddr, "180D", "2A37"});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(split(refused[0])[0], "Error");
    connect(kHrAddr);
}

TEST_F(Radio, AWithheldConfirmLeavesTheSubscriptionSilent) {
    add(config(Kind::HeartRate, kHrAddr, "Strap"));
    radio.SetFaults(kHrAddr, {.withholdConfirm = true});
    start();
    connect(kHrAddr);
    // Five seconds bring neither a confirmation nor a value, nor an error.
    EXPECT_TRUE(call("androidSubscribeCharacteristic", {kHrAddr, "180D", "2A37"}, 5).empty());
    // Empty faults restore normal behaviour. values() then subscribes anew, and the four values of
    // that second arrive.
    radio.SetFaults(kHrAddr, {});
    EXPECT_EQ(values(kHrAddr, "180D", "2A37", 1).size(), 4u);
}

TEST_F(Radio, ASilentSensorStaysConnectedAndStopsNotifying) {
    add(config(Kind::HeartRate, kHrAddr, "Strap"));
    start();
    connect(kHrAddr);
    EXPECT_EQ(values(kHrAddr, "180D", "2A37", 1).size(), 4u);
    // The fault is set while the subscription runs. Once it is lifted, the values come back
    // without subscribing again, so neither the link nor the subscription was lost.
    radio.SetFaults(kHrAddr, {.silent = true});
    got.clear();
    radio.Advance(12);
    EXPECT_TRUE(got.empty());
    radio.SetFaults(kHrAddr, {});
    radio.Advance(1);
    EXPECT_EQ(got.size(), 4u);
    // A disconnect ends the notifications for good.
    EXPECT_EQ(call("androidBluetoothDisconnectPeripheral", {kHrAddr}, 2),
              std::vector<std::string>{"DisconnectedPeripheral~AA:BB:CC:00:00:01"});
}

// An indoor bike on the fitness machine service: control, ERG and the grade.
class Bike : public Radio {
protected:
    static constexpr char kBikeAddr[] = "AA:BB:CC:00:00:04";
    void SetUp() override {
        add(config(Kind::IndoorBike, kBikeAddr, "Bike"));
        start();
        connect(kBikeAddr);
        // The one message is the confirmation. control() needs this subscription, since the
        // trainer's answers arrive as values of this same characteristic.
        ASSERT_EQ(call("androidSubscribeCharacteristic", {kBikeAddr, "1826", "2AD9"}).size(), 1u);
    }
    // Writes the control point and returns the indication that answers it.
    Bytes control(const Bytes& bytes) {
        const QByteArray raw(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
        const auto m = call("androidWriteCharacteristic",
                            {kBikeAddr, "1826", "2AD9", raw.toBase64().toStdString(),
                             std::to_string(bytes.size()), "true"});
        // Passes over the write's own acknowledgement to the first value message. An empty result
        // means that no indication came within the 0.1 s of call().
        for (const auto& message : m) {
            const auto p = split(message);
            if (p[0] == "DidUpdateValueForCharacteristic") return unbase64(p[3]);
        }
        return {};
    }
    // The power of the last indoor bike data after `seconds` of riding.
    int powerAfter(double seconds) {
        // values() subscribes again each time, which takes 0.1 s of its own, so the bike has been
        // ridden slightly longer than `seconds`. The power is the signed 16-bit field at offset 6.
        const auto v = values(kBikeAddr, "1826", "2AD2", seconds);
        EXPECT_FALSE(v.empty());
        return v.empty() ? 0 : static_cast<std::int16_t>(le(v.back(), 6, 2));
    }
};

TEST_F(Bike, ControlIsGrantedFirstAndEachCommandAnswered) {
    const auto feature = call("androidReadCharacteristic", {kBikeAddr, "1826", "2ACC"});
    ASSERT_EQ(feature.size(), 1u);
    // Two 32-bit fields: the machine's features, and from offset 4 the targets it can be given,
    // which are checked here.
    const Bytes f = unbase64(split(feature[0])[3]);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_NE(le(f, 4, 4) & (1u << 3), 0u);   // power target
    EXPECT_NE(le(f, 4, 4) & (1u << 13), 0u);  // simulation

    // An answer is 0x80, the command it belongs to and a result: 1 for success, 2 not supported, 3
    // invalid parameter, 5 not permitted. The target is low byte first, so 0xFA, 0x00 asks for 250
    // W. Nothing but 0x00 is granted before control has been asked for.
    EXPECT_EQ(control({0x05, 0xFA, 0x00}), (Bytes{0x80, 0x05, 0x05}));  // not permitted yet
    EXPECT_EQ(control({0x07}), (Bytes{0x80, 0x07, 0x05}));
    EXPECT_EQ(control({0x00}), (Bytes{0x80, 0x00, 0x01}));
    EXPECT_EQ(control({0x07}), (Bytes{0x80, 0x07, 0x01}));
    EXPECT_EQ(control({0x30}), (Bytes{0x80, 0x30, 0x02}));        // not supported
    EXPECT_EQ(control({0x05, 0xFA}), (Bytes{0x80, 0x05, 0x03}));  // invalid parameter
    // Too short: the grade is there, but the two bytes that complete this command are missing. The
    // whole command has seven bytes, as TheGradeRaisesThePower sends it.
    EXPECT_EQ(control({0x11, 0, 0, 0xF4, 0x01}), (Bytes{0x80, 0x11, 0x03}));
    EXPECT_EQ(control({0x05, 0xFA, 0x00}), (Bytes{0x80, 0x05, 0x01}));

    // The data: speed, cadence near 85 and power.
    const auto v = values(kBikeAddr, "1826", "2AD2", 1);
    ASSERT_EQ(v.size(), 4u);
    // Four 16-bit fields: flags, speed, cadence in half revolutions per minute, and power.
    ASSERT_EQ(v[0].size(), 8u);
    EXPECT_EQ(le(v[0], 0, 2), 0x0044u);
    EXPECT_NEAR(le(v[0], 4, 2) / 2.0, 85, 5);

    // A new link is a new session: control has to be asked for again.
    call("androidBluetoothDisconnectPeripheral", {kBikeAddr});
    connect(kBikeAddr);
    // The subscription ended with the old link too; without a new one the refusal below would not
    // be heard.
    call("androidSubscribeCharacteristic", {kBikeAddr, "1826", "2AD9"});
    EXPECT_EQ(control({0x05, 0xFA, 0x00}), (Bytes{0x80, 0x05, 0x05}));
}

TEST_F(Bike, ThePowerRampsToTheErgTarget) {
    ASSERT_EQ(control({0x00}), (Bytes{0x80, 0x00, 0x01}));
    // With control granted but no target set, the bike reports the rider's own effort, which is
    // the starting point of the ramp.
    const int free = powerAfter(1);
    EXPECT_NEAR(free, 180, 40);
    control({0x05, 0x2C, 0x01});  // 300 W
    // Short enough to catch the power on its way: the first value must lie below the target, while
    // two seconds later it has to be exactly there.
    const auto ramp = values(kBikeAddr, "1826", "2AD2", 0.3);
    ASSERT_FALSE(ramp.empty());
    const int first = static_cast<std::int16_t>(le(ramp.front(), 6, 2));
    EXPECT_GT(first, free - 10);
    EXPECT_LT(first, 300);  // a ramp, not a jump
    EXPECT_EQ(powerAfter(2), 300);
    control({0x05, 0x64, 0x00});  // 100 W
    EXPECT_EQ(powerAfter(2), 100);
}

TEST_F(Bike, TheGradeRaisesThePower) {
    ASSERT_EQ(control({0x00}), (Bytes{0x80, 0x00, 0x01}));
    auto atGrade = [&](int hundredths) {
        // A negative grade is sent in two's complement, low byte first: -200 becomes 0xFF38 and
        // goes out as 0x38, 0xFF. A grade of 500 is 0x01F4 and goes out as 0xF4, 0x01.
        const auto g = static_cast<std::uint16_t>(static_cast<std::int16_t>(hundredths));
        EXPECT_EQ(control({0x11, 0, 0, static_cast<std::uint8_t>(g & 0xFF),
                           static_cast<std::uint8_t>(g >> 8), 40, 51}),
                  (Bytes{0x80, 0x11, 0x01}));
        return powerAfter(4);
    };
    // Four seconds into each grade: the person works harder on the climb and eases off after.
    const int flat = atGrade(0);
    const int climb = atGrade(500);
    const int descent = atGrade(-200);
    EXPECT_NEAR(flat, 150, 10);
    EXPECT_GT(climb, flat + 60);
    EXPECT_LE(climb, 300);
    // Measured against the climb just before it, so the three grades have to be ridden in this
    // order.
    EXPECT_LT(descent, climb - 60);
    EXPECT_GE(descent, 100);
}

TEST_F(Bike, ARefusingTrainerNeverGrantsControl) {
    // Set after the fixture has connected and subscribed: only the answers on the control point
    // change, and the bike data still flows.
    ASSERT_TRUE(radio.SetFaults(kBikeAddr, {.refuseControl = true}));
    EXPECT_EQ(control({0x00}), (Bytes{0x80, 0x00, 0x05}));
    EXPECT_EQ(control({0x05, 0x2C, 0x01}), (Bytes{0x80, 0x05, 0x05}));
    // The refused command asked for 300 W. Had it taken effect, the power would lie outside this
    // range, which ends at 220.
    EXPECT_NEAR(powerAfter(3), 180, 40);  // the rider's own effort
}

// The demo's four sensors measure one person, whom the trainer's commands drive: on the loop's
// 11.7 % ramp the trainer, the power meter and the cadence sensor agree on a hard but human
// effort at a lower cadence, and the strap's heart rate climbs towards it over minutes.
TEST_F(Radio, TheDemoSensorsMeasureOnePersonDrivenByTheTrainer) {
    for (auto& c : VirtualRadio::DemoPeripherals()) add(c);
    const auto demo = VirtualRadio::DemoPeripherals();
    // The roles are taken by position, so the order of DemoPeripherals() matters here: strap,
    // power meter, cadence sensor, trainer.
    const std::string hr = demo[0].address, meter = demo[1].address, cad = demo[2].address,
                      bike = demo[3].address;
    start();
    for (const auto& a : {hr, meter, cad, bike}) connect(a);
    call("androidSubscribeCharacteristic", {hr, "180D", "2A37"});
    call("androidSubscribeCharacteristic", {meter, "1818", "2A63"});
    call("androidSubscribeCharacteristic", {cad, "1816", "2A5B"});
    call("androidSubscribeCharacteristic", {bike, "1826", "2AD2"});
    call("androidSubscribeCharacteristic", {bike, "1826", "2AD9"});
    const auto control = [&](const Bytes& bytes) {
        call("androidWriteCharacteristic",
             {bike, "1826", "2AD9", base64(bytes), std::to_string(bytes.size()), "true"});
    };
    control({0x00});
    // The grade is in hundredths of a percent, low byte first: 0x0492 is 1170.
    control({0x11, 0, 0, 0x92, 0x04, 40, 51});  // 11.70 %

    struct Seen {
        // -1 marks a sensor not heard during that second. The range checks below then fail, so
        // silence does not pass as a reading.
        int bikeWatts = -1, meterWatts = -1, heartRate = -1;
        double bikeRpm = -1, kmh = -1;
        unsigned crankRevs = 0;
    };
    // Rides a second and returns the last value of each sensor.
    const auto second = [&] {
        got.clear();
        radio.Advance(1);
        Seen s;
        for (const auto& m : got) {
            const auto p = split(m);
            if (p.size() != 4 || p[0] != "DidUpdateValueForCharacteristic") continue;
            const Bytes b = unbase64(p[3]);
            // The trainer also sends its control point answers, which are shorter. The length
            // keeps them from being read as bike data.
            if (p[1] == bike && b.size() == 8) {
                s.kmh = le(b, 2, 2) / 100.0;
                s.bikeRpm = le(b, 4, 2) / 2.0;
                s.bikeWatts = static_cast<std::int16_t>(le(b, 6, 2));
            } else if (p[1] == meter) {
                s.meterWatts = static_cast<std::int16_t>(le(b, 2, 2));
            } else if (p[1] == cad) {
                // Read at offset 1, where the crank count stands when the wheel fields are left
                // out.
                s.crankRevs = le(b, 1, 2);
            } else if (p[1] == hr) {
                s.heartRate = b[1];
            }
        }
        return s;
    };
    std::vector<Seen> ride;
    // Four minutes of simulated time, one entry for each second. Nothing here waits for the real
    // clock.
    for (int i = 0; i < 240; ++i) ride.push_back(second());
    for (const Seen& s : ride) {
        EXPECT_GE(s.bikeWatts, 100);
        EXPECT_LE(s.bikeWatts, 400);
        EXPECT_NEAR(s.meterWatts, s.bikeWatts, 1);
        EXPECT_GE(s.bikeRpm, 70);
        EXPECT_LE(s.bikeRpm, 95);
    }
    const Seen& climbing = ride.back();
    EXPECT_NEAR(climbing.bikeWatts, 300, 20);
    EXPECT_LT(climbing.bikeRpm, 80);
    // The cadence sensor's crank turns at the trainer's cadence.
    const double rpm = ((ride[239].crankRevs - ride[179].crankRevs) & 0xFFFF) / 1.0;
    EXPECT_NEAR(rpm, climbing.bikeRpm, 3);
    // Slow on the ramp: what 300 W buys on 11.7 %.
    EXPECT_GT(climbing.kmh, 8);
    EXPECT_LT(climbing.kmh, 13);
    // The heart rate lags the effort: hardly up after 5 s, near the effort's after 4 min.
    EXPECT_LT(ride[4].heartRate, ride[0].heartRate + 15);
    EXPECT_GT(climbing.heartRate, ride[0].heartRate + 50);
    EXPECT_GE(climbing.heartRate, 160);
    EXPECT_LE(climbing.heartRate, 180);

    // A target power: the trainer holds it, and every sensor measures it.
    control({0x05, 0xC8, 0x00});  // 200 W
    // This second is left out because the power is still moving to the target; the next one must
    // show exactly 200 W.
    second();
    const Seen erg = second();
    EXPECT_EQ(erg.bikeWatts, 200);
    EXPECT_EQ(erg.meterWatts, 200);
    // Back to the road's grade, the same ramp as before: the person climbs again.
    control({0x11, 0, 0, 0x92, 0x04, 40, 51});
    // With the second taken by the check below, the person has half a minute to settle into the
    // new effort.
    for (int i = 0; i < 29; ++i) second();
    EXPECT_NEAR(second().bikeWatts, 300, 20);
    // And on a flat road they ride their own easy effort.
    control({0x11, 0, 0, 0, 0, 40, 51});
    for (int i = 0; i < 29; ++i) second();
    EXPECT_NEAR(second().bikeWatts, 150, 10);
}

TEST(RadioDemo, TheSimulatorsRadioHasTheDemoSensorsAndRunsInRealTime) {
    Simulator simulator;
    auto radio = simulator.radio();
    std::vector<std::string> got;
    radio->SetReceiver([&](const std::string& m) { got.push_back(m); });
    // Advances the radio with the real clock, so this test turns the event loop and waits instead
    // of calling Advance. It is declared after `got`, which the receiver writes to, and so is
    // destroyed before it.
    RealTimeRadio clock(radio);
    clock.start(20);
    radio->Call("androidBluetoothInitialize", {"true", "false"});
    radio->Call("androidBluetoothScanForPeripheralsWithServices", {kAllServices, "false", "255"});
    // Five messages are the confirmation of the start and one report for each of the four sensors.
    // The comparison below also fails if more than these have come.
    ASSERT_TRUE(test::pumpUntil([&] { return got.size() >= 5; }, 3000));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Initialized",
                       "DiscoveredPeripheral~C0:FF:EE:00:0D:01~NOLVI HR 01~hr",
                       "DiscoveredPeripheral~C0:FF:EE:00:18:01~NOLVI POWER 01~power",
                       "DiscoveredPeripheral~C0:FF:EE:00:16:01~NOLVI CADENCE 01~cadence",
                       "DiscoveredPeripheral~C0:FF:EE:00:26:01~NOLVI TRAINER 01~ftms",
                   }));
    radio->Call("androidBluetoothConnectToPeripheral", {"C0:FF:EE:00:0D:01"});
    // Called right after the connect, without waiting for its messages; the values still have to
    // arrive. `got` already holds the five messages from above, so back() has something to read
    // from the first check on.
    radio->Call("androidSubscribeCharacteristic", {"C0:FF:EE:00:0D:01", "180D", "2A37"});
    EXPECT_TRUE(test::pumpUntil(
        [&] { return got.back().starts_with("DidUpdateValueForCharacteristic~C0:FF:EE:00:0D:01"); },
        3000));
}

}  // namespace
}  // namespace nolvi::sim
