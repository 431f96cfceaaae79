/*
 * Supplies the grade under the user's rider, from the installed source function if there is one,
 * otherwise from the ride manager's latest rider data.
 */
#include "sensors/RiderDataSources.h"

#include "ride/RideManager.h"

namespace nolvi {

std::function<std::optional<double>()>& MyRiderSlopeSource() {
    static std::function<std::optional<double>()> source;
    return source;
}

std::optional<double> MyRiderSlope() {
    if (auto& source = MyRiderSlopeSource()) return source();
    const RideManager* rides = RideManager::instance;
    if (!rides || !rides->myLatestRiderData) return std::nullopt;
    return rides->myLatestRiderData->m;
}

}  // namespace nolvi
