#pragma once

// A sensor driver of power, cadence and heart rate with steady readings, for the benches that
// run the relay.
#include <optional>
#include <string>

#include "sensors/CommonSensor.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"

namespace nolvi {

class BenchDriver : public SensorBase<IPower, Icadence, IHr> {
public:
    std::string name() const override { return "Bench driver"; }
    SensorType sensorType() const override { return SensorType::power; }
    std::string ServiceUUID() const override { return "00001818-0000-1000-8000-00805F9B34FB"; }
    std::string SubscribeCharacteristic() const override { return ""; }
    std::optional<std::string> WriteCharacteristic() const override { return std::nullopt; }
    void Read(SensorBytes) override {}
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override {}
    void Reset() override {}
    int power() const override { return 250; }
    int cadence() const override { return 90; }
    bool cadenceIsInvalid() const override { return false; }
    int hr() const override { return 140; }
};

}  // namespace nolvi
