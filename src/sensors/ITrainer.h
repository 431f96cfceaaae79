#pragma once

#include "sensors/ISensor.h"

namespace nolvi {

// A trainer whose resistance the app drives; the registry calls both once a second.
class ITrainer : public virtual ISensor {
public:
    // Grade in percent, after the registry's scaling.
    virtual void SetTrainerSlope(float slopepercentage) = 0;
    // ERG target in watts.
    virtual void SetTargetPower(int power) = 0;
};

}  // namespace nolvi
