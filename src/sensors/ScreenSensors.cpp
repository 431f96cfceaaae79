#include "sensors/ScreenSensors.h"

namespace nolvi {

std::function<std::optional<RiderValues>()>& MyRiderValuesSource() {
    static std::function<std::optional<RiderValues>()> source;
    return source;
}

RiderValues MyRiderValues() {
    auto& source = MyRiderValuesSource();
    if (!source) return {};
    return source().value_or(RiderValues{});
}

void ScreenHR::Reset() {
    readReady_ = false;
    writeReady_ = false;
}

void ScreenSpeedCad::Reset() {
    readReady_ = false;
    writeReady_ = false;
}

}  // namespace nolvi
