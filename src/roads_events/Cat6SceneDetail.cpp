/*
 * Builds the event detail page as a tree of nodes at fixed positions and stores references to its
 * changeable parts in the manager. Clicks go back to the manager through OnClick. The texts,
 * pictures and lists are created without event data, and the parts that depend on the event, such
 * as the workout card and the action buttons, start hidden. Tabs and windows are stored in
 * matching order, because a tab reports only its index.
 */
#include "app/MenuButton.h"
#include "backend/WebImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphScene.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat6Scenes.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/EventsScroll.h"
#include "roads_events/RoadViews.h"

namespace nolvi {

namespace {

// Anchors are fractions of the parent, with y growing downwards, and a position gives the centre
// of the child. The banner at y 310 with height 300 therefore covers 160 to 460.
constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr float kWidth = 1000;
// The windows under the tabs share one area.
constexpr float kTabsY = 1110;
// The window area runs from 1190 to 1640. Positions are centres, so BuildWindows adds half the
// height to this value.
constexpr float kWindowTop = 1190;
constexpr float kWindowHeight = 450;
constexpr float kActionsY = -110;  // from the foot of the page

using ui::FlagAt;
using ui::TextAt;

MenuButton& MakeTab(Node& parent, const std::string& name, Vec2 pos, Vec2 size,
                    const std::string& label) {
    // The page's accent stays with its main action: the chosen tab is raised, not coloured.
    return MenuButton::MakeTab(parent, name, "EventDetail", kTop, pos, size, label,
                               theme::kSecondaryButton, theme::kSurface, theme::kSurfaceRaised);
}

// Ties a button to the manager without relying on its lifetime: the reference is resolved at each
// click, and a click after the manager is gone does nothing. The node must carry a Button, as it
// is dereferenced unchecked.
template <class F>
void OnClick(Node& node, Cat6Manager& events, F action) {
    Ref<Cat6Manager> self(&events);
    node.GetComponent<Button>()->onClick.Add([self, action] {
        if (Cat6Manager* m = self.Get()) action(*m);
    });
}

// Banner with the event's name and road flag over its foot, the share button in its corner.
void BuildHeader(Node& page, Cat6Manager& events) {
    NodePtr banner = ui::Anchored(page, "Banner", kTop, {0, 310}, {1080, 300});
    banner->AddComponent<Image>().color = theme::kSurface;
    NodePtr picture = ui::Stretched(*banner, "Picture");
    picture->AddComponent<RawImage>().color = Color::Clear();  // until the picture arrives
    events.detailBanner = &picture->AddComponent<WebImage>();
    // Room for a long name on two lines.
    NodePtr shade = ui::Anchored(*banner, "Shade", {0.5f, 1}, {0, -70}, {1080, 140});
    // The shade is 140 high and centred 70 above the banner's foot, so it covers exactly the
    // lowest 140 of the banner's 300.
    shade->AddComponent<Image>().color = Color{0, 0, 0, 0.6f};
    events.detailRoadFlag = &FlagAt(*shade, "Flag", {0, 0.5f}, {theme::kMargin + 40, 0}, {80, 60});
    events.detailName = &TextAt(*shade, "Name", {0, 0.5f}, {600, 0}, {880, 124},
                                theme::kHeadingText, TextAlign::Left);
    // Anchored to the top right corner: centred 90 in and 80 down at 120 square, the button keeps
    // 30 clear at the side and 20 at the top.
    NodePtr share = ui::MakeIconButton(*banner, "ShareButton", {1, 0}, {-90, 80}, {120, 120},
                                       "share", theme::kIconButton);
    share->GetComponent<Image>()->color = Color{0, 0, 0, 0.55f};
    share->GetComponent<Image>()->cornerRadius = theme::kRound;
    OnClick(*share, events, [](Cat6Manager& m) { m.ShareCurrentEvent(); });
    // A weak reference is enough to show or hide the control; the page tree keeps owning the node.
    events.shareControl = share->Weak();
}

// Where and what: location, distance line, organiser, start, sign-ups and the road's profile.
void BuildFacts(Node& page, Cat6Manager& events) {
    events.detailLocation = &TextAt(page, "Location", kTop, {0, 495}, {kWidth, 50},
                                    {theme::kBodySize, theme::kText, true}, TextAlign::Left);
    events.detailDetails = &TextAt(page, "Details", kTop, {0, 550}, {kWidth, 44},
                                   theme::kSecondaryText, TextAlign::Left);
    NodePtr organizer = ui::Anchored(page, "Organizer", kTop, {0, 610}, {kWidth, 50});
    TextAt(*organizer, "Caption", {0, 0.5f}, {100, 0}, {200, 44}, theme::kSecondaryText,
           TextAlign::Left)
        .text = "ORGANISER";
    events.detailOrganizerFlag = &FlagAt(*organizer, "Flag", {0, 0.5f}, {240, 0}, {56, 42});
    events.detailOrganizer = &TextAt(*organizer, "Name", {0, 0.5f}, {640, 0}, {700, 50},
                                     theme::kBodyText, TextAlign::Left);
    events.detailTime = &TextAt(page, "Time", kTop, {0, 705}, {kWidth, 110},
                                {theme::kBodySize, theme::kText, true}, TextAlign::Left);
    events.detailParticipants = &TextAt(page, "Participants", kTop, {0, 805}, {kWidth, 90},
                                        {theme::kCaptionSize, theme::kText, true}, TextAlign::Left);
    NodePtr card = ui::Card(page, "Elevation", kTop, {0, 945}, {kWidth, 170}, theme::kSurface);
    events.detailElevation =
        &BuildElevationView(*card, "ElevationView", kCentre, {0, 0}, {kWidth - 40, 150});
}

// The three tabs and their windows: details (description and workout), results, sign-ups.
void BuildWindows(Node& page, Cat6Manager& events) {
    // Results and sign-ups are never offered together, so they share the second place.
    const float tabWidth = (kWidth - theme::kGap) / 2;
    // The position in these arrays is the section number passed to SetDetailEventSection. Adding
    // or reordering a tab means changing labels, names and the window list at the end of this
    // function together.
    const char* labels[] = {"DETAILS", "RESULTS", "SIGN-UPS"};
    const char* names[] = {"DetailsButton", "ResultsButton", "SignUpsButton"};
    for (int i = 0; i < 3; ++i) {
        // The first tab goes left of the centre, the other two share the place on the right. With
        // a gap of 20 each tab is 490 wide and centred at -255 or 255, so the pair fills -500 to
        // 500.
        const float x = (i == 0 ? -1.0f : 1.0f) * (tabWidth + theme::kGap) / 2;
        MenuButton& tab =
            MakeTab(page, names[i], {x, kTabsY}, {tabWidth, theme::kTouchMin}, labels[i]);
        // The index is captured by value, since the loop variable no longer exists when the click
        // comes.
        OnClick(tab.GetNode(), events, [i](Cat6Manager& m) { m.SetDetailEventSection(i); });
        events.detailEventButtons.push_back(Ref<MenuButton>(&tab));
    }
    const Vec2 pos{0, kWindowTop + kWindowHeight / 2};
    const Vec2 size{kWidth, kWindowHeight};

    NodePtr details = ui::Anchored(page, "DetailsWindow", kTop, pos, size);
    events.detailDescription = &TextAt(*details, "Description", kTop, {0, 60}, {kWidth, 120},
                                       theme::kBodyText, TextAlign::Left);
    // The event's workout: its graph over duration, IF, TSS and the rider's FTP.
    NodePtr workout = ui::Card(*details, "Workout", kTop, {0, 320}, {kWidth, 290}, theme::kSurface);
    events.detailWorkoutGraph =
        &BuildWorkoutGraph(*workout, "Graph", kTop, {0, 90}, {kWidth - 60, 150}, false);
    // Four equal cells share the card's width less a margin of 30 on each side: 940 / 4 = 235.
    // Subtracting 1.5 from the index centres the row, giving -352.5, -117.5, 117.5 and 352.5.
    const float cell = (kWidth - 60) / 4;
    // Makes one captioned cell and returns only the value's text, as the caption stays fixed. It
    // captures locals by reference, so it must not outlive this function.
    auto figure = [&](const char* name, const char* caption, int i) -> Ref<Text> {
        NodePtr n = ui::Anchored(*workout, name, kTop, {(static_cast<float>(i) - 1.5f) * cell, 225},
                                 {cell, 100});
        TextAt(*n, "Caption", kTop, {0, 18}, {cell, 32}, {theme::kSmallSize, theme::kTextDim})
            .text = caption;
        return Ref<Text>(&TextAt(*n, "Value", kTop, {0, 62}, {cell, 48},
                                 {theme::kCaptionSize, theme::kText, true}));
    };
    events.detailWorkoutDuration = figure("Duration", "DURATION", 0);
    events.detailWorkoutIF = figure("IF", "IF", 1);
    events.detailWorkoutTSS = figure("TSS", "TSS", 2);
    events.detailWorkoutFTP = figure("FTP", "FTP", 3);
    // Hidden from the start, so an event without a workout shows no empty graph; the weak
    // reference below lets the manager turn it on.
    workout->SetActive(false);
    events.detailWorkout = workout->Weak();

    NodePtr results = ui::Anchored(page, "ResultsWindow", kTop, pos, size);
    events.resultsList = &OptimizedScrollViews::Results::ResultsScroll::Make(*results);
    // Results and sign-ups start inactive because all three windows occupy the same area. Only the
    // details window is left on.
    results->SetActive(false);

    NodePtr signUps = ui::Anchored(page, "SignUpsWindow", kTop, pos, size);
    events.signedUsersList = &OptimizedScrollViews::Events::SignedUsersScroll::Make(*signUps);
    Text& none = TextAt(*signUps, "NoSignUps", kTop, {0, 100}, {kWidth, 60}, theme::kSecondaryText);
    none.text = "Nobody has signed up yet.";
    // The note starts off, so it does not claim that nobody signed up before the list is known.
    none.GetNode().SetActive(false);
    events.noSignUps = none.GetNode().Weak();
    signUps->SetActive(false);

    // Pushed in the same order as the tabs, so window i belongs to button i.
    for (const NodePtr& w : {details, results, signUps})
        events.detailEventWindows.push_back(w->Weak());
}

// The actions at the foot: one main action (sign up, leave or join) and the organiser's cancel.
void BuildActions(Node& page, Cat6Manager& events) {
    // The bar is only a background, flush with the foot of the page. The buttons are children of
    // the page rather than of the bar, so each can be switched on its own.
    NodePtr bar = ui::Anchored(page, "ActionBar", {0.5f, 1}, {0, -110}, {1080, 220});
    bar->AddComponent<Image>().color = theme::kBackground;
    const Vec2 foot{0.5f, 1};
    const Vec2 main{1000, 150};

    // Sign up and leave have the same place and size, so only one of them may be shown at a time.
    NodePtr signUp = ui::MakeButton(page, "SignUpButton", foot, {0, kActionsY}, main, "SIGN UP",
                                    theme::kPrimaryButton);
    OnClick(*signUp, events, [](Cat6Manager& m) { m.OnSignUpClick(); });
    events.signUpControl = signUp->Weak();

    NodePtr leave = ui::MakeButton(page, "LeaveButton", foot, {0, kActionsY}, main, "LEAVE EVENT",
                                   theme::kSecondaryButton);
    OnClick(*leave, events, [](Cat6Manager& m) { m.OnLeaveClick(); });
    events.leaveControl = leave->Weak();

    // The join control: a label over its button, which is off until enough riders signed up.
    NodePtr join = ui::Anchored(page, "JoinControl", foot, {-140, kActionsY}, {720, 150});
    // The button is made with an empty label, because its text is set later through joinLabel. The
    // lookup below depends on the button's text child being named "Label".
    NodePtr joinButton =
        ui::MakeButton(*join, "JoinButton", kCentre, {0, 0}, {720, 150}, "", theme::kPrimaryButton);
    OnClick(*joinButton, events, [](Cat6Manager& m) { m.OnJoinRideClick(false); });
    // The Button is kept apart from the control's node, so the manager can disable joining while
    // the control stays visible.
    events.joinButton = joinButton->GetComponent<Button>();
    events.joinLabel = joinButton->Find("Label")->GetComponent<Text>();
    events.joinControl = join->Weak();

    // Join spans -500 to 220 and this button 240 to 500, so side by side they fill the same 1000
    // as a single main action, with a gap of 20.
    NodePtr cancel = ui::MakeButton(page, "DeleteButton", foot, {370, kActionsY}, {260, 150},
                                    "CANCEL", theme::kSecondaryButton);
    OnClick(*cancel, events, [](Cat6Manager& m) { m.OnDeleteClick(); });
    events.deleteControl = cancel->Weak();

    // Takes the same place as the cancel button, so the two must not be visible together.
    NodePtr watch = ui::MakeButton(page, "WatchButton", foot, {370, kActionsY}, {260, 150}, "WATCH",
                                   theme::kSecondaryButton);
    // Watching uses the same handler as joining; only the argument differs.
    OnClick(*watch, events, [](Cat6Manager& m) { m.OnJoinRideClick(true); });
    events.watchControl = watch->Weak();

    // Several actions overlap, so all of them start off and the manager turns on those that fit
    // the event.
    for (const NodePtr& n : {signUp, leave, join, cancel, watch}) n->SetActive(false);
}

}  // namespace

// Pages/6-4: Banner (Picture, Shade with Flag and Name, ShareButton), Location, Details,
// Organizer, Time, Participants, Elevation, the tabs DetailsButton/ResultsButton/SignUpsButton
// with DetailsWindow (Description, Workout), ResultsWindow, SignUpsWindow (NoSignUps), and at
// the foot SignUpButton, LeaveButton, JoinControl/JoinButton, DeleteButton, WatchButton.
void BuildEventDetailPage(Node& page, Cat6Manager& events) {
    page.AddComponent<Image>().color = theme::kBackground;
    BuildHeader(page, events);
    BuildFacts(page, events);
    BuildWindows(page, events);
    BuildActions(page, events);
}

}  // namespace nolvi
