#pragma once

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

// The events pages (category "6").
class Cat6Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
};

}  // namespace nolvi
