#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, InOutCubic };
float ApplyEase(Ease ease, float t);

struct TweenState {
    NodeRef target;                  // the node it moves, if any
    std::weak_ptr<Component> owner;  // the component it belongs to, if any
    bool hasOwner = false;
    double duration = 0;
    double elapsed = 0;
    Ease ease = Ease::OutQuad;
    std::function<void(float eased)> apply;
    std::function<void()> onComplete;
    bool killed = false;
    bool done = false;
};

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<TweenState> s) : state_(std::move(s)) {}
    // Runs once when the tween reaches its end (not when killed).
    TweenHandle& OnComplete(std::function<void()> fn) {
        if (auto s = state_.lock()) s->onComplete = std::move(fn);
        return *this;
    }
    void Kill() {
        if (auto s = state_.lock()) s->killed = true;
    }
    bool IsPlaying() const {
        auto s = state_.lock();
        return s && !s->killed && !s->done;
    }

private:
    std::weak_ptr<TweenState> state_;
};

// Tweens on scaled time, advanced once per frame after the step routines. Every tween belongs
// to a node or a component and stops silently, its end callback unrun, once that is destroyed.
class Tweens {
public:
    // Moves the node's anchored position; belongs to the node.
    TweenHandle AnchorPos(Node& node, Vec2 to, double duration, Ease ease = Ease::OutQuad);
    // Any value through a setter; belongs to the component (whatever the setter touches lives
    // with it), so it ends with the component or its node.
    TweenHandle Float(Component& owner, float from, float to, double duration, Ease ease,
                      std::function<void(float)> set);
    void KillAll(const Node& node);
    void KillAll(const Component& owner);
    void Advance(double dt);
    std::size_t Count() const { return tweens_.size(); }

private:
    static bool OwnerAlive(const TweenState& t);
    std::vector<std::shared_ptr<TweenState>> tweens_;
};

}  // namespace nolvi
