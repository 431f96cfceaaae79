#pragma once

#include "app/MAPage.h"
#include "app/PageTable.h"
#include "app/Wiring.h"
#include "platform/Component.h"

namespace nolvi {

class ActivityBrowser;
class Node;
class WebImage;

// The dashboard's activity browser with its tabs, filter bars and search form (BrowserScene.cpp).
ActivityBrowser& BuildActivityBrowser(Node& homePage);

// The home pages (category "2").
class Cat2Home : public Component, public Wired {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The home page 2-0; the gateway returns here when a link fails.
    Ref<MAPage> homePage;
    // The home page's main picture and its list of recent roads, events and workouts.
    Ref<WebImage> mainImage;
    Ref<ActivityBrowser> browser;
    // Shown while the account is not linked to TrainingPeaks (the connected services say).
    NodeRef TPConnectBtn;

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("homePage", homePage);
        check.Reference("mainImage", mainImage);
        check.Reference("browser", browser);
        check.Reference("TPConnectBtn", TPConnectBtn);
    }
};

}  // namespace nolvi
