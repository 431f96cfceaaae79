/*
 * Keeps a small pool of row nodes matched to the part of the data that the viewport shows.
 * Scrolling, LateUpdate and count changes all lead to UpdateRows, which sizes the content, finds
 * the first visible index, hands free nodes to missing indices and then calls bind. Positions come
 * from one stride, the row size plus spacing, measured from the content's start. ScrollToIndex
 * only moves the content, and the rows follow through UpdateRows.
 */
#include "platform/ui/RecyclingList.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi {

ScrollRect* RecyclingList::Scroll() const {
    auto c = scroll_.lock();
    return c && !c->IsDestroyed() ? dynamic_cast<ScrollRect*>(c.get()) : nullptr;
}

void RecyclingList::Awake() {
    auto* s = GetNode().GetComponent<ScrollRect>();
    if (!s) s = &GetNode().AddComponent<ScrollRect>();
    scroll_ = s->weak_from_this();
}

void RecyclingList::OnEnable() {
    ScrollRect* s = Scroll();
    // A token of 0 means not subscribed, so a second call cannot add the handlers twice.
    if (!s || listener_) return;
    std::weak_ptr<Component> self = weak_from_this();
    listener_ = s->onValueChanged.Add([self](Vec2) {
        if (auto c = self.lock(); c && !c->IsDestroyed())
            static_cast<RecyclingList*>(c.get())->UpdateRows(false);
    });
    // A running glide would keep writing the content's position against the finger.
    beginDrag_ = s->onBeginDrag.Add([self](const PointerEvent&) {
        if (auto c = self.lock()) static_cast<RecyclingList*>(c.get())->scrollTween_.Kill();
    });
}

void RecyclingList::OnDisable() {
    if (ScrollRect* s = Scroll()) {
        s->onValueChanged.Remove(listener_);
        s->onBeginDrag.Remove(beginDrag_);
    }
    listener_ = beginDrag_ = 0;
}

float RecyclingList::ViewLength() const {
    ScrollRect* s = Scroll();
    if (!s) return 0;
    const Rect v = s->ViewRect();
    return vertical ? v.h : v.w;
}

float RecyclingList::ScrollOffset() const {
    ScrollRect* s = Scroll();
    Node* content = s ? s->Content() : nullptr;
    if (!content) return 0;
    const Rect v = s->ViewRect(), c = content->WorldRect();
    // A viewport starting at 100 over content starting at -140 gives 240. The value is negative
    // when the content is pulled past its start.
    return vertical ? v.y - c.y : v.x - c.x;
}

float RecyclingList::ContentLength() const {
    // The last row has no gap after it: 10 rows of 100 with spacing 10 give 1090.
    return count_ > 0 ? static_cast<float>(count_) * Stride() - spacing : 0;
}

void RecyclingList::SizeContent() const {
    ScrollRect* s = Scroll();
    Node* c = s ? s->Content() : nullptr;
    if (!c) return;
    // The content hangs from the start edge of its parent and grows towards the end.
    if (vertical) {
        // With both anchors equal, sizeDelta is the full length. The other axis is left as the
        // scene set it.
        c->anchorMin.y = c->anchorMax.y = 0;
        c->pivot.y = 0;
        c->sizeDelta.y = ContentLength();
    } else {
        c->anchorMin.x = c->anchorMax.x = 0;
        c->pivot.x = 0;
        c->sizeDelta.x = ContentLength();
    }
}

void RecyclingList::Place(Node& row, int index) const {
    const float at = static_cast<float>(index) * Stride();
    if (vertical) {
        row.anchorMin.y = row.anchorMax.y = 0;
        row.pivot.y = 0;
        row.anchoredPosition.y = at;
        row.sizeDelta.y = rowSize;
    } else {
        row.anchorMin.x = row.anchorMax.x = 0;
        row.pivot.x = 0;
        row.anchoredPosition.x = at;
        row.sizeDelta.x = rowSize;
    }
}

void RecyclingList::UpdateRows(bool rebindAll) {
    if (updating_) {  // a bind callback changed the list: run again once it returns
        again_ = true;
        rebindAgain_ = rebindAgain_ || rebindAll;
        return;
    }
    ScrollRect* s = Scroll();
    Node* content = s ? s->Content() : nullptr;
    const float stride = Stride();
    if (!content || stride <= 0) return;
    s->vertical = vertical;
    s->horizontal = !vertical;
    SizeContent();
    // Rows whose nodes are gone leave before the pool is counted, so the loop below replaces them.
    std::erase_if(rows_, [](const Row& r) { return !Alive(r.node); });

    // The extra row covers a viewport that cuts a row at both ends: a view of 450 and a stride of
    // 110 give 5 + 1 = 6.
    const int want =
        count_ == 0 ? 0 : std::min(count_, static_cast<int>(std::ceil(ViewLength() / stride)) + 1);
    // The upper limit keeps the window full at the end of the data: at offset 240 the first index
    // is 2, but with 7 items and 6 rows it is held at 1.
    const int first = std::clamp(static_cast<int>(std::floor(ScrollOffset() / stride)), 0,
                                 std::max(0, count_ - want));

    auto templ = rowTemplate.lock();
    while (static_cast<int>(rows_.size()) < want) {
        NodePtr n = templ ? GetEngine().Instantiate(*templ, content)
                          : GetEngine().CreateNode("Row", content);
        rows_.push_back({n->Weak(), -1});
    }

    // Rows already showing an index in range keep it; the others take the missing indices.
    std::vector<bool> covered(static_cast<std::size_t>(want), false);
    // These pointers stay valid because rows_ no longer grows in this pass. A row that repeats an
    // index already covered counts as free too.
    std::vector<Row*> free;
    for (Row& r : rows_) {
        const int slot = r.index - first;
        if (r.index >= 0 && slot >= 0 && slot < want && !covered[slot])
            covered[slot] = true;
        else
            free.push_back(&r);
    }
    std::vector<std::pair<int, Row*>> toBind;
    std::size_t next = 0;
    for (int slot = 0; slot < want; ++slot) {
        if (covered[slot]) continue;
        // A free row is there for each gap, since rows_ holds at least want rows and each covered
        // slot uses just one.
        Row* r = free[next++];
        r->index = first + slot;
        toBind.emplace_back(r->index, r);
    }
    for (; next < free.size(); ++next) {
        // Surplus rows are hidden but stay in the pool; index -1 marks them as showing nothing.
        free[next]->index = -1;
        if (auto n = free[next]->node.lock()) n->SetActive(false);
    }
    if (rebindAll) {
        toBind.clear();
        for (Row& r : rows_)
            if (r.index >= 0) toBind.emplace_back(r.index, &r);
    }
    for (Row& r : rows_)
        if (auto n = r.node.lock(); n && r.index >= 0) {
            Place(*n, r.index);
            n->SetActive(true);
        }
    // Callbacks run in ascending data order, whichever nodes were reused.
    std::sort(toBind.begin(), toBind.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Bind from a copy of the work: callbacks may add rows or change the count.
    std::vector<std::pair<int, NodeRef>> work;
    for (auto& [index, r] : toBind) work.emplace_back(index, r->node);
    updating_ = true;
    for (auto& [index, ref] : work)
        if (auto n = ref.lock(); n && bind && !n->IsDestroyed()) bind(*n, index);
    updating_ = false;
    if (again_) {
        const bool all = rebindAgain_;
        // The flags are cleared before the new pass, so that its own callbacks can ask for another
        // one.
        again_ = rebindAgain_ = false;
        UpdateRows(all);
    }
}

void RecyclingList::SetCount(int count) {
    count_ = std::max(0, count);
    // Shown rows are bound again even when the count is unchanged, because the data behind an
    // index may differ.
    UpdateRows(true);
}

void RecyclingList::Refresh() {
    UpdateRows(true);
}

void RecyclingList::ScrollToIndex(int index, float align, double duration) {
    ScrollRect* s = Scroll();
    Node* content = s ? s->Content() : nullptr;
    if (!content || count_ == 0) return;
    // The offset and the limits below depend on the content's anchors and length, which may not
    // yet match the current count.
    SizeContent();
    index = std::clamp(index, 0, count_ - 1);
    const float view = ViewLength();
    // With rows of 100, spacing 10 and a view of 450, index 5 at align 0.5 gives 550 - 0.5 * 350 =
    // 375. Content shorter than the view stays at 0.
    const float wanted = std::clamp(static_cast<float>(index) * Stride() - align * (view - rowSize),
                                    0.f, std::max(0.f, ContentLength() - view));
    Vec2 target = content->anchoredPosition;
    (vertical ? target.y : target.x) += ScrollOffset() - wanted;
    s->StopMovement();
    scrollTween_.Kill();
    if (duration > 0) {
        scrollTween_ = GetEngine().GetTweens().AnchorPos(*content, target, duration);
        return;
    }
    content->anchoredPosition = target;
    // After a jump the rows are matched at once; during a glide LateUpdate does it.
    UpdateRows(false);
}

int RecyclingList::IndexAt(float viewportFraction) const {
    if (count_ == 0 || Stride() <= 0) return -1;
    const float at = ScrollOffset() + viewportFraction * ViewLength();
    // The gap after a row counts as that row. Offset 240 plus half of 450 is 465, and 465 / 110
    // floors to 4; points beyond the content give the first or last index.
    return std::clamp(static_cast<int>(std::floor(at / Stride())), 0, count_ - 1);
}

Node* RecyclingList::RowFor(int index) const {
    // Pooled rows carry -1, so a negative index must not reach the search.
    if (index < 0) return nullptr;
    for (const Row& r : rows_)
        if (r.index == index)
            if (auto n = r.node.lock(); n && !n->IsDestroyed()) return n.get();
    return nullptr;
}

std::shared_ptr<Component> RecyclingList::Clone() const {
    auto l = std::make_shared<RecyclingList>(*this);
    l->bind = nullptr;
    l->scroll_.reset();  // found again on the copy's node when it wakes
    // A token left over from the original would make OnEnable return early, and the copy would not
    // follow its own view.
    l->listener_ = l->beginDrag_ = 0;
    l->scrollTween_ = {};
    // The original may be copied from inside a bind callback; with updating_ still set, the copy
    // would put off its updates for good.
    l->updating_ = l->again_ = l->rebindAgain_ = false;
    return l;
}

void RecyclingList::RemapReferences(const CloneMap& map) {
    RemapNode(rowTemplate, map);
    // The copied rows are the copy's own; a row outside the copied subtree stays the original's.
    std::erase_if(rows_, [&](Row& r) {
        // Mapping to the same node means the row was not copied, so it is dropped, as are expired
        // ones. Kept rows retain their index, so a newly assigned bind reaches them only after
        // SetCount or Refresh, or when they take another index.
        auto before = r.node.lock();
        RemapNode(r.node, map);
        return !before || r.node.lock() == before;
    });
}

}  // namespace nolvi
