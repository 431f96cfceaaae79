/*
 * Feeds the crank part of each speed and cadence notification to ComputeCrankCadence, which works
 * on crank. Reset leaves crank alone, so its contents carry over a reconnect.
 */
#include "sensors/GenericSpeedCad.h"

#include "sensors/Icadence.h"
#include "sensors/Profiles.h"

namespace nolvi {

std::string GenericSpeedCad::ServiceUUID() const {
    return profiles::PlatformUUID(profiles::kSpeedCadenceService);
}

std::string GenericSpeedCad::SubscribeCharacteristic() const {
    return profiles::PlatformUUID(profiles::kSpeedCadenceMeasurement);
}

void GenericSpeedCad::Read(SensorBytes bytes) {
    ResetTimeOuT();
    const auto record = profiles::ParseSpeedCadence(bytes);
    if (!record.complete) CutShort(name(), bytes);
    // Without flags the last cadence stays; with flags but no crank field it becomes 255 below.
    if (!record.flags) return;
    if (!record.hasCrank) {
        crank.cadence = kNoCadence;
        return;
    }
    if (record.crank)
        ComputeCrankCadence(CadenceVariant::speedCadence, crank,
                            static_cast<double>(record.crank->revolutions),
                            record.crank->eventTime);
}

void GenericSpeedCad::Reset() {
    readReady_ = false;
    writeReady_ = false;
}

}  // namespace nolvi
