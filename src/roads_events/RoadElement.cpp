/*
 * Writes a road's name into a row of a pooled list and builds the row template, whose label is the
 * "Text" child of a plain list row.
 */
#include "roads_events/RoadElement.h"

#include "platform/ui/Layout.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

void RoadElement::Setup(int placement, const std::vector<ScrollviewElementData>& allData) {
    ScrollViewElement::Setup(placement, allData);
    std::string name;
    // A placement outside the data leaves the name empty, so a reused row doesn't keep its former
    // road.
    if (placement >= 0 && static_cast<std::size_t>(placement) < allData.size())
        name = allData[static_cast<std::size_t>(placement)].Text("name");
    if (Text* t = label1.Get()) t->text = name;
}

void RoadElement::RemapReferences(const CloneMap& map) {
    RemapComponent(label1, map);
}

RoadElement& MakeRoadElementTemplate(Node& parent, const std::string& name) {
    NodePtr row = ui::MakeListRow(parent, name, "", "");
    auto& element = row->AddComponent<RoadElement>();
    if (Node* text = row->Find("Text")) element.label1 = text->GetComponent<Text>();
    return element;
}

}  // namespace nolvi
