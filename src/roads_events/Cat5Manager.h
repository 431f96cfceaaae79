#pragma once

#include <string>

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

// The roads pages (category "5").
class Cat5Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The id of the workout the roads page holds to resume; "" when none.
    std::string resumeWorkoutId;
    // True while the start panel is pulled up.
    bool panelIsUp = false;

    // Logged in: fetches the started roads (and shows the first when andDisplay).
    void GetRoads(bool andDisplay);

    bool IsWorkoutEnabled() const { return !resumeWorkoutId.empty(); }
};

}  // namespace nolvi
