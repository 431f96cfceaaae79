/*
 * Stacks rows of differing heights in a scroll view, making a row's node when it first comes into
 * view and keeping it until the count shrinks below it or the list is cleared. UpdateRows measures
 * all the rows, sizes the content, then calls make for the visible slots still empty. The nodes
 * are held weakly in rows_, one slot per row index.
 */
#include "roads_events/KeptRowsList.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi {

ScrollRect* KeptRowsList::Scroll() const {
    auto c = scroll_.lock();
    return c && !c->IsDestroyed() ? dynamic_cast<ScrollRect*>(c.get()) : nullptr;
}

void KeptRowsList::Awake() {
    auto* s = GetNode().GetComponent<ScrollRect>();
    if (!s) s = &GetNode().AddComponent<ScrollRect>();
    scroll_ = s->weak_from_this();
}

// Rows are 100 high without a callback, and a negative height counts as 0.
float KeptRowsList::HeightOf(int index) const {
    return heightOf ? std::max(0.f, heightOf(index)) : 100.f;
}

// Rows below the new count keep their nodes and contents, so new data for them needs a Clear
// first.
void KeptRowsList::SetCount(int count) {
    count_ = std::max(0, count);
    Drop(static_cast<std::size_t>(count_));  // the rows past a smaller count
    rows_.resize(static_cast<std::size_t>(count_));
    UpdateRows();
}

void KeptRowsList::Clear() {
    Drop(0);
    count_ = 0;
    UpdateRows();
}

void KeptRowsList::Drop(std::size_t from) {
    for (std::size_t i = from; i < rows_.size(); ++i)
        if (auto n = rows_[i].lock(); n && !n->IsDestroyed()) {
            n->SetActive(false);
            GetEngine().Destroy(n.get());
        }
    rows_.resize(std::min(from, rows_.size()));
}

Node* KeptRowsList::RowFor(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
    auto n = rows_[static_cast<std::size_t>(index)].lock();
    return n && !n->IsDestroyed() ? n.get() : nullptr;
}

std::size_t KeptRowsList::RowNodeCount() const {
    return static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const NodeRef& r) { return Alive(r); }));
}

// 1 is the top and 0 the bottom: content of 1000 in a view of 400, scrolled by 150, gives 1 - 150
// / 600 = 0.75.
float KeptRowsList::NormalizedPosition() const {
    ScrollRect* s = Scroll();
    if (!s || !s->Content()) return 1;
    const Rect v = s->ViewRect(), c = s->ContentBounds();
    if (c.h <= v.h) return 1;
    return std::clamp(1 - (v.y - c.y) / (c.h - v.h), 0.f, 1.f);
}

void KeptRowsList::UpdateRows() {
    if (updating_) {  // a make callback changed the list: run again once it returns
        again_ = true;
        return;
    }
    ScrollRect* s = Scroll();
    Node* content = s ? s->Content() : nullptr;
    if (!content) return;
    // Heights of 280, 500 and 280 with a spacing of 20 give tops 0, 300 and 820, and a content
    // height of 1100.
    std::vector<float> tops(static_cast<std::size_t>(count_));
    float at = 0;
    for (int i = 0; i < count_; ++i) {
        tops[static_cast<std::size_t>(i)] = at;
        at += HeightOf(i) + (i + 1 < count_ ? spacing : 0);
    }
    content->anchorMin = {0, 0};
    content->anchorMax = {1, 0};
    content->pivot = {0.5f, 0};
    content->sizeDelta = {0, at};

    const Rect view = s->ViewRect();
    // How far the view's top lies down the content. At 350 with a view of 400, only the row from
    // 300 to 800 is in view.
    const float offset = view.y - content->WorldRect().y;
    const bool shown = GetNode().ActiveInHierarchy();
    updating_ = true;
    // A make callback may change the count: the rows of this pass are those measured.
    for (std::size_t slot = 0; slot < tops.size() && slot < rows_.size(); ++slot) {
        const int i = static_cast<int>(slot);
        const float top = tops[slot], h = HeightOf(i);
        auto node = rows_[slot].lock();
        // A row is made when any part of it comes into view; the ones outside wait.
        if (!node && shown && make && view.h > 0 && top < offset + view.h && top + h > offset) {
            node = make(*content, i);
            // The size is tested again because make may have shortened the list.
            if (node && slot < rows_.size()) rows_[slot] = node->Weak();
        }
        if (!node) continue;
        node->anchorMin = {0, 0};
        node->anchorMax = {1, 0};
        node->pivot = {0.5f, 0};
        node->anchoredPosition = {0, top};
        node->sizeDelta = {0, h};
    }
    updating_ = false;
    if (again_) {
        again_ = false;
        UpdateRows();
    }
}

}  // namespace nolvi
