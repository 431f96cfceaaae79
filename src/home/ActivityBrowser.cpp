#include "home/ActivityBrowser.h"

#include "platform/Engine.h"
#include "roads_events/ActivityScroll.h"

namespace nolvi {

void ActivityBrowser::Init() {}

void ActivityBrowser::Reset() {
    SortRoadsByLengthDir = false;
    SortRoadsByRiderDir = false;
    SortRoadsByElevDir = false;
    currentView = -1;
    cachedRoads.clear();
    cachedEvents.clear();
    if (auto* scroll = eventsScroll.Get()) scroll->Clear();
}

void ActivityBrowser::OpenJustRideTab() {}
void ActivityBrowser::OpenEventTab() {}
void ActivityBrowser::OpenWorkoutTab() {}
void ActivityBrowser::SortEventsByDate(bool) {}
void ActivityBrowser::SortEventsByRiders(bool) {}
void ActivityBrowser::SortEventsByMine(bool) {}
void ActivityBrowser::Refresh() {}
void ActivityBrowser::DeleteUploadedWorkout(const std::string&) {}

}  // namespace nolvi
