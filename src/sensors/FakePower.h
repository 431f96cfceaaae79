#pragma once

#include "sensors/CommonSensor.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"

namespace nolvi {

// The super users' test power sensor: a fixed power and no cadence, with no device behind it.
class FakePower : public SensorBase<IPower, Icadence> {
public:
    static constexpr int kDefaultPower = 150;

    explicit FakePower(int power = kDefaultPower) : _power(power) {}

    std::string name() const override { return "Fake Power"; }
    SensorType sensorType() const override { return SensorType::power; }
    std::string ServiceUUID() const override { return "1818"; }
    std::string SubscribeCharacteristic() const override { return "2A63"; }
    bool timedOut() const override { return false; }
    void Read(SensorBytes) override;
    void Indicate(SensorBytes) override { NotImplemented(name(), "Indicate"); }
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    void Reset() override {}

    int power() const override { return _power; }
    // Reading the cadence also decides whether it counts as invalid.
    int cadence() const override;
    bool cadenceIsInvalid() const override { return invalid_; }

private:
    int _power;
    int _cadence = kNoCadence;
    mutable bool invalid_ = false;
};

}  // namespace nolvi
