/*
 * Moves a content node inside a view by changing its anchoredPosition, from drags, from code and
 * from its own momentum. OnDrag places the content straight from the pointer, while LateUpdate
 * coasts, clamps or springs it back once the drag is over. Both ask CalculateOffset for the
 * correction, which compares ContentBounds with ViewRect, so a layout group on the content has to
 * be rebuilt before they measure. During a drag LateUpdate also samples the velocity that inertia
 * uses afterwards, and it reports changes last, when the frame's position is settled.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

namespace {
constexpr float kTolerance = 0.001f;

// Returns a reference, so the callers can write either axis through one piece of code; an axis
// other than 0 means y.
float& Axis(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// Resistance of a drag past the bounds: grows ever slower, never beyond the view's size.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float a = std::abs(overStretching);
    // A stretch of 100 in a view of 550 gives 100 * 0.55 / 550 = 0.1, then (1 - 1 / 1.1) * 550 =
    // 50. The sign is put back last because the curve works on the absolute value.
    return (1 - 1 / (a * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.f : 1.f);
}

// A critically damped spring towards target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step reached or crossed the target from the side it started on. The velocity
    // goes to zero as well, or the next step would carry on past it.
    if ((target - current > 0) == (out > target)) {  // no overshoot
        out = target;
        velocity = 0;
    }
    return out;
}
}  // namespace

Node* ScrollRect::Content() const {
    auto c = content.lock();
    return c && !c->IsDestroyed() ? c.get() : nullptr;
}

Node* ScrollRect::Viewport() const {
    if (auto v = viewport.lock(); v && !v->IsDestroyed()) return v.get();
    return NodePtrOrNull();
}

Rect ScrollRect::ViewRect() const {
    Node* v = Viewport();
    return v ? v->WorldRect() : Rect{};
}

Rect ScrollRect::ContentBounds() const {
    Node* c = Content();
    if (!c) return {};
    Rect b = c->WorldRect();
    const Rect view = ViewRect();
    // With a view 400 wide, content 100 wide and pivot.x 0.5, the left edge moves by 300 * 0.5 =
    // 150 and the width becomes 400. The bounds are therefore never smaller than the view, which
    // CalculateOffset relies on.
    if (b.w < view.w) {
        b.x -= (view.w - b.w) * c->pivot.x;
        b.w = view.w;
    }
    if (b.h < view.h) {
        b.y -= (view.h - b.h) * c->pivot.y;
        b.h = view.h;
    }
    return b;
}

float ScrollRect::NormalizedAxis(int axis) const {
    if (!Content()) return 0;
    const Rect view = ViewRect(), b = ContentBounds();
    if (axis == 0) {
        const float hidden = b.w - view.w;
        // With nothing hidden the division below would be by almost zero, so the answer is one end
        // or the other.
        if (std::abs(hidden) < kTolerance) return view.x > b.x + kTolerance ? 1.f : 0.f;
        return (view.x - b.x) / hidden;
    }
    // y grows downwards: 1 while the content's top meets the view's top.
    const float hidden = b.h - view.h;
    // View from 0 to 400, content from -150 to 850: 450 lies below the view and 600 is hidden, so
    // the position is 450 / 600 = 0.75.
    const float below = (b.y + b.h) - (view.y + view.h);
    if (std::abs(hidden) < kTolerance) return below > kTolerance ? 1.f : 0.f;
    return below / hidden;
}

void ScrollRect::SetNormalizedAxis(float value, int axis) {
    Node* c = Content();
    if (!c || std::isnan(value)) return;
    const Rect view = ViewRect(), b = ContentBounds();
    float delta = 0;
    // Solves NormalizedAxis for the content's edge. With the view at x 0 and 600 hidden, a value
    // of 0.5 wants the content's left edge at -300, and delta is the way there from b.x.
    if (axis == 0)
        delta = (view.x - value * (b.w - view.w)) - b.x;
    else
        delta = (view.y + view.h + value * (b.h - view.h)) - (b.y + b.h);
    if (std::abs(delta) <= 0.01f) return;
    Axis(c->anchoredPosition, axis) += delta;
    // Otherwise inertia would carry the content away from the place just set.
    Axis(velocity_, axis) = 0;
}

Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted || !Content()) return offset;
    const Rect view = ViewRect();
    Rect b = ContentBounds();
    // Tests a position that is not applied yet, so callers can correct it before the content
    // moves.
    b.x += delta.x;
    b.y += delta.y;
    if (horizontal) {
        // One correction per axis is enough: bounds at least as large as the view cannot leave a
        // gap at both ends.
        if (b.x - view.x > kTolerance)
            offset.x = view.x - b.x;
        else if ((view.x + view.w) - (b.x + b.w) > kTolerance)
            offset.x = (view.x + view.w) - (b.x + b.w);
    }
    if (vertical) {
        if (b.y - view.y > kTolerance)
            offset.y = view.y - b.y;
        else if ((view.y + view.h) - (b.y + b.h) > kTolerance)
            offset.y = (view.y + view.h) - (b.y + b.h);
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vec2 position) {
    Node* c = Content();
    if (!c) return;
    // An axis that does not scroll keeps its present position, whatever the caller worked out for
    // it.
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    c->anchoredPosition = position;
}

void ScrollRect::RebuildContentLayout() const {
    if (Node* c = Content())
        if (auto* layout = c->GetComponent<LayoutGroup>()) layout->Rebuild();
}

void ScrollRect::OnBeginDrag(const PointerEvent& e) {
    Node* c = Content();
    if (!IsActiveAndEnabled() || !c) return;
    RebuildContentLayout();
    pointerStart_ = e.position;
    contentStart_ = c->anchoredPosition;
    velocity_ = {};
    dragging_ = true;
    onBeginDrag.Invoke(e);
}

void ScrollRect::OnDrag(const PointerEvent& e) {
    Node* c = Content();
    if (!dragging_ || !c) return;
    // Measured from the start of the drag, not from the last event, so resistance does not add up
    // and the content returns as the pointer does.
    Vec2 position = contentStart_ + (e.position - pointerStart_);
    const Vec2 offset = CalculateOffset(position - c->anchoredPosition);
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        const Rect view = ViewRect();
        // The offset has already put the content at its edge; this gives part of the stretch back.
        // Pulled 100 too far in a view of 550, it ends 50 past the edge.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.w);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.h);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(const PointerEvent& e) {
    if (!dragging_) return;
    dragging_ = false;
    onEndDrag.Invoke(e);
}

void ScrollRect::OnDisable() {
    // Ends a drag silently: a later OnEndDrag returns early and onEndDrag does not run.
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    Node* c = Content();
    if (!c) return;
    RebuildContentLayout();
    const auto dt = static_cast<float>(GetEngine().GetClock().UnscaledDeltaTime());
    Vec2 offset = CalculateOffset({});
    if (dt > 0 && !dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
        Vec2 position = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            float& pos = Axis(position, axis);
            float& vel = Axis(velocity_, axis);
            const float off = Axis(offset, axis);
            // Decided per axis, so one axis can spring back while the other still coasts.
            if (movementType == MovementType::Elastic && off != 0) {
                const float target = pos + off;
                pos = SmoothDamp(pos, target, vel, elasticity, dt);
                if (std::abs(vel) < 1) vel = 0;
                if (std::abs(target - pos) < 0.1f) pos = target;  // settle instead of creeping
            } else if (inertia) {
                // The power makes the slowing independent of the frame rate: at 0.135, two steps
                // of half a second multiply by about 0.367 each, again 0.135 in all.
                vel *= std::pow(decelerationRate, dt);
                // Decay alone approaches zero without reaching it; below one unit a second the
                // content counts as stopped.
                if (std::abs(vel) < 1) vel = 0;
                pos += vel * dt;
            } else {
                vel = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            position = position + CalculateOffset(position - c->anchoredPosition);
        SetContentPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        // prevPosition_ still holds the last recorded position here, so this has to come before
        // the update below.
        const Vec2 now = (c->anchoredPosition - prevPosition_) * (1 / dt);
        // Blends towards the newest speed by dt * 10, a fifth at 0.02 seconds, so one jerky frame
        // does not decide the flick.
        velocity_ = Vec2::Lerp(velocity_, now, std::min(1.f, dt * 10));
    }
    const Rect view = ViewRect(), box = c->WorldRect();
    if (!hasPrev_ || view != prevView_ || box != prevContent_ ||
        c->anchoredPosition != prevPosition_) {
        // Recorded before the event runs, so a listener that moves the content causes another
        // event in the next frame.
        hasPrev_ = true;
        prevView_ = view;
        prevContent_ = box;
        prevPosition_ = c->anchoredPosition;
        onValueChanged.Invoke(NormalizedPosition());
    }
}

std::shared_ptr<Component> ScrollRect::Clone() const {
    auto s = std::make_shared<ScrollRect>(*this);
    s->onValueChanged.RemoveAll();
    s->onBeginDrag.RemoveAll();
    s->onEndDrag.RemoveAll();
    s->dragging_ = false;
    s->velocity_ = {};
    // Makes the copy report its position in its own first LateUpdate.
    s->hasPrev_ = false;
    return s;
}

void ScrollRect::RemapReferences(const CloneMap& map) {
    RemapNode(content, map);
    RemapNode(viewport, map);
}

}  // namespace nolvi
