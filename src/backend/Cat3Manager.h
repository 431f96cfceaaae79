#pragma once

#include <vector>

#include "app/MAPage.h"
#include "app/PageTable.h"
#include "app/Wiring.h"
#include "platform/Component.h"

namespace nolvi {

// The account pages (category "3"): login, registration, profile.
class Cat3Manager : public Component, public Wired {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The category's pages in layout order: 0 the profile page, 1 the login page. Their
    // positions in the layout are the rest and slide-start positions of every page.
    std::vector<Ref<MAPage>> pages;

    // Entry of the category: the profile page while logged in, else the login page and the
    // start-up checks.
    void OpenCatHomePage();

    void DeclareWiring(WiringCheck& check) const override {
        static const Ref<MAPage> none;
        check.Reference("pages[0]", pages.size() > 0 ? pages[0] : none);
        check.Reference("pages[1]", pages.size() > 1 ? pages[1] : none);
    }
};

}  // namespace nolvi
