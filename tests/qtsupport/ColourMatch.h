#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi::testing {

// A painted pixel has the colour asked for, within a few steps of rounding.
inline bool Near(const QColor& c, const Color& want, int tolerance = 3) {
    return std::abs(c.red() - std::lround(255 * want.r)) <= tolerance &&
           std::abs(c.green() - std::lround(255 * want.g)) <= tolerance &&
           std::abs(c.blue() - std::lround(255 * want.b)) <= tolerance;
}

// The pixel of an image of the screen at (dx, dy) from a node's top left corner.
inline QColor PixelAt(const QImage& image, const Node& node, float dx, float dy) {
    const Rect r = node.WorldRect();
    return image.pixelColor(int(r.x + dx), int(r.y + dy));
}

// The relative luminance and contrast ratio of two colours, as the accessibility rules count them.
inline double Luminance(const Color& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
inline double Contrast(const Color& a, const Color& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace nolvi::testing
