#pragma once

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Node.h"

namespace nolvi {

// Points a node handle held by a cloned component at the copy of that node, when the node was
// part of the cloned subtree; handles to nodes outside it are kept.
inline void RemapNode(NodeRef& ref, const CloneMap& map) {
    auto n = ref.lock();
    if (!n) return;
    Node* mapped = map.Map(n.get());
    if (mapped != n.get()) ref = mapped->Weak();
}

// The same for a component handle: the copy is the component of the same type and rank on the
// copied node.
template <class T>
void RemapComponent(Ref<T>& ref, const CloneMap& map) {
    T* c = ref.Get();
    if (!c || !c->NodePtrOrNull()) return;
    const Node& original = c->GetNode();
    Node* mapped = map.Map(&original);
    if (mapped == &original) return;
    int rank = 0;
    for (const auto& p : original.Components()) {
        if (p.get() == c) break;
        if (dynamic_cast<T*>(p.get())) ++rank;
    }
    for (const auto& p : mapped->Components())
        if (auto* t = dynamic_cast<T*>(p.get()); t && rank-- == 0) {
            ref = t;
            return;
        }
    ref.Reset();
}

}  // namespace nolvi
