/*
 * Drives the frame and owns the scene tree, the component registry and the queues that defer work.
 * The registry is a flat list walked by index; removal leaves a null slot, so callbacks may add or
 * remove components during a walk. Destroy requests wait in weak lists until the end of the tick,
 * and work from other threads waits in posted_ until the start of the next. Cloned subtrees are
 * built detached and join the scene in one step.
 */
#include "platform/Engine.h"

#include <cxxabi.h>

#include <cassert>
#include <cstdlib>
#include <typeinfo>

#include "platform/Log.h"
#include "platform/ui/Input.h"

namespace nolvi {

Engine* Engine::current_ = nullptr;

Engine& Engine::Get() {
    assert(current_ && "no engine is running");
    return *current_;
}

// The wall clock is read from platform_, not from the parameter, which has been moved from by
// then. This relies on the member order platform_, clock_, scheduler_.
Engine::Engine(Platform platform)
    : platform_(std::move(platform)), clock_(platform_.wallClock), scheduler_(clock_) {
    current_ = this;
    Log::SetMainThread();
    input_ = std::make_unique<Input>(*this);
    // Built by hand because CreateNode needs a parent. The two flags set below are what nodes
    // created under the root inherit.
    root_ = std::make_shared<Node>(this, "");
    root_->anchorMin = {0, 0};
    root_->anchorMax = {1, 1};
    root_->sizeDelta = {0, 0};
    root_->activeInHierarchy_ = true;
    root_->inScene_ = true;

    // Services that complete on the main thread post through this engine.
    auto wire = [this](auto& service) {
        // A service that is absent or does not need a dispatcher yields null from the cast and is
        // skipped.
        if (auto* d = dynamic_cast<NeedsDispatcher*>(service.get())) d->SetDispatcher(this);
    };
    wire(platform_.http);
    wire(platform_.sockets);
    wire(platform_.ble);
    wire(platform_.notifications);
    wire(platform_.push);
    wire(platform_.deepLinks);
    wire(platform_.device);
    wire(platform_.pickers);
    wire(platform_.permissions);
    if (platform_.device) {
        hasFocus_ = platform_.device->HasFocus();
        // Device notices go through Post, so the engine's state and listeners change at the start
        // of a frame, not in the middle of one.
        platform_.device->onFocusChanged = [this](bool f) { Post([this, f] { SetFocus(f); }); };
        platform_.device->onLowMemory = [this] { Post([this] { RaiseLowMemory(); }); };
    }
}

Engine::~Engine() {
    // The scene goes first, while the services and the root still exist for OnDestroy handlers to
    // use. The device callbacks capture this engine, so they must be cleared before it is gone.
    DestroyScene();
    root_.reset();
    if (platform_.device) {
        platform_.device->onFocusChanged = nullptr;
        platform_.device->onLowMemory = nullptr;
    }
    auto unwire = [](auto& service) {
        if (auto* d = dynamic_cast<NeedsDispatcher*>(service.get())) d->SetDispatcher(nullptr);
    };
    unwire(platform_.http);
    unwire(platform_.sockets);
    unwire(platform_.ble);
    unwire(platform_.notifications);
    unwire(platform_.push);
    unwire(platform_.deepLinks);
    unwire(platform_.device);
    unwire(platform_.pickers);
    unwire(platform_.permissions);
    // An engine created later has already replaced current_, and its entry must survive this
    // destructor.
    if (current_ == this) current_ = nullptr;
}

NodePtr Engine::CreateNode(std::string name, Node* parent) {
    if (!parent) parent = root_.get();
    auto n = std::make_shared<Node>(this, std::move(name));
    n->parent_ = parent;
    parent->children_.push_back(n);
    n->activeInHierarchy_ = parent->activeInHierarchy_;
    n->inScene_ = parent->inScene_;
    return n;
}

namespace {
std::string TypeName(const Component& c) {
    const char* mangled = typeid(c).name();
    int status = 0;
    // The demangled text is allocated with malloc, hence the free below; on failure the pointer is
    // null, which free accepts, and the raw name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

// Copies one node and recurses into its children. The map gains an entry for each copied node, and
// made collects the copied components for the remapping that follows. Destroyed components and
// children are left out.
NodePtr CloneTree(Engine* engine, const Node& src, CloneMap& map,
                  std::vector<std::shared_ptr<Component>>& made) {
    auto n = std::make_shared<Node>(engine, src.Name());
    map.nodes[&src] = n.get();
    n->anchorMin = src.anchorMin;
    n->anchorMax = src.anchorMax;
    n->pivot = src.pivot;
    n->anchoredPosition = src.anchoredPosition;
    n->sizeDelta = src.sizeDelta;
    if (!src.ActiveSelf()) n->SetActive(false);
    for (const auto& c : src.Components()) {
        if (c->IsDestroyed()) continue;
        if (auto copy = c->Clone()) {
            made.push_back(copy);
            n->AddComponentShared(copy);
            continue;
        }
        // A template whose copies silently lack a component fails far from here; say it now.
        Log::Error(TypeName(*c) + " on " + src.Path() +
                   " cannot be cloned: the copy is made without it");
        assert(false && "a component of an instantiated template cannot be cloned");
    }
    for (const auto& child : src.Children()) {
        if (child->IsDestroyed()) continue;
        auto cc = CloneTree(engine, *child, map, made);
        n->AdoptChild(cc);
    }
    return n;
}
}  // namespace

NodePtr Engine::Instantiate(const Node& original, Node* parent) {
    if (!parent) parent = root_.get();
    CloneMap map;
    std::vector<std::shared_ptr<Component>> made;
    // Built detached (inactive in hierarchy), so no Awake runs before the copy is complete.
    NodePtr copy = CloneTree(this, original, map, made);
    // Remapping waits for the whole tree, because a component near the top may refer to a node
    // that is copied later. References to nodes outside the subtree stay as they are.
    for (auto& c : made) c->RemapReferences(map);
    parent->AdoptChild(copy);
    return copy;
}

void Engine::Destroy(Node* node) {
    if (!node || node->destroyed_ || node == root_.get()) return;
    // Nodes have no pending flag, so one may be queued twice; RunDestroys skips the second entry
    // because the node is then expired or marked destroyed.
    pendingNodeDestroys_.push_back(node->weak_from_this());
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyed_ || component->destroyPending_) return;
    component->destroyPending_ = true;
    pendingComponentDestroys_.push_back(component->weak_from_this());
}

void Engine::DestroyScene() {
    if (root_ && !root_->destroyed_) DestroyNow(root_.get());
}

void Engine::DestroyImmediate(Node* node) {
    if (!node || node->destroyed_) return;
    DestroyNow(node);
}

void Engine::DestroyNow(Node* node) {
    // Erasing the parent's entry may drop the last other reference, so this one keeps the node
    // alive until the function returns.
    NodePtr keep = node->shared_from_this();
    node->MarkDestroyed();
    if (node->parent_) {
        std::erase(node->parent_->children_, keep);
        node->parent_ = nullptr;
    }
}

void Engine::Register(Component* c) {
    if (c->registered_) return;
    c->registered_ = true;
    c->registryIndex_ = components_.size();
    components_.push_back(c);
    ++liveCount_;
}

void Engine::Unregister(Component* c) {
    if (!c->registered_) return;
    c->registered_ = false;
    // The slot is nulled, not erased, so that a walk in progress keeps its positions and the other
    // stored indices stay valid.
    if (c->registryIndex_ < components_.size() && components_[c->registryIndex_] == c)
        components_[c->registryIndex_] = nullptr;
    --liveCount_;
}

void Engine::Post(std::function<void()> work) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(work));
}

void Engine::RunPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(postMutex_);
        // Swapping lets the work run without the lock, so an item may itself call Post; what it
        // posts runs in the next frame.
        work.swap(posted_);
    }
    for (auto& w : work) w();
}

void Engine::RunUpdates() {
    // The count is fixed up front: if there are 5 entries and an Update registers a sixth, the
    // sixth first runs in the next frame. Indexing is needed because that push may reallocate the
    // vector.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->live_ || c->destroyed_) continue;
        if (!c->started_) {
            c->started_ = true;
            c->Start();
            // Start may disable or unregister the component. The slot is compared first, so c is
            // not read again once its entry is gone.
            if (components_[i] != c || !c->live_) continue;
        }
        if (c->wantsUpdate_) c->Update();
    }
}

void Engine::RunLateUpdates() {
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // The started_ test holds back components that became live after RunUpdates passed them;
        // their Start comes first, in a later frame.
        if (c && c->live_ && c->started_ && !c->destroyed_ && c->wantsLateUpdate_) c->LateUpdate();
    }
}

void Engine::RunDestroys() {
    // Destroys requested by OnDestroy handlers run in the same pass.
    while (!pendingNodeDestroys_.empty() || !pendingComponentDestroys_.empty()) {
        // Taking the list out lets OnDestroy handlers queue more requests without disturbing this
        // loop; the outer loop picks them up.
        auto comps = std::move(pendingComponentDestroys_);
        pendingComponentDestroys_.clear();
        for (auto& w : comps) {
            auto c = w.lock();
            if (!c || c->destroyed_) continue;
            // OnDisable runs while the component still counts as alive. Setting destroyed_ next
            // makes it refuse new tasks and routines, so nothing started in OnDestroy can outlast
            // the cancelling below.
            c->SetLive(false);
            c->destroyed_ = true;
            tweens_.KillAll(*c);
            scheduler_.CancelAllInvokes(c.get());
            scheduler_.StopAllRoutines(c.get());
            if (c->awoken_) c->OnDestroy();
            Unregister(c.get());
            if (c->node_) c->node_->RemoveComponent(c.get());
        }
        auto nodes = std::move(pendingNodeDestroys_);
        pendingNodeDestroys_.clear();
        for (auto& w : nodes)
            if (auto n = w.lock(); n && !n->destroyed_) DestroyNow(n.get());
    }
    // Keep the registry dense once destroyed entries pile up.
    if (components_.size() > 64 && liveCount_ * 2 < components_.size()) {
        // With 100 slots, 49 live components trigger this (98 < 100) and 50 do not. Entries shift
        // here, which is possible because both update walks of the tick are over, and each stored
        // index must be rewritten for Unregister to find its slot.
        std::erase(components_, nullptr);
        for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
    }
}

void Engine::SetFocus(bool focused) {
    if (hasFocus_ == focused) return;
    // Stored before the listeners run, so they read the new value from HasFocus.
    hasFocus_ = focused;
    onFocusChanged.Invoke(focused);
}

void Engine::SetTargetFrameRate(int fps) {
    targetFrameRate_ = fps;
    if (platform_.device) platform_.device->SetTargetFrameRate(fps);
}

// The clock advances first so that the whole frame sees the same times. Tweens get the scaled
// delta: 0.02 s at scale 0.5 advances them by 0.01. Destroys come last, so a component destroyed
// with Destroy during Update can still get its LateUpdate in that frame.
void Engine::Tick(double deltaSeconds) {
    current_ = this;
    clock_.BeginFrame(deltaSeconds);
    RunPosted();
    RunUpdates();
    scheduler_.RunTimers();
    scheduler_.RunRoutines();
    tweens_.Advance(clock_.DeltaTime());
    RunLateUpdates();
    scheduler_.RunEndOfFrame();
    input_->EndFrame();
    RunDestroys();
}

}  // namespace nolvi
