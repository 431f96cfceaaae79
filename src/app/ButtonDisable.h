#pragma once

#include "platform/Component.h"

namespace nolvi {

class Button;

// Click debounce: a click makes the button non-interactable for `disableTimer` seconds.
class ButtonDisable : public Component {
public:
    Ref<Button> btn;
    int disableTimer = 1;
    // The riding page's turn-around button stays off while the road cannot be turned on.
    bool isTurnAroundButton = false;

protected:
    void Start() override;
    void OnDisable() override;

private:
    void Debounce();
    void Restore();
};

}  // namespace nolvi
