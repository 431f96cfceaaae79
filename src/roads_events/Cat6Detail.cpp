// An event's detail page: its road, organiser, countdown, results or sign-ups and workout, and
// signing up, leaving, cancelling, sharing and joining.
#include "app/PageManager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

// Until the detail page is built: it becomes the current event and its page shows.
void Cat6Manager::OpenDetailEvent(std::shared_ptr<EventInfo> eventInfo, bool,
                                  std::shared_ptr<APIDef::WorkoutInfo>) {
    if (!eventInfo) return;
    currentEventInfo = std::move(eventInfo);
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    if (detailPage) pm->JumpToPage(detailPage.Get());
    pm->Wait(false);
}
void Cat6Manager::SetDetailEventSection(int) {}
void Cat6Manager::OnJoinRideClick(bool) {}
void Cat6Manager::OnSignUpClick() {}
void Cat6Manager::OnLeaveClick() {}
void Cat6Manager::OnDeleteClick() {}
void Cat6Manager::ShareCurrentEvent() {}

}  // namespace nolvi
