#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sensors/CommonSensor.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"

namespace nolvi {

// A trainer whose notifications and commands are scrambled with a CRC-8 driven byte stream,
// keyed by a salt byte that travels in clear at the end of the packet.
class KurtSmartControlTrainer : public SensorBase<IPower, Icadence, ITrainer> {
public:
    using Table = std::array<std::uint8_t, 256>;
    static constexpr std::uint8_t kSeed = 0x42;
    // The rider the simulation assumes when nobody is logged in.
    static constexpr float kDefaultWeightKg = 65;

    KurtSmartControlTrainer();

    std::string name() const override { return "SMART CONTROL"; }
    SensorType sensorType() const override { return SensorType::trainer; }
    std::string ServiceUUID() const override;
    std::string SubscribeCharacteristic() const override;
    std::optional<std::string> WriteCharacteristic() const override;

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes) override { NotImplemented(name(), "Indicate"); }
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    void Reset() override;

    int power() const override { return IsTimedOut() ? 0 : _power; }
    int cadence() const override { return IsTimedOut() ? 0 : _cadence; }
    bool cadenceIsInvalid() const override { return _invalid; }

    void SetTrainerSlope(float slopepercentage) override;
    void SetTargetPower(int power) override;

    // CRC-8, polynomial 0x07 processed least significant bit first (reflected 0xE0).
    static const Table& Crc8Table();
    static std::uint8_t hash8WithSeed(std::uint8_t hash, std::uint8_t buffer) {
        return Crc8Table()[(hash ^ buffer) & 0xFF];
    }

    // Plain commands, the salt as their last byte; every field held to its range.
    static std::vector<std::uint8_t> SimulationCommand(float weightKg, float gradePercent,
                                                       std::uint8_t salt);
    static std::vector<std::uint8_t> ErgCommand(int watts, std::uint8_t salt);
    // Both keep the last byte (the salt) in clear; Descramble(Scramble(x)) == x.
    static std::vector<std::uint8_t> Scramble(std::vector<std::uint8_t> plain);
    static std::vector<std::uint8_t> Descramble(SensorBytes received);

    // The table the driver scrambles with.
    Table crc8_table = Crc8Table();
    // A fresh salt for every command; uniform over 0 … 255 unless a test puts its own in.
    std::function<std::uint8_t()> salt;

private:
    void Send(const std::vector<std::uint8_t>& plain);

    int _power = 0;
    int _cadence = 0;
    bool _invalid = false;
};

}  // namespace nolvi
