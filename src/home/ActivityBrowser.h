#pragma once

#include <memory>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

// The home page's list of recent roads, events and workouts, in tabs.
class ActivityBrowser : public Component {
public:
    // Every running road server, in the current road sort order; empty until loaded.
    std::vector<std::shared_ptr<APIDef::RoadInfo>> cachedRoads;
    // The first page of the current event list or search.
    std::vector<std::shared_ptr<APIDef::RoadInfo>> cachedEvents;
    // The cached workouts join these with the workout records.

    // Tab shown: -1 none, 0 roads, 1 events, 2 workouts.
    int currentView = -1;
    // Road sort directions: true ascending.
    bool SortRoadsByLengthDir = false;
    bool SortRoadsByRiderDir = false;
    bool SortRoadsByElevDir = false;

    // The container of the shared list's rows.
    NodeRef list;

    // Forgets the cached lists and sort directions, selects no tab and empties the list.
    void Reset();
};

}  // namespace nolvi
