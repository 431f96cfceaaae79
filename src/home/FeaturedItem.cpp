/*
 * Fills a featured tile and handles its tap, both choosing by type: a race works through
 * featuredEventInfo and a road through featuredRoadInfo, so the matching record has to be set
 * before either call.
 */
#include "home/FeaturedItem.h"

#include "app/PageManager.h"
#include "backend/WebImage.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

void FeaturedItem::SetInfo(const std::string& label) {
    if (auto tile = gameObject.lock()) tile->SetActive(true);
    if (Text* t = featuredLabel.Get()) t->text = label;
    const APIDef::RoadInfo* road = nullptr;
    if (type == FeatureType::race && featuredEventInfo)
        road = featuredEventInfo->roadInfo.get();
    else if (type == FeatureType::road)
        road = featuredRoadInfo.get();
    // A rider, a product or a tile without its record stops here: it is shown and labelled, but
    // its picture and name stay as they were.
    if (!road) return;
    if (WebImage* picture = image.Get()) picture->LoadImage(road->banner_url);
    if (Text* t = nameLabel.Get()) t->text = road->label;
}

void FeaturedItem::Onclick() {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    if (type == FeatureType::race && featuredEventInfo) {
        if (Cat6Manager* events = pm->Cat6Manager.Get())
            events->OpenDetailEvent(featuredEventInfo, true, nullptr);
    } else if (type == FeatureType::road && featuredRoadInfo) {
        // The page changes even when cat5Manager is null; then no road is opened on it.
        pm->JumpToPage("5", "0");
        if (Cat5Manager* roads = pm->cat5Manager.Get())
            roads->OpenCatAndShowRoad(featuredRoadInfo->uuid);
    }
}

}  // namespace nolvi
