/*
 * Fills one row of a results list from shared row data. Awake and Setup may run in either order:
 * bound_ records that Setup has written the row, so that an Awake coming later does not wipe its
 * texts.
 */
#include "ride/EndRideSegmentElement.h"

#include "platform/ui/RemapRefs.h"

namespace nolvi {

void EndRideSegmentElement::Empty() {
    for (Ref<Text>* label : {&nameLabel, &time, &rank})
        if (Text* t = label->Get()) t->text.clear();
}

void EndRideSegmentElement::Awake() {
    if (!bound_) Empty();
}

void EndRideSegmentElement::Setup(int placement,
                                  const std::vector<ScrollviewElementData>& allData) {
    ScrollViewElement::Setup(placement, allData);
    // Leaving before bound_ is set keeps an unfilled row blankable: a later Awake still clears it.
    if (placement < 0 || static_cast<std::size_t>(placement) >= allData.size()) return;
    // A row filled before it is first shown starts as empty as one shown first.
    if (!bound_) Empty();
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
