/*
 * Turns raw values of the standard Bluetooth LE heart rate, cycling power, speed and cadence, and
 * power feature characteristics into plain records. A parser reads the flags first, then moves an
 * offset over the fields they announce, and returns what it has so far when a field is cut off.
 * Reads go through SensorManager::ReadField, which answers none instead of throwing, and nothing
 * is kept between calls.
 */
#include "sensors/Profiles.h"

#include <algorithm>

#include "sensors/SensorManager.h"

namespace nolvi::profiles {

namespace {

// The time sits directly behind the count, so a 32-bit count at byte 1 puts it at byte 5. Half a
// pair counts as none.
std::optional<Revolutions> ReadRevolutions(SensorBytes bytes, int countBits, int at) {
    const auto count = SensorManager::ReadField(bytes, countBits, at);
    const auto time = SensorManager::ReadField(bytes, 16, at + countBits / 8);
    if (!count || !time) return std::nullopt;
    return Revolutions{static_cast<std::int64_t>(*count), static_cast<int>(*time)};
}

}  // namespace

// For example 0xFFFF is -1 as a signed value and gives 0, while 0x00FA gives 250.
int NonNegativePower(std::uint16_t raw) {
    // Back-pedalling or a zero offset sends a signed value below 0; no rider makes negative
    // watts, and the road server's field has no sign.
    return std::max(0, static_cast<int>(static_cast<std::int16_t>(raw)));
}

std::string PlatformUUID(const std::string& shortUUID) {
    return SensorManager::FullUUID(shortUUID);
}

HeartRateRecord ParseHeartRate(SensorBytes bytes) {
    HeartRateRecord out;
    const auto flags = SensorManager::ReadField(bytes, 8, 0);
    if (!flags) return out;
    // The flag sets the width: the bytes 2C 01 read 300 with it and 44 without it.
    const auto hr = SensorManager::ReadField(bytes, (*flags & kHrValueIs16Bit) ? 16 : 8, 1);
    if (hr) out.hr = static_cast<int>(*hr);
    return out;
}

CyclingPowerRecord ParseCyclingPower(SensorBytes bytes) {
    CyclingPowerRecord out;
    const auto flags = SensorManager::ReadField(bytes, 8, 0);
    if (!flags) return out;
    out.flags = static_cast<std::uint8_t>(*flags);
    out.hasWheel = (*flags & kCpWheelData) != 0;
    out.hasCrank = (*flags & kCpCrankData) != 0;
    const auto raw = SensorManager::ReadField(bytes, 16, 2);
    if (!raw) return out;
    out.power = NonNegativePower(static_cast<std::uint16_t>(*raw));
    int offset = 4;
    // Optional fields shift what follows. Flags 0x25 give 4 + 1 + 2 = 7, so the crank count is at
    // byte 7 and its time at byte 9.
    if (*flags & kCpPedalBalance) offset += 1;
    if (*flags & kCpAccumulatedTorque) offset += 2;
    if (out.hasWheel) {
        // Wheel data is not used, but it must be there for the crank data behind it.
        if (!ReadRevolutions(bytes, 32, offset)) return out;
        offset += 6;
    }
    if (out.hasCrank) {
        out.crank = ReadRevolutions(bytes, 16, offset);
        if (!out.crank) return out;
    }
    out.complete = true;
    return out;
}

SpeedCadenceRecord ParseSpeedCadence(SensorBytes bytes) {
    SpeedCadenceRecord out;
    const auto flags = SensorManager::ReadField(bytes, 8, 0);
    if (!flags) return out;
    out.flags = static_cast<std::uint8_t>(*flags);
    out.hasWheel = (*flags & kCscWheelData) != 0;
    out.hasCrank = (*flags & kCscCrankData) != 0;
    int offset = 1;
    // With flags 0x03 the wheel pair fills bytes 1 to 6 and the crank pair starts at 7.
    if (out.hasWheel) {
        out.wheel = ReadRevolutions(bytes, 32, offset);
        if (!out.wheel) return out;
        offset += 6;
    }
    if (out.hasCrank) {
        out.crank = ReadRevolutions(bytes, 16, offset);
        if (!out.crank) return out;
    }
    out.complete = true;
    return out;
}

PowerFeatureRecord ParsePowerFeature(SensorBytes bytes) {
    PowerFeatureRecord out;
    out.features = SensorManager::ReadField(bytes, 32, 0);
    if (out.features)
        out.distributedPower = ((*out.features >> kCpFeatureDistributedShift) &
                                kCpFeatureDistributedMask) == kCpFeatureDistributedDoubled;
    return out;
}

}  // namespace nolvi::profiles
