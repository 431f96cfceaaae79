#pragma once

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

// The workouts pages (category "9").
class Cat9Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The intensity the workout graph was last sent with; the Screen App asks for it again.
    float currentGraphFTP = 1;
};

}  // namespace nolvi
