#include "link/MobileTCP.h"

namespace nolvi {

void MobileTCP::ConnectToRoad(const APIDef::RoadInfo&) {}

void MobileTCP::Spectate() {}

}  // namespace nolvi
