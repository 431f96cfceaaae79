/*
 * Registers each page with its page manager and hides it on waking, passes the node's enabling and
 * disabling on as page events, and blocks input through a canvas group that is looked up once and
 * kept in blockGroup.
 */
#include "app/MAPage.h"

#include "app/PageManager.h"
#include "platform/Node.h"
#include "platform/ui/CanvasGroup.h"

namespace nolvi {

void MAPage::Awake() {
    if (auto* pm = pageManager.Get()) pm->RegisterPage(this);
    // Pages start hidden; the page manager shows one at a time.
    GetNode().SetActive(false);
}

void MAPage::OnEnable() {
    OnPageEnableEvent.Invoke();
}

void MAPage::OnDisable() {
    OnPageDisableEvent.Invoke();
}

CanvasGroup& MAPage::Group() {
    if (auto* g = blockGroup.Get()) return *g;
    auto* g = GetNode().GetComponent<CanvasGroup>();
    if (!g) g = &GetNode().AddComponent<CanvasGroup>();
    blockGroup = g;
    return *g;
}

void MAPage::BlockScreen(bool block) {
    CanvasGroup& g = Group();
    g.interactable = !block;
    g.blocksRaycasts = !block;
}

}  // namespace nolvi
