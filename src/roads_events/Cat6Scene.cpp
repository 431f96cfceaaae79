/*
 * Declares the pages of category 6, with their titles and back rules, and builds them into the
 * scene. The pages are added from the table first, then the manager component is created, and then
 * each builder receives a page node together with the manager whose references it fills. Page 6-3
 * gets nothing here beyond its table entry.
 */
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat6Scenes.h"
#include "roads_events/RaceParams.h"

namespace nolvi {

// Back from organising an event shows the event it made; back to the sign-up ends on the list.
const PageTable& Cat6Manager::Table() {
    // Built once, on the first call; the returned reference stays valid afterwards. Category and
    // id together form the key used for lookups, so "6" and "4" give "6-4".
    static const PageTable table = {
        {.category = "6", .id = "0", .title = "Events", .useBackButton = true, .menu = {3}},
        {.category = "6", .id = "1", .title = "Organise", .useBackButton = true, .menu = {3}},
        {.category = "6",
         .id = "2",
         .title = "Organise event",
         .useBackButton = true,
         .menu = {3},
         .back = BackRule::OpenInstead("6", "4")},
        {.category = "6",
         .id = "3",
         .title = "Event sign-up",
         .useBackButton = true,
         .menu = {3},
         .back = BackRule::ArriveOpens("6", "0")},
        {.category = "6", .id = "4", .title = "Event detail", .useBackButton = true, .menu = {3}},
        {.category = "6", .id = "5", .title = "Choose a road", .useBackButton = true, .menu = {3}},
        {.category = "6",
         .id = "6",
         .title = "Choose a workout",
         .useBackButton = true,
         .menu = {3}},
    };
    return table;
}

void BuildCat6Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat6Manager::Table());
    auto& events = scene.categories.AddChild("Cat6Manager")->AddComponent<Cat6Manager>();
    scene.pageManager.Cat6Manager = &events;
    // The results of Find are dereferenced unchecked here and below, so every key used in this
    // function must have an entry in the table.
    MAPage* main = CategoryScene::Find(pages, "6-0");
    MAPage* detail = CategoryScene::Find(pages, "6-4");
    events.mainPage = main;
    events.detailPage = detail;
    BuildEventsMainPage(main->GetNode(), events);
    BuildEventDetailPage(detail->GetNode(), events);
    BuildOrganizeNote(CategoryScene::Find(pages, "6-2")->GetNode(), events);
    // The race parameters sit in the organise form.
    events.raceParams = &RaceParams::Make(CategoryScene::Find(pages, "6-2")->GetNode());
    BuildOrganizePages(CategoryScene::Find(pages, "6-1")->GetNode(),
                       CategoryScene::Find(pages, "6-2")->GetNode(),
                       CategoryScene::Find(pages, "6-5")->GetNode(),
                       CategoryScene::Find(pages, "6-6")->GetNode(), events);
}

}  // namespace nolvi
