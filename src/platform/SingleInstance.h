#pragma once

#include <string_view>

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi {

// What a manager does when a second copy of it is created.
enum class SecondCopy {
    KeepFirst,         // the copy lives on, but `instance` stays the first
    DestroyComponent,  // the copy removes itself, leaving its node and the node's other parts
    DestroyNode,       // the copy destroys its whole scene object
};

// The one-instance rule of a manager, as a mixin beside Component:
//
//   class PageManager : public Component, public SingleInstance<PageManager> { ... };
//   void PageManager::Awake() { if (!ClaimInstance()) return; ... }
//   void PageManager::OnDestroy() { if (!ReleaseInstance()) return; ... }
//
// `instance` is set when the first copy wakes and cleared when it is destroyed (or, as a last
// guard, when it is deleted without an OnDestroy), so the next app starts without one.
template <class T, SecondCopy Rule = SecondCopy::DestroyNode>
class SingleInstance {
public:
    static inline T* instance = nullptr;

    // Whether this copy is (or was, until it was released) the registered instance.
    bool IsInstance() const { return isInstance_; }

protected:
    SingleInstance() = default;
    // A clone is a new copy: it has to claim for itself.
    SingleInstance(const SingleInstance&) {}
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance() {
        // Only the claimant sets isInstance_, and nobody else can claim until it lets go.
        if (isInstance_) instance = nullptr;
    }

    // Call first thing in Awake. True when this copy is the instance; false for a second copy,
    // which the rule has already dealt with (the caller returns at once). `secondCopyError`,
    // when given, is logged as an error for a second copy.
    bool ClaimInstance(std::string_view secondCopyError = {}) {
        T* me = self();
        if (instance == me) return true;
        if (instance) {
            if (!secondCopyError.empty()) Log::Error(secondCopyError);
            Component& c = *me;
            if constexpr (Rule == SecondCopy::DestroyNode) {
                c.GetEngine().Destroy(&c.GetNode());
            } else if constexpr (Rule == SecondCopy::DestroyComponent) {
                c.GetEngine().Destroy(&c);
            }
            return false;
        }
        instance = me;
        isInstance_ = true;
        return true;
    }

    // Call first thing in OnDestroy. True when this copy was the instance (which it no longer
    // is); a second copy's OnDestroy has nothing of the instance to undo.
    bool ReleaseInstance() {
        if (!isInstance_) return false;
        isInstance_ = false;
        if (instance == self()) instance = nullptr;
        return true;
    }

private:
    T* self() { return static_cast<T*>(this); }

    bool isInstance_ = false;
};

}  // namespace nolvi
