/*
 * Guards a component's lifecycle flags and forwards its timed tasks and routines to the engine's
 * scheduler, passing the component itself as the owner. Awake runs at most once, and OnEnable and
 * OnDisable alternate through one switch, live_. A task or routine refused at the start is
 * dropped, not kept for later.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"

namespace nolvi {

// The flags not named here keep their in-class defaults, so a copy of a component that has already
// started still gets its own Awake and Start.
Component::Component(const Component& o)
    : std::enable_shared_from_this<Component>(),
      wantsUpdate_(o.wantsUpdate_),
      wantsLateUpdate_(o.wantsLateUpdate_),
      enabled_(o.enabled_) {}

Component::~Component() = default;

// Without a node the current engine stands in, which requires that one exists.
Engine& Component::GetEngine() const {
    return node_ ? node_->GetEngine() : Engine::Get();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before Awake, or under an inactive node, only the flag changes and no callback runs.
    if (node_ && node_->ActiveInHierarchy() && awoken_ && !destroyed_) SetLive(enabled);
}

bool Component::IsActiveAndEnabled() const {
    return node_ && !destroyed_ && enabled_ && node_->ActiveInHierarchy();
}

void Component::RunAwake() {
    if (awoken_) return;
    awoken_ = true;
    Awake();
}

void Component::SetLive(bool live) {
    // live_ flips before the callback, so an OnEnable that disables its own component gets the
    // matching OnDisable nested inside it.
    if (live_ == live) return;
    live_ = live;
    if (live)
        OnEnable();
    else
        OnDisable();
}

bool Component::CanSchedule(const std::string& name) const {
    if (destroyed_) return false;
    // Being in the scene is enough: a component on an inactive node may still start timed tasks.
    if (node_ && node_->InScene()) return true;
    // Nothing would cancel it when a node outside the scene is dropped.
    Log::Warning("Timed task " + name + " not started: its component is not in the scene");
    return false;
}

void Component::Invoke(const std::string& name, double delay, std::function<void()> fn) {
    if (!CanSchedule(name)) return;
    GetEngine().GetScheduler().Invoke(this, name, delay, std::move(fn));
}

void Component::InvokeRepeating(const std::string& name, double first, double period,
                                std::function<void()> fn) {
    if (!CanSchedule(name)) return;
    GetEngine().GetScheduler().InvokeRepeating(this, name, first, period, std::move(fn));
}

void Component::CancelInvoke(const std::string& name) {
    GetEngine().GetScheduler().CancelInvoke(this, name);
}

void Component::CancelInvoke() {
    GetEngine().GetScheduler().CancelAllInvokes(this);
}

bool Component::IsInvoking(const std::string& name) const {
    return GetEngine().GetScheduler().IsInvoking(this, name);
}

RoutineHandle Component::StartCoroutine(Routine routine, const std::string& name) {
    // Stricter than CanSchedule about the node, which must be active, but enabled_ is not
    // consulted. A refused caller gets an empty handle.
    if (destroyed_ || !node_ || !node_->ActiveInHierarchy()) {
        Log::Warning("Routine " + (name.empty() ? std::string("(unnamed)") : name) +
                     " not started: its node " + (node_ ? node_->Name() : std::string("?")) +
                     " is inactive");
        return {};
    }
    return GetEngine().GetScheduler().Start(this, std::move(routine), name);
}

void Component::StopCoroutine(const std::string& name) {
    GetEngine().GetScheduler().StopByName(this, name);
}

void Component::StopCoroutine(RoutineHandle& handle) {
    handle.Stop();
}

void Component::StopAllCoroutines() {
    GetEngine().GetScheduler().StopAllRoutines(this);
}

}  // namespace nolvi
