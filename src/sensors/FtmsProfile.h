#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sensors/ISensor.h"

// The fitness machine service as the trainer driver speaks it: pure parsers of the indoor bike
// data, the feature and the control point responses, and the control point commands as bytes.
namespace nolvi::ftms {

// 16-bit assigned numbers.
inline constexpr const char* kFitnessMachineService = "1826";
inline constexpr const char* kIndoorBikeData = "2AD2";
inline constexpr const char* kControlPoint = "2AD9";
inline constexpr const char* kFeature = "2ACC";

// Indoor bike data flags (16 bits). Bit 0 is inverted: clear means the speed is present.
inline constexpr std::uint16_t kMoreData = 1u << 0;
inline constexpr std::uint16_t kAverageSpeed = 1u << 1;
inline constexpr std::uint16_t kInstantCadence = 1u << 2;
inline constexpr std::uint16_t kAverageCadence = 1u << 3;
inline constexpr std::uint16_t kTotalDistance = 1u << 4;
inline constexpr std::uint16_t kResistanceLevel = 1u << 5;
inline constexpr std::uint16_t kInstantPower = 1u << 6;
inline constexpr std::uint16_t kAveragePower = 1u << 7;
inline constexpr std::uint16_t kExpendedEnergy = 1u << 8;
inline constexpr std::uint16_t kHeartRate = 1u << 9;
inline constexpr std::uint16_t kMetabolicEquivalent = 1u << 10;
inline constexpr std::uint16_t kElapsedTime = 1u << 11;
inline constexpr std::uint16_t kRemainingTime = 1u << 12;

// Control point op codes.
inline constexpr std::uint8_t kOpRequestControl = 0x00;
inline constexpr std::uint8_t kOpReset = 0x01;
inline constexpr std::uint8_t kOpSetTargetPower = 0x05;
inline constexpr std::uint8_t kOpStartOrResume = 0x07;
inline constexpr std::uint8_t kOpSimulationParameters = 0x11;
inline constexpr std::uint8_t kOpResponseCode = 0x80;

// Control point result codes.
inline constexpr std::uint8_t kResultSuccess = 0x01;
inline constexpr std::uint8_t kResultOpCodeNotSupported = 0x02;
inline constexpr std::uint8_t kResultInvalidParameter = 0x03;
inline constexpr std::uint8_t kResultOperationFailed = 0x04;
inline constexpr std::uint8_t kResultControlNotPermitted = 0x05;

// The fixed simulation resistances: rolling 40 x 0.0001 and wind 51 x 0.01 kg/m.
inline constexpr std::uint8_t kRollingResistance = 40;
inline constexpr std::uint8_t kWindResistance = 51;

// What one indoor bike data value carried. A field its flags announce but that lies past the
// end stays empty, as does everything behind it.
struct IndoorBikeRecord {
    std::optional<std::uint16_t> flags;
    bool hasCadence = false;
    bool hasPower = false;
    std::optional<int> speed;          // 0.01 km/h
    std::optional<int> cadence;        // rpm, rounded half to even from 0.5 rpm units
    std::optional<int> totalDistance;  // metres
    std::optional<int> power;          // watts; below 0 reads 0
    std::optional<int> elapsedTime;    // seconds
    bool complete = false;             // every field the flags announce was there
};

struct FeatureRecord {
    std::optional<std::uint32_t> machineFeatures;
    std::optional<std::uint32_t> targetSettings;
};

struct ControlResponse {
    std::uint8_t requestOpCode = 0;
    std::optional<std::uint8_t> result;  // none: cut before the result byte
};

IndoorBikeRecord ParseIndoorBikeData(SensorBytes bytes);
FeatureRecord ParseFeature(SensorBytes bytes);
// None when the value is no response (byte 0 other than 0x80) or too short for its op code.
std::optional<ControlResponse> ParseControlResponse(SensorBytes bytes);

// Half units to whole ones, halves to the even neighbour.
int HalvesToNearestEven(std::uint32_t halves);
// The grade field of the simulation parameters: percent / 0.01 in single precision, truncated
// toward zero and held inside the signed 16-bit range (a value beyond it would wrap to the
// opposite sign on the wire). NaN gives 0.
std::int16_t GradeField(float slopepercentage);

std::vector<std::uint8_t> RequestControl();
std::vector<std::uint8_t> StartOrResume();
std::vector<std::uint8_t> SimulationParameters(float slopepercentage);
std::vector<std::uint8_t> TargetPower(int power);

}  // namespace nolvi::ftms
