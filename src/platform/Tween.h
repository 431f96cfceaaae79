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
    NodeRef target;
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

// Tweens on scaled time, advanced once per frame after the step routines. A tween whose node
// is destroyed stops silently.
class Tweens {
public:
    TweenHandle AnchorPos(Node& node, Vec2 to, double duration, Ease ease = Ease::OutQuad);
    TweenHandle Float(Node& owner, float from, float to, double duration, Ease ease,
                      std::function<void(float)> set);
    void KillAll(const Node& node);
    void Advance(double dt);
    std::size_t Count() const { return tweens_.size(); }

private:
    std::vector<std::shared_ptr<TweenState>> tweens_;
};

}  // namespace nolvi
