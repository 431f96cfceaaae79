#include "roads_events/OrganizeEventRoadsScroll.h"

#include "platform/ui/Layout.h"

namespace nolvi::OptimizedScrollViews::EventRoads {

OrganizeEventRoadsScroll& OrganizeEventRoadsScroll::Make(Node& parent, Vec2 pos, Vec2 size) {
    NodePtr node = ui::Anchored(parent, "OrganizeEventRoads", {0.5f, 0}, pos, size);
    return node->AddComponent<OrganizeEventRoadsScroll>();
}

void OrganizeEventRoadsScroll::Setup(std::vector<std::shared_ptr<APIDef::RoadForEvent>> roads) {
    parameters.RoadsList = std::move(roads);
}

void OrganizeEventRoadsScroll::Clear() {
    parameters.RoadsList.clear();
    parameters.Images.reset();
    inited = false;
    currentIndex = 0;
}

void OrganizeEventRoadsScroll::AddNewItems(int) {}
void OrganizeEventRoadsScroll::RemoveAllItems() {}

}  // namespace nolvi::OptimizedScrollViews::EventRoads
