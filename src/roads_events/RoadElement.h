#pragma once

#include <vector>

#include "app/ScrollViewElement.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

namespace nolvi {

// A row of a pooled list that shows a road by the "name" of its row data.
class RoadElement : public Cloneable<RoadElement, ScrollViewElement> {
public:
    Ref<Text> label1;

    void Setup(int placement, const std::vector<ScrollviewElementData>& allData) override;
    void RemapReferences(const CloneMap& map) override;
};

// The row template: a list row whose text is the road's name.
RoadElement& MakeRoadElementTemplate(Node& parent, const std::string& name = "RoadElement");

}  // namespace nolvi
