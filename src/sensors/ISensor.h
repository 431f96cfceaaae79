#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sensors/SensorType.h"

namespace nolvi {

// A characteristic value as the plug-in delivers it.
using SensorBytes = std::span<const std::uint8_t>;

// One sensor as the registry sees it: a BLE device behind a protocol driver, a Screen App
// sensor or a test sensor. The role interfaces (IPower, Icadence, IHr, ITrainer) derive from it
// virtually, so one driver object is one ISensor whatever roles it plays.
class ISensor {
public:
    virtual ~ISensor() = default;

    // Set once the notification subscription is confirmed; set and cleared by the registry.
    virtual bool readReady() const = 0;
    virtual void readReady(bool value) = 0;
    // Set once the sensor counts as connected; drivers write control packets only while set.
    virtual bool writeReady() const = 0;
    virtual void writeReady(bool value) = 0;
    virtual bool Custom() const = 0;
    // The last data is more than 10 s old (always false for sensors that never time out).
    virtual bool timedOut() const = 0;
    // Fixed driver name for log lines.
    virtual std::string name() const = 0;
    virtual SensorType sensorType() const = 0;
    // The GATT service whose discovery picks this driver for a device.
    virtual std::string ServiceUUID() const = 0;
    // Its notifications go to Read.
    virtual std::string SubscribeCharacteristic() const = 0;
    // The control characteristic; none when the driver writes nothing.
    virtual std::optional<std::string> WriteCharacteristic() const = 0;
    // WriteCharacteristic is subscribed too (indications), which then go to Indicate.
    virtual bool SubscribeToWrite() const = 0;
    // Device address, or the Screen App's sensor id as decimal text.
    virtual std::string address() const = 0;
    virtual void address(const std::string& value) = 0;

    // Values may be short or malformed: a field read past the end throws
    // SensorManager::ValueOutOfRange; SensorManager::ReadSafely drops such a value.
    virtual void Read(SensorBytes bytes) = 0;
    virtual void Indicate(SensorBytes bytes) = 0;
    // Drivers write through the plug-in; here it only reports that it is not implemented.
    virtual void Write(SensorBytes bytes) = 0;
    // Clears the protocol state; on disconnect or a cancelled connect.
    virtual void Reset() = 0;
};

}  // namespace nolvi
