#pragma once

#include <cmath>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/ui/Input.h"

namespace nolvi {

// Scrolls a content node inside a viewport by dragging. A vertical normalised position of 1
// shows the top of the content and 0 its bottom; a horizontal one of 0 shows its left end and 1
// its right end. Content smaller than the viewport counts
// as the viewport's size, kept at its pivot.
//
// Bounds are kept in LateUpdate, after a layout group on the content has run: a Clamped view
// pulls content back at once, an Elastic one lets a drag overshoot with resistance and springs
// back after it. A position set in code is taken as given until then, so it may read outside
// 0..1 within the frame. onValueChanged runs from LateUpdate once per frame in which the content
// moved or changed size (and on the first frame).
class ScrollRect : public Component, public PointerHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    NodeRef content;
    NodeRef viewport;  // the own node when not set
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    float elasticity = 0.1f;          // seconds of the spring back
    bool inertia = false;             // keeps moving after a flick, slowing down
    float decelerationRate = 0.135f;  // speed left after one second

    Event<Vec2> onValueChanged;
    Event<const PointerEvent&> onBeginDrag;
    Event<const PointerEvent&> onEndDrag;

    Vec2 NormalizedPosition() const {
        return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()};
    }
    float HorizontalNormalizedPosition() const { return NormalizedAxis(0); }
    float VerticalNormalizedPosition() const { return NormalizedAxis(1); }
    void SetNormalizedPosition(Vec2 p) {
        SetNormalizedAxis(p.x, 0);
        SetNormalizedAxis(p.y, 1);
    }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(v, 1); }

    Vec2 Velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {}; }
    bool IsDragging() const { return dragging_; }

    Node* Content() const;
    Node* Viewport() const;
    // The viewport's and the (size-adjusted) content's rectangles, in canvas units.
    Rect ViewRect() const;
    Rect ContentBounds() const;

    bool TakesDrags() const override { return true; }
    // A list that scrolls one way leaves drags the other way to what contains it.
    bool AcceptsDrag(Vec2 d) const override {
        if (horizontal && vertical) return true;
        const bool mostlyHorizontal = std::abs(d.x) > std::abs(d.y);
        return horizontal ? mostlyHorizontal : !mostlyHorizontal;
    }
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;

    std::shared_ptr<Component> Clone() const override;  // listeners are not copied
    void RemapReferences(const CloneMap& map) override;

    ScrollRect() { wantsLateUpdate_ = true; }

protected:
    void OnDisable() override;
    void LateUpdate() override;

private:
    float NormalizedAxis(int axis) const;
    void SetNormalizedAxis(float value, int axis);
    // How far the content must move so that, moved by delta first, it covers the viewport.
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentPosition(Vec2 position);
    void RebuildContentLayout() const;

    bool dragging_ = false;
    Vec2 pointerStart_, contentStart_;
    Vec2 velocity_;
    bool hasPrev_ = false;
    Vec2 prevPosition_;
    Rect prevContent_, prevView_;
};

}  // namespace nolvi
