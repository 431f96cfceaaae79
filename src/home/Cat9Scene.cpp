#include "app/PageManager.h"
#include "app/Scenes.h"
#include "app/SnapPageDots.h"
#include "home/Cat9Manager.h"
#include "platform/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

const PageTable& Cat9Manager::Table() {
    static const PageTable table = {
        {.category = "9", .id = "0", .title = "Workouts", .useBackButton = true, .menu = {6}},
    };
    return table;
}

namespace {

constexpr float kTileHeight = 300;

}  // namespace

// Pages/9-0/Featured/Content   the featured tiles      Pages/9-0/FeaturedDots
// Pages/9-0/Upcoming/List      the planned workouts    Pages/9-0/Upcoming/NotSynced
void BuildCat9Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat9Manager::Table());
    auto& workouts = scene.categories.AddChild("Cat9Manager")->AddComponent<Cat9Manager>();
    scene.pageManager.Cat9Manager = &workouts;
    Node& page = CategoryScene::Find(pages, "9-0")->GetNode();

    NodePtr featured =
        ui::Anchored(page, "Featured", {0.5f, 0}, {0, 400}, {Engine::kCanvasWidth, kTileHeight});
    NodePtr content = ui::Anchored(*featured, "Content", {0, 0.5f}, {0, 0}, {0, kTileHeight});
    content->pivot = {0, 0.5f};
    auto& row = content->AddComponent<HorizontalLayoutGroup>();
    row.fitToChildren = true;
    workouts.featuredContent = content->Weak();
    NodePtr dotsRow = ui::Dots(page, "FeaturedDots", {0.5f, 0}, {0, 590}, 24, 16);
    auto& dots = dotsRow->AddComponent<SnapPageDots>();
    dots.marker = dotsRow->Find("Dot")->GetComponent<Image>();
    dots.focusColor = theme::kAccent;
    dots.defaultColor = theme::kToggleOff;
    workouts.featuredDots = &dots;

    NodePtr upcoming = ui::Anchored(page, "Upcoming", {0.5f, 0}, {0, 1200}, {1000, 1000});
    workouts.upcomingList =
        ui::Column(*upcoming, "List", {0.5f, 0.5f}, {0, 0}, {1000, 1000})->Weak();
    NodePtr notSynced = ui::Anchored(*upcoming, "NotSynced", {0.5f, 0}, {0, 100}, {1000, 200});
    ui::Label(*notSynced, "Connect TrainingPeaks to see your planned workouts.",
              theme::kSecondaryText);
    notSynced->SetActive(false);
    workouts.notSyncedPanel = notSynced->Weak();
}

}  // namespace nolvi
