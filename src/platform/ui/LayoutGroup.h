#pragma once

#include "platform/Component.h"

namespace nolvi {

class Node;

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Where children sit in the space the group leaves them: row, then column.
enum class ChildAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// Arranges the active children of its node in a row or a column, in sibling order. A child keeps
// its own size unless the group controls that dimension: across the line a controlled child is
// stretched to the inner size, along it the controlled children share the inner length equally.
// The group places children by their top-left corner (anchors at the parent's top-left), keeping
// their pivots. With fitToChildren the node's own length along the line becomes the children's
// total plus padding (as a content panel inside a scroll view needs). Runs every LateUpdate and
// whenever Rebuild is called.
class LayoutGroup : public Component {
public:
    float spacing = 0;
    Padding padding;
    bool childControlWidth = false;
    bool childControlHeight = false;
    ChildAlignment childAlignment = ChildAlignment::UpperLeft;
    bool fitToChildren = false;

    void Rebuild();

protected:
    explicit LayoutGroup(bool vertical) : vertical_(vertical) { wantsLateUpdate_ = true; }
    void LateUpdate() override { Rebuild(); }

private:
    bool vertical_ = true;
};

class VerticalLayoutGroup : public Cloneable<VerticalLayoutGroup, LayoutGroup> {
public:
    VerticalLayoutGroup() : Cloneable(true) {}
};

class HorizontalLayoutGroup : public Cloneable<HorizontalLayoutGroup, LayoutGroup> {
public:
    HorizontalLayoutGroup() : Cloneable(false) {}
};

}  // namespace nolvi
