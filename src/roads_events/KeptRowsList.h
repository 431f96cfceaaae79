#pragma once

#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Node.h"

namespace nolvi {

class ScrollRect;

// A vertical list whose row nodes are made when their row first comes into view and are kept,
// each for its own data index, until Clear. Unlike RecyclingList a row node never shows another
// index, so a late reply that writes into a row writes into the row that asked. Rows may differ
// in height; rows are laid out again each frame after the scroll moved. Built on the ScrollRect of
// its node (added when missing), whose content it sizes; rows hang from the content's top,
// stretched over its width.
class KeptRowsList : public Component {
public:
    float spacing = 0;
    // Makes the row node of a data index under the content; the list places it.
    std::function<NodePtr(Node& content, int index)> make;
    // The height of a row; rows are 100 high without it.
    std::function<float(int index)> heightOf;

    int Count() const { return count_; }
    // Grows or shrinks the data count; rows past a smaller count are dropped.
    void SetCount(int count);
    // Drops every row node and the count.
    void Clear();
    // Places the rows again (a row's height changed).
    void Relayout() { UpdateRows(); }
    // The row node of index, or nullptr while that row was never in view.
    Node* RowFor(int index) const;
    std::size_t RowNodeCount() const;
    // 1 at the top, 0 at the bottom; 1 while every row fits.
    float NormalizedPosition() const;
    ScrollRect* Scroll() const;

    KeptRowsList() { wantsLateUpdate_ = true; }
    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void Awake() override;
    void LateUpdate() override { UpdateRows(); }

private:
    float HeightOf(int index) const;
    void UpdateRows();
    void Drop(std::size_t from);

    int count_ = 0;
    std::vector<NodeRef> rows_;  // by data index; empty until made
    std::weak_ptr<Component> scroll_;
    bool updating_ = false, again_ = false;
};

}  // namespace nolvi
