// The engine's own contracts: lifecycle, deferred destroy, timed tasks, routines, tweens, input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/RectMask.h"

#include "support/MinimalPlatform.h"

namespace nolvi {
namespace {

// Step of the simulated clock. Frame-counted expectations depend on it: 0.5 s is 60 ticks, so
// changing this value breaks checks such as "0.5 at frame 60".
constexpr double kFrame = 1.0 / 120;

Platform MakePlatform() {
    return testing::MinimalPlatform();
}

struct EngineTest : ::testing::Test {
    std::vector<std::string> j;  // lifecycle journal; outlives the engine's teardown
    // Must stay declared after j. Members are destroyed in reverse order, and tearing down the
    // engine still calls OnDestroy on live components, which for a Probe writes through its
    // pointer to j.
    Engine engine{MakePlatform()};
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Tick(kFrame);
    }
    // Rounds to the nearest whole frame, because a plain cast could turn a quotient just under 12
    // into 11. Seconds(0.1) gives 12 frames and Seconds(1.5) gives 180.
    void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
};

// Records its lifecycle calls into a shared journal.
class Probe : public Component {
public:
    // The journal is borrowed, not owned, so it has to outlive the probe. The two flags opt the
    // component in to the per-frame callbacks whose calls the tests expect to find in the journal.
    Probe(std::vector<std::string>* journal, std::string tag) : j_(journal), tag_(std::move(tag)) {
        wantsUpdate_ = true;
        wantsLateUpdate_ = true;
    }
    std::function<void()> onUpdate;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // Entries read "tag:callback", for example "a:Awake", so probes sharing one journal can be
    // told apart and their relative order compared.
    void Note(const char* what) { j_->push_back(tag_ + ":" + what); }
    std::vector<std::string>* j_;
    std::string tag_;
};

TEST_F(EngineTest, LifecycleRunsInOrder) {
    auto n = engine.CreateNode("a");
    // On an active node in the scene, Awake and OnEnable run inside AddComponent itself, before
    // any tick. Start waits for the first frame and comes just ahead of the first Update.
    n->AddComponent<Probe>(&j, "a");
    EXPECT_EQ(j, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    j.clear();
    Frames(2);
    EXPECT_EQ(j, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate", "a:Update",
                                           "a:LateUpdate"}));
    j.clear();
    // Both switches act at once, while the frame between them adds nothing because an inactive
    // node is not updated. Switching back on repeats only OnEnable: Awake is not called again, and
    // no second Start shows up in the frame checked below.
    n->SetActive(false);
    Frames(1);
    n->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"a:OnDisable", "a:OnEnable"}));
    j.clear();
    // The request only queues the node. It still gets a full Update and LateUpdate in the next
    // tick, and OnDisable and OnDestroy follow at the end of that tick.
    engine.Destroy(n.get());
    EXPECT_TRUE(j.empty()) << "destroy waits for the end of the frame";
    Frames(1);
    EXPECT_EQ(j,
              (std::vector<std::string>{"a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
}

TEST_F(EngineTest, InactiveParentDefersAwakeUntilActivated) {
    auto parent = engine.CreateNode("p");
    parent->SetActive(false);
    auto child = parent->AddChild("c");
    // The child's own flag is on, but an inactive ancestor is enough to hold back Awake, and a
    // tick does not change that.
    child->AddComponent<Probe>(&j, "c");
    Frames(1);
    EXPECT_TRUE(j.empty());
    // Activating the parent wakes the child within this call; no frame is needed.
    parent->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    // A component disabled on an active node gets no Update but keeps its Awake.
    j.clear();
    // OnDisable arrives although Start has not run yet: the component is switched off before its
    // first active frame, so the journal shows neither Start nor Update.
    child->GetComponent<Probe>()->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"c:OnDisable"}));
}

TEST_F(EngineTest, DestroyInsideAButtonHandlerTakesEffectAtTheEndOfTheFrame) {
    auto panel = engine.CreateNode("panel");
    panel->sizeDelta = {400, 200};
    panel->AddComponent<Image>();
    auto& button = panel->AddComponent<Button>();
    panel->AddComponent<Probe>(&j, "panel");
    bool aliveAfterHandler = false;
    Node* raw = panel.get();  // the scene owns it; the handler runs within a frame
    // The raw pointer is copied into the handler because panel is reset before the click happens;
    // reading panel by reference here would find it empty.
    button.onClick.Add([&, raw] {
        engine.Destroy(raw);
        // Looks at the node right after Destroy, still inside the handler: it must be neither
        // marked destroyed nor detached from its parent, so the rest of a handler can go on using
        // it.
        aliveAfterHandler = !raw->IsDestroyed() && raw->Parent() != nullptr;
    });
    // Uses up Start in a frame of its own, so the journal checked later holds just the frame of
    // the press.
    Frames(1);
    j.clear();
    NodeRef ref = panel->Weak();
    // Posted work runs at the start of the tick, so the click and the Destroy inside it happen
    // within a frame and before that frame's Update. Calling the input directly would destroy the
    // node between frames instead.
    engine.Post([&] {
        engine.GetInput().PointerDown({540, 960});
        engine.GetInput().PointerUp({540, 960});
    });
    // Drops the test's own reference, leaving the scene to keep the node alive through the
    // handler.
    panel.reset();
    Frames(1);
    EXPECT_TRUE(aliveAfterHandler);
    // The node still updated in the frame of the press, then went away.
    EXPECT_EQ(j, (std::vector<std::string>{"panel:Update", "panel:LateUpdate", "panel:OnDisable",
                                           "panel:OnDestroy"}));
    EXPECT_FALSE(Alive(ref));
}

// Plain host for routines and timers. It does not ask for Update, so whatever it does comes from
// the scheduler.
class Owner : public Component {
public:
    int steps = 0;
    bool finished = false;
    // Progress can be read from outside: with a wait of 1.0, steps is 1 at once, 2 after one
    // second, and finished turns true after two.
    Routine Counting(double wait) {
        ++steps;
        co_await Wait(wait);
        ++steps;
        co_await Wait(wait);
        finished = true;
    }
};

TEST_F(EngineTest, RoutineEndsUnrunWhenItsOwnerIsDestroyedOrDeactivated) {
    for (bool destroy : {true, false}) {
        auto n = engine.CreateNode("owner");
        auto& o = n->AddComponent<Owner>();
        auto handle = o.StartCoroutine(o.Counting(1.0));
        EXPECT_EQ(o.steps, 1) << "a routine runs at once up to its first wait";
        // Lands between the two waits: the first ended at 1.0 s and the second would end at 2.0 s,
        // so the routine is suspended when its owner goes.
        Seconds(1.5);
        EXPECT_EQ(o.steps, 2);
        if (destroy) {
            // After the following frames o refers to a component that is gone, so this branch
            // checks only the weak reference, and the shared check below uses only the handle.
            Ref<Owner> ref(&o);
            engine.Destroy(n.get());
            Seconds(2);
            EXPECT_FALSE(ref);
        } else {
            // Two seconds would be ample for the remaining half second of the wait, so finished
            // staying false shows that deactivation stopped the routine.
            n->SetActive(false);
            Seconds(2);
            EXPECT_FALSE(o.finished);
            n->SetActive(true);
            Seconds(2);
            EXPECT_FALSE(o.finished) << "reactivation does not revive a stopped routine";
        }
        EXPECT_FALSE(handle.Running());
        // Cleans up for the next pass. In the destroy pass this is a second Destroy of the same
        // node, with n still holding the object.
        engine.Destroy(n.get());
        Frames(1);
    }
}

TEST_F(EngineTest, RoutineWaitsResumeOnTheRightFrame) {
    auto n = engine.CreateNode("r");
    auto& o = n->AddComponent<Owner>();
    // Keep these routine lambdas in named variables. A coroutine lambda reaches its captures
    // through the closure object, so a temporary closure would be gone by the time the routine
    // resumes after a wait.
    auto child = [&]() -> Routine {
        j.push_back("child");
        co_await NextFrame();
        j.push_back("child-next");
    };
    bool flag = false;
    auto body = [&]() -> Routine {
        co_await Wait(0.5);
        j.push_back("0.5 at frame " + std::to_string(engine.GetClock().FrameCount()));
        // A child routine starts in the same frame as the co_await that runs it, which is why the
        // journal has two entries after frame 60.
        co_await child();
        co_await WaitUntil([&] { return flag; });
        j.push_back("until");
        co_await EndOfFrame();
        j.push_back("end");
    };
    o.StartCoroutine(body(), "body");
    // One frame short of 0.5 s: at 1/120 s per frame the wait is over on frame 60, not on frame
    // 59.
    Frames(59);
    EXPECT_TRUE(j.empty());
    Frames(1);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0], "0.5 at frame 60");
    Frames(1);
    EXPECT_EQ(j.back(), "child-next");
    Frames(3);
    // The condition is polled by the scheduler, so setting the flag does nothing until the next
    // tick. In that tick "until" is written, and EndOfFrame resumes later in the same tick, giving
    // "end" without a further frame.
    flag = true;
    Frames(1);
    EXPECT_EQ(j,
              (std::vector<std::string>{"0.5 at frame 60", "child", "child-next", "until", "end"}));
    EXPECT_EQ(engine.GetScheduler().RunningRoutines(), 0u);
}

TEST_F(EngineTest, StopCoroutineByNameAndFromInsideItself) {
    auto n = engine.CreateNode("r");
    auto& o = n->AddComponent<Owner>();
    int ticks = 0;
    auto loop = [&]() -> Routine {
        for (;;) {
            ++ticks;
            // Stopping itself does not cut the body short: it runs on to the next co_await and is
            // not resumed from there. The first count happens inside StartCoroutine and the next
            // two on frames 1 and 2, so ticks stays at 3 over the ten frames.
            if (ticks == 3) o.StopCoroutine("loop");
            co_await NextFrame();
        }
    };
    o.StartCoroutine(loop(), "loop");
    Frames(10);
    EXPECT_EQ(ticks, 3);
    o.StartCoroutine(o.Counting(1), "count");
    // Stopped from outside during its first wait. The one step was taken inside StartCoroutine;
    // without the stop, three seconds would have brought steps to 2.
    o.StopCoroutine("count");
    Seconds(3);
    EXPECT_EQ(o.steps, 1);
}

TEST_F(EngineTest, InvokeAndCancelInvokeByName) {
    auto n = engine.CreateNode("t");
    auto& o = n->AddComponent<Owner>();
    std::vector<std::string> fired;
    o.Invoke("a", 1.0, [&] { fired.push_back("a"); });
    o.Invoke("b", 1.0, [&] { fired.push_back("b"); });
    // A name may have several pending calls. The second "b" does not replace the first, and one
    // CancelInvoke("b") removes both.
    o.Invoke("b", 2.0, [&] { fired.push_back("b2"); });
    EXPECT_TRUE(o.IsInvoking("b"));
    Seconds(0.5);
    o.CancelInvoke("b");
    EXPECT_FALSE(o.IsInvoking("b"));
    // Runs to 3.5 s, past both due times of "b". Once "a" has fired, its name no longer counts as
    // invoking.
    Seconds(3);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(o.IsInvoking("a"));
}

TEST_F(EngineTest, InvokeRepeatingKeepsItsPeriodOnTheVirtualClock) {
    auto n = engine.CreateNode("t");
    auto& o = n->AddComponent<Owner>();
    std::vector<double> at;
    o.InvokeRepeating("tick", 0.5, 0.25, [&] { at.push_back(engine.GetClock().Time()); });
    Seconds(10);
    // 0.5, 0.75, ... 10.0: 39 runs, none drifting by more than a frame.
    ASSERT_EQ(at.size(), 39u);
    // Each run is compared with the absolute schedule, not with the run before it, so small delays
    // that add up would show. The last index, 38, is due at 0.5 + 0.25 * 38 = 10.0.
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 0.5 + 0.25 * i, kFrame);
    // Cancelling inside its own run stops it.
    o.CancelInvoke("tick");
    // With no initial delay the callback runs once, adds the fortieth entry and cancels its own
    // name while running. Over the following second a timer that survived would add about ten
    // more.
    o.InvokeRepeating("self", 0, 0.1, [&] {
        at.push_back(-1);
        o.CancelInvoke("self");
    });
    Seconds(1);
    EXPECT_EQ(at.size(), 40u);
    // Destroying the owner cancels its timers.
    o.InvokeRepeating("gone", 0.1, 0.1, [&] { at.push_back(-2); });
    engine.Destroy(n.get());
    Seconds(1);
    EXPECT_EQ(at.size(), 40u);
}

TEST_F(EngineTest, TweenReachesItsTargetAndCallsItsEndOnce) {
    auto n = engine.CreateNode("slide");
    n->anchoredPosition = {1080, 0};
    int ends = 0;
    double endedAt = 0;
    engine.GetTweens().AnchorPos(*n, {0, 0}, 0.4, Ease::OutQuad).OnComplete([&] {
        ++ends;
        endedAt = engine.GetClock().Time();
    });
    // Halfway through the 0.4 s tween the position must lie strictly between start and target. The
    // next 0.3 s takes it past the end, where the completion callback must have run once.
    Seconds(0.2);
    EXPECT_GT(n->anchoredPosition.x, 0);
    EXPECT_LT(n->anchoredPosition.x, 1080);
    Seconds(0.3);
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(endedAt, 0.4, kFrame);
    // An exact comparison: the finished tween must leave the target itself, not a value that is
    // merely close to it.
    EXPECT_EQ(n->anchoredPosition, (Vec2{0, 0}));

    auto killed = engine.GetTweens().AnchorPos(*n, {500, 0}, 0.4);
    killed.OnComplete([&] { ++ends; });
    Seconds(0.1);
    // Killed 0.1 s into 0.4 s. A kill is not a completion, so ends keeps the 1 left by the first
    // tween.
    killed.Kill();
    Seconds(1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(killed.IsPlaying());
}

// A full-screen button behind a smaller front button, for hit tests.
struct HitScene {
    NodePtr back, front, frontChild;
    int backClicks = 0, frontClicks = 0;
    explicit HitScene(Engine& e) {
        back = e.CreateNode("back");
        back->Stretch();
        back->AddComponent<Image>();
        back->AddComponent<Button>().onClick.Add([this] { ++backClicks; });
        front = e.CreateNode("front");
        front->sizeDelta = {300, 300};
        front->AddComponent<Image>();
        front->AddComponent<Button>().onClick.Add([this] { ++frontClicks; });
        frontChild = front->AddChild("label");
        frontChild->Stretch();
        frontChild->AddComponent<Image>();  // a picture on the button still presses it
    }
};

TEST_F(EngineTest, HitTestingRespectsActivityInteractabilityAndGroups) {
    // One change to the scene and the clicks expected on each button after a single tap. Two zeros
    // mean the tap was swallowed: the front still catches it but does not act, and the back must
    // not get it either.
    struct Case {
        const char* name;
        std::function<void(HitScene&)> setup;
        int front, back;
    };
    const std::vector<Case> cases = {
        {"front button on top", [](HitScene&) {}, 1, 0},
        {"inactive front passes to back", [](HitScene& s) { s.front->SetActive(false); }, 0, 1},
        {"non-interactable front swallows the tap",
         [](HitScene& s) { s.front->GetComponent<Button>()->interactable = false; }, 0, 0},
        {"group not interactable swallows the tap",
         [](HitScene& s) { s.front->AddComponent<CanvasGroup>().interactable = false; }, 0, 0},
        {"group not blocking lets the tap through",
         [](HitScene& s) { s.front->AddComponent<CanvasGroup>().blocksRaycasts = false; }, 0, 1},
        {"front moved behind", [](HitScene& s) { s.front->SetAsFirstSibling(); }, 0, 1},
    };
    for (const auto& c : cases) {
        // Each case gets a new engine, since setup changes the scene for good and the click
        // counters must start at zero.
        Engine e(MakePlatform());
        HitScene s(e);
        c.setup(s);
        // No tick is needed: hit testing and the click both happen inside these input calls.
        e.GetInput().PointerDown({540, 960});
        e.GetInput().PointerUp({540, 960});
        EXPECT_EQ(s.frontClicks, c.front) << c.name;
        EXPECT_EQ(s.backClicks, c.back) << c.name;
    }
}

TEST_F(EngineTest, ReleaseAwayFromThePressedButtonIsNoClick) {
    HitScene s(engine);
    engine.GetInput().PointerDown({540, 960});
    // The release falls outside the front button but still over the full-screen back one. Neither
    // may count a click, because the press and the release have to belong to the same button.
    engine.GetInput().PointerUp({100, 100});
    EXPECT_EQ(s.frontClicks + s.backClicks, 0);
}

TEST_F(EngineTest, AMaskClipsTouchesToItsRectangle) {
    auto viewport = engine.CreateNode("viewport");
    viewport->sizeDelta = {400, 400};
    viewport->AddComponent<RectMask>();
    auto row = viewport->AddChild("row");
    row->sizeDelta = {400, 100};
    row->anchoredPosition = {0, 600};  // scrolled out below the viewport
    row->AddComponent<Image>();
    int clicks = 0;
    row->AddComponent<Button>().onClick.Add([&] { ++clicks; });
    // The row keeps its full rectangle while scrolled out, so this point lies on the row itself
    // and only the mask can make the hit test miss.
    const Vec2 atRow = row->WorldRect().Center();
    EXPECT_EQ(engine.GetInput().HitTest(atRow), nullptr);
    // Back inside the viewport the same row takes the click, which rules out a row that could not
    // be hit at all.
    row->anchoredPosition = {0, 0};
    engine.GetInput().PointerDown(row->WorldRect().Center());
    engine.GetInput().PointerUp(row->WorldRect().Center());
    EXPECT_EQ(clicks, 1);
}

// Takes drags along one axis only.
class AxisDrag : public Component, public PointerHandler {
public:
    explicit AxisDrag(bool horizontal) : horizontal_(horizontal) {}
    bool TakesDrags() const override { return true; }
    // The two axes split all finite moves between them. Horizontal needs a strictly larger x and
    // vertical takes ties, so {80, 5} is horizontal, while {5, 80} and {50, 50} are vertical.
    bool AcceptsDrag(Vec2 d) const override {
        return horizontal_ ? std::abs(d.x) > std::abs(d.y) : std::abs(d.y) >= std::abs(d.x);
    }
    void OnBeginDrag(const PointerEvent&) override { ++drags; }
    int drags = 0;

private:
    bool horizontal_;
};

TEST_F(EngineTest, ADragTheInnerHandlerRefusesGoesToTheOuterOne) {
    auto list = engine.CreateNode("list");
    list->Stretch();
    list->AddComponent<Image>();
    auto& outer = list->AddComponent<AxisDrag>(false);
    auto pager = list->AddChild("pager");
    pager->sizeDelta = {600, 600};
    pager->AddComponent<Image>();
    auto& inner = pager->AddComponent<AxisDrag>(true);
    // One whole gesture that starts over the pager, and so over both handlers. The inner one is
    // asked first; when it refuses the direction, the drag goes up to the list behind it.
    auto drag = [&](Vec2 by) {
        Vec2 c{540, 960};
        engine.GetInput().PointerDown(c);
        engine.GetInput().PointerMove(c + by);
        engine.GetInput().PointerUp(c + by);
    };
    drag({80, 5});
    drag({5, 80});
    // Each handler begins exactly one drag, so an accepted gesture is not also given to the other
    // handler.
    EXPECT_EQ(inner.drags, 1);
    EXPECT_EQ(outer.drags, 1);
}

class Typing : public Component, public TextReceiver {
public:
    // Replaces the text instead of appending, so the field holds just the last text delivered.
    void ReceiveText(const std::string& t) override { text = t; }
    void Submit() override {}
    std::string text;
};

TEST_F(EngineTest, APressElsewhereEndsTextEntry) {
    auto field = engine.CreateNode("field");
    field->sizeDelta = {400, 100};
    field->AddComponent<Image>();
    auto& typing = field->AddComponent<Typing>();
    engine.GetInput().Focus(&typing);
    engine.GetInput().PointerDown(field->WorldRect().Center());
    engine.GetInput().PointerUp(field->WorldRect().Center());
    EXPECT_EQ(engine.GetInput().Focused(), &typing) << "a press on the field keeps it";
    // A press outside the field clears the focus, so the text typed afterwards has no receiver and
    // is dropped.
    engine.GetInput().PointerDown({10, 10});
    engine.GetInput().PointerUp({10, 10});
    EXPECT_EQ(engine.GetInput().Focused(), nullptr);
    engine.GetInput().TypeText("lost");
    EXPECT_EQ(typing.text, "");
}

// Keeps the first instance to wake and destroys the node of any later one. The static pointer
// outlives an engine, so OnDestroy has to clear it, or the first instance in the next engine would
// be taken for a duplicate.
class Singleton : public Component {
public:
    static Singleton* instance;
    bool duplicate = false;

protected:
    void Awake() override {
        if (instance && instance != this) {
            duplicate = true;
            // Destroy is deferred, so the duplicate can still be read after AddComponent returns,
            // as the test does with second.
            GetEngine().Destroy(&GetNode());
            return;
        }
        instance = this;
    }
    void OnDestroy() override {
        // Only the registered instance clears the pointer; otherwise the end of a duplicate would
        // unregister the survivor.
        if (instance == this) instance = nullptr;
    }
};
Singleton* Singleton::instance = nullptr;

TEST(EngineLifetime, AFreshEngineStartsWithoutTheOldSingletons) {
    {
        // A plain TEST with a scoped engine, because the fixture would hold an engine of its own
        // and Engine::Current() could not be expected to be null after the block.
        Engine e(MakePlatform());
        e.CreateNode("s")->AddComponent<Singleton>();
        auto& second = e.CreateNode("s2")->AddComponent<Singleton>();
        EXPECT_TRUE(second.duplicate);
        EXPECT_NE(Singleton::instance, nullptr);
    }
    EXPECT_EQ(Singleton::instance, nullptr);
    EXPECT_EQ(Engine::Current(), nullptr);
}

class Tagged : public Cloneable<Tagged> {
public:
    std::string tag;
    Node* target = nullptr;  // only used inside one frame by the test
    bool awoke = false;
    bool sawChildOnAwake = false;
    // A copied target would still point into the template. The map turns it into the matching node
    // of the copy, so a clone refers to its own child.
    void RemapReferences(const CloneMap& map) override { target = map.Map(target); }

protected:
    void Awake() override {
        awoke = true;
        // Records whether the child already exists when Awake runs, which holds for a clone only
        // if the whole subtree is built first.
        sawChildOnAwake = GetNode().Find("child") != nullptr;
    }
};

TEST_F(EngineTest, InstantiateCopiesTheSubtreeBeforeAnyAwake) {
    auto templ = engine.CreateNode("row");
    // An inactive template does not wake, and its copy starts inactive too. That leaves time to
    // adjust the copy before SetActive(true) wakes it.
    templ->SetActive(false);
    templ->anchoredPosition = {10, 20};
    auto child = templ->AddChild("child");
    auto& t = templ->AddComponent<Tagged>();
    t.tag = "x";
    t.target = child.get();
    auto list = engine.CreateNode("list");
    auto copy = engine.Instantiate(*templ, list.get());
    copy->SetActive(true);
    auto* ct = copy->GetComponent<Tagged>();
    ASSERT_NE(ct, nullptr);
    EXPECT_EQ(ct->tag, "x");
    EXPECT_TRUE(ct->awoke);
    EXPECT_TRUE(ct->sawChildOnAwake);
    EXPECT_EQ(ct->target, copy->Find("child"));
    EXPECT_EQ(copy->anchoredPosition, (Vec2{10, 20}));
    EXPECT_FALSE(t.awoke) << "the inactive template itself never woke";
    // The copy keeps the template's name, so it is found by path under list. The template sits
    // outside list and cannot be matched by mistake.
    EXPECT_EQ(list->Find("row/child"), copy->Find("child"));
}

TEST(EngineEvent, ListenersRemovedDuringInvokeAreSkipped) {
    Event<int> ev;
    std::vector<int> got;
    // Declared ahead of both listeners because the first one needs the token before the second has
    // been added. It is captured by reference and so sees the value assigned below.
    Event<int>::Token second = 0;
    ev.Add([&](int v) {
        got.push_back(v);
        ev.Remove(second);
    });
    second = ev.Add([&](int v) { got.push_back(v * 10); });
    // The first listener records 1 and removes the second, which must not run even in this same
    // Invoke, so 10 is missing. The next call removes the token again, without effect.
    ev.Invoke(1);
    ev.Invoke(2);
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

TEST_F(EngineTest, PostedWorkRunsAtTheStartOfTheNextFrameFromAnyThread) {
    engine.CreateNode("p")->AddComponent<Probe>(&j, "p");
    Frames(1);
    j.clear();
    // The other thread only queues the work; the callback that touches j runs inside Tick on the
    // test's thread. Joining first makes sure the post has arrived before the frame starts.
    std::thread t([&] { engine.Post([&] { j.push_back("posted"); }); });
    t.join();
    Frames(1);
    ASSERT_FALSE(j.empty());
    // Coming first means ahead of "p:Update" in the same frame.
    EXPECT_EQ(j.front(), "posted");
}

}  // namespace
}  // namespace nolvi

namespace nolvi {
namespace {

// The log lines written while it lives.
struct LogLines {
    std::vector<std::string> lines;
    LogLines() {
        // The sink is global and captures this, so use one LogLines at a time and do not move it.
        // The destructor has to take the sink away before lines is gone.
        Log::SetSink([this](LogKind, const std::string& m) { lines.push_back(m); });
    }
    ~LogLines() { Log::SetSink(nullptr); }
    int Count(std::string_view s) const {
        int n = 0;
        // Counts matching lines, not matches: a line that contains the text twice adds one.
        for (const auto& l : lines) n += l.find(s) != std::string::npos;
        return n;
    }
};

// Debug lines (per-packet traces) stay out of the output unless the debug level is on; the
// in-app log hears them always, as lines of the Log kind.
TEST(LogTest, DebugLinesReachTheOutputOnlyWhileTheLevelIsOnAndTheSubscriberAlways) {
    // The debug level is global to the process, so the expectations below hold only if it starts
    // switched off.
    ASSERT_FALSE(Log::DebugEnabled());
    Log::SetMainThread();
    LogLines out;
    std::vector<std::pair<std::string, LogKind>> heard;
    Log::SetSubscriber([&heard](const std::string& m, const std::string&, LogKind kind) {
        heard.emplace_back(m, kind);
        // A subscriber that logs is not handed its own line.
        if (m == "plain") Log::Info("echo");
    });
    Log::Debug("trace 1");
    // The output receives "plain" before the subscriber is called, so the "echo" logged from
    // inside the subscriber comes second.
    Log::Info("plain");
    Log::SetDebugEnabled(true);
    EXPECT_TRUE(Log::DebugEnabled());
    Log::Debug("trace 2");
    Log::SetDebugEnabled(false);
    Log::Debug("trace 3");
    // The subscriber refers to a local vector and must be removed before the test returns.
    Log::SetSubscriber(nullptr);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"plain", "echo", "trace 2"}));
    const std::vector<std::pair<std::string, LogKind>> all = {{"trace 1", LogKind::Log},
                                                              {"plain", LogKind::Log},
                                                              {"trace 2", LogKind::Log},
                                                              {"trace 3", LogKind::Log}};
    EXPECT_EQ(heard, all);
}

TEST_F(EngineTest, ComponentsJoinTheFrameLoopOnlyInsideTheScene) {
    // Built outside the scene and dropped there: nothing of it stays in the frame loop.
    {
        auto loose = std::make_shared<Node>(&engine, "loose");
        loose->AddComponent<Probe>(&j, "loose");
    }
    Frames(1);
    EXPECT_TRUE(j.empty());
    // Checks the count as well as the journal, since an entry left behind for a dead component
    // would not necessarily show up as a call.
    EXPECT_EQ(engine.ComponentCount(), 0u);

    // Built outside, then moved in: its lifecycle starts when it joins.
    auto built = std::make_shared<Node>(&engine, "built");
    // The inner probe is added first on purpose: the order expected below follows the tree, parent
    // before child, not the order of creation.
    built->AddChild("inner")->AddComponent<Probe>(&j, "inner");
    built->AddComponent<Probe>(&j, "built");
    Frames(1);
    EXPECT_TRUE(j.empty());
    engine.Root().AdoptChild(built);
    Frames(1);
    // Awake and OnEnable run as a pair for each node. Start is then followed directly by that
    // component's own Update before the next component starts, while LateUpdate waits until both
    // Updates are done.
    EXPECT_EQ(
        j, (std::vector<std::string>{"built:Awake", "built:OnEnable", "inner:Awake",
                                     "inner:OnEnable", "built:Start", "built:Update", "inner:Start",
                                     "inner:Update", "built:LateUpdate", "inner:LateUpdate"}));
    EXPECT_EQ(engine.ComponentCount(), 2u);
}

TEST_F(EngineTest, ASceneNodeDoesNotMoveOutOfTheScene) {
    LogLines log;
    auto n = engine.CreateNode("n");
    n->AddComponent<Probe>(&j, "n");
    j.clear();
    {
        auto outside = std::make_shared<Node>(&engine, "outside");
        // The move is refused with a log line and n stays under the root. Had it gone through, n
        // would have left the scene and its frame would be missing from the journal.
        n->SetParent(outside.get());
        EXPECT_EQ(n->Parent(), &engine.Root());
    }
    Frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"n:Start", "n:Update", "n:LateUpdate"}));
    EXPECT_EQ(log.Count("outside the scene"), 1);
}

class Fader : public Component {
public:
    float alpha = 1;
};

TEST_F(EngineTest, ATweenDiesWithTheComponentThatOwnsIt) {
    for (bool wholeNode : {false, true}) {
        auto n = engine.CreateNode("fade");
        auto& f = n->AddComponent<Fader>();
        int ends = 0;
        // The component passed first is the tween's owner. The setter keeps a reference to it, so
        // the tween must be gone once the component is freed.
        engine.GetTweens()
            .Float(f, 1, 0, 1.0, Ease::Linear, [&f](float v) { f.alpha = v; })
            .OnComplete([&] { ++ends; });
        Seconds(0.5);
        // Linear from 1 to 0 over one second gives 0.5 at the half. The tolerance of 0.02 is a
        // little over two frames.
        EXPECT_NEAR(f.alpha, 0.5, 0.02);
        if (wholeNode)
            engine.Destroy(n.get());
        else
            engine.Destroy(&f);
        Seconds(1);  // the setter would write into the freed component
        EXPECT_EQ(ends, 0) << wholeNode;
        // The tween must be removed altogether, not just kept from completing.
        EXPECT_EQ(engine.GetTweens().Count(), 0u) << wholeNode;
        // Needed when only the component was destroyed, because its node is still in the scene.
        engine.Destroy(n.get());
        Frames(1);
    }
}

class Pinger : public Cloneable<Pinger> {
public:
    Event<> onPing;
};

// Deliberately not Cloneable, so that Instantiate meets a component it cannot copy.
class Opaque : public Component {};

TEST(EngineEvent, ACopyStartsWithoutListeners) {
    Event<int> original;
    int calls = 0;
    original.Add([&](int) { ++calls; });
    Event<int> copy(original);
    copy.Invoke(1);
    Event<int> assigned;
    assigned.Add([&](int) { calls += 10; });
    // Assignment neither brings in the source's listener nor drops the target's. Invoking adds 10
    // for the kept one, where a copied listener would have made it 11.
    assigned = original;
    assigned.Invoke(1);
    EXPECT_EQ(calls, 10) << "a copy has none; an assigned one keeps its own";
    original.Invoke(1);
    EXPECT_EQ(calls, 11);
}

TEST_F(EngineTest, ACloneFiresOnlyItsOwnListeners) {
    auto templ = engine.CreateNode("row");
    int originalPings = 0, copyPings = 0;
    templ->AddComponent<Pinger>().onPing.Add([&] { ++originalPings; });
    auto copy = engine.Instantiate(*templ, nullptr);
    auto* p = copy->GetComponent<Pinger>();
    ASSERT_NE(p, nullptr);
    // A copied listener would count here on originalPings, since it captured that variable of the
    // test.
    p->onPing.Invoke();
    EXPECT_EQ(originalPings, 0);
    p->onPing.Add([&] { ++copyPings; });
    p->onPing.Invoke();
    EXPECT_EQ(copyPings, 1);
}

// Cannot be cloned: an error in the log, and in a debug build an assertion.
TEST_F(EngineTest, InstantiatingAComponentThatCannotBeClonedIsAnError) {
    auto templ = engine.CreateNode("row");
    // Placed on a child so that the message has to give the path row/cell, and so that the copy of
    // the root can still be made.
    templ->AddChild("cell")->AddComponent<Opaque>();
#ifdef NDEBUG
    LogLines log;
    auto copy = engine.Instantiate(*templ, nullptr);
    EXPECT_NE(copy->Find("cell"), nullptr) << "the rest of the copy is made";
    EXPECT_EQ(log.Count("Opaque on row/cell cannot be cloned"), 1);
#else
    // The assertion ends the process, so gtest runs the statement in a child process and matches
    // the text against its error output.
    EXPECT_DEATH(engine.Instantiate(*templ, nullptr), "Opaque on row/cell cannot be cloned");
#endif
}

TEST_F(EngineTest, AChildRoutineThatThrowsEndsItsParentAndIsLoggedOnce) {
    struct Case {
        const char* name;
        bool waitFirst;  // the child fails on a later frame, not at once
        bool nested;     // the child runs inside another child
    };
    for (const Case c : {Case{"at once", false, false}, Case{"later", true, false},
                         Case{"nested later", true, true}}) {
        // Fresh for each case, so the counts below cover one failure only.
        LogLines log;
        auto n = engine.CreateNode("r");
        auto& o = n->AddComponent<Owner>();
        std::vector<std::string> steps;
        auto failing = [&]() -> Routine {
            // The co_await makes this a coroutine even when the branch is not taken. The exception
            // is therefore caught by the routine and passed to the awaiting one, not thrown from
            // the call itself.
            if (c.waitFirst) co_await NextFrame();
            throw std::runtime_error("boom");
        };
        auto middle = [&]() -> Routine {
            co_await failing();
            steps.push_back("middle resumed");
        };
        auto parent = [&]() -> Routine {
            if (c.nested)
                co_await middle();
            else
                co_await failing();
            steps.push_back("parent resumed");
            co_await Wait(1);
            steps.push_back("parent finished");
        };
        auto handle = o.StartCoroutine(parent(), "sync");
        // Long enough for a parent that wrongly went on to pass its one-second wait as well, so
        // steps would show it.
        Seconds(2);
        EXPECT_TRUE(steps.empty()) << c.name;
        EXPECT_FALSE(handle.Running()) << c.name;
        EXPECT_EQ(engine.GetScheduler().RunningRoutines(), 0u) << c.name;
        EXPECT_EQ(log.Count("boom"), 1) << c.name;
        // Together with the count above, this means a single line for the whole chain, under the
        // name of the outermost routine and not one for each nested level.
        EXPECT_EQ(log.Count("Routine sync failed: boom"), 1) << c.name;
        engine.Destroy(n.get());
        Frames(1);
    }
}

TEST_F(EngineTest, AParentMayCatchItsChildsFailure) {
    LogLines log;
    auto n = engine.CreateNode("r");
    auto& o = n->AddComponent<Owner>();
    std::string caught;
    auto failing = []() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    auto parent = [&]() -> Routine {
        try {
            // The child fails on a later frame, yet the exception surfaces at this co_await, so an
            // ordinary try block catches it.
            co_await failing();
        } catch (const std::exception& e) {
            caught = e.what();
        }
        co_await NextFrame();
        caught += " then on";
    };
    o.StartCoroutine(parent(), "sync");
    // The failure arrives on frame 1 and the parent goes on at frame 2; the third frame is spare.
    // A failure that was caught must not be logged.
    Frames(3);
    EXPECT_EQ(caught, "boom then on");
    EXPECT_EQ(log.Count("failed"), 0);
}

}  // namespace
}  // namespace nolvi
