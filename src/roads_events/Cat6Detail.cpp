// An event's detail page: its road, organiser, countdown, results or sign-ups and workout, and
// signing up, leaving, cancelling, sharing and joining.
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

void Cat6Manager::OpenDetailEvent(std::shared_ptr<EventInfo>, bool,
                                  std::shared_ptr<APIDef::WorkoutInfo>) {}
void Cat6Manager::SetDetailEventSection(int) {}
void Cat6Manager::OnJoinRideClick(bool) {}
void Cat6Manager::OnSignUpClick() {}
void Cat6Manager::OnLeaveClick() {}
void Cat6Manager::OnDeleteClick() {}
void Cat6Manager::ShareCurrentEvent() {}

}  // namespace nolvi
