#pragma once

#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/ui/Selectable.h"

namespace nolvi {

// A choice among texts. A tap opens a list with one row per option over the whole canvas (a
// transparent blocker behind it closes the list on a tap elsewhere); picking a row sets the
// value and closes the list.
//
// The list is a copy of listTemplate when set (usually an inactive child of the dropdown placed
// where the list should open): its descendant named "Item" (else its first child) is the row,
// copied once per option below the first one. Without a template the
// list is built in code right under the dropdown, rows of itemHeight (0: the dropdown's height).
// A row's first Text shows the option; a row with a Toggle shows the chosen option as on.
class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    NodeRef captionText;   // node whose Text shows the chosen option
    NodeRef listTemplate;  // optional, see above
    float itemHeight = 0;
    Event<int> onValueChanged;

    int Value() const { return value_; }
    // Clamped to the options; ignored without options.
    void SetValue(int value) { Set(value, true); }
    void SetValueWithoutNotify(int value) { Set(value, false); }
    void AddOptions(const std::vector<std::string>& more);
    // Removes every option; the value returns to 0 without notifying.
    void ClearOptions();
    // Shows the chosen option in the caption (call after changing options directly).
    void RefreshShownValue() const;

    void Show();
    void Hide();
    bool IsExpanded() const { return Alive(list_); }
    Node* List() const;

    bool TakesClicks() const override { return true; }
    void OnPointerClick(const PointerEvent&) override { Show(); }

    std::shared_ptr<Component> Clone() const override;  // listeners are not copied
    void RemapReferences(const CloneMap& map) override;

protected:
    void Start() override { RefreshShownValue(); }
    void OnDisable() override { Hide(); }
    void OnDestroy() override { Hide(); }

private:
    void Set(int value, bool notify);
    void Pick(int index);
    NodePtr BuildList(Rect& where, Node*& item) const;

    int value_ = 0;
    NodeRef list_, blocker_;
};

}  // namespace nolvi
