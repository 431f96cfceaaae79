#pragma once

#include "platform/Component.h"

namespace nolvi {

class Node;

// Applies to its node and everything below: alpha multiplies drawing; interactable false makes
// controls below ignore presses; blocksRaycasts false lets touches pass through to what is behind.
class CanvasGroup : public Cloneable<CanvasGroup> {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Combined values of the groups from node up to the root (or a group ignoring its parents).
    static bool InteractableAt(const Node& node);
    static bool BlocksRaycastsAt(const Node& node);
    static float AlphaAt(const Node& node);
};

}  // namespace nolvi
