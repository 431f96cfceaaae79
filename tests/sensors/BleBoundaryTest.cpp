/*
 * Checks the path between the app and the Bluetooth plug-in in both directions. Inbound, a text
 * message split at "~" becomes a kind and its parts, finds a callback stored on the receiver
 * object, and ends up as an event string that the tests compare. Outbound, a wrapper operation
 * becomes a plug-in call whose arguments are all text. Initialize has to come first, because the
 * receiver it returns holds the callbacks, and a posted message is handled only when a frame is
 * stepped. The last two tests call the message parser and the Base64 codec directly, without an
 * engine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Base64.h"
#include "sensors/BleMessage.h"
#include "sensors/BluetoothDeviceScript.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

using BLE = BluetoothLEHardwareInterface;
using testing::EngineHarness;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Writes two upper-case digits for each byte, high half first, so a leading zero is kept: 0x0A
// becomes "0A" and the pair 0x16, 0x48 becomes "1648". The expected strings in the tests rely on
// this fixed width.
std::string HexOf(SensorBytes bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A comma goes in only once the output holds some text, so nothing precedes the first part. An
// empty part later in the list still leaves its comma, which makes a missing field visible in the
// event.
std::string Join(const Texts& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
}

// An initialised receiver with a recording callback in every slot the app sets, a connect, a
// read and one subscription of a heart-rate strap.
class BleBoundaryTest : public ::testing::Test {
protected:
    static constexpr const char* kStrap = "AA:BB:CC:DD:EE:01";
    static constexpr const char* kHrm = "00002a37-0000-1000-8000-00805f9b34fb";

    // Initialize runs first because the later calls store their callbacks on the receiver it
    // creates. Each callback writes its name and arguments into events, so a message that reaches
    // the wrong callback shows up as a different string and not merely as a missing one.
    void SetUp() override {
        receiver = BLE::Initialize(
            true, false, [this] { Record("initialized"); },
            [this](const std::string& e) { Record("error(" + e + ")"); });
        ASSERT_NE(receiver, nullptr);
        BLE::ScanForPeripheralsWithServices(
            {"180D"},
            [this](const std::string& a, const std::string& n, const std::string& t) {
                Record("discovered(" + Join({a, n, t}) + ")");
            },
            [this](const std::string& a, const std::string& n, int rssi, SensorBytes info,
                   const std::string& t) {
                Record("advertising(" + Join({a, n, std::to_string(rssi), HexOf(info), t}) + ")");
            },
            false, true, 0);
        BLE::ConnectToPeripheral(
            kStrap, [this](const std::string& a) { Record("connected(" + a + ")"); },
            [this](const std::string& a, const std::string& s) {
                Record("service(" + Join({a, s}) + ")");
            },
            [this](const std::string& a, const std::string& s, const std::string& c) {
                Record("characteristic(" + Join({a, s, c}) + ")");
            },
            [this](const std::string& a) { Record("connect-disconnected(" + a + ")"); });
        // A lost device is reported to two callbacks: the one given to the connect and this one. A
        // single DisconnectedPeripheral message must run both, with the connect's callback first.
        BLE::DisconnectPeripheral(
            kStrap, [this](const std::string& a) { Record("disconnected(" + a + ")"); });
        BLE::WriteCharacteristic(kStrap, "1818", "2A66", Bytes{1}, 1, true,
                                 [this](const std::string& c) { Record("wrote(" + c + ")"); });
        // The answer to a read arrives as DidUpdateValueForCharacteristic, the same kind a
        // subscription uses, so the characteristic decides which callback gets it. That is why the
        // read uses 2A38 and the subscription 2A37.
        BLE::ReadCharacteristic(kStrap, "180D", "2A38",
                                [this](const std::string& c, SensorBytes d) {
                                    Record("read(" + Join({c, HexOf(d)}) + ")");
                                });
        // Address and characteristic are given in lower case and short form on purpose. The
        // messages in the tests carry the upper-case address and the full 128-bit characteristic,
        // so they arrive only if the subscription is stored under normalised keys.
        BLE::SubscribeCharacteristicWithDeviceAddress(
            "aa:bb:cc:dd:ee:01", "180d", "2a37",
            [this](const std::string& a, const std::string& c) {
                Record("notifying(" + Join({a, c}) + ")");
            },
            [this](const std::string& a, const std::string& c, SensorBytes d) {
                Record("value(" + Join({a, c, HexOf(d)}) + ")");
            });
        // Forgets the plug-in calls made by this set-up, so that a test counts only its own.
        ble().ClearCalls();
    }

    testing::TestBle& ble() { return h.platform().ble(); }
    void Record(const std::string& event) { events.push_back(event); }
    // One message from the plug-in, handed over on the next frame.
    Texts Deliver(const std::string& message) {
        // Events of earlier messages are dropped first, so the returned list belongs to this
        // message alone. An empty list means that no callback ran during the frame.
        events.clear();
        ble().Post(message);
        h.StepFrames(1);
        return events;
    }

    EngineHarness h;
    BluetoothDeviceScript* receiver = nullptr;
    Texts events;
};

// Runs a table of messages against the events they must cause. An empty expected list means that
// the message has to be dropped without any callback, whether for its part count, its kind, its
// keys or its value.
TEST_F(BleBoundaryTest, EachMessageKindReachesItsCallbackOnlyWhenItsPartsFit) {
    // The bytes 0x16, 0x48 encode to "Fkg=", and the callbacks show them as 1648.
    const std::string value = EncodeBase64(Bytes{0x16, 0x48});  // HR 72 bpm
    struct Case {
        std::string message;
        Texts expected;
    };
    // A DiscoveredPeripheral message counts as whole with four parts or with six, the kind
    // included. The long form adds the signal strength and the Base64 advertising data, and runs
    // two callbacks: "AgEG" decodes to 02 01 06. Five parts fit neither form. Error is looser,
    // since the text after the first "~" is passed on whole and may be absent. The last row fails
    // because "FkgA=" has five characters, which is not a multiple of four.
    const std::vector<Case> cases = {
        {"Initialized", {"initialized"}},
        {"Error~Bluetooth LE Not Enabled", {"error(Bluetooth LE Not Enabled)"}},
        {"Error", {"error()"}},
        {"Error~a~b", {"error(a~b)"}},  // the error text is free text
        {"DiscoveredPeripheral~AA:BB:CC:DD:EE:01~Strap~hr",
         {"discovered(AA:BB:CC:DD:EE:01,Strap,hr)"}},
        {"DiscoveredPeripheral~AA:BB:CC:DD:EE:02~Meter~-61~AgEG~power",
         {"discovered(AA:BB:CC:DD:EE:02,Meter,power)",
          "advertising(AA:BB:CC:DD:EE:02,Meter,-61,020106,power)"}},
        {"ConnectedPeripheral~AA:BB:CC:DD:EE:01", {"connected(AA:BB:CC:DD:EE:01)"}},
        {"DiscoveredService~AA:BB:CC:DD:EE:01~180D", {"service(AA:BB:CC:DD:EE:01,180D)"}},
        {"DiscoveredCharacteristic~AA:BB:CC:DD:EE:01~180D~2A37",
         {"characteristic(AA:BB:CC:DD:EE:01,180D,2A37)"}},
        {"DisconnectedPeripheral~AA:BB:CC:DD:EE:01",
         {"connect-disconnected(AA:BB:CC:DD:EE:01)", "disconnected(AA:BB:CC:DD:EE:01)"}},
        {"DidWriteCharacteristic~2A66", {"wrote(2A66)"}},
        {std::string("DidUpdateNotificationStateForCharacteristic~AA:BB:CC:DD:EE:01~") + kHrm,
         {std::string("notifying(AA:BB:CC:DD:EE:01,") + kHrm + ")"}},
        // Keys as they arrive: an upper-case characteristic misses the entry.
        {"DidUpdateNotificationStateForCharacteristic~AA:BB:CC:DD:EE:01~"
         "00002A37-0000-1000-8000-00805F9B34FB",
         {}},
        {std::string("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~") + kHrm + "~" + value,
         {std::string("value(AA:BB:CC:DD:EE:01,") + kHrm + ",1648)"}},
        // A value is keyed lower-case, so an upper-case characteristic still arrives.
        {"DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~00002A37-0000-1000-8000-00805F9B34FB~" +
             value,
         {std::string("value(AA:BB:CC:DD:EE:01,") + kHrm + ",1648)"}},
        {"DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~"
         "00002a38-0000-1000-8000-00805f9b34fb~" +
             value,
         {"read(00002a38-0000-1000-8000-00805f9b34fb,1648)"}},
        // Too few parts.
        {"ConnectedPeripheral", {}},
        {"DiscoveredPeripheral~AA:BB:CC:DD:EE:03~Strap", {}},
        {"DiscoveredService~AA:BB:CC:DD:EE:01", {}},
        {"DiscoveredCharacteristic~AA:BB:CC:DD:EE:01~180D", {}},
        {"DidWriteCharacteristic", {}},
        {std::string("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~") + kHrm, {}},
        // Too many: a "~" in an advertised name must not shift the type into the name.
        {"DiscoveredPeripheral~AA:BB:CC:DD:EE:04~Evil~power~hr", {}},
        {"ConnectedPeripheral~AA:BB:CC:DD:EE:01~extra", {}},
        {std::string("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~") + kHrm + "~" + value +
             "~x",
         {}},
        // Unknown kinds, devices and characteristics.
        {"Connected~AA:BB:CC:DD:EE:01", {}},
        {"", {}},
        {std::string("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:99~") + kHrm + "~" + value,
         {}},
        {"DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~00002a63-0000-1000-8000-00805f9b34fb~" +
             value,
         {}},
        {"DidUpdateNotificationStateForCharacteristic~AA:BB:CC:DD:EE:99~" + std::string(kHrm), {}},
        // Values that are empty or not base64.
        {std::string("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~") + kHrm + "~", {}},
        {std::string("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~") + kHrm + "~FkgA=", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A device already in this list is not reported again, so the list is emptied to keep each
        // row independent of the rows before it.
        receiver->DiscoveredDeviceList.clear();
        EXPECT_EQ(Deliver(c.message), c.expected);
    }
}

// The part count in the log includes the kind itself: DiscoveredPeripheral, the address, "Evil",
// "power" and "hr" make five. A message of unknown kind is ignored without a log line.
TEST_F(BleBoundaryTest, MalformedMessageIsLoggedOnceAndUnknownKindIsNot) {
    Deliver("DiscoveredPeripheral~AA:BB:CC:DD:EE:04~Evil~power~hr");
    EXPECT_TRUE(h.Logged("dropped a DiscoveredPeripheral message of 5 parts"));
    // Without this the first message's log line would still be there, and the check for no
    // "dropped" line would fail.
    h.ClearLogs();
    Deliver("Connected~AA:BB:CC:DD:EE:01");
    Deliver("Bogus");
    EXPECT_FALSE(h.Logged("dropped"));
}

// The frame stepped after the focus change lets the receiver see it before the first message is
// posted. Messages that arrive without focus are lost for good, so a caller cannot count on them
// turning up later.
TEST_F(BleBoundaryTest, MessagesAndValuesWithoutFocusAreDroppedNotQueued) {
    h.platform().device().SetFocus(false);
    h.StepFrames(1);
    const std::string value = EncodeBase64(Bytes{0x16, 0x48});
    EXPECT_EQ(Deliver("ConnectedPeripheral~AA:BB:CC:DD:EE:01"), Texts{});
    EXPECT_EQ(Deliver(std::string("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~") + kHrm +
                      "~" + value),
              Texts{});
    // The drop comes before the parts are logged to the plug-in, so not even a log call is made.
    EXPECT_EQ(ble().CountCalls("androidBluetoothLog"), 0);
    h.platform().device().SetFocus(true);
    // Only the new message produces an event. Had the two earlier ones been queued, "connected"
    // and "value" would appear in this list as well.
    EXPECT_EQ(Deliver("Initialized"), Texts{"initialized"});
}

// The message has four parts, hence four log calls, numbered from 0. The bytes 0x16, 0x0A travel
// as "Fgo=" and are logged as 160A. The log line shows the characteristic in upper case, while the
// callback receives the lower-case key.
TEST_F(BleBoundaryTest, EachPartIsLoggedToThePluginAndEachValueAsHex) {
    Deliver(std::string("DidUpdateValueForCharacteristic~aa:bb:cc:dd:ee:01~") + kHrm + "~" +
            EncodeBase64(Bytes{0x16, 0x0A}));
    const auto lines = ble().CallsTo("androidBluetoothLog");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].args, Texts{"Part: 0 - DidUpdateValueForCharacteristic"});
    EXPECT_EQ(lines[3].args, Texts{"Part: 3 - Fgo="});
    EXPECT_TRUE(
        h.Logged("Device: AA:BB:CC:DD:EE:01 Characteristic Received: "
                 "00002A37-0000-1000-8000-00805F9B34FB 160A"));
    // The address is upper-cased before the lookup, so the value reached the subscription.
    EXPECT_EQ(events, Texts{std::string("value(AA:BB:CC:DD:EE:01,") + kHrm + ",160A)"});
}

// What marks a device as seen is its address together with its service type, not the address
// alone. Starting a scan forgets all that was seen and also replaces the discovery callback, which
// is why the event changes from "discovered" to "again".
TEST_F(BleBoundaryTest, DeviceIsReportedOnceUntilTheNextScanStart) {
    const std::string hit = "DiscoveredPeripheral~AA:BB:CC:DD:EE:01~Strap~hr";
    EXPECT_EQ(Deliver(hit).size(), 1u);
    EXPECT_EQ(Deliver(hit), Texts{});
    BLE::ScanForPeripheralsWithServices(
        {},
        [this](const std::string& a, const std::string&, const std::string&) {
            Record("again(" + a + ")");
        },
        nullptr, false, false, 0);  // cleared even though clearPeripheralList is false
    EXPECT_EQ(Deliver(hit), Texts{"again(AA:BB:CC:DD:EE:01)"});
    // The same device under a second scanned service is a second sensor, reported once too.
    const std::string power = "DiscoveredPeripheral~AA:BB:CC:DD:EE:01~Strap~power";
    EXPECT_EQ(Deliver(power), Texts{"again(AA:BB:CC:DD:EE:01)"});
    EXPECT_EQ(Deliver(power), Texts{});
}

// Kinds are matched by prefix, so the trailing "AndMore" does not matter. DeInitialize only hands
// over the callback here; the plug-in's message runs it. After one more frame the object and the
// wrapper's handle must both be gone, otherwise the next Initialize would return null.
TEST_F(BleBoundaryTest, DeInitializedByPrefixDestroysTheReceiverAndANewOneStartsEmpty) {
    BLE::DeInitialize([this] { Record("deinitialized"); });
    EXPECT_EQ(Deliver("DeInitializedAndMore"), Texts{"deinitialized"});
    h.StepFrames(1);
    EXPECT_EQ(h.Find(BluetoothDeviceScript::kObjectName), nullptr);
    EXPECT_EQ(BLE::bluetoothDeviceScript(), nullptr);

    auto* fresh = BLE::Initialize(
        true, false, [this] { Record("again"); }, nullptr);
    ASSERT_NE(fresh, nullptr);
    // Subscriptions live on the receiver and die with it, so they have to be made again after a
    // new Initialize.
    EXPECT_TRUE(fresh->DidUpdateCharacteristicValueWithDeviceAddressAction.empty());
    EXPECT_EQ(Deliver("Initialized"), Texts{"again"});
}

// While a receiver exists, a second Initialize returns null and leaves the stored callbacks alone.
// The connect that follows still reaches the plug-in, but its null callbacks must not overwrite
// the first ones, as the "connected" event at the end shows.
TEST_F(BleBoundaryTest, RepeatedInitializeKeepsTheEarlierCallbacks) {
    EXPECT_EQ(BLE::Initialize(
                  true, false, [this] { Record("second"); }, nullptr),
              nullptr);
    // Without the handle the next operations store nothing either.
    BLE::ConnectToPeripheral("AA:BB:CC:DD:EE:02", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ble().CountCalls("androidBluetoothConnectToPeripheral"), 1);
    EXPECT_EQ(Deliver("Initialized"), Texts{"initialized"});
    EXPECT_EQ(Deliver("ConnectedPeripheral~AA:BB:CC:DD:EE:01"),
              Texts{"connected(AA:BB:CC:DD:EE:01)"});
}

// A four-digit characteristic is padded with zeros in front and completed with the Bluetooth base
// UUID, in lower case. Callbacks are stored by upper-case address first and by this key second.
TEST_F(BleBoundaryTest, ShortCharacteristicIsKeyedOnTheBaseUuidAndUnsubscribeKeepsValues) {
    BLE::SubscribeCharacteristicWithDeviceAddress(
        kStrap, "1818", "2a63",
        [this](const std::string&, const std::string& c) { Record("power-notifying(" + c + ")"); },
        [this](const std::string&, const std::string& c, SensorBytes) {
            Record("power(" + c + ")");
        });
    const std::string key = "00002a63-0000-1000-8000-00805f9b34fb";
    EXPECT_EQ(BLE::CharacteristicKey("2a63"), key);
    EXPECT_TRUE(
        receiver->DidUpdateCharacteristicValueWithDeviceAddressAction.at(kStrap).contains(key));
    EXPECT_EQ(Deliver("DidUpdateNotificationStateForCharacteristic~AA:BB:CC:DD:EE:01~" + key),
              Texts{"power-notifying(" + key + ")"});

    // Only the notification-state callback is removed. The value callback stays, so a value that
    // arrives after the unsubscribe is still delivered.
    BLE::UnSubscribeCharacteristic("aa:bb:cc:dd:ee:01", "1818", "2a63", nullptr);
    EXPECT_EQ(Deliver("DidUpdateNotificationStateForCharacteristic~AA:BB:CC:DD:EE:01~" + key),
              Texts{});
    EXPECT_EQ(Deliver("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:01~" + key + "~AAA="),
              Texts{"power(" + key + ")"});
}

// Covers the outbound side on its own: first that nothing is sent before Initialize, then that
// each listed operation makes exactly one plug-in call with the expected method name and text
// arguments in order.
TEST(BleWrapper, EachOperationCallsItsPluginMethodWithTextArguments) {
    EngineHarness h;
    auto& ble = h.platform().ble();
    // Nothing reaches the plug-in before it is fetched, nor the relay without a receiver.
    BLE::StopScan();
    BLE::StartBackground({});
    BLE::StopBackground();
    BLE::NolviUpdate(1.5f, 200);
    EXPECT_TRUE(ble.calls().empty());

    BLE::Initialize(true, false, nullptr, nullptr);
    const Bytes control{0x11, 0x02, 0xFF};
    // Some fields are left unset. They must still be sent as empty strings, because the plug-in
    // receives the values by position and a skipped one would shift all that follow.
    BLE::BackgroundValues bg;
    bg.serverIp = "10.0.0.2";
    bg.serverPort = 3000;
    bg.shortID = 65535;
    bg.sensorType = "wahooControllable";
    bg.roadName = "Col";
    bg.powerDevice = "AA:01";
    bg.powerCharacUUID = "2A63";
    bg.hrDevice = "AA:02";
    bg.HRCharacUUID = "2A37";
    bg.userWeight = 72;
    bg.gatewayuri = "ws://10.0.0.3:9000";
    bg.bikeService = "";
    bg.lookBehindRequest = "L";
    bg.waveRequest = "W";
    bg.rideuri = "ws://10.0.0.2:3001";
    bg.consoleCmd = "C";

    // The operation is kept as a function so that it runs inside the loop, right after the
    // recorded calls are cleared, and not while the table is built.
    struct Case {
        std::function<void()> op;
        std::string method;
        Texts args;
    };
    // The rows pin down details of the conversion. Connect, read and write pass the address as
    // given, while subscribe and unsubscribe send everything in upper case. Service lists are
    // joined with "|", and the second scan flag is not sent. The bytes 0x11, 0x02, 0xFF become
    // "EQL/", followed by their count. A whole float keeps one decimal, so -2 is sent as "-2.0".
    const std::vector<Case> cases = {
        {[] { BLE::Initialize(false, true, nullptr, nullptr); },
         "androidBluetoothInitialize",
         {"false", "true"}},
        {[] { BLE::DeInitialize(nullptr); }, "androidBluetoothDeInitialize", {}},
        {[] { BLE::BluetoothEnable(true); }, "androidBluetoothEnable", {"true"}},
        {[] {
             BLE::ScanForPeripheralsWithServices({"180D", "1818", "A026EE0B-0A7D-4AB3"}, nullptr,
                                                 nullptr, false, true, 255);
         },
         "androidBluetoothScanForPeripheralsWithServices",
         {"180D|1818|A026EE0B-0A7D-4AB3", "false", "255"}},
        {[] { BLE::ScanForPeripheralsWithServices({}, nullptr, nullptr, true, true, 0); },
         "androidBluetoothScanForPeripheralsWithServices",
         {"", "true", "0"}},
        {[] { BLE::StopScan(); }, "androidBluetoothStopScan", {}},
        {[] { BLE::ConnectToPeripheral("aa:01", nullptr, nullptr, nullptr, nullptr); },
         "androidBluetoothConnectToPeripheral",
         {"aa:01"}},
        {[] { BLE::DisconnectPeripheral("aa:01", nullptr); },
         "androidBluetoothDisconnectPeripheral",
         {"aa:01"}},
        {[] { BLE::ReadCharacteristic("aa:01", "1818", "2a65", nullptr); },
         "androidReadCharacteristic",
         {"aa:01", "1818", "2a65"}},
        {[&] { BLE::WriteCharacteristic("aa:01", "1826", "2ad9", control, 3, false, nullptr); },
         "androidWriteCharacteristic",
         {"aa:01", "1826", "2ad9", "EQL/", "3", "false"}},
        {[] {
             BLE::SubscribeCharacteristicWithDeviceAddress("aa:01", "180d", "2a37", nullptr,
                                                           nullptr);
         },
         "androidSubscribeCharacteristic",
         {"AA:01", "180D", "2A37"}},
        {[] { BLE::UnSubscribeCharacteristic("aa:01", "180d", "2a37", nullptr); },
         "androidUnsubscribeCharacteristic",
         {"AA:01", "180D", "2A37"}},
        {[] { BLE::Log("hello"); }, "androidBluetoothLog", {"hello"}},
        {[&] { BLE::StartBackground(bg); },
         "NolviStartBackground",
         {"10.0.0.2",
          "3000",
          "65535",
          "wahooControllable",
          "Col",
          "AA:01",
          "2A63",
          "",
          "",
          "AA:02",
          "2A37",
          "",
          "",
          "72",
          "ws://10.0.0.3:9000",
          "",
          "L",
          "W",
          "ws://10.0.0.2:3001",
          "C"}},
        {[] { BLE::StopBackground(); }, "NolviStopBackground", {}},
        {[] { BLE::NolviUpdate(-2.f, 150); }, "NolviUpdate", {"-2.0", "150"}},
        {[] { BLE::NolviUpdate(0.25f, 0); }, "NolviUpdate", {"0.25", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ble.ClearCalls();
        c.op();
        const auto calls = ble.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.method);
        EXPECT_EQ(calls[0].args, c.args);
    }
}

// After a restart the wrapper must behave as it did before the first Initialize: StopScan sends
// nothing, and no receiver object is left over from the earlier run.
TEST(BleWrapper, ANewRunFetchesThePluginAgain) {
    EngineHarness h;
    BLE::Initialize(true, false, nullptr, nullptr);
    h.Restart();
    h.platform().ble().ClearCalls();
    BLE::StopScan();
    EXPECT_EQ(h.platform().ble().CountCalls("androidBluetoothStopScan"), 0);
    EXPECT_EQ(h.Find(BluetoothDeviceScript::kObjectName), nullptr);
}

// NolviUpdate may be called off the main thread. The main thread keeps making plug-in calls and
// stepping frames meanwhile, so the two overlap, and all 200 updates must still be recorded.
TEST(BleWrapper, NolviUpdateFromAnotherThreadWhileTheMainThreadWorks) {
    EngineHarness h;
    BLE::Initialize(true, false, nullptr, nullptr);
    std::atomic<bool> stop = false;
    std::thread udp([&] {
        for (int i = 0; i < 200; ++i) BLE::NolviUpdate(1.f, i);
        stop = true;
    });
    while (!stop) {
        BLE::StopScan();
        h.StepFrames(1);
    }
    // The thread has to be joined before its object is destroyed, as the program would terminate
    // otherwise.
    udp.join();
    EXPECT_EQ(h.platform().ble().CountCalls("NolviUpdate"), 200);
}

// Parsing yields nothing for an unknown kind or a wrong number of parts, and part 0 keeps the
// kind's text. The match is made at the start of the message and respects case, so "DeInitialized"
// is not taken for Initialized, nor "DisconnectedPeripheral" for ConnectedPeripheral. A beacon
// needs seven parts.
TEST(BleMessageParse, SplitsAndMatchesKindsInOrder) {
    const auto value = ParseBleMessage("DidUpdateValueForCharacteristic~A~c~AAA=");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->kind, BleMessageKind::DidUpdateValueForCharacteristic);
    EXPECT_EQ(value->parts, (Texts{"DidUpdateValueForCharacteristic", "A", "c", "AAA="}));
    EXPECT_EQ(ParseBleMessage("DeInitialized")->kind, BleMessageKind::DeInitialized);
    EXPECT_EQ(ParseBleMessage("InitializedX~1")->kind, BleMessageKind::Initialized);
    EXPECT_EQ(ParseBleMessage("DisconnectedPeripheral~A")->kind,
              BleMessageKind::DisconnectedPeripheral);
    EXPECT_FALSE(ParseBleMessage("initialized"));
    EXPECT_FALSE(ParseBleMessage("DiscoveredPeripheral~A~n~t~x"));
    EXPECT_TRUE(ParseBleMessage("DiscoveredBeacon~u~1~2~-50~-59~1"));
    EXPECT_FALSE(ParseBleMessage("DiscoveredBeacon~u~1~2~-50~-59"));
}

// An empty text decodes to an empty list, which is a success and differs from the null result for
// bad input. In "AB==" the B leaves the bits 0001 over after the first byte; they would be lost,
// so the text is refused.
TEST(Base64Codec, StrictDecodingAndRoundTrip) {
    struct Case {
        std::string text;
        std::optional<Bytes> bytes;
    };
    const std::vector<Case> cases = {
        {"", Bytes{}},
        {"AA==", Bytes{0}},
        {"AAE=", Bytes{0, 1}},
        {"/+8A", Bytes{0xFF, 0xEF, 0}},
        {"AA", std::nullopt},    // no padding
        {"AB==", std::nullopt},  // bits left under the padding
        {"A===", std::nullopt},
        {"AA=A", std::nullopt},      // padding inside
        {"AA==AA==", std::nullopt},  // padding before the end
        {"AA A", std::nullopt},
        {"AAA=\n", std::nullopt},
        {"-_8A", std::nullopt},  // the URL alphabet is not this one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeBase64(c.text), c.bytes);
        // Only accepted texts are encoded again. Because the decoder is strict, each of them must
        // come back exactly as it was written.
        if (c.bytes) {
            EXPECT_EQ(EncodeBase64(*c.bytes), c.text);
        }
    }
}

}  // namespace
}  // namespace nolvi
