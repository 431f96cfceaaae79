#include "app/PageManager.h"
#include "app/Scenes.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

// With a workout to resume, the roads select the workouts item of the menu.
const PageTable& Cat5Manager::Table() {
    static const PageTable table = {
        {.category = "5", .id = "0", .title = "Roads", .useBackButton = true, .menu = {1, 6}},
    };
    return table;
}

void BuildCat5Scene(CategoryScene& scene) {
    scene.AddPages(Cat5Manager::Table());
    NodePtr node = scene.categories.AddChild("Cat5Manager");
    auto& roads = node->AddComponent<Cat5Manager>();
    roads.webNodes = &node->AddComponent<WebNodes>();
    scene.pageManager.cat5Manager = &roads;
}

}  // namespace nolvi
