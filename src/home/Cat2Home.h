#pragma once

#include "app/MAPage.h"
#include "platform/Component.h"

namespace nolvi {

// The home pages (category "2").
class Cat2Home : public Component {
public:
    // The home page 2-0; the gateway returns here when a link fails.
    Ref<MAPage> homePage;
};

}  // namespace nolvi
