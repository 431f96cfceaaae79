#pragma once

#include <memory>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"

namespace nolvi {

// One road card of the older road list of the developer test panel: banner, name, country.
// The card finds its parts by name ("Banner", "Name", "Country", "Flag"), so a copy of the
// template needs no rewiring; a card without a country text or flag fills what it has.
class RoadMenuItem : public Cloneable<RoadMenuItem> {
public:
    std::shared_ptr<APIDef::RoadInfo> roadInfo;
    // 1 once filled.
    int processed = 0;
    // The road's segments, fetched when the card is filled; none until they arrive.
    std::shared_ptr<APIDef::SegmentData> segmentData;

    void SetInfo(std::shared_ptr<APIDef::RoadInfo> info);
    // A tap: the card's road becomes the rider bookkeeping's focused road.
    void OnClick();
};

}  // namespace nolvi
