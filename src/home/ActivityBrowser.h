#pragma once

#include "platform/Component.h"

namespace nolvi {

// The home page's list of recent roads, events and workouts, in tabs.
class ActivityBrowser : public Component {
public:
    // Forgets the cached lists and sort directions, selects no tab and empties the list.
    void Reset();
};

}  // namespace nolvi
