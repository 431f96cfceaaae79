#include "app/PageManager.h"
#include "app/Scenes.h"
#include "link/Cat1Screen.h"
#include "link/ScreenManager.h"
#include "platform/Log.h"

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

void Cat1Screen::DisconnnectScreenApp() {
    ScreenManager* screens = ScreenManager::instance;
    if (!screens || !screens->connectedScreenApp) return;
    Log::Info("Cat1Screen: disconnecting from the Screen App");
    // The disconnect command, the registered Screen Apps' rows, the ride's end and the
    // sensors' road link join here with the pairing pages; until then the app forgets it.
    screens->connectedScreenApp.reset();
}

}  // namespace nolvi
