/*
 * Takes the heart rate from each notification and, after the first one that yields a rate,
 * subscribes once to the running speed and cadence measurement. Reset clears that mark, so a
 * reconnected strap is subscribed again.
 */
#include "sensors/GenericHR.h"

#include "sensors/Profiles.h"

namespace nolvi {

std::string GenericHR::ServiceUUID() const {
    return profiles::PlatformUUID(profiles::kHeartRateService);
}

std::string GenericHR::SubscribeCharacteristic() const {
    return profiles::PlatformUUID(profiles::kHeartRateMeasurement);
}

void GenericHR::Read(SensorBytes bytes) {
    ResetTimeOuT();
    const auto record = profiles::ParseHeartRate(bytes);
    // A value without a rate keeps the last _hr and returns before the extra subscription, which
    // waits for a good value.
    if (!record.hr) {
        CutShort(name(), bytes);
        return;
    }
    _hr = *record.hr;
    if (runningSpeedAndCadence) return;
    runningSpeedAndCadence = true;
    // Some straps only stream once this one is subscribed too; its values are not used.
    if (link.subscribe)
        link.subscribe(
            address_, profiles::PlatformUUID(profiles::kRunningSpeedCadenceService),
            profiles::kRunningSpeedCadenceMeasurementFull,
            [](const std::string&, const std::string&) {},
            [](const std::string&, const std::string&, SensorBytes) {});
}

void GenericHR::Reset() {
    readReady_ = false;
    writeReady_ = false;
    runningSpeedAndCadence = false;
}

}  // namespace nolvi
