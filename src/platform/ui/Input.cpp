/*
 * Turns pointer and text events into calls on components in the node tree. A press hit-tests the
 * tree and keeps weak references to the node hit and to the component due the click. Moves beyond
 * the threshold look upwards from that node for a component that accepts the drag, and the release
 * either ends that drag or makes a click. Moves and releases without a press before them are
 * ignored. Text takes a separate path, to a focused component that a press outside it clears.
 */
#include "platform/ui/Input.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"

namespace nolvi {

namespace {
std::weak_ptr<Component> WeakHandler(const Node* hit, bool drags) {
    Component* c = Input::FindHandler(hit, drags);
    return c ? c->weak_from_this() : std::weak_ptr<Component>();
}
// The nearest drag handler at or above `from` that accepts a drag starting with `delta`.
std::weak_ptr<Component> FindDragAccepting(Node* from, Vec2 delta) {
    for (Node* n = from; n; n = n->Parent())
        for (const auto& c : n->Components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (!h || !c->IsActiveAndEnabled() || !h->TakesDrags()) continue;
            if (h->AcceptsDrag(delta)) return c;
        }
    return {};
}
// A target can be destroyed or disabled between two events, so it is resolved again at each use;
// nullptr means the event is dropped.
PointerHandler* AsHandler(const std::weak_ptr<Component>& w) {
    auto c = w.lock();
    if (!c || !c->IsActiveAndEnabled()) return nullptr;
    return dynamic_cast<PointerHandler*>(c.get());
}
}  // namespace

Component* Input::FindHandler(const Node* hit, bool drags) {
    for (const Node* n = hit; n; n = n->Parent())
        for (const auto& c : n->Components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (!h || !c->IsActiveAndEnabled()) continue;
            if (drags ? h->TakesDrags() : h->TakesClicks()) return c.get();
        }
    return nullptr;
}

void Input::HitTestNode(const Node& node, Vec2 p, Node*& best) const {
    if (!node.ActiveInHierarchy()) return;
    bool blocks = true;
    for (const auto& c : node.Components()) {
        if (auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            g && g->Enabled() && !g->blocksRaycasts)
            blocks = false;
    }
    if (!blocks) return;  // a group that lets touches through covers its whole subtree
    // A point outside the mask rules out the whole subtree, even children whose own rectangles
    // reach past the mask and contain it.
    if (node.GetComponent<RectMask>() && !node.WorldRect().Contains(p)) return;
    for (const auto& c : node.Components()) {
        auto* g = dynamic_cast<const Graphic*>(c.get());
        if (g && g->raycastTarget && g->Enabled() && !g->IsDestroyed() &&
            node.WorldRect().Contains(p)) {
            // Overwrites any earlier find: the walk follows drawing order, so the last match is
            // the front-most one. A node without a match still has its children tested.
            best = const_cast<Node*>(&node);
            break;
        }
    }
    // Later children draw on top of earlier ones and of their parent.
    for (const auto& child : node.Children()) HitTestNode(*child, p, best);
}

Node* Input::HitTest(Vec2 position) const {
    Node* best = nullptr;
    HitTestNode(engine_.Root(), position, best);
    return best;
}

void Input::PointerDown(Vec2 position) {
    pressed_ = true;
    wentDown_ = true;
    dragging_ = false;
    movedPastThreshold_ = false;
    pressPos_ = lastPos_ = position;
    Node* hit = HitTest(position);
    clickTarget_ = WeakHandler(hit, false);
    dragTarget_ = WeakHandler(hit, true);
    pressNode_ = hit ? hit->Weak() : NodeRef();
    // A press elsewhere ends text entry.
    if (Component* f = Focused()) {
        // Walks up from the hit node, so a press on a child of the focused control, such as its
        // text, keeps the focus. A press that hits nothing clears it.
        bool inside = false;
        for (Node* n = hit; n && !inside; n = n->Parent()) inside = n == f->NodePtrOrNull();
        if (!inside) focused_.reset();
    }
    PointerEvent e{position, pressPos_, {}};
    if (auto* h = AsHandler(clickTarget_)) h->OnPointerDown(e);
}

void Input::PointerMove(Vec2 position) {
    if (!pressed_) return;
    // The delta needs the previous position, so the event is built before lastPos_ is overwritten.
    PointerEvent e{position, pressPos_, position - lastPos_};
    lastPos_ = position;
    if (!dragging_) {
        Vec2 d = position - pressPos_;
        // Measured from the press, not from the last move: with a threshold of 12, an offset of
        // (6, 8) is 10 and still a tap, while (9, 12) is 15 and a gesture.
        if (std::hypot(d.x, d.y) < dragThreshold) return;
        // Past the threshold the press is a gesture, not a tap, whether or not a control takes
        // the drag (the side panel follows the pointer without one).
        movedPastThreshold_ = true;
        auto pressed = pressNode_.lock();
        // Starts at the node that was pressed, not the one now under the pointer. While nobody
        // accepts, later moves past the threshold ask again with the total offset, so a drag can
        // still begin when the direction changes.
        dragTarget_ =
            FindDragAccepting(pressed && !pressed->IsDestroyed() ? pressed.get() : nullptr, d);
        auto* h = AsHandler(dragTarget_);
        if (!h) return;
        dragging_ = true;
        h->OnBeginDrag(e);
    }
    // The move that begins a drag is also delivered as its first OnDrag. The target is resolved
    // again because OnBeginDrag may have disabled it.
    if (auto* h = AsHandler(dragTarget_)) h->OnDrag(e);
}

void Input::PointerUp(Vec2 position) {
    if (!pressed_) return;
    pressed_ = false;
    released_ = true;
    PointerEvent e{position, pressPos_, position - lastPos_};
    lastPos_ = position;
    auto* down = AsHandler(clickTarget_);
    if (down) down->OnPointerUp(e);
    if (dragging_) {
        dragging_ = false;
        if (auto* h = AsHandler(dragTarget_)) h->OnEndDrag(e);
    } else if (down && !movedPastThreshold_) {
        // A click needs the release over the control that took the press.
        auto upTarget = WeakHandler(HitTest(position), false);
        if (upTarget.lock() == clickTarget_.lock()) down->OnPointerClick(e);
    }
    clickTarget_.reset();
    dragTarget_.reset();
}

void Input::Focus(Component* receiver) {
    if (receiver)
        focused_ = receiver->weak_from_this();
    else
        focused_.reset();
}

Component* Input::Focused() const {
    auto c = focused_.lock();
    return c && !c->IsDestroyed() ? c.get() : nullptr;
}

void Input::TypeText(const std::string& text) {
    // Without a focused component, or with one that is no TextReceiver, the cast gives nullptr and
    // the text is dropped.
    if (auto* r = dynamic_cast<TextReceiver*>(Focused())) r->ReceiveText(text);
}

void Input::Submit() {
    if (auto* r = dynamic_cast<TextReceiver*>(Focused())) r->Submit();
    focused_.reset();
}

}  // namespace nolvi
