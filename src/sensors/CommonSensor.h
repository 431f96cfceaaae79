#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sensors/ISensor.h"

namespace nolvi {

// The base of every sensor implementer: the time of its last data and the silence rule.
// Times are the frame clock's seconds since start-up (virtual in tests).
class CommonSensor {
public:
    float lastDataTimeStamp = 0;
    static constexpr float timeOut = 10;

    // The data just arrived (or the registry restarts the wait).
    void ResetTimeOuT();
    // More than timeOut seconds (strictly) since the last data.
    bool IsTimedOut() const;

    // For operations a driver does not support: logs "<name>: <operation> is not implemented".
    static void NotImplemented(const std::string& sensorName, const std::string& operation);
    // For a value too short for a field its flags announce: what came before it was kept.
    static void CutShort(const std::string& sensorName, SensorBytes bytes);

    static float Now();
};

// What drivers ask of the plug-in and of the Screen App link besides being fed values: by
// default the plug-in wrapper and the gateway; tests put fakes in. An unset member skips the
// call.
struct SensorLink {
    using NotificationAction =
        std::function<void(const std::string& address, const std::string& characteristic)>;
    using ValueAction = std::function<void(const std::string& address,
                                           const std::string& characteristic, SensorBytes bytes)>;
    using ReadAction = std::function<void(const std::string& characteristic, SensorBytes bytes)>;

    std::function<void(const std::string& address, const std::string& service,
                       const std::string& characteristic, NotificationAction, ValueAction)>
        subscribe;
    std::function<void(const std::string& address, const std::string& service,
                       const std::string& characteristic, ReadAction)>
        read;
    std::function<void(const std::string& text)> log;
    // Tells the Screen App the phone no longer supplies cadence.
    std::function<void()> removeMobileCadence;
    // A console command for the Screen App ("dev showgear 2 11").
    std::function<void(const std::string& command)> consoleCommand;
    // The riding page's camera choice (9: look behind) and wave.
    std::function<void(int camera)> cameraButton;
    std::function<void()> wave;
    std::function<void(const std::string& address, const std::string& service,
                       const std::string& characteristic)>
        unsubscribe;

    // What new drivers start with.
    static SensorLink& Default();
};

// The ISensor members every driver repeats: the readiness flags, the address, no control
// characteristic and the silence rule as timedOut. Roles are the role interfaces it plays.
template <class... Roles>
class SensorBase : public CommonSensor, public Roles... {
public:
    SensorBase() = default;
    // One driver per row: its plug-in callbacks are tied to this object.
    SensorBase(const SensorBase&) = delete;
    SensorBase& operator=(const SensorBase&) = delete;

    bool readReady() const override { return readReady_; }
    void readReady(bool value) override { readReady_ = value; }
    bool writeReady() const override { return writeReady_; }
    void writeReady(bool value) override { writeReady_ = value; }
    bool Custom() const override { return false; }
    bool timedOut() const override { return IsTimedOut(); }
    std::optional<std::string> WriteCharacteristic() const override { return std::nullopt; }
    bool SubscribeToWrite() const override { return false; }
    std::string address() const override { return address_; }
    void address(const std::string& value) override { address_ = value; }

    SensorLink link = SensorLink::Default();

protected:
    // For callbacks the plug-in keeps: they do nothing once the driver is gone.
    std::weak_ptr<void> Alive() const { return alive_; }

    bool readReady_ = false;
    bool writeReady_ = false;
    std::string address_;

private:
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace nolvi
