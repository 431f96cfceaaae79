#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "platform/ui/Layout.h"
#include "roads_events/ActivityScroll.h"

namespace nolvi {

// Pages/2-0/Browser/List     the activity list of the three tabs
ActivityBrowser& BuildActivityBrowser(Node& page) {
    NodePtr browser = ui::Anchored(page, "Browser", {0.5f, 0}, {0, 1400}, {1000, 900});
    auto& activities = browser->AddComponent<ActivityBrowser>();
    NodePtr list = ui::Stretched(*browser, "List");
    activities.list = list->Weak();
    activities.eventsScroll = &OptimizedScrollViews::ActivityBrowser::ActivityScroll::Make(*list);
    return activities;
}

}  // namespace nolvi
