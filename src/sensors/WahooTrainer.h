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

// A trainer that reports the standard cycling power measurement and takes grade, simulation
// and target commands on a vendor control characteristic inside the cycling power service.
// The bike model also reports its buttons (look behind, wave) and its gears.
class WahooTrainer : public SensorBase<IPower, Icadence, ITrainer> {
public:
    static constexpr const char* kControl = "A026E005-0A7D-4AB3-97FA-F1500F9FEB8B";
    static constexpr const char* kBikeService = "A026EE0D-0A7D-4AB3-97FA-F1500F9FEB8B";
    static constexpr const char* kBikeButtons = "A026E03C-0A7D-4AB3-97FA-F1500F9FEB8B";
    static constexpr const char* kBikeGears = "A026E03A-0A7D-4AB3-97FA-F1500F9FEB8B";
    // The riding page's look-behind camera.
    static constexpr int kLookBehindCamera = 9;
    // Rider weight when nobody is logged in.
    static constexpr float kDefaultWeight = 65;

    // The commands as bytes. Every field is clamped to its 16 bits, never wrapped.
    static std::vector<std::uint8_t> GradeCommand(float slopepercentage);
    static std::vector<std::uint8_t> SimulationCommand(float weightKg);
    static std::vector<std::uint8_t> TargetPowerCommand(int power);

    std::string name() const override { return "Wahoo trainer"; }
    SensorType sensorType() const override { return SensorType::trainer; }
    std::string ServiceUUID() const override;
    std::string SubscribeCharacteristic() const override;
    std::optional<std::string> WriteCharacteristic() const override { return kControl; }
    bool SubscribeToWrite() const override { return true; }

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes bytes) override;
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    // Keeps the crank history and msgcount; the bike's buttons are unsubscribed and the next
    // gear report is shown again.
    void Reset() override;

    int power() const override { return IsTimedOut() ? 0 : _power; }
    int cadence() const override { return IsTimedOut() ? 0 : crank.cadence; }
    bool cadenceIsInvalid() const override { return crank.invalid; }

    void SetTrainerSlope(float slopepercentage) override;
    void SetTargetPower(int power) override;

    // Subscribes the bike's buttons, then (once that is confirmed) its gears.
    void StartKickrService();
    void ReadKickrBike(SensorBytes bytes);
    void ReadKickrStatusBike(SensorBytes bytes);

    bool isKickrBike = false;
    CadenceState crank;
    int msgcount = 0;
    bool kickrBikeServiceStarted = false;
    std::string gearinfo;

private:
    bool MayCommand() const;
    void WriteControl(const std::vector<std::uint8_t>& bytes,
                      std::function<void(const std::string&)> done);

    int _power = 0;
};

}  // namespace nolvi
