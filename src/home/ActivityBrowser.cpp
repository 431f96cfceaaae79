#include "home/ActivityBrowser.h"

#include "platform/Engine.h"

namespace nolvi {

void ActivityBrowser::Reset() {
    SortRoadsByLengthDir = false;
    SortRoadsByRiderDir = false;
    SortRoadsByElevDir = false;
    currentView = -1;
    cachedRoads.clear();
    cachedEvents.clear();
    auto rows = list.lock();
    Engine* engine = Engine::Current();
    if (!rows || !engine) return;
    // A copy: destroying takes effect at the end of the frame, but the list may change first.
    const std::vector<NodePtr> children = rows->Children();
    for (const NodePtr& row : children) engine->Destroy(row.get());
}

}  // namespace nolvi
