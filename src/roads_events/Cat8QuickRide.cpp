// Scheduling an event on the shown Orvane road, the quick ride with its readiness poll, and the
// library's road carousel.
#include "roads_events/Cat8Manager.h"

namespace nolvi {

void Cat8Manager::ScheduleCurrentOrvaneRoad(bool) {}
void Cat8Manager::CreateORQuickRide() {}
void Cat8Manager::CheckQuickRideReady() {}
void Cat8Manager::ChangedRoadSelected(int) {}

}  // namespace nolvi
