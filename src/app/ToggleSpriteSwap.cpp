/*
 * Sets or clears the override sprite of a toggle's graphic whenever the toggle reports a change,
 * from Start until OnDestroy.
 */
#include "app/ToggleSpriteSwap.h"

#include "platform/Node.h"
#include "platform/ui/Image.h"

namespace nolvi {

void ToggleSpriteSwap::Start() {
    // The engine's toggle has no transition of its own to switch off.
    if (Toggle* toggle = targetToggle.Get())
        token_ = toggle->onValueChanged.Add([this](bool) { Set(); });
    // A state set before the handler was added raised no event here, so it is applied once
    // directly.
    Set();
}

void ToggleSpriteSwap::OnDestroy() {
    // The handler captures a bare this, so it must be removed before the object goes; a token of 0
    // means none was added.
    if (Toggle* toggle = targetToggle.Get(); toggle && token_)
        toggle->onValueChanged.Remove(token_);
    token_ = 0;
}

void ToggleSpriteSwap::Set() {
    Toggle* toggle = targetToggle.Get();
    if (!toggle) return;
    auto graphic = toggle->targetGraphic.lock();
    if (!graphic || graphic->IsDestroyed()) return;
    Image* image = graphic->GetComponent<Image>();
    if (!image) return;
    image->overrideSprite = toggle->IsOn() ? selectedSprite : std::string();
}

}  // namespace nolvi
