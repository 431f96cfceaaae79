// The organise form: choosing a road, the four sections, the bots and the start, the workout of
// a group ride, and posting the event.
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

void Cat6Manager::OpenOrganizeEventBtn(bool) {}
void Cat6Manager::OpenOrganizeEvent() {}
void Cat6Manager::SelecRoadButton() {}
void Cat6Manager::OpenRoadSelector() {}
void Cat6Manager::ShowRoadTab(int) {}
void Cat6Manager::ShowOrvaneTab(int) {}
void Cat6Manager::ChangedRoadForEvent(std::shared_ptr<APIDef::RoadForEvent> road) {
    selectedRoadForEvent = std::move(road);
}
void Cat6Manager::OpenPreOrganizeEvent(const std::string&, bool) {}
void Cat6Manager::GroupRideCreateSelectSection(int) {}
void Cat6Manager::InputFieldFinishedEdit(int) {}
void Cat6Manager::setPrivateToggle(bool) {}
void Cat6Manager::setDistributionToggle(bool) {}
void Cat6Manager::ClickDateButton() {}
void Cat6Manager::ClickTimeButton() {}
void Cat6Manager::OpenSelectWorkoutPage() {}
void Cat6Manager::getLibraryWorkouts() {}
void Cat6Manager::getUploadsWorkouts() {}
void Cat6Manager::WorkoutSelected(std::shared_ptr<APIDef::WorkoutInfo>) {}
void Cat6Manager::OnCreateEvent() {}
void Cat6Manager::resetOrganizeEventScreen() {}
void Cat6Manager::setupDateTime() {}

}  // namespace nolvi
