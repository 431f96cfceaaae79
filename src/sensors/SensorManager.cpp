#include "sensors/SensorManager.h"

#include <cstdio>

#include "platform/Log.h"

namespace nolvi {

namespace {

std::string Hex(SensorBytes bytes) {
    std::string out;
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

template <class Deliver>
bool Guarded(ISensor& sensor, SensorBytes bytes, const char* what, Deliver deliver) {
    try {
        deliver();
        return true;
    } catch (const SensorManager::ValueOutOfRange& e) {
        Log::Warning("SensorManager: " + sensor.name() + " " + what + " " + Hex(bytes) +
                     " dropped: " + e.what());
        return false;
    }
}

}  // namespace

std::string SensorManager::FullUUID(const std::string& shortUUID) {
    return "0000" + shortUUID + "-0000-1000-8000-00805F9B34FB";
}

double SensorManager::GetCharacteristicValue(SensorBytes bytes, int size, int atIndex) {
    if (size != 8 && size != 16 && size != 32)
        throw ValueOutOfRange("no reader for a field of " + std::to_string(size) + " bits");
    const std::size_t width = static_cast<std::size_t>(size / 8);
    if (atIndex < 0 || static_cast<std::size_t>(atIndex) > bytes.size() ||
        bytes.size() - static_cast<std::size_t>(atIndex) < width)
        throw ValueOutOfRange("a field of " + std::to_string(size) + " bits at byte " +
                              std::to_string(atIndex) + " lies past the end of " +
                              std::to_string(bytes.size()) + " bytes");
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < width; ++k)
        value |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(atIndex) + k])
                 << (8 * k);
    return static_cast<double>(value);
}

bool SensorManager::ReadSafely(ISensor& sensor, SensorBytes bytes) {
    return Guarded(sensor, bytes, "value", [&] { sensor.Read(bytes); });
}

bool SensorManager::IndicateSafely(ISensor& sensor, SensorBytes bytes) {
    return Guarded(sensor, bytes, "indication", [&] { sensor.Indicate(bytes); });
}

void SensorManager::AddSuperUserSensors() {}

}  // namespace nolvi
