#pragma once

#include <memory>
#include <string>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "roads_events/StartRideInfo.h"

namespace nolvi {

// One start-point row of the roads page: its number, its name and the start point it offers.
// The row finds its texts by name ("Number", "Name", "Detail", "Selected"), so a copy of the
// template needs no rewiring.
class LocationMenuItem : public Cloneable<LocationMenuItem> {
public:
    using LocationType = StartLocationType;

    LocationType locationType = LocationType::landmark;
    std::shared_ptr<APIDef::Landmark> landmark;
    std::shared_ptr<APIDef::UserActive> user;
    std::shared_ptr<APIDef::Segment> segment;
    std::shared_ptr<StartRideInfo> startRideInfo;
    bool flipped = false;

    void SetInfo(int number, std::shared_ptr<APIDef::Landmark> info,
                 std::shared_ptr<StartRideInfo> start, bool roadFlipped);
    void SetInfo(int number, std::shared_ptr<APIDef::UserActive> info,
                 std::shared_ptr<StartRideInfo> start, bool roadFlipped);
    void SetInfo(int number, std::shared_ptr<APIDef::Segment> info,
                 std::shared_ptr<StartRideInfo> start, bool roadFlipped);

    // The text of the number label, as the fly-over sends it.
    std::string NumberText() const;
    // The name of the landmark, rider or segment.
    std::string Name() const;
    void SetSelected(bool selected);
    bool IsSelectedRow() const { return selected_; }

private:
    void SetTexts(int number, const std::string& name, const std::string& detail);
    bool selected_ = false;
};

}  // namespace nolvi
