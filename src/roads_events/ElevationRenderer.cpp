#include "roads_events/ElevationRenderer.h"

#include "app/PageManager.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

void ElevationRenderer::Display(const std::string& nodesUrl, bool isflipped,
                                std::shared_ptr<APIDef::SegmentData> segments) {
    ready = false;
    segmentData = std::move(segments);
    flipped = isflipped;
    url = nodesUrl;
}

void ElevationRenderer::RefreshElevation(std::shared_ptr<APIDef::SegmentData> segments) {
    Display(url, flipped, std::move(segments));
}

void ElevationRenderer::Clear() {}

Vec2 ElevationRenderer::GetPositionForSection(int) const {
    return {0, 0};
}

RoadNodeList ElevationRenderer::Nodes() const {
    PageManager* pm = PageManager::instance;
    Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr;
    return roads ? roads->nodesDic->Get(url) : nullptr;
}

}  // namespace nolvi
