#include "home/DiscoveryItem.h"

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

void DiscoveryItem::FindMarks() {
    if (marksLooked_) return;
    marksLooked_ = true;
    if (Node* n = GetNode().FindDeep("LeftImgChecked")) checked_ = n->Weak();
    if (Node* n = GetNode().FindDeep("LeftImgUnchecked")) unchecked_ = n->Weak();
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

void DiscoveryItem::RemapReferences(const CloneMap& map) {
    // A copy looks its own marks up.
    (void)map;
    marksLooked_ = false;
    checked_.reset();
    unchecked_.reset();
}

}  // namespace nolvi
