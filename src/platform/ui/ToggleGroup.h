#pragma once

#include <vector>

#include "platform/Component.h"

namespace nolvi {

class Toggle;

// Keeps at most one of its toggles on. Without allowSwitchOff one stays on: a tap on the toggle
// that is on leaves it on, and the first toggle is switched on when none is.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // The toggles of the group that are on, in the order they joined.
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    // Switches every toggle off (allowed even without allowSwitchOff, as a reset).
    void SetAllTogglesOff(bool sendCallback = true);
    // Called by a toggle that was switched on: the others go off.
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // Makes the members agree with the group's rule (run when the group starts and is enabled).
    void EnsureValidState();

    std::shared_ptr<Component> Clone() const override;  // members join the copy themselves

protected:
    void OnEnable() override;
    void Start() override { EnsureValidState(); }

private:
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace nolvi
