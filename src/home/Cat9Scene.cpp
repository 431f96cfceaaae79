#include "app/PageManager.h"
#include "app/Scenes.h"
#include "home/Cat9Manager.h"

namespace nolvi {

const PageTable& Cat9Manager::Table() {
    static const PageTable table = {
        {.category = "9", .id = "0", .title = "Workouts", .useBackButton = true, .menu = {6}},
    };
    return table;
}

void BuildCat9Scene(CategoryScene& scene) {
    scene.AddPages(Cat9Manager::Table());
    scene.pageManager.Cat9Manager =
        &scene.categories.AddChild("Cat9Manager")->AddComponent<Cat9Manager>();
}

}  // namespace nolvi
