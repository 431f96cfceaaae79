#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sensors/ISensor.h"

// The standard BLE profiles the generic drivers (and the trainers that reuse the cycling power
// measurement) read. Each parse is a pure function from one value to a plain record; a value
// too short for a field its flags announce is parsed up to that field, and the record says so.
namespace nolvi::profiles {

// 16-bit assigned numbers.
inline constexpr const char* kHeartRateService = "180D";
inline constexpr const char* kCyclingPowerService = "1818";
inline constexpr const char* kSpeedCadenceService = "1816";
inline constexpr const char* kRunningSpeedCadenceService = "1814";
inline constexpr const char* kHeartRateMeasurement = "2A37";
inline constexpr const char* kCyclingPowerMeasurement = "2A63";
inline constexpr const char* kCyclingPowerFeature = "2A65";
inline constexpr const char* kSpeedCadenceMeasurement = "2A5B";
// Always handed over in this long form, whatever the platform.
inline constexpr const char* kRunningSpeedCadenceMeasurementFull =
    "00002A53-0000-1000-8000-00805F9B34FB";

// The form the plug-in of this platform takes a 16-bit id in (only iOS and tvOS take the four
// digits, and the app does not run there).
std::string PlatformUUID(const std::string& shortUUID);

// Heart rate measurement flags.
inline constexpr std::uint8_t kHrValueIs16Bit = 0x01;

// Cycling power measurement flags (byte 0 of the 16-bit field).
inline constexpr std::uint8_t kCpPedalBalance = 0x01;
inline constexpr std::uint8_t kCpAccumulatedTorque = 0x04;
inline constexpr std::uint8_t kCpWheelData = 0x10;
inline constexpr std::uint8_t kCpCrankData = 0x20;

// Cycling power feature: the distributed-system field, bits 20 and 21.
inline constexpr int kCpFeatureDistributedShift = 20;
inline constexpr std::uint32_t kCpFeatureDistributedMask = 0x3;
// Only the value 3 doubles the power (the standard reserves it); 2 merely says the sensor can
// be part of such a system.
inline constexpr std::uint32_t kCpFeatureDistributedDoubled = 0x3;

// Speed and cadence measurement flags.
inline constexpr std::uint8_t kCscWheelData = 0x01;
inline constexpr std::uint8_t kCscCrankData = 0x02;

// A cumulative revolution count and the time of its last event (1/1024 s).
struct Revolutions {
    std::int64_t revolutions = 0;
    int eventTime = 0;
    bool operator==(const Revolutions&) const = default;
};

struct HeartRateRecord {
    std::optional<int> hr;  // none: the value was too short
};

struct CyclingPowerRecord {
    std::optional<std::uint8_t> flags;
    std::optional<int> power;  // watts, not doubled; a value below 0 reads 0
    bool hasWheel = false;
    bool hasCrank = false;
    std::optional<Revolutions> crank;  // none when absent or cut off
    bool complete = false;             // every field the flags announce was there
};

struct SpeedCadenceRecord {
    std::optional<std::uint8_t> flags;
    bool hasWheel = false;
    bool hasCrank = false;
    std::optional<Revolutions> wheel;
    std::optional<Revolutions> crank;
    bool complete = false;
};

struct PowerFeatureRecord {
    std::optional<std::uint32_t> features;  // none: shorter than 32 bits
    bool distributedPower = false;
};

// A signed 16-bit power field as watts: below 0 is 0.
int NonNegativePower(std::uint16_t raw);

HeartRateRecord ParseHeartRate(SensorBytes bytes);
CyclingPowerRecord ParseCyclingPower(SensorBytes bytes);
SpeedCadenceRecord ParseSpeedCadence(SensorBytes bytes);
PowerFeatureRecord ParsePowerFeature(SensorBytes bytes);

}  // namespace nolvi::profiles
