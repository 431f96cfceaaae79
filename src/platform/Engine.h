#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/Tween.h"

namespace nolvi {

class Input;

// Maps nodes of a cloned template to their copies.
struct CloneMap {
    std::unordered_map<const Node*, Node*> nodes;
    Node* Map(const Node* original) const {
        auto it = nodes.find(original);
        return it == nodes.end() ? const_cast<Node*>(original) : it->second;
    }
};

// The frame loop and the scene. One engine is live at a time (Current()); a new one starts a
// fresh scene, so tests never share state.
//
// Each Tick: platform events posted since the last frame, Start and Update of live components
// in creation order, due timed tasks and step routines, tweens, LateUpdate, end-of-frame
// routines, deferred destroys.
class Engine : public Dispatcher {
public:
    static constexpr float kCanvasWidth = 1080;
    static constexpr float kCanvasHeight = 1920;

    explicit Engine(Platform platform);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current() { return current_; }
    static Engine& Get();

    void Tick(double deltaSeconds);

    Node& Root() const { return *root_; }
    // Changes whenever anything drawn changes (see Node::DrawDigest): a frame with the same
    // digest as the last painted one needs no repaint.
    std::uint64_t DrawDigest() const { return root_->DrawDigest(); }
    // A new node under parent (the root when null). Active by default.
    NodePtr CreateNode(std::string name, Node* parent = nullptr);
    // Copies a subtree: nodes with their layout and activity, and every component (without its
    // listeners). A component that cannot be cloned is left out with an error in the log, and
    // stops a debug build at an assertion.
    NodePtr Instantiate(const Node& original, Node* parent);
    // Destroys at the end of the frame.
    void Destroy(Node* node);
    void Destroy(Component* component);
    // Destroys now; for teardown paths outside the frame loop.
    void DestroyImmediate(Node* node);

    Clock& GetClock() { return clock_; }
    Scheduler& GetScheduler() { return scheduler_; }
    Tweens& GetTweens() { return tweens_; }
    Input& GetInput() { return *input_; }
    Platform& GetPlatform() { return platform_; }

    // Thread-safe: runs on the main thread at the start of the next frame.
    void Post(std::function<void()> work) override;

    bool HasFocus() const { return hasFocus_; }
    void SetFocus(bool focused);
    Event<bool> onFocusChanged;
    Event<> onLowMemory;
    void RaiseLowMemory() { onLowMemory.Invoke(); }

    // Frame-rate and sleep requests of the app (the platform honours them where it can).
    void SetTargetFrameRate(int fps);
    int TargetFrameRate() const { return targetFrameRate_; }

    std::size_t ComponentCount() const { return liveCount_; }

protected:
    // Destroys the whole scene now, running every OnDestroy. An engine subclass calls it first
    // in its destructor, so that no component outlives the subclass's members; the engine's own
    // destructor calls it again, which then finds nothing left.
    void DestroyScene();

private:
    friend class Node;
    friend class Component;
    void Register(Component* c);
    void Unregister(Component* c);
    void RunPosted();
    void RunUpdates();
    void RunLateUpdates();
    void RunDestroys();
    void DestroyNow(Node* node);

    static Engine* current_;
    Platform platform_;
    Clock clock_;
    Scheduler scheduler_;
    Tweens tweens_;
    std::unique_ptr<Input> input_;
    NodePtr root_;
    std::vector<Component*> components_;  // creation order; null where destroyed
    std::size_t liveCount_ = 0;
    std::vector<NodeRef> pendingNodeDestroys_;
    std::vector<std::weak_ptr<Component>> pendingComponentDestroys_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    bool hasFocus_ = true;
    int targetFrameRate_ = 120;
};

}  // namespace nolvi
