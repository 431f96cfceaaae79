#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/PDropDown.h"
#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "home/AvatarProductElement.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

// A row that shows its record's "name".
class NameRow : public Cloneable<NameRow, ScrollViewElement> {
public:
    Ref<Text> label;
    void Setup(int placement, const std::vector<ScrollviewElementData>& allData) override {
        ScrollViewElement::Setup(placement, allData);
        if (Text* t = label.Get()) t->text = elem.Text("name");
    }
    void RemapReferences(const CloneMap& map) override { RemapComponent(label, map); }
};

ScrollviewElementData Record(const std::string& name, bool selected = false) {
    ScrollviewElementData r;
    r.data["name"] = name;
    r.data["selected"] = std::string(selected ? "true" : "false");
    return r;
}

constexpr const char* kDeselect = "MobileAPP/DeselectPanel";
constexpr float kRow = 100;

// Lists on a panel in front of the shell: a 600-unit scroll view with a laid-out content, and a
// drop-down whose option panel is its child until it opens.
class PooledListsTest : public ::testing::Test {
protected:
    PooledListsTest() {
        panel = h.Find("MobileAPP")->AddChild("ListsUnderTest");
        panel->Stretch();
    }

    // A scroll view at the panel's top with rows of `kRow` units made from a NameRow (or an
    // avatar row when `avatars`).
    PScrollView& MakeList(bool vertical, bool avatars = false) {
        NodePtr view = panel->AddChild("List");
        view->SetTopLeftRect({0, 200, 1080, 600});
        view->AddComponent<RectMask>();
        view->AddComponent<Image>().color = Color::Clear();
        scroll = &view->AddComponent<ScrollRect>();
        scroll->vertical = vertical;
        scroll->horizontal = !vertical;
        content = view->AddChild("Content");
        content->SetTopLeftRect({0, 0, 1080, 600});
        if (vertical) {
            auto& column = content->AddComponent<VerticalLayoutGroup>();
            column.childControlWidth = true;
        } else {
            auto& row = content->AddComponent<HorizontalLayoutGroup>();
            row.childControlHeight = true;
        }
        scroll->content = content->Weak();
        NodePtr tmpl = panel->AddChild("RowTemplate");
        tmpl->SetTopLeftRect({0, 0, kRow, kRow});
        ScrollViewElement* row = nullptr;
        if (avatars) {
            auto& avatar = tmpl->AddComponent<AvatarProductElement>();
            NodePtr mark = tmpl->AddChild("Selected");
            mark->AddComponent<Image>().sprite = "check";
            avatar.selectedObj = mark->Weak();
            row = &avatar;
        } else {
            auto& named = tmpl->AddComponent<NameRow>();
            named.label = &tmpl->AddChild("Name")->AddComponent<Text>();
            row = &named;
        }
        tmpl->SetActive(false);
        auto& list = view->AddComponent<PScrollView>();
        list.ElementSize = kRow;
        list.Template = row;
        return list;
    }
    static void Fill(PScrollView& list, int n) {
        for (int i = 0; i < n; ++i) list.AddItem(Record("r" + std::to_string(i)));
    }
    // The rows under the content, as drawn (live, active), in order.
    std::vector<Node*> Rows() const {
        std::vector<Node*> rows;
        for (const NodePtr& child : content->Children())
            if (!child->IsDestroyed() && child->ActiveSelf()) rows.push_back(child.get());
        return rows;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (Node* row : Rows()) names.push_back(row->Find("Name")->GetComponent<Text>()->text);
        return names;
    }
    static std::vector<std::string> Expected(int n) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) names.push_back("r" + std::to_string(i));
        return names;
    }

    AppHarness h;
    NodePtr panel;
    ScrollRect* scroll = nullptr;
    NodePtr content;
};

// Every record gets its row whatever the number asked to show, and the start index puts the
// view where that record sits, once: the view's own notification of that move leaves the rows
// and the position as they are.
TEST_F(PooledListsTest, ScrollToElementBuildsOneRowPerRecordAndSetsTheStartOnce) {
    struct Case {
        bool vertical;
        int records, start, show;
        float position;
    };
    const Case cases[] = {
        {true, 20, 0, 10, 1.0f},  {true, 20, 5, 10, 0.75f}, {false, 20, 5, 4, 0.25f},
        {false, 20, 0, 10, 0.0f}, {true, 20, 19, 5, 0.05f}, {true, 20, 10, 10, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.vertical << " " << c.start << "/" << c.records);
        for (const NodePtr& child : std::vector<NodePtr>(panel->Children()))
            h.app().Destroy(child.get());
        h.StepFrames(1);
        PScrollView& list = MakeList(c.vertical);
        Fill(list, c.records);
        h.StepFrames(1);
        EXPECT_TRUE(Rows().empty()) << "nothing is drawn before ScrollToElement";

        list.ScrollToElement(c.start, c.show);
        EXPECT_EQ(list.nElememtsToDisplay, c.show);
        EXPECT_EQ(Names(), Expected(c.records));
        const std::vector<Node*> built = Rows();
        for (std::size_t i = 0; i < list._activeElements.size(); ++i) {
            EXPECT_EQ(list._activeElements[i]->index, static_cast<int>(i));
            EXPECT_EQ(list._activeElements[i]->lastIndex, static_cast<int>(i));
        }
        const Vec2 size = content->sizeDelta;
        EXPECT_FLOAT_EQ(c.vertical ? size.y : size.x, kRow * static_cast<float>(c.records));
        EXPECT_FLOAT_EQ(c.vertical ? size.x : size.y, c.vertical ? 1080 : 600);

        h.StepFrames(3);
        EXPECT_EQ(Rows(), built) << "the rows are built once";
        EXPECT_FLOAT_EQ(c.vertical ? scroll->VerticalNormalizedPosition()
                                   : scroll->HorizontalNormalizedPosition(),
                        c.position);
    }
}

// A list that was never shown, or was cleared, ignores scroll movements; an empty one ignores
// ScrollToElement; a record added to a shown list appears at the next movement, on rows that are
// all new.
TEST_F(PooledListsTest, MovementsBuildRowsOnlyOnceTheListIsShown) {
    PScrollView& list = MakeList(true);
    list.ScrollToElement(3, 5);
    EXPECT_EQ(list.startIndex, -1);
    EXPECT_EQ(list.nElememtsToDisplay, 1);
    Fill(list, 12);
    h.Drag(panel->Find("List")->Path(), {0, -150});
    h.StepFrames(2);
    EXPECT_TRUE(Rows().empty()) << "not initialised: a movement builds nothing";

    list.ScrollToElement(0, 5);
    h.StepFrames(2);
    const std::vector<Node*> before = Rows();
    ASSERT_EQ(before.size(), 12u);
    list.AddItem(Record("late"));
    h.StepFrames(3);
    EXPECT_EQ(Rows(), before) << "no movement yet";
    h.Drag(panel->Find("List")->Path(), {0, -150});
    h.StepFrames(2);
    std::vector<std::string> expected = Expected(12);
    expected.push_back("late");
    EXPECT_EQ(Names(), expected);
    for (Node* row : Rows())
        EXPECT_EQ(std::find(before.begin(), before.end(), row), before.end()) << "a new row";

    // Clear: no rows, back at the top, movements ignored until shown again.
    h.Drag(panel->Find("List")->Path(), {0, -300});
    h.StepFrames(2);
    ASSERT_LT(scroll->VerticalNormalizedPosition(), 0.99f);
    list.Clear();
    h.StepFrames(1);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(list.startIndex, -1);
    EXPECT_FALSE(list.init);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1);
    list.ScrollToElement(0, 5);
    EXPECT_TRUE(Rows().empty()) << "no data after Clear";
    Fill(list, 2);
    h.Drag(panel->Find("List")->Path(), {0, -100});
    h.StepFrames(2);
    EXPECT_TRUE(Rows().empty());
    list.ScrollToElement(0, 5);
    EXPECT_EQ(Names(), Expected(2));
}

// A horizontal list goes back to its left end on Reset; a disabled list stops following its
// view.
TEST_F(PooledListsTest, ResetGoesToTheStartAndADisabledListIgnoresItsView) {
    PScrollView& list = MakeList(false);
    Fill(list, 20);
    list.ScrollToElement(10, 5);
    h.StepFrames(2);
    ASSERT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 0.5f);
    list.Reset();
    h.StepFrames(1);
    EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(list._totalNumElements(), 20) << "the data stays";

    list.SetEnabled(false);
    list.ScrollToElement(0, 5);
    EXPECT_EQ(Rows().size(), 20u) << "shown from code while disabled";
    list.AddItem(Record("late"));
    h.Drag(panel->Find("List")->Path(), {-200, 0});
    h.StepFrames(2);
    EXPECT_EQ(Rows().size(), 20u);
    list.SetEnabled(true);
    h.Drag(panel->Find("List")->Path(), {-200, 0});
    h.StepFrames(2);
    EXPECT_EQ(Rows().size(), 21u);
}

// A list given another scroll view follows that one alone from its next showing.
TEST_F(PooledListsTest, AListFollowsTheScrollViewItWasGiven) {
    PScrollView& list = MakeList(true);
    Node* first = panel->Find("List");
    first->SetName("First");
    first->Find("Content")->sizeDelta.y = 2000;  // room to move
    PScrollView& other = MakeList(true);
    other.SetEnabled(false);
    panel->Find("List")->SetTopLeftRect({0, 1000, 1080, 600});
    list._scrollRect = scroll;
    Fill(list, 12);
    list.ScrollToElement(0, 5);
    EXPECT_EQ(Rows().size(), 12u) << "in the view it was given";
    h.StepFrames(2);
    list.AddItem(Record("late"));
    const float before = first->GetComponent<ScrollRect>()->VerticalNormalizedPosition();
    h.Drag(first->Path(), {0, -200});
    h.StepFrames(2);
    ASSERT_NE(first->GetComponent<ScrollRect>()->VerticalNormalizedPosition(), before);
    EXPECT_EQ(Rows().size(), 12u) << "its own node's view no longer moves it";
    h.Drag(panel->Find("List")->Path(), {0, -200});
    h.StepFrames(2);
    EXPECT_EQ(Rows().size(), 13u);
}

TEST_F(PooledListsTest, DeselectAllAvatarsHidesEverySelectedMark) {
    PScrollView& list = MakeList(true, true);
    list.AddItem(Record("a"));
    list.AddItem(Record("b", true));
    list.AddItem(Record("c", true));
    list.ScrollToElement(0, 3);
    auto marks = [&] {
        std::vector<bool> shown;
        for (Node* row : Rows()) shown.push_back(row->Find("Selected")->ActiveSelf());
        return shown;
    };
    // A bound tile starts unmarked; a tap marks it.
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
    for (int i : {1, 2})
        Rows()[static_cast<std::size_t>(i)]
            ->GetComponent<AvatarProductElement>()
            ->SelectCurrentAvatar();
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, true}));
    list.DeSelectAllAvatars();
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
    // A place outside the data leaves a row as it was.
    auto* row = Rows()[1]->GetComponent<AvatarProductElement>();
    row->SelectCurrentAvatar();
    ASSERT_EQ(marks(), (std::vector<bool>{false, true, false}));
    for (int outside : {3, -1}) row->Setup(outside, list.Data());
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(row->elem.Text("name"), "b");
    // A row gone by other hands is skipped.
    Node* gone = Rows()[2];
    h.app().Destroy(gone);
    h.StepFrames(1);
    list.DeSelectAllAvatars();
    EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(panel->Find("RowTemplate")->Find("Selected")->ActiveSelf())
        << "the template's own mark is no row's";
}

TEST_F(PooledListsTest, DeselectAllAvatarsSkipsOtherRows) {
    PScrollView& list = MakeList(true);
    Fill(list, 3);
    list.ScrollToElement(0, 3);
    list.DeSelectAllAvatars();
    EXPECT_EQ(Names(), Expected(3));
}

// A drop-down on the panel: a selector with its label, and the option panel under it.
class PDropDownTest : public PooledListsTest {
protected:
    PDropDownTest() {
        dropDown = &Build("DropDown", {100, 1000, 800, 120}, true);
        label = dropDown->selectorLabel.Get();
        scroll = dropDown->scrollList.lock()->GetComponent<ScrollRect>();
        content = dropDown->scrollList.lock()->Find("Content")->Shared();
        dropDown->defaultIndex = 2;
        dropDown->OnSelectedItem.Add([this](int i) { chosen.push_back(i); });
        h.StepFrames(1);
        dropDown->AddOptions(Options(10));
    }
    // A drop-down at `at` on the panel, its option panel hanging below it (anchored to its
    // bottom edge); rows with a Button when `rowButtons`.
    PDropDown& Build(const std::string& name, Rect at, bool rowButtons) {
        NodePtr node = panel->AddChild(name);
        node->SetTopLeftRect(at);
        auto& selector = node->AddComponent<Button>();
        node->AddComponent<Image>().color = Color{0.2f, 0.2f, 0.2f, 1};
        auto& text = node->AddChild("Label")->AddComponent<Text>();
        node->Find("Label")->Stretch();
        NodePtr list = node->AddChild("Panel");
        list->anchorMin = list->anchorMax = {0.5f, 1};
        list->pivot = {0.5f, 0};
        list->anchoredPosition = {0, 0};
        list->sizeDelta = {at.w, 300};
        list->AddComponent<RectMask>();
        list->AddComponent<Image>().color = Color{0.1f, 0.1f, 0.1f, 1};
        auto& view = list->AddComponent<ScrollRect>();
        view.horizontal = false;
        NodePtr rows = list->AddChild("Content");
        rows->SetTopLeftRect({0, 0, at.w, 300});
        rows->AddComponent<VerticalLayoutGroup>().childControlWidth = true;
        view.content = rows->Weak();
        NodePtr row = node->AddChild("OptionTemplate");
        row->SetTopLeftRect({0, 0, at.w, 100});
        row->AddComponent<Image>().color = Color{0.3f, 0.3f, 0.3f, 1};
        if (rowButtons) row->AddComponent<Button>();
        auto& element = row->AddComponent<PDropDownListElement>();
        element.text = &row->AddChild("Name")->AddComponent<Text>();
        row->SetActive(false);
        auto& options = list->AddComponent<PDropDownList>();
        options.Template = &element;
        auto& made = node->AddComponent<PDropDown>();
        made.pDropDownList = &options;
        made.scrollList = list->Weak();
        made.selectorLabel = &text;
        selector.onClick.Add([d = Ref<PDropDown>(&made)] {
            if (d) d->ClickedSelector();
        });
        return made;
    }
    static std::vector<std::string> Options(int n) {
        std::vector<std::string> o;
        for (int i = 0; i < n; ++i) o.push_back("r" + std::to_string(i));
        return o;
    }
    Node& List() const { return *dropDown->scrollList.lock(); }
    std::string PanelPlace() const { return List().Parent()->Name(); }
    void Select() { h.Press(panel->Find("DropDown")); }

    PDropDown* dropDown = nullptr;
    Text* label = nullptr;
    std::vector<int> chosen;
};

TEST_F(PDropDownTest, StartsClosedWithItsDefaultTextAndPanelHeight) {
    EXPECT_EQ(label->text, "Dropdown");
    EXPECT_EQ(dropDown->value, -1);
    EXPECT_FALSE(List().ActiveSelf());
    EXPECT_FLOAT_EQ(List().sizeDelta.y, 600) << "six options of 100";
    EXPECT_FLOAT_EQ(List().sizeDelta.x, 800);
}

// Opened, it sits over the whole canvas (above the deselect panel) where it was on screen, at
// the default option. While open the deselect panel takes every other touch, the selector's
// included, and closes it back under the drop-down; opened again it keeps its rows. Closed from
// code, the deselect panel stays until it is tapped.
TEST_F(PDropDownTest, OpenedTwiceItComesBackToItsPlaceEachTime) {
    const Rect home = List().WorldRect();
    struct Step {
        const char* action;
        bool open;
        const char* parent;
        bool deselectShown;
    };
    const Step steps[] = {
        {"tap selector", true, "MobileAPP", true}, {"tap selector", false, "DropDown", false},
        {"tap selector", true, "MobileAPP", true}, {"code", false, "DropDown", true},
        {"tap beside", false, "DropDown", false},  {"tap selector", true, "MobileAPP", true},
    };
    std::vector<Node*> firstRows;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        const std::string action = s.action;
        if (action == "tap selector") {
            // A finger where the selector is, whatever lies on top of it.
            const Vec2 at = panel->Find("DropDown")->WorldRect().Center();
            h.app().GetInput().PointerDown(at);
            h.app().GetInput().PointerUp(at);
        } else if (action == "code") {
            dropDown->ClickedSelector();
        } else {
            h.Press(kDeselect);
        }
        h.StepFrames(1);
        EXPECT_EQ(dropDown->IsOpen(), s.open);
        EXPECT_EQ(PanelPlace(), s.parent);
        EXPECT_EQ(h.Find(kDeselect)->ActiveSelf(), s.deselectShown);
        EXPECT_EQ(List().WorldRect(), home);
        if (s.open) {
            EXPECT_EQ(List().SiblingIndex() + 1,
                      static_cast<int>(h.Find("MobileAPP")->ChildCount()))
                << "drawn above the rest, the deselect panel included";
            EXPECT_EQ(Names(), Options(10));
            EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.8f) << "at option 2 of 10";
            if (firstRows.empty()) firstRows = Rows();
            EXPECT_EQ(Rows(), firstRows) << "the rows are kept";
        }
    }
    EXPECT_TRUE(chosen.empty());
}

TEST_F(PDropDownTest, APickedOptionClosesTheListAndIsReported) {
    Select();
    h.StepFrames(1);
    h.Press(Rows()[3]);
    h.StepFrames(1);
    EXPECT_EQ(label->text, "r3");
    EXPECT_EQ(dropDown->value, 3);
    EXPECT_EQ(chosen, std::vector<int>{3});
    EXPECT_FALSE(dropDown->IsOpen());
    EXPECT_EQ(PanelPlace(), "DropDown");
    EXPECT_FALSE(h.Find(kDeselect)->ActiveSelf());
    EXPECT_EQ(PageManager::instance->activeDropDown.Get(), nullptr);
    EXPECT_EQ(dropDown->defaultIndex, 2) << "a tap does not move the start";

    dropDown->SetValue(5);
    EXPECT_EQ(label->text, "r5");
    EXPECT_EQ(dropDown->value, 5);
    EXPECT_EQ(dropDown->defaultIndex, 5);
    EXPECT_EQ(chosen, std::vector<int>{3}) << "only a tap is reported";
}

// An index outside the options changes nothing and says so; cleared options take none.
TEST_F(PDropDownTest, SetValueOutsideTheOptionsIsIgnored) {
    dropDown->SetValue(4);
    for (int idx : {10, -1, 99}) {
        SCOPED_TRACE(idx);
        h.ClearLogs();
        dropDown->SetValue(idx);
        EXPECT_EQ(label->text, "r4");
        EXPECT_EQ(dropDown->value, 4);
        EXPECT_EQ(dropDown->defaultIndex, 4);
        EXPECT_TRUE(
            h.Logged("PDropDown: option " + std::to_string(idx) + " is not one of the 10 options"));
    }
    Select();
    h.StepFrames(1);
    ASSERT_EQ(Rows().size(), 10u);
    h.Press(kDeselect);
    h.StepFrames(1);
    dropDown->ClearOptions();
    h.StepFrames(1);
    EXPECT_TRUE(Rows().empty()) << "the old options' rows go";
    EXPECT_EQ(label->text, "Dropdown");
    EXPECT_EQ(dropDown->value, -1);
    dropDown->SetValue(0);
    EXPECT_EQ(dropDown->value, -1);
    Select();
    h.StepFrames(1);
    EXPECT_TRUE(Rows().empty());

    dropDown->AddOptions(Options(3));
    dropDown->Reset();
    EXPECT_FALSE(dropDown->IsOpen());
    dropDown->SetValue(2);
    dropDown->Reset();
    EXPECT_EQ(label->text, "Dropdown");
    EXPECT_EQ(dropDown->value, -1);
}

// The options are the caller's list itself: a change to it shows at RefreshElements on the same
// rows, and emptied it leaves ScrollToElement nothing to do.
TEST_F(PDropDownTest, TheOptionsAreTheCallersList) {
    auto options = std::make_shared<std::vector<std::string>>(Options(4));
    dropDown->AddOptions(options);
    Select();
    h.StepFrames(1);
    const std::vector<Node*> rows = Rows();
    (*options)[1] = "changed";
    PDropDownList& list = *dropDown->pDropDownList.Get();
    list.RefreshElements();
    EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "changed", "r2", "r3"}));
    EXPECT_EQ(Rows(), rows);

    options->clear();
    list.ScrollToElement(3, 6);
    EXPECT_EQ(list.startIndex, 2);
    EXPECT_EQ(Rows(), rows);
    dropDown->InactivateNextFrame();
    EXPECT_FALSE(dropDown->IsOpen());
}

// Parts that are missing or gone are skipped: a drop-down without a list takes no value, rows
// without a Button are made all the same, a row tapped after its drop-down went does nothing,
// and a panel that never opened stays where the layout put it.
TEST_F(PDropDownTest, MissingOrGonePartsAreSkipped) {
    const Rect home = List().WorldRect();
    dropDown->Deselect();
    EXPECT_EQ(List().WorldRect(), home);
    EXPECT_EQ(PanelPlace(), "DropDown");

    auto& bare = panel->AddChild("Bare")->AddComponent<PDropDown>();
    bare.SetValue(0);
    EXPECT_EQ(bare.value, -1);
    EXPECT_TRUE(h.Logged("PDropDown: option 0 is not one of the 0 options"));

    PDropDown& plain = Build("Plain", {100, 1400, 800, 120}, false);
    h.StepFrames(1);
    plain.AddOptions(Options(3));
    plain.ClickedSelector();
    EXPECT_EQ(plain.pDropDownList->_activeElements.size(), 3u);
    h.Press(kDeselect);
    EXPECT_FALSE(plain.IsOpen());

    PDropDownListElement& element = *plain.pDropDownList->Template.Get();
    element.Setup(0, {});
    element.Setup(-1, Options(2));
    element.Setup(2, Options(2));
    EXPECT_EQ(element.text->text, "");
    element.Setup(1, Options(2));
    EXPECT_EQ(element.text->text, "r1");

    Select();
    h.StepFrames(1);
    Node* row = Rows()[1];
    h.app().Destroy(dropDown);
    h.StepFrames(1);
    h.Press(row);
    h.StepFrames(1);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace nolvi::testing
