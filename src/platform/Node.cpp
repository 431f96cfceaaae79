/*
 * Keeps the scene tree: its ownership and order, which nodes are active, where they lie and when
 * they end. A parent owns its children through shared pointers, while parent_ is a plain pointer
 * back. A change of parent or of activity ends in UpdateActiveInHierarchy, which wakes, enables or
 * disables components down the subtree; where a node also enters the scene, JoinScene registers
 * its components with the engine first. Lifecycle calls can change the tree while it is being
 * walked, so the walks use copies and check state again after such calls. DrawDigest folds what a
 * subtree draws into one number.
 */
#include "platform/Node.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/Text.h"

namespace nolvi {

Node::Node(Engine* engine, std::string name) : engine_(engine), name_(std::move(name)) {}

Node::~Node() {
    for (auto& c : components_) {
        // A scene node is unregistered when destroyed, before it can be dropped; this is a guard.
        if (c->registered_) engine_->Unregister(c.get());
        // Someone else may still share the component, which would otherwise be left pointing at a
        // dead node.
        c->node_ = nullptr;
    }
}

NodePtr Node::AddChild(std::string name) {
    return engine_->CreateNode(std::move(name), this);
}

Node* Node::Child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

void Node::SetParent(Node* newParent) {
    if (!newParent || newParent == parent_ || destroyed_) return;
    // The walk starts at newParent itself, so a node given as its own parent is refused too.
    for (Node* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    if (inScene_ && !newParent->inScene_) {
        // Its components would keep running, or be dropped without OnDestroy, outside it.
        Log::Error("Node " + Path() + " not moved under " + newParent->Path() +
                   ": that node is outside the scene");
        return;
    }
    // The parent's list may hold the last owning pointer; without this one, the erase below could
    // destroy the node in mid-move.
    NodePtr self = shared_from_this();
    if (parent_) std::erase(parent_->children_, self);
    parent_ = newParent;
    newParent->children_.push_back(self);
    if (newParent->inScene_) JoinScene();
    // Moving between two active parents changes no state here, so no component is disabled and
    // enabled again.
    UpdateActiveInHierarchy(newParent->activeInHierarchy_);
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index counts positions after the node is taken out: in A, B, C, moving A to 1 leaves B, C
// and then gives B, A, C. Values out of range go to the nearest end.
void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    NodePtr self = shared_from_this();
    std::erase(s, self);
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, self);
}

void Node::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

void Node::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

// Takes the first living child that matches each part and does not go back: if the first "a" has
// no "b", "a/b" gives nullptr even when a second "a" has one. Inactive nodes are found as well.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& c : cur->children_)
            if (c->name_ == part && !c->destroyed_) {
                next = c.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    // An empty path never leaves this node, and that counts as not found.
    return const_cast<Node*>(cur == this ? nullptr : cur);
}

// A child is tested before its own subtree, and that subtree before the next sibling. Destroyed
// nodes are skipped with everything below them.
Node* Node::FindDeep(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->destroyed_) continue;
        if (c->name_ == name) return c.get();
        if (auto* n = c->FindDeep(name)) return n;
    }
    return nullptr;
}

// The topmost node's name is part of the result unless it is empty, so this is not the path Find
// takes from that node: "Top/Menu" here is "Menu" there.
std::string Node::Path() const {
    if (!parent_) return name_;
    std::string p = parent_->Path();
    return p.empty() ? name_ : p + "/" + name_;
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    activeSelf_ = active;
    // Without a parent, only the engine's root counts as shown; a detached node just records its
    // flag and stays inactive until it is put under an active parent.
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : this == &engine_->Root();
    UpdateActiveInHierarchy(parentActive);
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_ && !destroyed_;
    // A child's state depends only on its own flag and its parent's state, so when this node does
    // not change, nothing below it does and the walk can stop.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Copies: lifecycle calls may add or remove components and children.
    auto comps = components_;
    for (auto& c : comps) {
        // An earlier component's lifecycle call may have destroyed this one or taken it off the
        // node.
        if (c->destroyed_ || c->node_ != this) continue;
        if (now) {
            if (!c->awoken_) c->RunAwake();
            // Awake may have deactivated the node, so its state is read again before enabling.
            if (activeInHierarchy_ && c->enabled_) c->SetLive(true);
        } else {
            c->SetLive(false);
            engine_->scheduler_.StopAllRoutines(c.get());
        }
    }
    // That nested change has already passed its own state on to the children; going on would
    // overwrite it with the older one.
    if (activeInHierarchy_ != now) return;  // a lifecycle call changed it again
    auto kids = children_;
    for (auto& k : kids)
        if (k->parent_ == this) k->UpdateActiveInHierarchy(activeInHierarchy_);
}

// With anchors 0 and 1 in a parent 400 wide, a sizeDelta of -20 gives 380; with both anchors
// equal, sizeDelta is the size itself.
Vec2 Node::Size() const {
    Vec2 parentSize = parent_ ? parent_->Size() : Vec2{Engine::kCanvasWidth, Engine::kCanvasHeight};
    return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
}

// In a parent at x 0 and 400 wide, with anchors and pivot at 0.5, an offset of 10 and a sizeDelta
// of 100, the anchor box is the point 200, the pivot lands at 210 and the node spans 160 to 260.
Rect Node::WorldRect() const {
    Rect pr =
        parent_ ? parent_->WorldRect() : Rect{0, 0, Engine::kCanvasWidth, Engine::kCanvasHeight};
    if (!parent_ && this == &engine_->Root()) return pr;
    const float ax0 = pr.x + anchorMin.x * pr.w, ax1 = pr.x + anchorMax.x * pr.w;
    const float ay0 = pr.y + anchorMin.y * pr.h, ay1 = pr.y + anchorMax.y * pr.h;
    const float w = (ax1 - ax0) + sizeDelta.x, h = (ay1 - ay0) + sizeDelta.y;
    const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    return {px - pivot.x * w, py - pivot.y * h, w, h};
}

namespace {

// A fast running hash of the words it is given; a collision would only skip one repaint.
class Digest {
public:
    // Rotating before each mix makes the order of the words count, so swapped siblings give
    // another digest.
    void Word(std::uint64_t v) { h_ = (std::rotl(h_, 5) ^ v) * 0x9E3779B97F4A7C15ull; }
    // Goes by bits, so 0 and -0 differ; that costs at most a needless repaint.
    void Float(float f) { Word(std::bit_cast<std::uint32_t>(f)); }
    void Ptr(const void* p) { Word(reinterpret_cast<std::uintptr_t>(p)); }
    void Vec(Vec2 v) {
        Float(v.x);
        Float(v.y);
    }
    void Colour(const Color& c) {
        Word(std::uint64_t(std::bit_cast<std::uint32_t>(c.r)) << 32 |
             std::bit_cast<std::uint32_t>(c.g));
        Word(std::uint64_t(std::bit_cast<std::uint32_t>(c.b)) << 32 |
             std::bit_cast<std::uint32_t>(c.a));
    }
    void Str(const std::string& s) {
        Word(s.size());
        Word(std::hash<std::string>{}(s));
    }
    std::uint64_t Value() const { return h_; }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

// What the renderers read of each drawing component; keep in step with them.
void DigestComponent(Digest& d, const Component& c) {
    d.Ptr(&c);
    d.Word(std::uint64_t(c.Enabled()) | std::uint64_t(c.IsDestroyed()) << 1);
    if (auto* g = dynamic_cast<const Graphic*>(&c)) {
        d.Colour(g->color);
        if (auto* image = dynamic_cast<const Image*>(g)) {
            d.Str(image->ShownSprite());
            d.Ptr(image->texture.get());
            d.Word(image->preserveAspect);
            d.Float(image->fillAmount);
            d.Float(image->cornerRadius);
            d.Word(image->flipHorizontal);
        } else if (auto* text = dynamic_cast<const Text*>(g)) {
            d.Str(text->text);
            d.Float(text->fontSize);
            // Alignment has the low eight bits to itself; the two flags sit above it and cannot
            // blur into it.
            d.Word(std::uint64_t(text->alignment) | std::uint64_t(text->bold) << 8 |
                   std::uint64_t(text->wrap) << 9);
        } else if (auto* raw = dynamic_cast<const RawImage*>(g)) {
            d.Ptr(raw->texture.get());
        } else if (auto* line = dynamic_cast<const LineRenderer*>(g)) {
            // The counts mark where one list ends and the next begins, so the same numbers split
            // differently do not feed the same words.
            d.Word(line->points.size());
            for (Vec2 v : line->points) d.Vec(v);
            d.Word(line->colors.size());
            for (const Color& k : line->colors) d.Colour(k);
            d.Float(line->width);
            d.Word(std::uint64_t(line->fractional) | std::uint64_t(line->space) << 1);
            d.Vec(line->margin);
        } else if (auto* profile = dynamic_cast<const FilledProfile*>(g)) {
            // The slopes are not drawn.
            d.Word(profile->heights.size());
            for (float v : profile->heights) d.Float(v);
            d.Word(profile->colors.size());
            for (const Color& k : profile->colors) d.Colour(k);
            d.Colour(profile->colorUp);
        }
    } else if (auto* group = dynamic_cast<const CanvasGroup*>(&c)) {
        d.Float(group->alpha);
        d.Word(group->ignoreParentGroups);
    }
}

void DigestNode(Digest& d, const Node& n) {
    d.Ptr(&n);
    // Nothing of an inactive subtree is drawn, so nothing in it counts until it shows.
    if (!n.ActiveInHierarchy() || n.IsDestroyed()) {
        d.Word(0);
        return;
    }
    d.Word(1);
    d.Vec(n.anchorMin);
    d.Vec(n.anchorMax);
    d.Vec(n.pivot);
    d.Vec(n.anchoredPosition);
    d.Vec(n.sizeDelta);
    d.Word(n.Components().size());
    for (const auto& c : n.Components()) DigestComponent(d, *c);
    // The child count marks where the node ends, so another nesting digests apart.
    d.Word(n.ChildCount());
    for (const auto& child : n.Children()) DigestNode(d, *child);
}

}  // namespace

std::uint64_t Node::DrawDigest() const {
    Digest d;
    DigestNode(d, *this);
    return d.Value();
}

void Node::AttachComponent(std::shared_ptr<Component> c) {
    Component* raw = c.get();
    raw->node_ = this;
    components_.push_back(std::move(c));
    // Registered before Awake runs, as in AdoptChild and SetParent. On an inactive node, Awake
    // waits until UpdateActiveInHierarchy first finds it active.
    if (inScene_) engine_->Register(raw);
    if (activeInHierarchy_) {
        raw->RunAwake();
        // Awake may have deactivated the node, or disabled or destroyed the component.
        if (activeInHierarchy_ && raw->enabled_ && !raw->destroyed_) raw->SetLive(true);
    }
}

void Node::AdoptChild(const NodePtr& child) {
    if (!child || child->parent_ || child.get() == &engine_->Root()) return;
    child->parent_ = this;
    children_.push_back(child);
    if (inScene_) child->JoinScene();
    child->UpdateActiveInHierarchy(activeInHierarchy_);
}

void Node::JoinScene() {
    // Depth first, so that a joined subtree updates in the order it would have been built.
    if (inScene_ || destroyed_) return;
    inScene_ = true;
    for (auto& c : components_)
        if (!c->destroyed_) engine_->Register(c.get());
    for (auto& k : children_) k->JoinScene();
}

// Gives up this node's ownership and nothing more: OnDestroy and unregistering are not done here.
void Node::RemoveComponent(Component* c) {
    std::erase_if(components_, [c](const auto& p) { return p.get() == c; });
}

void Node::MarkDestroyed() {
    // Everything in the subtree is disabled first, then destroyed.
    std::vector<Node*> order;
    // Children are pushed last to first so that they pop in sibling order: for A and B, A and its
    // whole subtree come before B.
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->destroyed_) continue;
        order.push_back(n);
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    for (Node* n : order) {
        n->activeInHierarchy_ = false;
        for (auto& c : n->components_) {
            c->SetLive(false);
            engine_->scheduler_.StopAllRoutines(c.get());
        }
    }
    for (Node* n : order) {
        // The node is only flagged and stays in its parent's list here, which is why Find and
        // FindDeep test the flag.
        n->destroyed_ = true;
        engine_->tweens_.KillAll(*n);
        auto comps = n->components_;
        for (auto& c : comps) {
            if (c->destroyed_) continue;
            // Set before OnDestroy, so that a nested destroy reaching this component from there
            // passes over it and OnDestroy does not run twice.
            c->destroyed_ = true;
            engine_->tweens_.KillAll(*c);
            engine_->scheduler_.CancelAllInvokes(c.get());
            // Stopped a second time, since a lifecycle call after the first pass may have started
            // a new routine.
            engine_->scheduler_.StopAllRoutines(c.get());
            // A component that was never awake gets no OnDestroy, so the two calls stay paired.
            if (c->awoken_) c->OnDestroy();
            engine_->Unregister(c.get());
        }
    }
}

}  // namespace nolvi
