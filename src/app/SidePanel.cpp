#include "app/SidePanel.h"

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageTable.h"
#include "platform/ui/Button.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

namespace {
void SetShown(const NodeRef& ref, bool shown) {
    if (auto n = ref.lock(); n && !n->IsDestroyed()) n->SetActive(shown);
}
}  // namespace

void SidePanel::Awake() {
    if (auto back = backButton.lock()) {
        if (auto* button = back->GetComponent<Button>())
            button->onClick.Add([] {
                if (PageManager::instance) PageManager::instance->GoBack();
            });
    }
    SetShown(backButton, false);
}

void SidePanel::Open() {}
void SidePanel::Close() {}
void SidePanel::SetScreenButton(const std::string&) {}
void SidePanel::SetUserInfo() {}

int SidePanel::MenuIndexOf(const std::string& cat, bool workoutEnabled) {
    for (const PageTable* table : AllPageTables())
        for (const PageEntry& entry : *table)
            if (entry.category == cat) return entry.menu.For(workoutEnabled);
    return -1;
}

void SidePanel::ActivateMenuButton(const std::string& cat) {
    bool workoutEnabled = false;
    if (PageManager* pm = PageManager::instance)
        if (auto* roads = pm->cat5Manager.Get()) workoutEnabled = roads->IsWorkoutEnabled();
    selectedMenuIndex = MenuIndexOf(cat, workoutEnabled);
}

void SidePanel::ShowMenuButtonFor(const MAPage* page) {
    SetShown(menuButton, !(page && page->hideMenuButton));
}

void SidePanel::ShowBackButton(MAPage* page) {
    SetShown(backButton, page && page->useBackButton);
    ShowMenuButtonFor(page);
}

void SidePanel::HideBackButton(MAPage* page) {
    SetShown(backButton, false);
    ShowMenuButtonFor(page);
}

}  // namespace nolvi
