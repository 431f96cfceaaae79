#pragma once

#include "platform/Event.h"
#include "platform/ui/Selectable.h"

namespace nolvi {

class Button : public Selectable {
public:
    Event<> onClick;

    bool TakesClicks() const override { return true; }
    void OnPointerClick(const PointerEvent&) override;
    // Presses the button in code, as a tap would (ignored when not interactable).
    void Press();

    std::shared_ptr<Component> Clone() const override;  // listeners are not copied
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace nolvi
