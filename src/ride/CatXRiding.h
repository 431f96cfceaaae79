#pragma once

#include "app/PageTable.h"
#include "app/Wiring.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

// The riding page (category "10").
class CatXRiding : public Component, public Wired {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The part of the riding page that is shown while a ride runs.
    NodeRef ridingArea;
    bool ridingModeEnabled = false;

    // Leaves riding mode.
    void DisableRidingMode();

    // True while the riding area is shown, that is while a ride runs.
    bool IsCurrentlyRiding() const;

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("ridingArea", ridingArea);
    }
};

}  // namespace nolvi
