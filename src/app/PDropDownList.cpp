/*
 * Fills pooled option rows with their text and passes a tap on a row's Button to the drop-down's
 * ClickedItem, doing nothing if the row or the drop-down is gone by then.
 */
#include "app/PDropDownList.h"

#include "app/PDropDown.h"
#include "platform/ui/Button.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

void PDropDownListElement::Setup(int placement, const std::vector<std::string>& allData) {
    index = placement;
    lastIndex = placement;
    // An index outside the data leaves the label's text as it was, though index and lastIndex
    // already hold the new placement.
    if (placement < 0 || static_cast<std::size_t>(placement) >= allData.size()) return;
    if (Text* label = text.Get()) label->text = allData[static_cast<std::size_t>(placement)];
}

void PDropDownListElement::RemapReferences(const CloneMap& map) {
    RemapComponent(text, map);
}

void PDropDownList::RowMade(PDropDownListElement& row) {
    auto* button = row.GetNode().GetComponent<Button>();
    if (!button) return;
    // A copy carries no listeners: each new row is wired to the drop-down here.
    button->onClick.Add([owner = dropDown, item = Ref<PDropDownListElement>(&row)] {
        PDropDown* d = owner.Get();
        PDropDownListElement* r = item.Get();
        if (d && r) d->ClickedItem(*r);
    });
}

}  // namespace nolvi
