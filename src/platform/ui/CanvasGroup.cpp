/*
 * Each query climbs from a node to the root, combining the enabled groups it meets.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/Node.h"

namespace nolvi {

namespace {
template <class F>
void ForGroups(const Node& node, F f) {
    for (const Node* n = &node; n; n = n->Parent()) {
        for (const auto& c : n->Components()) {
            auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (!g || !g->Enabled() || g->IsDestroyed()) continue;
            if (!f(*g)) return;
            // Tested after f, so this group's own value still counts.
            if (g->ignoreParentGroups) return;
        }
    }
}
}  // namespace

bool CanvasGroup::InteractableAt(const Node& node) {
    bool ok = true;
    // The assignment is also the answer: the first false ends the climb.
    ForGroups(node, [&](const CanvasGroup& g) { return ok = g.interactable; });
    return ok;
}

bool CanvasGroup::BlocksRaycastsAt(const Node& node) {
    bool ok = true;
    ForGroups(node, [&](const CanvasGroup& g) { return ok = g.blocksRaycasts; });
    return ok;
}

float CanvasGroup::AlphaAt(const Node& node) {
    float a = 1;
    ForGroups(node, [&](const CanvasGroup& g) {
        // Two nested groups of 0.5 give 0.25; without groups the result stays 1.
        a *= g.alpha;
        return true;
    });
    return a;
}

}  // namespace nolvi
