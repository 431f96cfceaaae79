// Every vendor trainer of the simulator's radio as the registry's trainer source, on the virtual
// clock: found with its driver, connected, its power and cadence read, an ERG target obeyed and
// read back, and the road's grade followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "link/MobileGateway.h"
#include "ride/CatXRiding.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"
#include "sensors/RiderDataSources.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "sensors/WahooTrainer.h"
#include "sim/Peripheral.h"
#include "support/Harness.h"
#include "support/VirtualRadioBle.h"

namespace nolvi::testing {
namespace {

class TrainerRadioTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->userWeight = 72;
        user->gearWeight = 10;
        LoginManager::instance->loggedInUserInfo = user;
        MobileGateway::instance->CancelInvoke("KeepAlive");
        const auto config = sim::VirtualRadio::DemoTrainer(GetParam());
        ASSERT_TRUE(config);
        address = config->address;
        for (char& c : address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        air.radio().AddPeripheral(*config);
    }
    void TearDown() override { MyRiderSlopeSource() = nullptr; }

    SensorManager& sm() { return *SensorManager::instance; }
    // The row of the device that carries its driver of `type` (the trainer unless asked).
    SensorMenuItem* Row(SensorType type = SensorType::trainer) {
        for (SensorMenuItem* r : sm().Rows())
            if (r->ble_Address == address && r->sensor && r->sensor->sensorType() == type) return r;
        return nullptr;
    }
    SensorMenuItem* ScanAndConnect(SensorType type = SensorType::trainer) {
        sm().ScanAndConnect();
        air.Advance(1);
        SensorMenuItem* row = Row(type);
        if (!row) return nullptr;
        row->TouchConnect();
        if (!air.RunUntil([row] { return row->state == SensorMenuItem::State::connected; }, 10))
            return nullptr;
        return row;
    }
    int Power(SensorMenuItem* row) { return dynamic_cast<IPower&>(*row->sensor).power(); }
    int Cadence(SensorMenuItem* row) { return dynamic_cast<Icadence&>(*row->sensor).cadence(); }
    std::vector<std::string> Consoles() {
        std::vector<std::string> out;
        for (const auto& frame : MobileGateway::instance->PendingPackets())
            if (frame.find("\"exe_console\"") != std::string::npos) out.push_back(frame);
        return out;
    }

    AppHarness h;
    VirtualRadioBle air{h};
    std::string address;
};

TEST_P(TrainerRadioTest, FollowsTheErgTargetThenTheGrade) {
    SensorMenuItem* row = ScanAndConnect();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(sm().trainerSource.Get(), row);
    EXPECT_EQ(sm().cadenceSource.Get(), row);
    // Trainers of the cycling power service are remembered as the power meter.
    const bool powerService =
        SensorMenuItem::UuidMatch(row->service, SensorManager::genericPower_UUID());
    EXPECT_EQ(h.platform().settings().GetString(powerService ? "prefpm" : "preftrainer", ""),
              address);
    // The background relay is told the protocol by the trainer's control characteristic.
    const std::string kind = GetParam();
    const char* control = kind == "elite" ? SensorManager::kEliteControlCharacteristic
                          : kind == "wahoo" || kind == "saris" || kind == "kickr-bike"
                              ? SensorManager::kWahooControlCharacteristic
                              : nullptr;
    if (control) {
        ASSERT_TRUE(row->sensor->WriteCharacteristic());
        EXPECT_TRUE(SensorMenuItem::UuidMatch(*row->sensor->WriteCharacteristic(), control));
    }
    // One trainer row per device: a power row of the same device is merged away.
    for (SensorMenuItem* r : sm().Rows())
        if (r != row && r->ble_Address == address) {
            EXPECT_FALSE(r->Visible()) << r->typeLabel;
        }

    // The rider's own effort, then a target power of 200 W read back from the trainer.
    ASSERT_TRUE(air.RunUntil([&] { return Power(row) > 100 && Cadence(row) > 60; }, 10))
        << "power " << Power(row) << " cadence " << Cadence(row);
    EXPECT_LT(Cadence(row), 100);
    sm().useErgModeForWorkout = true;
    sm().targetPower = 200;
    ASSERT_TRUE(air.RunUntil([&] { return Power(row) == 200; }, 10)) << "power " << Power(row);
    auto state = air.radio().trainerState(address);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->mode, sim::Peripheral::Trainer::Mode::erg);
    EXPECT_EQ(state->targetWatts, 200);

    // Off the target, the trainer takes the road's 5 % (the riding page's rider).
    sm().targetPower = -1;
    PageManager::instance->CatXRiding.Get()->ridingModeEnabled = true;
    MyRiderSlopeSource() = [] { return std::optional<double>(0.05); };
    ASSERT_TRUE(air.RunUntil(
        [&] {
            const auto s = air.radio().trainerState(address);
            return s && s->mode == sim::Peripheral::Trainer::Mode::simulation &&
                   std::abs(s->gradePercent - 5) < 0.05;
        },
        10));
    air.Advance(5);
    state = air.radio().trainerState(address);
    EXPECT_NEAR(Power(row), state->watts, 5) << "the trainer's power follows the grade";
    // A person works harder on 5 % than on the flat's 150 W, short of a steep climb's 300 W.
    EXPECT_GT(Power(row), 200);
    EXPECT_LT(Power(row), 300);
    PageManager::instance->CatXRiding.Get()->ridingModeEnabled = false;
}

// The Elite notifies under the cycling power service, so that is where it unsubscribes.
TEST_P(TrainerRadioTest, ADisconnectUnsubscribesWhereTheRowSubscribed) {
    SensorMenuItem* row = ScanAndConnect();
    ASSERT_NE(row, nullptr);
    const std::string notifyService = SensorMenuItem::NotifyService(*row->sensor);
    const std::string subscribe =
        address + " " + notifyService + " " + row->sensor->SubscribeCharacteristic();
    row->Disconnect(false);
    ASSERT_TRUE(air.RunUntil([&] { return row->state == SensorMenuItem::State::disconnected; }, 5));
    const auto calls = air.Calls("androidUnsubscribeCharacteristic");
    EXPECT_NE(
        std::find(calls.begin(), calls.end(), "androidUnsubscribeCharacteristic " + subscribe),
        calls.end());
    const auto subscribes = air.Calls("androidSubscribeCharacteristic");
    EXPECT_NE(std::find(subscribes.begin(), subscribes.end(),
                        "androidSubscribeCharacteristic " + subscribe),
              subscribes.end());
}

// A trainer that goes leaves the road server a zero power. A time-out keeps its remembered key,
// so the next scan hit connects it again; the user's tap forgets it (for a trainer of the
// cycling power service the power meter's key too), so the next scan leaves it alone.
TEST_P(TrainerRadioTest, ARememberedTrainerComesBackUntilTheUserForgetsIt) {
    using State = SensorMenuItem::State;
    SensorMenuItem* row = ScanAndConnect();
    ASSERT_NE(row, nullptr);
    h.ClearLogs();
    row->Disconnect(true);
    ASSERT_TRUE(air.RunUntil([&] { return row->state == State::disconnected; }, 5));
    EXPECT_EQ(sm().trainerSource.Get(), nullptr);
    EXPECT_EQ(h.CountLogged("zero power"), 1);
    sm().ScanAndConnect();
    ASSERT_TRUE(air.RunUntil([&] { return row->state == State::connected; }, 10))
        << "a remembered trainer connects again on its scan hit";

    row->TouchConnect();
    ASSERT_TRUE(air.RunUntil([&] { return row->state == State::disconnected; }, 5));
    EXPECT_EQ(h.platform().settings().GetString("prefpm", "<none>"), "<none>");
    EXPECT_EQ(h.platform().settings().GetString("preftrainer", "<none>"), "<none>");
    sm().ScanAndConnect();
    air.Advance(10);
    for (SensorMenuItem* r : sm().Rows()) {
        EXPECT_NE(r->state, State::connected) << r->typeLabel;
        EXPECT_NE(r->state, State::connecting) << r->typeLabel;
    }
    EXPECT_EQ(sm().trainerSource.Get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Trainers, TrainerRadioTest,
                         ::testing::Values("wahoo", "saris", "kickr-bike", "elite", "tacx",
                                           "xplova", "kinetic"));

class InRideRadioTest : public TrainerRadioTest {};

TEST_P(InRideRadioTest, ThePowerSensorGivesTheRidersPowerAndCadence) {
    SensorMenuItem* row = ScanAndConnect(SensorType::power);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(sm().powerSource.Get(), row);
    EXPECT_EQ(sm().cadenceSource.Get(), row);
    ASSERT_TRUE(air.RunUntil([&] { return Power(row) > 100 && Cadence(row) > 60; }, 10));
    EXPECT_LE(Power(row), 215);
    EXPECT_LT(Cadence(row), 100);
}

INSTANTIATE_TEST_SUITE_P(PowerSensors, InRideRadioTest, ::testing::Values("inride"));

class KickrBikeRadioTest : public TrainerRadioTest {};

// The bike's buttons and gears are read once the first grade went out; a reconnect reads them
// again and shows the gear once more.
TEST_P(KickrBikeRadioTest, ButtonsReachTheRidingPageAndGearsTheScreenApp) {
    SensorMenuItem* row = ScanAndConnect();
    ASSERT_NE(row, nullptr);
    auto* bike = dynamic_cast<WahooTrainer*>(row->sensor.get());
    ASSERT_NE(bike, nullptr);
    EXPECT_TRUE(bike->isKickrBike);
    CatXRiding& riding = *PageManager::instance->CatXRiding.Get();
    riding.ridingModeEnabled = true;
    MyRiderSlopeSource() = [] { return std::optional<double>(0.02); };
    ASSERT_TRUE(air.RunUntil([&] { return bike->kickrBikeServiceStarted; }, 5));
    air.Advance(1);

    // The bike reports its gears at once: shown once, then again only on a shift.
    ASSERT_EQ(Consoles().size(), 1u);
    EXPECT_NE(Consoles()[0].find("dev showgear 2 11"), std::string::npos);
    ASSERT_TRUE(air.radio().shiftGear(address, 0, 4));
    air.Advance(2);
    ASSERT_EQ(Consoles().size(), 2u);
    EXPECT_NE(Consoles()[1].find("dev showgear 1 5"), std::string::npos);

    ASSERT_TRUE(air.radio().pressButton(address, 5));
    air.Advance(0.5);
    EXPECT_EQ(riding.lastTryCamID, CatXRiding::kLookBehindCamera);
    EXPECT_TRUE(riding.CameraRequestPending());

    row->Disconnect(true);
    ASSERT_TRUE(air.RunUntil([&] { return row->state == SensorMenuItem::State::disconnected; }, 5));
    EXPECT_FALSE(bike->kickrBikeServiceStarted);
    row->TouchConnect();
    ASSERT_TRUE(air.RunUntil([&] { return row->state == SensorMenuItem::State::connected; }, 10));
    ASSERT_TRUE(air.RunUntil([&] { return Consoles().size() == 3; }, 5));
    EXPECT_NE(Consoles()[2].find("dev showgear 1 5"), std::string::npos);
    riding.ridingModeEnabled = false;
}

INSTANTIATE_TEST_SUITE_P(Bike, KickrBikeRadioTest, ::testing::Values("kickr-bike"));

}  // namespace
}  // namespace nolvi::testing
