// Characteristic values as sensors send them: every field read stays inside the value.
#include <cstdint>
#include <span>

#include "sensors/SensorManager.h"

using namespace nolvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int sizeBits = (data[0] % 5) * 8;  // 0, 8, 16, 24 and 32: unknown sizes too
    const int at = static_cast<std::int8_t>(data[1]);
    const SensorBytes value(data + 2, size - 2);
    try {
        SensorManager::GetCharacteristicValue(value, sizeBits, at);
    } catch (const SensorManager::ValueOutOfRange&) {
        // the reader's way of refusing a field outside the value
    }
    return 0;
}
