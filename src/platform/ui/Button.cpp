#include "platform/ui/Button.h"

#include "platform/Node.h"
#include "platform/ui/CanvasGroup.h"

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

std::shared_ptr<Component> Button::Clone() const {
    auto b = std::make_shared<Button>();
    b->interactable = interactable;
    b->SetEnabled(Enabled());
    return b;
}

}  // namespace nolvi
