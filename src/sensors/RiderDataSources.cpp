#include "sensors/RiderDataSources.h"

namespace nolvi {

std::function<std::optional<double>()>& MyRiderSlopeSource() {
    static std::function<std::optional<double>()> source;
    return source;
}

std::optional<double> MyRiderSlope() {
    auto& source = MyRiderSlopeSource();
    if (!source) return std::nullopt;
    return source();
}

}  // namespace nolvi
