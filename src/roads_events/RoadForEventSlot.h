#pragma once

#include <memory>
#include <string>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

class Text;
class WebImage;

// A slot that shows a road to choose for an organised event: its name and its banner.
class RoadForEventSlot : public Cloneable<RoadForEventSlot> {
public:
    // Road names longer than this are shortened in the record.
    static constexpr std::size_t kNameCharacters = 30;

    std::shared_ptr<APIDef::RoadForEvent> CurrentRoadAssigned;
    Ref<Text> Name;
    Ref<WebImage> Image;

    void AssignRoad(std::shared_ptr<APIDef::RoadForEvent> road);
    void RemapReferences(const CloneMap& map) override;
};

// The slot template: the banner picture with the road's name over its foot.
RoadForEventSlot& MakeRoadForEventSlotTemplate(Node& parent,
                                               const std::string& name = "RoadForEventSlot");

}  // namespace nolvi
