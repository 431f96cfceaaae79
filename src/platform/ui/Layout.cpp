#include "platform/ui/Layout.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi::ui {

NodePtr Anchored(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    NodePtr n = parent.AddChild(name);
    n->anchorMin = n->anchorMax = anchor;
    n->anchoredPosition = pos;
    n->sizeDelta = size;
    return n;
}

NodePtr Stretched(Node& parent, const std::string& name) {
    NodePtr n = parent.AddChild(name);
    n->Stretch();
    return n;
}

NodePtr Panel(Node& parent, const std::string& name, Color color) {
    NodePtr n = Stretched(parent, name);
    n->AddComponent<Image>().color = color;
    return n;
}

Text& Label(Node& node, const std::string& text, const theme::TextStyle& style) {
    auto& t = node.AddComponent<Text>(text, style.size);
    t.color = style.color;
    t.bold = style.bold;
    return t;
}

NodePtr Row(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
            float spacing) {
    NodePtr n = Anchored(parent, name, anchor, pos, size);
    auto& row = n->AddComponent<HorizontalLayoutGroup>();
    row.spacing = spacing;
    row.childControlWidth = true;
    row.childControlHeight = true;
    return n;
}

NodePtr Column(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
               float spacing) {
    NodePtr n = Anchored(parent, name, anchor, pos, size);
    auto& column = n->AddComponent<VerticalLayoutGroup>();
    column.spacing = spacing;
    column.childControlWidth = true;
    return n;
}

NodePtr MakeButton(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                   const std::string& label, const theme::ButtonStyle& style) {
    NodePtr b = Anchored(parent, name, anchor, pos, size);
    b->AddComponent<Image>().color = style.fill;
    b->AddComponent<Button>();
    NodePtr l = Stretched(*b, "Label");
    Label(*l, label, style.label);
    return b;
}

NodePtr MakeIconButton(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                       const std::string& sprite, const theme::ButtonStyle& style) {
    NodePtr b = Anchored(parent, name, anchor, pos, size);
    b->AddComponent<Image>().color = style.fill;
    b->AddComponent<Button>();
    NodePtr icon = Anchored(*b, "Icon", {0.5f, 0.5f}, {0, 0}, {style.label.size, style.label.size});
    auto& glyph = icon->AddComponent<Image>();
    glyph.sprite = sprite;
    glyph.color = style.label.color;
    glyph.preserveAspect = true;
    glyph.raycastTarget = false;  // the button takes the touch
    return b;
}

InputField& MakeInput(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                      const theme::InputStyle& style) {
    NodePtr input = Anchored(parent, name, anchor, pos, size);
    input->AddComponent<Image>().color = style.fill;
    auto& field = input->AddComponent<InputField>();
    // The text sits inside the field's padding, left aligned as typed text reads.
    NodePtr text = Stretched(*input, "Text");
    text->sizeDelta = {-2 * theme::kGap, 0};
    Label(*text, "", style.text).alignment = TextAlign::Left;
    NodePtr placeholder = Stretched(*input, "Placeholder");
    placeholder->sizeDelta = {-2 * theme::kGap, 0};
    Label(*placeholder, "", style.placeholder).alignment = TextAlign::Left;
    field.textComponent = text->Weak();
    field.placeholder = placeholder->Weak();
    return field;
}

NodePtr MakeListRow(Node& parent, const std::string& name, const std::string& text,
                    const std::string& detail, const theme::ListRowStyle& style) {
    NodePtr row = parent.AddChild(name);
    row->sizeDelta = {0, style.height};
    row->AddComponent<Image>().color = style.fill;
    NodePtr main = Stretched(*row, "Text");
    main->anchorMax = {1, 0.6f};
    main->sizeDelta = {-2 * theme::kMargin, 0};
    Label(*main, text, style.text).alignment = TextAlign::Left;
    NodePtr sub = Stretched(*row, "Detail");
    sub->anchorMin = {0, 0.6f};
    sub->sizeDelta = {-2 * theme::kMargin, 0};
    Label(*sub, detail, style.detail).alignment = TextAlign::Left;
    return row;
}

Toggle& MakeToggle(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                   const theme::ToggleStyle& style) {
    const float h = style.height * 0.6f;
    NodePtr track = Anchored(parent, name, anchor, pos, {h * 2, style.height});
    track->AddComponent<Image>().color = style.off;
    auto& toggle = track->AddComponent<Toggle>();
    NodePtr on = Stretched(*track, "On");
    on->AddComponent<Image>().color = style.on;
    on->GetComponent<Image>()->raycastTarget = false;
    NodePtr knob = Anchored(*on, "Knob", {1, 0.5f}, {-h / 2, 0}, {h * 0.8f, h * 0.8f});
    knob->AddComponent<Image>().color = style.knob;
    knob->GetComponent<Image>()->raycastTarget = false;
    toggle.graphic = on->Weak();
    return toggle;
}

}  // namespace nolvi::ui
