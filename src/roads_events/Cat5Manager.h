#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/PageTable.h"
#include "backend/APIManager.h"
#include "backend/RoadNode.h"
#include "backend/WebNodes.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"

namespace nolvi {

// The roads pages (category "5").
class Cat5Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The id of the workout the roads page holds to resume; "" when none.
    std::string resumeWorkoutId;
    // Where the current ride would be taken up again: the road server's uuid ("" for none),
    // the user's section and direction on it.
    std::string resumeRoadUUID;
    int resumeSection = 0;
    bool resumeDirection = false;
    // True while the start panel is pulled up.
    bool panelIsUp = false;

    // The node loader through which the roads, events and riding pages ask for node files.
    Ref<WebNodes> webNodes;

    // The road servers running now, as the last "roads/started" reply listed them.
    std::vector<std::shared_ptr<APIDef::RoadInfo>> startedRoads;

    // Node lists by node-file URL, filled by the node loader's parse threads. Shared so that a
    // parse that ends after this page is gone still has somewhere to put its list.
    const std::shared_ptr<NodesDic> nodesDic = std::make_shared<NodesDic>();

    // Logged in: fetches the started roads (and shows the first when andDisplay).
    void GetRoads(bool andDisplay);

    bool IsWorkoutEnabled() const { return !resumeWorkoutId.empty(); }
    // Starts the current ride again on the Screen App at the user's last section and direction.
    void ResumeRide();

private:
    // The fetch in flight; a newer one replaces it, so an older list never lands last.
    APIManager::CancelSourcePtr roadsCall_;
};

}  // namespace nolvi
