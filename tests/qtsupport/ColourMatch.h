#pragma once

#include <QColor>
#include <QImage>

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

}  // namespace nolvi::testing
