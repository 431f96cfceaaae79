#pragma once

#include <memory>
#include <string>

#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

class Component;
class Engine;
class Node;

struct PointerEvent {
    Vec2 position;
    Vec2 pressPosition;
    Vec2 delta;  // since the previous move
};

// Implemented by components that react to the pointer. The handler of an event is found on the
// hit node or the nearest ancestor that takes that kind of event.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool TakesClicks() const { return false; }
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual bool TakesDrags() const { return false; }
    // Asked when a drag starts, with its first movement; false passes the drag to an ancestor
    // (a horizontal pager inside a vertical list lets vertical drags through).
    virtual bool AcceptsDrag(Vec2 /*delta*/) const { return true; }
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
};

// Receives text typed into the focused input.
class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    virtual void ReceiveText(const std::string& text) = 0;  // replaces the whole text
    virtual void Submit() = 0;                              // end of editing
};

// One pointer (touch or mouse). Call on the main thread; the platform posts its events.
class Input {
public:
    explicit Input(Engine& engine) : engine_(engine) {}

    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);
    bool Pressed() const { return pressed_; }

    // The primary pointer as seen by this frame's updates: pressed since the last frame, held
    // now, released since the last frame, and where it last was. A press and a release within
    // one frame show both as went-down and released, and not as held.
    bool PointerWentDown() const { return wentDown_; }
    bool PointerHeld() const { return pressed_; }
    bool PointerReleased() const { return released_; }
    Vec2 PointerPosition() const { return lastPos_; }
    // The frame loop calls this after the frame's last update.
    void EndFrame() {
        wentDown_ = false;
        released_ = false;
    }

    // The front-most node that takes touches at the position, or nullptr.
    Node* HitTest(Vec2 position) const;
    // The component a press on the hit node goes to: the first live handler that takes clicks
    // (or drags) on it or its nearest ancestor; nullptr when none.
    static Component* FindHandler(const Node* hit, bool drags);

    // Text entry: the focused receiver gets the texts of the platform's text field.
    void Focus(Component* receiver);
    Component* Focused() const;
    void TypeText(const std::string& text);
    void Submit();

    // Movement past this distance turns a press into a drag.
    float dragThreshold = 12;

private:
    void HitTestNode(const Node& node, Vec2 p, Node*& best) const;
    Engine& engine_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool movedPastThreshold_ = false;
    bool wentDown_ = false;
    bool released_ = false;
    Vec2 pressPos_, lastPos_;
    std::weak_ptr<Component> clickTarget_, dragTarget_, focused_;
    std::weak_ptr<Node> pressNode_;
};

}  // namespace nolvi
