// The registry's connect and disconnect sequences against the simulator's virtual radio: real
// discovery lists, lower-case confirms, base64 values and the radio's fault hooks, all on the
// virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sensors/CommonSensor.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "sim/Peripheral.h"
#include "support/Harness.h"
#include "support/VirtualRadioBle.h"

namespace nolvi::testing {
namespace {

using Kind = sim::PeripheralConfig::Kind;

constexpr const char* kStrap = "C0:FF:EE:00:0D:21";
constexpr const char* kMeter = "C0:FF:EE:00:18:21";

// A 16-bit id as the app hands it to the plug-in.
std::string Full(const std::string& id) {
    return "0000" + id + "-0000-1000-8000-00805F9B34FB";
}

sim::PeripheralConfig Sensor(Kind kind, const std::string& address, const std::string& name,
                             std::vector<std::string> advertised = {}) {
    sim::PeripheralConfig c;
    c.kind = kind;
    c.address = address;
    c.name = name;
    c.advertised = std::move(advertised);
    return c;
}

// A trainer that also wants the indications of the power control point.
class IndicatingTrainer : public SensorBase<IPower, ITrainer> {
public:
    std::string name() const override { return "Indicating trainer"; }
    SensorType sensorType() const override { return SensorType::trainer; }
    std::string ServiceUUID() const override { return Full("1818"); }
    std::string SubscribeCharacteristic() const override { return Full("2A63"); }
    std::optional<std::string> WriteCharacteristic() const override { return Full("2A66"); }
    bool SubscribeToWrite() const override { return true; }
    void Read(SensorBytes) override { ResetTimeOuT(); }
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override {}
    void Reset() override {}
    int power() const override { return 0; }
    void SetTrainerSlope(float) override {}
    void SetTargetPower(int) override {}
};

class RadioConnectionTest : public ::testing::Test {
protected:
    using State = SensorMenuItem::State;

    AppHarness h;
    VirtualRadioBle air{h};

    sim::VirtualRadio& radio() { return air.radio(); }
    SensorManager& sm() { return *SensorManager::instance; }

    // A scan long enough for every hit to become a row.
    void Scan() {
        sm().ScanAndConnect();
        air.Advance(1);
    }
    SensorMenuItem* Row(const std::string& address, const std::string& id) {
        for (SensorMenuItem* r : sm().Rows())
            if (r->ble_Address == address && SensorMenuItem::UuidMatch(r->service, Full(id)))
                return r;
        return nullptr;
    }
    bool ConnectRow(SensorMenuItem* row) {
        row->TouchConnect();
        return air.RunUntil([row] { return row->state == State::connected; }, 5);
    }
    void Fault(const std::string& address, sim::PeripheralFaults faults) {
        ASSERT_TRUE(radio().SetFaults(address, faults));
    }
    int Connects() {
        return static_cast<int>(air.Calls("androidBluetoothConnectToPeripheral").size());
    }
    std::string Pref(const char* key) { return h.platform().settings().GetString(key, "<none>"); }

    static std::string Subscribe(const std::string& address, const std::string& service,
                                 const std::string& charac) {
        return "androidSubscribeCharacteristic " + address + " " + Full(service) + " " +
               Full(charac);
    }
    static std::string Unsubscribe(const std::string& address, const std::string& charac) {
        return "androidUnsubscribeCharacteristic " + address + " " + Full("1818") + " " +
               Full(charac);
    }
};

TEST_F(RadioConnectionTest, SensorsAreMatchedSubscribedInOrderAndRead) {
    radio().AddPeripheral(Sensor(Kind::Power, kMeter, "Virtual Meter"));
    radio().AddPeripheral(Sensor(Kind::HeartRate, kStrap, "Virtual Strap"));
    Scan();
    SensorMenuItem* meter = Row(kMeter, "1818");
    SensorMenuItem* strap = Row(kStrap, "180D");
    ASSERT_TRUE(meter && strap);

    ASSERT_TRUE(ConnectRow(meter));
    EXPECT_TRUE(h.Logged("found read characteristic"));
    EXPECT_FALSE(sm().busy);
    EXPECT_EQ(sm().powerSource.Get(), meter);
    EXPECT_EQ(Pref("prefpm"), kMeter);
    // Of the meter's four characteristics only the measurement is subscribed, once the link is
    // up; its first value asks for the feature, once.
    air.Advance(2);
    const auto calls = air.Calls();
    const auto connect = std::find(calls.begin(), calls.end(),
                                   "androidBluetoothConnectToPeripheral " + std::string(kMeter));
    EXPECT_LT(connect, std::find(calls.begin(), calls.end(), Subscribe(kMeter, "1818", "2A63")));
    EXPECT_EQ(air.Calls("androidSubscribeCharacteristic"),
              (std::vector<std::string>{Subscribe(kMeter, "1818", "2A63")}));
    EXPECT_EQ(air.Calls("androidReadCharacteristic"),
              (std::vector<std::string>{"androidReadCharacteristic " + std::string(kMeter) + " " +
                                        Full("1818") + " " + Full("2A65")}));
    // The rider rides about 150 W on the flat, at about 92 rpm, both swinging a little.
    auto& power = dynamic_cast<IPower&>(*meter->sensor);
    auto& cadence = dynamic_cast<Icadence&>(*meter->sensor);
    EXPECT_GE(power.power(), 140);
    EXPECT_LE(power.power(), 160);
    EXPECT_GE(cadence.cadence(), 88);
    EXPECT_LE(cadence.cadence(), 95);
    EXPECT_FALSE(meter->dataText.empty());

    // The strap: its measurement, then (after its first value) the running speed follow-up,
    // which this strap lacks and so never confirms; the strap is connected all the same.
    ASSERT_TRUE(ConnectRow(strap));
    air.Advance(1);
    const auto subscribes = air.Calls("androidSubscribeCharacteristic");
    ASSERT_EQ(subscribes.size(), 3u);
    EXPECT_EQ(subscribes[1], Subscribe(kStrap, "180D", "2A37"));
    EXPECT_EQ(subscribes[2], Subscribe(kStrap, "1814", "2A53"));
    EXPECT_EQ(sm().hrSource.Get(), strap);
    EXPECT_EQ(strap->state, State::connected);
    // A few seconds on the bike: the heart rate is still rising from about 90.
    const int hr = dynamic_cast<IHr&>(*strap->sensor).hr();
    EXPECT_GE(hr, 89);
    EXPECT_LE(hr, 105);
    EXPECT_EQ(Connects(), 2);
}

TEST_F(RadioConnectionTest, TheIndicationIsSubscribedOneSecondAfterTheConfirm) {
    radio().AddPeripheral(Sensor(Kind::Power, kMeter, "Virtual Meter"));
    Scan();
    SensorMenuItem* row = Row(kMeter, "1818");
    ASSERT_TRUE(row);
    auto trainer = std::make_shared<IndicatingTrainer>();
    trainer->address(kMeter);
    row->sensor = trainer;
    row->TouchConnect();
    auto subscribes = [&] { return air.Calls("androidSubscribeCharacteristic").size(); };
    ASSERT_TRUE(air.RunUntil([&] { return subscribes() == 1; }, 3));
    const double first = h.platform().clock().ElapsedSeconds();
    ASSERT_TRUE(air.RunUntil([&] { return subscribes() == 2; }, 3));
    // The measurement's confirm takes the radio's latency, then the app waits 1 s.
    EXPECT_NEAR(h.platform().clock().ElapsedSeconds() - first,
                1 + sim::VirtualRadio::kDefaultLatency, 0.03);
    EXPECT_EQ(row->state, State::connecting);
    EXPECT_EQ(air.Calls("androidSubscribeCharacteristic")[1], Subscribe(kMeter, "1818", "2A66"));
    ASSERT_TRUE(air.RunUntil([&] { return row->state == State::connected; }, 1));
    EXPECT_TRUE(trainer->writeReady());
    EXPECT_FALSE(sm().busy);
}

// A drop while connecting is retried; the fifth in a row aborts. The counter belongs to one
// connect: a later connect starts from zero again.
TEST_F(RadioConnectionTest, DropsAreRetriedAndTheFifthAborts) {
    struct Case {
        int drops;
        bool connects;
    };
    for (const Case c : {Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE(c.drops);
        h.ClearLogs();
        radio().AddPeripheral(Sensor(Kind::Power, kMeter, "Virtual Meter"));
        Scan();
        SensorMenuItem* meter = Row(kMeter, "1818");
        ASSERT_TRUE(meter);
        const int before = Connects();
        Fault(kMeter, {.dropConnects = c.drops});
        meter->TouchConnect();
        air.Advance(10);
        EXPECT_EQ(Connects() - before, 5);
        EXPECT_EQ(h.CountLogged("could not connect, retrying..."), 4);
        EXPECT_EQ(h.Logged("could not connect, aborting..."), !c.connects);
        EXPECT_EQ(meter->state, c.connects ? State::connected : State::disconnected);
        EXPECT_EQ(meter->connectRetryCounter, 0);
        EXPECT_EQ(sm().powerSource.Get(), c.connects ? meter : nullptr);
        EXPECT_FALSE(sm().busy);
        if (c.connects) {
            // A user's disconnect, so that the next case starts from a free device.
            meter->TouchConnect();
            air.Advance(2);
            ASSERT_EQ(meter->state, State::disconnected);
        }
    }
}

TEST_F(RadioConnectionTest, AWithheldConfirmIsCancelledThirtySecondsAfterTheConnect) {
    radio().AddPeripheral(Sensor(Kind::Power, kMeter, "Virtual Meter"));
    Scan();
    SensorMenuItem* meter = Row(kMeter, "1818");
    ASSERT_TRUE(meter);
    Fault(kMeter, {.withholdConfirm = true});
    meter->TouchConnect();
    // The limit counts from the connect call, 1 s after the tap.
    air.Advance(30.9);
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(meter->state, State::connecting);
    EXPECT_TRUE(sm().busy);
    EXPECT_TRUE(meter->dataText.empty());
    air.Advance(0.2);
    EXPECT_TRUE(h.Logged("Service not found, canceling the sensor connection."));
    EXPECT_EQ(meter->state, State::disconnected);
    EXPECT_FALSE(sm().busy);
    EXPECT_EQ(sm().powerSource.Get(), nullptr);
    EXPECT_EQ(
        air.Calls("androidBluetoothDisconnectPeripheral"),
        (std::vector<std::string>{"androidBluetoothDisconnectPeripheral " + std::string(kMeter)}));
}

// A meter that also advertises heart rate: two rows, one link. The power row marks the other
// row connected while it holds the device.
TEST_F(RadioConnectionTest, APowerRowMarksTheDevicesOtherRowConnectedUntilItGoes) {
    radio().AddPeripheral(Sensor(Kind::Power, kMeter, "Virtual Combo", {"1818", "180D"}));
    Scan();
    SensorMenuItem* meter = Row(kMeter, "1818");
    SensorMenuItem* hr = Row(kMeter, "180D");
    ASSERT_TRUE(meter && hr);
    ASSERT_TRUE(ConnectRow(meter));
    EXPECT_EQ(hr->state, State::connectedAsOther);
    EXPECT_EQ(hr->connectionStatus, "CONNECTED");
    hr->TouchConnect();  // ignored while the device is held by the power row
    air.Advance(3);
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(hr->state, State::connectedAsOther);

    meter->TouchConnect();
    EXPECT_EQ(hr->state, State::disconnected);
    air.Advance(2);
    EXPECT_EQ(meter->state, State::disconnected);
    EXPECT_EQ(air.Calls("androidBluetoothDisconnectPeripheral").size(), 1u);
}

// A strap that also advertises cycling power: the power row joins the strap's link without a
// connect of its own. The strap has no power measurement, so the confirm never comes; the row
// is released after the limit and the strap keeps its link.
TEST_F(RadioConnectionTest, ASharedDeviceIsJoinedAndReleasedWhenItNeverConfirms) {
    radio().AddPeripheral(Sensor(Kind::HeartRate, kStrap, "Virtual Strap", {"180D", "1818"}));
    Scan();
    SensorMenuItem* strap = Row(kStrap, "180D");
    SensorMenuItem* power = Row(kStrap, "1818");
    ASSERT_TRUE(strap && power);
    ASSERT_TRUE(ConnectRow(strap));
    // A heart-rate row marks no other row.
    EXPECT_EQ(power->state, State::disconnected);

    power->TouchConnect();
    air.Advance(1);
    EXPECT_TRUE(h.Logged("skipping connection"));
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(power->state, State::connecting);
    EXPECT_TRUE(sm().busy);
    const auto subscribes = air.Calls("androidSubscribeCharacteristic");
    EXPECT_EQ(std::count(subscribes.begin(), subscribes.end(), Subscribe(kStrap, "1818", "2A63")),
              1);

    air.Advance(30);
    EXPECT_EQ(power->state, State::disconnected);
    EXPECT_FALSE(sm().busy);
    EXPECT_EQ(sm().powerSource.Get(), nullptr);
    EXPECT_EQ(strap->state, State::connected);
    EXPECT_EQ(sm().hrSource.Get(), strap);
    EXPECT_TRUE(air.Calls("androidBluetoothDisconnectPeripheral").empty());
    // The strap still streams.
    air.Advance(11);
    EXPECT_FALSE(strap->sensor->timedOut());
}

TEST_F(RadioConnectionTest, AUserDisconnectUnsubscribesThenFreesTheDeviceAndForgetsIt) {
    radio().AddPeripheral(Sensor(Kind::Power, kMeter, "Virtual Meter"));
    Scan();
    SensorMenuItem* meter = Row(kMeter, "1818");
    ASSERT_TRUE(meter);
    ASSERT_TRUE(ConnectRow(meter));
    air.Advance(1);
    h.ClearLogs();
    const std::size_t before = air.Calls().size();
    auto since = [&] {
        const auto all = air.Calls();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before),
                                        all.end());
    };

    meter->TouchConnect();  // the tap on a connected row
    EXPECT_TRUE(h.Logged("already connected, call disconnect"));
    air.Advance(0.1);
    EXPECT_EQ(since(), (std::vector<std::string>{Unsubscribe(kMeter, "2A63")}));
    EXPECT_EQ(meter->state, State::disconnecting);
    // Nothing flows once unsubscribed.
    const std::string lastData = meter->dataText;
    air.Advance(0.8);
    EXPECT_EQ(meter->dataText, lastData);
    EXPECT_EQ(meter->state, State::disconnecting);
    air.Advance(0.2);
    EXPECT_EQ(meter->state, State::disconnected);
    EXPECT_EQ(since(), (std::vector<std::string>{
                           Unsubscribe(kMeter, "2A63"),
                           "androidBluetoothDisconnectPeripheral " + std::string(kMeter)}));
    EXPECT_TRUE(h.Logged("Peripheral Disconnected"));
    EXPECT_EQ(sm().powerSource.Get(), nullptr);
    EXPECT_EQ(sm().cadenceSource.Get(), nullptr);
    EXPECT_EQ(h.CountLogged("zero power"), 1);
    EXPECT_EQ(Pref("prefpm"), "<none>");
    EXPECT_FALSE(sm().busy);
}

TEST_F(RadioConnectionTest, ATrainerUnsubscribesItsIndicationsFirst) {
    radio().AddPeripheral(Sensor(Kind::Power, kMeter, "Virtual Meter"));
    Scan();
    SensorMenuItem* row = Row(kMeter, "1818");
    ASSERT_TRUE(row);
    auto trainer = std::make_shared<IndicatingTrainer>();
    trainer->address(kMeter);
    row->sensor = trainer;
    ASSERT_TRUE(ConnectRow(row));
    row->Disconnect(true);
    air.Advance(0.1);
    EXPECT_EQ(air.Calls("androidUnsubscribeCharacteristic"),
              (std::vector<std::string>{Unsubscribe(kMeter, "2A66")}));
    air.Advance(0.5);
    EXPECT_EQ(air.Calls("androidUnsubscribeCharacteristic"),
              (std::vector<std::string>{Unsubscribe(kMeter, "2A66"), Unsubscribe(kMeter, "2A63")}));
    EXPECT_EQ(row->state, State::disconnecting);
    EXPECT_TRUE(air.Calls("androidBluetoothDisconnectPeripheral").empty());
    air.Advance(1);
    EXPECT_EQ(row->state, State::disconnected);
    EXPECT_EQ(air.Calls("androidBluetoothDisconnectPeripheral").size(), 1u);
    // A time-out's disconnect keeps the remembered meter.
    EXPECT_EQ(Pref("prefpm"), kMeter);
}

// A sensor that goes quiet keeps its link and its row; its values count as stale after 10 s
// without data (power reads 0, the heart rate keeps its last value), and return with the data.
TEST_F(RadioConnectionTest, ASilentSensorIsDroppedAfterTenSecondsAndFoundAgain) {
    radio().AddPeripheral(Sensor(Kind::Power, kMeter, "Virtual Meter"));
    radio().AddPeripheral(Sensor(Kind::HeartRate, kStrap, "Virtual Strap"));
    Scan();
    SensorMenuItem* meter = Row(kMeter, "1818");
    SensorMenuItem* strap = Row(kStrap, "180D");
    ASSERT_TRUE(meter && strap);
    ASSERT_TRUE(ConnectRow(meter));
    ASSERT_TRUE(ConnectRow(strap));
    air.Advance(2);
    auto& power = dynamic_cast<IPower&>(*meter->sensor);
    auto& hr = dynamic_cast<IHr&>(*strap->sensor);
    ASSERT_GT(power.power(), 0);
    ASSERT_GT(hr.hr(), 0);

    Fault(kMeter, {.silent = true});
    Fault(kStrap, {.silent = true});
    const auto scans = air.Calls("androidBluetoothScanForPeripheralsWithServices").size();
    // The last values came at most one notification interval before the silence.
    air.Advance(9.7);
    EXPECT_FALSE(meter->sensor->timedOut());
    EXPECT_GT(power.power(), 0);
    EXPECT_EQ(meter->state, State::connected);
    air.Advance(0.6);
    // Dropped without being forgotten; a scan looks for them again once they are let go.
    EXPECT_NE(meter->state, State::connected);
    EXPECT_NE(strap->state, State::connected);
    EXPECT_EQ(Pref("prefpm"), kMeter);
    EXPECT_EQ(Pref("prefhr"), kStrap);

    Fault(kMeter, {});
    Fault(kStrap, {});
    air.Advance(6);
    EXPECT_GT(air.Calls("androidBluetoothScanForPeripheralsWithServices").size(), scans);
    EXPECT_EQ(meter->state, State::connected);
    EXPECT_EQ(strap->state, State::connected);
    EXPECT_EQ(sm().powerSource.Get(), meter);
    EXPECT_GT(power.power(), 0);
    EXPECT_GT(hr.hr(), 0);
}

}  // namespace
}  // namespace nolvi::testing
