#pragma once

#include <functional>
#include <optional>

#include "sensors/CommonSensor.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"

namespace nolvi {

// The values the road server reports back for the user's own rider.
struct RiderValues {
    int hr = 0;
    int cp = 0;  // power
    int cc = 0;  // cadence
};

// Where the Screen App proxies read them. None until the road-server link delivers rider
// data; the link sets it.
std::function<std::optional<RiderValues>()>& MyRiderValuesSource();
// The current values; all 0 without rider data of the user's own rider.
RiderValues MyRiderValues();

// Proxies of sensors paired to the Screen App: the Screen App sends their values to the road
// server, and the phone shows what comes back. They talk to no device.

class ScreenHR : public SensorBase<IHr> {
public:
    std::string name() const override { return "Generic Heart Rate"; }
    SensorType sensorType() const override { return SensorType::hr; }
    std::string ServiceUUID() const override { return "0000180d-0000-1000-8000-00805f9b34fb"; }
    std::string SubscribeCharacteristic() const override {
        return "00002A37-0000-1000-8000-00805f9b34fb";
    }
    void Read(SensorBytes) override {}
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override {}
    void Reset() override;
    int hr() const override { return MyRiderValues().hr; }
};

// What a Screen App power sensor and trainer share: power and cadence from the rider data.
template <class... Extra>
class ScreenPowerReadout : public SensorBase<IPower, Icadence, Extra...> {
public:
    std::string ServiceUUID() const override { return "1818"; }
    std::string SubscribeCharacteristic() const override { return "2A63"; }
    bool timedOut() const override { return false; }
    void Read(SensorBytes) override {}
    void Indicate(SensorBytes) override { CommonSensor::NotImplemented(this->name(), "Indicate"); }
    void Write(SensorBytes) override { CommonSensor::NotImplemented(this->name(), "Write"); }
    void Reset() override {}
    int power() const override { return MyRiderValues().cp; }
    int cadence() const override { return MyRiderValues().cc; }
    bool cadenceIsInvalid() const override { return false; }
};

class ScreenPower : public ScreenPowerReadout<> {
public:
    std::string name() const override { return "Screen Power"; }
    SensorType sensorType() const override { return SensorType::power; }
};

class ScreenSpeedCad : public SensorBase<Icadence> {
public:
    std::string name() const override { return "Generic Cadence"; }
    SensorType sensorType() const override { return SensorType::cadence; }
    std::string ServiceUUID() const override { return "00001816-0000-1000-8000-00805f9b34fb"; }
    std::string SubscribeCharacteristic() const override {
        return "00002A5B-0000-1000-8000-00805f9b34fb";
    }
    bool timedOut() const override { return false; }
    void Read(SensorBytes) override {}
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    void Reset() override;
    int cadence() const override { return MyRiderValues().cc; }
    bool cadenceIsInvalid() const override { return false; }
};

// The Screen App drives its own trainer: the phone sends it no slope or target.
class ScreenTrainer : public ScreenPowerReadout<ITrainer> {
public:
    std::string name() const override { return "Screen trainer"; }
    SensorType sensorType() const override { return SensorType::trainer; }
    void SetTrainerSlope(float) override {}
    void SetTargetPower(int) override {}
};

}  // namespace nolvi
