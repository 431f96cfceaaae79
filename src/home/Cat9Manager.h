#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/PageTable.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

class SnapPageDots;

// The workouts pages (category "9").
class Cat9Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    using RoadPtr = std::shared_ptr<APIDef::RoadInfo>;
    // The started roads, one list shared with the roads page and the online riders: each
    // replaces it with its own "roads/started" reply. Absent until first loaded.
    std::optional<std::vector<RoadPtr>> roadInfos;

    // Opens the workouts page "9","0" and loads the tab last shown.
    void OpenCatHome();

    // The intensity the workout graph was last sent with; the Screen App asks for it again.
    float currentGraphFTP = 1;

    // The active tab: 0 library, 1 upcoming, 2 uploads.
    int view = 0;
    // The featured carousel: one tile per planned workout, with its page dots.
    NodeRef featuredContent;
    Ref<SnapPageDots> featuredDots;
    // The upcoming tab: the planned workouts, or the panel that asks for a TrainingPeaks link.
    NodeRef upcomingList;
    NodeRef notSyncedPanel;

    // Selects the upcoming tab and lists the planned workouts.
    void GetUpcomingWorkouts();
    // Rebuilds the featured carousel from the planned workouts.
    void GetFeaturedWorkouts();
};

}  // namespace nolvi
