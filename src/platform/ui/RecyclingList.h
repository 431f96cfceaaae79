#pragma once

#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/Tween.h"
#include "platform/ui/Input.h"

namespace nolvi {

class ScrollRect;

// A long list over a data count with rows of one fixed size, showing only as many row nodes as
// the viewport can hold plus one; rows scrolled out are bound again to the rows coming in. Built
// on the ScrollRect of its node (added when missing): the list sizes that view's content and
// places the rows in it itself (no layout group on the content). Vertical lists run from the
// top, horizontal ones from the left.
//
// bind(row, index) fills a row node for a data index; it runs when a row takes a new index, and
// for every shown row on SetCount and Refresh.
class RecyclingList : public Component {
public:
    NodeRef rowTemplate;  // copied for each row node; usually kept inactive
    float rowSize = 100;  // height (vertical) or width (horizontal) of one row
    float spacing = 0;
    bool vertical = true;
    std::function<void(Node& row, int index)> bind;

    int Count() const { return count_; }
    void SetCount(int count);
    // Binds every shown row again (the data changed in place).
    void Refresh();
    // Scrolls so that row index sits at align within the viewport (0 start, 0.5 middle, 1 end),
    // kept inside the content; over duration seconds when above zero.
    void ScrollToIndex(int index, float align = 0, double duration = 0);
    // The data index under a point of the viewport (0 start, 0.5 middle, 1 end); -1 when empty.
    int IndexAt(float viewportFraction) const;
    // The row node that shows index, or nullptr when that row is not shown.
    Node* RowFor(int index) const;
    // Row nodes made so far (shown or pooled).
    std::size_t RowNodeCount() const { return rows_.size(); }
    ScrollRect* Scroll() const;

    std::shared_ptr<Component> Clone() const override;  // the bind callback is not copied
    void RemapReferences(const CloneMap& map) override;

    RecyclingList() { wantsLateUpdate_ = true; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { UpdateRows(false); }

private:
    struct Row {
        NodeRef node;
        int index = -1;
    };
    float Stride() const { return rowSize + spacing; }
    float ViewLength() const;
    float ScrollOffset() const;  // how far the content's start is before the viewport's start
    float ContentLength() const;
    void SizeContent() const;
    void Place(Node& row, int index) const;
    void UpdateRows(bool rebindAll);

    int count_ = 0;
    std::vector<Row> rows_;
    std::weak_ptr<Component> scroll_;
    Event<Vec2>::Token listener_ = 0;
    Event<const PointerEvent&>::Token beginDrag_ = 0;
    TweenHandle scrollTween_;
    bool updating_ = false, again_ = false, rebindAgain_ = false;
};

}  // namespace nolvi
