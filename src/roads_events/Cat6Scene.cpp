#include "app/PageManager.h"
#include "app/Scenes.h"
#include "roads_events/Cat6Manager.h"

namespace nolvi {

// Back from organising an event shows the event it made; back to the sign-up ends on the list.
const PageTable& Cat6Manager::Table() {
    static const PageTable table = {
        {.category = "6", .id = "0", .title = "Events", .useBackButton = true, .menu = {3}},
        {.category = "6",
         .id = "2",
         .title = "Organise event",
         .useBackButton = true,
         .menu = {3},
         .back = BackRule::OpenInstead("6", "4")},
        {.category = "6",
         .id = "3",
         .title = "Event sign-up",
         .useBackButton = true,
         .menu = {3},
         .back = BackRule::ArriveOpens("6", "0")},
        {.category = "6", .id = "4", .title = "Event detail", .useBackButton = true, .menu = {3}},
    };
    return table;
}

void BuildCat6Scene(CategoryScene& scene) {
    scene.AddPages(Cat6Manager::Table());
    scene.pageManager.Cat6Manager =
        &scene.categories.AddChild("Cat6Manager")->AddComponent<Cat6Manager>();
}

}  // namespace nolvi
