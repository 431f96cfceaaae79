#pragma once

#include "sensors/ISensor.h"

namespace nolvi {

class Icadence : public virtual ISensor {
public:
    // Revolutions per minute: 255 means no cadence.
    static constexpr int kNoCadence = 255;
    virtual int cadence() const = 0;
    // The last cadence read was above 254.
    virtual bool cadenceIsInvalid() const = 0;
};

}  // namespace nolvi
