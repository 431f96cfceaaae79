#pragma once

#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/ui/Selectable.h"

namespace nolvi {

class ToggleGroup;

// An on/off control. A tap flips it (when interactable); the optional graphic node (the check
// mark) is shown exactly while it is on. In a group, switching one on switches the others off.
class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    NodeRef graphic;

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* Group() const { return group_.Get(); }
    // Joins a group (nullptr leaves it); a toggle that is on switches the group's others off.
    void SetGroup(ToggleGroup* group);

    bool TakesClicks() const override { return true; }
    void OnPointerClick(const PointerEvent&) override;

    std::shared_ptr<Component> Clone() const override;  // listeners are not copied
    void RemapReferences(const CloneMap& map) override;

protected:
    void OnEnable() override;
    void Start() override { ShowGraphic(); }
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic() const;

    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

}  // namespace nolvi
