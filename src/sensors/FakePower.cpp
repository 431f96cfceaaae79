/*
 * Supplies stored readings without a device; any value fed restores the default power.
 */
#include "sensors/FakePower.h"

namespace nolvi {

void FakePower::Read(SensorBytes) {
    _power = kDefaultPower;
    ResetTimeOuT();
}

int FakePower::cadence() const {
    invalid_ = _cadence > 254;
    return _cadence;
}

}  // namespace nolvi
