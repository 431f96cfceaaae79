#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "platform/ui/Layout.h"
#include "ride/CatXRiding.h"

namespace nolvi {

// With a workout loaded, riding selects the workouts item of the menu.
const PageTable& CatXRiding::Table() {
    static const PageTable table = {
        {.category = "10", .id = "0", .title = "Riding", .useBackButton = true, .menu = {1, 6}},
        {.category = "10",
         .id = "1",
         .title = "Ride summary",
         .useBackButton = true,
         .menu = {1, 6}},
    };
    return table;
}

// Pages/10-0/RidingArea   shown while a ride runs
void BuildCatXScene(CategoryScene& scene) {
    const auto pages = scene.AddPages(CatXRiding::Table());
    NodePtr ridingArea = ui::Stretched(CategoryScene::Find(pages, "10-0")->GetNode(), "RidingArea");
    ridingArea->SetActive(false);
    auto& riding = scene.categories.AddChild("CatXRiding")->AddComponent<CatXRiding>();
    riding.ridingArea = ridingArea->Weak();
    scene.pageManager.CatXRiding = &riding;
}

}  // namespace nolvi
