/*
 * Builds the node tree of the race-parameter panel: a titled preset list, a scrolling column under
 * it and a hidden set of templates, one per widget kind. RaceParams::Make creates the panel and
 * its component first, then fills the component's references as the parts come to exist, ending
 * with BuildTemplates. Nothing is fetched here, and the column starts empty. Positions are centres
 * measured from the anchor with y growing downwards, which is why so many offsets are half a
 * height.
 */
#include <string>

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"
#include "roads_events/RaceParamWidgets.h"
#include "roads_events/RaceParams.h"

namespace nolvi {
namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr float kWidth = 1000;
// The panel fills the organise page under its title.
constexpr float kPanelTop = 330;
constexpr float kPanelHeight = Engine::kCanvasHeight - kPanelTop;
// A widget: its label line over its control.
constexpr float kLabelHeight = 56;
// The label takes 0 to 56, the 8 keeps it off the control, and the control runs from 64 to the
// widget's foot. A change to this spacing has to go into kControlCentre too.
constexpr float kWidgetHeight = kLabelHeight + 8 + theme::kTouchMin;
constexpr float kControlCentre = kLabelHeight + 8 + theme::kTouchMin / 2;
// The preset list has a widget's label-over-box shape, so one widget height and two gaps clear it.
constexpr float kScrollTop = kWidgetHeight + 2 * theme::kGap;
constexpr const char* kArrow = "\xE2\x96\xBE";  // a small down-pointing triangle

// Placed by its centre from the widget's top left corner, so width / 2 keeps the left edge at 0: a
// width of 1000 is centred at 500, the switch's 780 at 390.
Text& WidgetLabel(Node& widget, float width = kWidth) {
    NodePtr line =
        ui::Anchored(widget, "Label", {0, 0}, {width / 2, kLabelHeight / 2}, {width, kLabelHeight});
    Text& text = ui::Label(*line, "", theme::kSecondaryText);
    text.alignment = TextAlign::Left;
    text.wrap = false;
    return text;
}

NodePtr WidgetNode(Node& templates, const std::string& name, float height = kWidgetHeight) {
    NodePtr widget = ui::Anchored(templates, name, kTop, {0, height / 2}, {kWidth, height});
    return widget;
}

// A choice box: the chosen text and an arrow, opening its list under itself.
Dropdown& ChoiceBox(Node& parent, const std::string& name, Vec2 pos) {
    NodePtr box = ui::Anchored(parent, name, kTop, pos, {kWidth, theme::kTouchMin});
    auto& fill = box->AddComponent<Image>();
    fill.color = theme::kSurfaceRaised;
    fill.cornerRadius = theme::kControlRadius;
    // The caption runs from kGap to kGap + 800 and the arrow from 900 to 980 of the box's 1000, so
    // the two stay apart while kGap is under 100.
    NodePtr caption = ui::Anchored(*box, "Caption", {0, 0.5f}, {theme::kGap + 400, 0}, {800, 100});
    ui::Label(*caption, "", theme::kBodyText).alignment = TextAlign::Left;
    caption->GetComponent<Text>()->wrap = false;
    NodePtr arrow = ui::Anchored(*box, "Arrow", {1, 0.5f}, {-60, 0}, {80, 100});
    ui::Label(*arrow, kArrow, theme::kBodyText);
    auto& dropdown = box->AddComponent<Dropdown>();
    dropdown.captionText = caption->Weak();
    dropdown.itemHeight = theme::kTouchMin;
    return dropdown;
}

InputField& WidgetInput(Node& widget, InputField::ContentType content) {
    InputField& field =
        ui::MakeInput(widget, "Input", kTop, {0, kControlCentre}, {kWidth, theme::kTouchMin});
    field.contentType = content;
    return field;
}

void BuildTemplates(Node& panel, RaceParams& params) {
    NodePtr templates = ui::Anchored(panel, "Templates", kTop, {0, 0}, {kWidth, 0});
    // Switching off the holder hides all the templates through it, while it keeps them alive for
    // the weak references stored in params.
    templates->SetActive(false);

    NodePtr text = WidgetNode(*templates, "StringParam");
    auto& string = text->AddComponent<RaceParamString>();
    string.label = &WidgetLabel(*text);
    string.input = &WidgetInput(*text, InputField::ContentType::Standard);
    params.stringTypePrefab = text->Weak();

    NodePtr number = WidgetNode(*templates, "IntParam");
    auto& whole = number->AddComponent<RaceParamInt>();
    whole.label = &WidgetLabel(*number);
    whole.input = &WidgetInput(*number, InputField::ContentType::IntegerNumber);
    params.intTypePrefab = number->Weak();

    NodePtr decimal = WidgetNode(*templates, "FloatParam");
    auto& fraction = decimal->AddComponent<RaceParamFloat>();
    fraction.label = &WidgetLabel(*decimal);
    fraction.input = &WidgetInput(*decimal, InputField::ContentType::DecimalNumber);
    params.floatTypePrefab = decimal->Weak();

    // A switch beside its label, on one line.
    NodePtr onOff = WidgetNode(*templates, "ToggleParam", theme::kTouchMin);
    auto& toggle = onOff->AddComponent<RaceParamToggle>();
    Text& toggleLabel = WidgetLabel(*onOff, kWidth - 220);
    // This widget is only kTouchMin high, so the label leaves the usual label line for the middle,
    // level with the switch.
    toggleLabel.GetNode().anchoredPosition.y = theme::kTouchMin / 2;
    toggle.label = &toggleLabel;
    toggle.toggle = &ui::MakeToggle(*onOff, "Toggle", {1, 0.5f}, {-80, 0});
    params.toggleTypePrefab = onOff->Weak();

    NodePtr choice = WidgetNode(*templates, "DropDownParam");
    auto& dropDown = choice->AddComponent<RaceParamDropDown>();
    dropDown.label = &WidgetLabel(*choice);
    dropDown.dropdown = &ChoiceBox(*choice, "Dropdown", {0, kControlCentre});
    params.dropDownTypePrefab = choice->Weak();

    // The date and the time, each a button opening the platform's picker.
    NodePtr when = WidgetNode(*templates, "DateParam");
    auto& date = when->AddComponent<RaceParamDate>();
    date.label = &WidgetLabel(*when);
    // Two halves and one gap fill the width. With a gap of 20, each button would be 490 wide and
    // centred 255 off the middle, covering -500 to -10 and 10 to 500.
    const float half = (kWidth - theme::kGap) / 2;
    NodePtr day =
        ui::MakeButton(*when, "DateButton", kTop, {-(half + theme::kGap) / 2, kControlCentre},
                       {half, theme::kTouchMin}, "", theme::kSecondaryButton);
    NodePtr time =
        ui::MakeButton(*when, "TimeButton", kTop, {(half + theme::kGap) / 2, kControlCentre},
                       {half, theme::kTouchMin}, "", theme::kSecondaryButton);
    // Both labels are found by name and used unchecked, so MakeButton has to create a "Label"
    // child even for the empty text passed above.
    date.dateLabel = day->Find("Label")->GetComponent<Text>();
    date.timeLabel = time->Find("Label")->GetComponent<Text>();
    date.dateButton = day->GetComponent<Button>();
    date.timeButton = time->GetComponent<Button>();
    params.dateTypePrefab = when->Weak();
}

}  // namespace

RaceParams& RaceParams::Make(Node& parent) {
    NodePtr panel = ui::Anchored(parent, "RaceParams", kTop, {0, kPanelTop + kPanelHeight / 2},
                                 {Engine::kCanvasWidth, kPanelHeight});
    auto& params = panel->AddComponent<RaceParams>();
    Ref<RaceParams> self(&params);

    NodePtr title =
        ui::Anchored(*panel, "PresetTitle", kTop, {0, kLabelHeight / 2}, {kWidth, kLabelHeight});
    ui::Label(*title, "PRESET", theme::kSecondaryText).alignment = TextAlign::Left;
    Dropdown& presets = ChoiceBox(*panel, "PresetDropdown", {0, kControlCentre});
    // The handler holds a Ref, so a change reported after the component is gone does nothing. The
    // index is dropped, as OnPresetDropDown takes none.
    presets.onValueChanged.Add([self](int) {
        if (RaceParams* p = self.Get()) p->OnPresetDropDown();
    });
    params.presetDropdown = &presets;

    // The widgets scroll under the preset list.
    const float viewHeight = kPanelHeight - kScrollTop;
    NodePtr view = ui::Anchored(*panel, "Scroll", kTop, {0, kScrollTop + viewHeight / 2},
                                {Engine::kCanvasWidth, viewHeight});
    view->AddComponent<RectMask>();
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = ui::Anchored(*view, "Content", kTop, {0, 0}, {kWidth, 0});
    // With the pivot at its top centre, the column grows downwards from height 0 as fitToChildren
    // follows the widgets added.
    content->pivot = {0.5f, 0};
    auto& column = content->AddComponent<VerticalLayoutGroup>();
    column.spacing = theme::kGap;
    column.fitToChildren = true;
    scroll.content = content->Weak();
    params.paramParent = content->Weak();

    BuildTemplates(*panel, params);
    return params;
}

}  // namespace nolvi
