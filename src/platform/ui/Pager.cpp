/*
 * Moves a content node sideways so that one of its children sits centred in the view. Dragging
 * writes the content's x directly from the positions stored at the drag's start; release picks a
 * target page and hands it to GoToPage, which also serves Start and outside callers. GoToPage is
 * the one place that changes the current page and tells listeners.
 */
#include "platform/ui/Pager.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

Node* Pager::Content() const {
    auto c = content.lock();
    return c && !c->IsDestroyed() ? c.get() : nullptr;
}

Node* Pager::Page(int index) const {
    Node* c = Content();
    if (!c || index < 0) return nullptr;
    // Pages are numbered with the same filter as in PageCount, so an index below that count finds
    // a node; skipped children do not use up index.
    for (const auto& k : c->Children())
        if (k->ActiveSelf() && !k->IsDestroyed() && index-- == 0) return k.get();
    return nullptr;
}

int Pager::PageCount() const {
    Node* c = Content();
    if (!c) return 0;
    int n = 0;
    for (const auto& k : c->Children())
        if (k->ActiveSelf() && !k->IsDestroyed()) ++n;
    return n;
}

Rect Pager::ViewRect() const {
    if (auto v = viewport.lock(); v && !v->IsDestroyed()) return v->WorldRect();
    return GetNode().WorldRect();
}

float Pager::ContentXFor(int index) const {
    Node* c = Content();
    Node* p = Page(index);
    if (!c || !p) return c ? c->anchoredPosition.x : 0;
    // With the content at -100, the view centre at 300 and the page centre at 500, the result is
    // -300. The page moves with the content, so the answer is the same at any scroll position.
    return c->anchoredPosition.x + (ViewRect().Center().x - p->WorldRect().Center().x);
}

void Pager::RebuildContentLayout() const {
    if (Node* c = Content())
        if (auto* layout = c->GetComponent<LayoutGroup>()) layout->Rebuild();
}

int Pager::NearestPage() const {
    const float centre = ViewRect().Center().x;
    int best = -1;
    float bestDistance = 0;
    const int n = PageCount();
    for (int i = 0; i < n; ++i) {
        const float d = std::abs(Page(i)->WorldRect().Center().x - centre);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void Pager::GoToPage(int page, bool animate) {
    Node* c = Content();
    const int n = PageCount();
    if (!c || n == 0) return;
    page = std::clamp(page, 0, n - 1);
    // Page positions are measured next, and a layout group would otherwise not refresh them until
    // its LateUpdate.
    RebuildContentLayout();
    const Vec2 target{ContentXFor(page), c->anchoredPosition.y};
    tween_.Kill();
    if (animate && snapDuration > 0)
        tween_ = GetEngine().GetTweens().AnchorPos(*c, target, snapDuration, snapEase);
    else
        c->anchoredPosition = target;
    // The move above has already been made, so a short drag still settles back on the same page
    // without an event.
    if (page == currentPage_) return;
    currentPage_ = page;
    onPageChanged.Invoke(page);
}

void Pager::OnBeginDrag(const PointerEvent& e) {
    Node* c = Content();
    if (!c || !IsActiveAndEnabled()) return;
    RebuildContentLayout();
    tween_.Kill();
    dragging_ = true;
    pointerStartX_ = e.position.x;
    contentStartX_ = c->anchoredPosition.x;
}

void Pager::OnDrag(const PointerEvent& e) {
    Node* c = Content();
    const int n = PageCount();
    if (!dragging_ || !c || n == 0) return;
    const float x = contentStartX_ + (e.position.x - pointerStartX_);
    // The last page normally gives the smaller x; min and max keep the clamp range valid in either
    // order.
    const float a = ContentXFor(n - 1), b = ContentXFor(0);
    c->anchoredPosition.x = std::clamp(x, std::min(a, b), std::max(a, b));
}

void Pager::OnEndDrag(const PointerEvent& e) {
    if (!dragging_) return;
    dragging_ = false;
    int target = NearestPage();
    if (target < 0) return;
    const float dx = e.position.x - pointerStartX_;
    if (target == currentPage_ && std::abs(dx) > swipeThreshold) target += dx < 0 ? 1 : -1;
    GoToPage(target, true);
}

void Pager::OnDisable() {
    dragging_ = false;
}

std::shared_ptr<Component> Pager::Clone() const {
    auto p = std::make_shared<Pager>(*this);
    // The member-wise copy also took the listeners, the drag and the tween handle. Left in place,
    // the handle would let the copy kill the original's glide.
    p->onPageChanged.RemoveAll();
    p->dragging_ = false;
    p->tween_ = {};
    return p;
}

void Pager::RemapReferences(const CloneMap& map) {
    RemapNode(content, map);
    RemapNode(viewport, map);
}

}  // namespace nolvi
