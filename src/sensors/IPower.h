#pragma once

#include "sensors/ISensor.h"

namespace nolvi {

class IPower : public virtual ISensor {
public:
    // Watts; 0 while the sensor is timed out.
    virtual int power() const = 0;
};

}  // namespace nolvi
