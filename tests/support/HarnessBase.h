#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "support/LogCapture.h"
#include "support/TestPlatform.h"

namespace nolvi::testing {

// What every harness does, whatever engine type it runs: the platform, fixed frames of virtual
// time, taps and reads through the scene, and the captured log.
class HarnessBase {
public:
    static constexpr double kFrame = 1.0 / 120;

    HarnessBase(const HarnessBase&) = delete;
    HarnessBase& operator=(const HarnessBase&) = delete;

    TestPlatform& platform() { return platform_; }

    // Each frame: the clock moves one frame, due platform events are handed over, the engine
    // ticks.
    void StepFrames(int n);
    // round(seconds / kFrame) frames, one more if that falls short of the time given.
    void Advance(double seconds);
    // Steps frames until pred holds (checked before the first frame too) or maxSeconds passed.
    bool RunUntil(const std::function<bool()>& pred, double maxSeconds);

    // A node by name path from the engine's root ("MobileAPP/Page/Button"); nullptr when absent.
    Node* Find(const std::string& path) const;
    // A real tap (pointer down and up) at the centre of the node. Fails the test when the node
    // is missing or not shown, when the touch at that point lands on something that is neither
    // the node nor inside it (covered, or let through by a canvas group), or when the control
    // that would take the tap is not interactable. Nothing is tapped then.
    void Press(const std::string& path);
    void Press(Node* node);
    // Empty when the node can be tapped (where: at), else why not.
    std::string CheckTap(Node* node, const std::string& what, Vec2& at) const;
    // The same without failing: false when the tap could not be made.
    bool TryPress(const std::string& path);
    bool TryPress(Node* node);
    // Press, move by delta in a few steps, release: a drag that starts on the node.
    void Drag(const std::string& path, Vec2 delta, int steps = 5);
    // The text of the node's Text, or of the first Text below it (shown ones first). Fails the
    // test when there is none.
    std::string TextOf(const std::string& path) const;
    // The node exists and is active in the hierarchy.
    bool IsShown(const std::string& path) const;

    const std::vector<LogLine>& logs() const { return log_.lines(); }
    bool Logged(std::string_view substring) const { return log_.Contains(substring); }
    int CountLogged(std::string_view substring) const { return log_.Count(substring); }
    void ClearLogs() { log_.Clear(); }

protected:
    HarnessBase() = default;
    virtual ~HarnessBase() = default;
    void SetEngine(Engine* engine) { engine_ = engine; }

private:
    Engine& RunningEngine() const;

    LogCapture log_;  // first in, last out: captures the whole life of platform and engine
    TestPlatform platform_;
    Engine* engine_ = nullptr;
};

}  // namespace nolvi::testing
