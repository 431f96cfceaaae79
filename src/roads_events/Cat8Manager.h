#pragma once

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

// The user-made Orvane roads pages (category "8").
class Cat8Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
};

}  // namespace nolvi
