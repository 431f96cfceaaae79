/*
 * Works out one line of children in two passes. Lengths are read through At with the main axis m
 * or the cross axis c, so rows and columns share the same code. The first pass measures the
 * children and sums their length; the node may then be resized to that sum, and the second pass
 * writes anchors, size and position into each child.
 */
#include "platform/ui/LayoutGroup.h"

#include <vector>

#include "platform/Engine.h"
#include "platform/Node.h"

namespace nolvi {

namespace {
float& At(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
}  // namespace

void LayoutGroup::Rebuild() {
    Node* self = NodePtrOrNull();
    if (!self) return;
    const int m = vertical_ ? 1 : 0;  // along the line
    const int c = 1 - m;              // across it
    const float padStart[2] = {padding.left, padding.top};
    const float padEnd[2] = {padding.right, padding.bottom};
    const bool controls[2] = {childControlWidth, childControlHeight};

    // Children of inactive parents are arranged too, so templates come out laid out.
    std::vector<Node*> kids;
    for (const auto& k : self->Children())
        if (k->ActiveSelf() && !k->IsDestroyed()) kids.push_back(k.get());

    Vec2 size = self->Size();
    float innerMain = At(size, m) - padStart[m] - padEnd[m];
    const float innerCross = At(size, c) - padStart[c] - padEnd[c];
    const float gaps = kids.empty() ? 0 : spacing * static_cast<float>(kids.size() - 1);

    std::vector<Vec2> sizes;
    sizes.reserve(kids.size());
    float total = gaps;
    for (Node* k : kids) {
        Vec2 s = k->Size();
        if (controls[c]) At(s, c) = innerCross;
        if (controls[m])
            At(s, m) = std::max(0.f, (innerMain - gaps) / static_cast<float>(kids.size()));
        total += At(s, m);
        sizes.push_back(s);
    }

    if (fitToChildren) {
        const Vec2 parentSize = self->Parent() ? self->Parent()->Size()
                                               : Vec2{Engine::kCanvasWidth, Engine::kCanvasHeight};
        const float wanted = total + padStart[m] + padEnd[m];
        // The node's length is its anchor span times the parent's length plus sizeDelta, so the
        // stretched part is taken off: a wanted 320 with anchors 0 to 1 in a parent of 500 gives
        // -180.
        At(self->sizeDelta, m) =
            wanted - (At(self->anchorMax, m) - At(self->anchorMin, m)) * At(parentSize, m);
        innerMain = total;
    }

    const auto a = static_cast<int>(childAlignment);
    // The enum order packs both fractions: LowerCenter is 7, so 7 % 3 = 1 gives 0.5 across and 7 /
    // 3 = 2 gives 1 down.
    const float fraction[2] = {static_cast<float>(a % 3) * 0.5f, static_cast<float>(a / 3) * 0.5f};
    float pos = padStart[m] + (innerMain - total) * fraction[m];
    for (std::size_t i = 0; i < kids.size(); ++i) {
        Node* k = kids[i];
        const Vec2 s = sizes[i];
        Vec2 topLeft;
        At(topLeft, m) = pos;
        At(topLeft, c) = padStart[c] + (innerCross - At(s, c)) * fraction[c];
        k->anchorMin = k->anchorMax = {0, 0};
        k->sizeDelta = s;
        // anchoredPosition locates the pivot: a left edge at 20 with width 100 and pivot 0.5 gives
        // x = 70.
        k->anchoredPosition = {topLeft.x + k->pivot.x * s.x, topLeft.y + k->pivot.y * s.y};
        pos += At(s, m) + spacing;
    }
}

}  // namespace nolvi
