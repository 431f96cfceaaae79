#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi {

// The base of every row of a pooled list: a row binds itself to one item of the list's data.
template <class D>
class PooledScrollRectElement : public Component {
public:
    // The data index the row was last bound to, where the row class records it.
    int lastIndex = 0;

    virtual void Setup(int placement, const std::vector<D>& allData) = 0;
};

// Fills the content panel of a scroll view with one row per data item, each a copy of the row
// template bound through Setup. Rows sit in child order under the content's own layout group.
//
// The list stays "not initialised" (startIndex -1, every scroll movement ignored) until Init or
// ScrollToElement is called on non-empty data; the next scroll step then sets the position once
// and builds the rows. The position it sets notifies the scroll view's listeners only from the
// view's LateUpdate, by which time `init` holds, so that step finds nothing left to do.
template <class D, class E>
class PooledScrollRect : public Component {
public:
    float ElementSize = 100;
    Ref<E> Template;
    Ref<ScrollRect> _scrollRect;  // the scroll view on the list's own node when not set
    std::vector<Ref<E>> _activeElements;
    int nElememtsToDisplay = 1;
    int startIndex = -1;
    bool init = false;

    int _totalNumElements() const { return static_cast<int>(Data().size()); }
    const std::vector<D>& Data() const { return *_scrollListData; }

    void Init(int idx, int nElem) { ScrollToElement(idx, nElem); }
    void ScrollToElement(int idx, int nElem) {
        if (Data().empty()) return;
        Subscribe();
        init = false;
        nElememtsToDisplay = nElem;
        startIndex = idx;
        ScrollMoved({});
    }

    // Back to "not initialised" without rows; the data stays.
    void Reset() {
        startIndex = -1;
        init = false;
        DestroyRows();
        if (ScrollRect* view = View()) {
            if (view->vertical)
                view->SetVerticalNormalizedPosition(1);
            else
                view->SetHorizontalNormalizedPosition(0);
        }
    }

    // Binds every row again to the index it had, then runs the scroll step.
    void RefreshElements() {
        for (const Ref<E>& ref : _activeElements)
            if (E* row = ref.Get()) row->Setup(row->lastIndex, Data());
        ScrollMoved({});
    }

    // The scroll step (the delta is not used).
    void ScrollMoved(Vec2) {
        ScrollRect* view = View();
        if (startIndex == -1 || !view) return;
        const int total = _totalNumElements();
        AdjustContentSize(ElementSize * static_cast<float>(total));
        if (!init) {
            const float at = static_cast<float>(startIndex) / static_cast<float>(total);
            if (view->vertical)
                view->SetVerticalNormalizedPosition(1 - at);
            else
                view->SetHorizontalNormalizedPosition(at);
            init = true;
        }
        if (static_cast<int>(_activeElements.size()) != total) InitializeElements(total, 0);
    }

    // The content panel's length along the scroll axis; the other dimension stays.
    void AdjustContentSize(float size) {
        ScrollRect* view = View();
        Node* content = view ? view->Content() : nullptr;
        if (!content) return;
        if (view->vertical)
            content->sizeDelta.y = size;
        else
            content->sizeDelta.x = size;
    }

    // Rebuilds every row: up to `requiredElementsInList` copies of the template from data index
    // `numElementsCulledAbove` on, appended to the content panel.
    void InitializeElements(int requiredElementsInList, int numElementsCulledAbove) {
        DestroyRows();
        ScrollRect* view = View();
        Node* content = view ? view->Content() : nullptr;
        E* tmpl = Template.Get();
        if (!content || !tmpl) return;
        for (int i = 0;
             i < requiredElementsInList && numElementsCulledAbove + i < _totalNumElements(); ++i) {
            NodePtr copy = GetEngine().Instantiate(tmpl->GetNode(), content);
            copy->SetActive(true);
            E* row = copy->template GetComponent<E>();
            if (!row) continue;
            row->Setup(numElementsCulledAbove + i, Data());
            RowMade(*row);
            _activeElements.push_back(row);
        }
    }

protected:
    // The list owns its data unless a caller installs a list of its own (see SetData).
    void SetData(std::shared_ptr<std::vector<D>> data) {
        _scrollListData = data ? std::move(data) : std::make_shared<std::vector<D>>();
    }
    std::vector<D>& MutableData() { return *_scrollListData; }
    // For lists whose rows need wiring that a copy does not carry (click listeners).
    virtual void RowMade(E&) {}

    void OnEnable() override { Subscribe(); }
    void OnDisable() override { Unsubscribe(); }

private:
    ScrollRect* View() {
        if (!_scrollRect && NodePtrOrNull())
            _scrollRect = GetNode().template GetComponent<ScrollRect>();
        return _scrollRect.Get();
    }
    // Follows the view's movements while enabled; the view may have been set after the list
    // was added, so this is checked again when the list is shown.
    void Subscribe() {
        ScrollRect* view = View();
        if (!IsActiveAndEnabled() || subscribed_.Get() == view) return;
        Unsubscribe();
        if (!view) return;
        subscribed_ = view;
        token_ = view->onValueChanged.Add([this](Vec2 delta) { ScrollMoved(delta); });
    }
    void Unsubscribe() {
        if (ScrollRect* view = subscribed_.Get()) view->onValueChanged.Remove(token_);
        subscribed_.Reset();
    }
    void DestroyRows() {
        for (const Ref<E>& ref : _activeElements)
            if (E* row = ref.Get()) {
                // Off at once, so the content's layout stops counting it before it goes.
                row->GetNode().SetActive(false);
                GetEngine().Destroy(&row->GetNode());
            }
        _activeElements.clear();
    }

    std::shared_ptr<std::vector<D>> _scrollListData = std::make_shared<std::vector<D>>();
    Ref<ScrollRect> subscribed_;
    typename Event<Vec2>::Token token_ = 0;
};

}  // namespace nolvi
