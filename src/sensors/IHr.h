#pragma once

#include "sensors/ISensor.h"

namespace nolvi {

class IHr : public virtual ISensor {
public:
    // Beats per minute.
    virtual int hr() const = 0;
};

}  // namespace nolvi
