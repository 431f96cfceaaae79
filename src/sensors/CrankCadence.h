#pragma once

#include <cstdint>

namespace nolvi {

// The previous measurement of one revolution counter; -1 until the first.
struct RevolutionCounter {
    std::int64_t lastRevolutions = -1;
    std::int64_t lastEventTime = -1;
};

// Cadence from cumulative revolutions, shared by the power meters, the trainers that send a
// cycling power measurement and the speed-and-cadence sensor.
enum class CadenceVariant {
    power,         // coasts to 0 after 24 still measurements; above 254 is invalid
    speedCadence,  // coasts to 0 after 6; a rate above 255 is ignored
};

struct CadenceState {
    RevolutionCounter crank;
    // Consecutive measurements without a new event; a sensor's wheel and crank share it.
    int coastingCounter = 0;
    int cadence = 0;
    // Power variant only: the last computed cadence was above 254.
    bool invalid = false;
};

inline constexpr int kPowerCoastingLimit = 24;
inline constexpr int kSpeedCadenceCoastingLimit = 6;

// One measurement (raw 16-bit count and event time) of `counter`. No wrap-around arithmetic:
// the measurement after a counter or time wraps only re-bases.
void ComputeCrankCadence(CadenceVariant variant, CadenceState& state, RevolutionCounter& counter,
                         double revolutions, double eventTime);
inline void ComputeCrankCadence(CadenceVariant variant, CadenceState& state, double revolutions,
                                double eventTime) {
    ComputeCrankCadence(variant, state, state.crank, revolutions, eventTime);
}

}  // namespace nolvi
