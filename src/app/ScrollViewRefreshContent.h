#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi {

// Pull to refresh: a drag that ends with the list pulled past its start raises ListRefreshEvent.
class ScrollViewRefreshContent : public Component {
public:
    enum class Direction { Vertical = 0, Horizontal = 1 };

    Ref<ScrollRect> scrollView;  // the scroll view on the same node, taken at start
    NodeRef scrollViewContent;   // its content panel, taken at start
    Direction ScrollDirection = Direction::Vertical;
    Event<> ListRefreshEvent;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnEndDrag();
    Event<const PointerEvent&>::Token token_ = 0;
};

}  // namespace nolvi
