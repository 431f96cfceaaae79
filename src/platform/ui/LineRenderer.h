#pragma once

#include <vector>

#include "platform/Math.h"
#include "platform/ui/Graphic.h"

namespace nolvi {

// A polyline drawn in the node's rectangle. Points are local units from the rectangle's top-left
// corner, or fractions of its size (0..1) when fractional is set. One colour per point (the
// segment takes its start point's colour); without per-point colours, color is used.
class LineRenderer : public Cloneable<LineRenderer, Graphic> {
public:
    LineRenderer() { raycastTarget = false; }
    std::vector<Vec2> points;
    std::vector<Color> colors;
    float width = 6;
    bool fractional = false;
};

// A filled elevation profile: heights as fractions (0..1) of the rectangle's height, spread evenly
// over its width, filled below the line.
class FilledProfile : public Cloneable<FilledProfile, Graphic> {
public:
    FilledProfile() { raycastTarget = false; }
    std::vector<float> heights;
    Color fillColor = Color::Rgb(90, 90, 90);
    Color lineColor = Color::White();
    float lineWidth = 4;
};

}  // namespace nolvi
