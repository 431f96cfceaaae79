#include "app/PageManager.h"
#include "app/Scenes.h"
#include "backend/WebImage.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/DiscoveryManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Theme.h"

namespace nolvi {

const PageTable& Cat2Home::Table() {
    static const PageTable table = {
        {.category = "2", .id = "0", .title = "Home", .menu = {0}},
        {.category = "2", .id = "1", .title = "Online riders", .useBackButton = true, .menu = {0}},
        {.category = "2", .id = "2", .title = "Rider", .useBackButton = true, .menu = {0}},
        {.category = "2", .id = "3", .title = "Workouts", .useBackButton = true, .menu = {0}},
        {.category = "2",
         .id = "4",
         .title = "Getting started",
         .useBackButton = true,
         .menu = {0}},
    };
    return table;
}

// Pages/2-0/MainImage        the banner picture; clear until one is shown
// Pages/2-0/Browser          the activity browser (BrowserScene.cpp)
// Pages/2-0/TPConnectBtn     opens the connected services while TrainingPeaks is not linked
void BuildCat2Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat2Home::Table());
    auto& home = scene.categories.AddChild("Cat2Home")->AddComponent<Cat2Home>();
    MAPage* homePage = CategoryScene::Find(pages, "2-0");
    home.homePage = homePage;
    scene.pageManager.cat2Home = &home;

    Node& page = homePage->GetNode();
    NodePtr banner = ui::Anchored(page, "MainImage", {0.5f, 0}, {0, 620}, {1000, 520});
    banner->AddComponent<RawImage>().color = Color::Clear();
    home.mainImage = &banner->AddComponent<WebImage>();

    home.browser = &BuildActivityBrowser(page);

    NodePtr connect =
        ui::MakeButton(page, "TPConnectBtn", {0.5f, 0}, {0, 260}, {1000, theme::kTouchMin},
                       "CONNECT TRAININGPEAKS", theme::kSecondaryButton);
    Ref<PageManager> pm(&scene.pageManager);
    connect->GetComponent<Button>()->onClick.Add([pm] {
        if (PageManager* p = pm.Get()) p->JumpToPage("3", "2");
    });
    home.TPConnectBtn = connect->Weak();

    BuildChecklistPage(CategoryScene::Find(pages, "2-4")->GetNode());
}

}  // namespace nolvi
