#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/APIManager.h"
#include "backend/records/APIDefDecl.h"
#include "link/RiderData.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/SingleInstance.h"

namespace nolvi {

class Button;
class RoadMenuItem;
class Text;

// The riders of the running ride as the road server reports them, and the user's own rider
// (the one the Screen App rides).
class RideManager : public Component, public SingleInstance<RideManager> {
public:
    // Every rider heard of in this ride, in the order first heard; none until the first
    // rider-data datagram after a reset.
    std::optional<std::vector<CoreCommunicator::RiderData>> riderList;
    // The latest record of the user's own rider; none until found and after a reset.
    std::optional<CoreCommunicator::RiderData> myLatestRiderData;

    // --- The older road list of the developer test panel ----------------------------------------
    // The road of the last tapped card, and the road joined through the list.
    std::shared_ptr<APIDef::RoadInfo> focusedRoadInfo;
    std::shared_ptr<APIDef::RoadInfo> currentRideRoadInfo;
    std::vector<Ref<RoadMenuItem>> roadMenuItemList;
    Ref<Text> statusLabel;
    NodeRef roadListParent;
    NodeRef roadMenuItemTemplate;
    Ref<Button> rideButton;
    Ref<Button> endRideButton;

    // Merges one datagram's riders (main thread).
    void SetRiderList(std::vector<CoreCommunicator::RiderData>& riders);
    // Forgets one rider.
    void DisconnectPlayer(const std::string& id);
    // Forgets the riders, the own rider, the focused road and the road cards; hides the ride
    // and end-ride buttons.
    void Reset();
    // Forgets the riders and the own rider: the ride they belong to is over.
    void ForgetRiders();
    // Forgets the own rider's last record (its road stopped answering), keeping the others.
    void ForgetOwnRider() { myLatestRiderData.reset(); }

    // Logged in: fills the road cards from "roads/started".
    void GetRoads();
    void FocusOnRide(RoadMenuItem* row);
    // Starts the focused road on the Screen App (or ends it when a road was joined before) and
    // joins its road server.
    void JoinRide();
    void LeaveRide();
    void UpdateStatus(const std::string& text);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ClearRoadCards();
    void RebuildIndex();
    // The entry the own rider's short id names, or nullptr.
    const CoreCommunicator::RiderData* FindOwn(std::uint16_t shortId) const;

    // Position in riderList of the first entry of each short id, so a merge never scans the
    // list.
    std::unordered_map<std::string, std::size_t> index_;
    // The list holds an id twice (only a first datagram can bring that in).
    bool duplicates_ = false;
    // A datagram was dropped for want of a Screen App status since the last accepted one.
    bool droppedLogged_ = false;
    // The road list in flight; a newer one replaces it.
    APIManager::CancelSourcePtr roadsCall_;
};

}  // namespace nolvi
