#include "platform/ui/Toggle.h"

#include "platform/ui/RemapRefs.h"
#include "platform/ui/ToggleGroup.h"

namespace nolvi {

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    isOn_ = on;
    ToggleGroup* g = group_.Get();
    if (g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // The last toggle on in a group that forbids switching off stays on; listeners still
        // hear "on", as they would from a tap on any toggle being switched on.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn_ = true;
            g->NotifyToggleOn(*this, notify);
        }
    }
    ShowGraphic();
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() const {
    if (auto n = graphic.lock()) n->SetActive(isOn_);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(*this);
    group_ = group;
    if (!group || !IsActiveAndEnabled()) return;
    group->RegisterToggle(*this);
    if (isOn_ && group->IsActiveAndEnabled()) group->NotifyToggleOn(*this);
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(*this);
        if (isOn_ && g->IsActiveAndEnabled()) g->NotifyToggleOn(*this);
    }
    ShowGraphic();
}

void Toggle::OnDisable() {
    // Membership lapses while disabled; the group is remembered for the next enable.
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(*this);
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(*this);
}

std::shared_ptr<Component> Toggle::Clone() const {
    auto t = std::make_shared<Toggle>(*this);
    t->onValueChanged.RemoveAll();
    return t;
}

void Toggle::RemapReferences(const CloneMap& map) {
    RemapNode(graphic, map);
    RemapComponent(group_, map);
}

}  // namespace nolvi
