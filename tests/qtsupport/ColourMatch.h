#pragma once

#include <QColor>

#include <cmath>
#include <cstdlib>

#include "platform/Math.h"

namespace nolvi::testing {

// A painted pixel has the colour asked for, within a few steps of rounding.
inline bool Near(const QColor& c, const Color& want, int tolerance = 3) {
    return std::abs(c.red() - std::lround(255 * want.r)) <= tolerance &&
           std::abs(c.green() - std::lround(255 * want.g)) <= tolerance &&
           std::abs(c.blue() - std::lround(255 * want.b)) <= tolerance;
}

}  // namespace nolvi::testing
