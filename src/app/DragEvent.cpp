#include "app/DragEvent.h"

namespace nolvi {

void DragEvent::OnBeginDrag(const PointerEvent& e) {
    // From where the finger went down: the first few pixels are the swipe too.
    _lastPosition = e.pressPosition;
    OnSwipeStart.Invoke(e.pressPosition);
}

void DragEvent::OnDrag(const PointerEvent& e) {
    OnSwipe.Invoke(e.position);
}

void DragEvent::OnEndDrag(const PointerEvent& e) {
    OnSwipeEnd.Invoke(_lastPosition - e.position);
    _lastPosition = e.position;
}

}  // namespace nolvi
