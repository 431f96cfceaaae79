#pragma once

#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

// The riding page (category "10").
class CatXRiding : public Component {
public:
    // The part of the riding page that is shown while a ride runs.
    NodeRef ridingArea;

    // True while the riding area is shown, that is while a ride runs.
    bool IsCurrentlyRiding() const;
};

}  // namespace nolvi
