/*
 * Moves values from a start to an end over time: a tween is queued as a state with a duration, an
 * ease and an apply function, and Advance steps the queued states. A state holds its node or
 * component weakly, and a tween whose target is gone is dropped at the next step. Killing only
 * sets a flag, which Advance honours before it sweeps the list.
 */
#include "platform/Tween.h"

#include "platform/Component.h"
#include "platform/Log.h"

namespace nolvi {

float ApplyEase(Ease ease, float t) {
    t = Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The two halves meet at 0.5: t 0.25 gives 0.125 and t 0.75 gives 0.875.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    }
    return t;
}

TweenHandle Tweens::AnchorPos(Node& node, Vec2 to, double duration, Ease ease) {
    auto s = std::make_shared<TweenState>();
    s->target = node.Weak();
    s->duration = duration;
    s->ease = ease;
    // The start is the position at this call, not at the first step.
    s->apply = [ref = node.Weak(), from = node.anchoredPosition, to](float t) {
        if (auto n = ref.lock()) n->anchoredPosition = Vec2::Lerp(from, to, t);
    };
    tweens_.push_back(s);
    return TweenHandle(s);
}

TweenHandle Tweens::Float(Component& owner, float from, float to, double duration, Ease ease,
                          std::function<void(float)> set) {
    auto s = std::make_shared<TweenState>();
    s->owner = owner.weak_from_this();
    s->hasOwner = true;
    if (s->owner.expired() || owner.IsDestroyed()) {
        Log::Error("A tween was refused: its component is not on a node or is destroyed");
        return {};
    }
    s->duration = duration;
    s->ease = ease;
    s->apply = [from, to, set = std::move(set)](float t) { set(from + (to - from) * t); };
    tweens_.push_back(s);
    return TweenHandle(s);
}

void Tweens::KillAll(const Node& node) {
    for (auto& t : tweens_)
        if (t->target.lock().get() == &node) t->killed = true;
}

void Tweens::KillAll(const Component& owner) {
    for (auto& t : tweens_)
        if (t->hasOwner && t->owner.lock().get() == &owner) t->killed = true;
}

bool Tweens::OwnerAlive(const TweenState& t) {
    if (!t.hasOwner) return Alive(t.target);
    auto c = t.owner.lock();
    return c && !c->IsDestroyed();
}

void Tweens::Advance(double dt) {
    // Tweens added by a callback start with the next Advance.
    auto snapshot = tweens_;
    for (auto& t : snapshot) {
        if (t->killed || t->done) continue;
        if (!OwnerAlive(*t)) {
            t->killed = true;
            continue;
        }
        t->elapsed += dt;
        // The epsilon absorbs rounding in the summed steps. The last step passes exactly 1, and a
        // zero duration ends here without reaching the division.
        const bool end = t->elapsed + 1e-9 >= t->duration;
        t->apply(end ? 1.f : ApplyEase(t->ease, static_cast<float>(t->elapsed / t->duration)));
        if (end) {
            t->done = true;
            // Checked again, since apply may have destroyed the owner.
            if (t->onComplete && OwnerAlive(*t)) {
                auto fn = std::move(t->onComplete);
                fn();
            }
        }
    }
    std::erase_if(tweens_, [](const auto& t) { return t->killed || t->done; });
}

}  // namespace nolvi
