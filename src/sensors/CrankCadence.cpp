/*
 * Turns the difference between two cumulative measurements into revolutions per minute. The first
 * measurement, or one where a value went backwards, only becomes the base for the next.
 */
#include "sensors/CrankCadence.h"

#include <algorithm>
#include <climits>

namespace nolvi {

void ComputeCrankCadence(CadenceVariant variant, CadenceState& state, RevolutionCounter& counter,
                         double revolutions, double eventTime) {
    const auto r = static_cast<std::int64_t>(revolutions);
    const auto t = static_cast<std::int64_t>(eventTime);
    const auto r0 = counter.lastRevolutions;
    const auto t0 = counter.lastEventTime;
    if (t == t0 || r == r0) {
        const int limit =
            variant == CadenceVariant::power ? kPowerCoastingLimit : kSpeedCadenceCoastingLimit;
        // With a limit of 24, the 25th still measurement in a row zeroes the cadence.
        if (++state.coastingCounter > limit) state.cadence = 0;
    } else {
        state.coastingCounter = 0;
        // Event time counts 1/1024 s: 2 more revolutions in 1024 ticks give 120 rpm.
        if (t > t0 && r0 >= 0 && r > r0) {
            // A burst of revolutions in a tick could exceed an int; it is invalid either way.
            const double c = std::min(
                static_cast<double>(r - r0) * 60.0 / (static_cast<double>(t - t0) * (1.0 / 1024.0)),
                static_cast<double>(INT_MAX));
            // Power stores a value above 254 and flags it; the other variant keeps its previous
            // cadence when the rate exceeds 255.
            if (variant == CadenceVariant::power) {
                state.cadence = static_cast<int>(c);
                state.invalid = state.cadence > 254;
            } else if (c <= 255) {
                state.cadence = static_cast<int>(c);
            }
        }
    }
    counter.lastRevolutions = r;
    counter.lastEventTime = t;
}

}  // namespace nolvi
