#include "ride/RideManager.h"

namespace nolvi {

void RideManager::Awake() {
    if (!ClaimInstance("Don't try to create multiple instances of RideManager!")) return;
    Reset();
}

void RideManager::OnDestroy() {
    ReleaseInstance();
}

void RideManager::Reset() {
    riderList.reset();
    index_.clear();
}

void RideManager::SetRiderList(std::vector<CoreCommunicator::RiderData>& riders) {
    // Stand-in until the merge lands: the datagram replaces the list.
    riderList = riders;
}

void RideManager::DisconnectPlayer(const std::string& id) {
    (void)id;
}

}  // namespace nolvi
