#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Math.h"

namespace nolvi {

class Component;
class Engine;
class Node;

using NodePtr = std::shared_ptr<Node>;
using NodeRef = std::weak_ptr<Node>;

// A scene node: a named rectangle in the portrait canvas with ordered children and components.
// Layout follows anchors: the anchor box is the part of the parent's rectangle between
// anchorMin and anchorMax (0..1, y downwards); the node's pivot sits at the anchor point given by
// the pivot inside that box plus anchoredPosition; sizeDelta adds to the anchor box's size.
class Node : public std::enable_shared_from_this<Node> {
public:
    // Nodes are made through Engine::CreateNode or Node::AddChild so that they join a scene.
    Node(Engine* engine, std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Engine& GetEngine() const { return *engine_; }

    // Hierarchy.
    NodePtr AddChild(std::string name);
    Node* Parent() const { return parent_; }
    const std::vector<NodePtr>& Children() const { return children_; }
    std::size_t ChildCount() const { return children_.size(); }
    Node* Child(std::size_t index) const;
    void SetParent(Node* newParent);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Looks a descendant up by a "a/b/c" path of names; nullptr when absent.
    Node* Find(std::string_view path) const;
    // Depth-first search of the whole subtree (self excluded) for a name.
    Node* FindDeep(std::string_view name) const;
    std::string Path() const;
    NodePtr Shared() { return shared_from_this(); }
    NodeRef Weak() { return weak_from_this(); }

    // Activity.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool IsDestroyed() const { return destroyed_; }
    // Under the engine's root. Only components of such nodes take part in the frame loop, and a
    // node built outside (Instantiate builds its copy so) joins it with its whole subtree.
    bool InScene() const { return inScene_; }

    // Layout.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    void Stretch() {  // fill the parent
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
    // Places the node at a rectangle measured from its parent's top-left corner (anchors and
    // pivot at that corner), as scene code and tests lay nodes out.
    void SetTopLeftRect(Rect r) {
        anchorMin = anchorMax = pivot = {0, 0};
        anchoredPosition = {r.x, r.y};
        sizeDelta = {r.w, r.h};
    }
    Rect WorldRect() const;
    Vec2 Size() const;

    // A digest of what the subtree draws: activity, layout, sibling order, components and what
    // renderers read of graphics, canvas groups and masks. Equal digests mean the same picture,
    // so a platform repaints only when it changes.
    std::uint64_t DrawDigest() const;

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    // For engine code that already holds the component (cloning).
    void AddComponentShared(std::shared_ptr<Component> c) { AttachComponent(std::move(c)); }
    // Moves a detached node (one built outside the scene, without a parent) under this one.
    void AdoptChild(const NodePtr& child);

private:
    friend class Engine;
    friend class Component;
    void AttachComponent(std::shared_ptr<Component> c);
    void UpdateActiveInHierarchy(bool parentActive);
    void JoinScene();
    void MarkDestroyed();
    void RemoveComponent(Component* c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Engine* engine_;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<NodePtr> children_;
    std::vector<std::shared_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool inScene_ = false;
};

// True while the node behind a handle exists (not destroyed).
inline bool Alive(const NodeRef& ref) {
    auto n = ref.lock();
    return n && !n->IsDestroyed();
}

}  // namespace nolvi

#include "platform/Component.h"

namespace nolvi {

template <class T, class... Args>
T& Node::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c));
    return ref;
}

template <class T>
T* Node::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
}

template <class T>
void Node::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) {
            out.push_back(t);
            if (firstOnly) return;
        }
    for (const auto& child : children_) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* Node::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* Node::GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
        if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace nolvi
