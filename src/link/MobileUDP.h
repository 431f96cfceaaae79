#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "backend/records/RoadRecords.h"
#include "link/CoreCommunicatorUDP.h"

namespace nolvi {

// The road-server UDP link as the phone uses it: joining a road, the sensor relay four times a
// second, the watchdog that rebuilds every link when the road server falls silent, and focus.
class MobileUDP : public CoreCommunicator::UDP {
public:
    static constexpr double kRelaySeconds = 0.25;
    static constexpr double kSilenceSeconds = 6;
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

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ReconnectEverything();

    Event<bool>::Token focusToken_ = 0;
};

}  // namespace nolvi
