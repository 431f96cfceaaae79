#pragma once

#include <string>
#include <vector>

#include "platform/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

class Image;
class InputField;
class Text;
class Toggle;

// Layout helpers for scene files: they place and style nodes and hold no logic.
namespace ui {

// A child at a fixed size, its centre at pos from the anchor point.
NodePtr Anchored(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size);
// A child that fills its parent.
NodePtr Stretched(Node& parent, const std::string& name);
// A plain coloured panel that fills its parent.
NodePtr Panel(Node& parent, const std::string& name, Color color);
// A text on the node, styled.
Text& Label(Node& node, const std::string& text, const theme::TextStyle& style);
// An empty text of that style in a node of its own.
Text& TextAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
             const theme::TextStyle& style, TextAlign align = TextAlign::Center);
// A country flag's picture: kept in proportion, letting taps through.
Image& FlagAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size);
// A row or column that lays its children out, spaced by the theme's gap.
NodePtr Row(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
            float spacing = theme::kGap);
NodePtr Column(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
               float spacing = theme::kGap);
// A button: a filled rectangle with its label as the first child ("Label").
NodePtr MakeButton(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                   const std::string& label, const theme::ButtonStyle& style);
// A button showing a glyph by sprite name (child "Icon") in place of a label.
NodePtr MakeIconButton(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                       const std::string& sprite, const theme::ButtonStyle& style);
// A text input with children "Text" and "Placeholder".
InputField& MakeInput(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                      const theme::InputStyle& style = theme::kInput);
// A list row: a filled strip with a main text ("Text") and a dimmed detail ("Detail").
NodePtr MakeListRow(Node& parent, const std::string& name, const std::string& text,
                    const std::string& detail, const theme::ListRowStyle& style = theme::kListRow);
// A switch: a track with a knob ("Knob") that shows while the toggle is on.
Toggle& MakeToggle(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                   const theme::ToggleStyle& style = theme::kToggle);

// A card: a filled panel with the theme's rounded corners.
NodePtr Card(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color);
// A row of page dots: its child "Dot" is the round marker the dots are copied from; copies
// keep their size and are centred in the row.
NodePtr Dots(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, float dot,
             float spacing);
// Places the nodes one under another, gap apart, the stack centred on their anchor; returns its
// height.
float StackCentred(const std::vector<Node*>& nodes, float gap);
// The height a text in the style takes, wrapped at width (at least the renderer's).
float TextHeight(const std::string& text, const theme::TextStyle& style, float width);

}  // namespace ui
}  // namespace nolvi
