/*
 * Keeps a chosen index into a set of options and, while open, a list of rows above a blocker that
 * covers the canvas. Show builds both anew under the engine's root, and Hide destroys them. A row
 * leads to Pick, which sets the value and hides the list; a tap on the blocker only hides it. The
 * listeners on these nodes hold the dropdown weakly, since the nodes are not its children and may
 * outlast it.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi {

namespace {
// Moves a node under parent, keeping its rectangle on the canvas; it then grows downwards.
void PlaceAt(Node& n, Node& parent, Rect r) {
    n.SetParent(&parent);
    const Rect pr = parent.WorldRect();
    // Canvas coordinates become parent coordinates: x 300 under a parent at x 100 gives 200.
    n.SetTopLeftRect({r.x - pr.x, r.y - pr.y, r.w, r.h});
}

// A listener that runs on the dropdown only while it still exists.
template <class F>
auto OnDropdown(const std::weak_ptr<Component>& self, F fn) {
    // Takes and ignores whatever the event passes, so one listener fits both a button's click and
    // a toggle's change.
    return [self, fn](auto&&...) {
        if (auto c = self.lock(); c && !c->IsDestroyed()) fn(static_cast<Dropdown&>(*c));
    };
}
}  // namespace

void Dropdown::Set(int value, bool notify) {
    if (options.empty()) return;
    // With three options, 7 becomes 2 and -1 becomes 0. The empty case has to return first, as
    // clamp needs an upper bound not below the lower.
    value = std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    const bool changed = value != value_;
    value_ = value;
    // Refreshed even when the index is unchanged, and before the listeners run, so they find the
    // caption up to date.
    RefreshShownValue();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    // The index goes back to 0 without onValueChanged, and the caption becomes empty.
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() const {
    auto n = captionText.lock();
    auto* t = n ? n->GetComponent<Text>() : nullptr;
    if (!t) return;
    const bool known = value_ >= 0 && value_ < static_cast<int>(options.size());
    t->text = known ? options[static_cast<std::size_t>(value_)] : std::string();
}

Node* Dropdown::List() const {
    auto l = list_.lock();
    return l && !l->IsDestroyed() ? l.get() : nullptr;
}

NodePtr Dropdown::BuildList(Rect& where, Node*& item) const {
    Engine& engine = GetEngine();
    if (auto t = listTemplate.lock(); t && !t->IsDestroyed()) {
        // The copy starts under the template's own parent, so that its rectangle is worked out as
        // the template's would be; Show then moves it to the root.
        NodePtr list = engine.Instantiate(*t, t->Parent() ? t->Parent() : &engine.Root());
        where = list->WorldRect();
        item = list->FindDeep("Item");
        if (!item) item = list->Child(0);
        return list;
    }
    const Rect me = GetNode().WorldRect();
    const float h = itemHeight > 0 ? itemHeight : me.h;
    NodePtr list = engine.CreateNode("Dropdown List", &engine.Root());
    list->AddComponent<Image>();
    where = {me.x, me.y + me.h, me.w, h};  // one row; grown to fit the options below
    NodePtr row = list->AddChild("Item");
    row->Stretch();
    row->AddComponent<Image>();
    NodePtr label = row->AddChild("Label");
    label->Stretch();
    label->AddComponent<Text>();
    item = row.get();
    return list;
}

void Dropdown::Show() {
    if (!IsInteractable() || IsExpanded()) return;
    Engine& engine = GetEngine();
    Node& root = engine.Root();
    // Taken once here and copied into the listeners below.
    const std::weak_ptr<Component> self = weak_from_this();

    // Made before the list, so it lies beneath the list but over the rest of the root's children.
    NodePtr blocker = engine.CreateNode("Blocker", &root);
    blocker->Stretch();
    blocker->AddComponent<Image>().color = Color::Clear();
    blocker->AddComponent<Button>().onClick.Add(OnDropdown(self, [](Dropdown& d) { d.Hide(); }));

    Rect where;
    Node* item = nullptr;
    NodePtr list = BuildList(where, item);
    list->SetName("Dropdown List");
    PlaceAt(*list, root, where);  // last child of the root: drawn over everything

    Node* rows = item ? item->Parent() : nullptr;
    if (item && rows) {
        // Measured before any row is added or the parent resized, as the sizes below build on the
        // original layout.
        const Rect itemRect = item->WorldRect(), rowsRect = rows->WorldRect();
        const float h = itemRect.h, top = itemRect.y - rowsRect.y;
        const bool laidOut = rows->GetComponent<LayoutGroup>() != nullptr;
        // The item stays as a hidden pattern; each copy is switched on once it is placed.
        item->SetActive(false);
        for (std::size_t i = 0; i < options.size(); ++i) {
            const int index = static_cast<int>(i);
            NodePtr row = engine.Instantiate(*item, rows);
            row->SetName("Item " + std::to_string(i) + ": " + options[i]);
            if (!laidOut) {
                row->anchorMin.y = row->anchorMax.y = 0;
                row->sizeDelta.y = h;
                // Counted from the parent's top edge, downwards. With top 0, h 40 and pivot 0.5,
                // row 2 gets 0 + 80 + 20 = 100 and so spans 80 to 120.
                row->anchoredPosition.y = top + static_cast<float>(i) * h + row->pivot.y * h;
            }
            row->SetActive(true);
            if (auto* t = row->GetComponentInChildren<Text>(true)) t->text = options[i];
            if (!row->GetComponent<Graphic>()) row->AddComponent<Image>().color = Color::Clear();
            auto pick = OnDropdown(self, [index](Dropdown& d) { d.Pick(index); });
            if (auto* toggle = row->GetComponent<Toggle>()) {
                // Marked silently and before the listener is added; otherwise showing the current
                // choice would count as a pick and close the list.
                toggle->SetIsOnWithoutNotify(index == value_);
                toggle->onValueChanged.Add(pick);
            } else {
                auto* b = row->GetComponent<Button>();
                if (!b) b = &row->AddComponent<Button>();
                b->onClick.Add(pick);
            }
        }
        // The rows' parent fits the rows; a list around a scrolling content only ever shrinks.
        const float below = std::max(0.f, rowsRect.h - (top + h));
        // For a parent 60 high with top 5 and h 40, below is 15; three options give 5 + 120 + 15 =
        // 140, so the parent grows by 80. No options give 20, and it shrinks by 40.
        const float fitted = top + static_cast<float>(options.size()) * h + below;
        rows->sizeDelta.y += fitted - rowsRect.h;
        if (rows != list.get() && fitted < rowsRect.h) list->sizeDelta.y -= rowsRect.h - fitted;
    }

    // Opens upwards when there is no room below.
    const Rect me = GetNode().WorldRect(), lr = list->WorldRect();
    // A list 200 high at y 500, under a dropdown at y 460, moves up by 500 - 260 = 240 and ends at
    // the dropdown's top. With no room above either, it stays below.
    if (lr.y + lr.h > Engine::kCanvasHeight && me.y - lr.h >= 0)
        list->anchoredPosition.y -= lr.y - (me.y - lr.h);
    list->SetActive(true);
    list_ = list->Weak();
    blocker_ = blocker->Weak();
}

void Dropdown::Hide() {
    if (!list_.expired() || !blocker_.expired()) {
        Engine& engine = GetEngine();
        if (auto l = list_.lock()) engine.Destroy(l.get());
        if (auto b = blocker_.lock()) engine.Destroy(b.get());
    }
    list_.reset();
    blocker_.reset();
}

void Dropdown::Pick(int index) {
    // Picking the current option changes no value, yet the list still closes.
    SetValue(index);
    Hide();
}

std::shared_ptr<Component> Dropdown::Clone() const {
    auto d = std::make_shared<Dropdown>(*this);
    d->onValueChanged.RemoveAll();
    // An open list belongs to the original; if the copy kept these references, hiding the copy
    // would destroy it.
    d->list_.reset();
    d->blocker_.reset();
    return d;
}

void Dropdown::RemapReferences(const CloneMap& map) {
    RemapNode(captionText, map);
    RemapNode(listTemplate, map);
}

}  // namespace nolvi
