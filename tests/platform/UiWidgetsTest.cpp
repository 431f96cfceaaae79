// The generic widgets driven through the pointer, as a user would: toggles, sliders, input
// fields, scroll views, dropdowns, the recycling list, the pager and the layout groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ListSnapper.h"
#include "platform/ui/Pager.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

#include "support/MinimalPlatform.h"

namespace nolvi {
namespace {

// Simulated time moves only through Tick, so the tests count in frames of this length: 60 frames
// are half a second and 12 frames are the 0.1 second animations used for scrolling and snapping.
constexpr double kFrame = 1.0 / 120;

Platform MakePlatform() {
    return testing::MinimalPlatform();
}

// Each test gets a fresh engine that reads no real device: the helpers feed pointer events into
// the engine's input and then tick it, so what a test sees depends on the events and the number of
// frames alone. The derived fixtures keep nodes and component references as members, which works
// because this base, and the engine in it, is built before them and destroyed after them.
struct UiWidgets : ::testing::Test {
    Engine engine{MakePlatform()};

    // Layout, animation and deferred destruction catch up in ticks, so a test that changes
    // something by hand calls this before it checks effects that take a frame.
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Tick(kFrame);
    }
    // A node at a rectangle measured from its parent's top-left corner; touchable when it has
    // an image.
    NodePtr Box(const std::string& name, Rect r, Node* parent = nullptr, bool image = true) {
        // A null parent puts the node at the top level, where its rectangle is in canvas
        // coordinates. Tests pass image = false for content nodes, so that a press there goes to
        // the view behind them.
        auto n = engine.CreateNode(name, parent);
        n->SetTopLeftRect(r);
        if (image) n->AddComponent<Image>();
        return n;
    }
    // Press and release fall in the same frame, with no movement between them. The frame
    // afterwards lets deferred work finish, such as the removal of a closed dropdown list.
    void Tap(Vec2 p) {
        engine.GetInput().PointerDown(p);
        engine.GetInput().PointerUp(p);
        Frames();
    }
    // A drag that begins at from: pressed just before it (the drag starts once the pointer
    // has moved past the threshold), moved in steps with a frame after each, released, then
    // one more frame.
    void Drag(Vec2 from, Vec2 to, int steps = 8) {
        auto& in = engine.GetInput();
        const Vec2 d = to - from;
        // The two points must differ, because the length is a divisor just below.
        const float len = std::hypot(d.x, d.y);
        // The press is one unit more than the threshold before the start, on the line of the drag,
        // so the move to the start alone begins the drag and the content then follows the full
        // distance. With a threshold of 12, a drag from 500 up to 430 is pressed at 513 and
        // travels 83 from the press.
        in.PointerDown(from - d * ((in.dragThreshold + 1) / len));
        in.PointerMove(from);
        for (int i = 1; i <= steps; ++i) {
            // The last step has a factor of exactly 1, so the pointer already rests on the end
            // point when it is released there. The frame after each step gives code that measures
            // speed a movement per frame to work with.
            in.PointerMove(Vec2::Lerp(from, to, static_cast<float>(i) / steps));
            Frames();
        }
        in.PointerUp(to);
        Frames();
    }
};

// ---------------------------------------------------------------------------------------------
// Layout helpers

// The height a popup sizes its text to: whole lines, words kept together, a word longer than
// the line broken over as many lines as it needs.
TEST(LayoutText, HeightCountsTheLinesTheTextWrapsTo) {
    constexpr theme::TextStyle kPlain{40, Color::White()};
    constexpr theme::TextStyle kBold{40, Color::White(), true};
    // At size 40 a character advances 24.8 and a line is 50 high. The widths below are multiples
    // of the advance, mostly with half a character to spare, so that rounding cannot tip a case
    // over the edge.
    const float a = 40 * 0.62f;  // the generous advance of one character
    const float line = 40 * 1.25f;
    struct Case {
        const char* what;
        std::string text;
        theme::TextStyle style;
        float width;
        int lines;
    };
    // Nine characters fit 9 advances but not 8.5. The broken ten-letter word counts by width: 10
    // advances over lines of 4.5 leave 1 on the third line, and a space with two letters makes
    // that 4, which still fits. Filling lines with four whole letters would leave two there and
    // need a fourth line. A trailing space opens no line, and an empty text has no height at all.
    for (const Case& c : {
             Case{"nothing", "", kPlain, 1000, 0},
             Case{"a short line", "abc", kPlain, 1000, 1},
             Case{"two words that just fit", "aaaa bbbb", kPlain, 9 * a, 1},
             Case{"the second word wraps", "aaaa bbbb", kPlain, 8.5f * a, 2},
             Case{"a word longer than the line", "abcde", kPlain, 4.5f * a, 2},
             Case{"a much longer word", "abcdefghij", kPlain, 4.5f * a, 3},
             Case{"a word after a broken one", "abcdefghij kl", kPlain, 4.5f * a, 3},
             Case{"a trailing space", "aaaa ", kPlain, 4.5f * a, 1},
             Case{"a new line", "a\nabcde", kPlain, 4.5f * a, 3},
             Case{"bold is wider", "abcd", kBold, 4 * a, 2},
             Case{"bold that fits", "ab", kBold, 60, 1},
         }) {
        SCOPED_TRACE(c.what);
        // Comparing the height with a whole number of lines also checks that no partial line or
        // extra margin is added.
        EXPECT_FLOAT_EQ(ui::TextHeight(c.text, c.style, c.width), line * float(c.lines));
    }
}

// The heights 100 and 50 with a gap of 20 make 170, so the stack runs from -85 to 85 with y
// growing downwards. The first node covers -85 to 15 and its middle is at -35; the second begins
// at 35, which is its position because its pivot is the top edge.
TEST_F(UiWidgets, StackCentredPlacesNodesUnderEachOtherAroundTheMiddle) {
    auto top = Box("top", {0, 0, 100, 100});
    auto bottom = Box("bottom", {0, 0, 100, 50});
    top->pivot = {0.5f, 0.5f};  // by their middles, as popups place their parts
    bottom->pivot = {0.5f, 0};  // and one by its top edge
    EXPECT_FLOAT_EQ(ui::StackCentred({top.get(), bottom.get()}, 20), 170);
    EXPECT_FLOAT_EQ(top->anchoredPosition.y, -35);
    EXPECT_FLOAT_EQ(bottom->anchoredPosition.y, 35);
    // An empty stack has no height, and no gap is counted for it.
    EXPECT_FLOAT_EQ(ui::StackCentred({}, 20), 0);
}

// ---------------------------------------------------------------------------------------------
// Toggle

TEST_F(UiWidgets, ToggleTapFlipsAndShowsItsCheckMark) {
    auto node = Box("toggle", {100, 100, 80, 80});
    auto check = node->AddChild("Checkmark");
    auto& t = node->AddComponent<Toggle>();
    // The toggle holds its check mark by a weak reference; the node tree and the local pointer
    // keep the node alive.
    t.graphic = check->Weak();
    std::vector<bool> heard;
    t.onValueChanged.Add([&](bool on) { heard.push_back(on); });
    Frames();
    EXPECT_FALSE(check->ActiveSelf()) << "off at start, so the check mark is hidden";

    Tap({140, 140});
    EXPECT_TRUE(t.IsOn());
    EXPECT_TRUE(check->ActiveSelf());
    Tap({140, 140});
    EXPECT_FALSE(t.IsOn());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // A silent set skips the listeners but still updates the check mark, so the display cannot
    // drift from the value.
    t.SetIsOnWithoutNotify(true);
    EXPECT_TRUE(check->ActiveSelf());
    t.interactable = false;
    Tap({140, 140});
    EXPECT_TRUE(t.IsOn());
    EXPECT_EQ(heard.size(), 2u) << "neither the silent set nor a tap on a disabled toggle notify";
}

// A press that travels is a gesture even where nothing takes drags (a screen-wide swipe that
// starts on a button): its release taps nothing; the pointer's frame state still sees it.
TEST_F(UiWidgets, APressThatTravelsIsNoTap) {
    // The button spans 100 to 400, so the press at 150 and the release at 350 both lie on it. Only
    // the 200 units of travel can keep the click from firing.
    auto node = Box("button", {100, 100, 300, 300});
    auto& button = node->AddComponent<Button>();
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    Frames();
    auto& in = engine.GetInput();
    in.PointerDown({150, 150});
    // The went-down and released states are raised by the event itself and last until the next
    // tick, which is why they are read before and after a frame. The held state outlasts the tick.
    EXPECT_TRUE(in.PointerWentDown());
    Frames();
    EXPECT_FALSE(in.PointerWentDown());
    EXPECT_TRUE(in.PointerHeld());
    in.PointerMove({350, 150});
    in.PointerUp({350, 150});
    EXPECT_TRUE(in.PointerReleased());
    EXPECT_EQ(in.PointerPosition().x, 350);
    Frames();
    EXPECT_FALSE(in.PointerReleased());
    EXPECT_EQ(clicks, 0);
    Tap({150, 150});
    EXPECT_EQ(clicks, 1) << "a press that stays put still taps";
}

TEST_F(UiWidgets, ToggleGroupKeepsAtMostOneOn) {
    struct Case {
        bool allowSwitchOff;
        std::vector<int> taps;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {false, {}, {true, false, false}},      // the group switches its first toggle on
        {false, {1}, {false, true, false}},     // another one takes over
        {false, {1, 1}, {false, true, false}},  // the last one on stays on
        {false, {2, 0}, {true, false, false}}, {true, {}, {false, false, false}},
        {true, {1, 1}, {false, false, false}},  // may be switched off
        {true, {0, 2}, {false, false, true}},
    };
    for (const auto& c : cases) {
        // A separate engine per case keeps the toggles and pointer state of one case out of the
        // next.
        Engine e(MakePlatform());
        auto groupNode = e.CreateNode("group");
        groupNode->Stretch();
        auto& group = groupNode->AddComponent<ToggleGroup>();
        group.allowSwitchOff = c.allowSwitchOff;
        std::vector<Toggle*> toggles;
        for (int i = 0; i < 3; ++i) {
            auto n = e.CreateNode("t" + std::to_string(i), groupNode.get());
            // The toggles stand 100 apart and are 90 wide, so x = 100 i + 45 is the middle of
            // toggle i, and a tap there cannot touch a neighbour.
            n->SetTopLeftRect({100.f * i, 0, 90, 90});
            n->AddComponent<Image>();
            toggles.push_back(&n->AddComponent<Toggle>());
            toggles.back()->SetGroup(&group);
        }
        // The frame before any tap lets the group apply its rule to the starting state. When
        // switching off is not allowed, this turns the first toggle on, as the case without taps
        // shows.
        e.Tick(kFrame);
        for (int tap : c.taps) {
            e.GetInput().PointerDown({100.f * tap + 45, 45});
            e.GetInput().PointerUp({100.f * tap + 45, 45});
            e.Tick(kFrame);
        }
        std::vector<bool> on;
        for (auto* t : toggles) on.push_back(t->IsOn());
        EXPECT_EQ(on, c.expected) << "allowSwitchOff " << c.allowSwitchOff << ", taps "
                                  << c.taps.size();
    }
}

// No frame is ticked in this test, so the group has to settle its members within the setter calls.
// The group keeps its default, which does not allow the last toggle to be switched off.
TEST_F(UiWidgets, ToggleSwitchedOnInCodeSwitchesTheOthersOffWithNotice) {
    auto g = engine.CreateNode("group");
    auto& group = g->AddComponent<ToggleGroup>();
    auto& a = g->AddChild("a")->AddComponent<Toggle>();
    auto& b = g->AddChild("b")->AddComponent<Toggle>();
    a.SetGroup(&group);
    b.SetGroup(&group);
    // This happens before the listener is added, so the list below starts with the loss of the
    // place to the other toggle.
    a.SetIsOn(true);
    std::vector<bool> heardA;
    a.onValueChanged.Add([&](bool on) { heardA.push_back(on); });
    b.SetIsOn(true);
    EXPECT_FALSE(a.IsOn());
    EXPECT_EQ(heardA, (std::vector<bool>{false}));
    // The silent set still makes the group switch the other toggle off; silence applies to the
    // notice of this toggle, whose count stays at one.
    a.SetIsOnWithoutNotify(true);
    EXPECT_FALSE(b.IsOn());
    EXPECT_EQ(heardA.size(), 1u);
    // The last toggle on cannot be switched off, and says so by repeating "on".
    a.SetIsOn(false);
    EXPECT_TRUE(a.IsOn());
    EXPECT_EQ(heardA, (std::vector<bool>{false, true}));
}

// ---------------------------------------------------------------------------------------------
// Slider

TEST_F(UiWidgets, SliderFollowsTheDragAndKeepsItsRange) {
    // The expected value is min + (x - 100) / 800 * (max - min), clamped to the range and then
    // rounded for whole numbers. At x = 250 on 0..2 that is 0.375, so 0; at x = 400 on 0..4 it is
    // 1.5, which goes to the even 2. Positions 50 and 1000 lie beyond the ends and give the end
    // values.
    struct Case {
        float min, max;
        bool whole;
        float pointerX;  // canvas x; the slider spans 100..1100 minus the canvas edge
        float expected;
    };
    // The slide area is 100..900.
    const Case cases[] = {
        {0, 1, false, 500, 0.5f}, {0, 1, false, 300, 0.25f}, {0, 1, false, 50, 0},
        {0, 1, false, 1000, 1},   {0, 2, true, 400, 1},      {0, 2, true, 250, 0},
        {0, 4, true, 300, 1},     {0, 4, true, 400, 2},      {10, 20, false, 900, 20},
    };
    for (const auto& c : cases) {
        Engine e(MakePlatform());
        auto node = e.CreateNode("slider");
        node->SetTopLeftRect({100, 100, 800, 60});
        node->AddComponent<Image>();
        auto fill = node->AddChild("Fill");
        auto& s = node->AddComponent<Slider>();
        s.minValue = c.min;
        s.maxValue = c.max;
        s.wholeNumbers = c.whole;
        s.fillRect = fill->Weak();
        // The starting value is set silently after the range, so the range 10..20 begins at 10 and
        // the list of heard values holds only what the pointer causes.
        s.SetValueWithoutNotify(c.min);
        std::vector<float> heard;
        s.onValueChanged.Add([&](float v) { heard.push_back(v); });
        e.Tick(kFrame);
        auto& in = e.GetInput();
        in.PointerDown({120, 130});
        // The halfway point splits the travel in two, so the value has to follow a drag in
        // progress as well as the position where it ends.
        in.PointerMove({(120 + c.pointerX) / 2, 130});
        in.PointerMove({c.pointerX, 130});
        in.PointerUp({c.pointerX, 130});
        EXPECT_FLOAT_EQ(s.Value(), c.expected) << c.min << ".." << c.max << " at " << c.pointerX;
        // The fill shows the share of the range, not the raw value: 20 on 10..20 gives an anchor
        // of 1.
        EXPECT_FLOAT_EQ(fill->anchorMax.x, (c.expected - c.min) / (c.max - c.min));
        // When the result equals the start there may be no notice to look at. On 0..2 with whole
        // numbers, the press at 120 and the end at 250 both round to 0, so the value does not
        // change.
        if (c.expected != c.min) {
            ASSERT_FALSE(heard.empty());
            EXPECT_FLOAT_EQ(heard.back(), c.expected);
        }
    }
}

TEST_F(UiWidgets, SliderSetInCodeClampsRoundsAndNotifiesOnlyOnChange) {
    auto& s = engine.CreateNode("slider")->AddComponent<Slider>();
    s.minValue = 0;
    s.maxValue = 10;
    s.wholeNumbers = true;
    int heard = 0;
    s.onValueChanged.Add([&](float) { ++heard; });
    // 2.5 becomes 2 and is the first notice. 2.2 also rounds to 2, so it is no change and is not
    // reported. 99 is cut to 10 and is the second notice, and the later -5 is cut to 0 in silence,
    // which leaves the count at two.
    s.SetValue(2.5f);  // halves round to even
    EXPECT_EQ(s.Value(), 2);
    s.SetValue(2.2f);
    s.SetValue(99);
    EXPECT_EQ(s.Value(), 10);
    s.SetValueWithoutNotify(-5);
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(heard, 2);
}

// ---------------------------------------------------------------------------------------------
// InputField

struct InputFieldFixture : UiWidgets {
    NodePtr node = Box("field", {100, 100, 600, 100});
    NodePtr label = node->AddChild("Text");
    NodePtr hint = node->AddChild("Placeholder");
    InputField& field = node->AddComponent<InputField>();
    std::vector<std::string> changed, ended;
    InputFieldFixture() {
        label->AddComponent<Text>();
        field.textComponent = label->Weak();
        field.placeholder = hint->Weak();
        field.onValueChanged.Add([this](const std::string& s) { changed.push_back(s); });
        field.onEndEdit.Add([this](const std::string& s) { ended.push_back(s); });
        Frames();
    }
    // What the label displays, as opposed to the stored text from GetText; the two differ for
    // passwords.
    std::string Shown() const { return label->GetComponent<Text>()->text; }
};

TEST_F(InputFieldFixture, LimitCountsCodePointsAndNeverSplitsOne) {
    struct Case {
        int limit;
        std::string in, out;
    };
    // Limits count characters while the strings are bytes: three characters of the second case
    // take four bytes, and the single emoji takes four. A limit of 0 means no limit.
    const Case cases[] = {
        {3, "abcdef", "abc"},
        {3, "h\xC3\xA9llo", "h\xC3\xA9l"},                                        // é is two bytes
        {2, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC"},  // €€€
        {1, "\xF0\x9F\x9A\xB4x", "\xF0\x9F\x9A\xB4"},  // a four-byte emoji
        {2, "a\xE2\x82", "a\xE2"},                     // a cut sequence counts byte by byte
        {0, "no limit at all", "no limit at all"},
    };
    for (const auto& c : cases) {
        field.characterLimit = c.limit;
        // The field is emptied first so that the next set starts from the same state in each case,
        // without a notice.
        field.SetTextWithoutNotify("");
        field.SetText(c.in);
        EXPECT_EQ(field.GetText(), c.out) << "limit " << c.limit;
    }
}

// The text is 9 bytes long but 5 characters, so a mask per byte would show nine stars. The mask is
// for display only, and the stored text stays readable to code. The placeholder is visible just
// while the field is empty.
TEST_F(InputFieldFixture, PasswordShowsOneMaskPerCharacter) {
    field.contentType = InputField::ContentType::Password;
    EXPECT_TRUE(hint->ActiveSelf());
    field.SetText("p\xC3\xA4ss\xF0\x9F\x94\x91");  // päss + key emoji: 5 characters
    EXPECT_EQ(field.DisplayText(), "*****");
    EXPECT_EQ(Shown(), "*****");
    EXPECT_FALSE(hint->ActiveSelf());
    EXPECT_EQ(field.GetText(), "p\xC3\xA4ss\xF0\x9F\x94\x91");
}

TEST_F(InputFieldFixture, TapFocusesTypingChangesAndSubmitEndsTheEdit) {
    engine.GetInput().TypeText("ignored");  // nothing focused yet
    Tap({200, 150});
    EXPECT_TRUE(field.IsFocused());
    // TypeText delivers the whole text of the field, not an addition to it: the same word twice
    // leaves it unchanged, and the longer word replaces the shorter one. The line break at the end
    // is dropped before the text is stored.
    engine.GetInput().TypeText("ride");
    engine.GetInput().TypeText("ride");  // unchanged: no second notice
    engine.GetInput().TypeText("rider\n");
    EXPECT_EQ(changed, (std::vector<std::string>{"ride", "rider"}));
    EXPECT_EQ(Shown(), "rider");
    engine.GetInput().Submit();
    EXPECT_EQ(ended, (std::vector<std::string>{"rider"}));
    EXPECT_FALSE(field.IsFocused());
    // The extra frame checks that losing focus through a submit does not report the end of the
    // same edit again.
    Frames();
    EXPECT_EQ(ended.size(), 1u);
}

// The second tap lands in the other field, at y 300 to 400. Taking the focus there makes the first
// field report its final text once, without a submit.
TEST_F(InputFieldFixture, FocusMovingElsewhereEndsTheEdit) {
    auto& other = Box("other", {100, 300, 600, 100})->AddComponent<InputField>();
    Tap({200, 150});
    engine.GetInput().TypeText("a");
    Tap({200, 350});
    EXPECT_TRUE(other.IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"a"}));
}

TEST_F(InputFieldFixture, NumberFieldsKeepOnlyNumbers) {
    field.contentType = InputField::ContentType::IntegerNumber;
    // A minus counts only in front, so the second one goes, along with the letter and the point. A
    // decimal field keeps its first point and drops later ones, which turns 3.1.4x into 3.14.
    field.SetText("-1a2-3.5");
    EXPECT_EQ(field.GetText(), "-1235");
    field.contentType = InputField::ContentType::DecimalNumber;
    field.SetText("3.1.4x");
    EXPECT_EQ(field.GetText(), "3.14");
}

// ---------------------------------------------------------------------------------------------
// ScrollRect

// A 1000 x 1000 view at (0, 100) over content 3000 high (2000 hidden).
struct ScrollFixture : UiWidgets {
    NodePtr view = Box("Scroll View", {0, 100, 1000, 1000});
    // The content has no image, so presses fall through to the view that scrolls. Its y position
    // is 0 at the top and goes down to -2000 at the bottom, and the normalized position is 1 + y /
    // 2000.
    NodePtr content = Box("Content", {0, 0, 1000, 3000}, view.get(), false);
    ScrollRect& scroll = view->AddComponent<ScrollRect>();
    std::vector<Vec2> heard;
    ScrollFixture() {
        scroll.content = content->Weak();
        scroll.horizontal = false;
        scroll.onValueChanged.Add([this](Vec2 p) { heard.push_back(p); });
        // The first frame happens here, so each test starts with one position already heard.
        Frames();
    }
};

TEST_F(ScrollFixture, DragMovesContentWithinItsBounds) {
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 1) << "starts at the top";
    ASSERT_EQ(heard.size(), 1u) << "the first frame reports the position";

    // 500 of the 2000 hidden units are scrolled, which leaves 1 - 500 / 2000 = 0.75.
    Drag({500, 900}, {500, 400});  // content up by 500
    EXPECT_NEAR(content->anchoredPosition.y, -500, 0.01);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.75, 1e-4);
    EXPECT_GT(heard.size(), 1u);
    EXPECT_NEAR(heard.back().y, 0.75, 1e-4);

    Drag({500, 1000}, {500, 110});  // twice 890 up: stops where the bottom meets the view
    Drag({500, 1000}, {500, 110});
    EXPECT_NEAR(content->anchoredPosition.y, -2000, 0.01);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0, 1e-4);

    // Three drags of 880 make 2640, more than the 2000 scrolled so far, so the last one runs into
    // the upper bound.
    for (int i = 0; i < 3; ++i) Drag({500, 120}, {500, 1000});
    EXPECT_NEAR(content->anchoredPosition.y, 0, 0.01) << "never pulled below the top";
    EXPECT_EQ(content->anchoredPosition.x, 0) << "horizontal scrolling is off";
}

TEST_F(ScrollFixture, NormalizedPositionSetsAndReadsBack) {
    // The position takes effect at once, before a frame: (1 - 0.25) * 2000 = 1500 units up. The
    // listeners hear of it in the next frame.
    scroll.SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(content->anchoredPosition.y, -1500, 0.01);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.25, 1e-4);
    Frames();
    EXPECT_NEAR(heard.back().y, 0.25, 1e-4);

    // Outside 0..1 the view holds the value until its frame, then keeps to the bounds.
    scroll.SetVerticalNormalizedPosition(1 - 25.f / 3);
    // The value is about -7.33, which puts the content some 16667 units up. It reads back
    // unclamped because the bounds are applied in the tick, which then stops it at 2000 and a
    // reading of 0.
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1 - 25.f / 3, 1e-3);
    Frames();
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0, 1e-4);
}

TEST_F(ScrollFixture, ShortContentReadsAsTheTopAndDoesNotMove) {
    // With 400 units of content in a view of 1000 nothing is hidden, so there is no distance to
    // divide by. The reading is a fixed 0 at rest and a fixed 1 while the content is pulled down,
    // however far.
    content->sizeDelta.y = 400;
    Frames();
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 0);
    Drag({500, 900}, {500, 300});
    EXPECT_NEAR(content->anchoredPosition.y, 0, 0.01);

    // Pulled down past the top, a short list reads exactly 1 (a pull-to-refresh cue).
    scroll.movementType = ScrollRect::MovementType::Elastic;
    engine.GetInput().PointerDown({500, 300});
    // The first move takes the pointer past the drag threshold and the second does the pulling.
    engine.GetInput().PointerMove({500, 320});
    engine.GetInput().PointerMove({500, 500});
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 1);
    engine.GetInput().PointerUp({500, 500});
    // One second of frames gives the spring time to bring the content back to rest.
    Frames(120);
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 0);
}

TEST_F(ScrollFixture, ElasticOvershootsWhileDraggedAndSpringsBack) {
    scroll.movementType = ScrollRect::MovementType::Elastic;
    auto& in = engine.GetInput();
    in.PointerDown({500, 200});
    in.PointerMove({500, 300});
    in.PointerMove({500, 600});
    // The frame runs while the pointer is still down, so the overshoot must survive the bounds
    // check of the tick. The spring may pull only after the release.
    Frames();
    const float pulled = content->anchoredPosition.y;
    EXPECT_GT(pulled, 0);
    EXPECT_LT(pulled, 400) << "the overshoot is resisted";
    EXPECT_GT(scroll.VerticalNormalizedPosition(), 1) << "pulled past the start reads above 1";
    in.PointerUp({500, 600});
    Frames(120);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 0.01);
}

TEST_F(ScrollFixture, DragEventsBracketTheDrag) {
    std::vector<std::string> seen;
    scroll.onBeginDrag.Add([&](const PointerEvent&) { seen.push_back("begin"); });
    scroll.onEndDrag.Add([&](const PointerEvent&) { seen.push_back("end"); });
    Tap({500, 500});
    EXPECT_TRUE(seen.empty()) << "a tap is no drag";
    Drag({500, 900}, {500, 700});
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(ScrollFixture, AButtonInsideTakesTapsButNotDrags) {
    // The row starts at y 300 to 500 on the canvas and moves with the content, so the pointer is
    // over the same button at press and release. The click is withheld because the press became a
    // drag of the list.
    auto row = Box("row", {0, 200, 1000, 200}, content.get());
    auto& button = row->AddComponent<Button>();
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    Drag({500, 400}, {500, 150});
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(content->anchoredPosition.y, -250, 0.01);
    Tap({500, 150});  // the row moved up with the content: now at 50..250
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollFixture, InertiaCarriesAFlickWhenSwitchedOn) {
    scroll.inertia = true;
    auto& in = engine.GetInput();
    in.PointerDown({500, 900});
    // Six moves of 40 units, one per frame, give a speed of 4800 units per second at the release.
    // The content is then about 240 units up, far from the end at 2000, so the bounds do not cut
    // the glide short.
    for (int i = 1; i <= 6; ++i) {
        in.PointerMove({500, 900.f - 40 * i});
        Frames();
    }
    in.PointerUp({500, 660});
    const float released = content->anchoredPosition.y;
    Frames(30);
    EXPECT_LT(content->anchoredPosition.y, released - 50) << "keeps moving after the release";
    // Stopping drops the remaining speed but keeps the place, so the position is compared exactly
    // over the following frames.
    scroll.StopMovement();
    const float stopped = content->anchoredPosition.y;
    Frames(5);
    EXPECT_EQ(content->anchoredPosition.y, stopped);
}

// ---------------------------------------------------------------------------------------------
// Dropdown

struct DropdownFixture : UiWidgets {
    // The dropdown covers y 100 to 180 on the canvas. Row i of the built-in list, as high as the
    // dropdown itself, therefore starts at 180 + 80 i.
    NodePtr node = Box("Dropdown", {100, 100, 400, 80});
    NodePtr caption = node->AddChild("Label");
    Dropdown& dropdown = node->AddComponent<Dropdown>();
    std::vector<int> heard;
    DropdownFixture() {
        caption->AddComponent<Text>();
        dropdown.captionText = caption->Weak();
        dropdown.AddOptions({"Road", "Gravel", "Track"});
        dropdown.onValueChanged.Add([this](int v) { heard.push_back(v); });
        Frames();
    }
    std::string Caption() const { return caption->GetComponent<Text>()->text; }
};

TEST_F(DropdownFixture, TapOpensAListAndPickingARowChoosesIt) {
    EXPECT_EQ(Caption(), "Road");
    Tap({300, 140});
    ASSERT_TRUE(dropdown.IsExpanded());
    Node* list = dropdown.List();
    // Rows are named by index and option text, which lets tests find them without knowing how the
    // list is built.
    ASSERT_NE(list->Find("Item 2: Track"), nullptr);
    EXPECT_EQ(list->Find("Item 2: Track")->GetComponentInChildren<Text>()->text, "Track");
    // Rows of the dropdown's height open right under it: the third at y 340..420.
    Tap({300, 380});
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(dropdown.Value(), 2);
    EXPECT_EQ(Caption(), "Track");
    EXPECT_EQ(heard, (std::vector<int>{2}));
    EXPECT_EQ(engine.Root().Find("Dropdown List"), nullptr) << "gone at the end of the frame";
}

TEST_F(DropdownFixture, TapOutsideClosesWithoutChoosing) {
    Tap({300, 140});
    ASSERT_TRUE(dropdown.IsExpanded());
    Tap({900, 1500});
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(dropdown.Value(), 0);
    EXPECT_TRUE(heard.empty());
    // Opening again checks that closing from outside leaves no state behind that would block the
    // next tap.
    Tap({300, 140});
    EXPECT_TRUE(dropdown.IsExpanded()) << "opens again";
}

TEST_F(DropdownFixture, ValueSetInCodeIsClampedAndSilentOnRequest) {
    // A silent set still updates the caption. 7 is cut to the last index, 2, and is the one notice
    // heard. With no options left the value can only be 0 and the caption is empty, and neither
    // clearing nor setting then notifies.
    dropdown.SetValueWithoutNotify(1);
    EXPECT_EQ(Caption(), "Gravel");
    dropdown.SetValue(7);
    EXPECT_EQ(dropdown.Value(), 2);
    dropdown.ClearOptions();
    EXPECT_EQ(Caption(), "");
    dropdown.SetValue(1);
    EXPECT_EQ(dropdown.Value(), 0);
    EXPECT_EQ(heard, (std::vector<int>{2}));
}

TEST_F(DropdownFixture, TemplateRowsAreCopiesOfItsItem) {
    // The nesting and the names matter: the opened list is searched below by the same path, and
    // the row pattern is the item that carries the toggle.
    auto templ = Box("Template", {0, 80, 400, 600}, node.get());
    auto viewport = Box("Viewport", {0, 0, 400, 600}, templ.get(), false);
    auto content = Box("Content", {0, 0, 400, 600}, viewport.get(), false);
    auto item = Box("Item", {0, 10, 400, 50}, content.get());
    item->AddChild("Item Label")->AddComponent<Text>();
    item->AddComponent<Toggle>();
    // The template is hidden before it is used. Opening shows a copy of it, so the original can
    // stay inactive throughout.
    templ->SetActive(false);
    dropdown.listTemplate = templ->Weak();
    dropdown.SetValueWithoutNotify(1);

    Tap({300, 140});
    Node* list = dropdown.List();
    ASSERT_NE(list, nullptr);
    Node* rows = list->Find("Viewport/Content");
    ASSERT_NE(rows, nullptr);
    // The content is 600 high with one item of 50 that begins at 10, which leaves 540 below it.
    // Those margins are kept while the item's height is repeated per option, giving 700.
    EXPECT_EQ(rows->Size().y, 10 + 3 * 50 + 540) << "the content fits the rows";
    // The item copied with the template stays hidden as the pattern; the visible rows are further
    // copies, and the toggle of the current value, 1, is the one that is on.
    EXPECT_FALSE(rows->Find("Item")->ActiveSelf());
    EXPECT_TRUE(rows->Find("Item 1: Gravel")->GetComponent<Toggle>()->IsOn());
    EXPECT_FALSE(rows->Find("Item 0: Road")->GetComponent<Toggle>()->IsOn());
    // The template sits 80 below the dropdown's top: rows at 190 + 50 i.
    Tap({300, 190 + 2 * 50 + 25});
    EXPECT_EQ(dropdown.Value(), 2);
    EXPECT_FALSE(templ->ActiveSelf()) << "the template itself is untouched";
}

// ---------------------------------------------------------------------------------------------
// RecyclingList

TEST_F(UiWidgets, RecyclingListShowsAThousandRowsWithAFewNodes) {
    // The content starts with no height, because the list sets it from the row count and row size.
    auto view = Box("List", {0, 100, 1000, 1000});
    auto content = Box("Content", {0, 0, 1000, 0}, view.get(), false);
    auto templ = Box("Row", {0, 0, 1000, 100}, view.get());
    templ->AddChild("Label")->AddComponent<Text>();
    templ->SetActive(false);
    auto& list = view->AddComponent<RecyclingList>();
    // Only the list was added to the view, yet it has a scroll view: adding the list brings one
    // along.
    list.GetNode().GetComponent<ScrollRect>()->content = content->Weak();
    list.rowTemplate = templ->Weak();
    list.rowSize = 100;
    int binds = 0;
    // The list calls this when a node is given an index, so the count of calls tells how many rows
    // were filled again. The text written here is what the checks below read back.
    list.bind = [&](Node& row, int index) {
        ++binds;
        row.GetComponentInChildren<Text>()->text = std::to_string(index);
    };
    list.SetCount(1000);
    Frames();

    EXPECT_EQ(list.RowNodeCount(), 11u) << "ten fit the view, one more for the row half in";
    EXPECT_EQ(content->Size().y, 100000);
    // Every shown row sits where its index says and shows that index.
    auto check = [&](int first) {
        for (int i = first; i < first + 10; ++i) {
            Node* row = list.RowFor(i);
            ASSERT_NE(row, nullptr) << i;
            EXPECT_EQ(row->GetComponentInChildren<Text>()->text, std::to_string(i));
            EXPECT_NEAR(row->WorldRect().y - content->WorldRect().y, i * 100.f, 0.01);
        }
    };
    check(0);

    // At an offset of 850 the view shows 850 to 1850, which touches rows 8 to 18: exactly the
    // eleven nodes. Row 0 has none any more, since its node now serves a later row.
    Drag({500, 1000}, {500, 150});  // 850 up: rows 8.. are in view
    EXPECT_EQ(list.IndexAt(0), 8);
    check(8);
    EXPECT_EQ(list.RowFor(0), nullptr);

    binds = 0;
    // The jump takes effect without a frame. Rows 500 to 510 share no index with rows 8 to 18, so
    // none of the eleven nodes can keep its contents.
    list.ScrollToIndex(500);
    check(500);
    EXPECT_EQ(binds, 11) << "every row rebinds after a jump";
    EXPECT_EQ(list.RowNodeCount(), 11u);
    EXPECT_NEAR(list.GetNode().GetComponent<ScrollRect>()->VerticalNormalizedPosition(),
                1 - 50000.f / 99000, 1e-4);

    // Centring row 999 asks for an offset of 99950 - 500 = 99450, but the content of 100000 ends
    // at 99000. The row is thus the last one in view, found just above the lower edge.
    list.ScrollToIndex(999, 0.5f);  // as close to the middle as the end allows
    EXPECT_EQ(list.IndexAt(0.999f), 999);
    EXPECT_NE(list.RowFor(999), nullptr);

    list.SetCount(3);
    Frames();
    EXPECT_EQ(list.IndexAt(0), 0) << "a shorter list pulls the view back into range";
    ASSERT_NE(list.RowFor(2), nullptr);
    EXPECT_EQ(list.RowFor(2)->GetComponentInChildren<Text>()->text, "2");
    // Spare row nodes are kept as inactive children, so the active ones are counted instead of the
    // children.
    int shown = 0;
    for (const auto& child : content->Children()) shown += child->ActiveSelf();
    EXPECT_EQ(shown, 3);
}

TEST_F(UiWidgets, RecyclingListAnimatesAScrollToTheMiddle) {
    auto view = Box("List", {0, 100, 1000, 1000});
    auto content = Box("Content", {0, 0, 1000, 0}, view.get(), false);
    auto& list = view->AddComponent<RecyclingList>();
    view->GetComponent<ScrollRect>()->content = content->Weak();
    list.rowSize = 100;
    list.SetCount(50);
    // Row 20 has its middle at 2050, and centring it in a view of 1000 means an offset of 1550, so
    // row 15 is then at the top. The 0.1 seconds take 12 frames: after one the list is still
    // moving, after 21 it has arrived. Neither a row template nor a bind function is needed.
    list.ScrollToIndex(20, 0.5f, 0.1);
    Frames();
    EXPECT_LT(list.IndexAt(0.5f), 20) << "still on its way";
    Frames(20);
    EXPECT_EQ(list.IndexAt(0.5f), 20);
    EXPECT_EQ(list.IndexAt(0), 15);
}

// ---------------------------------------------------------------------------------------------
// Pager

// Three full-width pages side by side in a 1080-wide view.
struct PagerFixture : UiWidgets {
    // Page p is shown when the content stands at x = -1080 p, which is what the tests compare
    // with.
    NodePtr view = Box("Pager", {0, 200, 1080, 800});
    NodePtr content = Box("Content", {0, 0, 3240, 800}, view.get(), false);
    Pager& pager = view->AddComponent<Pager>();
    std::vector<int> heard;
    PagerFixture() {
        for (int i = 0; i < 3; ++i)
            Box("page" + std::to_string(i), {1080.f * i, 0, 1080, 800}, content.get());
        pager.content = content->Weak();
        pager.onPageChanged.Add([this](int p) { heard.push_back(p); });
        Frames();
    }
    // Half a second of frames, enough for a page animation to end, so positions can be checked at
    // rest.
    void Settle() { Frames(60); }
};

TEST_F(PagerFixture, DragSnapsToTheNearestPageOrSwipesOn) {
    struct Step {
        float dx;  // drag distance (negative: to the left, towards later pages)
        int page;
    };
    // Each step starts from the page where the previous one ended. 600 is past half a page of 540,
    // while 120 and 300 are not and turn the page as swipes. 1000 from the last page goes back one
    // page only.
    const Step steps[] = {
        {-600, 1},  // past half a page
        {-40, 1},   // too short: back
        {-120, 2},  // a swipe goes on
        {-500, 2},  // no page beyond the last
        {+1000, 1}, {+300, 0},
    };
    for (const auto& s : steps) {
        Drag({540 - s.dx / 2, 500}, {540 + s.dx / 2, 500});
        Settle();
        EXPECT_EQ(pager.CurrentPage(), s.page) << s.dx;
        EXPECT_NEAR(content->anchoredPosition.x, -1080.f * s.page, 0.01) << s.dx;
    }
    // The steps that end on the page they started from add no entry, so six drags make four
    // notices.
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 1, 0}));
}

TEST_F(PagerFixture, GoToPageJumpsOrAnimates) {
    // Without animation the content is in place before a frame runs.
    pager.GoToPage(2, false);
    EXPECT_EQ(content->anchoredPosition.x, -2160);
    pager.GoToPage(9, true);  // clamped: already there
    pager.GoToPage(0, true);
    // The current page is the target from the moment of the call, while the content is still
    // travelling. It is reported once, not again on arrival.
    EXPECT_EQ(pager.CurrentPage(), 0);
    Frames();
    EXPECT_LT(content->anchoredPosition.x, 0) << "on its way";
    Settle();
    EXPECT_EQ(content->anchoredPosition.x, 0);
    EXPECT_EQ(heard, (std::vector<int>{2, 0}));
}

// ---------------------------------------------------------------------------------------------
// Layout groups

TEST_F(UiWidgets, LayoutGroupsPlaceActiveChildrenInOrder) {
    struct Case {
        bool vertical;
        bool controlWidth, controlHeight;
        ChildAlignment alignment;
        std::vector<Rect> expected;  // child rectangles inside the 400 x 300 group at (0, 0)
    };
    // Padding 10 left, 20 right, 30 top, 40 bottom; spacing 5; children 100 x 50 and 60 x 70,
    // with a hidden one between them.
    const Case cases[] = {
        {true, false, false, ChildAlignment::UpperLeft, {{10, 30, 100, 50}, {10, 85, 60, 70}}},
        {true, true, false, ChildAlignment::UpperLeft, {{10, 30, 370, 50}, {10, 85, 370, 70}}},
        {true, false, false, ChildAlignment::UpperCenter, {{145, 30, 100, 50}, {165, 85, 60, 70}}},
        {true,
         false,
         true,
         ChildAlignment::UpperLeft,
         {{10, 30, 100, 112.5f}, {10, 147.5f, 60, 112.5f}}},
        {true,
         false,
         false,
         ChildAlignment::MiddleCenter,
         {{145, 82.5f, 100, 50}, {165, 137.5f, 60, 70}}},
        {false, false, false, ChildAlignment::UpperLeft, {{10, 30, 100, 50}, {115, 30, 60, 70}}},
        {false, false, true, ChildAlignment::UpperLeft, {{10, 30, 100, 230}, {115, 30, 60, 230}}},
        {false,
         false,
         false,
         ChildAlignment::MiddleCenter,
         {{112.5f, 120, 100, 50}, {217.5f, 110, 60, 70}}},
    };
    for (const auto& c : cases) {
        Engine e(MakePlatform());
        auto g = e.CreateNode("group");
        // With anchors and pivot at the top-left corner the group sits at the canvas origin, so
        // world rectangles equal positions inside the group.
        g->anchorMin = g->anchorMax = g->pivot = {0, 0};
        g->sizeDelta = {400, 300};
        auto a = e.CreateNode("a", g.get());
        a->anchorMin = {0, 0};
        a->anchorMax = {1, 0};  // its own anchors are replaced by the group's
        // Stretched over a parent 400 wide, a size delta of -300 means a width of 100. The group
        // must keep that width when it replaces the anchors, not the raw delta.
        a->sizeDelta = {100 - 400, 50};
        // An inactive child takes no room and adds no spacing, otherwise the second child would
        // start 5 further on.
        e.CreateNode("hidden", g.get())->SetActive(false);
        auto b = e.CreateNode("b", g.get());
        b->sizeDelta = {60, 70};
        // A pivot at the far corner checks that the group places the rectangle by its edges and
        // not by its pivot.
        b->pivot = {1, 1};
        LayoutGroup* layout = nullptr;
        if (c.vertical)
            layout = &g->AddComponent<VerticalLayoutGroup>();
        else
            layout = &g->AddComponent<HorizontalLayoutGroup>();
        layout->padding = {10, 20, 30, 40};
        layout->spacing = 5;
        layout->childControlWidth = c.controlWidth;
        layout->childControlHeight = c.controlHeight;
        layout->childAlignment = c.alignment;
        e.Tick(kFrame);
        EXPECT_EQ(a->WorldRect(), c.expected[0])
            << "vertical " << c.vertical << " case " << static_cast<int>(c.alignment);
        EXPECT_EQ(b->WorldRect(), c.expected[1])
            << "vertical " << c.vertical << " case " << static_cast<int>(c.alignment);
    }
}

TEST_F(UiWidgets, LayoutGroupCanFitItsNodeToTheChildren) {
    // The node begins only 10 high, so the expected 536 can come only from the fit: two paddings
    // of 10, five rows of 100 and four gaps of 4.
    auto g = Box("content", {0, 0, 500, 10}, nullptr, false);
    auto& layout = g->AddComponent<VerticalLayoutGroup>();
    layout.padding.top = 10;
    layout.padding.bottom = 10;
    layout.spacing = 4;
    layout.fitToChildren = true;
    for (int i = 0; i < 5; ++i) g->AddChild("row" + std::to_string(i))->sizeDelta = {500, 100};
    // Rebuilding by hand applies the layout at once, with no frame needed before the sizes are
    // read.
    layout.Rebuild();
    EXPECT_EQ(g->Size().y, 10 + 5 * 100 + 4 * 4 + 10);
    EXPECT_EQ(g->Child(4)->WorldRect().y, 10 + 4 * 104);
}

// ---------------------------------------------------------------------------------------------
// Cloning

TEST_F(UiWidgets, ClonedTemplateWidgetsPointAtTheirOwnCopies) {
    // The template is inactive while it is built, and its copy starts inactive too, so the copy is
    // switched on before it is checked.
    auto templ = engine.CreateNode("Card");
    templ->SetActive(false);
    auto check = templ->AddChild("Check");
    auto fill = templ->AddChild("Fill");
    auto label = templ->AddChild("Label");
    label->AddComponent<Text>();
    auto content = templ->AddChild("Content");
    auto caption = templ->AddChild("Caption");
    caption->AddComponent<Text>();
    auto& group = templ->AddComponent<ToggleGroup>();
    auto& toggle = templ->AddComponent<Toggle>();
    // The widgets refer to nodes and a group inside the template. Cloning has to point such
    // references at the matching parts of the copy, or the copy would drive the original's
    // display.
    toggle.graphic = check->Weak();
    toggle.SetGroup(&group);
    toggle.SetIsOnWithoutNotify(true);
    toggle.onValueChanged.Add([](bool) { FAIL() << "listeners stay with the original"; });
    auto& slider = templ->AddComponent<Slider>();
    slider.fillRect = fill->Weak();
    slider.maxValue = 10;
    // The range is set before the value, because setting a value clamps it to the range.
    slider.SetValueWithoutNotify(4);
    auto& field = templ->AddComponent<InputField>();
    field.textComponent = label->Weak();
    field.characterLimit = 4;
    auto& scroll = templ->AddComponent<ScrollRect>();
    scroll.content = content->Weak();
    auto& dropdown = templ->AddComponent<Dropdown>();
    dropdown.captionText = caption->Weak();
    dropdown.options = {"a", "b"};

    auto parent = engine.CreateNode("cards");
    auto copy = engine.Instantiate(*templ, parent.get());
    copy->SetActive(true);
    auto* t = copy->GetComponent<Toggle>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->graphic.lock().get(), copy->Find("Check"));
    EXPECT_EQ(t->Group(), copy->GetComponent<ToggleGroup>());
    EXPECT_TRUE(t->IsOn());
    EXPECT_TRUE(copy->Find("Check")->ActiveSelf());
    // The copied toggle is alone in a group that keeps one on, so this may leave it on, but a
    // notice goes out either way. It would fail the test if the template's listener had come
    // along.
    t->SetIsOn(false);  // the copy's own listener list is empty

    auto* s = copy->GetComponent<Slider>();
    EXPECT_EQ(s->fillRect.lock().get(), copy->Find("Fill"));
    EXPECT_EQ(s->Value(), 4);
    s->SetValue(10);
    EXPECT_EQ(copy->Find("Fill")->anchorMax.x, 1);
    // The original still holds 4 of 10, so its own fill must not have followed the copy to the
    // full width.
    EXPECT_NE(fill->anchorMax.x, 1);

    auto* f = copy->GetComponent<InputField>();
    // The limit of 4 is a setting and is copied, and the text lands in the copy's label while the
    // original's label stays empty.
    f->SetText("abcdef");
    EXPECT_EQ(copy->Find("Label")->GetComponent<Text>()->text, "abcd");
    EXPECT_EQ(label->GetComponent<Text>()->text, "");

    EXPECT_EQ(copy->GetComponent<ScrollRect>()->content.lock().get(), copy->Find("Content"));
    auto* d = copy->GetComponent<Dropdown>();
    d->SetValue(1);
    EXPECT_EQ(copy->Find("Caption")->GetComponent<Text>()->text, "b");
    EXPECT_EQ(caption->GetComponent<Text>()->text, "");
}

TEST_F(UiWidgets, ClonedRecyclingListKeepsItsOwnRows) {
    auto view = Box("List", {0, 0, 1000, 300});
    auto content = Box("Content", {0, 0, 1000, 0}, view.get(), false);
    auto& list = view->AddComponent<RecyclingList>();
    view->GetComponent<ScrollRect>()->content = content->Weak();
    // Naming the nodes by index makes the copied rows recognisable in the copy without any help
    // from its list.
    list.bind = [](Node& row, int index) { row.SetName("row" + std::to_string(index)); };
    list.SetCount(10);
    auto copy = engine.Instantiate(*view, nullptr);
    auto* cl = copy->GetComponent<RecyclingList>();
    ASSERT_NE(cl, nullptr);
    Node* copiedContent = copy->Find("Content");
    EXPECT_EQ(copy->GetComponent<ScrollRect>()->content.lock().get(), copiedContent);
    // The copied list already knows its row nodes and their indexes before its count is set, and
    // they are the nodes under its own content.
    EXPECT_EQ(cl->RowNodeCount(), 4u);
    EXPECT_EQ(cl->RowFor(1), copiedContent->Find("row1"));
    cl->SetCount(10);  // no bind on the copy: the rows stay as copied
    EXPECT_EQ(copiedContent->ChildCount(), 4u) << "the copied rows are reused, not doubled";
}

// A snapping list of items half the viewport high: a release settles with the item under the
// middle in the middle, or with the next one in the drag's direction past the threshold; a
// copy snaps by its own settings.
TEST_F(UiWidgets, SnappingListSettlesOnAnItem) {
    auto view = Box("List", {0, 100, 1000, 800});
    auto content = Box("Content", {0, 0, 1000, 0}, view.get(), false);
    auto& list = view->AddComponent<RecyclingList>();
    view->GetComponent<ScrollRect>()->content = content->Weak();
    list.rowSize = 400;
    auto& snap = view->AddComponent<ListSnapper>();
    snap.swipeThreshold = 100;
    snap.snapDuration = 0.1;
    list.SetCount(6);
    Frames();
    // Item 2 has its middle at 1000, so half the view of 800 puts the offset at 600. Without
    // animation this holds at once.
    snap.SnapTo(2, false);
    EXPECT_EQ(snap.MiddleIndex(), 2);
    struct Step {
        float dy;  // negative: upwards, towards later items
        int item;
    };
    // Each step starts from the item the last one settled on. 150 up from offset 600 brings the
    // middle to 1150, still inside item 2, so it is the threshold that moves the list on to item
    // 3. 250 down from item 2 brings the middle to 750, already in item 1, and the list stops
    // there and does not go on to item 0.
    for (const Step& s :
         {Step{-50, 2}, Step{-150, 3}, Step{+60, 3}, Step{+150, 2}, Step{+250, 1}}) {
        SCOPED_TRACE(s.dy);
        Drag({500, 500}, {500, 500 + s.dy});
        // A quarter of a second is longer than the snap of 0.1 seconds, so the list is at rest
        // when it is checked.
        Frames(30);
        EXPECT_EQ(snap.MiddleIndex(), s.item);
        EXPECT_NEAR(list.RowFor(s.item)->WorldRect().Center().y, view->WorldRect().Center().y, 0.5);
    }

    auto copy = engine.Instantiate(*view, nullptr);
    // The copy takes the same place on the canvas, and the original is switched off so that the
    // drag reaches the copy.
    copy->SetTopLeftRect({0, 100, 1000, 800});
    view->SetActive(false);
    auto* copied = copy->GetComponent<ListSnapper>();
    ASSERT_NE(copied, nullptr);
    copy->GetComponent<RecyclingList>()->SetCount(6);
    Frames();
    copied->SnapTo(2, false);
    Drag({500, 500}, {500, 430});  // 83 from the press: past 80, not past 100
    Frames(30);
    EXPECT_EQ(copied->MiddleIndex(), 2) << "the copy keeps the threshold of 100";
    EXPECT_EQ(copied->snapDuration, 0.1);

    // Without a list there is nothing to snap, dragged or not.
    auto bare = Box("Bare", {0, 0, 100, 100});
    // A snapper may stand on a node without a list: the index is then -1, and the request to snap
    // just has to return without effect.
    auto& lone = bare->AddComponent<ListSnapper>();
    Frames();
    EXPECT_EQ(lone.MiddleIndex(), -1);
    lone.SnapTo(1, true);
    // This view lies below the copy, which ends at 900, so the drag at 1500 reaches it alone. It
    // scrolls but has no recycling list, so a release goes through the snapper with no items to
    // settle on.
    auto plain = Box("Plain", {0, 1000, 1000, 800});
    auto plainContent = Box("Content", {0, 0, 1000, 2000}, plain.get());
    plain->AddComponent<ScrollRect>().content = plainContent->Weak();
    auto& unlisted = plain->AddComponent<ListSnapper>();
    Frames();
    Drag({500, 1500}, {500, 1300});
    EXPECT_EQ(unlisted.MiddleIndex(), -1);
}

}  // namespace
}  // namespace nolvi
