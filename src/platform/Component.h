#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Routine.h"

namespace nolvi {

class Engine;
class Node;
struct CloneMap;

// Base of every behaviour on a scene node. Lifecycle, in the engine's order:
// Awake (once, when the node is first active), OnEnable / OnDisable (each time the component
// becomes live or stops being live), Start (once, before its first Update), Update, LateUpdate,
// OnDestroy (at the end of the frame in which Destroy was called).
class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component&);  // for Clone: copies settings, not the node or the lifecycle
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Node& GetNode() const { return *node_; }
    Node* NodePtrOrNull() const { return node_; }
    Engine& GetEngine() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an active node.
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed_; }

    // Timed tasks owned by this component, by name (several may share a name). Only a component
    // in the scene starts them; they end with it.
    void Invoke(const std::string& name, double delay, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, double first, double period,
                         std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Step routines owned by this component. They end unrun when it is destroyed or its node
    // becomes inactive. A routine runs at once up to its first wait.
    RoutineHandle StartCoroutine(Routine routine, const std::string& name = "");
    void StopCoroutine(const std::string& name);
    void StopCoroutine(RoutineHandle& handle);
    void StopAllCoroutines();

    // A copy for Engine::Instantiate; components that cannot be copied return nullptr.
    virtual std::shared_ptr<Component> Clone() const { return nullptr; }
    // After a subtree is cloned, references to nodes inside it are pointed at the copies.
    virtual void RemapReferences(const CloneMap&) {}

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}

    // Whether the engine calls Update / LateUpdate (saves the call for the many that do not).
    bool wantsUpdate_ = false;
    bool wantsLateUpdate_ = false;

private:
    friend class Engine;
    friend class Node;
    void RunAwake();
    void SetLive(bool live);
    bool CanSchedule(const std::string& name) const;

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // OnEnable ran without a matching OnDisable
    bool started_ = false;
    bool destroyed_ = false;
    bool destroyPending_ = false;
    bool registered_ = false;  // in the engine's frame loop
    std::size_t registryIndex_ = 0;
};

// Implements Clone with the copy constructor.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::shared_ptr<Component> Clone() const override {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

// A weak handle to a component: Get() is nullptr once the component was destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* component) {  // NOLINT: implicit by design, like a pointer
        if (component) {
            weak_ = component->weak_from_this();
            ptr_ = component;
        }
    }
    T* Get() const {
        auto s = weak_.lock();
        return (s && !s->IsDestroyed()) ? ptr_ : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        weak_.reset();
        ptr_ = nullptr;
    }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }

private:
    std::weak_ptr<Component> weak_;
    T* ptr_ = nullptr;
};

}  // namespace nolvi
