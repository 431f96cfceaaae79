// The organise pages: the choice 6-1, the form 6-2, the road selector 6-5, the workout picker 6-6.
#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "backend/WebImage.h"
#include "home/WorkoutsScroll.h"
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
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphScene.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat6Scenes.h"
#include "roads_events/OrganizeEventRoadsScroll.h"
#include "roads_events/RaceParams.h"

namespace nolvi {
namespace {

using OptimizedScrollViews::ActivityBrowser::ActivityScroll;

constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr float kWidth = 1000;
// The form: the road card, the section tabs, the sections, the general error and CREATE.
constexpr float kCardTop = 330;
constexpr float kCardHeight = 300;
constexpr float kSectionTabsY = 720;
constexpr float kSectionTop = 800;
// The sections end at 800 + 890 = 1690, just where the general error begins, as that is 60 high
// and centred on 1720. Changing one of these numbers means checking its neighbours.
constexpr float kSectionHeight = 890;
constexpr float kGeneralErrorY = 1720;
constexpr float kCreateY = 1810;
// A field: its caption over its control.
constexpr float kCaption = 50;
// The caption, a gap of 8 and the control. Field, the start row and the scene row all place their
// control by this same sum, so the three parts have to change together.
constexpr float kFieldHeight = kCaption + 8 + theme::kTouchMin;
constexpr float kDetailsText = 90;  // a toggle's two-line explanation
// Error texts read as errors without taking the accent, which marks the main action.
constexpr theme::TextStyle kErrorText{theme::kCaptionSize, Color::Rgb(255, 120, 110)};
// The selector: tabs, sort bar, list.
constexpr float kTabsY = 385;
// A centre, like kTabsY: the sort bars are 120 high and so reach from 465 to 585, leaving 20
// before the list's top edge at 605.
constexpr float kSortY = 525;
constexpr float kListTop = 605;
constexpr float kListBottom = 1880;

// The advanced section: the race parameters fill what the scene choice leaves of it.
class AdvancedLayout : public Component {
public:
    // Asks for LateUpdate calls; without this the panel would keep the size it got when the
    // section was built.
    AdvancedLayout() { wantsLateUpdate_ = true; }
    // Weak handles, as the nodes belong to the page. The panel is required for any layout to
    // happen; a missing scene just counts as hidden.
    NodeRef scene, panel;

    // The layout is worked out afresh from whether the scene row is active, so code that shows or
    // hides the row has nothing to tell this component.
    void LateUpdate() override {
        NodePtr p = panel.lock();
        NodePtr s = scene.lock();
        if (!p) return;
        const float top = s && s->ActiveSelf() ? kFieldHeight + theme::kGap : 0;
        const float height = kSectionHeight - top;
        p->anchoredPosition = {0, top + height / 2};
        p->sizeDelta = {Engine::kCanvasWidth, height};
        if (Node* scroll = p->Find("Scroll")) {
            // The scroll area's top edge is kept and only its bottom is stretched to the panel's
            // foot. For example, centre 400 and height 600 give a top of 100; in a panel 890 high
            // it becomes 790 high, centred on 495. The next pass finds 495 - 395 = 100 again, so
            // repeated runs do not drift.
            const float from = scroll->anchoredPosition.y - scroll->sizeDelta.y / 2;
            scroll->sizeDelta = {Engine::kCanvasWidth, height - from};
            scroll->anchoredPosition = {0, from + (height - from) / 2};
        }
    }
};

Text& TextAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
             const theme::TextStyle& style, const std::string& text = "",
             TextAlign align = TextAlign::Left) {
    NodePtr n = ui::Anchored(parent, name, anchor, pos, size);
    Text& t = ui::Label(*n, text, style);
    t.alignment = align;
    return t;
}

// The node must have a Button. The manager is held by Ref and looked up on each click, so a click
// that comes after it has gone does nothing.
template <class Action>
void OnClick(Node& node, Cat6Manager& events, Action action) {
    Ref<Cat6Manager> self(&events);
    node.GetComponent<Button>()->onClick.Add([self, action] {
        if (Cat6Manager* m = self.Get()) action(*m);
    });
}

// The colour of the selected state is left to the caller: the main tabs of a page pass the accent,
// while sort and section tabs pass the quieter raised surface.
MenuButton& Tab(Node& parent, const std::string& name, const std::string& group, Vec2 pos,
                float width, const std::string& label, Color selected) {
    return MenuButton::MakeTab(parent, name, group, kTop, pos, {width, theme::kTouchMin}, label,
                               theme::kSecondaryButton, theme::kSurface, selected);
}

// A column that scrolls: returns the content the rows go under, laid out top to bottom.
NodePtr ScrollColumn(Node& parent, const std::string& name, float top, float height) {
    NodePtr view =
        ui::Anchored(parent, name, kTop, {0, top + height / 2}, {Engine::kCanvasWidth, height});
    view->AddComponent<RectMask>();
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    // The content starts with no height and its pivot at the top, so it grows downwards as the
    // column fits itself to its rows. With a centred pivot, added rows would push the first ones
    // up out of view.
    NodePtr content = ui::Anchored(*view, "Content", kTop, {0, 0}, {kWidth, 0});
    content->pivot = {0.5f, 0};
    auto& column = content->AddComponent<VerticalLayoutGroup>();
    column.spacing = theme::kGap;
    column.fitToChildren = true;
    scroll.content = content->Weak();
    // The view is what comes back, because the form shows and hides a section as a whole. Rows go
    // under its "Content" child, which ContentOf fetches.
    return view;
}

// Only for nodes made by ScrollColumn: the child is used without a check. The advanced section is
// a plain node, so its builder adds rows to the section itself.
Node& ContentOf(Node& view) {
    return *view.Find("Content");
}

// The position matters only where no layout group arranges the rows, as in the advanced section:
// there the row sits flush with the parent's top edge.
NodePtr Row(Node& column, const std::string& name, float height) {
    return ui::Anchored(column, name, kTop, {0, height / 2}, {kWidth, height});
}

// A captioned input.
InputField& Field(Node& column, const std::string& name, const std::string& caption,
                  InputField::ContentType content, NodePtr* rowOut = nullptr) {
    // The whole row is handed out through rowOut when asked for, so that a caller can hide the
    // caption and the input together. The laps and the bot power fields use this.
    NodePtr row = Row(column, name, kFieldHeight);
    TextAt(*row, "Caption", {0, 0}, {kWidth / 2, kCaption / 2}, {kWidth, kCaption},
           theme::kSecondaryText, caption);
    InputField& input = ui::MakeInput(*row, "Input", kTop, {0, kCaption + 8 + theme::kTouchMin / 2},
                                      {kWidth, theme::kTouchMin});
    input.contentType = content;
    if (rowOut) *rowOut = row;
    return input;
}

// The row starts hidden with its message already in it. Rows made with an empty text, such as the
// bot power ones, need a message written before they are shown.
Ref<Text> ErrorRow(Node& column, const std::string& name, const std::string& text) {
    NodePtr row = Row(column, name, 50);
    Text& t = ui::Label(*row, text, kErrorText);
    t.alignment = TextAlign::Left;
    row->SetActive(false);
    return Ref<Text>(&t);
}

// A switch beside its caption, with the two explanations under it (one shows at a time).
Toggle& SwitchRow(Node& column, const std::string& name, const std::string& caption,
                  const std::string& onText, const std::string& offText, NodeRef& onRef,
                  NodeRef& offRef, NodePtr* rowOut = nullptr) {
    NodePtr row = Row(column, name, theme::kTouchMin + kDetailsText);
    TextAt(*row, "Caption", {0, 0}, {(kWidth - 220) / 2, theme::kTouchMin / 2},
           {kWidth - 220, theme::kTouchMin}, theme::kBodyText, caption);
    Toggle& toggle = ui::MakeToggle(*row, "Toggle", {1, 0}, {-80, theme::kTouchMin / 2});
    // Both explanations are placed at this one spot below the switch, so the row needs room for
    // one of them only. Handles to both go back through onRef and offRef.
    const Vec2 at{kWidth / 2, theme::kTouchMin + kDetailsText / 2};
    const Vec2 size{kWidth, kDetailsText};
    onRef =
        TextAt(*row, "OnDetails", {0, 0}, at, size, theme::kSecondaryText, onText).GetNode().Weak();
    offRef = TextAt(*row, "OffDetails", {0, 0}, at, size, theme::kSecondaryText, offText)
                 .GetNode()
                 .Weak();
    if (rowOut) *rowOut = row;
    return toggle;
}

// Pages/6-1: RaceCard, GroupRideCard.
void BuildChoicePage(Node& page, Cat6Manager& events) {
    page.AddComponent<Image>().color = theme::kBackground;
    TextAt(page, "Hint", kTop, {0, 400}, {kWidth, 60}, theme::kSecondaryText,
           "What would you like to organise?", TextAlign::Center);
    struct Choice {
        const char* name;
        const char* label;
        const char* detail;
        const char* icon;
        bool group;
    };
    static constexpr Choice kChoices[] = {
        {"RaceCard", "RACE", "Riders race for the line, with bots if you like.", "emoji_events",
         false},
        {"GroupRideCard", "GROUP RIDE", "Ride together at one pace, with a workout if you like.",
         "directions_bike", true}};
    // The cards are 520 high and 580 apart, which leaves 60 between them: the first covers 460 to
    // 980, the second is centred on 1300 and covers 1040 to 1560.
    float y = 720;
    for (const Choice& c : kChoices) {
        NodePtr card =
            ui::MakeButton(page, c.name, kTop, {0, y}, {kWidth, 520}, "", theme::kSecondaryButton);
        card->GetComponent<Image>()->cornerRadius = theme::kCardRadius;
        auto& glyph =
            ui::Anchored(*card, "Icon", kTop, {0, 130}, {160, 160})->AddComponent<Image>();
        glyph.sprite = c.icon;
        glyph.color = theme::kText;
        // The icon sits on top of the card's button, so it lets touches through; otherwise a press
        // on the icon would miss the card.
        glyph.raycastTarget = false;
        TextAt(*card, "Title", kTop, {0, 290}, {kWidth - 80, 80}, theme::kTitleText, c.label,
               TextAlign::Center);
        TextAt(*card, "Detail", kTop, {0, 400}, {kWidth - 80, 100}, theme::kSecondaryText, c.detail,
               TextAlign::Center);
        // Copied to a local so that the handler keeps a plain bool of its own and not the loop's
        // reference.
        const bool group = c.group;
        OnClick(*card, events, [group](Cat6Manager& m) { m.OpenOrganizeEventBtn(group); });
        y += 580;
    }
}

// Pages/6-5: RoadsTab, OrvaneTab, NolviSort (Length, Elevation), OrvaneSort (Created, Length,
// Elevation), RoadList.
void BuildSelectorPage(Node& page, Cat6Manager& events) {
    page.AddComponent<Image>().color = theme::kBackground;
    MenuButton& roads =
        Tab(page, "RoadsTab", "OrganizeRoads", {-255, kTabsY}, 490, "NOLVI ROADS", theme::kAccent);
    MenuButton& orvane =
        Tab(page, "OrvaneTab", "OrganizeRoads", {255, kTabsY}, 490, "ORVANE ROADS", theme::kAccent);
    // The filter is read from the manager at the click, not when the page is built, so going back
    // to a tab uses whichever sort order is current by then.
    OnClick(roads.GetNode(), events, [](Cat6Manager& m) { m.ShowRoadTab(m.currentNolviFilter); });
    OnClick(orvane.GetNode(), events,
            [](Cat6Manager& m) { m.ShowOrvaneTab(m.currentOrvaneFilter); });
    events.roadTabButton = &roads;
    events.orvaneTabButton = &orvane;

    NodePtr nolviBar = ui::Anchored(page, "NolviSort", kTop, {0, kSortY}, {kWidth, 120});
    const char* nolviLabels[] = {"LENGTH", "ELEVATION"};
    // The index is both the filter given to ShowRoadTab and the button's position in
    // nolviSortButtons: 0 is length, 1 is elevation. The buttons must therefore be pushed in this
    // order, and only once.
    for (int i = 0; i < 2; ++i) {
        MenuButton& b = Tab(*nolviBar, nolviLabels[i][0] == 'L' ? "Length" : "Elevation",
                            "OrganizeNolviSort", {-255.0f + 510.0f * static_cast<float>(i), 60},
                            490, nolviLabels[i], theme::kSurfaceRaised);
        OnClick(b.GetNode(), events, [i](Cat6Manager& m) { m.ShowRoadTab(i); });
        events.nolviSortButtons.push_back(Ref<MenuButton>(&b));
    }
    NodePtr orvaneBar = ui::Anchored(page, "OrvaneSort", kTop, {0, kSortY}, {kWidth, 120});
    const char* orvaneNames[] = {"Created", "Length", "Elevation"};
    const char* orvaneLabels[] = {"CREATED", "LENGTH", "ELEVATION"};
    // These indices are not interchangeable with the ones above: created comes first here, so
    // length is 1 and elevation 2, where the other bar has 0 and 1. The centres are -340, 0 and
    // 340.
    for (int i = 0; i < 3; ++i) {
        MenuButton& b = Tab(*orvaneBar, orvaneNames[i], "OrganizeOrvaneSort",
                            {-340.0f + 340.0f * static_cast<float>(i), 60}, 320, orvaneLabels[i],
                            theme::kSurfaceRaised);
        OnClick(b.GetNode(), events, [i](Cat6Manager& m) { m.ShowOrvaneTab(i); });
        events.orvaneSortButtons.push_back(Ref<MenuButton>(&b));
    }
    // Both bars occupy the same place, so only one may show. The page starts with the bar that
    // belongs to the left tab.
    orvaneBar->SetActive(false);
    events.nolviSortBar = nolviBar->Weak();
    events.orvaneSortBar = orvaneBar->Weak();

    // The list is given by its edges: 1880 - 605 = 1275 high, so its centre goes to 605 + 637.5 =
    // 1242.5.
    const float height = kListBottom - kListTop;
    NodePtr list =
        ui::Anchored(page, "RoadList", kTop, {0, kListTop + height / 2}, {kWidth, height});
    list->AddComponent<RectMask>();
    events.roadSelectorList = &ActivityScroll::Make(*list);
}

// The chosen road's card: the one-road carousel where the banner is, the road's facts and the
// CHANGE ROAD button.
void BuildRoadCard(Node& form, Cat6Manager& events) {
    NodePtr card = ui::Card(form, "RoadCard", kTop, {0, kCardTop + kCardHeight / 2},
                            {kWidth, kCardHeight}, theme::kSurface);
    // Centred on 230 and 420 wide, the banner covers 20 to 440 of the card, with 20 above and
    // below it as well. The text column then starts at 460, after the same gap.
    NodePtr banner = ui::Anchored(*card, "Banner", {0, 0.5f}, {230, 0}, {420, kCardHeight - 40});
    NodePtr picture = ui::Stretched(*banner, "Picture");
    picture->AddComponent<RawImage>().color = Color::Clear();  // until the picture arrives
    events.organizeRoadBanner = &picture->AddComponent<WebImage>();
    events.organizeRoadsScroll = &OptimizedScrollViews::EventRoads::OrganizeEventRoadsScroll::Make(
        // A card keeps a margin each side: wider by those, its picture covers the banner.
        *banner, {0, (kCardHeight - 40) / 2}, {420 + 2 * theme::kMargin, kCardHeight - 40});
    const float left = 460;
    // What remains is 1000 - 460 - 20 = 520. The flag takes 460 to 540 and the label 560 to 980,
    // hence the offset of 100 and the width of width - 100.
    const float width = kWidth - left - 20;
    auto& flag =
        ui::Anchored(*card, "Flag", {0, 0}, {left + 40, 50}, {80, 60})->AddComponent<Image>();
    flag.preserveAspect = true;
    flag.raycastTarget = false;
    flag.GetNode().SetActive(false);
    events.organizeRoadFlag = &flag;
    events.organizeRoadLabel =
        &TextAt(*card, "Label", {0, 0}, {left + 100 + (width - 100) / 2, 50}, {width - 100, 60},
                {theme::kBodySize, theme::kText, true}, "CHOOSE A ROAD");
    // The label has a single line's height and the figures lie right under it, so a long road name
    // must not wrap onto them.
    events.organizeRoadLabel.Get()->wrap = false;
    // Three equal cells of about 173, centred at a half, one and a half and two and a half cells:
    // roughly 547, 720 and 893.
    const float third = width / 3;
    events.organizeRoadLength = &TextAt(*card, "Length", {0, 0}, {left + third / 2, 120},
                                        {third, 44}, theme::kSecondaryText);
    events.organizeRoadElevation = &TextAt(*card, "Elevation", {0, 0}, {left + third * 1.5f, 120},
                                           {third, 44}, theme::kSecondaryText);
    events.organizeRoadGrade = &TextAt(*card, "Grade", {0, 0}, {left + third * 2.5f, 120},
                                       {third, 44}, theme::kSecondaryText);
    // Placed from the card's foot, so the button's lower edge stays 20 above it whatever the touch
    // size is.
    NodePtr change =
        ui::MakeButton(*card, "ChangeRoadButton", {0, 0},
                       {left + width / 2, kCardHeight - 20 - theme::kTouchMin / 2},
                       {width, theme::kTouchMin}, "CHANGE ROAD", theme::kSecondaryButton);
    OnClick(*change, events, [](Cat6Manager& m) { m.SelecRoadButton(); });
}

void BuildDetailsSection(Node& section, Cat6Manager& events) {
    Node& column = ContentOf(section);
    events.organizeEventName =
        &Field(column, "Name", "EVENT NAME", InputField::ContentType::Standard);
    events.organizeErrorName = ErrorRow(column, "NameError", "Please give the event a name.");
    NodePtr start = Row(column, "Start", kFieldHeight);
    TextAt(*start, "Caption", {0, 0}, {kWidth / 2, kCaption / 2}, {kWidth, kCaption},
           theme::kSecondaryText, "START (YOUR LOCAL TIME)");
    // Two halves with one gap between them, each centred (half + gap) / 2 from the middle. With a
    // gap of 20, for example, each is 490 wide and centred on -255 or 255.
    const float half = (kWidth - theme::kGap) / 2;
    const float y = kCaption + 8 + theme::kTouchMin / 2;
    NodePtr date = ui::MakeButton(*start, "DateButton", kTop, {-(half + theme::kGap) / 2, y},
                                  {half, theme::kTouchMin}, "", theme::kSecondaryButton);
    NodePtr time = ui::MakeButton(*start, "TimeButton", kTop, {(half + theme::kGap) / 2, y},
                                  {half, theme::kTouchMin}, "", theme::kSecondaryButton);
    // The buttons are made with no text; their labels are kept so that the chosen date and time
    // can be written in. This relies on MakeButton naming its text child "Label".
    events.organizeDateLabel = date->Find("Label")->GetComponent<Text>();
    events.organizeTimeLabel = time->Find("Label")->GetComponent<Text>();
    OnClick(*date, events, [](Cat6Manager& m) { m.ClickDateButton(); });
    OnClick(*time, events, [](Cat6Manager& m) { m.ClickTimeButton(); });
    events.organizeErrorDate = ErrorRow(column, "DateError", "Please check the date.");
    events.organizeErrorTime = ErrorRow(column, "TimeError", "Please check the time.");

    events.organizeEventDescription =
        &Field(column, "Description", "DESCRIPTION", InputField::ContentType::Standard);
    events.organizeErrorDescription =
        ErrorRow(column, "DescriptionError", "Please check the description.");
    // Only the toggle is made and stored here. Its change handler is attached in BuildBotsSection,
    // so this section has to be built first.
    Toggle& promote =
        SwitchRow(column, "Promote", "PROMOTE EVENT", "Listed for every rider: anyone can sign up.",
                  "Private: only riders with its code can find it.", events.promotedDetails,
                  events.privateDetails);
    events.organizeEventPrivateToggle = &promote;
    NodePtr laps;
    events.organizeEventLaps =
        &Field(column, "Laps", "LAPS", InputField::ContentType::IntegerNumber, &laps);
    events.organizeLapsPanel = laps->Weak();
    // The race parameters' laps follow the form's.
    Ref<Cat6Manager> self(&events);
    // The race parameters are looked up when the edit ends, so they may be set after the form is
    // built. If there are none, the edit has no further effect here. The typed text is not passed
    // on.
    events.organizeEventLaps->onEndEdit.Add([self](const std::string&) {
        Cat6Manager* m = self.Get();
        if (RaceParams* params = m ? m->raceParams.Get() : nullptr) params->SetLaps();
    });
    events.organizeErrorLaps = ErrorRow(column, "LapsError", "Please check the laps.");

    // The events pages write the minimum-riders note; it lives in this section.
    if (Text* note = events.organizeNote.Get()) {
        // The node is moved and not copied, so organizeNote still points at the same text. It was
        // anchored to the foot of its former page, so the anchors, the width and the alignment are
        // all reset to suit a row in this column.
        Node& n = note->GetNode();
        n.SetParent(&column);
        n.anchorMin = n.anchorMax = kTop;
        n.sizeDelta = {kWidth, 100};
        note->alignment = TextAlign::Left;
    }
}

void BuildBotsSection(Node& section, Cat6Manager& events) {
    Node& column = ContentOf(section);
    InputField& bots =
        Field(column, "Bots", "BOTS (0 TO 100)", InputField::ContentType::IntegerNumber);
    events.organizeEventBots = &bots;
    // These handles are filled by Field through rowOut; the manager then keeps them weakly, so
    // that each power field can be hidden together with its caption.
    NodePtr minPanel, maxPanel;
    InputField& minPower = Field(column, "MinPower", "LEAST BOT POWER (W)",
                                 InputField::ContentType::IntegerNumber, &minPanel);
    events.organizeEventMinPower = &minPower;
    events.organizeMinPowerPanel = minPanel->Weak();
    events.organizeErrorMinPower = ErrorRow(column, "MinPowerError", "");
    InputField& maxPower = Field(column, "MaxPower", "HIGHEST BOT POWER (W)",
                                 InputField::ContentType::IntegerNumber, &maxPanel);
    events.organizeEventMaxPower = &maxPower;
    events.organizeMaxPowerPanel = maxPanel->Weak();
    events.organizeErrorMaxPower = ErrorRow(column, "MaxPowerError", "");
    NodePtr distribution;
    Toggle& random = SwitchRow(column, "Distribution", "RANDOM POWERS",
                               "Each bot gets a power at random within the range.",
                               "The bots' powers are spread evenly over the range.",
                               events.randomDetails, events.distributedDetails, &distribution);
    events.organizeEventDistributionToggle = &random;
    events.organizeDistributionPanel = distribution->Weak();

    Ref<Cat6Manager> self(&events);
    // The number tells the manager which field was edited: 0 for the count of bots, 1 for the
    // least power, 2 for the highest. The text itself is dropped, so the order of these numbers is
    // the whole message.
    bots.onEndEdit.Add([self](const std::string&) {
        if (Cat6Manager* m = self.Get()) m->InputFieldFinishedEdit(0);
    });
    minPower.onEndEdit.Add([self](const std::string&) {
        if (Cat6Manager* m = self.Get()) m->InputFieldFinishedEdit(1);
    });
    maxPower.onEndEdit.Add([self](const std::string&) {
        if (Cat6Manager* m = self.Get()) m->InputFieldFinishedEdit(2);
    });
    random.onValueChanged.Add([self](bool on) {
        if (Cat6Manager* m = self.Get()) m->setDistributionToggle(on);
    });
    // The promote toggle belongs to the details section and exists only if that was built earlier.
    // If it is missing, its handler is left out without any notice.
    if (Toggle* promote = events.organizeEventPrivateToggle.Get())
        promote->onValueChanged.Add([self](bool on) {
            if (Cat6Manager* m = self.Get()) m->setPrivateToggle(on);
        });
}

void BuildWorkoutSection(Node& section, Cat6Manager& events) {
    Node& column = ContentOf(section);
    NodePtr choose =
        ui::MakeButton(column, "ChooseWorkoutButton", kTop, {0, theme::kTouchMin / 2},
                       {kWidth, theme::kTouchMin}, "CHOOSE WORKOUT", theme::kSecondaryButton);
    OnClick(*choose, events, [](Cat6Manager& m) { m.OpenSelectWorkoutPage(); });
    NodePtr card =
        ui::Card(column, "WorkoutDetails", kTop, {0, 210}, {kWidth, 420}, theme::kSurface);
    events.organizeWorkoutName = &TextAt(*card, "Name", kTop, {0, 50}, {kWidth - 60, 60},
                                         {theme::kBodySize, theme::kText, true});
    events.organizeWorkoutName.Get()->wrap = false;
    events.organizeWorkoutGraph =
        &BuildWorkoutGraph(*card, "Graph", kTop, {0, 180}, {kWidth - 60, 170}, false);
    // Four cells of 940 / 4 = 235. Subtracting 1.5 from the index centres the group on the card:
    // the cells lie at -352.5, -117.5, 117.5 and 352.5.
    const float cell = (kWidth - 60) / 4;
    auto figure = [&](const char* name, const char* caption, int i) -> Ref<Text> {
        NodePtr n = ui::Anchored(*card, name, kTop, {(static_cast<float>(i) - 1.5f) * cell, 345},
                                 {cell, 100});
        TextAt(*n, "Caption", kTop, {0, 18}, {cell, 32}, {theme::kSmallSize, theme::kTextDim},
               caption, TextAlign::Center);
        return Ref<Text>(&TextAt(*n, "Value", kTop, {0, 62}, {cell, 48},
                                 {theme::kCaptionSize, theme::kText, true}, "", TextAlign::Center));
    };
    events.organizeWorkoutDuration = figure("Duration", "DURATION", 0);
    events.organizeWorkoutIF = figure("IF", "IF", 1);
    events.organizeWorkoutTSS = figure("TSS", "TSS", 2);
    events.organizeWorkoutFTP = figure("FTP", "FTP", 3);
    // The card starts hidden, as its name and figures are still empty at this point.
    card->SetActive(false);
    events.organizeWorkoutDetails = card->Weak();
}

// Unlike the other sections this one has no scrolling column. Its rows go straight onto the
// section at its top edge, and AdvancedLayout gives the race parameters the space below the scene
// row.
void BuildAdvancedSection(Node& section, Cat6Manager& events) {
    NodeRef unused;
    NodePtr direction;
    Toggle& normal =
        SwitchRow(section, "Direction", "NORMAL DIRECTION", "The road is ridden as it was drawn.",
                  "The road is ridden the other way round.", unused, unused, &direction);
    events.organizeEventDirectionToggle = &normal;
    direction->SetActive(false);
    events.organizeDirectionPanel = direction->Weak();

    NodePtr scene = Row(section, "SceneContainer", kFieldHeight);
    TextAt(*scene, "Caption", {0, 0}, {kWidth / 2, kCaption / 2}, {kWidth, kCaption},
           theme::kSecondaryText, "SCENE");
    NodePtr box =
        ui::Anchored(*scene, "SceneDropdown", kTop, {0, kCaption + 8 + theme::kTouchMin / 2},
                     {kWidth, theme::kTouchMin});
    auto& fill = box->AddComponent<Image>();
    fill.color = theme::kSurfaceRaised;
    fill.cornerRadius = theme::kControlRadius;
    // The anchor is the left edge but the position is the centre, so half of the 840 width is
    // added: the text begins exactly one gap in from the left.
    NodePtr caption = ui::Anchored(*box, "Caption", {0, 0.5f}, {theme::kGap + 420, 0}, {840, 100});
    Text& shown = ui::Label(*caption, "", theme::kBodyText);
    shown.alignment = TextAlign::Left;
    shown.wrap = false;
    TextAt(*box, "Arrow", {1, 0.5f}, {-60, 0}, {80, 100}, theme::kBodyText, "\xE2\x96\xBE",
           TextAlign::Center);
    auto& dropdown = box->AddComponent<Dropdown>();
    dropdown.captionText = caption->Weak();
    dropdown.itemHeight = theme::kTouchMin;
    // Hidden at the start, which AdvancedLayout takes as no space used: the race parameters then
    // get all 890 of the section.
    scene->SetActive(false);
    events.organizeSceneDropdown = &dropdown;
    events.organizeSceneContainer = scene->Weak();

    // The race parameters take the rest of the section, scrolling on their own.
    auto& layout = section.AddComponent<AdvancedLayout>();
    layout.scene = scene->Weak();
    // The race parameters are an existing node that is moved in here, so raceParams must be set
    // before the form is built; otherwise the section is left without them. The anchors go to the
    // top because AdvancedLayout measures from the section's top edge.
    if (RaceParams* params = events.raceParams.Get()) {
        Node& panel = params->GetNode();
        panel.SetParent(&section);
        panel.anchorMin = panel.anchorMax = kTop;
        layout.panel = panel.Weak();
        // Run once by hand, after both handles are set, so that the panel has its proper size at
        // once and does not wait for the first late update.
        layout.LateUpdate();
    }
}

// Pages/6-2: RoadCard, the section tabs, Sections (Details, Bots, Workout, Advanced), the
// general error and CREATE.
void BuildFormPage(Node& page, Cat6Manager& events) {
    page.AddComponent<Image>().color = theme::kBackground;
    BuildRoadCard(page, events);
    const char* names[] = {"DetailsButton", "BotsButton", "WorkoutButton", "AdvancedButton"};
    const char* labels[] = {"DETAILS", "BOTS", "WORKOUT", "ADVANCED"};
    // The tabs share the row: a race's three fill it as a group ride's four do.
    NodePtr tabs =
        ui::Anchored(page, "SectionTabs", kTop, {0, kSectionTabsY}, {kWidth, theme::kTouchMin});
    auto& row = tabs->AddComponent<HorizontalLayoutGroup>();
    row.spacing = theme::kGap;
    row.childControlWidth = true;
    row.childControlHeight = true;
    // The width for four tabs and three gaps, for example 235 with a gap of 20. It is only a
    // starting value, since the row controls its children's widths.
    const float tab = (kWidth - 3 * theme::kGap) / 4;
    for (int i = 0; i < 4; ++i) {
        MenuButton& b = Tab(*tabs, names[i], "OrganizeSections", {0, theme::kTouchMin / 2}, tab,
                            labels[i], theme::kSurfaceRaised);
        // The index given to GroupRideCreateSelectSection is the tab's position, so the names, the
        // labels and the list of sections further down must keep one order: details, bots,
        // workout, advanced.
        OnClick(b.GetNode(), events, [i](Cat6Manager& m) { m.GroupRideCreateSelectSection(i); });
        events.GroupRideSectionsBtns.push_back(Ref<MenuButton>(&b));
    }
    NodePtr details = ScrollColumn(page, "DetailsSection", kSectionTop, kSectionHeight);
    NodePtr bots = ScrollColumn(page, "BotsSection", kSectionTop, kSectionHeight);
    NodePtr workout = ScrollColumn(page, "WorkoutSection", kSectionTop, kSectionHeight);
    NodePtr advanced =
        ui::Anchored(page, "AdvancedSection", kTop, {0, kSectionTop + kSectionHeight / 2},
                     {Engine::kCanvasWidth, kSectionHeight});
    // Details must come before bots, since the bots builder attaches the handler of the promote
    // toggle made here. The advanced section only needs raceParams and its own node.
    BuildDetailsSection(*details, events);
    BuildBotsSection(*bots, events);
    BuildWorkoutSection(*workout, events);
    BuildAdvancedSection(*advanced, events);
    for (const NodePtr& s : {details, bots, workout, advanced}) {
        events.GroupRideSections.push_back(s->Weak());
        // All four sections lie in the same area, so exactly one starts active: the details.
        s->SetActive(s == details);
    }

    Text& general = TextAt(page, "GeneralError", kTop, {0, kGeneralErrorY}, {kWidth, 60},
                           kErrorText, "", TextAlign::Center);
    general.GetNode().SetActive(false);
    events.organizeErrorGeneral = &general;
    NodePtr create = ui::MakeButton(page, "CreateButton", kTop, {0, kCreateY},
                                    {kWidth, theme::kTouchMin}, "CREATE", theme::kPrimaryButton);
    OnClick(*create, events, [](Cat6Manager& m) { m.OnCreateEvent(); });
}

// Pages/6-6: LibraryTab, UploadsTab, WorkoutsList, NoLibraryNote, NoUploadsNote (Address).
void BuildPickerPage(Node& page, Cat6Manager& events) {
    page.AddComponent<Image>().color = theme::kBackground;
    MenuButton& library =
        Tab(page, "LibraryTab", "OrganizeWorkouts", {-255, kTabsY}, 490, "LIBRARY", theme::kAccent);
    MenuButton& uploads = Tab(page, "UploadsTab", "OrganizeWorkouts", {255, kTabsY}, 490,
                              "MY UPLOADS", theme::kAccent);
    OnClick(library.GetNode(), events, [](Cat6Manager& m) { m.getLibraryWorkouts(); });
    OnClick(uploads.GetNode(), events, [](Cat6Manager& m) { m.getUploadsWorkouts(); });
    events.workoutLibraryTab = &library;
    events.workoutUploadsTab = &uploads;
    // From 470 to 1880 is 1410, which puts the list's centre at 1175. It starts higher than the
    // road list because this page has no sort bar under its tabs.
    const float height = kListBottom - 470;
    NodePtr list =
        ui::Anchored(page, "WorkoutsList", kTop, {0, 470 + height / 2}, {kWidth, height});
    list->AddComponent<RectMask>();
    // Two handles are kept for one list: the node, by which it can be shown or hidden, and below
    // it the scroll component that fills it.
    events.workoutsList = list->Weak();
    events.workoutsScroll = &OptimizedScrollViews::Workouts::WorkoutsScroll::Make<
        OptimizedScrollViews::Workouts::WorkoutsScrollGroupRides>(*list);

    NodePtr noLibrary =
        ui::Card(page, "NoLibraryNote", kTop, {0, 640}, {kWidth, 240}, theme::kSurface);
    TextAt(*noLibrary, "Text", kCentre, {0, 0}, {kWidth - 2 * theme::kPadding, 160},
           theme::kBodyText, "There are no workouts in the library yet.", TextAlign::Center);
    noLibrary->SetActive(false);
    events.noLibraryWorkoutsNote = noLibrary->Weak();
    // Taller than the library note to make room for the address, yet both start at the same
    // height: 640 - 120 and 690 - 170 are both 520.
    NodePtr noUploads =
        ui::Card(page, "NoUploadsNote", kTop, {0, 690}, {kWidth, 340}, theme::kSurface);
    TextAt(*noUploads, "Text", kTop, {0, 110}, {kWidth - 2 * theme::kPadding, 140},
           theme::kBodyText,
           "You have not uploaded any workouts. Send your workout files to:", TextAlign::Center);
    // Left empty here and stored, so that the address can be written in later, before or while the
    // note is shown.
    events.uploadsWorkoutsAddress =
        &TextAt(*noUploads, "Address", kTop, {0, 250}, {kWidth - 2 * theme::kPadding, 60},
                {theme::kBodySize, theme::kText, true}, "", TextAlign::Center);
    noUploads->SetActive(false);
    events.noUploadsWorkoutsNote = noUploads->Weak();
}

}  // namespace

// Takes four existing pages and fills them. BuildOrganizeNote must have run and raceParams must be
// set beforehand, because the form adopts both nodes as it is built and does not look for them
// again. Run it once per manager: the sort buttons, the section tabs and the sections are appended
// to lists, so a second run would shift their indices.
void BuildOrganizePages(Node& choice, Node& form, Node& selector, Node& picker,
                        Cat6Manager& events) {
    events.organizeChoicePage = choice.GetComponent<MAPage>();
    events.organizeFormPage = form.GetComponent<MAPage>();
    events.roadSelectorPage = selector.GetComponent<MAPage>();
    events.workoutPickerPage = picker.GetComponent<MAPage>();
    BuildChoicePage(choice, events);
    BuildSelectorPage(selector, events);
    BuildFormPage(form, events);
    BuildPickerPage(picker, events);
}

}  // namespace nolvi
