#pragma once

#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/ui/Input.h"

namespace nolvi {

// Base of controls that take presses: interactable, and inside no group that forbids it.
class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    // The graphic that shows the control's state (sprite swaps, tints).
    NodeRef targetGraphic;
    bool IsInteractable() const;
};

}  // namespace nolvi
