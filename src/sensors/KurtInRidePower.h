#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sensors/CommonSensor.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"

namespace nolvi {

// A trainer's timing sensor that sends no power: two wheel intervals, a cadence count and the
// spin-down calibration, scrambled by a rotating table. Power comes from the trainer's power
// curve, corrected by the spin-down time.
class KurtInRidePower : public SensorBase<IPower, Icadence> {
public:
    static constexpr std::size_t kPacketLength = 20;
    static constexpr float SpindownMin = 1.5f;
    static constexpr float SpindownMax = 2.0f;
    static constexpr float SpindownMinPro = 4.7f;
    static constexpr float SpindownMaxPro = 6.5f;
    // Four rows of a permutation of 1 … 19: the header's top two bits choose the row.
    static const std::array<std::array<std::uint8_t, 19>, 4> indices;

    // The unscrambled packet's fields.
    struct Packet {
        std::uint32_t firstTime = 0;
        std::uint8_t firstCount = 0;
        std::uint32_t secondTime = 0;
        std::uint8_t secondCount = 0;
        std::uint16_t cadenceCount = 0;
        std::uint32_t spindown = 0;  // 1/32768 s
    };
    struct Reading {
        int power = 0;
        int cadence = 0;  // above 254 reads 255
        bool cadenceInvalid = false;
        bool coasting = false;
        bool pro = false;
    };

    std::string name() const override { return "Kinitec inRide"; }
    SensorType sensorType() const override { return SensorType::power; }
    std::string ServiceUUID() const override;
    std::string SubscribeCharacteristic() const override;

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes) override { NotImplemented(name(), "Indicate"); }
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    void Reset() override;

    int power() const override { return IsTimedOut() ? 0 : _power; }
    int cadence() const override { return IsTimedOut() ? 0 : _cadence; }
    bool cadenceIsInvalid() const override { return _invalid; }

    // The first 20 bytes unmasked and unshuffled; nothing when fewer arrived.
    static std::optional<std::array<std::uint8_t, kPacketLength>> Decode(SensorBytes raw);
    static Packet Fields(const std::array<std::uint8_t, kPacketLength>& decoded);
    static Reading Evaluate(const Packet& packet);

private:
    int _power = 0;
    int _cadence = 0;
    bool _invalid = false;
};

}  // namespace nolvi
