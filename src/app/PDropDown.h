#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PDropDownList.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

namespace nolvi {

// The app's own drop-down: a selector label and a panel with a pooled option list. Opening it
// lifts the panel to the top of the canvas above the shell's deselect panel, which closes it on
// a tap anywhere else.
class PDropDown : public Component {
public:
    // The panel's height per visible option, in UI units.
    static constexpr float kOptionHeight = 100;

    std::string defaultText = "Dropdown";
    Ref<PDropDownList> pDropDownList;
    NodeRef scrollList;  // the list's panel
    int nElememtsToDisplay = 6;
    int value = -1;
    int defaultIndex = 25;
    Ref<Text> selectorLabel;
    // The chosen index, after every choice.
    Event<int> OnSelectedItem;

    // The options become the caller's list itself.
    void AddOptions(std::shared_ptr<std::vector<std::string>> options);
    void AddOptions(std::vector<std::string> options);
    void ClearOptions();
    // Shows option idx as chosen; an index outside the options is ignored.
    void SetValue(int idx);
    void Reset();
    void ClickedSelector();
    void ClickedItem(PDropDownListElement& item);
    void Deselect();
    void InactivateNextFrame();

    bool IsOpen() const;

protected:
    // The page has set the references by now.
    void Start() override;

private:
    void ShowLabel(const std::string& text);
    void ShowPanel(bool shown);
    // Puts the panel back under this drop-down, where the layout placed it.
    void ReturnPanel();
    void LiftPanel();

    struct Place {
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        int sibling = 0;
    };
    std::optional<Place> home_;
};

}  // namespace nolvi
