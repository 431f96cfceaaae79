#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

namespace OptimizedScrollViews::ActivityBrowser {
class ActivityScroll;
}

// The dashboard's three-tab browser: running roads, events page by page with three filters and
// a search form, and the workout library, the TrainingPeaks calendar or the user's uploads, all
// in one activity list.
class ActivityBrowser : public Component {
public:
    // Every running road server, in the current road sort order; empty until loaded.
    std::vector<std::shared_ptr<APIDef::RoadInfo>> cachedRoads;
    // The first page of the current event list or search.
    std::vector<std::shared_ptr<APIDef::RoadInfo>> cachedEvents;

    // The list view of all three tabs.
    Ref<OptimizedScrollViews::ActivityBrowser::ActivityScroll> eventsScroll;

    // Tab shown: -1 none, 0 roads, 1 events, 2 workouts.
    int currentView = -1;
    // Event list: 0 upcoming, 1 subscribed, 2 completed, 3 search.
    int eventFilter = 0;
    // Road sort directions: true ascending.
    bool SortRoadsByLengthDir = false;
    bool SortRoadsByRiderDir = false;
    bool SortRoadsByElevDir = false;
    bool SortRoadsBySubscribedDir = false;

    // The container of the shared list's rows.
    NodeRef list;

    void Init();
    // Forgets the cached lists and road sort directions, selects no tab and empties the list.
    void Reset();
    void OpenJustRideTab();
    void OpenEventTab();
    void OpenWorkoutTab();
    void SortEventsByDate(bool autoSwitch);
    void SortEventsByRiders(bool autoSwitch);
    void SortEventsByMine(bool autoSwitch);
    void Refresh();
    // The delete button of an uploaded workout's row; id is the workout's id in decimal.
    void DeleteUploadedWorkout(const std::string& id);
};

}  // namespace nolvi
