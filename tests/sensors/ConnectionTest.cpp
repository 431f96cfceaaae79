/*
 * Drives sensor rows through connecting, retrying, cancelling, sharing a device and disconnecting,
 * against a fake radio and a simulated clock. A touch on a row marks the registry busy and sends a
 * connect to the plug-in; discovered characteristics lead to subscriptions, and the row counts as
 * connected once these are confirmed. The tests advance time in steps and then check the row's
 * state, the registry's busy flag and its role sources, which must all agree. Devices are added to
 * the radio before the scan, since the scan creates the rows that are touched.
 */
#include <gtest/gtest.h>

#include "RegistryFixture.h"
#include "sensors/GenericPower.h"
#include "sensors/IHr.h"
#include "sensors/ITrainer.h"

namespace nolvi::testing {
namespace {

constexpr const char* kStrap = "AA:00:00:00:00:01";
constexpr const char* kMeter = "AA:00:00:00:00:02";
constexpr const char* kOther = "AA:00:00:00:00:05";

// A trainer that answers its control characteristic by indications.
class IndicatingTrainer : public SensorBase<IPower, ITrainer> {
public:
    std::string name() const override { return "Indicating trainer"; }
    SensorType sensorType() const override { return SensorType::trainer; }
    std::string ServiceUUID() const override { return Full("1818"); }
    std::string SubscribeCharacteristic() const override { return Full("2A63"); }
    std::optional<std::string> WriteCharacteristic() const override { return Full("2A66"); }
    bool SubscribeToWrite() const override { return true; }
    void Read(SensorBytes) override {}
    void Indicate(SensorBytes) override { ++indications; }
    void Write(SensorBytes) override {}
    void Reset() override {}
    int power() const override { return 0; }
    void SetTrainerSlope(float) override {}
    void SetTargetPower(int) override {}
    int indications = 0;
};

class ConnectionTest : public RegistryFixture {
protected:
    // A row is found by address and service together, so one device can have a power row and a
    // heart-rate row at the same time.
    SensorMenuItem* Meter() { return Row(kMeter, Full("1818")); }
    SensorMenuItem* Strap() { return Row(kStrap, Full("180D")); }
    int Connects() { return h.platform().ble().CountCalls("androidBluetoothConnectToPeripheral"); }
    // Lists the subscribe calls in the order they were made, each as address, service and
    // characteristic with a space between, so a test can check both their number and their
    // content.
    std::vector<std::string> Subscriptions() {
        std::vector<std::string> out;
        for (const auto& c : h.platform().ble().CallsTo("androidSubscribeCharacteristic"))
            out.push_back(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        return out;
    }
};

// Follows one connect from touch to data. The registry is busy from the touch itself, and both the
// busy flag and the scan wheel must be off again once the row is connected.
TEST_F(ConnectionTest, APowerMeterIsMatchedSubscribedAndDeliversPower) {
    radio.Add(FakeRadio::PowerMeter(kMeter));
    Scan();
    Meter()->TouchConnect();
    EXPECT_TRUE(sm().busy);
    h.Advance(0.5);
    EXPECT_EQ(Meter()->state, State::connecting);
    EXPECT_EQ(h.TextOf(Meter()->GetNode().Path() + "/Status"), "CONNECTING");
    EXPECT_TRUE(Shows(Meter(), "ScanWheel"));
    h.Advance(1.5);

    // Only the measurement of the driver's own service is subscribed; the feature is not.
    EXPECT_TRUE(h.Logged("found read characteristic"));
    EXPECT_EQ(Subscriptions(), (std::vector<std::string>{std::string(kMeter) + " " + Full("1818") +
                                                         " " + Full("2A63")}));
    EXPECT_EQ(Meter()->state, State::connected);
    EXPECT_FALSE(sm().busy);
    EXPECT_EQ(h.TextOf(Meter()->GetNode().Path() + "/Status"), "CONNECTED");
    EXPECT_FALSE(Shows(Meter(), "ScanWheel"));
    EXPECT_EQ(sm().powerSource.Get(), Meter());

    // Values reach the driver (after its feature read) and the row's data label.
    Notify(kMeter, LowerText(Full("2A63")), {0x00, 0x00, 0xC8, 0x00});
    h.Advance(0.1);
    Notify(kMeter, LowerText(Full("2A63")), {0x00, 0x00, 0xC8, 0x00});
    h.Advance(0.1);
    // The power is read from the third and fourth bytes, low byte first: C8 00 gives 0x00C8, which
    // is 200. The label prints the raw bytes in hex without leading zeros, each followed by a
    // space.
    EXPECT_EQ(dynamic_cast<IPower&>(*sm().powerSource->sensor).power(), 200);
    EXPECT_EQ(h.TextOf(Meter()->GetNode().Path() + "/Data"), "0 0 C8 0 ");
}

// Four drops mean the first connect plus four retries, so five connect calls. The fifth drop in a
// row ends the attempt, frees the power role and clears the counter.
TEST_F(ConnectionTest, DropsAreRetriedAndTheFifthAborts) {
    auto& meter = radio.Add(FakeRadio::PowerMeter(kMeter));
    meter.drops = 4;
    Scan();
    Meter()->TouchConnect();
    h.Advance(12);
    EXPECT_EQ(Connects(), 5);
    EXPECT_EQ(h.CountLogged("could not connect, retrying..."), 4);
    EXPECT_EQ(Meter()->state, State::connected);
    EXPECT_EQ(Meter()->connectRetryCounter, 0);
    EXPECT_FALSE(sm().busy);

    // The count starts again with each connect: four more drops are still retried.
    Meter()->TouchConnect();
    h.Advance(3);
    ASSERT_EQ(Meter()->state, State::disconnected);
    meter.drops = 4;
    Meter()->TouchConnect();
    h.Advance(12);
    EXPECT_EQ(Meter()->state, State::connected);
    EXPECT_FALSE(h.Logged("could not connect, aborting..."));

    Meter()->TouchConnect();
    h.Advance(3);
    meter.drops = 5;
    Meter()->TouchConnect();
    h.Advance(12);
    EXPECT_TRUE(h.Logged("could not connect, aborting..."));
    EXPECT_EQ(Meter()->state, State::disconnected);
    EXPECT_EQ(Meter()->connectRetryCounter, 0);
    EXPECT_EQ(sm().powerSource.Get(), nullptr);
    EXPECT_FALSE(sm().busy);
}

// The plug-in reports every device's drops to the one callback slot: another device's drop is
// not this row's failure.
TEST_F(ConnectionTest, ADropOfAnotherAddressDoesNotCount) {
    auto& meter = radio.Add(FakeRadio::PowerMeter(kMeter));
    // The radio does not answer, which holds the row in the connecting state while the foreign
    // drops arrive. Six are sent because five would be enough to abort if they were counted.
    meter.answerConnect = false;
    Scan();
    Meter()->TouchConnect();
    h.Advance(1.5);
    for (int i = 0; i < 6; ++i)
        h.platform().ble().Post(std::string("DisconnectedPeripheral~") + kOther);
    h.Advance(0.5);
    EXPECT_EQ(Meter()->connectRetryCounter, 0);
    EXPECT_EQ(Meter()->state, State::connecting);
    EXPECT_EQ(Connects(), 1);
}

// The row must still be connecting after 30.5 seconds and be cancelled by 31.5. The cancel also
// sends a disconnect to the plug-in, so the device is not left connected without a row that uses
// it.
TEST_F(ConnectionTest, AConnectThatFindsNothingIsCancelledAfterThirtySeconds) {
    radio.Add({kMeter, "Silent", {"power"}, {}});
    Scan();
    Meter()->TouchConnect();
    h.Advance(30.5);
    EXPECT_EQ(Meter()->state, State::connecting);
    h.Advance(1);
    EXPECT_TRUE(h.Logged("Service not found, canceling the sensor connection."));
    EXPECT_EQ(Meter()->state, State::disconnected);
    EXPECT_FALSE(sm().busy);
    EXPECT_EQ(h.platform().ble().CountCalls("androidBluetoothDisconnectPeripheral"), 1);
}

// A retry is a new connect: the first attempt's 30 s check must leave it alone.
TEST_F(ConnectionTest, TheFirstAttemptsLimitDoesNotCancelALaterRetry) {
    auto& meter = radio.Add(FakeRadio::PowerMeter(kMeter));
    meter.answerConnect = false;
    Scan();
    Meter()->TouchConnect();
    h.Advance(29);
    // The device drops late; the retry connects, but its confirm takes a few seconds.
    meter.answerConnect = true;
    meter.withheld = {Full("2A63")};
    h.platform().ble().Post(std::string("DisconnectedPeripheral~") + kMeter);
    h.Advance(3);
    EXPECT_EQ(Meter()->state, State::connecting);
    EXPECT_TRUE(sm().busy);
    h.platform().ble().Post("DidUpdateNotificationStateForCharacteristic~" + std::string(kMeter) +
                            "~" + LowerText(Full("2A63")));
    h.Advance(0.5);
    EXPECT_EQ(Meter()->state, State::connected);
    EXPECT_FALSE(h.Logged("Service not found"));
    EXPECT_FALSE(sm().busy);
    // Well past the first attempt's limit, with the meter sending (a silent one would be
    // dropped by the silence rule instead).
    for (int i = 0; i < 20; ++i) {
        Notify(kMeter, LowerText(Full("2A63")), {0x00, 0x00, 0x96, 0x00});
        h.Advance(2);
    }
    EXPECT_EQ(Meter()->state, State::connected);
}

// The measurement's confirmation alone is not enough for a driver that wants indications: the row
// stays connecting until the second subscription is confirmed as well. At 1.7 seconds that
// subscription is still missing, and by 2.7 it has been sent.
TEST_F(ConnectionTest, IndicationsAreSubscribedOneSecondLaterAndConnectTheTrainer) {
    auto& meter = radio.Add(FakeRadio::PowerMeter(kMeter));
    meter.characteristics.push_back({Full("1818"), Full("2A66")});
    Scan();
    auto trainer = std::make_shared<IndicatingTrainer>();
    trainer->address(kMeter);
    // The driver is swapped before the touch, so that the connect uses this one's characteristics
    // and not those of the driver the scan picked.
    Meter()->sensor = trainer;
    Meter()->TouchConnect();
    h.Advance(1.2);  // connected, discovered and subscribed to the measurement
    ASSERT_EQ(Subscriptions().size(), 1u);
    EXPECT_EQ(Meter()->state, State::connecting);
    h.Advance(0.5);
    EXPECT_EQ(Subscriptions().size(), 1u);
    h.Advance(1);
    ASSERT_EQ(Subscriptions().size(), 2u);
    EXPECT_EQ(Subscriptions()[1], std::string(kMeter) + " " + Full("1818") + " " + Full("2A66"));
    h.Advance(0.1);
    EXPECT_EQ(Meter()->state, State::connected);
    EXPECT_TRUE(trainer->writeReady());
    EXPECT_FALSE(sm().busy);
    // A value on the control characteristic must go to Indicate. The text "AQI=" carries the bytes
    // 1 and 2.
    h.platform().ble().Post("DidUpdateValueForCharacteristic~" + std::string(kMeter) + "~" +
                            LowerText(Full("2A66")) + "~AQI=");
    h.Advance(0.1);
    EXPECT_EQ(trainer->indications, 1);
}

// Only the control characteristic's confirmation is held back, so the measurement is subscribed as
// usual. That must not save the connect: the time limit cancels it and the trainer role is left
// empty.
TEST_F(ConnectionTest, ATrainerWhoseIndicationIsNeverConfirmedIsCancelled) {
    auto& meter = radio.Add(FakeRadio::PowerMeter(kMeter));
    meter.characteristics.push_back({Full("1818"), Full("2A66")});
    meter.withheld = {Full("2A66")};
    Scan();
    auto trainer = std::make_shared<IndicatingTrainer>();
    trainer->address(kMeter);
    Meter()->sensor = trainer;
    Meter()->TouchConnect();
    h.Advance(32);
    EXPECT_TRUE(h.Logged("Service not found, canceling the sensor connection."));
    EXPECT_EQ(Meter()->state, State::disconnected);
    EXPECT_EQ(sm().trainerSource.Get(), nullptr);
    EXPECT_FALSE(sm().busy);
}

// When a row of the same address is already connected, a second row skips the connect call and
// only adds its own subscription. Both rows then hold their roles over one connection, which is
// why the connect count stays at 1.
TEST_F(ConnectionTest, ASharedDeviceIsJoinedWithoutASecondConnection) {
    auto combo = FakeRadio::PowerMeter(kMeter);
    combo.characteristics.push_back({Full("180D"), Full("2A37")});
    radio.Add(combo);
    Scan();
    Hit(kMeter, "Assioma", "hr");
    SensorMenuItem* hr = Row(kMeter, Full("180D"));
    ASSERT_TRUE(hr && Meter());
    hr->TouchConnect();
    h.Advance(3);
    ASSERT_EQ(hr->state, State::connected);
    // A heart-rate row marks no other row.
    EXPECT_EQ(Meter()->state, State::disconnected);

    Meter()->TouchConnect();
    h.Advance(1);
    EXPECT_TRUE(h.Logged("skipping connection"));
    EXPECT_EQ(Meter()->state, State::connected);
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(sm().powerSource.Get(), Meter());
    EXPECT_EQ(sm().hrSource.Get(), hr);
    EXPECT_FALSE(sm().busy);
}

// The shared-device path waits for a confirmation too; one that never comes must not keep the
// registry busy for good.
TEST_F(ConnectionTest, ASharedDeviceWhoseConfirmNeverComesIsReleased) {
    auto combo = FakeRadio::PowerMeter(kMeter);
    combo.characteristics.push_back({Full("180D"), Full("2A37")});
    combo.withheld = {Full("2A63")};
    radio.Add(combo);
    radio.Add(FakeRadio::Strap(kStrap));
    Scan();
    Hit(kMeter, "Assioma", "hr");
    Row(kMeter, Full("180D"))->TouchConnect();
    h.Advance(3);
    Meter()->TouchConnect();
    h.Advance(5);
    ASSERT_EQ(Meter()->state, State::connecting);
    EXPECT_TRUE(sm().busy);
    // The heart-rate row keeps sending, so only the unconfirmed row can be let go.
    for (int i = 0; i < 15; ++i) {
        Notify(kMeter, LowerText(Full("2A37")), {0x00, 0x48});
        h.Advance(2);
    }
    EXPECT_EQ(Meter()->state, State::disconnected);
    EXPECT_FALSE(sm().busy);
    // The shared connection stays for the heart-rate row.
    EXPECT_EQ(Row(kMeter, Full("180D"))->state, State::connected);
    EXPECT_EQ(h.platform().ble().CountCalls("androidBluetoothDisconnectPeripheral"), 0);
    // Other rows can connect again.
    Strap()->TouchConnect();
    h.Advance(3);
    EXPECT_EQ(Strap()->state, State::connected);
}

// Unlike a heart-rate row, a connected power row changes the state of the device's other rows, and
// a touch on such a row starts nothing.
TEST_F(ConnectionTest, APowerRowMarksTheDevicesOtherRowsConnectedUntilItGoes) {
    auto combo = FakeRadio::PowerMeter(kMeter);
    radio.Add(combo);
    Scan();
    Hit(kMeter, "Assioma", "hr");
    SensorMenuItem* hr = Row(kMeter, Full("180D"));
    Meter()->TouchConnect();
    h.Advance(3);
    ASSERT_EQ(Meter()->state, State::connected);
    EXPECT_EQ(hr->state, State::connectedAsOther);
    EXPECT_EQ(h.TextOf(hr->GetNode().Path() + "/Status"), "CONNECTED");
    hr->TouchConnect();  // ignored while connectedAsOther
    h.Advance(3);
    EXPECT_EQ(Connects(), 1);

    // No time is advanced between this call and the check, so the other row must be released
    // within the call itself.
    Meter()->Disconnect(false);
    EXPECT_EQ(hr->state, State::disconnected);
}

// A subscription that is never confirmed: the 30 s cancel drops the roles it took, and a
// report the device sends after that subscribes nothing.
TEST_F(ConnectionTest, ACancelledConnectDropsItsRolesAndIgnoresLateReports) {
    struct Case {
        const char* address;
        const char* service;
        const char* charac;
    };
    radio.Add(FakeRadio::PowerMeter(kMeter)).withheld = {Full("2A63")};
    radio.Add(FakeRadio::Strap(kStrap)).withheld = {Full("2A37")};
    Scan();
    for (const Case& c : {Case{kMeter, "1818", "2A63"}, Case{kStrap, "180D", "2A37"}}) {
        SCOPED_TRACE(c.address);
        SensorMenuItem* row = Row(c.address, Full(c.service));
        row->TouchConnect();
        h.Advance(3);
        ASSERT_EQ(row->state, State::connecting);
        ASSERT_TRUE(sm().powerSource.Get() == row || sm().hrSource.Get() == row);
        // Together with the three seconds above this makes 32, just past the limit.
        h.Advance(29);
        EXPECT_EQ(row->state, State::disconnected);
        EXPECT_EQ(sm().powerSource.Get(), nullptr);
        EXPECT_EQ(sm().cadenceSource.Get(), nullptr);
        EXPECT_EQ(sm().hrSource.Get(), nullptr);
        EXPECT_FALSE(sm().busy);

        // The count is taken after the cancel, so any growth can only come from the late report. A
        // subscription made then would belong to a row that is already disconnected.
        const std::size_t subscribed = Subscriptions().size();
        h.platform().ble().Post(std::string("DiscoveredCharacteristic~") + c.address + "~" +
                                Full(c.service) + "~" + Full(c.charac));
        h.Advance(1);
        EXPECT_EQ(Subscriptions().size(), subscribed);
        EXPECT_EQ(row->state, State::disconnected);
    }
}

// A disconnect can end while another row connects (it waits only for connects that run when it
// starts): the registry stays busy until that connect ends, so no scan goes out meanwhile.
TEST_F(ConnectionTest, ADisconnectEndingMidConnectLeavesTheRegistryBusy) {
    radio.Add(FakeRadio::PowerMeter(kMeter));
    radio.Add(FakeRadio::Strap(kStrap)).withheld = {Full("2A37")};
    Scan();
    Meter()->TouchConnect();
    h.Advance(3);
    ASSERT_EQ(Meter()->state, State::connected);
    Meter()->TouchConnect();
    h.Advance(0.1);
    ASSERT_EQ(Meter()->state, State::disconnecting);
    Strap()->TouchConnect();
    h.Advance(3);
    ASSERT_EQ(Meter()->state, State::disconnected);
    ASSERT_EQ(Strap()->state, State::connecting);
    EXPECT_TRUE(sm().busy);
    // The set-up has already sent a scan, so the checks compare with this number and not with
    // zero.
    const int scans =
        h.platform().ble().CountCalls("androidBluetoothScanForPeripheralsWithServices");
    sm().ScanAndConnect();
    h.Advance(2);
    EXPECT_EQ(h.platform().ble().CountCalls("androidBluetoothScanForPeripheralsWithServices"),
              scans);
    EXPECT_FALSE(sm().scanning);

    // The strap's confirm ends its connect: the waiting scan goes out.
    h.platform().ble().Post("DidUpdateNotificationStateForCharacteristic~" + std::string(kStrap) +
                            "~" + LowerText(Full("2A37")));
    h.Advance(1);
    EXPECT_EQ(Strap()->state, State::connected);
    EXPECT_FALSE(sm().busy);
    EXPECT_EQ(h.platform().ble().CountCalls("androidBluetoothScanForPeripheralsWithServices"),
              scans + 1);
}

// The disconnect takes time and has an order: the state changes at once, the unsubscribe goes out
// within half a second, and only later is the row disconnected and the device released. Until then
// the wheel stays on.
TEST_F(ConnectionTest, DisconnectUnsubscribesSendsZeroPowerAndFreesTheDevice) {
    radio.Add(FakeRadio::PowerMeter(kMeter));
    Scan();
    Meter()->TouchConnect();
    h.Advance(3);
    ASSERT_EQ(sm().powerSource.Get(), Meter());
    // Clears earlier lines so that the "zero power" count covers this disconnect alone.
    h.ClearLogs();
    Meter()->Disconnect(true);
    EXPECT_EQ(Meter()->state, State::disconnecting);
    EXPECT_EQ(h.TextOf(Meter()->GetNode().Path() + "/Status"), "DISCONNECTING");
    EXPECT_TRUE(Shows(Meter(), "ScanWheel"));
    h.Advance(0.5);
    EXPECT_EQ(h.platform().ble().CountCalls("androidUnsubscribeCharacteristic"), 1);
    EXPECT_EQ(Meter()->state, State::disconnecting);
    h.Advance(1);
    EXPECT_EQ(Meter()->state, State::disconnected);
    EXPECT_EQ(h.TextOf(Meter()->GetNode().Path() + "/Status"), "DISCONNECTED");
    EXPECT_FALSE(Shows(Meter(), "ScanWheel"));
    EXPECT_EQ(sm().powerSource.Get(), nullptr);
    EXPECT_EQ(sm().cadenceSource.Get(), nullptr);
    EXPECT_EQ(h.CountLogged("zero power"), 1);
    EXPECT_EQ(h.platform().ble().CountCalls("androidBluetoothDisconnectPeripheral"), 1);
    EXPECT_EQ(Pref("prefpm"), kMeter);  // a time-out keeps the key
}

}  // namespace
}  // namespace nolvi::testing
