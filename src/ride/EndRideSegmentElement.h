#pragma once

#include <vector>

#include "app/ScrollViewElement.h"
#include "platform/ui/Text.h"

namespace nolvi {

// A row of the summary's segment results: the segment's name, the rider's time on it and a
// rank (no rank is known yet, so it stays empty).
class EndRideSegmentElement : public Cloneable<EndRideSegmentElement, ScrollViewElement> {
public:
    Ref<Text> nameLabel, time, rank;

    // Fills the name and time from the row data's "name" and "time" texts.
    void Setup(int placement, const std::vector<ScrollviewElementData>& allData) override;
    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;

private:
    void Empty();
    // Set by Setup, which may come before the row is first shown.
    bool bound_ = false;
};

}  // namespace nolvi
