// The bike's own controls over real sockets: a button on the simulated KICKR Bike asks the Screen
// App for the look-behind camera through the gateway, and a shift shows the new gear there.
#include <gtest/gtest.h>

#include <string>

#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtBleNative.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "sensors/WahooTrainer.h"
#include "sim/GatewaySim.h"
#include "sim/Simulator.h"
#include "sim/VirtualRadio.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {
namespace {

// Puts a simulated KICKR Bike on the virtual radio, connects it through the sensor list and checks
// that its controls reach the simulated Screen App as commands. The order counts: the bike is
// added before the scan, the Screen App is paired and has reported before the bike connects, and
// the bike's own service must have started before a button is pressed. BikeRow gives null until
// the scan has found the bike, so the test can poll it.
SensorMenuItem* BikeRow(const std::string& address) {
    auto* sm = SensorManager::instance;
    if (!sm) return nullptr;
    for (SensorMenuItem* row : sm->Rows())
        if (SensorMenuItem::UuidMatch(row->ble_Address, address) && row->typeLabel == "Wahoo")
            return row;
    return nullptr;
}

TEST(KickrBikeE2eTest, AButtonAsksForTheLookBehindAndAShiftShowsTheGear) {
    const auto config = sim::VirtualRadio::DemoTrainer("kickr-bike");
    // The config is dereferenced from here on, so a missing demo trainer ends the test first.
    ASSERT_TRUE(config);
    const std::string address = config->address;
    E2eHarness h({.configure = [&](sim::Simulator& sim, QtPlatform& platform) {
        sim.radio()->AddPeripheral(*config);
        platform.GetBle().SetBackend(sim.radio());
    }});
    ASSERT_NO_FATAL_FAILURE(h.LogIn());
    ASSERT_TRUE(h.RunUntil(
        [] {
            const auto* screens = ScreenManager::instance;
            return screens && screens->connectedScreenApp &&
                   screens->connectedScreenApp->latestStatus;
        },
        15));

    SensorManager& sm = *SensorManager::instance;
    sm.ScanAndConnect();
    ASSERT_TRUE(h.RunUntil([&] { return BikeRow(address) != nullptr; }, 10));
    SensorMenuItem* row = BikeRow(address);
    row->TouchConnect();
    ASSERT_TRUE(h.RunUntil([&] { return row->state == SensorMenuItem::State::connected; }, 10));
    // The cast gives null if the row was connected as another kind of sensor.
    auto* bike = dynamic_cast<WahooTrainer*>(row->sensor.get());
    ASSERT_NE(bike, nullptr);
    // The first grade of the trainer loop opens the bike's buttons and gears.
    ASSERT_TRUE(h.RunUntil([&] { return bike->kickrBikeServiceStarted; }, 5));
    h.RunFor(1);

    sim::GatewaySim& screen = h.Sim().screenApp();
    // Clears what the connection itself may have sent, so that front below is the command that
    // followed the button.
    screen.clearCommands();
    ASSERT_TRUE(h.Sim().radio()->pressButton(address, 5));
    ASSERT_TRUE(h.RunUntil([&] { return !screen.commands("camera_change").isEmpty(); }, 5));
    EXPECT_EQ(screen.commands("camera_change").front().payload.value("camera_type").toInt(), 9);

    ASSERT_TRUE(h.Sim().radio()->shiftGear(address, 0, 4));
    ASSERT_TRUE(h.RunUntil([&] { return !screen.commands("exe_console").isEmpty(); }, 5));
    // Both numbers arrive one higher than the simulated bike was given: 0 and 4 are shown as 1 and
    // 5.
    EXPECT_EQ(screen.commands("exe_console").front().payload.value("command").toString(),
              QStringLiteral("dev showgear 1 5"));
}

}  // namespace
}  // namespace nolvi::e2e
