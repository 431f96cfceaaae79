// Notifications of the standard profiles: the three measurement parsers and the feature read see
// the same bytes, and the drivers behind them must keep every read inside the value.
#include <cstdint>
#include <span>

#include "sensors/GenericHR.h"
#include "sensors/GenericPower.h"
#include "sensors/GenericSpeedCad.h"
#include "sensors/Profiles.h"

using namespace nolvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SensorBytes value(data, size);
    profiles::ParseHeartRate(value);
    profiles::ParseCyclingPower(value);
    profiles::ParseSpeedCadence(value);
    profiles::ParsePowerFeature(value);

    GenericHR hr;
    hr.link = {};
    hr.Read(value);
    GenericPower power;
    power.link = {};
    power.ReadPowerFeatures(value);
    power.gotPowerFeature = true;
    power.Read(value);
    power.Read(value);
    GenericSpeedCad cadence;
    cadence.Read(value);
    cadence.Read(value);
    return 0;
}
