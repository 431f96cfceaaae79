/*
 * Tracks the chosen button of each group and shows the choice through colours. A tap runs Select,
 * which repaints the group's previous button, records this one in the shared selectedDic and
 * paints it; IsSelected reads the same map. Entries are weak references, so a destroyed button
 * counts as no selection.
 */
#include "app/MenuButton.h"

#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

namespace {
// The first component of type T among the node's children (not the node itself: its own image
// is the background).
template <class T>
T* FirstInChildren(const Node& node) {
    for (const NodePtr& child : node.Children())
        if (T* found = child->GetComponentInChildren<T>(true)) return found;
    return nullptr;
}
}  // namespace

MenuButton& MenuButton::MakeTab(Node& parent, const std::string& name, const std::string& group,
                                Vec2 anchor, Vec2 pos, Vec2 size, const std::string& label,
                                const theme::ButtonStyle& style, Color fill, Color selectedFill) {
    NodePtr node = ui::MakeButton(parent, name, anchor, pos, size, label, style);
    auto& tab = node->AddComponent<MenuButton>();
    tab.ID = group;
    tab.txt = node->Find("Label")->GetComponent<Text>();
    tab.bgImg = node->GetComponent<Image>();
    tab.textDefaultColor = theme::kTextDim;
    tab.textSelectedColor = theme::kText;
    tab.bgImageDefaultColor = fill;
    tab.bgImageSelectorColor = selectedFill;
    return tab;
}

MenuButton* MenuButton::SelectedOf(const std::string& id) {
    if (!selectedDic) return nullptr;
    auto it = selectedDic->find(id);
    return it == selectedDic->end() ? nullptr : it->second.Get();
}

void MenuButton::Awake() {
    Node& node = GetNode();
    // References already set on the component win; the search only fills the gaps.
    if (!txt) txt = FirstInChildren<Text>(node);
    if (!img) img = FirstInChildren<Image>(node);
    // A button selected before it wakes keeps its selected colours.
    if (!IsSelected()) Paint(false);
    if (auto* button = node.GetComponent<Button>())
        button->onClick.Add([self = Ref<MenuButton>(this)] {
            // Interactable is read at tap time, so changing it later needs no new handler.
            MenuButton* me = self.Get();
            if (me && me->Interactable) me->Select();
        });
}

void MenuButton::Paint(bool selected) {
    if (Text* t = txt.Get()) t->color = selected ? textSelectedColor : textDefaultColor;
    if (Image* i = img.Get()) i->color = selected ? imageSelectedColor : imageDefaultColor;
    if (Image* b = bgImg.Get()) b->color = selected ? bgImageSelectorColor : bgImageDefaultColor;
}

void MenuButton::Select() {
    if (!selectedDic) selectedDic.emplace();
    // Look up the previous button before the entry is overwritten, or it would keep its selected
    // colours.
    if (MenuButton* previous = SelectedOf(ID); previous && previous != this) previous->Deselect();
    (*selectedDic)[ID] = this;
    Paint(true);
}

void MenuButton::Deselect() {
    Paint(false);
}

// The map entry stays, so IsSelected still answers true afterwards; selecting the same button
// again repaints it.
void MenuButton::DeselectCurrent(const std::string& id) {
    if (MenuButton* current = SelectedOf(id)) current->Paint(false);
}

}  // namespace nolvi
