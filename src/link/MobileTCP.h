#pragma once

#include "backend/records/RoadRecords.h"
#include "link/CoreCommunicatorTCP.h"

namespace nolvi {

// The road-server link as the phone uses it: joining a road as a spectator of the user's rider.
class MobileTCP : public CoreCommunicator::TCP {
public:
    // Empties the send queue, queues spectate and opens ws://ip:tcpPort/. Throws
    // std::invalid_argument, before anything is queued or opened, when tcpPort is no decimal
    // number.
    void ConnectToRoad(const APIDef::RoadInfo& road);
    // Queues spectate with the logged-in user's token and uuid and this device as clientUUID.
    void Spectate();

protected:
    std::string LinkName() const override { return "MobileTCP"; }
};

}  // namespace nolvi
