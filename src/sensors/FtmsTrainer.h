#pragma once

#include <string>
#include <vector>

#include "sensors/CommonSensor.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"

namespace nolvi {

// A smart trainer on the standard fitness machine service: power and cadence from the indoor
// bike data, control taken through the control point, then a target power or the road's grade
// once a second.
class FtmsTrainer : public SensorBase<IPower, Icadence, ITrainer> {
public:
    enum class ControlState {
        none = 0,
        init = 1,
        control_requested = 2,
        control_accepted = 3,
        session_start_request = 4,  // never entered
    };
    // A trainer that does not answer the control request is driven anyway after this long.
    static constexpr float kControlAnswerWait = 5;

    std::string name() const override { return "FTMS"; }
    SensorType sensorType() const override { return SensorType::trainer; }
    std::string ServiceUUID() const override;
    std::string SubscribeCharacteristic() const override;
    std::optional<std::string> WriteCharacteristic() const override;
    bool SubscribeToWrite() const override { return true; }

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes bytes) override;
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    // The trainer gave up control with the link: the next command asks for it again.
    void Reset() override;
    using SensorBase::writeReady;
    void writeReady(bool value) override;

    int power() const override { return IsTimedOut() ? 0 : _power; }
    int cadence() const override { return IsTimedOut() ? 0 : _cadence; }
    bool cadenceIsInvalid() const override { return _invalid; }

    void SetTrainerSlope(float slopepercentage) override;
    void SetTargetPower(int power) override;

    bool gotFeature = false;
    ControlState state = ControlState::init;
    float ControlRequestTimeStamp = 0;

private:
    // The state machine's part of a command call: true when the command may go out now.
    bool MayCommand(bool readFeature);
    void ReadFeature(bool first);
    void WriteControl(const std::vector<std::uint8_t>& bytes,
                      std::function<void(const std::string&)> done);

    int _power = 0;
    int _cadence = 0;
    bool _invalid = false;
};

}  // namespace nolvi
