#include "app/PageManager.h"
#include "app/Scenes.h"
#include "link/Cat1Screen.h"

namespace nolvi {

// Screen App pages: going back from one skips the older Screen App steps.
const PageTable& Cat1Screen::Table() {
    static const PageTable table = {
        {.category = "1",
         .id = "0",
         .title = "Screen Apps",
         .useBackButton = true,
         .back = BackRule::SkipOwnCategory()},
        {.category = "1",
         .id = "1",
         .title = "Pairing",
         .useBackButton = true,
         .back = BackRule::SkipOwnCategory()},
    };
    return table;
}

void BuildCat1Scene(CategoryScene& scene) {
    scene.AddPages(Cat1Screen::Table());
    scene.pageManager.Cat1Screen =
        &scene.categories.AddChild("Cat1Screen")->AddComponent<Cat1Screen>();
}

void Cat1Screen::DisconnnectScreenApp() {}

}  // namespace nolvi
