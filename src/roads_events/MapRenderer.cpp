#include "roads_events/MapRenderer.h"

#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

void MapRenderer::Display(const std::string& nodesUrl, std::shared_ptr<APIDef::RoadInfo> road,
                          std::shared_ptr<APIDef::SegmentData> segments) {
    ready = false;
    segmentData = std::move(segments);
    roadInfo = std::move(road);
    flipped = roadInfo && roadInfo->flipped == "1";
    url = nodesUrl;
}

void MapRenderer::Clear() {}

Vec2 MapRenderer::GetPositionForSection(int) const {
    return {0, 0};
}

RoadNodeList MapRenderer::Nodes() const {
    PageManager* pm = PageManager::instance;
    Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr;
    return roads ? roads->nodesDic->Get(url) : nullptr;
}

}  // namespace nolvi
