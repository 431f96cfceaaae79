#pragma once

#include "sensors/CommonSensor.h"
#include "sensors/IHr.h"

namespace nolvi {

// A heart-rate strap (heart rate service).
class GenericHR : public SensorBase<IHr> {
public:
    std::string name() const override { return "Generic Heart Rate"; }
    SensorType sensorType() const override { return SensorType::hr; }
    std::string ServiceUUID() const override;
    std::string SubscribeCharacteristic() const override;

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    void Reset() override;

    // The last value, kept while the strap is silent.
    int hr() const override { return _hr; }

    // The follow-up subscription to the running speed and cadence measurement was made.
    bool runningSpeedAndCadence = false;

private:
    int _hr = 0;
};

}  // namespace nolvi
