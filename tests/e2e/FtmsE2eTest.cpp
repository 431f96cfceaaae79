// The FTMS trainer on the Qt platform's plug-in, with the simulator's virtual indoor bike behind
// it: found, connected, in control, its power and cadence read, and a target power obeyed.
#include <gtest/gtest.h>

#include <string>

#include "e2e/E2eHarness.h"
#include "platform/qt/QtBleNative.h"
#include "sensors/FtmsTrainer.h"
#include "sensors/SensorManager.h"

namespace nolvi::e2e {
namespace {

constexpr const char* kBike = "C0:FF:EE:00:26:01";

SensorMenuItem* BikeRow() {
    auto* sm = SensorManager::instance;
    if (!sm) return nullptr;
    for (SensorMenuItem* row : sm->Rows())
        if (row->ble_Address == kBike &&
            SensorMenuItem::UuidMatch(row->service, SensorManager::FTMS_UUID()))
            return row;
    return nullptr;
}

TEST(FtmsE2eTest, TheVirtualTrainerIsControlledAndFollowsATargetPower) {
    E2eHarness h({.configure = [](sim::Simulator& sim, QtPlatform& platform) {
        platform.GetBle().SetBackend(sim.radio());
    }});
    ASSERT_TRUE(h.RunUntil([] { return SensorManager::instance != nullptr; }));
    SensorManager& sm = *SensorManager::instance;
    sm.ScanAndConnect();
    ASSERT_TRUE(h.RunUntil([] { return BikeRow() != nullptr; }, 10));
    SensorMenuItem* row = BikeRow();
    EXPECT_EQ(row->typeLabel, "FTMS");
    row->TouchConnect();
    ASSERT_TRUE(h.RunUntil([&] { return row->state == SensorMenuItem::State::connected; }, 10));
    EXPECT_EQ(sm.trainerSource.Get(), row);
    EXPECT_EQ(sm.cadenceSource.Get(), row);

    auto* trainer = dynamic_cast<FtmsTrainer*>(row->sensor.get());
    ASSERT_NE(trainer, nullptr);
    // The rider's own power and cadence arrive once the feature is read.
    ASSERT_TRUE(h.RunUntil([&] { return trainer->power() > 50 && trainer->cadence() > 70; }, 10))
        << "power " << trainer->power() << " cadence " << trainer->cadence();
    EXPECT_LT(trainer->cadence(), 100);

    // The registry's trainer loop takes control, then sends the ERG target once a second.
    sm.useErgModeForWorkout = true;
    sm.targetPower = 320;
    EXPECT_TRUE(h.RunUntil([&] { return trainer->power() == 320; }, 15))
        << "power " << trainer->power() << " state " << static_cast<int>(trainer->state);
    EXPECT_EQ(trainer->state, FtmsTrainer::ControlState::control_accepted);
    sm.targetPower = 140;
    EXPECT_TRUE(h.RunUntil([&] { return trainer->power() == 140; }, 10))
        << "power " << trainer->power();
}

}  // namespace
}  // namespace nolvi::e2e
