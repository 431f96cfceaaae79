/*
 * Turns the end of a drag into a refresh event: it subscribes to the scroll view at start, judges
 * the scroll position when a drag ends, and unsubscribes on destruction.
 */
#include "app/ScrollViewRefreshContent.h"

#include "platform/Node.h"

namespace nolvi {

void ScrollViewRefreshContent::Start() {
    if (!scrollView) scrollView = GetNode().GetComponent<ScrollRect>();
    ScrollRect* view = scrollView.Get();
    if (!view) return;
    if (!Alive(scrollViewContent)) scrollViewContent = view->content;
    // The handler captures this, so the token is kept for OnDestroy to remove it before the
    // component is gone.
    token_ = view->onEndDrag.Add([this](const PointerEvent&) { OnEndDrag(); });
}

void ScrollViewRefreshContent::OnDestroy() {
    if (ScrollRect* view = scrollView.Get(); view && token_) view->onEndDrag.Remove(token_);
    token_ = 0;
}

void ScrollViewRefreshContent::OnEndDrag() {
    ScrollRect* view = scrollView.Get();
    if (!view) return;
    bool pulled = false;
    if (ScrollDirection == Direction::Vertical) {
        auto content = scrollViewContent.lock();
        if (!content) return;
        // A list longer than its anchors reads above 1 when pulled down past its top; a short
        // one reads exactly 1 then.
        const float extra = content->sizeDelta.y;
        const float pos = view->VerticalNormalizedPosition();
        // With an extra of 400, resting at exactly 1 is no pull; 1.02 is.
        pulled = extra > 0 ? pos > 1 : pos == 1;
    } else {
        pulled = view->HorizontalNormalizedPosition() < 0;
    }
    if (pulled) ListRefreshEvent.Invoke();
}

}  // namespace nolvi
