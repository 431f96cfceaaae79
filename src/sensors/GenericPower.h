#pragma once

#include "sensors/CommonSensor.h"
#include "sensors/CrankCadence.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"

namespace nolvi {

// A power meter (cycling power service). It reads the feature characteristic before it trusts
// a measurement, since a one-sided meter of a distributed system sends half the power.
class GenericPower : public SensorBase<IPower, Icadence> {
public:
    std::string name() const override { return "Generic Power"; }
    SensorType sensorType() const override { return SensorType::power; }
    std::string ServiceUUID() const override;
    std::string SubscribeCharacteristic() const override;

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes) override { NotImplemented(name(), "Indicate"); }
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    // Keeps the feature and the crank history: a reconnect parses at once and compares with
    // the crank values from before.
    void Reset() override;

    int power() const override { return IsTimedOut() ? 0 : _power; }
    int cadence() const override { return IsTimedOut() ? 0 : crank.cadence; }
    bool cadenceIsInvalid() const override { return crank.invalid; }

    // The feature value's distributed-system field; runs on the read's completion.
    void ReadPowerFeatures(SensorBytes bytes);

    bool gotPowerFeature = false;
    bool distributedPower = false;
    CadenceState crank;

private:
    int _power = 0;
};

}  // namespace nolvi
