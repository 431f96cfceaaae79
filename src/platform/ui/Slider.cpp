/*
 * Turns the pointer's x into a value within the range and shows it through the anchors of the fill
 * and the handle. A press or drag goes through DragTo and SetNormalizedValue to Set, which clamps,
 * stores, redraws and then notifies. The press leaves pressed_ and grabOffset_ for the drags that
 * follow it.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/ui/RemapRefs.h"

namespace nolvi {

float Slider::ClampValue(float v) const {
    // Ordered first because std::clamp needs lo <= hi, and a range may be set reversed. NaN would
    // pass through the clamp, so it becomes the lower bound.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::nearbyint(v) : v;
}

void Slider::Set(float v, bool notify) {
    v = ClampValue(v);
    // Compares with the clamped value: 5 stored under a maximum since lowered to 3 already reads
    // as 3, so setting 3 notifies nobody.
    const bool same = Value() == v;
    value_ = v;
    if (same) return;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

float Slider::NormalizedValue() const {
    // An empty range would divide by zero.
    if (std::abs(maxValue - minValue) < 1e-6f) return 0;
    return Clamp01((Value() - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float n) {
    SetValue(minValue + (maxValue - minValue) * Clamp01(n));
}

void Slider::UpdateVisuals() const {
    const float n = NormalizedValue();
    if (auto fill = fillRect.lock()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = n;
    }
    if (auto handle = handleRect.lock()) handle->anchorMin.x = handle->anchorMax.x = n;
}

Rect Slider::SlideArea() const {
    for (const NodeRef* r : {&handleRect, &fillRect})
        if (auto n = r->lock(); n && n->Parent()) return n->Parent()->WorldRect();
    return GetNode().WorldRect();
}

void Slider::OnPointerDown(const PointerEvent& e) {
    if (!IsInteractable()) return;
    pressed_ = true;
    grabOffset_ = 0;
    if (auto handle = handleRect.lock()) {
        const Rect h = handle->WorldRect();
        // A grab at x 110 on a handle centred at 100 keeps 10, which DragTo subtracts so the
        // handle does not jump.
        if (h.Contains(e.position)) grabOffset_ = e.position.x - h.Center().x;
    }
    DragTo(e.position);
}

void Slider::OnDrag(const PointerEvent& e) {
    if (pressed_ && IsInteractable()) DragTo(e.position);
}

void Slider::DragTo(Vec2 position) {
    const Rect area = SlideArea();
    if (area.w <= 0) return;
    SetNormalizedValue((position.x - grabOffset_ - area.x) / area.w);
}

std::shared_ptr<Component> Slider::Clone() const {
    auto s = std::make_shared<Slider>(*this);
    s->onValueChanged.RemoveAll();
    s->pressed_ = false;
    return s;
}

void Slider::RemapReferences(const CloneMap& map) {
    RemapNode(fillRect, map);
    RemapNode(handleRect, map);
}

}  // namespace nolvi
