#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/ui/Input.h"

namespace nolvi {

class RecyclingList;
class ScrollRect;

// Snapping for a recycling list on the same node: on release the list glides to the item under
// the middle of the viewport, or to the next one in the drag's direction when the drag went
// further than swipeThreshold without bringing another item to the middle (a short flick still
// turns the page, as on a pager).
class ListSnapper : public Component {
public:
    double snapDuration = 0.25;
    float swipeThreshold = 80;  // canvas units

    // The item under the middle of the viewport; -1 when the list is empty or missing.
    int MiddleIndex() const;
    // Puts item index in the middle of the viewport (kept inside the content), gliding when
    // animate is set.
    void SnapTo(int index, bool animate);

    std::shared_ptr<Component> Clone() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    RecyclingList* List() const;
    ScrollRect* Scroll() const;
    void EndDrag(const PointerEvent& e);

    int dragStartIndex_ = -1;
    Event<const PointerEvent&>::Token beginDrag_ = 0, endDrag_ = 0;
};

}  // namespace nolvi
