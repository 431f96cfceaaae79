#pragma once

#include "platform/Node.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi::testing {

// The scroll view of a list node. A list without one of its own gets a tall one, so code that
// reads the list's scroll position reads a real one either way.
inline ScrollRect& ListScroll(Node& node) {
    if (ScrollRect* scroll = node.GetComponentInChildren<ScrollRect>(true)) return *scroll;
    node.Stretch();
    NodePtr content = node.AddChild("TestContent");
    content->anchorMin = content->anchorMax = content->pivot = {0.5f, 1};
    content->sizeDelta = {1000, 20000};
    auto& scroll = node.AddComponent<ScrollRect>();
    scroll.horizontal = false;
    scroll.content = content->Weak();
    scroll.SetVerticalNormalizedPosition(1);
    return scroll;
}

}  // namespace nolvi::testing
