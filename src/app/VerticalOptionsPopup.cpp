/*
 * Fills a popup by copying a template button once per option into the template's own column.
 * Initialize links each copy to its action and then lays the column out; a click runs the action
 * and, if the option asks for it, Close. Initialize clears no earlier buttons, so a second call on
 * the same popup would add a second set.
 */
#include "app/VerticalOptionsPopup.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"

namespace nolvi {

void VerticalOptionsPopup::RemapReferences(const CloneMap& map) {
    RemapComponent(TitleText, map);
    RemapComponent(OptionButton, map);
}

Button* VerticalOptionsPopup::AddButton(const std::string& label, Color color) {
    Button* tmpl = OptionButton.Get();
    // The template's parent is the column for the copies; without it no button can be made, and
    // callers must expect nullptr.
    if (!tmpl || !tmpl->GetNode().Parent()) return nullptr;
    NodePtr copy = GetEngine().Instantiate(tmpl->GetNode(), tmpl->GetNode().Parent());
    copy->SetName(label);
    copy->SetActive(true);
    if (Node* first = copy->Child(0))
        if (auto* text = first->GetComponent<Text>()) text->text = label;
    if (auto* image = copy->GetComponentInChildren<Image>(true)) image->color = color;
    return copy->GetComponent<Button>();
}

void VerticalOptionsPopup::Initialize(const std::string& title,
                                      const std::vector<PageManager::CustomPopupButton>& options,
                                      std::function<void()> closePopup) {
    if (auto* text = TitleText.Get()) text->text = title;
    const Ref<VerticalOptionsPopup> self(this);
    for (const auto& option : options) {
        if (!option.BtnCallBack) {
            Log::Warning("VerticalOptionsPopup: the option " + option.BtnName +
                         " has no action and is left out");
            continue;
        }
        Button* button = AddButton(option.BtnName, _optionButtonColor);
        if (!button) return;
        button->onClick.Add([self, action = option.BtnCallBack, close = option.OnClickClosePopup] {
            // The action may itself remove the popup, so self is looked up only afterwards.
            action();
            if (close)
                if (auto* popup = self.Get()) popup->Close();
        });
    }
    // closePopup is the whole click handler here and has to close the popup itself, as Close is
    // not called for it.
    if (closePopup)
        if (Button* button = AddButton(_closeButtonText, _closeButtonColor))
            button->onClick.Add(std::move(closePopup));
    // Laid out now, not at the end of the frame: the frame that shows the popup is painted.
    if (Button* tmpl = OptionButton.Get(); tmpl && tmpl->GetNode().Parent())
        if (auto* column = tmpl->GetNode().Parent()->GetComponent<LayoutGroup>()) column->Rebuild();
}

void VerticalOptionsPopup::Close() {
    // Destruction waits for the end of the frame; hiding takes the popup off the screen at once.
    GetNode().SetActive(false);
    GetEngine().Destroy(&GetNode());
}

}  // namespace nolvi
