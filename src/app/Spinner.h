#pragma once

#include "platform/Component.h"

namespace nolvi {

// The busy indicator. Image views and list rows show copies of the page manager's template
// while they load and remove them when done.
class Spinner : public Cloneable<Spinner, Component> {
public:
    // Removes the spinner's object (at the end of the frame).
    void Destroy();
    // A shown copy of original under parent; nullptr without an original.
    static Spinner* ShowCopy(const Spinner* original, Node& parent);
};

}  // namespace nolvi
