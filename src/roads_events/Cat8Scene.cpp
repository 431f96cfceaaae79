#include "app/PageManager.h"
#include "app/Scenes.h"
#include "roads_events/Cat8Manager.h"

namespace nolvi {

const PageTable& Cat8Manager::Table() {
    static const PageTable table = {
        {.category = "8", .id = "0", .title = "Orvane roads", .useBackButton = true, .menu = {5}},
    };
    return table;
}

void BuildCat8Scene(CategoryScene& scene) {
    scene.AddPages(Cat8Manager::Table());
    scene.pageManager.Cat8Manager =
        &scene.categories.AddChild("Cat8Manager")->AddComponent<Cat8Manager>();
}

}  // namespace nolvi
