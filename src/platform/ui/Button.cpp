/*
 * Taps and calls of Press share one path, which runs the listeners only while the button and the
 * canvas groups above it allow interaction.
 */
#include "platform/ui/Button.h"

#include "platform/Node.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAt(GetNode());
}

void Button::OnPointerClick(const PointerEvent&) {
    Press();
}

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::RemapReferences(const CloneMap& map) {
    RemapNode(targetGraphic, map);
}

std::shared_ptr<Component> Button::Clone() const {
    auto b = std::make_shared<Button>();
    b->interactable = interactable;
    // Still the original's reference; RemapReferences maps it afterwards.
    b->targetGraphic = targetGraphic;
    b->SetEnabled(Enabled());
    return b;
}

}  // namespace nolvi
