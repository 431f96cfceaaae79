#pragma once

#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/ui/Graphic.h"

namespace nolvi {

// A polyline drawn in the node's rectangle, its points read in one of three ways (see Space).
// One colour per point (the segment takes its start point's colour); without per-point colours,
// color is used.
class LineRenderer : public Cloneable<LineRenderer, Graphic> {
public:
    enum class Space {
        // Local units from the rectangle's top-left corner, y down (fractions of its size, y
        // down, when fractional is set).
        topLeft,
        // Local units from the rectangle's centre, y up: the road views compute their positions
        // so.
        centre,
        // Fractions of the rectangle inset by margin: (0, 0) its bottom-left inner corner, (1, 1)
        // its top-right one, y up.
        inset,
    };

    LineRenderer() { raycastTarget = false; }
    std::vector<Vec2> points;
    std::vector<Color> colors;
    float width = 6;
    bool fractional = false;
    Space space = Space::topLeft;
    // The inset of the inset space: half of it on each side.
    Vec2 margin{};

    // Where an inset point (a, b) lies from the rectangle's pivot, y up, for a rectangle of size
    // with its pivot given y up as well: what a child anchored at the pivot is placed by.
    static Vec2 InsetFromPivot(Vec2 point, Vec2 size, Vec2 pivotUp, Vec2 margin) {
        return {margin.x / 2 - pivotUp.x * size.x + (size.x - margin.x) * point.x,
                margin.y / 2 - pivotUp.y * size.y + (size.y - margin.y) * point.y};
    }
    // A point in local units from the rectangle's top-left corner, y down.
    Vec2 ToTopLeft(Vec2 point, Vec2 size) const {
        switch (space) {
            case Space::centre:
                return {size.x / 2 + point.x, size.y / 2 - point.y};
            case Space::inset: {
                const Vec2 up = InsetFromPivot(point, size, {0, 0}, margin);
                return {up.x, size.y - up.y};
            }
            case Space::topLeft:
                break;
        }
        return fractional ? Vec2{point.x * size.x, point.y * size.y} : point;
    }
};

// A filled profile of n equal columns side by side from the rectangle's left edge: column i is
// a quad on the rectangle's bottom whose top runs from heights[i] on its left to heights[i + 1]
// on its right (the last column is flat), heights in local units from the bottom. Column i takes
// colors[i], or colorUp when no colours are given. The slopes ride along and change nothing.
class FilledProfile : public Cloneable<FilledProfile, Graphic> {
public:
    FilledProfile() { raycastTarget = false; }
    std::vector<float> heights;
    std::vector<float> slopes;
    std::vector<Color> colors;
    Color colorUp = Color::Rgb(90, 90, 90);

    void Set(std::vector<float> h, std::vector<float> s, std::vector<Color> c) {
        heights = std::move(h);
        slopes = std::move(s);
        colors = std::move(c);
    }
    void Clear() {
        heights.clear();
        slopes.clear();
        colors.clear();
    }
    // The colour of column i.
    Color ColumnColor(std::size_t i) const { return i < colors.size() ? colors[i] : colorUp; }
};

}  // namespace nolvi
