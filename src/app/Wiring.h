#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nolvi {

class Component;
class Node;

// Collects what the scene failed to give a component: a required reference left unset, or a
// node path (relative to the component's node) that its code looks up and the scene lacks.
class WiringCheck {
public:
    explicit WiringCheck(const Component& component);

    template <class R>
    void Reference(std::string_view name, const R& ref) {
        if (!ref) Fail("reference " + std::string(name) + " is not set");
    }
    template <class T>
    void Reference(std::string_view name, const std::weak_ptr<T>& ref) {
        if (ref.expired()) Fail("reference " + std::string(name) + " is not set");
    }
    void Path(std::string_view relative);

    const std::vector<std::string>& Failures() const { return failures_; }

private:
    void Fail(const std::string& what);

    const Component& component_;
    std::vector<std::string> failures_;
};

// A component that needs references or child nodes from the scene says which.
class Wired {
public:
    virtual ~Wired() = default;
    virtual void DeclareWiring(WiringCheck& check) const = 0;
};

// The full path of a node from the root ("MobileAPP/Pages/2-0").
std::string NodePath(const Node& node);
// Every failure of every component in the tree under root.
std::vector<std::string> CheckWiring(const Node& root);

// The shell's scene declares what it must set on the page manager.
void DeclareShellWiring(const Component& component, WiringCheck& check);

}  // namespace nolvi
