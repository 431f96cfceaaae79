#pragma once

#include <string>

#include "platform/ui/Graphic.h"

namespace nolvi {

enum class TextAlign { Left, Center, Right };

class Text : public Cloneable<Text, Graphic> {
public:
    Text() { raycastTarget = false; }
    explicit Text(std::string t, float size = 40) : text(std::move(t)), fontSize(size) {
        raycastTarget = false;
    }
    std::string text;
    float fontSize = 40;
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
    // Off: one line, cut with an ellipsis where it is longer than the rectangle.
    bool wrap = true;
};

}  // namespace nolvi
