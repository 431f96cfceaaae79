/*
 * Keeps the member toggles exclusive by switching the others off when one goes on. Toggles join
 * and report through RegisterToggle and NotifyToggleOn, and the group answers with Toggle::Set,
 * which may call back into the group and its listeners.
 */
#include "platform/ui/ToggleGroup.h"

#include <algorithm>

#include "platform/ui/Toggle.h"

namespace nolvi {

bool ToggleGroup::AnyTogglesOn() const {
    return GetFirstActiveToggle() != nullptr;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& r : toggles_)
        if (Toggle* t = r.Get(); t && t->IsOn()) out.push_back(t);
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (const auto& r : toggles_)
        if (Toggle* t = r.Get(); t && t->IsOn()) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    // Toggle::Set would switch the last toggle back on under the strict rule, so the rule is
    // lifted for the loop and then restored.
    const bool allowed = allowSwitchOff;
    allowSwitchOff = true;
    auto members = toggles_;  // listeners may change membership
    for (const auto& r : members)
        if (Toggle* t = r.Get()) t->Set(false, sendCallback);
    allowSwitchOff = allowed;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    // Iterates over a copy, as a listener that adds or removes a member would invalidate the
    // iterators.
    auto members = toggles_;
    for (const auto& r : members)
        if (Toggle* t = r.Get(); t && t != &toggle) t->Set(false, sendCallback);
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
    for (const auto& r : toggles_)
        if (r.Get() == &toggle) return;
    toggles_.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.Get() == &toggle; });
}

void ToggleGroup::EnsureValidState() {
    std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
        Toggle* first = toggles_.front().Get();
        first->Set(true, true);
        // Toggle::Set skips the group while either is inactive, so the others are told directly.
        NotifyToggleOn(*first);
    }
    auto on = ActiveToggles();
    // The toggle that joined earliest stays on.
    for (std::size_t i = 1; i < on.size(); ++i) on[i]->Set(false, true);
}

void ToggleGroup::OnEnable() {
    EnsureValidState();
}

std::shared_ptr<Component> ToggleGroup::Clone() const {
    // Built afresh, since a copied member list would still name the original's toggles.
    auto g = std::make_shared<ToggleGroup>();
    g->allowSwitchOff = allowSwitchOff;
    g->SetEnabled(Enabled());
    return g;
}

}  // namespace nolvi
