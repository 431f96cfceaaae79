#pragma once

#include "platform/Component.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi {

// Snaps a scroll view to whole items while the user moves it toward its end. A snap locks
// further snaps for a second so that the view can settle.
class ScrollSnapper : public Component {
public:
    Ref<ScrollRect> scrollRect;  // the scroll view on the same node, taken at start
    bool vertical = false;
    float snapItemSize = 100;
    float contentSize = 300;
    bool snapping = false;
    float previousNormalizedPosition = 0;

    void AllowSnap() { snapping = false; }
    void SnapToNormalizedPosition(float pos);

    ScrollSnapper() { wantsUpdate_ = true; }

protected:
    void Start() override;
    void Update() override;
};

}  // namespace nolvi
