#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/PageTable.h"
#include "app/Wiring.h"
#include "backend/records/AccountRecords.h"
#include "link/CoreCommunicatorTCP.h"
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
    // A ride start or resume was sent to the Screen App; its riding status is awaited.
    bool loadRequest = false;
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

    // A rider of the nearby riders list, with what the road server told of it.
    struct Rider {
        std::string id;  // short id as decimal text
        std::shared_ptr<CoreCommunicator::UsersInfoPacket::UserInfo> userInfo;
    };
    std::vector<Rider> riderList;

    // The end of the ride: the user asked to leave it; the summary the road server sent; its
    // segment times.
    bool leaveRideRequested = false;
    std::shared_ptr<APIDef::SummaryRideInfo> summary;
    std::vector<CoreCommunicator::SegmentsTimesPacket::Payload> segmentResultsPayload;
    void PopulateSummaryScreen(std::shared_ptr<APIDef::SummaryRideInfo> summaryRideInfo);
    void LeaveRideTimeOut();
    void StopApps();
    void UpdateEndRide(const std::vector<CoreCommunicator::SegmentsTimesPacket::Payload>& times);

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("ridingArea", ridingArea);
    }
};

}  // namespace nolvi
