#pragma once

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

// The Screen App choice and pairing pages (category "1").
class Cat1Screen : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // Ends the pairing with the connected Screen App; called only while one is connected.
    void DisconnnectScreenApp();
};

}  // namespace nolvi
