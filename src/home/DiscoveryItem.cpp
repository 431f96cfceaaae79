/*
 * Switches a checklist row between its done and not-done marks and runs the row's tutorial and
 * group page actions. Completed finds the marks on first use, and each action does nothing when
 * the manager it needs does not exist.
 */
#include "home/DiscoveryItem.h"

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"

namespace nolvi {

void DiscoveryItem::FindMarks() {
    if (marksLooked_) return;
    // Set before the search, so a row lacking a mark is not searched again; its reference stays
    // empty and Completed skips it.
    marksLooked_ = true;
    Node* checked = GetNode().FindDeep("LeftImgChecked");
    Node* unchecked = GetNode().FindDeep("LeftImgUnchecked");
    checked_ = checked ? checked->Weak() : NodeRef();
    unchecked_ = unchecked ? unchecked->Weak() : NodeRef();
}

void DiscoveryItem::Completed(bool value) {
    completed = value;
    FindMarks();
    if (auto n = checked_.lock()) n->SetActive(value);
    if (auto n = unchecked_.lock()) n->SetActive(!value);
}

void DiscoveryItem::OpenTutorialPages() {
    if (LoginManager* login = LoginManager::instance) login->ShowTutorialScreen(0);
}

void DiscoveryItem::OpenFacebookPage() {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    const auto& settings = GetEngine().GetPlatform().settings;
    pm->OpenUrl(settings ? settings->GetString(kFacebookUrlKey, kDefaultFacebookUrl)
                         : kDefaultFacebookUrl);
}

void DiscoveryItem::RemapReferences(const CloneMap&) {
    // A copy looks its own marks up.
    marksLooked_ = false;
}

}  // namespace nolvi
