/*
 * Builds the node trees of the five home pages, 2-0 to 2-4, and leaves references to their live
 * parts in one Cat2Home component. BuildCat2Scene first adds the pages from Table and creates that
 * component, since most of the builders after it write labels, buttons and lists straight into its
 * fields. Nothing is loaded while building: data arrives later, when the dashboard's enable event
 * or a tap calls a method of Cat2Home. Those callbacks keep a Ref and ask it again on each call,
 * so they do nothing once their target is gone. Layout is plain arithmetic on a column 1000 units
 * wide.
 */
#include <array>
#include <functional>

#include "app/MenuButton.h"
#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "home/ActivityBrowser.h"
#include "home/ActivitySlotItem.h"
#include "home/Cat2Home.h"
#include "home/Cat9Manager.h"
#include "home/DiscoveryManager.h"
#include "home/FriendActivitiesScroll.h"
#include "home/RiderInfoElement.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

namespace {

// Anchors to the middle of a parent's top edge: x runs from the centre line, so a full-width part
// covers -500 to 500, and y grows downward. Positions name a part's centre, which is why a part
// that starts at a known top adds half its height.
constexpr Vec2 kTop{0.5f, 0};
constexpr float kWidth = 1000;
// The dashboard, top to bottom: the banner, the two entries, the feed, then the browser (its
// own file places it from 950 down).
constexpr float kBannerTop = 176;
constexpr float kBannerHeight = 300;
// The centre of the entries' row, not its top: the banner ends at 176 + 300 = 476, then come one
// gap and half the row's height.
constexpr float kEntriesY = kBannerTop + kBannerHeight + theme::kGap + theme::kTouchMin / 2;
// The title's centre. It is 56 high, so its top edge lies 40 - 28 = 12 below the entries.
constexpr float kFeedTitleY = kEntriesY + theme::kTouchMin / 2 + 40;
constexpr float kFeedRow = 76;
constexpr float kFeedTop = kFeedTitleY + 50;
// Three lines of 76 show at once, 228 in all; further ones are reached by scrolling. The card
// around them reaches half a gap further down, and that edge has to stay above 950, where the
// browser begins, so a taller banner, row or feed needs that sum checked again.
constexpr float kFeedHeight = 3 * kFeedRow;
// The distance from one rider's top to the next, gap included: the card itself is 136 - 16 = 120
// high.
constexpr float kRiderRow = 136;
constexpr float kRiderGap = 16;
// The riders list's keys: small labels, so "DISTANCE" and "COUNTRY" fit a quarter of the bar.
constexpr theme::ButtonStyle kSortKey{
    theme::kSurface, {theme::kCaptionSize, theme::kText, true}, theme::kTouchMin};
constexpr theme::ButtonStyle kEntryButton{
    theme::kSurface, {theme::kCaptionSize, theme::kText, true}, theme::kTouchMin};
constexpr const char* kSortGroup = "OnlineRidersSort";

// Runs action on the home component when node is tapped. The node must already carry a Button,
// because the component is used without a check. The action receives the home as an argument, so
// callers need not capture it themselves and the check for a vanished home stays in one place.
void OnClick(Node& node, Cat2Home& home, std::function<void(Cat2Home&)> action) {
    Ref<Cat2Home> self(&home);
    node.GetComponent<Button>()->onClick.Add([self, action] {
        if (Cat2Home* h = self.Get()) action(*h);
    });
}

// A vertical scroll view whose content grows with its rows.
NodePtr ScrollColumn(Node& parent, const std::string& name, Vec2 pos, Vec2 size, float spacing) {
    NodePtr view = ui::Anchored(parent, name, kTop, pos, size);
    // Clips the rows to the view, as the content may grow taller than it.
    view->AddComponent<RectMask>();
    view->AddComponent<Image>().color = Color::Clear();
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = view->AddChild("Content");
    // The content starts as large as the view; fitToChildren below then sizes it by its rows.
    content->SetTopLeftRect({0, 0, size.x, size.y});
    auto& column = content->AddComponent<VerticalLayoutGroup>();
    column.childControlWidth = true;
    column.spacing = spacing;
    column.fitToChildren = true;
    // Only a weak handle: the content belongs to the node tree, as a child of the view.
    scroll.content = content->Weak();
    return view;
}

// Pages/2-0/Feed: the title "Community" over the feed's lines; Items holds the template line
// (hidden) and the lines, newest first.
void BuildFeed(Node& page, Cat2Home& home) {
    ui::TextAt(page, "FeedTitle", kTop, {0, kFeedTitleY}, {kWidth, 56}, theme::kHeadingText,
               TextAlign::Left)
        .text = "Community";
    NodePtr feed = ui::Card(page, "Feed", kTop, {0, kFeedTop + kFeedHeight / 2},
                            {kWidth, kFeedHeight + theme::kGap}, theme::kSurface);
    // Half a gap down from the card's top. The card is one gap taller than the view, so the same
    // half gap remains below it.
    NodePtr items = ScrollColumn(*feed, "Items", {0, kFeedHeight / 2 + theme::kGap / 2},
                                 {kWidth - 2 * theme::kGap, kFeedHeight}, 0);
    // ScrollColumn gives each view a child of exactly this name; the lookup is not checked, so the
    // two names must change together.
    Node& content = *items->Find("Content");
    NodePtr row = ui::Anchored(content, "ActivitySlotItem", kTop, {0, kFeedRow / 2},
                               {kWidth - 2 * theme::kGap, kFeedRow});
    auto& slot = row->AddComponent<ActivitySlotItem>();
    slot.UserCountryFlag = &ui::FlagAt(*row, "Flag", {0, 0.5f}, {40, 0}, {60, 44});
    // Anchored at the row's left edge, the text spans 90 to 930: its centre is 90 + 840 / 2 = 510.
    // The flag, 60 wide around 40, ends at 70, which leaves 20 between them.
    Text& text =
        ui::TextAt(*row, "Text", {0, 0.5f}, {90 + (kWidth - 160) / 2, 0}, {kWidth - 160, kFeedRow},
                   {theme::kCaptionSize, theme::kText}, TextAlign::Left);
    text.wrap = false;
    slot.UserTxt = &text;
    row->SetActive(false);
    home.ActivitySlotItemPrefab = &slot;
    home.ActivitySlotItemsContainer = content.Weak();
}

// Pages/2-0/RidersEntry (the riders online, opens 2-1), WorkoutsEntry (opens 2-3) and
// GettingStartedEntry (opens 2-4).
void BuildEntries(Node& page, Cat2Home& home) {
    // Three equal buttons and two gaps fill the width exactly. With centres at -kStep, 0 and
    // kStep, the outer edges land on -500 and 500 whatever the gap is.
    constexpr float kEntryWidth = (kWidth - 2 * theme::kGap) / 3;
    constexpr float kStep = kEntryWidth + theme::kGap;
    NodePtr riders = ui::MakeButton(page, "RidersEntry", kTop, {-kStep, kEntriesY},
                                    {kEntryWidth, theme::kTouchMin}, "", kEntryButton);
    // This button carries two lines, so it is made without text and its label is made lower and
    // moved up, leaving the lower half to the count.
    if (Node* label = riders->Find("Label")) {
        label->sizeDelta.y = 50;
        label->anchoredPosition.y = -22;
        if (Text* t = label->GetComponent<Text>()) t->text = "ONLINE RIDERS";
    }
    Text& count = ui::TextAt(*riders, "ActiveRiders", {0.5f, 0.5f}, {0, 26}, {kEntryWidth - 40, 44},
                             {theme::kSmallSize, theme::kAccentText});
    // The count lies over the button and must not take the pointer hits meant for it.
    count.raycastTarget = false;
    home.activeRiderLabel = &count;
    OnClick(*riders, home, [](Cat2Home& h) { h.OpenRidersScreen(); });
    NodePtr workouts = ui::MakeButton(page, "WorkoutsEntry", kTop, {0, kEntriesY},
                                      {kEntryWidth, theme::kTouchMin}, "WORKOUTS", kEntryButton);
    OnClick(*workouts, home, [](Cat2Home& h) { h.OpenWorkoutsSkippableMenu(); });
    NodePtr started =
        ui::MakeButton(page, "GettingStartedEntry", kTop, {kStep, kEntriesY},
                       {kEntryWidth, theme::kTouchMin}, "GETTING STARTED", kEntryButton);
    started->GetComponent<Button>()->onClick.Add([] {
        if (PageManager* pm = PageManager::instance) pm->JumpToPage("2", "4");
    });
}

// The dashboard's opening: on each enable while logged in. The feed is loaded in full when it
// has no line or its refresh has ended (the page was left).
void HookOpening(MAPage& page, Cat2Home& home) {
    // An enable while logged out is skipped altogether and not made up for here; the dashboard
    // then fills on the next enable after a login.
    Ref<Cat2Home> self(&home);
    page.OnPageEnableEvent.Add([self] {
        Cat2Home* h = self.Get();
        const LoginManager* login = LoginManager::instance;
        if (!h || !login || !login->isLoggedIn) return;
        h->OpenCat();
        // The entry shows how many ride now.
        h->GetOnlineRidersNumber();
        // Coming back while the refresh still runs and a line is present keeps the feed as it
        // stands, without loading it in full again.
        if (!h->LatestActivitySlotItem || !h->getActivitiesCoroutine.Running())
            h->setupCommunityActivities();
    });
}

// A row of the riders list: the flag, name and road on the left, the average on the right.
RiderInfoElement& BuildRiderRow(Node& parent) {
    constexpr float h = kRiderRow - kRiderGap;
    NodePtr row =
        ui::Card(parent, "RiderRowTemplate", kTop, {0, h / 2}, {kWidth, h}, theme::kSurface);
    row->AddComponent<Button>();
    auto& rider = row->AddComponent<RiderInfoElement>();
    rider.flag = &ui::FlagAt(*row, "Flag", {0, 0.5f}, {70, 0}, {80, 60});
    // Name and road share one column from 140 to 760 (centre 140 + 310), 22 above and 26 below the
    // middle. The average, 220 wide and centred 130 from the right edge, covers 760 to 980 of the
    // 1000, so the columns meet without overlapping; widening one means narrowing the other.
    Text& name = ui::TextAt(*row, "Name", {0, 0.5f}, {140 + 310, -22}, {620, 52},
                            {theme::kBodySize, theme::kText, true}, TextAlign::Left);
    name.wrap = false;
    name.raycastTarget = false;
    rider.nameLabel = &name;
    Text& info = ui::TextAt(*row, "Info", {0, 0.5f}, {140 + 310, 26}, {620, 44},
                            theme::kSecondaryText, TextAlign::Left);
    info.wrap = false;
    info.raycastTarget = false;
    rider.infoLabel = &info;
    Text& avg = ui::TextAt(*row, "Avg", {1, 0.5f}, {-130, 0}, {220, 52},
                           {theme::kBodySize, theme::kText, true}, TextAlign::Right);
    avg.raycastTarget = false;
    rider.avgLabel = &avg;
    // A pattern for the list's rows, not a rider, so it stays hidden. It hangs on the page and not
    // in the list's content, where the column would count it among the rows.
    row->SetActive(false);
    return rider;
}

// Pages/2-1: ActiveRiders, the sort keys Sort/Name, Country, Road, Distance, the list Riders,
// and Paging/Back, Page, Forward.
void BuildRidersPage(Node& page, Cat2Home& home) {
    Text& count = ui::TextAt(page, "ActiveRiders", kTop, {0, 360}, {kWidth, 56},
                             {theme::kBodySize, theme::kText, true}, TextAlign::Left);
    home.ridersCountLabel = &count;
    NodePtr bar = ui::Anchored(page, "Sort", kTop, {0, 470}, {kWidth, theme::kTouchMin});
    // The order is a contract: a key's index is the filter number handed to DisplayRiderWithFilter
    // and matches the numbering at currentFilter (0 name, 1 country, 2 road, 3 distance). Both
    // arrays must be reordered together.
    const std::array<const char*, 4> names = {"Name", "Country", "Road", "Distance"};
    const std::array<const char*, 4> labels = {"NAME", "COUNTRY", "ROAD", "DISTANCE"};
    // Four keys and three gaps fill the bar. Key i starts at i * (kKey + gap), and half a key is
    // added to reach its centre; the last one ends at 4 * kKey + 3 * gap = 1000.
    constexpr float kKey = (kWidth - 3 * theme::kGap) / 4;
    for (std::size_t i = 0; i < 4; ++i) {
        MenuButton& key = MenuButton::MakeTab(
            *bar, names[i], kSortGroup, {0, 0.5f}, {float(i) * (kKey + theme::kGap) + kKey / 2, 0},
            {kKey, theme::kTouchMin}, labels[i], kSortKey, kSortKey.fill, theme::kAccent);
        // No key is marked at the start, as no sort has been chosen yet.
        key.Deselect();
        home.filterButtons[i] = &key;
        const int filter = static_cast<int>(i);
        OnClick(key.GetNode(), home, [filter](Cat2Home& h) { h.DisplayRiderWithFilter(filter); });
    }
    constexpr float kListTop = 550;
    // The list ends one gap above 1700, clear of the paging row centred on 1780.
    constexpr float kListHeight = 1700 - kListTop - theme::kGap;
    NodePtr list = ScrollColumn(page, "Riders", {0, kListTop + kListHeight / 2},
                                {kWidth, kListHeight}, kRiderGap);
    auto& riders = list->AddComponent<PScrollView>();
    // The full step from row to row: a card of 120 plus the column's spacing of 16. Both come from
    // kRiderRow and kRiderGap, so change those and not the value here.
    riders.ElementSize = kRiderRow;
    riders.Template = &BuildRiderRow(page);
    home.onlineRiderScrollView = &riders;

    NodePtr paging = ui::Anchored(page, "Paging", kTop, {0, 1780}, {kWidth, theme::kTouchMin});
    NodePtr back = ui::MakeIconButton(*paging, "Back", {0, 0.5f}, {150, 0}, {300, theme::kTouchMin},
                                      "chevron_left", theme::kSecondaryButton);
    OnClick(*back, home, [](Cat2Home& h) { h.OnlineRidersScrollPage(false); });
    home.onlineRidersScrollPageBtnBackard = back->GetComponent<Button>();
    home.pageLabel =
        &ui::TextAt(*paging, "Page", {0.5f, 0.5f}, {0, 0}, {300, 64}, theme::kHeadingText);
    NodePtr forward =
        ui::MakeIconButton(*paging, "Forward", {1, 0.5f}, {-150, 0}, {300, theme::kTouchMin},
                           "chevron_right", theme::kSecondaryButton);
    OnClick(*forward, home, [](Cat2Home& h) { h.OnlineRidersScrollPage(true); });
    home.onlineRidersScrollPageBtnForward = forward->GetComponent<Button>();
}

// Pages/2-2: Flag, Name, the totals Km, Climb, Activities, the rider picture Render, the join
// button Join (its label Join/Label) and the recent rides.
void BuildRiderPage(Node& page, Cat2Home& home) {
    // The flag covers -500 to -400. The name, 880 wide around 60, starts at -380 and runs to the
    // right edge at 500.
    home.riderInfoFlag = &ui::FlagAt(page, "Flag", kTop, {-kWidth / 2 + 50, 230}, {100, 76});
    Text& name = ui::TextAt(page, "Name", kTop, {60, 230}, {kWidth - 120, 72}, theme::kTitleText,
                            TextAlign::Left);
    name.wrap = false;
    home.riderInfoNameLabel = &name;
    NodePtr totals = ui::Card(page, "Totals", kTop, {0, 370}, {kWidth, 150}, theme::kSurface);
    constexpr float kCell = kWidth / 3;
    const std::array<const char*, 3> names = {"Km", "Climb", "Activities"};
    const std::array<const char*, 3> captions = {"DISTANCE", "CLIMBED", "RIDES"};
    // Pointers to the home's fields let one loop fill all three. The entries pair up by index with
    // names and captions, so a total added or moved has to change in all three arrays.
    std::array<Ref<Text>*, 3> targets = {&home.riderInfoKmLabel, &home.riderInfoClimbLabel,
                                         &home.riderInfoActivitiesLabel};
    for (std::size_t i = 0; i < 3; ++i) {
        // The centre of cell i: with cells of 333.3 this gives about -333.3, 0 and 333.3.
        const float x = -kWidth / 2 + kCell * (float(i) + 0.5f);
        *targets[i] = &ui::TextAt(*totals, names[i], {0.5f, 0.5f}, {x, -22}, {kCell - 20, 64},
                                  {theme::kHeadingSize, theme::kText, true});
        ui::TextAt(*totals, std::string(names[i]) + "Caption", {0.5f, 0.5f}, {x, 42},
                   {kCell - 20, 40}, theme::kSecondaryText)
            .text = captions[i];
    }
    NodePtr render = ui::Card(page, "Render", kTop, {0, 680}, {600, 420}, theme::kSurface);
    NodePtr picture = ui::Stretched(*render, "Picture");
    // Clear, so that the card's surface shows while there is no picture to draw.
    picture->AddComponent<RawImage>().color = Color::Clear();
    home.riderInfoRender = &picture->AddComponent<WebImage>();
    NodePtr join = ui::MakeButton(page, "Join", kTop, {0, 970}, {kWidth, theme::kTouchMin}, "",
                                  theme::kPrimaryButton);
    // The button is made without text; the home keeps the label so that the wording can be set for
    // the rider shown. Without a label node the reference stays empty.
    if (Node* label = join->Find("Label")) {
        Text* t = label->GetComponent<Text>();
        if (t) t->wrap = false;
        home.joinButtonLabel = t;
    }
    OnClick(*join, home, [](Cat2Home& h) { h.JoinRide(); });
    home.joinButton = join->Weak();
    ui::TextAt(page, "RecentTitle", kTop, {0, 1080}, {kWidth, 56}, theme::kHeadingText,
               TextAlign::Left)
        .text = "Recent rides";
    // The list covers 1130 to 1870, given as its centre 1130 + 370 and its height 740; the title
    // above it ends at 1108.
    home.friendActivitiesScroll =
        &OptimizedScrollViews::FriendActivitiesScroll::FriendActivitiesScroll::Make(
            page, {0, 1130 + 370}, {kWidth, 740});
}

// Pages/2-3: TPConnectBtn (shown while TrainingPeaks is not linked) and GoToWorkouts.
void BuildWorkoutsEntry(Node& page, Cat2Home& home, Ref<PageManager> pm) {
    Text& intro = ui::TextAt(page, "Intro", kTop, {0, 420}, {kWidth, 160}, theme::kBodyText);
    intro.text = "Link TrainingPeaks to ride your planned workouts, or go on to the library.";
    NodePtr connect =
        ui::MakeButton(page, "TPConnectBtn", kTop, {0, 600}, {kWidth, theme::kTouchMin},
                       "CONNECT TRAININGPEAKS", theme::kSecondaryButton);
    connect->GetComponent<Button>()->onClick.Add([pm] {
        if (PageManager* p = pm.Get()) p->JumpToPage("3", "2");
    });
    // The home keeps a handle to the whole button, since it is shown or hidden with the state of
    // the link.
    home.TPConnectBtn = connect->Weak();
    NodePtr go = ui::MakeButton(page, "GoToWorkouts", kTop, {0, 760}, {kWidth, theme::kTouchMin},
                                "GO TO WORKOUTS", theme::kPrimaryButton);
    go->GetComponent<Button>()->onClick.Add([pm] {
        // The workouts manager is looked up at the tap, not while building, so this page does not
        // depend on it being there already.
        if (PageManager* p = pm.Get())
            if (Cat9Manager* workouts = p->Cat9Manager.Get()) workouts->OpenCatHome();
    });
}

}  // namespace

// The table is made on the first call and shared from then on. BuildCat2Scene finds the pages by
// category and id joined with a dash, such as "2-1", so an id changed here must change there and
// in the JumpToPage calls that lead to it. Only the dashboard, as the category's entry, goes
// without a back button.
const PageTable& Cat2Home::Table() {
    static const PageTable table = {
        {.category = "2", .id = "0", .title = "Home", .menu = {0}},
        {.category = "2", .id = "1", .title = "Online riders", .useBackButton = true, .menu = {0}},
        {.category = "2", .id = "2", .title = "Rider", .useBackButton = true, .menu = {0}},
        {.category = "2", .id = "3", .title = "Workouts", .useBackButton = true, .menu = {0}},
        {.category = "2",
         .id = "4",
         .title = "Getting started",
         .useBackButton = true,
         .menu = {0}},
    };
    return table;
}

// Pages/2-0/MainImage        the banner picture; a tap opens its page
// Pages/2-0/RidersEntry      "ONLINE RIDERS" with the count; opens 2-1
// Pages/2-0/WorkoutsEntry    opens 2-3
// Pages/2-0/GettingStartedEntry  opens the checklist 2-4
// Pages/2-0/Feed/Items       the community feed (BuildFeed)
// Pages/2-0/Browser          the activity browser (BrowserScene.cpp)
void BuildCat2Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat2Home::Table());
    // Created before the builders run, as they store their parts in it. Between them they set the
    // references that DeclareWiring lists, so a part dropped from a builder has to leave that list
    // too.
    auto& home = scene.categories.AddChild("Cat2Home")->AddComponent<Cat2Home>();
    MAPage* homePage = CategoryScene::Find(pages, "2-0");
    home.homePage = homePage;
    home.ridersPage = CategoryScene::Find(pages, "2-1");
    scene.pageManager.cat2Home = &home;

    Node& page = homePage->GetNode();
    // The banner and the rider's own name stand where these pages' titles would.
    for (const char* key : {"2-0", "2-2"})
        if (Node* title = CategoryScene::Find(pages, key)->GetNode().Find("Title"))
            title->SetActive(false);
    NodePtr banner = ui::Card(page, "MainImage", kTop, {0, kBannerTop + kBannerHeight / 2},
                              {kWidth, kBannerHeight}, theme::kSurface);
    // Keeps the picture within the banner's card.
    banner->AddComponent<RectMask>();
    NodePtr picture = ui::Stretched(*banner, "Picture");
    picture->AddComponent<RawImage>().color = Color::Clear();
    home.mainImage = &picture->AddComponent<WebImage>();
    // Has to come before OnClick, which expects the Button to exist; the card does not get one
    // elsewhere here, unlike the nodes made by MakeButton.
    banner->AddComponent<Button>();
    OnClick(*banner, home, [](Cat2Home& h) { h.OnMainWImageClick(); });

    BuildEntries(page, home);
    BuildFeed(page, home);
    home.browser = &BuildActivityBrowser(page);
    HookOpening(*homePage, home);

    BuildRidersPage(CategoryScene::Find(pages, "2-1")->GetNode(), home);
    BuildRiderPage(CategoryScene::Find(pages, "2-2")->GetNode(), home);
    BuildWorkoutsEntry(CategoryScene::Find(pages, "2-3")->GetNode(), home,
                       Ref<PageManager>(&scene.pageManager));

    // The checklist page gets only its node: it leaves no reference in the home component.
    BuildChecklistPage(CategoryScene::Find(pages, "2-4")->GetNode());
}

}  // namespace nolvi
