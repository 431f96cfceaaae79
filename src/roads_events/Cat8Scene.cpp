#include "app/PageManager.h"
#include "app/Scenes.h"
#include "roads_events/Cat8Manager.h"

namespace nolvi {

const PageTable& Cat8Manager::Table() {
    static const PageTable table = {
        {.category = "8", .id = "0", .title = "Orvane roads", .useBackButton = true, .menu = {5}},
        {.category = "8", .id = "1", .title = "Edit road", .useBackButton = true, .menu = {5}},
        {.category = "8", .id = "2", .title = "Orvane road", .useBackButton = true, .menu = {5}},
    };
    return table;
}

void BuildCat8Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat8Manager::Table());
    auto& orvane = scene.categories.AddChild("Cat8Manager")->AddComponent<Cat8Manager>();
    scene.pageManager.Cat8Manager = &orvane;
    orvane.OrvaneRoadsPage = CategoryScene::Find(pages, "8-0");
    orvane.OrvaneRoadsEditPage = CategoryScene::Find(pages, "8-1");
    orvane.detailPage = CategoryScene::Find(pages, "8-2");
    BuildOrvaneActions(orvane.detailPage.Get()->GetNode(), orvane);
}

}  // namespace nolvi
