#include "app/PageManager.h"
#include "app/Scenes.h"
#include "home/Cat4Equipment.h"

namespace nolvi {

const PageTable& Cat4Equipment::Table() {
    static const PageTable table = {
        {.category = "4", .id = "0", .title = "Equipment", .useBackButton = true, .menu = {4}},
    };
    return table;
}

void BuildCat4Scene(CategoryScene& scene) {
    scene.AddPages(Cat4Equipment::Table());
    scene.pageManager.cat4Equipment =
        &scene.categories.AddChild("Cat4Equipment")->AddComponent<Cat4Equipment>();
}

}  // namespace nolvi
