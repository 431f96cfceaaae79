#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace nolvi {

class Image;
class Node;
class Text;
namespace theme {
struct ButtonStyle;
}

// A menu item of the side panel or of a page's tab bar. Within one group (`ID`) at most one
// item is selected; selection shows only through its colours.
class MenuButton : public Component {
public:
    std::string ID;
    // The selected item of each group. Held weakly, so the items of an app that is gone are
    // never deselected or taken for selected by the next one.
    static inline std::optional<std::map<std::string, Ref<MenuButton>>> selectedDic;

    Ref<Text> txt;
    Ref<Image> img;
    Ref<Image> bgImg;
    Color textDefaultColor = Color::White();
    Color textSelectedColor = Color::White();
    Color imageDefaultColor = Color::Clear();
    Color imageSelectedColor = Color::White();
    Color bgImageDefaultColor = Color::White();
    Color bgImageSelectorColor = Color::White();
    // A tap selects the item only while set.
    bool Interactable = true;

    // A tab or filter key of a group: a button of `style` that shows whether it is the group's
    // choice by its fill (`fill`, `selectedFill`) and its label (dim, full text).
    static MenuButton& MakeTab(Node& parent, const std::string& name, const std::string& group,
                               Vec2 anchor, Vec2 pos, Vec2 size, const std::string& label,
                               const theme::ButtonStyle& style, Color fill, Color selectedFill);

    void Select();
    void Deselect();
    // Greys the group's selected item without forgetting it.
    static void DeselectCurrent(const std::string& id);
    // The group's selected item, or nullptr.
    static MenuButton* SelectedOf(const std::string& id);
    bool IsSelected() const { return SelectedOf(ID) == this; }

protected:
    void Awake() override;

private:
    void Paint(bool selected);
};

}  // namespace nolvi
