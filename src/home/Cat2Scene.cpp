#include "app/PageManager.h"
#include "app/Scenes.h"
#include "home/Cat2Home.h"

namespace nolvi {

const PageTable& Cat2Home::Table() {
    static const PageTable table = {
        {.category = "2", .id = "0", .title = "Home", .menu = {0}},
    };
    return table;
}

void BuildCat2Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat2Home::Table());
    auto& home = scene.categories.AddChild("Cat2Home")->AddComponent<Cat2Home>();
    home.homePage = CategoryScene::Find(pages, "2-0");
    scene.pageManager.cat2Home = &home;
}

}  // namespace nolvi
