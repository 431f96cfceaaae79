#pragma once

#include <string>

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
    // The ride's buttons (end ride, camera, ERG); hidden outside riding mode.
    NodeRef rideControls;
    bool ridingModeEnabled = false;
    // The sensor panel shows the trainer list (power meters hidden).
    bool trainerActive = false;
    // The sensor panel's scan label and its spinner.
    NodeRef scanLabel;
    NodeRef scanSpinner;

    // Hides the scan label; an empty msg also hides the spinner, else the label takes msg and
    // is shown only when spinner is true.
    void SetScanMsg(const std::string& msg, bool spinner);

    // Leaves riding mode.
    void DisableRidingMode();

    // The camera the Screen App switched to (0 to 8); the page's camera buttons follow it
    // once they exist.
    void SetCameraFromScreenApp(int camera);
    int screenAppCamera = -1;

    // True while the riding area is shown, that is while a ride runs.
    bool IsCurrentlyRiding() const;
    // Whether the ride may turn around on its road.
    bool CanTurnAround() const;

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("ridingArea", ridingArea);
    }
};

}  // namespace nolvi
