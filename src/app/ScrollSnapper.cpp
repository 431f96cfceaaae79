/*
 * Watches a scroll position from frame to frame and pulls it back to an item's edge once it has
 * moved a little past that edge. Each snap sets a flag that stops the checks in Update, and a
 * delayed call clears it.
 */
#include "app/ScrollSnapper.h"

#include <cmath>
#include <sstream>

#include "platform/Log.h"
#include "platform/Node.h"

namespace nolvi {

void ScrollSnapper::Start() {
    if (!scrollRect) scrollRect = GetNode().GetComponent<ScrollRect>();
    if (scrollRect) {
        previousNormalizedPosition = vertical ? scrollRect->VerticalNormalizedPosition()
                                              : scrollRect->HorizontalNormalizedPosition();
    }
}

void ScrollSnapper::Update() {
    ScrollRect* view = scrollRect.Get();
    if (snapping || !view || snapItemSize <= 0 || contentSize <= 0) return;
    const float pos =
        vertical ? view->VerticalNormalizedPosition() : view->HorizontalNormalizedPosition();
    const float prev = previousNormalizedPosition;
    previousNormalizedPosition = pos;

    // Nearest element, halves to the even one (the default rounding mode).
    const float d = std::rint(pos * contentSize / snapItemSize);
    const float step = snapItemSize / contentSize;
    // With items of 100 in a content of 300 the step is about 0.333. A position of 0.36 gives d =
    // 1 and a remainder near 0.027, which passes; 0.32 also gives d = 1, but its remainder of 0.32
    // fails.
    if (!(d >= 1 && contentSize / snapItemSize > d && std::fmod(pos, step) < 0.1f)) return;
    Log::Info("snap at element:" + std::to_string(static_cast<long long>(d)));
    if (pos > prev) SnapToNormalizedPosition(step * d);
}

void ScrollSnapper::SnapToNormalizedPosition(float pos) {
    snapping = true;
    std::ostringstream text;
    text << "snapping to " << pos;
    Log::Info(text.str());
    if (ScrollRect* view = scrollRect.Get()) {
        // A vertical snapper moves the vertical position, not the horizontal one.
        if (vertical)
            view->SetVerticalNormalizedPosition(pos);
        else
            view->SetHorizontalNormalizedPosition(pos);
    }
    Invoke("AllowSnap", 1.0, [this] { AllowSnap(); });
}

}  // namespace nolvi
