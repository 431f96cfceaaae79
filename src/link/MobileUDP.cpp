#include "link/MobileUDP.h"

namespace nolvi {

void MobileUDP::ConnectToRoad(std::shared_ptr<APIDef::RoadInfo>) {}
void MobileUDP::Disconnect() {}
void MobileUDP::SendSensorsData() {}
void MobileUDP::CheckMobileSockets() {}
void MobileUDP::OnFocusChanged(bool) {}
void MobileUDP::OnEnable() {}
void MobileUDP::OnDisable() {}
void MobileUDP::OnDestroy() {
    UDP::OnDestroy();
}
void MobileUDP::ReconnectEverything() {}

}  // namespace nolvi
