#include "app/PageManager.h"
#include "app/Scenes.h"
#include "backend/Cat3Manager.h"

namespace nolvi {

const PageTable& Cat3Manager::Table() {
    static const PageTable table = {
        {.category = "3", .id = "0", .title = "Profile", .useBackButton = true},
        {.category = "3", .id = "1", .title = "Login"},
    };
    return table;
}

void BuildCat3Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat3Manager::Table());
    auto& account = scene.categories.AddChild("Cat3Manager")->AddComponent<Cat3Manager>();
    account.pages = {CategoryScene::Find(pages, "3-0"), CategoryScene::Find(pages, "3-1")};
    scene.pageManager.cat3Manager = &account;
}

}  // namespace nolvi
