#pragma once

#include "platform/Component.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi {

// Keeps the scroll view on its node at the position of another one (a header row that scrolls
// with its table), after every frame's updates.
class MirrorRect : public Component {
public:
    Ref<ScrollRect> Other;

    MirrorRect() { wantsLateUpdate_ = true; }

protected:
    void LateUpdate() override;
};

}  // namespace nolvi
