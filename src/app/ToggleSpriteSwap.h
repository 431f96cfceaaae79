#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/ui/Toggle.h"

namespace nolvi {

// Shows a second picture on a toggle's graphic while the toggle is on.
class ToggleSpriteSwap : public Component {
public:
    Ref<Toggle> targetToggle;
    std::string selectedSprite;

    // Applies the picture for the toggle's state (also after a change made without events).
    void Set();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Event<bool>::Token token_ = 0;
};

}  // namespace nolvi
