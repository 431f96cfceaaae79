#pragma once

#include "sensors/CommonSensor.h"
#include "sensors/CrankCadence.h"
#include "sensors/Icadence.h"

namespace nolvi {

// A speed and cadence sensor. Only crank data gives a cadence: the wheel's rate is a speed,
// so a speed-only measurement reports no cadence (255).
class GenericSpeedCad : public SensorBase<Icadence> {
public:
    std::string name() const override { return "Generic Cadence"; }
    SensorType sensorType() const override { return SensorType::cadence; }
    std::string ServiceUUID() const override;
    std::string SubscribeCharacteristic() const override;

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    void Reset() override;

    int cadence() const override { return IsTimedOut() ? 0 : crank.cadence; }
    // No cadence is signalled by 255, never by this flag.
    bool cadenceIsInvalid() const override { return false; }

    CadenceState crank;
};

}  // namespace nolvi
