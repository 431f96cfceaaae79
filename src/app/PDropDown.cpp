/*
 * Runs a drop-down whose option panel moves in the node tree while open. ClickedSelector shows the
 * panel, asks the page manager for the deselect panel, scrolls the list and then lifts the panel
 * onto the canvas; Deselect hides it and puts it back. The panel's original place is kept in home_
 * between those steps. A value of -1 means nothing is chosen.
 */
#include "app/PDropDown.h"

#include <utility>

#include "app/PageManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi {

namespace {

// The node the open panel goes under: an active node named "Canvas" when the scene has one,
// else the drop-down's top node under the scene root (the app's canvas, which also holds the
// deselect panel).
Node* CanvasFor(Node& node) {
    Node& root = node.GetEngine().Root();
    if (Node* canvas = root.FindDeep("Canvas"); canvas && canvas->ActiveInHierarchy())
        return canvas;
    // Climbs until the parent is the scene root, so a node directly under the root is its own
    // result.
    Node* top = &node;
    while (top->Parent() && top->Parent() != &root) top = top->Parent();
    return top;
}

}  // namespace

void PDropDown::Start() {
    if (value == -1) ShowLabel(defaultText);
    if (auto panel = scrollList.lock()) {
        panel->SetActive(false);
        // The height follows the number of visible options: the default 6 gives 600 units.
        panel->sizeDelta.y = static_cast<float>(nElememtsToDisplay) * kOptionHeight;
    }
    if (PDropDownList* list = pDropDownList.Get()) list->dropDown = this;
}

void PDropDown::AddOptions(std::shared_ptr<std::vector<std::string>> options) {
    if (PDropDownList* list = pDropDownList.Get()) list->UseOptions(std::move(options));
}

// Moves the options into a new shared list, so later changes to the caller's own vector don't show
// here.
void PDropDown::AddOptions(std::vector<std::string> options) {
    AddOptions(std::make_shared<std::vector<std::string>>(std::move(options)));
}

void PDropDown::ClearOptions() {
    value = -1;
    ShowLabel(defaultText);
    if (PDropDownList* list = pDropDownList.Get()) {
        list->Reset();
        list->UseOptions(nullptr);
    }
}

void PDropDown::SetValue(int idx) {
    PDropDownList* list = pDropDownList.Get();
    // Without a list the count is 0, so any index is refused and the current choice stays.
    const int count = list ? list->_totalNumElements() : 0;
    if (idx < 0 || idx >= count) {
        Log::Warning("PDropDown: option " + std::to_string(idx) + " is not one of the " +
                     std::to_string(count) + " options; the choice stays");
        return;
    }
    ShowLabel(list->Data()[static_cast<std::size_t>(idx)]);
    value = idx;
    // Also remembered as the row to scroll to at the next opening. No event is raised, unlike a
    // tap on an item.
    defaultIndex = idx;
}

void PDropDown::Reset() {
    value = -1;
    ShowLabel(defaultText);
    ShowPanel(false);
}

bool PDropDown::IsOpen() const {
    auto panel = scrollList.lock();
    return panel && panel->ActiveSelf();
}

void PDropDown::ClickedSelector() {
    if (IsOpen()) {
        ShowPanel(false);
        ReturnPanel();
        return;
    }
    ShowPanel(true);
    if (PDropDownList* list = pDropDownList.Get()) list->dropDown = this;
    // The callback holds a weak reference, so a tap after this drop-down is gone does nothing.
    if (PageManager* pages = PageManager::instance)
        pages->DropDownDeselectPanel(this, [self = Ref<PDropDown>(this)] {
            if (PDropDown* d = self.Get()) d->Deselect();
        });
    if (PDropDownList* list = pDropDownList.Get())
        list->ScrollToElement(defaultIndex, nElememtsToDisplay);
    // Must come after the deselect panel is requested: being made the last sibling puts the list
    // above it, where it can take taps.
    LiftPanel();
}

void PDropDown::ClickedItem(PDropDownListElement& item) {
    if (PageManager* pages = PageManager::instance) pages->DisableDropDown();
    ShowPanel(false);
    ShowLabel(item.text ? item.text->text : std::string());
    // Stored before the event, so a listener that reads value sees the new choice.
    value = item.index;
    OnSelectedItem.Invoke(item.index);
}

void PDropDown::Deselect() {
    ShowPanel(false);
    ReturnPanel();
}

void PDropDown::InactivateNextFrame() {
    ShowPanel(false);
}

void PDropDown::ShowLabel(const std::string& text) {
    if (Text* label = selectorLabel.Get()) label->text = text;
}

void PDropDown::ShowPanel(bool shown) {
    if (auto panel = scrollList.lock()) panel->SetActive(shown);
}

void PDropDown::LiftPanel() {
    auto panel = scrollList.lock();
    if (!panel) return;
    Node* canvas = CanvasFor(GetNode());
    if (panel->Parent() != canvas) {
        // Recorded only while empty, so the original layout place isn't overwritten before
        // ReturnPanel has used it.
        if (!home_)
            home_ = Place{panel->anchorMin,        panel->anchorMax, panel->pivot,
                          panel->anchoredPosition, panel->sizeDelta, panel->SiblingIndex()};
        // Same place on screen, measured from the canvas's corner.
        const Rect onScreen = panel->WorldRect();
        // Both rectangles are read before the parent changes. A panel at (340, 620) on a canvas at
        // (40, 20) is placed at (300, 600).
        const Rect origin = canvas->WorldRect();
        panel->SetParent(canvas);
        panel->SetTopLeftRect(
            {onScreen.x - origin.x, onScreen.y - origin.y, onScreen.w, onScreen.h});
    }
    panel->SetAsLastSibling();
}

void PDropDown::ReturnPanel() {
    auto panel = scrollList.lock();
    // A panel that was never lifted has no recorded place and is left alone.
    if (!panel || !home_) return;
    panel->SetParent(&GetNode());
    panel->anchorMin = home_->anchorMin;
    panel->anchorMax = home_->anchorMax;
    panel->pivot = home_->pivot;
    panel->anchoredPosition = home_->anchoredPosition;
    panel->sizeDelta = home_->sizeDelta;
    // The sibling index counts among this node's children, so it is restored only after the panel
    // is back under it.
    panel->SetSiblingIndex(home_->sibling);
    // Clearing the place lets the next lift record the layout afresh.
    home_.reset();
}

}  // namespace nolvi
