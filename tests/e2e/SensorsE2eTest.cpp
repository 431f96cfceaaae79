// The registry on the Qt platform's plug-in, with the simulator's virtual radio behind it: a
// heart-rate strap and a power meter are found, connected, subscribed and read.
#include <gtest/gtest.h>

#include <string>

#include "app/PageManager.h"
#include "e2e/E2eHarness.h"
#include "platform/qt/QtBleNative.h"
#include "platform/qt/QtSettings.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/SensorManager.h"

namespace nolvi::e2e {
namespace {

constexpr const char* kStrap = "C0:FF:EE:00:0D:01";
constexpr const char* kMeter = "C0:FF:EE:00:18:01";

// Null while there is no manager or no matching row, so it can serve as a wait condition before
// any scan result is in.
SensorMenuItem* RowOf(const std::string& address, const std::string& tagService) {
    auto* sm = SensorManager::instance;
    if (!sm) return nullptr;
    for (SensorMenuItem* row : sm->Rows())
        if (row->ble_Address == address && SensorMenuItem::UuidMatch(row->service, tagService))
            return row;
    return nullptr;
}

TEST(SensorsE2eTest, AStrapAndAPowerMeterAreFoundConnectedAndRead) {
    E2eHarness h({.configure = [](sim::Simulator& sim, QtPlatform& platform) {
        platform.GetBle().SetBackend(sim.radio());
    }});
    ASSERT_TRUE(h.RunUntil([] { return SensorManager::instance != nullptr; }));
    SensorManager& sm = *SensorManager::instance;
    sm.ScanAndConnect();
    // Both rows have to be listed before their pointers are taken below, where they are used
    // unchecked.
    ASSERT_TRUE(h.RunUntil(
        [] {
            return RowOf(kStrap, SensorManager::genericHR_UUID()) &&
                   RowOf(kMeter, SensorManager::genericPower_UUID());
        },
        10));
    SensorMenuItem* strap = RowOf(kStrap, SensorManager::genericHR_UUID());
    SensorMenuItem* meter = RowOf(kMeter, SensorManager::genericPower_UUID());
    EXPECT_EQ(strap->typeLabel, "HR");
    EXPECT_EQ(meter->typeLabel, "Power meter");

    // The strap is connected to the end before the meter is touched, so the two connections do not
    // overlap.
    strap->TouchConnect();
    ASSERT_TRUE(h.RunUntil([&] { return strap->state == SensorMenuItem::State::connected; }, 10));
    meter->TouchConnect();
    ASSERT_TRUE(h.RunUntil([&] { return meter->state == SensorMenuItem::State::connected; }, 10));
    // With both connected the manager must be idle again, and each row must have become the source
    // of its kind.
    EXPECT_FALSE(sm.busy);
    ASSERT_EQ(sm.hrSource.Get(), strap);
    ASSERT_EQ(sm.powerSource.Get(), meter);

    // The virtual sensors notify a few times a second; the sources carry their values.
    auto* hr = dynamic_cast<IHr*>(strap->sensor.get());
    // Null if the row's sensor lacks the interface; the assertion below stops the test before
    // either pointer is used.
    auto* power = dynamic_cast<IPower*>(meter->sensor.get());
    ASSERT_TRUE(hr && power);
    // Being connected does not prove that values arrive, so both have to pass a floor in the same
    // check.
    EXPECT_TRUE(h.RunUntil([&] { return hr->hr() > 40 && power->power() > 50; }, 10))
        << "hr " << hr->hr() << " power " << power->power();
    // The empty default makes a key that was not stored fail the comparison with the address.
    EXPECT_EQ(h.Platform().GetSettings().GetString("prefhr", ""), kStrap);
    EXPECT_EQ(h.Platform().GetSettings().GetString("prefpm", ""), kMeter);
    PageManager::instance->JumpToPage("10", "0");
    h.RunFor(1);
    h.Snapshot("sensors");
}

}  // namespace
}  // namespace nolvi::e2e
