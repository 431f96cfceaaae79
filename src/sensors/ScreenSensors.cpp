/*
 * Feeds the Screen App proxies with the rider's heart rate, power and cadence. An installed source
 * function takes precedence over the ride manager's latest rider data, and zeros stand in when the
 * chosen one has nothing.
 */
#include "sensors/ScreenSensors.h"

#include "ride/RideManager.h"

namespace nolvi {

std::function<std::optional<RiderValues>()>& MyRiderValuesSource() {
    static std::function<std::optional<RiderValues>()> source;
    return source;
}

RiderValues MyRiderValues() {
    if (auto& source = MyRiderValuesSource()) return source().value_or(RiderValues{});
    const RideManager* rides = RideManager::instance;
    if (!rides || !rides->myLatestRiderData) return {};
    const auto& own = *rides->myLatestRiderData;
    return RiderValues{.hr = own.hr, .cp = own.cp, .cc = own.cc};
}

void ScreenHR::Reset() {
    readReady_ = false;
    writeReady_ = false;
}

void ScreenSpeedCad::Reset() {
    readReady_ = false;
    writeReady_ = false;
}

}  // namespace nolvi
