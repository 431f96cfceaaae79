#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace nolvi {

// Something drawn in the node's rectangle. A raycast target takes touches at its rectangle.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
};

}  // namespace nolvi
