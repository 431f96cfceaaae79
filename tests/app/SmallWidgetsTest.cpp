// The small widgets that pages attach to their controls, driven through the pointer, the
// keyboard and the clipboard on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/ChangeImageOpacityByScroll.h"
#include "app/ClipboardUtility.h"
#include "app/CopyUISize.h"
#include "app/InputFieldScroll.h"
#include "app/MirrorRect.h"
#include "app/ScrollSnapper.h"
#include "app/ScrollViewRefreshContent.h"
#include "app/SnapPageDots.h"
#include "app/ToggleSpriteSwap.h"
#include "app/WordReplacer.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

// Builds small scenes in a headless engine, drags or presses them as a user would, and checks what
// the attached widget leaves on the scroll views, images, texts and fields. Each test gets a fresh
// harness, creates its nodes through Box or ScrollView, and steps frames so that components can
// start before the first input. Positions are given from the top left with y growing downwards.
// Table-driven tests share one engine across their cases, so some of them destroy their nodes or
// clear the log between cases.
struct SmallWidgets : ::testing::Test {
    // As a base class member this is destroyed after the members of any derived fixture, so node
    // handles held there are released while the engine still exists.
    testing::EngineHarness h;

    Engine& engine() { return h.engine(); }
    // The rectangle is x, y, width, height. Pass false for image when the node is a bare container
    // or carries a Text instead, as the scroll contents and labels do.
    NodePtr Box(const std::string& name, Rect r, Node* parent = nullptr, bool image = true) {
        auto n = engine().CreateNode(name, parent);
        n->SetTopLeftRect(r);
        if (image) n->AddComponent<Image>();
        return n;
    }
    // A drag that moves exactly by delta from `from`, one frame after each of its steps, as a
    // finger moves: the press lands just before `from` so that the drag begins there.
    void DragInFrames(Vec2 from, Vec2 delta, int steps = 5) {
        // The delta must not be zero, because its length is a divisor below, and steps must be at
        // least 1 for the drag to advance through frames.
        Input& in = engine().GetInput();
        const float len = std::hypot(delta.x, delta.y);
        // The press is placed one unit more than the drag threshold behind the start, on the line
        // of the drag. The move to the start then crosses the threshold, and the full delta counts
        // as scrolling.
        in.PointerDown(from - delta * ((in.dragThreshold + 1) / len));
        in.PointerMove(from);
        for (int i = 1; i <= steps; ++i) {
            in.PointerMove(from + delta * (static_cast<float>(i) / static_cast<float>(steps)));
            h.StepFrames(1);
        }
        // The release repeats the last position, so it adds no movement, and the extra frame lets
        // widgets react to the end of the drag.
        in.PointerUp(from + delta);
        h.StepFrames(1);
    }
    // A 1000 x 1000 view at (0, 100) scrolling one way over content 3000 long (2000 hidden).
    ScrollRect& ScrollView(const std::string& name, bool vertical,
                           ScrollRect::MovementType movement = ScrollRect::MovementType::Clamped) {
        auto view = Box(name, {0, 100, 1000, 1000});
        auto content =
            Box("Content", {0, 0, vertical ? 1000.f : 3000.f, vertical ? 3000.f : 1000.f},
                view.get(), false);
        auto& scroll = view->AddComponent<ScrollRect>();
        // The scroll view gets only a weak handle, and both local handles end with this call, so
        // the returned reference stays good only until the view's node is destroyed.
        scroll.content = content->Weak();
        scroll.horizontal = !vertical;
        scroll.vertical = vertical;
        scroll.movementType = movement;
        return scroll;
    }
    // The view spans 0 to 1000 across and 100 to 1100 down, which puts its middle here.
    static constexpr Vec2 kCentre{500, 600};
};

float Along(const ScrollRect& s, bool vertical) {
    return vertical ? s.VerticalNormalizedPosition() : s.HorizontalNormalizedPosition();
}

// ---------------------------------------------------------------------------------------------
// ScrollSnapper

TEST_F(SmallWidgets, SnapperSnapsForwardThroughAThirdOnly) {
    struct Case {
        const char* what;
        bool vertical;
        float start, by;  // normalised positions
        // The third is about 0.3333 and the resting place 0.34, so a tolerance of 0.001 is tight
        // enough to tell a snap from no snap.
        float expected;
    };
    const Case cases[] = {
        {"horizontal, forward", false, 0, 0.34f, 1.f / 3},
        {"horizontal, backward", false, 0.5f, -0.16f, 0.34f},
        {"vertical, forward", true, 0, 0.34f, 1.f / 3},
        {"vertical, backward", true, 0.5f, -0.16f, 0.34f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollRect& scroll = ScrollView(std::string("Snap ") + c.what, c.vertical);
        auto& snapper = scroll.GetNode().AddComponent<ScrollSnapper>();
        snapper.vertical = c.vertical;
        c.vertical ? scroll.SetVerticalNormalizedPosition(c.start)
                   : scroll.SetHorizontalNormalizedPosition(c.start);
        h.StepFrames(2);
        // Content moves against the finger sideways; down the page it moves with it.
        const float px = c.by * 2000;
        const Vec2 delta = c.vertical ? Vec2{0, px} : Vec2{-px, 0};
        // Centring the path on the view keeps both ends inside it: the 680 sideways drag runs from
        // x 840 to x 160.
        DragInFrames(kCentre - delta * 0.5f, delta);
        EXPECT_NEAR(Along(scroll, c.vertical), c.expected, 1e-3);
        // The expected value doubles as a flag: 0.34 marks the cases that must not snap. The exact
        // comparison is sound because both sides come from the same float literal.
        EXPECT_EQ(h.Logged("snapping to"), c.expected != 0.34f);
        // The log is shared by the cases, so a snap logged by one would otherwise still be found
        // when the next is checked.
        h.ClearLogs();
        // The next case puts its view on the same rectangle, so the old one must be gone before it
        // is dragged.
        engine().Destroy(&scroll.GetNode());
        h.StepFrames(1);
    }
}

TEST_F(SmallWidgets, SnapperWaitsASecondAfterASnap) {
    ScrollRect& scroll = ScrollView("Snap", false);
    scroll.GetNode().AddComponent<ScrollSnapper>();
    h.StepFrames(1);
    // 680 of 2000 moves the view from 0 to 0.34, just past the third, which triggers the first
    // snap and starts the wait.
    DragInFrames({900, 600}, {-680, 0});
    ASSERT_NEAR(scroll.HorizontalNormalizedPosition(), 1.f / 3, 1e-3);

    // Within the second the same forward move is left where it ends.
    scroll.SetHorizontalNormalizedPosition(0.2f);
    h.StepFrames(1);
    DragInFrames({900, 600}, {-280, 0});  // 0.2 to 0.34
    EXPECT_NEAR(scroll.HorizontalNormalizedPosition(), 0.34f, 1e-3);

    h.Advance(1.0);
    // Starting again from 0.2 repeats the earlier move exactly, so elapsed time is what separates
    // a snap from no snap.
    scroll.SetHorizontalNormalizedPosition(0.2f);
    h.StepFrames(1);
    DragInFrames({900, 600}, {-280, 0});
    EXPECT_NEAR(scroll.HorizontalNormalizedPosition(), 1.f / 3, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// ScrollViewRefreshContent

TEST_F(SmallWidgets, RefreshOnlyWhenADragEndsPulledPastTheStart) {
    struct Case {
        const char* what;
        bool vertical;
        bool shortList;  // content shorter than the view, sized by its anchors
        // In pointer units, so a positive value pulls down or to the right, towards the space
        // before the first item.
        Vec2 drag;
        bool refreshes;
    };
    const Case cases[] = {
        {"long list pulled down at the top", true, false, {0, 300}, true},
        {"long list scrolled up", true, false, {0, -300}, false},
        {"short list pulled down at the top", true, true, {0, 300}, true},
        {"short list pushed up", true, true, {0, -300}, false},
        {"row pulled right at its start", false, false, {300, 0}, true},
        {"row scrolled left", false, false, {-300, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollRect& scroll = ScrollView(std::string("List ") + c.what, c.vertical,
                                        ScrollRect::MovementType::Elastic);
        if (c.shortList) {
            Node* content = scroll.content.lock().get();
            content->Stretch();
            content->pivot = {0.5f, 1};
            // With stretched anchors the size is relative to the parent, so -600 against a view of
            // 1000 leaves 400.
            content->sizeDelta.y = -600;  // 400 high in a view of 1000
        }
        auto& refresh = scroll.GetNode().AddComponent<ScrollViewRefreshContent>();
        refresh.ScrollDirection = c.vertical ? ScrollViewRefreshContent::Direction::Vertical
                                             : ScrollViewRefreshContent::Direction::Horizontal;
        int raised = 0;
        // The handler refers to this iteration's counter, so the view is destroyed below before
        // the counter goes out of scope.
        refresh.ListRefreshEvent.Add([&] { ++raised; });
        h.StepFrames(1);
        DragInFrames(kCentre - c.drag * 0.5f, c.drag);
        EXPECT_EQ(raised, c.refreshes ? 1 : 0);
        // A second on the virtual clock gives the content time to return, and the count must stay
        // as it was.
        h.Advance(1);
        EXPECT_EQ(raised, c.refreshes ? 1 : 0) << "the spring back raises nothing";
        engine().Destroy(&scroll.GetNode());
        h.StepFrames(1);
    }
}

// ---------------------------------------------------------------------------------------------
// MirrorRect and CopyUISize

TEST_F(SmallWidgets, MirrorFollowsTheOtherViewInTheSameFrame) {
    ScrollRect& table = ScrollView("Table", false);
    // The header lies below the table, which ends at 1100, so the drag at y 600 lands on the table
    // alone.
    auto header = Box("Header", {0, 1200, 1000, 200});
    auto headerContent = Box("Content", {0, 0, 3000, 200}, header.get(), false);
    auto& headerScroll = header->AddComponent<ScrollRect>();
    headerScroll.content = headerContent->Weak();
    headerScroll.vertical = false;
    header->AddComponent<MirrorRect>().Other = &table;
    h.StepFrames(1);

    // 500 of the 2000 hidden units is 0.25. The header content is also 3000 wide in a view of
    // 1000, so the same fraction shifts it by 500 too.
    DragInFrames({900, 600}, {-500, 0});
    EXPECT_NEAR(table.HorizontalNormalizedPosition(), 0.25f, 1e-3);
    EXPECT_NEAR(headerScroll.HorizontalNormalizedPosition(), 0.25f, 1e-3);
    EXPECT_NEAR(headerContent->anchoredPosition.x, -500, 0.1);
}

TEST_F(SmallWidgets, CopiedSizeFollowsTheTargetWithPadding) {
    auto target = Box("Label", {0, 0, 300, 80});
    auto frame = Box("Frame", {0, 0, 10, 10});
    auto& copy = frame->AddComponent<CopyUISize>();
    copy._target = target->Weak();
    copy._paddingX = 40;
    copy._paddingY = 20;
    h.StepFrames(1);
    // The padding is added once to each dimension, not once per side: 300 + 40 is 340 and 80 + 20
    // is 100.
    EXPECT_FLOAT_EQ(frame->Size().x, 340);
    EXPECT_FLOAT_EQ(frame->Size().y, 100);

    target->sizeDelta = {500, 120};
    h.StepFrames(1);
    EXPECT_FLOAT_EQ(frame->Size().x, 540);
    EXPECT_FLOAT_EQ(frame->Size().y, 140);
    // Despite its name, this field holds the padded size last applied, not a position.
    EXPECT_FLOAT_EQ(copy._futurePos.x, 540);
    EXPECT_FLOAT_EQ(copy._futurePos.y, 140);
}

// ---------------------------------------------------------------------------------------------
// ChangeImageOpacityByScroll

TEST_F(SmallWidgets, ImageFadesInAsTheListLeavesItsTop) {
    ScrollRect& list = ScrollView("List", true);
    auto shade = Box("Shade", {0, 0, 1000, 150});
    auto& fade = shade->AddComponent<ChangeImageOpacityByScroll>();
    fade.Scroll = &list;
    // Alpha is the distance from the top divided by this value and capped at 1: at 0.9 it is 0.1 /
    // 0.2 = 0.5, at 0.8 it reaches 1, and at 0.6 the ratio of 2 is held to 1.
    fade.MaxAlphaContentPos = 0.2f;
    fade.DebugPosition = true;
    Image& image = *shade->GetComponent<Image>();
    image.color = Color::Rgb(10, 20, 30);
    h.StepFrames(1);
    EXPECT_FLOAT_EQ(image.color.a, 0) << "at the top (1)";

    DragInFrames({500, 900}, {0, -200});  // to 0.9
    EXPECT_NEAR(image.color.a, 0.5f, 1e-3);
    DragInFrames({500, 900}, {0, -200});  // to 0.8
    EXPECT_NEAR(image.color.a, 1, 1e-3);
    DragInFrames({500, 900}, {0, -400});  // to 0.6: stays opaque
    EXPECT_FLOAT_EQ(image.color.a, 1);
    EXPECT_EQ(image.color.r, Color::Rgb(10, 20, 30).r) << "the colour is kept";
    EXPECT_TRUE(h.Logged("scroll position (0, 0.6"));

    fade.MaxAlphaContentPos = 0;  // inert
    // 800 units bring the list from 0.6 back to its top, where an active fade would set alpha to
    // 0. Staying at 1 shows that a zero range leaves the image alone.
    DragInFrames({500, 300}, {0, 800});
    EXPECT_FLOAT_EQ(image.color.a, 1);
}

// ---------------------------------------------------------------------------------------------
// InputFieldScroll

struct FieldFixture : SmallWidgets {
    // The node must be declared before the two references, since members are initialised in
    // declaration order and both components are added to it.
    NodePtr node = Box("Field", {100, 100, 600, 140});
    InputField& field = node->AddComponent<InputField>();
    InputFieldScroll& aid = node->AddComponent<InputFieldScroll>();
    FieldFixture() {
        // The field outlives the fixture's members while the engine shuts down.
        Ref<InputFieldScroll> a = &aid;
        field.onValueChanged.Add([a](const std::string&) {
            if (a) a->EditCheck();
        });
        field.onEndEdit.Add([a](const std::string&) {
            if (a) a->OnEndEdit();
        });
        h.StepFrames(1);
    }
};

TEST_F(FieldFixture, TypedNumberAbove500LosesItsSecondCharacterOnce) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // 501 loses its 0 and becomes 51. 9000 ends as 900, which is still above 500 but is not cut
    // again. 500 itself is within the limit, text that is no number is kept, and a leading space
    // counts as the first character, so " 700" loses its 7.
    const Case cases[] = {{"501", "51"},  {"9000", "900"}, {"500", "500"},
                          {"abc", "abc"}, {" 700", " 00"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clearing without notification keeps the change handler, and so the number check, from
        // running on the reset.
        field.SetTextWithoutNotify("");
        h.Press("Field");
        engine().GetInput().TypeText(c.typed);
        EXPECT_EQ(field.GetText(), c.kept);
        engine().GetInput().Submit();
        h.StepFrames(1);
        // Submitting ended the edit and left the field not interactable, so it has to be enabled
        // again before the next case can press it.
        aid.Onclick();
    }
}

TEST_F(FieldFixture, FieldTakesTouchesOnlyWhileEdited) {
    aid.SetInactive();
    EXPECT_FALSE(h.TryPress("Field")) << "an inactive field leaves the touch to the list";
    // The click handler both enables the field and gives it focus, so typing works with no press
    // on the field itself.
    aid.Onclick();
    EXPECT_TRUE(field.IsFocused());
    engine().GetInput().TypeText("42");
    engine().GetInput().Submit();
    h.StepFrames(1);
    EXPECT_EQ(field.GetText(), "42");
    EXPECT_FALSE(field.interactable) << "ending the edit disables it again";
}

// ---------------------------------------------------------------------------------------------
// ClipboardUtility

TEST_F(SmallWidgets, PasteFillsTheFieldOrTheTextOrLogs) {
    h.platform().clipboard().SetText("AB12CD34EF");

    auto fieldNode = Box("Code", {0, 0, 600, 140});
    auto label = Box("Text", {0, 0, 600, 140}, fieldNode.get(), false);
    auto& labelText = label->AddComponent<Text>();
    auto& field = fieldNode->AddComponent<InputField>();
    // This link makes the label the field's display, so a paste aimed at the label has to go
    // through the field.
    field.textComponent = label->Weak();
    auto plain = Box("Plain", {0, 200, 600, 100}, nullptr, false);
    auto& plainText = plain->AddComponent<Text>("old");

    struct Case {
        const char* button;
        Text* text;
    };
    const Case cases[] = {
        {"PasteCode", &labelText}, {"PastePlain", &plainText}, {"PasteNone", nullptr}};
    // Steps of 200 with buttons 140 high keep the three from overlapping each other or the nodes
    // above, so each press reaches its own button.
    float y = 400;
    for (const Case& c : cases) {
        auto button = Box(c.button, {0, y, 300, 140});
        y += 200;
        auto& paste = button->AddComponent<ClipboardUtility>();
        paste.Text = c.text;
        // The capture refers to the component itself, not to the loop's local name, so the
        // callback still works after the iteration ends.
        button->AddComponent<Button>().onClick.Add([&paste] { paste.PasteFromClipboard(); });
    }
    h.StepFrames(1);

    h.Press("PasteCode");
    EXPECT_EQ(field.GetText(), "AB12CD34EF") << "the field owns the text";
    EXPECT_EQ(labelText.text, "AB12CD34EF");
    h.Press("PastePlain");
    EXPECT_EQ(plainText.text, "AB12CD34EF");
    // Checked before the third button is pressed, so that the message found afterwards can come
    // only from the paste without a target.
    EXPECT_FALSE(h.Logged("The text field is null"));
    h.Press("PasteNone");
    EXPECT_TRUE(h.Logged("The text field is null"));
}

// ---------------------------------------------------------------------------------------------
// WordReplacer

TEST_F(SmallWidgets, WordsAreReplacedOnEnableOnlyWhenTheConditionHolds) {
    struct Case {
        const char* what;
        std::function<bool()> condition;
        const char* shown;
    };
    const Case cases[] = {
        {"condition true", [] { return true; }, "Distance in mi, 5 mi left (Km)"},
        {"condition false", [] { return false; }, "Distance in km, 5 km left (Km)"},
        {"no condition", nullptr, "Distance in km, 5 km left (Km)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = Box(c.what, {0, 0, 600, 100}, nullptr, false);
        // The replacement runs on enabling, so the node stays inactive until the condition and
        // both words are set.
        node->SetActive(false);
        auto& text = node->AddComponent<Text>("Distance in km, 5 km left (Km)");
        auto& replacer = node->AddComponent<WordReplacer>();
        replacer._replaceWords = c.condition;
        replacer._stringToReplace = "km";
        replacer._stringToReplaceWith = "mi";
        node->SetActive(true);
        EXPECT_EQ(text.text, c.shown);
        node->SetActive(false);
        EXPECT_EQ(text.text, c.shown) << "not undone";
    }
}

// ---------------------------------------------------------------------------------------------
// ToggleSpriteSwap

TEST_F(SmallWidgets, ToggleShowsTheSelectedPictureWhileOn) {
    auto node = Box("Remember", {100, 100, 120, 120});
    node->GetComponent<Image>()->sprite = "check_box_outline_blank";
    auto& toggle = node->AddComponent<Toggle>();
    toggle.targetGraphic = node->Weak();
    auto& swap = node->AddComponent<ToggleSpriteSwap>();
    swap.targetToggle = &toggle;
    swap.selectedSprite = "check_box";
    Image& image = *node->GetComponent<Image>();
    h.StepFrames(1);
    // ShownSprite gives the picture actually displayed, which the swap changes with the toggle.
    EXPECT_EQ(image.ShownSprite(), "check_box_outline_blank");

    h.Press("Remember");
    EXPECT_EQ(image.ShownSprite(), "check_box");
    h.Press("Remember");
    EXPECT_EQ(image.ShownSprite(), "check_box_outline_blank");

    toggle.SetIsOnWithoutNotify(true);
    EXPECT_EQ(image.ShownSprite(), "check_box_outline_blank") << "no event, no change";
    // Set applies the toggle's current state on demand, which is how a silent change reaches the
    // picture.
    swap.Set();
    EXPECT_EQ(image.ShownSprite(), "check_box");

    // A target graphic that is no image: the toggle works, nothing else changes.
    auto label = Box("LabelOnly", {100, 300, 120, 120}, nullptr, false);
    label->AddComponent<Text>("x");
    toggle.targetGraphic = label->Weak();
    // The toggle was on, so this press turns it off. The first image keeps check_box from the Set
    // call, because the swap now looks at the label and finds no image there.
    h.Press("Remember");
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_EQ(image.ShownSprite(), "check_box");
}

// ---------------------------------------------------------------------------------------------
// SnapPageDots

struct DotsFixture : SmallWidgets {
    NodePtr row = Box("Dots", {0, 1700, 1080, 60}, nullptr, false);
    // The marker is the pattern for the dots and sits in the same row; it is hidden once dots are
    // built, so it must not be counted among them.
    NodePtr marker = Box("Marker", {0, 0, 30, 30}, row.get());
    const Color focus = Color::Rgb(255, 140, 0);
    const Color plain = Color::Rgb(90, 90, 90);

    // The page count is used at start only when setPageOnInit is true. The frame stepped here lets
    // the component start before the test looks at it.
    SnapPageDots& Make(bool setPageOnInit, int pages) {
        auto& dots = row->AddComponent<SnapPageDots>();
        dots.marker = marker->GetComponent<Image>();
        dots.focusColor = focus;
        dots.defaultColor = plain;
        dots.setPageOnInit = setPageOnInit;
        dots.nPAge = pages;
        h.StepFrames(1);
        return dots;
    }
    // The colours of the shown dots, in order; F for focus, d for default.
    std::string Shown() const {
        std::string s;
        for (const auto& child : row->Children()) {
            // Skips the hidden marker, and old dots that are destroyed but may still be listed
            // among the children.
            if (!child->ActiveSelf() || child->IsDestroyed()) continue;
            const Color c = child->GetComponent<Image>()->color;
            // A question mark stands for a colour that is neither of the two, so a wrong tint
            // shows up in the compared string.
            s += c == focus ? 'F' : c == plain ? 'd' : '?';
        }
        return s;
    }
};

TEST_F(DotsFixture, FourDotsWithTheThirdFocused) {
    SnapPageDots& dots = Make(false, 0);
    EXPECT_TRUE(dots.dots.empty()) << "no dots before a page count";
    dots.SetPageNum(4);
    h.StepFrames(1);
    EXPECT_EQ(Shown(), "Fddd");
    EXPECT_FALSE(marker->ActiveSelf());
    dots.FocusToPage(2);
    EXPECT_EQ(Shown(), "ddFd");
    // Pages count from 0, so with four dots the last is 3. Page 4 matches none, and the previous
    // focus is cleared rather than kept.
    dots.FocusToPage(4);
    EXPECT_EQ(Shown(), "dddd") << "outside the dots";
    // Focusing 3 takes the focus from 1, unfocusing 1 then changes nothing, and -1 is ignored,
    // unlike an out-of-range page given to FocusToPage.
    dots.SetDotFocus(1);
    dots.SetDotFocus(3);
    dots.SetDotUnFocus(1);
    dots.SetDotFocus(-1);
    EXPECT_EQ(Shown(), "dddF") << "one dot at a time";

    dots.SetPageNum(2);
    h.StepFrames(1);
    EXPECT_EQ(Shown(), "Fd") << "the old dots are gone";
    dots.SetPageNum(0);
    h.StepFrames(1);
    EXPECT_EQ(Shown(), "");
    // With no dots left, focusing a page must neither fail nor create one.
    dots.FocusToPage(0);
    EXPECT_TRUE(dots.dots.empty());
}

TEST_F(DotsFixture, PageCountSetOnThePageBuildsDotsAtStart) {
    SnapPageDots& dots = Make(true, 3);
    EXPECT_EQ(Shown(), "Fdd");
    EXPECT_EQ(dots.dots.size(), 3u);
    // Reset builds from the stored count of 3 and puts the focus back on the first dot.
    dots.Reset();
    h.StepFrames(1);
    EXPECT_EQ(Shown(), "Fdd") << "a reset rebuilds them";
}

}  // namespace
}  // namespace nolvi
