/*
 * Reads fitness machine values into records and builds control point commands, without keeping any
 * state between calls. The indoor bike parser walks the value once with a running offset, taking
 * or stepping over each announced field and returning what it has at the first one that does not
 * fit. Multi-byte command fields go out low byte first.
 */
#include "sensors/FtmsProfile.h"

#include <cmath>

#include "sensors/Profiles.h"
#include "sensors/SensorManager.h"

namespace nolvi::ftms {

namespace {

std::optional<int> Read16(SensorBytes bytes, int at) {
    const auto v = SensorManager::ReadField(bytes, 16, at);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

// Joins two reads: low 0x86A0 and high 0x01 give 0x186A0, which is 100000.
std::optional<int> Read24(SensorBytes bytes, int at) {
    const auto low = SensorManager::ReadField(bytes, 16, at);
    const auto high = SensorManager::ReadField(bytes, 8, at + 2);
    if (!low || !high) return std::nullopt;
    return static_cast<int>(*low | (*high << 16));
}

// A field that is only stepped over: false when it does not fit.
bool Fits(SensorBytes bytes, int at, int width) {
    // The sign is checked before the casts, since a negative offset would become a huge unsigned
    // number.
    return at >= 0 &&
           static_cast<std::size_t>(at) + static_cast<std::size_t>(width) <= bytes.size();
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

int HalvesToNearestEven(std::uint32_t halves) {
    // 171 halves (85.5) give 86, while 169 halves (84.5) give 84.
    const auto whole = static_cast<int>(halves / 2);
    // An exact half rounds up only from an odd whole number.
    return (halves % 2 == 1 && whole % 2 == 1) ? whole + 1 : whole;
}

IndoorBikeRecord ParseIndoorBikeData(SensorBytes bytes) {
    IndoorBikeRecord out;
    const auto raw = SensorManager::ReadField(bytes, 16, 0);
    if (!raw) return out;
    const auto flags = static_cast<std::uint16_t>(*raw);
    out.flags = flags;
    // Both markers come from the flags alone, so they can be true while the value itself is
    // missing.
    out.hasCadence = (flags & kInstantCadence) != 0;
    out.hasPower = (flags & kInstantPower) != 0;
    // Flags 0x0044 put speed at 2, cadence at 4 and power at 6. A present field that did not
    // advance the offset would shift every later one.
    int at = 2;
    if (!(flags & kMoreData)) {
        if (!(out.speed = Read16(bytes, at))) return out;
        at += 2;
    }
    if (flags & kAverageSpeed) {
        if (!Fits(bytes, at, 2)) return out;
        at += 2;
    }
    if (out.hasCadence) {
        const auto halves = SensorManager::ReadField(bytes, 16, at);
        if (!halves) return out;
        out.cadence = HalvesToNearestEven(*halves);
        at += 2;
    }
    if (flags & kAverageCadence) {
        if (!Fits(bytes, at, 2)) return out;
        at += 2;
    }
    if (flags & kTotalDistance) {
        if (!(out.totalDistance = Read24(bytes, at))) return out;
        at += 3;
    }
    if (flags & kResistanceLevel) {
        if (!Fits(bytes, at, 2)) return out;
        at += 2;
    }
    if (out.hasPower) {
        const auto watts = Read16(bytes, at);
        if (!watts) return out;
        // A negative reading, such as 0xFFFF for -1 W, becomes 0.
        out.power = profiles::NonNegativePower(static_cast<std::uint16_t>(*watts));
        at += 2;
    }
    // Behind the power only the elapsed time is kept; the rest is stepped over.
    const struct {
        std::uint16_t flag;
        int width;
    } later[] = {
        {kAveragePower, 2}, {kExpendedEnergy, 5}, {kHeartRate, 1}, {kMetabolicEquivalent, 1}};
    // The table must keep the order of the fields in the value, as each width moves the offset for
    // the next.
    for (const auto& f : later) {
        if (!(flags & f.flag)) continue;
        if (!Fits(bytes, at, f.width)) return out;
        at += f.width;
    }
    if (flags & kElapsedTime) {
        if (!(out.elapsedTime = Read16(bytes, at))) return out;
        at += 2;
    }
    // This is the last field looked at, so the offset no longer needs to move.
    if ((flags & kRemainingTime) && !Fits(bytes, at, 2)) return out;
    out.complete = true;
    return out;
}

FeatureRecord ParseFeature(SensorBytes bytes) {
    // The two words are read independently: a 4-byte value yields only the first.
    return {SensorManager::ReadField(bytes, 32, 0), SensorManager::ReadField(bytes, 32, 4)};
}

std::optional<ControlResponse> ParseControlResponse(SensorBytes bytes) {
    // For example, 80 11 01 answers op code 0x11 with success.
    if (bytes.size() < 2 || bytes[0] != kOpResponseCode) return std::nullopt;
    ControlResponse out;
    out.requestOpCode = bytes[1];
    if (bytes.size() >= 3) out.result = bytes[2];
    return out;
}

std::int16_t GradeField(float slopepercentage) {
    // Single precision on purpose: -9.95 gives -995 here and -994 in double.
    const float hundredths = slopepercentage / 0.01f;
    if (std::isnan(hundredths)) return 0;
    // The limits come before the cast, which is undefined for a float outside the target range.
    if (hundredths >= 32767.f) return 32767;
    if (hundredths <= -32768.f) return -32768;
    return static_cast<std::int16_t>(hundredths);
}

std::vector<std::uint8_t> RequestControl() {
    return {kOpRequestControl};
}

std::vector<std::uint8_t> StartOrResume() {
    return {kOpStartOrResume};
}

// 5 percent gives 11 00 00 F4 01 28 33.
std::vector<std::uint8_t> SimulationParameters(float slopepercentage) {
    std::vector<std::uint8_t> out{kOpSimulationParameters};
    Put16(out, 0);  // wind speed
    Put16(out, static_cast<std::uint16_t>(GradeField(slopepercentage)));
    out.push_back(kRollingResistance);
    out.push_back(kWindResistance);
    return out;
}

std::vector<std::uint8_t> TargetPower(int power) {
    std::vector<std::uint8_t> out{kOpSetTargetPower};
    // Only the low 16 bits are kept; 250 makes the whole command 05 FA 00.
    Put16(out, static_cast<unsigned>(power) & 0xFFFF);
    return out;
}

}  // namespace nolvi::ftms
