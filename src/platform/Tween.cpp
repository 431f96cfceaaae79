#include "platform/Tween.h"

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
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    }
    return t;
}

TweenHandle Tweens::AnchorPos(Node& node, Vec2 to, double duration, Ease ease) {
    Vec2 from = node.anchoredPosition;
    NodeRef ref = node.Weak();
    return Float(node, 0, 1, duration, ease, [ref, from, to](float t) {
        if (auto n = ref.lock()) n->anchoredPosition = Vec2::Lerp(from, to, t);
    });
}

TweenHandle Tweens::Float(Node& owner, float from, float to, double duration, Ease ease,
                          std::function<void(float)> set) {
    auto s = std::make_shared<TweenState>();
    s->target = owner.Weak();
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

void Tweens::Advance(double dt) {
    auto snapshot = tweens_;
    for (auto& t : snapshot) {
        if (t->killed || t->done) continue;
        if (!Alive(t->target)) {
            t->killed = true;
            continue;
        }
        t->elapsed += dt;
        const bool end = t->elapsed + 1e-9 >= t->duration;
        t->apply(end ? 1.f : ApplyEase(t->ease, static_cast<float>(t->elapsed / t->duration)));
        if (end) {
            t->done = true;
            if (t->onComplete) {
                auto fn = std::move(t->onComplete);
                fn();
            }
        }
    }
    std::erase_if(tweens_, [](const auto& t) { return t->killed || t->done; });
}

}  // namespace nolvi
