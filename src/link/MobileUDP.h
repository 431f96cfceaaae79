#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/RoadRecords.h"
#include "link/CoreCommunicatorUDP.h"

namespace nolvi {

// The road-server UDP link as the phone uses it: joining a road, the sensor relay four times a
// second, the watchdog that rebuilds every link when the road server falls silent, and focus.
class MobileUDP : public CoreCommunicator::UDP {
public:
    static constexpr double kRelaySeconds = 0.25;
    static constexpr double kSilenceSeconds = 6;
    // Rebuilds in a row that bring no activity back before the road is looked up again.
    static constexpr int kRejoinsBeforeLookup = 5;
    int checkConnectionInterval = 2;  // s

    std::shared_ptr<APIDef::RoadInfo> roadToReconnectTo;  // kept after Disconnect
    std::string connectedToUUID;                          // "" while no road is joined
    std::uint16_t shortID = 0;

    // Throws std::invalid_argument when udpPort is no decimal number (after the first steps).
    void ConnectToRoad(std::shared_ptr<APIDef::RoadInfo> road);
    void Disconnect();

    // The relay's tick and the watchdog's check.
    void SendSensorsData();
    void CheckMobileSockets();
    void OnFocusChanged(bool focused);

    // The road has fallen silent and not come back yet.
    bool RoadLost() const { return roadLost_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ReconnectEverything();
    // A silent check: rebuild, or after too many rebuilds ask where the road is now.
    void Rejoin();
    void LookUpRoad();
    void OnRoadLookedUp(const std::vector<std::shared_ptr<APIDef::RoadInfo>>& roads);
    void SetRoadLost(bool lost);

    Event<bool>::Token focusToken_ = 0;
    // Inside the watchdog's own rebuild: leaving and joining keep the counts below.
    bool rejoining_ = false;
    int failedRejoins_ = 0;
    bool roadLost_ = false;
    bool lookingUp_ = false;
    double joinedAt_ = 0;  // steady seconds of the last join
    // Counts the rides joined from outside, so a late lookup of an earlier one is ignored.
    std::uint64_t rideGeneration_ = 0;
};

}  // namespace nolvi
