// The Orvane roads library, a road's detail page and its edit form, sharing, import and delete.
#include "roads_events/Cat8Manager.h"

#include "backend/records/RoadRecords.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

void Cat8Manager::Start() {
    nodesDic = std::make_shared<NodesDic>();
}

void Cat8Manager::OpenOrvaneRoads() {}
void Cat8Manager::SelectLibrarySection() {}
void Cat8Manager::SelectUploadSection() {}
void Cat8Manager::getAllOrvaneRoads() {}
void Cat8Manager::SortLibraryByCreated() {}
void Cat8Manager::SortLibraryByLength() {}
void Cat8Manager::SortLibraryByElevation() {}
void Cat8Manager::ShowDetailOR(std::shared_ptr<APIDef::OrvaneRoadInfo> info) {
    currentM = std::move(info);
}
void Cat8Manager::OpenDetailTab() {}
void Cat8Manager::OpenEditTab() {}
void Cat8Manager::EditCurrentOrvaneRoad() {}
void Cat8Manager::CreateCurrentOrvaneRoad(std::shared_ptr<APIDef::OrvaneRoadInfo> road) {
    currentSelectedOR = std::move(road);
}
void Cat8Manager::ClickCountriesDropdown() {}
void Cat8Manager::GenerateOrvaneRoad() {}
void Cat8Manager::ClearErrors() {}
void Cat8Manager::ShareCurrentOrvaneRoad() {}
void Cat8Manager::ImportOrvaneRoad(const std::string&) {}
void Cat8Manager::DeleteCurrentOrvaneRoad() {}
Routine Cat8Manager::deleteOrvaneRoad() {
    co_return;
}
std::string Cat8Manager::getNodesUrl(const APIDef::RoadInfo&) const {
    return {};
}

}  // namespace nolvi
