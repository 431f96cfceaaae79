#pragma once

#include <string>
#include <vector>

#include "app/PageTable.h"

namespace nolvi {

class App;
class MAPage;
class Node;
class PageManager;

// Scene data, built in code, one builder per area. They run under the inactive "MobileAPP"
// node; the App activates it once everything exists, so every Awake sees the whole scene.
void BuildShellScene(App& app, Node& mobileApp);    // page manager, pages, popups, side panel
void BuildLogScene(App& app, Node& mobileApp);      // in-app log and its debug panel
void BuildBackendScene(App& app, Node& mobileApp);  // web API client and account

// Where a category's scene file puts its manager and its pages.
struct CategoryScene {
    App& app;
    PageManager& pageManager;
    Node& pagesParent;  // MobileAPP/Pages
    Node& categories;   // MobileAPP/Categories

    // Builds the table's pages under the pages parent (each a themed, titled, empty page) and
    // returns them in table order.
    std::vector<MAPage*> AddPages(const PageTable& table);
    // The page of a key among those built, or nullptr.
    static MAPage* Find(const std::vector<MAPage*>& pages, const std::string& key);
};

// One scene file per category, next to its manager.
void BuildCat1Scene(CategoryScene& scene);  // src/link
void BuildCat2Scene(CategoryScene& scene);  // src/home
void BuildCat3Scene(CategoryScene& scene);  // src/backend
void BuildCat4Scene(CategoryScene& scene);  // src/home
void BuildCat5Scene(CategoryScene& scene);  // src/roads_events
void BuildCat6Scene(CategoryScene& scene);  // src/roads_events
void BuildCat7Scene(CategoryScene& scene);  // src/app: the alternative start page, no manager
void BuildCat8Scene(CategoryScene& scene);  // src/roads_events
void BuildCat9Scene(CategoryScene& scene);  // src/home
void BuildCatXScene(CategoryScene& scene);  // src/ride

// The table of category "7", which has no manager to carry it.
const PageTable& Cat7PageTable();

}  // namespace nolvi
