#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/ui/Input.h"

namespace nolvi {

// Swipe notices for the panel it sits on. The end notice carries the start minus the end, so
// a swipe to the left gives a positive x.
class DragEvent : public Component, public PointerHandler {
public:
    Vec2 _lastPosition{};
    Event<Vec2> OnSwipeStart;
    Event<Vec2> OnSwipe;
    Event<Vec2> OnSwipeEnd;

    bool TakesDrags() const override { return true; }
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
};

}  // namespace nolvi
