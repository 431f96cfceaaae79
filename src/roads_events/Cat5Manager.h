#pragma once

#include <string>

#include "platform/Component.h"

namespace nolvi {

// The roads pages (category "5").
class Cat5Manager : public Component {
public:
    // The id of the workout the roads page holds to resume; "" when none.
    std::string resumeWorkoutId;

    bool IsWorkoutEnabled() const { return !resumeWorkoutId.empty(); }
};

}  // namespace nolvi
