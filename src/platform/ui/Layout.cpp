/*
 * Builds ready-styled pieces of user interface as child nodes and measures text and stacks for
 * placing them. Most builders start from Anchored or Stretched, add an image, text or control
 * component, and return the node or component for the caller to adjust. Touch behaviour follows
 * from the images: those that take raycasts stop touches, and decorative ones are switched off so
 * that the control beneath gets them. StackCentred and TextHeight create nothing; the heights from
 * one can serve as the node sizes the other stacks.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi::ui {

// Both anchors meet in one point, so sizeDelta is the node's whole size here. On a stretched node
// it is instead the difference from the parent's size, which is why the insets further down are
// negative.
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

// The image keeps its default of taking raycasts, so the panel also stops touches from reaching
// siblings drawn behind it.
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

Text& TextAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
             const theme::TextStyle& style, TextAlign align) {
    NodePtr n = Anchored(parent, name, anchor, pos, size);
    Text& t = Label(*n, "", style);
    t.alignment = align;
    return t;
}

// With raycasts off, hit testing passes over the picture and finds whatever lies behind it.
Image& FlagAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto& flag = Anchored(parent, name, anchor, pos, size)->AddComponent<Image>();
    flag.preserveAspect = true;
    flag.raycastTarget = false;
    return flag;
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
    // Unlike Row, this leaves childControlHeight at the group's default.
    column.childControlWidth = true;
    return n;
}

// The image gives the button's node a rectangle that can be hit, and Input then finds the Button
// on that same node. A hit on the label child reaches it too, since the handler search walks up
// through the parents.
NodePtr MakeButton(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                   const std::string& label, const theme::ButtonStyle& style) {
    NodePtr b = Anchored(parent, name, anchor, pos, size);
    auto& fill = b->AddComponent<Image>();
    fill.color = style.fill;
    fill.cornerRadius = style.radius;
    b->AddComponent<Button>();
    NodePtr l = Stretched(*b, "Label");
    Label(*l, label, style.label);
    return b;
}

NodePtr MakeIconButton(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                       const std::string& sprite, const theme::ButtonStyle& style) {
    NodePtr b = Anchored(parent, name, anchor, pos, size);
    auto& fill = b->AddComponent<Image>();
    fill.color = style.fill;
    fill.cornerRadius = style.radius;
    b->AddComponent<Button>();
    // The icon is a square whose side is the label's text size: a label size of 32 gives a 32 by
    // 32 glyph, whatever the button's size.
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
    auto& fill = input->AddComponent<Image>();
    fill.color = style.fill;
    fill.cornerRadius = theme::kControlRadius;
    auto& field = input->AddComponent<InputField>();
    // The text sits inside the field's padding, left aligned as typed text reads.
    NodePtr text = Stretched(*input, "Text");
    // A total of two gaps comes off the width, one for each side: with a gap of 10, a field 200
    // wide leaves 180 for text. The placeholder uses the same inset so that typed text starts
    // where it stood.
    text->sizeDelta = {-2 * theme::kGap, 0};
    Label(*text, "", style.text).alignment = TextAlign::Left;
    NodePtr placeholder = Stretched(*input, "Placeholder");
    placeholder->sizeDelta = {-2 * theme::kGap, 0};
    Label(*placeholder, "", style.placeholder).alignment = TextAlign::Left;
    // The nodes belong to the tree, and the field keeps weak references to them for UpdateLabel.
    field.textComponent = text->Weak();
    field.placeholder = placeholder->Weak();
    return field;
}

NodePtr MakeListRow(Node& parent, const std::string& name, const std::string& text,
                    const std::string& detail, const theme::ListRowStyle& style) {
    NodePtr row = parent.AddChild(name);
    // Sets the height alone; the width delta is 0 and the anchors stay as AddChild left them.
    row->sizeDelta = {0, style.height};
    auto& fill = row->AddComponent<Image>();
    fill.color = style.fill;
    fill.cornerRadius = theme::kControlRadius;
    NodePtr main = Stretched(*row, "Text");
    // Splits the row at 60 percent of its height, y growing downwards: in a row 100 high the main
    // text has the upper 60 and the detail the lower 40. Set after Stretched, which spans the full
    // height.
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
    // Widths and the knob derive from 0.6 of the height. For a height of 50, h is 30, the track is
    // 60 by 50, and the knob is 24 across with its centre 15 from the right edge, which leaves 3
    // beside it.
    const float h = style.height * 0.6f;
    NodePtr track = Anchored(parent, name, anchor, pos, {h * 2, style.height});
    auto& off = track->AddComponent<Image>();
    off.color = style.off;
    off.cornerRadius = theme::kRound;
    auto& toggle = track->AddComponent<Toggle>();
    NodePtr on = Stretched(*track, "On");
    auto& onFill = on->AddComponent<Image>();
    onFill.color = style.on;
    onFill.cornerRadius = theme::kRound;
    onFill.raycastTarget = false;
    // The knob is a child of "On", so it is shown and hidden together with the coloured fill
    // through the toggle's one graphic reference.
    NodePtr knob = Anchored(*on, "Knob", {1, 0.5f}, {-h / 2, 0}, {h * 0.8f, h * 0.8f});
    auto& knobFill = knob->AddComponent<Image>();
    knobFill.color = style.knob;
    knobFill.cornerRadius = theme::kRound;
    knobFill.raycastTarget = false;
    toggle.graphic = on->Weak();
    return toggle;
}

NodePtr Card(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color) {
    NodePtr card = Anchored(parent, name, anchor, pos, size);
    auto& fill = card->AddComponent<Image>();
    fill.color = color;
    fill.cornerRadius = theme::kCardRadius;
    return card;
}

NodePtr Dots(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, float dot,
             float spacing) {
    // Wide enough for any page count; the dots keep their size and sit in the middle.
    NodePtr row = Anchored(parent, name, anchor, pos, {Engine::kCanvasWidth / 2, dot});
    auto& group = row->AddComponent<HorizontalLayoutGroup>();
    group.spacing = spacing;
    // The child size controls are not switched on here, as they are in Row, because the dots must
    // keep their own size.
    group.childAlignment = ChildAlignment::MiddleCenter;
    NodePtr marker = Anchored(*row, "Dot", {0.5f, 0.5f}, {0, 0}, {dot, dot});
    auto& image = marker->AddComponent<Image>();
    image.cornerRadius = theme::kRound;
    image.raycastTarget = false;
    return row;
}

float StackCentred(const std::vector<Node*>& nodes, float gap) {
    float height = 0;
    for (const Node* n : nodes) height += n->sizeDelta.y;
    // The guard matters because size() is unsigned: for an empty list, size() - 1 would wrap to a
    // huge number. An empty list returns 0.
    if (!nodes.empty()) height += gap * static_cast<float>(nodes.size() - 1);
    // Heights 40 and 60 with a gap of 10 make 110, so the stack runs from -55 to 55. With centred
    // pivots the nodes land at y -35 and 25. Only y is written, so the nodes need a common anchor
    // height to line up as one stack.
    float top = -height / 2;
    for (Node* n : nodes) {
        n->anchoredPosition.y = top + n->sizeDelta.y * n->pivot.y;
        top += n->sizeDelta.y + gap;
    }
    return height;
}

float TextHeight(const std::string& text, const theme::TextStyle& style, float width) {
    if (text.empty() || style.size <= 0) return 0;
    // Deliberately generous: wider than the UI font's average advance, and its line height, so
    // a box sized by this holds the text the renderer lays out.
    const float advance = style.size * (style.bold ? 0.68f : 0.62f);
    const float lineHeight = style.size * 1.25f;
    int lines = 0;
    std::size_t start = 0;
    // The comparison includes size() so that a text ending in a line break gets its last, empty
    // line: "a\n" counts as two.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        // Words fill a line until the next one would overflow it.
        float used = 0;
        // Starts at one because an empty paragraph still takes up a line.
        int paragraphLines = 1;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            const std::size_t space = std::min(paragraph.find(' ', i), paragraph.size());
            const float word = advance * static_cast<float>(space - i);
            // The extra advance is the space before the word; the first word on a line has none.
            const float needed = used > 0 ? used + advance + word : word;
            if (used > 0 && needed > width) {
                ++paragraphLines;
                used = word;
            } else {
                used = needed;
            }
            // A word wider than the line takes as many lines as it needs.
            if (used > width && width > 0) {
                // A width of 100 and a word of 250 give ceil(2.5) - 1 = 2 further lines, and the
                // remaining 50 stays in used so that the next word can follow on the same line.
                // The check for a positive width avoids dividing by zero.
                const float more = std::ceil(used / width) - 1;
                paragraphLines += static_cast<int>(more);
                used -= more * width;
            }
            i = space + 1;
        }
        lines += paragraphLines;
        start = end + 1;
    }
    return lineHeight * static_cast<float>(lines);
}

}  // namespace nolvi::ui
