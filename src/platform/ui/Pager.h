#pragma once

#include <cmath>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/Tween.h"
#include "platform/ui/Input.h"

namespace nolvi {

// Horizontal pages: the active children of the content node, laid out by the scene or a layout
// group. A drag moves the content (no further than the first and last pages); on release it
// snaps, with a tween, to the page whose centre is nearest the viewport's centre, or to the next
// page in the drag's direction when the drag went further than swipeThreshold but not past half
// a page. currentPage and onPageChanged change as soon as the target page is known.
class Pager : public Component, public PointerHandler {
public:
    NodeRef content;
    NodeRef viewport;  // the own node when not set
    double snapDuration = 0.25;
    Ease snapEase = Ease::OutCubic;
    float swipeThreshold = 80;  // canvas units
    Event<int> onPageChanged;

    int CurrentPage() const { return currentPage_; }
    int PageCount() const;
    // Moves to page (clamped to the pages there are); onPageChanged runs when it differs.
    void GoToPage(int page, bool animate = true);
    // The page whose centre is nearest the viewport's centre now; -1 without pages.
    int NearestPage() const;

    bool TakesDrags() const override { return true; }
    bool AcceptsDrag(Vec2 d) const override { return std::abs(d.x) > std::abs(d.y); }
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;

    std::shared_ptr<Component> Clone() const override;  // listeners are not copied
    void RemapReferences(const CloneMap& map) override;

protected:
    void Start() override { GoToPage(currentPage_, false); }
    void OnDisable() override;

private:
    Node* Content() const;
    Node* Page(int index) const;
    Rect ViewRect() const;
    // The content's x that centres page index in the viewport.
    float ContentXFor(int index) const;
    void RebuildContentLayout() const;

    int currentPage_ = 0;
    bool dragging_ = false;
    float pointerStartX_ = 0, contentStartX_ = 0;
    TweenHandle tween_;
};

}  // namespace nolvi
