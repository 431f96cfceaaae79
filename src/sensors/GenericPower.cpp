/*
 * Turns cycling power notifications into watts and crank cadence. Until the feature read
 * completes, a notification only triggers that read and its measurement is dropped, because the
 * feature decides whether power is doubled. After that Read stores the power and hands crank data
 * to ComputeCrankCadence, which works on the shared crank state.
 */
#include "sensors/GenericPower.h"

#include "sensors/Profiles.h"

namespace nolvi {

std::string GenericPower::ServiceUUID() const {
    return profiles::PlatformUUID(profiles::kCyclingPowerService);
}

std::string GenericPower::SubscribeCharacteristic() const {
    return profiles::PlatformUUID(profiles::kCyclingPowerMeasurement);
}

void GenericPower::Read(SensorBytes bytes) {
    ResetTimeOuT();
    if (!gotPowerFeature) {
        // Every notification before the read completes asks again: a lost read is retried.
        if (link.read)
            link.read(address_, profiles::PlatformUUID(profiles::kCyclingPowerService),
                      profiles::PlatformUUID(profiles::kCyclingPowerFeature),
                      [this, alive = Alive()](const std::string&, SensorBytes feature) {
                          if (alive.expired()) return;
                          gotPowerFeature = true;
                          if (link.log) link.log("power feature read");
                          ReadPowerFeatures(feature);
                      });
        return;
    }
    const auto record = profiles::ParseCyclingPower(bytes);
    if (!record.complete) CutShort(name(), bytes);
    // Without a power value the crank data is not evaluated either.
    if (!record.power) return;
    // A distributed meter's 120 W is stored as 240 W.
    _power = distributedPower ? 2 * *record.power : *record.power;
    if (record.crank) {
        ComputeCrankCadence(CadenceVariant::power, crank,
                            static_cast<double>(record.crank->revolutions),
                            record.crank->eventTime);
    } else if (!record.hasWheel && !record.hasCrank) {
        // Said once per change to invalid, not with every notification.
        if (!crank.invalid && link.removeMobileCadence) link.removeMobileCadence();
        crank.invalid = true;
    }
}

void GenericPower::ReadPowerFeatures(SensorBytes bytes) {
    ResetTimeOuT();
    const auto record = profiles::ParsePowerFeature(bytes);
    // A value cut short leaves distributedPower as it was.
    if (record.features)
        distributedPower = record.distributedPower;
    else
        CutShort(name(), bytes);
}

void GenericPower::Reset() {
    readReady_ = false;
    writeReady_ = false;
    // With the flag cleared, the next record without wheel and crank data calls
    // removeMobileCadence again.
    crank.invalid = false;
}

}  // namespace nolvi
