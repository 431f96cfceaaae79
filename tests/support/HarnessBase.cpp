/*
 * Drives a running engine from a test: time passes in fixed kFrame steps, and touches go in
 * through the engine's Input. Advance and RunUntil both move time through StepFrames, while the
 * presses and Drag first ask CheckTap whether a touch at the node's centre would reach it. An
 * engine must be set before a call gets to RunningEngine, which asserts it.
 */
#include "support/HarnessBase.h"

#include <gtest/gtest.h>

#include <cassert>
#include <cmath>

#include "platform/ui/Input.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace nolvi::testing {

namespace {
bool IsSelfOrInside(const Node* hit, const Node* node) {
    for (const Node* n = hit; n; n = n->Parent())
        if (n == node) return true;
    return false;
}
}  // namespace

Engine& HarnessBase::RunningEngine() const {
    assert(engine_ && "the harness has no engine");
    return *engine_;
}

// The clock moves before the pump and the tick, so both run at the new time. A count of zero or
// less runs no frame.
void HarnessBase::StepFrames(int n) {
    Engine& engine = RunningEngine();
    for (int i = 0; i < n; ++i) {
        platform_.clock().AdvanceSeconds(kFrame);
        platform_.Pump();
        engine.Tick(kFrame);
    }
}

// Rounds up to whole frames: 2.4 frames' worth rounds to 2, falls short and becomes 3. The 1e-9
// slack keeps floating-point error from adding a frame to an exact multiple.
void HarnessBase::Advance(double seconds) {
    if (!(seconds > 0)) return;
    auto frames = static_cast<long long>(std::llround(seconds / kFrame));
    if (static_cast<double>(frames) * kFrame < seconds - 1e-9) ++frames;
    StepFrames(static_cast<int>(frames));
}

// Tests the predicate before the first frame and after each one, so a condition that already holds
// costs no time.
bool HarnessBase::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
    if (pred()) return true;
    const double end = platform_.clock().ElapsedSeconds() + maxSeconds;
    while (platform_.clock().ElapsedSeconds() < end - 1e-9) {
        StepFrames(1);
        if (pred()) return true;
    }
    return false;
}

Node* HarnessBase::Find(const std::string& path) const {
    return RunningEngine().Root().Find(path);
}

// Returns an empty string when the tap would land, else the reason it would not. The point is
// written to at only once the node is known to be shown.
std::string HarnessBase::CheckTap(Node* node, const std::string& what, Vec2& at) const {
    if (!node || node->IsDestroyed()) return what + ": no such node";
    if (!node->ActiveInHierarchy()) return what + ": the node is not shown";
    at = node->WorldRect().Center();
    Node* hit = RunningEngine().GetInput().HitTest(at);
    if (!hit) return what + ": nothing takes touches at its centre";
    // A hit on a descendant counts too, such as a label inside a button.
    if (!IsSelfOrInside(hit, node))
        return what + ": a touch at its centre lands on " + hit->Path() + " instead";
    // The control the input system gives the tap to, found as it finds it.
    if (auto* s = dynamic_cast<const Selectable*>(Input::FindHandler(hit, false));
        s && !s->IsInteractable())
        return what + ": the control is not interactable";
    return {};
}

// Down and up come at the same point with no frame between them; a blocked tap returns false
// without failing the test.
bool HarnessBase::TryPress(Node* node) {
    Vec2 at;
    if (!CheckTap(node, node ? node->Path() : "Press", at).empty()) return false;
    Input& input = RunningEngine().GetInput();
    input.PointerDown(at);
    input.PointerUp(at);
    return true;
}

bool HarnessBase::TryPress(const std::string& path) {
    return TryPress(Find(path));
}

void HarnessBase::Press(Node* node) {
    Vec2 at;
    const std::string why = CheckTap(node, node ? node->Path() : "Press(nullptr)", at);
    if (!why.empty()) {
        // A popup in the way says why it came up.
        std::string texts;
        if (Node* popup = Find("MobileAPP/CustomPopup"); popup && popup->ActiveInHierarchy())
            for (auto* t : popup->GetComponentsInChildren<Text>(false))
                if (!t->text.empty()) texts += " \"" + t->text + "\"";
        ADD_FAILURE() << "Press " << why << (texts.empty() ? "" : "; the popup says" + texts);
        return;
    }
    TryPress(node);
}

void HarnessBase::Press(const std::string& path) {
    Node* node = Find(path);
    if (!node) {
        ADD_FAILURE() << "Press " << path << ": no such node";
        return;
    }
    Press(node);
}

void HarnessBase::Drag(const std::string& path, Vec2 delta, int steps) {
    Vec2 at;
    const std::string why = CheckTap(Find(path), path, at);
    if (!why.empty()) {
        ADD_FAILURE() << "Drag " << why;
        return;
    }
    if (steps < 1) steps = 1;
    Input& input = RunningEngine().GetInput();
    input.PointerDown(at);
    // The last move ends on the release point: 4 steps over a delta of 100 move by 25, 50, 75 and
    // 100.
    for (int i = 1; i <= steps; ++i)
        input.PointerMove(at + delta * (static_cast<float>(i) / static_cast<float>(steps)));
    input.PointerUp(at + delta);
}

std::string HarnessBase::TextOf(const std::string& path) const {
    Node* node = Find(path);
    if (!node) {
        ADD_FAILURE() << "TextOf " << path << ": no such node";
        return {};
    }
    // The node's own Text wins over those below it.
    const Text* text = node->GetComponent<Text>();
    if (!text) text = node->GetComponentInChildren<Text>(false);
    if (!text) text = node->GetComponentInChildren<Text>(true);
    if (!text) {
        ADD_FAILURE() << "TextOf " << path << ": no Text on or below the node";
        return {};
    }
    return text->text;
}

bool HarnessBase::IsShown(const std::string& path) const {
    Node* node = Find(path);
    return node && !node->IsDestroyed() && node->ActiveInHierarchy();
}

}  // namespace nolvi::testing
