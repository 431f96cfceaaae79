#pragma once

#include <string>

namespace nolvi {

// The kinds of start point a row offers.
enum class StartLocationType : int { landmark = 0, user = 1, segment = 2 };

// Where a ride is to start: a plain record made by the start-point rows and the pages that
// start rides.
struct StartRideInfo {
    std::string roadUUID;  // the road server, where the maker knows it
    int section = 0;
    bool reversed = false;
    std::string rideWith;  // the uuid of the rider to ride with; empty for none
    StartLocationType locationType = StartLocationType::landmark;
};

}  // namespace nolvi
