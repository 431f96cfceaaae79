#include "ride/EndRideSegmentElement.h"

#include "platform/ui/RemapRefs.h"

namespace nolvi {

void EndRideSegmentElement::Awake() {
    if (bound_) return;
    for (Ref<Text>* label : {&nameLabel, &time, &rank})
        if (Text* t = label->Get()) t->text.clear();
}

void EndRideSegmentElement::Setup(int placement,
                                  const std::vector<ScrollviewElementData>& allData) {
    ScrollViewElement::Setup(placement, allData);
    if (placement < 0 || static_cast<std::size_t>(placement) >= allData.size()) return;
    bound_ = true;
    const ScrollviewElementData& row = allData[static_cast<std::size_t>(placement)];
    if (Text* t = nameLabel.Get()) t->text = row.Text("name");
    if (Text* t = time.Get()) t->text = row.Text("time");
}

void EndRideSegmentElement::RemapReferences(const CloneMap& map) {
    RemapComponent(nameLabel, map);
    RemapComponent(time, map);
    RemapComponent(rank, map);
}

}  // namespace nolvi
