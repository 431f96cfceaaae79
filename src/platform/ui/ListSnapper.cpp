/*
 * Turns the end of a drag into a glide to one list item. While enabled it listens to the
 * ScrollRect on its node: the begin handler stores the middle item, and EndDrag compares that with
 * the middle item at release to choose the target. The RecyclingList does the index arithmetic and
 * the scrolling.
 */
#include "platform/ui/ListSnapper.h"

#include <cmath>

#include "platform/Node.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi {

RecyclingList* ListSnapper::List() const {
    auto* list = GetNode().GetComponent<RecyclingList>();
    return list && !list->IsDestroyed() ? list : nullptr;
}

ScrollRect* ListSnapper::Scroll() const {
    auto* scroll = GetNode().GetComponent<ScrollRect>();
    return scroll && !scroll->IsDestroyed() ? scroll : nullptr;
}

int ListSnapper::MiddleIndex() const {
    const RecyclingList* list = List();
    return list ? list->IndexAt(0.5f) : -1;
}

void ListSnapper::SnapTo(int index, bool animate) {
    if (RecyclingList* list = List()) list->ScrollToIndex(index, 0.5f, animate ? snapDuration : 0);
}

void ListSnapper::OnEnable() {
    ScrollRect* scroll = Scroll();
    if (!scroll) return;
    // The handlers hold a weak pointer, so a subscription does not keep this component alive and
    // does nothing once it is gone.
    std::weak_ptr<Component> self = weak_from_this();
    beginDrag_ = scroll->onBeginDrag.Add([self](const PointerEvent&) {
        if (auto c = self.lock(); c && !c->IsDestroyed()) {
            auto* me = static_cast<ListSnapper*>(c.get());
            me->dragStartIndex_ = me->MiddleIndex();
        }
    });
    endDrag_ = scroll->onEndDrag.Add([self](const PointerEvent& e) {
        if (auto c = self.lock(); c && !c->IsDestroyed())
            static_cast<ListSnapper*>(c.get())->EndDrag(e);
    });
}

void ListSnapper::OnDisable() {
    if (ScrollRect* scroll = Scroll()) {
        scroll->onBeginDrag.Remove(beginDrag_);
        scroll->onEndDrag.Remove(endDrag_);
    }
}

void ListSnapper::EndDrag(const PointerEvent& e) {
    const RecyclingList* list = List();
    if (!list) return;
    // With item 3 in the middle at both ends of the drag, a move of -100 against a threshold of 80
    // gives 4. The target may run past either end, since ScrollToIndex clamps it.
    int target = MiddleIndex();
    const Vec2 moved = e.position - e.pressPosition;
    const float along = list->vertical ? moved.y : moved.x;
    // Content follows the finger: a drag towards the start brings the next item in.
    if (target == dragStartIndex_ && std::abs(along) > swipeThreshold) target += along < 0 ? 1 : -1;
    SnapTo(target, true);
}

std::shared_ptr<Component> ListSnapper::Clone() const {
    auto copy = std::make_shared<ListSnapper>();
    // The drag index and the tokens keep their defaults, as the copy subscribes for itself in
    // OnEnable.
    copy->snapDuration = snapDuration;
    copy->swipeThreshold = swipeThreshold;
    copy->SetEnabled(Enabled());
    return copy;
}

}  // namespace nolvi
