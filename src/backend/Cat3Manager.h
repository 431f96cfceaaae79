#pragma once

#include <vector>

#include "app/MAPage.h"
#include "platform/Component.h"

namespace nolvi {

// The account pages (category "3"): login, registration, profile.
class Cat3Manager : public Component {
public:
    // The category's pages in layout order: 0 the profile page, 1 the login page. Their
    // positions in the layout are the rest and slide-start positions of every page.
    std::vector<Ref<MAPage>> pages;
};

}  // namespace nolvi
