/*
 * Builds the activity browser and its search form as node trees and stores references to their
 * parts in the ActivityBrowser component, which does the work when a control is tapped.
 * BuildActivityBrowser goes from the tab bar down to the list, the notices and the wheels, and
 * finishes with BuildSearchForm, which hangs the form on the page instead of the browser. Taps
 * reach the component through OnClick. Filter bars, notices, wheels and form are left inactive
 * here, so it is up to the component to show them.
 */
#include <functional>
#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/Spinner.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "roads_events/ActivityScroll.h"

namespace nolvi {

namespace {

// Anchor in the middle of the parent's top edge. Offsets used with it give the centre of the new
// node, with y growing downwards and x counted from the middle.
constexpr Vec2 kTop{0.5f, 0};
constexpr float kWidth = 1000;
constexpr float kHeight = 900;
// Three tabs take 810 of the 1000 units plus two gaps; the rest of the bar has to hold the refresh
// button at the right end.
constexpr float kTabWidth = 270;
constexpr float kBarY = 200;  // the filter bars' centre
// The list starts a gap under the filter bars, so its first row stands clear of the keys.
constexpr float kListTop = kBarY + theme::kTouchMin / 2 + theme::kGap;
// The tabs' own colours: the line under the tab bar takes the colour of the tab shown.
constexpr Color kRoadsColor = Color::Rgb(38, 166, 154);
constexpr Color kEventsColor = Color::Rgb(149, 117, 205);
constexpr Color kWorkoutsColor = Color::Rgb(66, 165, 245);
// Filter keys: smaller labels, so "ELEVATION" and "SIGNED UP" fit a third of the bar.
constexpr theme::ButtonStyle kFilterButton{
    theme::kSurface, {theme::kCaptionSize, theme::kText, true}, theme::kTouchMin};
constexpr theme::ButtonStyle kTabButton{
    theme::kSurface, {theme::kBodySize, theme::kText, true}, theme::kTouchMin};
constexpr theme::ButtonStyle kBarIconButton{theme::kSurface, {56, theme::kText}, theme::kTouchMin};
constexpr float kFormWidth = 960;
// Width left inside the form once the padding is taken off both sides; inputs, choices and the
// button row all line up with it.
constexpr float kFieldWidth = kFormWidth - 2 * theme::kPadding;
// Distance between the centres of two neighbouring form rows: one control height and one gap.
constexpr float kRowStep = theme::kTouchMin + theme::kGap;

// Runs the action on the browser when the node is tapped. The node must already carry a Button, as
// the result of the lookup is used unchecked. The listener keeps its own copy of the action and a
// Ref to the browser, so a tap after the browser is gone has no effect.
void OnClick(Node& node, ActivityBrowser& browser, std::function<void(ActivityBrowser&)> action) {
    Ref<ActivityBrowser> self(&browser);
    node.GetComponent<Button>()->onClick.Add([self, action] {
        if (ActivityBrowser* b = self.Get()) action(*b);
    });
}

// A tab or filter key: a button whose fill and label show whether it is the group's choice.
Ref<MenuButton> Key(Node& parent, const std::string& name, float x, float width,
                    const std::string& label, const std::string& group,
                    const theme::ButtonStyle& style, Color selected) {
    // The caller gives x as the key's left edge, but nodes are placed by their centre, hence the
    // added half width. The second tab, for example, starts at 270 plus a gap and is centred at
    // 405 plus a gap.
    MenuButton& key =
        MenuButton::MakeTab(parent, name, group, {0, 0.5f}, {x + width / 2, 0},
                            {width, theme::kTouchMin}, label, style, style.fill, selected);
    // Keys start out unselected, so no choice is shown until code elsewhere selects one of the
    // group.
    key.Deselect();
    return Ref<MenuButton>(&key);
}

// Three keys over the bar's width, leaving room on the right.
std::array<Ref<MenuButton>, 3> Keys(Node& bar, const std::array<const char*, 3>& names,
                                    const std::array<const char*, 3>& labels, const char* group,
                                    float room) {
    // Takes the reserved room and the two gaps off the bar and splits the rest in three. The last
    // key then ends at kWidth - room, whatever the gap is.
    const float width = (kWidth - room - 2 * theme::kGap) / 3;
    std::array<Ref<MenuButton>, 3> keys;
    for (std::size_t i = 0; i < 3; ++i)
        keys[i] = Key(bar, names[i], float(i) * (width + theme::kGap), width, labels[i], group,
                      kFilterButton, theme::kAccent);
    return keys;
}

// Makes a hidden text 160 units below the top of the list. The notices share this spot, so two
// shown together would overlap. The text ignores touches so that it does not block the list, and
// callers keep weak references because the browser node holds the notice.
NodePtr Notice(Node& browser, const std::string& name, const std::string& text) {
    NodePtr notice = ui::Anchored(browser, name, kTop, {0, kListTop + 160}, {kWidth - 80, 120});
    ui::Label(*notice, text, theme::kSecondaryText).raycastTarget = false;
    notice->SetActive(false);
    return notice;
}

// Makes a hidden icon that the Spinner component animates. It ignores touches, so the list below
// it can still be used while it shows.
NodePtr Wheel(Node& parent, const std::string& name, Vec2 pos, float size,
              const std::string& sprite) {
    NodePtr node = ui::Anchored(parent, name, kTop, pos, {size, size});
    auto& glyph = node->AddComponent<Image>();
    glyph.sprite = sprite;
    glyph.color = theme::kTextDim;
    glyph.raycastTarget = false;
    node->AddComponent<Spinner>();
    node->SetActive(false);
    return node;
}

// A caption on the left and a drop-down on the right, over one row of the form.
Ref<Dropdown> Choice(Node& box, const std::string& name, float y, const std::string& caption,
                     const std::vector<std::string>& options) {
    // The caption is 300 wide and centred 150 past the padding, which puts its left edge exactly
    // on the padding.
    NodePtr label = ui::Anchored(box, name + "Caption", {0, 0}, {theme::kPadding + 150, y},
                                 {300, theme::kTouchMin});
    ui::Label(*label, caption, theme::kBodyText).alignment = TextAlign::Left;
    // The 320 taken off are the caption's 300 and a space of 20 between caption and choice.
    constexpr float kChoiceWidth = kFieldWidth - 320;
    // Anchored to the box's right edge, so the centre moves left by the padding and half the
    // width, and the right edge lines up with the input fields.
    NodePtr select = ui::Anchored(box, name, {1, 0}, {-theme::kPadding - kChoiceWidth / 2, y},
                                  {kChoiceWidth, theme::kTouchMin});
    auto& fill = select->AddComponent<Image>();
    fill.color = theme::kSurfaceRaised;
    fill.cornerRadius = theme::kControlRadius;
    // Being 120 narrower and shifted 40 to the left, the text begins 20 inside the left edge and
    // ends 100 before the right one. The arrow takes the stretch from 80 to 20 before that edge,
    // so the two never touch.
    NodePtr text = ui::Anchored(*select, "Caption", {0.5f, 0.5f}, {-40, 0},
                                {kChoiceWidth - 120, theme::kTouchMin});
    // Shows the first option as the starting choice, so the list of options must not be empty.
    Text& shown = ui::Label(*text, options.front(), theme::kBodyText);
    shown.alignment = TextAlign::Left;
    // Text and arrow let touches through to the filled image, whose node carries the Dropdown.
    shown.raycastTarget = false;
    NodePtr arrow = ui::Anchored(*select, "Arrow", {1, 0.5f}, {-50, 0}, {60, 60});
    auto& glyph = arrow->AddComponent<Image>();
    glyph.sprite = "expand_more";
    glyph.raycastTarget = false;
    auto& dropdown = select->AddComponent<Dropdown>();
    dropdown.options = options;
    dropdown.captionText = text->Weak();
    return Ref<Dropdown>(&dropdown);
}

// Pages/2-0/BrowserSearch: the search form over the dashboard (Box/Name, Box/Code, Box/Type,
// Box/Source, Box/Riders, Box/SortBy, Box/Order, Box/SEARCH, Box/RESET, Box/CLOSE).
void BuildSearchForm(Node& page, ActivityBrowser& browser) {
    // Stretched over the page, not the browser, so that the scrim covers the whole dashboard.
    NodePtr form = ui::Stretched(page, "BrowserSearch");
    form->AddComponent<Image>().color = theme::kScrim;  // takes the touches meant for the page
    // Adds up the title's 100, two inputs, five choices, the button row and the padding above and
    // below. A row added to the form needs another kRowStep here, or the buttons run out of the
    // card.
    const float height = 100 + 2 * kRowStep + 5 * kRowStep + kRowStep + 2 * theme::kPadding;
    NodePtr box =
        ui::Card(*form, "Box", {0.5f, 0.5f}, {0, 0}, {kFormWidth, height}, theme::kSurface);
    float y = theme::kPadding + 40;
    NodePtr title = ui::Anchored(*box, "Title", kTop, {0, y}, {kFieldWidth, 80});
    ui::Label(*title, "Search events", theme::kHeadingText);
    // Moves from the title's centre to the centre of the first row: the title area ends 100 below
    // the padding, and half a row step follows.
    y += 60 + kRowStep / 2;
    InputField& name = ui::MakeInput(*box, "Name", kTop, {0, y}, {kFieldWidth, theme::kTouchMin});
    // The placeholder is looked up by name; if the input has none, the field is still usable, just
    // without its hint.
    if (Node* p = name.GetNode().Find("Placeholder"))
        if (Text* t = p->GetComponent<Text>()) t->text = "Event name";
    browser.search_name = &name;
    y += kRowStep;
    InputField& code = ui::MakeInput(*box, "Code", kTop, {0, y}, {kFieldWidth, theme::kTouchMin});
    if (Node* p = code.GetNode().Find("Placeholder"))
        if (Text* t = p->GetComponent<Text>()) t->text = "Event code";
    browser.search_code = &code;
    y += kRowStep;
    browser.search_type =
        Choice(*box, "Type", y, "Type",
               {"Any", "Race", "Group ride", "Elimination", "Time trial", "Challenge"});
    y += kRowStep;
    browser.search_source =
        Choice(*box, "Source", y, "Events", {"Upcoming", "Signed up", "Finished"});
    y += kRowStep;
    browser.search_nRiders =
        Choice(*box, "Riders", y, "Riders",
               {"Any number", "5 or more", "10 or more", "50 or more", "100 or more"});
    y += kRowStep;
    browser.search_sortBy =
        Choice(*box, "SortBy", y, "Sort by", {"Start", "Length", "Elevation", "Riders", "Name"});
    y += kRowStep;
    browser.search_sortOrder = Choice(*box, "Order", y, "Order", {"Ascending", "Descending"});
    y += kRowStep;
    // Three buttons and two gaps fill the field width exactly.
    constexpr float kButton = (kFieldWidth - 2 * theme::kGap) / 3;
    // Centre of the first button, counted from the middle of the box. Two steps of kButton plus a
    // gap lead to the third, whose right edge meets that of the fields.
    const float left = -kFieldWidth / 2 + kButton / 2;
    NodePtr search = ui::MakeButton(*box, "SEARCH", kTop, {left, y}, {kButton, theme::kTouchMin},
                                    "SEARCH", theme::kPrimaryButton);
    OnClick(*search, browser, [](ActivityBrowser& b) { b.SearchEvent(); });
    NodePtr reset = ui::MakeButton(*box, "RESET", kTop, {left + kButton + theme::kGap, y},
                                   {kButton, theme::kTouchMin}, "RESET", theme::kSecondaryButton);
    OnClick(*reset, browser, [](ActivityBrowser& b) { b.ResetSearch(); });
    NodePtr close = ui::MakeButton(*box, "CLOSE", kTop, {left + 2 * (kButton + theme::kGap), y},
                                   {kButton, theme::kTouchMin}, "CLOSE", theme::kSecondaryButton);
    OnClick(*close, browser, [](ActivityBrowser& b) { b.CloseSearch(); });
    form->SetActive(false);
    // Kept as a weak reference; the page owns the form.
    browser.searchForm = form->Weak();
}

}  // namespace

// Pages/2-0/Browser          the activity browser, 1000 x 900:
//   Tabs/RoadsTab, EventsTab, WorkoutsTab, Refresh    the tab bar and the refresh control
//   TabLine                                            in the colour of the tab shown
//   RoadFilters/Length, Elevation, Riders              the roads tab's sort keys
//   EventFilters/Upcoming, SignedUp, Finished, Search  the events tab's lists and the search form
//   WorkoutFilters/Library, Planned, Uploads           the workouts tab's lists
//   List                                               the activity list of the three tabs
//   NoEvent, NoEventResults, NoTP, NoUpload            the notices over the list
//   Spinner, RefreshSpinner                            the loading indicators
// Pages/2-0/BrowserSearch    the search form (BuildSearchForm)
ActivityBrowser& BuildActivityBrowser(Node& page) {
    // With its centre at 1400 and a height of 900, the browser covers 950 to 1850 on the page.
    NodePtr browser = ui::Anchored(page, "Browser", kTop, {0, 1400}, {kWidth, kHeight});
    auto& activities = browser->AddComponent<ActivityBrowser>();
    // Colours, tab keys and filter bars share one index: 0 roads, 1 events, 2 workouts. A change
    // of order has to be made in all of them.
    activities.tabColors = {kRoadsColor, kEventsColor, kWorkoutsColor};

    NodePtr tabs = ui::Anchored(*browser, "Tabs", kTop, {0, 60}, {kWidth, theme::kTouchMin});
    const std::array<const char*, 3> tabNames = {"RoadsTab", "EventsTab", "WorkoutsTab"};
    const std::array<const char*, 3> tabLabels = {"ROADS", "EVENTS", "WORKOUTS"};
    // Pairs each tab with the method that opens it, by the same index as the names and labels
    // above.
    const std::array<void (ActivityBrowser::*)(), 3> openers = {&ActivityBrowser::OpenJustRideTab,
                                                                &ActivityBrowser::OpenEventTab,
                                                                &ActivityBrowser::OpenWorkoutTab};
    for (std::size_t i = 0; i < 3; ++i) {
        activities.catButtons[i] =
            Key(*tabs, tabNames[i], float(i) * (kTabWidth + theme::kGap), kTabWidth, tabLabels[i],
                ActivityBrowser::kTabGroup, kTabButton, theme::kSurfaceRaised);
        // Copied out of the local array, which no longer exists when the tap comes.
        const auto open = openers[i];
        OnClick(activities.catButtons[i].Get()->GetNode(), activities,
                [open](ActivityBrowser& b) { (b.*open)(); });
    }
    // Centred half its size in from the right edge, so it ends flush with the bar.
    NodePtr refresh =
        ui::MakeIconButton(*tabs, "Refresh", {1, 0.5f}, {-theme::kTouchMin / 2, 0},
                           {theme::kTouchMin, theme::kTouchMin}, "refresh", kBarIconButton);
    OnClick(*refresh, activities, [](ActivityBrowser& b) { b.Refresh(); });

    NodePtr line = ui::Anchored(*browser, "TabLine", kTop, {0, 128}, {kWidth, 6});
    auto& lineImage = line->AddComponent<Image>();
    // Starts in the colour of the first tab; the entry in toColorize lets the browser repaint the
    // line later.
    lineImage.color = kRoadsColor;
    lineImage.raycastTarget = false;
    activities.toColorize.push_back(&lineImage);

    const Vec2 barPos{0, kBarY};
    const Vec2 barSize{kWidth, theme::kTouchMin};
    // The three filter bars have the same place and size, so they are meant to be shown one at a
    // time.
    NodePtr roads = ui::Anchored(*browser, "RoadFilters", kTop, barPos, barSize);
    activities.roadsortbuttons =
        Keys(*roads, {"Length", "Elevation", "Riders"}, {"LENGTH", "ELEVATION", "RIDERS"},
             ActivityBrowser::kRoadSortGroup, 0);
    // Handlers are tied to keys by index. Reordering the names and labels above without these
    // calls would put a label on another key's action.
    OnClick(activities.roadsortbuttons[0].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortRoadsByLength(true); });
    OnClick(activities.roadsortbuttons[1].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortRoadsByElevation(true); });
    OnClick(activities.roadsortbuttons[2].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortRoadsByRiders(true); });

    NodePtr events = ui::Anchored(*browser, "EventFilters", kTop, barPos, barSize);
    // Keeps one touch size and a gap free on the right, so the third key ends a gap before the
    // search button.
    activities.eventsortbuttons =
        Keys(*events, {"Upcoming", "SignedUp", "Finished"}, {"UPCOMING", "SIGNED UP", "FINISHED"},
             ActivityBrowser::kEventSortGroup, theme::kTouchMin + theme::kGap);
    OnClick(activities.eventsortbuttons[0].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortEventsByDate(true); });
    OnClick(activities.eventsortbuttons[1].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortEventsByRiders(true); });
    OnClick(activities.eventsortbuttons[2].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortEventsByMine(true); });
    NodePtr search =
        ui::MakeIconButton(*events, "Search", {1, 0.5f}, {-theme::kTouchMin / 2, 0},
                           {theme::kTouchMin, theme::kTouchMin}, "search", kBarIconButton);
    OnClick(*search, activities, [](ActivityBrowser& b) { b.OpenSearch(); });

    NodePtr workouts = ui::Anchored(*browser, "WorkoutFilters", kTop, barPos, barSize);
    activities.workoutsortbuttons =
        Keys(*workouts, {"Library", "Planned", "Uploads"}, {"LIBRARY", "PLANNED", "UPLOADS"},
             ActivityBrowser::kWorkoutSortGroup, 0);
    OnClick(activities.workoutsortbuttons[0].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortWorkoutByDuration(true); });
    OnClick(activities.workoutsortbuttons[1].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortWorkoutByUpcoming(true); });
    OnClick(activities.workoutsortbuttons[2].Get()->GetNode(), activities,
            [](ActivityBrowser& b) { b.SortWorkoutByUploaded(true); });
    activities.filterTabs = {roads->Weak(), events->Weak(), workouts->Weak()};
    // The nodes are still held by the tree at this point, so the weak references can be locked
    // without a check.
    for (const auto& bar : activities.filterTabs) bar.lock()->SetActive(false);

    // The centre lies halfway between kListTop and the bottom, so the list fills what is left of
    // the browser's 900 units.
    NodePtr list = ui::Anchored(*browser, "List", kTop, {0, kListTop + (kHeight - kListTop) / 2},
                                {kWidth, kHeight - kListTop});
    activities.eventsScroll = &OptimizedScrollViews::ActivityBrowser::ActivityScroll::Make(*list);

    activities.noEvent = Notice(*browser, "NoEvent", "No events in this list yet.")->Weak();
    activities.noEventResults =
        Notice(*browser, "NoEventResults", "No events match your search.")->Weak();
    activities.noTP = Notice(*browser, "NoTP", "No planned workouts from TrainingPeaks.")->Weak();
    activities.noUpload = Notice(*browser, "NoUpload", "You have not uploaded a workout.")->Weak();
    // Takes the same spot as the notices. The refresh wheel is smaller and higher, covering 10 to
    // 90 units below the top of the list.
    activities.spinner = Wheel(*browser, "Spinner", {0, kListTop + 160}, 120, "autorenew")->Weak();
    activities.spinnerrefresh =
        Wheel(*browser, "RefreshSpinner", {0, kListTop + 50}, 80, "refresh")->Weak();

    BuildSearchForm(page, activities);

    // The component belongs to the browser node, so the reference holds for as long as that node
    // lives.
    return activities;
}

}  // namespace nolvi
