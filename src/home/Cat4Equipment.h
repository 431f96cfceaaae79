#pragma once

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

// The equipment pages (category "4").
class Cat4Equipment : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // Queues the pictures of the rider's owned products for preloading; errors are ignored.
    void GetAllItemsForPreloading();
};

}  // namespace nolvi
