/*
 * Brings the app to the point where a ride can start, on one harness whose Bluetooth backend is
 * the simulator's radio. A test calls LogInAndPair, then ConnectBike, and RunningRoad when it
 * needs a road to start. These helpers wait through h.RunUntil, whose predicates read the app's
 * singletons afresh through Status and BikeRow, so rows and reports that arrive later are seen.
 */
#pragma once

// A logged-in rider with the Screen App paired and the virtual trainer connected, over real
// sockets against the simulator, for the tests of a ride.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/PageManager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "e2e/E2eHarness.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtBleNative.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "sim/Simulator.h"
#include "sim/VirtualRadio.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {

inline constexpr const char* kBike = "C0:FF:EE:00:26:01";

// Address and service must both match, so a row of the same device under another service is not
// taken for the trainer. Null until the row exists, which ConnectBike's first wait relies on.
inline SensorMenuItem* BikeRow() {
    auto* sm = SensorManager::instance;
    if (!sm) return nullptr;
    for (SensorMenuItem* row : sm->Rows())
        if (row->ble_Address == kBike &&
            SensorMenuItem::UuidMatch(row->service, SensorManager::FTMS_UUID()))
            return row;
    return nullptr;
}

inline std::shared_ptr<const MobileGateway::ServerResponses::ClientStatus> Status() {
    const auto* screens = ScreenManager::instance;
    return screens && screens->connectedScreenApp ? screens->connectedScreenApp->latestStatus
                                                  : nullptr;
}

class RidingE2eTest : public ::testing::Test {
protected:
    void LogInAndPair() {
        // A fatal assertion inside LogIn returns from LogIn alone; the macro makes this helper
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        ASSERT_TRUE(h.RunUntil([] { return Status() != nullptr; }, 15));
    }

    void ConnectBike() {
        SensorManager& sm = *SensorManager::instance;
        sm.ScanAndConnect();
        ASSERT_TRUE(h.RunUntil([] { return BikeRow() != nullptr; }, 10));
        BikeRow()->TouchConnect();
        ASSERT_TRUE(
            h.RunUntil([] { return BikeRow()->state == SensorMenuItem::State::connected; }, 10));
        ASSERT_EQ(sm.trainerSource.Get(), BikeRow());
    }

    static std::string TextOf(const Ref<Text>& label) {
        return label.Get() ? label.Get()->text : std::string();
    }

    std::shared_ptr<APIDef::RoadInfo> RunningRoad(const std::string& uuid) {
        std::shared_ptr<APIDef::RoadInfo> found;
        bool answered = false;
        DataRetriever::GetAllRoads(
            [&](DataRetriever::Roads roads) {
                // Set on success and on failure, so an empty list or an error ends the wait too
                // and the result stays null.
                answered = true;
                for (const auto& road : roads)
                    if (road && road->uuid == uuid) found = road;
            },
            [&] { answered = true; });
        // ASSERT cannot be used in a function that returns a value, so callers check for null.
        EXPECT_TRUE(h.RunUntil([&] { return answered; }, 10));
        return found;
    }

    E2eHarness h{{.configure = [](sim::Simulator& sim, QtPlatform& platform) {
        platform.GetBle().SetBackend(sim.radio());
    }}};
};

}  // namespace nolvi::e2e
