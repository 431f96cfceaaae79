/*
 * Builds the events main page out of nodes in code: the races/rides switch, a paged carousel,
 * three list tabs, the foot buttons and a search popup. Each builder hangs its nodes on the page
 * and stores handles to the ones needed later in Cat6Manager. Control comes back through click
 * handlers, which hold a Ref to the manager, look it up at the moment of the event and then call
 * its methods. A second entry point makes a note that the organise form later adopts, so it has to
 * run before that form is built.
 */
#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "app/SnapPageDots.h"
#include "app/Spinner.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Pager.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat6Scenes.h"
#include "roads_events/EventListsScene.h"
#include "roads_events/EventsScroll.h"

namespace nolvi {

namespace {

// Top centre of the parent. Positions are measured from here with y growing downwards, and they
// place a node's centre unless its pivot is changed.
constexpr Vec2 kTop{0.5f, 0};
constexpr float kInner = 1000;  // the page's width inside its margins
constexpr float kKindY = 385;
constexpr float kCarouselY = 665;
// Centred on 665 and 400 high, the carousel covers 465 to 865, which leaves the dots at 890 just
// below it.
constexpr float kCarouselHeight = 400;
constexpr float kDotsY = 890;
constexpr float kListTabsY = 975;
constexpr float kListTop = 1055;
// kListTop is an edge while most of the other heights are centres: the list runs from 1055 to 1055
// + 685 = 1740, so its node is placed at 1397.5.
constexpr float kListHeight = 685;
constexpr float kFootY = 1820;  // a margin above the screen's foot
constexpr float kSearchBoxHeight = 700;
// The popup's close glyph sits on the box's own fill.
constexpr theme::ButtonStyle kCloseButton{
    theme::kSurface, {64, theme::kText}, theme::kTouchMin, theme::kControlRadius};

// Makes a child node and puts a centred label on it. The local pointer is dropped on return, so
// the reference handed back relies on the parent holding the child.
Text& TextAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
             const theme::TextStyle& style, const std::string& text = "") {
    NodePtr n = ui::Anchored(parent, name, anchor, pos, size);
    Text& t = ui::Label(*n, text, style);
    t.alignment = TextAlign::Center;
    return t;
}

// A tab of a group: shows its selection by its fill and text colour.
MenuButton& MakeTab(Node& parent, const std::string& name, const std::string& group, Vec2 pos,
                    float width, const std::string& label) {
    return MenuButton::MakeTab(parent, name, group, kTop, pos, {width, theme::kTouchMin}, label,
                               theme::kSecondaryButton, theme::kSurface, theme::kAccent);
}

// The node must already carry a Button, because the component is used unchecked. The action is
// copied into the handler, so it may capture small values such as an index, but not references to
// a builder's locals.
template <class Action>
void OnClick(Node& node, Cat6Manager& events, Action action) {
    Ref<Cat6Manager> self(&events);
    node.GetComponent<Button>()->onClick.Add([self, action] {
        if (Cat6Manager* m = self.Get()) action(*m);
    });
}

// Title and the switch between races and group rides.
void BuildHeader(Node& page, Cat6Manager& events) {
    // The page's own title names the kind shown.
    if (Node* title = page.Find("Title")) events.titleLabel = title->GetComponent<Text>();
    // Two tabs 490 wide, centred 255 either side of the middle, cover -500 to -10 and 10 to 500:
    // the full 1000 with a gap of 20. Sharing the group name "EventsKind" makes them alternatives.
    MenuButton& races = MakeTab(page, "RacesButton", "EventsKind", {-255, kKindY}, 490, "RACES");
    MenuButton& rides =
        MakeTab(page, "GroupRidesButton", "EventsKind", {255, kKindY}, 490, "GROUP RIDES");
    OnClick(races.GetNode(), events, [](Cat6Manager& m) { m.SelectRacesEvents(true); });
    OnClick(rides.GetNode(), events, [](Cat6Manager& m) { m.SelectRacesEvents(false); });
    events.racesTab = &races;
    events.groupRidesTab = &rides;
}

// The featured carousel: one page per tile, the notes for none, the dots under it.
void BuildFeatured(Node& page, Cat6Manager& events) {
    NodePtr view = ui::Anchored(page, "Featured", kTop, {0, kCarouselY},
                                {Engine::kCanvasWidth, kCarouselHeight});
    view->AddComponent<RectMask>();
    auto& pager = view->AddComponent<Pager>();
    NodePtr content =
        ui::Anchored(*view, "Content", {0, 0.5f}, {0, 0}, {Engine::kCanvasWidth, kCarouselHeight});
    // With its pivot on the left edge the content grows only to the right as tiles are added, so
    // the first tile keeps its place.
    content->pivot = {0, 0.5f};
    // A tile a page: each one centred in the carousel, its neighbours a whole margin beyond the
    // edges.
    auto& row = content->AddComponent<HorizontalLayoutGroup>();
    // One step from tile to tile is tile width + 2 * margin, which is exactly the canvas width, so
    // every page turn moves by one full view. For example, a 900 tile on a 1080 canvas would give
    // margins of 90, a spacing of 180 and a step of 1080.
    const float margin = (Engine::kCanvasWidth - event_lists::kFeaturedTileWidth) / 2;
    row.spacing = 2 * margin;
    row.padding.left = margin;
    row.padding.right = margin;
    row.childAlignment = ChildAlignment::MiddleLeft;
    row.fitToChildren = true;
    pager.content = content->Weak();
    pager.viewport = view->Weak();
    events.featuredSnap = &pager;
    events.featuredContent = content->Weak();
    Ref<Cat6Manager> self(&events);
    // The dots are looked up when the page changes, not captured here, because featuredDots is
    // only set at the end of this function. If the manager or the dots are gone, the page change
    // is ignored.
    pager.onPageChanged.Add([self](int p) {
        Cat6Manager* m = self.Get();
        if (SnapPageDots* dots = m ? m->featuredDots.Get() : nullptr) dots->FocusToPage(p);
    });

    // Both notes are centred where the carousel is and start hidden. They are 360 high, so they
    // stay 20 inside its top and bottom edges. The page keeps the cards; the manager gets weak
    // handles to show them by.
    auto note = [&](const char* name, const char* text) {
        NodePtr card = ui::Card(page, name, kTop, {0, kCarouselY}, {kInner, kCarouselHeight - 40},
                                theme::kSurface);
        TextAt(*card, "Text", {0.5f, 0.5f}, {0, 0}, {kInner - 2 * theme::kPadding, 120},
               theme::kSecondaryText, text);
        card->SetActive(false);
        return card->Weak();
    };
    events.noFeaturedRaces = note("NoFeaturedRaces", "No featured races right now.");
    events.noFeaturedGroupRides =
        note("NoFeaturedGroupRides", "No featured group rides right now.");

    NodePtr dotsRow = ui::Dots(page, "FeaturedDots", kTop, {0, kDotsY}, 16, 14);
    auto& dots = dotsRow->AddComponent<SnapPageDots>();
    // The marker is the child named "Dot" that ui::Dots makes. It is used without a check, so that
    // child has to exist with an Image on it.
    dots.marker = dotsRow->Find("Dot")->GetComponent<Image>();
    dots.focusColor = theme::kAccent;
    dots.defaultColor = theme::kToggleOff;
    events.featuredDots = &dots;
}

// The three list tabs over the list, its spinner and its notes.
void BuildLists(Node& page, Cat6Manager& events) {
    const char* names[3] = {"UpcomingButton", "RegisteredButton", "CompletedButton"};
    const char* labels[3] = {"UPCOMING", "REGISTERED", "COMPLETED"};
    // The centres come out at -340, 0 and 340; at 320 wide the tabs fill -500 to 500 with gaps of
    // 20. The same index picks the name, the label, the listTabs slot and the screen passed to
    // SetupAndPopulateEventScreen, so the order has to agree in all of them.
    for (int i = 0; i < 3; ++i) {
        MenuButton& tab =
            MakeTab(page, names[i], "EventsLists",
                    {-340.0f + 340.0f * static_cast<float>(i), kListTabsY}, 320, labels[i]);
        OnClick(tab.GetNode(), events, [i](Cat6Manager& m) { m.SetupAndPopulateEventScreen(i); });
        events.listTabs[i] = &tab;
    }
    NodePtr list = ui::Anchored(page, "EventsList", kTop, {0, kListTop + kListHeight / 2},
                                {kInner, kListHeight});
    list->AddComponent<RectMask>();
    events.eventsScroll = &OptimizedScrollViews::Events::EventsScroll::Make(*list);

    struct Note {
        const char* name;
        const char* text;
    };
    // The order follows the list tabs, because each note is stored in noEventsNotes by its
    // position here: 0 upcoming, 1 registered, 2 completed.
    static constexpr Note kNotes[] = {{"NoUpcoming", "No upcoming events."},
                                      {"NoRegistered", "You have not signed up to any event."},
                                      {"NoCompleted", "No completed events yet."}};
    int tab = 0;
    for (const Note& n : kNotes) {
        Text& t = TextAt(page, n.name, kTop, {0, kListTop + 120}, {kInner, 120},
                         theme::kSecondaryText, n.text);
        t.GetNode().SetActive(false);
        events.noEventsNotes[tab++] = t.GetNode().Weak();
    }
    NodePtr spinner =
        ui::Anchored(page, "ListSpinner", kTop, {0, kListTop + kListHeight / 2}, {120, 120});
    auto& wheel = spinner->AddComponent<Image>();
    wheel.sprite = "autorenew";
    wheel.color = theme::kTextDim;
    // The wheel lies over the middle of the list, so it must not catch touches meant for the rows
    // beneath.
    wheel.raycastTarget = false;
    spinner->AddComponent<Spinner>();
    spinner->SetActive(false);
    events.listSpinner = spinner->Weak();
}

// The foot: find by code, and organise for organisers; one pair per kind.
void BuildFoot(Node& page, Cat6Manager& events) {
    const Vec2 size{490, theme::kTouchMin};
    // Both search buttons take the same place and open the same popup. They are separate nodes so
    // that each kind of event can show its own.
    auto search = [&](const char* name) {
        NodePtr b = ui::MakeButton(page, name, kTop, {-255, kFootY}, size, "FIND BY CODE",
                                   theme::kSecondaryButton);
        OnClick(*b, events, [](Cat6Manager& m) { m.OpenSearchEventPopup(); });
        return b;
    };
    events.searchRaceButton = search("SearchRaceButton")->Weak();
    events.searchGroupRideButton = search("SearchGroupRideButton")->Weak();
    // The race button stays visible as the starting state and the group ride one is hidden, since
    // they would otherwise overlap. Both organise buttons below start hidden.
    events.searchGroupRideButton.lock()->SetActive(false);
    // The page's kind is the event's: these start the form at the road selector (its back
    // leads to the organise choice).
    auto organize = [&](const char* name, const char* label, bool group) {
        NodePtr b =
            ui::MakeButton(page, name, kTop, {255, kFootY}, size, label, theme::kPrimaryButton);
        OnClick(*b, events, [group](Cat6Manager& m) { m.OpenOrganizeEventBtn(group); });
        b->SetActive(false);
        return b->Weak();
    };
    events.organizeRaceButton = organize("OrganizeRaceButton", "ORGANISE RACE", false);
    events.organizeGroupRideButton = organize("OrganizeGroupRideButton", "ORGANISE RIDE", true);
}

// The search popup: a box over the page with the code input, paste and search.
void BuildSearchPopup(Node& page, Cat6Manager& events) {
    NodePtr popup = ui::Panel(page, "SearchPopup", theme::kScrim);
    NodePtr box =
        ui::Card(*popup, "Box", {0.5f, 0.5f}, {0, 0}, {kInner, kSearchBoxHeight}, theme::kSurface);
    const float inner = kInner - 2 * theme::kPadding;
    events.searchTitle = &TextAt(*box, "Title", kTop, {0, 110}, {inner - 260, 80},
                                 theme::kHeadingText, "FIND A RACE");
    NodePtr close = ui::MakeIconButton(*box, "CloseButton", {1, 0}, {-90, 90}, {140, 140}, "close",
                                       kCloseButton);
    Ref<Cat6Manager> self(&events);
    // Closing hides the popup and then releases the side panel. The two steps are independent:
    // UnBlock still runs when the manager or the popup no longer exists.
    close->GetComponent<Button>()->onClick.Add([self] {
        Cat6Manager* m = self.Get();
        if (NodePtr p = m ? m->SearchPopup.lock() : nullptr) p->SetActive(false);
        PageManager* pm = PageManager::instance;
        if (SidePanel* side = pm ? pm->sidePanel.Get() : nullptr) side->UnBlock();
    });
    TextAt(*box, "Hint", kTop, {0, 240}, {inner, 100}, theme::kSecondaryText,
           "Enter the event's code, or paste its link.");
    InputField& input = ui::MakeInput(*box, "Input", kTop, {0, 380}, {inner, theme::kTouchMin});
    if (Node* placeholder = input.placeholder.lock().get())
        if (Text* t = placeholder->GetComponent<Text>()) t->text = "Code or link";
    events.searchInput = &input;
    // The two buttons are inner / 2 - 20 wide and centred inner / 4 + 10 from the middle. Whatever
    // inner is, their outer edges land on the ends of the input above and a gap of 40 stays
    // between them.
    NodePtr paste =
        ui::MakeButton(*box, "PasteButton", kTop, {-(inner / 4 + 10), 600},
                       {inner / 2 - 20, theme::kTouchMin}, "PASTE", theme::kSecondaryButton);
    OnClick(*paste, events, [](Cat6Manager& m) { m.SearchEventPaste(); });
    NodePtr go =
        ui::MakeButton(*box, "SearchButton", kTop, {inner / 4 + 10, 600},
                       {inner / 2 - 20, theme::kTouchMin}, "SEARCH", theme::kPrimaryButton);
    OnClick(*go, events, [](Cat6Manager& m) { m.SearchEventBtnPressed(); });
    popup->SetActive(false);
    events.SearchPopup = popup->Weak();
}

}  // namespace

// Pages/6-0: Title (the page's own), RacesButton/GroupRidesButton, Featured/Content (the tiles),
// NoFeaturedRaces/NoFeaturedGroupRides, FeaturedDots, the list tabs, EventsList, the no-events
// notes, ListSpinner, the search and organise buttons, SearchPopup (Box: Title, CloseButton,
// Input, PasteButton, SearchButton).
void BuildEventsMainPage(Node& page, Cat6Manager& events) {
    page.AddComponent<Image>().color = theme::kBackground;
    BuildHeader(page, events);
    BuildFeatured(page, events);
    BuildLists(page, events);
    BuildFoot(page, events);
    BuildSearchPopup(page, events);
    // Only a page with an MAPage reports being opened. Without one the page is still built, but
    // OnPageOPen is not called from here.
    if (auto* main = page.GetComponent<MAPage>()) {
        Ref<Cat6Manager> self(&events);
        main->OnPageEnableEvent.Add([self] {
            if (Cat6Manager* m = self.Get()) m->OnPageOPen();
        });
    }
}

// Call this before BuildOrganizePages: the details section moves the note into its column only if
// organizeNote is already set. The text is left empty here.
void BuildOrganizeNote(Node& page, Cat6Manager& events) {
    // Where the form's date row will be; the form takes the note over.
    Text& note =
        TextAt(page, "OrganizeNote", {0.5f, 1}, {0, -200}, {kInner, 160}, theme::kSecondaryText);
    events.organizeNote = &note;
}

}  // namespace nolvi
