/*
 * Walks a node tree and gathers a line for each missing reference or path. Each component gets its
 * own WiringCheck, which puts the node's path before every failure; Wired components declare their
 * needs themselves, and DeclareShellWiring is called for all components.
 */
#include "app/Wiring.h"

#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

WiringCheck::WiringCheck(const Component& component) : component_(component) {}

void WiringCheck::Path(std::string_view relative) {
    if (!component_.GetNode().Find(relative)) Fail("path " + std::string(relative) + " is missing");
}

void WiringCheck::Fail(const std::string& what) {
    failures_.push_back(NodePath(component_.GetNode()) + ": " + what);
}

std::string NodePath(const Node& node) {
    // Built from the leaf up: "2-0" becomes "Pages/2-0", then "MobileAPP/Pages/2-0".
    std::string path = node.Name();
    // The engine's root has no name and no place in a path.
    for (const Node* n = node.Parent(); n && n->Parent(); n = n->Parent())
        path = n->Name() + "/" + path;
    return path;
}

namespace {
// Depth first, so a node's failures come before those of its children.
void Walk(const Node& node, std::vector<std::string>& out) {
    for (const auto& component : node.Components()) {
        WiringCheck check(*component);
        if (const auto* wired = dynamic_cast<const Wired*>(component.get()))
            wired->DeclareWiring(check);
        DeclareShellWiring(*component, check);
        out.insert(out.end(), check.Failures().begin(), check.Failures().end());
    }
    for (const auto& child : node.Children()) Walk(*child, out);
}
}  // namespace

std::vector<std::string> CheckWiring(const Node& root) {
    std::vector<std::string> failures;
    Walk(root, failures);
    return failures;
}

}  // namespace nolvi
