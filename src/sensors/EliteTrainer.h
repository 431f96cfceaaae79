#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sensors/CommonSensor.h"
#include "sensors/CrankCadence.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"

namespace nolvi {

// A trainer with a vendor service of its own: the standard cycling power measurement (under
// the cycling power service) and commands on a vendor characteristic, preceded once by the
// rider's and the gear's weight.
class EliteTrainer : public SensorBase<IPower, Icadence, ITrainer> {
public:
    static constexpr const char* kService = "347B0001-7635-408B-8918-8FF3949CE592";
    // The rider information goes to the characteristic named like the service: some trainers
    // rely on it there.
    static constexpr const char* kRiderInfo = "347B0001-7635-408B-8918-8FF3949CE592";
    static constexpr const char* kControl = "347B0010-7635-408B-8918-8FF3949CE592";
    // Weights when nobody is logged in.
    static constexpr float kDefaultRiderWeight = 65;
    static constexpr float kDefaultGearWeight = 10;

    // The commands as bytes; weights round half to even and clamp to a byte, the grade and the
    // target clamp to their 16 bits.
    static std::vector<std::uint8_t> RiderInfoCommand(float riderKg, float gearKg);
    static std::vector<std::uint8_t> SimulationCommand(float slopepercentage);
    static std::vector<std::uint8_t> TargetPowerCommand(int power);

    std::string name() const override { return "Elite Trainer"; }
    SensorType sensorType() const override { return SensorType::trainer; }
    std::string ServiceUUID() const override { return kService; }
    std::string SubscribeCharacteristic() const override;
    std::optional<std::string> WriteCharacteristic() const override { return kControl; }

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    // Only the readiness: the crank history and riderInfoSent stay.
    void Reset() override;

    int power() const override { return IsTimedOut() ? 0 : _power; }
    int cadence() const override { return IsTimedOut() ? 0 : crank.cadence; }
    bool cadenceIsInvalid() const override { return crank.invalid; }

    void SetTrainerSlope(float slopepercentage) override;
    void SetTargetPower(int power) override;

    CadenceState crank;
    // Once per object, across reconnects.
    bool riderInfoSent = false;

private:
    bool MayCommand() const;
    void WriteTo(const char* characteristic, const std::vector<std::uint8_t>& bytes,
                 std::function<void(const std::string&)> done);

    int _power = 0;
};

}  // namespace nolvi
