#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sensors/CommonSensor.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"

namespace nolvi {

// A trainer on the FE-C over BLE service: ANT messages carry the fitness equipment pages both
// ways. Power and cadence come from the trainer data page; grade, target power and the rider's
// weight go out as command pages.
class TaxcTrainer : public SensorBase<IPower, ITrainer, Icadence> {
public:
    using Frame = std::array<std::uint8_t, 13>;
    // Bytes 4-11 of a frame: the page number and its seven data bytes.
    using Page = std::array<std::uint8_t, 8>;

    static constexpr std::uint8_t kTrainerDataPage = 25;
    static constexpr std::uint8_t kTrackResistancePage = 51;
    static constexpr std::uint8_t kTargetPowerPage = 49;
    static constexpr std::uint8_t kUserConfigPage = 55;
    // Byte 10 of the trainer data page: the trainer asks for the user configuration.
    static constexpr std::uint8_t kUserConfigRequested = 0x40;
    // The 12-bit power field's "no value": the last power stands.
    static constexpr int kNoPower = 0xFFF;
    // The largest target whose quarter-watt field still fits 16 bits.
    static constexpr int kMaxTargetPower = 0xFFFF / 4;

    std::string name() const override { return "Tacx trainer"; }
    SensorType sensorType() const override { return SensorType::trainer; }
    std::string ServiceUUID() const override;
    std::string SubscribeCharacteristic() const override;
    std::optional<std::string> WriteCharacteristic() const override;
    bool Custom() const override { return true; }

    void Read(SensorBytes bytes) override;
    void Indicate(SensorBytes) override { NotImplemented(name(), "Indicate"); }
    void Write(SensorBytes) override {}
    void Reset() override;

    int power() const override { return IsTimedOut() ? 0 : _power; }
    int cadence() const override { return IsTimedOut() ? 0 : _cadence; }
    bool cadenceIsInvalid() const override { return _invalid; }

    void SetTrainerSlope(float slopepercentage) override;
    void SetTargetPower(int power) override;
    // Page 55 with the logged-in rider's weight; nothing without a rider.
    void SendUserConfig();

    // The acknowledged-data message on channel 5 around a page, with its XOR checksum.
    static Frame BuildFrame(const Page& page);
    // Grade held to ±200 %; NaN counts as flat.
    static Page TrackResistance(float gradePercent);
    // Held to 0 … kMaxTargetPower.
    static Page TargetPower(int watts);
    // Held to what the 0.01 kg field holds.
    static Page UserConfiguration(float weightKg);

private:
    void Send(const Page& page);

    int _power = 0;
    int _cadence = 0;
    bool _invalid = false;
};

}  // namespace nolvi
