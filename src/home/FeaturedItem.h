#pragma once

#include <memory>
#include <string>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

struct EventInfo;
class Text;
class WebImage;

// A featured tile's record: a road, an event, a rider or a product, with its tile's parts. The
// scene that shows such a tile sets the fields.
class FeaturedItem {
public:
    enum class FeatureType : int { road = 0, race = 1, rider = 2, equipment = 3 };

    NodeRef gameObject;
    FeatureType type = FeatureType::road;
    Ref<Text> nameLabel, featuredLabel;
    Ref<WebImage> image;
    std::shared_ptr<APIDef::RoadInfo> featuredRoadInfo;
    std::shared_ptr<EventInfo> featuredEventInfo;

    // Shows the tile with its label, and the picture and name of its road or event.
    void SetInfo(const std::string& label);
    // Opens the event or the road; riders and products do nothing.
    void Onclick();
};

}  // namespace nolvi
