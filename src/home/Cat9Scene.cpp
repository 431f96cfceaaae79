/*
 * Builds the two workouts pages and wires them to the Cat9Manager component behind them.
 * BuildCat9Scene adds the pages from the table, creates the manager, then has BuildHome and
 * BuildDetail lay out the nodes and store handles to the parts in the manager's fields. Control
 * comes back through callbacks: taps, the intensity slider and page shows call manager methods,
 * and a carousel page change moves the dots. These callbacks hold a Ref to the manager and test
 * it, so they do nothing once it is gone. The notice panels and loading wheels start hidden.
 */
#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "app/SnapPageDots.h"
#include "app/Spinner.h"
#include "backend/LoginManager.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/Cat9Manager.h"
#include "home/WorkoutFeaturedMenuItem.h"
#include "home/WorkoutsScroll.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Pager.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXSceneParts.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphScene.h"
#include "roads_events/ActivityScroll.h"

namespace nolvi {

const PageTable& Cat9Manager::Table() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. BuildCat9Scene looks the pages up as category and id joined by a dash, so a changed
    // id here needs the same change to "9-0" or "9-1" there.
    static const PageTable table = {
        {.category = "9", .id = "0", .title = "Workouts", .useBackButton = true, .menu = {6}},
        {.category = "9", .id = "1", .title = "Workout", .useBackButton = true, .menu = {6}},
    };
    return table;
}

namespace {

using OptimizedScrollViews::Workouts::WorkoutsScroll;

constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr float kWidth = Engine::kCanvasWidth - 2 * theme::kMargin;
constexpr float kCarouselY = 330;  // under the page's title
constexpr float kCarouselHeight = WorkoutFeaturedMenuItem::kHeight;
// From here down each position is worked out from the one above, so a taller carousel moves the
// dots, the tabs and the list's top together. Positions are centres: half of kTouchMin is added
// once to reach the middle of the tab row and once more in kListTop to get past it.
constexpr float kDotsY = kCarouselY + kCarouselHeight + 30;
constexpr float kTabsY = kDotsY + 40 + theme::kTouchMin / 2;
constexpr float kListTop = kTabsY + theme::kTouchMin / 2 + theme::kGap;
// Fixed, unlike the top, so whatever pushes kListTop down makes the list shorter.
constexpr float kListBottom = 1880;
// Three tabs and the two gaps between them fill kWidth exactly: a width of 1000 with gaps of 20
// would give (1000 - 40) / 3 = 320 for each tab.
constexpr float kTabWidth = (kWidth - 2 * theme::kGap) / 3;

Text& TextAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
             const theme::TextStyle& style, const std::string& text = "",
             TextAlign align = TextAlign::Left) {
    Text& t = ui::TextAt(parent, name, anchor, pos, size, style, align);
    t.text = text;
    return t;
}

// The node must already carry a Button, because the result of GetComponent is used without a test.
// The action gets the manager as an argument on each tap instead of capturing it, so it needs no
// lifetime check of its own.
template <class Action>
void OnClick(Node& node, Cat9Manager& workouts, Action action) {
    Ref<Cat9Manager> self(&workouts);
    node.GetComponent<Button>()->onClick.Add([self, action] {
        if (Cat9Manager* m = self.Get()) action(*m);
    });
}

MenuButton& Tab(Node& page, const char* name, float x, const char* label) {
    return MenuButton::MakeTab(page, name, "WorkoutTabs", kTop, {x, kTabsY},
                               {kTabWidth, theme::kTouchMin}, label, theme::kSecondaryButton,
                               theme::kSurface, theme::kAccent);
}

NodePtr Wheel(Node& parent, const std::string& name, Vec2 pos) {
    NodePtr node = ui::Anchored(parent, name, kTop, pos, {120, 120});
    auto& glyph = node->AddComponent<Image>();
    glyph.sprite = "autorenew";
    glyph.color = theme::kTextDim;
    // The wheel is only an indicator, so it must not take touches meant for what lies beneath it.
    glyph.raycastTarget = false;
    node->AddComponent<Spinner>();
    node->SetActive(false);
    return node;
}

NodeRef Notice(Node& page, const char* name, const char* text, float height = 200) {
    // The centre sits half the height below kListTop, so the card's top edge meets the top of the
    // list whatever height is passed: a height of 200 puts the centre 100 down.
    NodePtr card =
        ui::Card(page, name, kTop, {0, kListTop + height / 2}, {kWidth, height}, theme::kSurface);
    TextAt(*card, "Text", {0.5f, 0}, {0, 30 + 50}, {kWidth - 2 * theme::kPadding, 100},
           theme::kBodyText, text, TextAlign::Center);
    card->SetActive(false);
    // Only a weak reference leaves here, so the page's node tree has to keep the card alive.
    return card->Weak();
}

void BuildHome(Node& page, Cat9Manager& workouts) {
    page.AddComponent<Image>().color = theme::kBackground;
    NodePtr view = ui::Anchored(page, "Featured", kTop, {0, kCarouselY + kCarouselHeight / 2},
                                {Engine::kCanvasWidth, kCarouselHeight});
    view->AddComponent<RectMask>();
    auto& pager = view->AddComponent<Pager>();
    NodePtr content =
        ui::Anchored(*view, "Content", {0, 0.5f}, {0, 0}, {Engine::kCanvasWidth, kCarouselHeight});
    // With the pivot on the left edge the row grows to the right as it is fitted to more tiles. A
    // centred pivot would shift the first tile each time the width changed.
    content->pivot = {0, 0.5f};
    auto& row = content->AddComponent<HorizontalLayoutGroup>();
    // Makes each tile take up exactly one canvas width, so one pager page shows one centred tile.
    // With a canvas of 1000 and tiles of 800 the margin would be 100 and the spacing 200, and the
    // tiles would start at 100, 1100 and 2100.
    const float margin = (Engine::kCanvasWidth - WorkoutFeaturedMenuItem::kWidth) / 2;
    row.spacing = 2 * margin;
    row.padding.left = margin;
    row.padding.right = margin;
    row.childAlignment = ChildAlignment::MiddleLeft;
    row.fitToChildren = true;
    pager.content = content->Weak();
    pager.viewport = view->Weak();
    workouts.featuredSnap = &pager;
    workouts.featuredContent = content->Weak();
    Ref<Cat9Manager> self(&workouts);
    // The dots are created further down, so they are fetched through the manager at each page
    // change rather than captured here.
    pager.onPageChanged.Add([self](int p) {
        Cat9Manager* m = self.Get();
        if (SnapPageDots* dots = m ? m->featuredDots.Get() : nullptr) dots->FocusToPage(p);
    });
    workouts.featuredLoading =
        Wheel(page, "FeaturedLoading", {0, kCarouselY + kCarouselHeight / 2 - 60})->Weak();
    NodePtr dotsRow = ui::Dots(page, "FeaturedDots", kTop, {0, kDotsY}, 16, 14);
    auto& dots = dotsRow->AddComponent<SnapPageDots>();
    dots.marker = dotsRow->Find("Dot")->GetComponent<Image>();
    dots.focusColor = theme::kAccent;
    dots.defaultColor = theme::kToggleOff;
    workouts.featuredDots = &dots;

    // Neighbouring centres lie one tab width plus one gap apart, so the offsets -step, 0 and step
    // keep the row centred on the page.
    const float step = kTabWidth + theme::kGap;
    MenuButton& library = Tab(page, "LibraryTab", -step, "LIBRARY");
    MenuButton& upcoming = Tab(page, "UpcomingTab", 0, "UPCOMING");
    MenuButton& uploads = Tab(page, "UploadsTab", step, "UPLOADS");
    OnClick(library.GetNode(), workouts, [](Cat9Manager& m) { m.GetLibraryWorkouts(); });
    OnClick(upcoming.GetNode(), workouts, [](Cat9Manager& m) { m.GetUpcomingWorkouts(); });
    OnClick(uploads.GetNode(), workouts, [](Cat9Manager& m) { m.GetUploadsWorkouts(); });
    workouts.libraryBtn = &library;
    workouts.upcomingBtn = &upcoming;
    workouts.uploadsBtn = &uploads;

    const float height = kListBottom - kListTop;
    NodePtr list =
        ui::Anchored(page, "WorkoutsList", kTop, {0, kListTop + height / 2}, {kWidth, height});
    workouts.workoutsScroll = &WorkoutsScroll::Make(*list);

    workouts.noLibraryPanel =
        Notice(page, "NoLibrary", "There are no workouts in the library yet.");
    workouts.noCalendarPanel =
        Notice(page, "NoCalendar", "No workouts are planned in your TrainingPeaks calendar.");
    workouts.notSyncedPanel =
        Notice(page, "NotSynced", "Connect TrainingPeaks to see your planned workouts.");
    // As in Notice, half of the 340 height puts the top edge at kListTop. Measured from there, the
    // message covers 40 to 180 and the address 220 to 280, so the two do not overlap.
    NodePtr noUploads =
        ui::Card(page, "NoUploads", kTop, {0, kListTop + 170}, {kWidth, 340}, theme::kSurface);
    TextAt(*noUploads, "Text", {0.5f, 0}, {0, 110}, {kWidth - 2 * theme::kPadding, 140},
           theme::kBodyText,
           "You have not uploaded any workouts. Send your workout files to:", TextAlign::Center);
    workouts.uploadsAddressTxt =
        &TextAt(*noUploads, "Address", {0.5f, 0}, {0, 250}, {kWidth - 2 * theme::kPadding, 60},
                {theme::kBodySize, theme::kText, true}, "", TextAlign::Center);
    noUploads->SetActive(false);
    workouts.noUploadsPanel = noUploads->Weak();
    workouts.calendarLoading = Wheel(page, "CalendarLoading", {0, kListTop + 100})->Weak();
}

// A figure with its caption in a group that hides when the value is 0.
Text& Figure(Node& page, const char* group, const char* value, float x, float y, float w,
             const char* caption) {
    NodePtr box = ui::Card(page, group, kTop, {x, y}, {w, 130}, theme::kSurface);
    // Within the 130 high box the caption covers 12 to 56 and the value 60 to 116. A larger font
    // or box for either one has only 4 units to spare between them.
    TextAt(*box, "Caption", {0.5f, 0}, {0, 34}, {w - 20, 44}, theme::kSecondaryText, caption,
           TextAlign::Center);
    return TextAt(*box, value, {0.5f, 0}, {0, 88}, {w - 20, 56}, theme::kHeadingText, "",
                  TextAlign::Center);
}

void BuildDetail(Node& page, Cat9Manager& workouts) {
    page.AddComponent<Image>().color = theme::kBackground;
    // The workout's name is the page's title.
    if (Node* title = page.Find("Title")) title->SetActive(false);
    workouts.detailName = &TextAt(page, "NameTxt", kTop, {0, 230}, {kWidth, 70}, theme::kTitleText,
                                  "", TextAlign::Left);
    const float w = (kWidth - 2 * theme::kGap) / 3;
    const float step = w + theme::kGap;
    workouts.detailDuration = &Figure(page, "Duration", "DurationTxt", -step, 360, w, "DURATION");
    workouts.detailIF = &Figure(page, "IF", "IFTxt", 0, 360, w, "IF");
    workouts.detailTSS = &Figure(page, "TSS", "TssTxt", step, 360, w, "TSS");
    workouts.detailDescription = &TextAt(page, "DescriptionTxt", kTop, {0, 530}, {kWidth, 120},
                                         theme::kSecondaryText, "", TextAlign::Left);
    workouts.detailDescription->wrap = true;

    // The graph sits 20 below the card's centre to leave room for the FTP line. In the 420 high
    // card it covers 70 to 390 from the top, and the line covers 15 to 65.
    NodePtr graphCard = ui::Card(page, "GraphCard", kTop, {0, 830}, {kWidth, 420}, theme::kSurface);
    workouts.detailGraph = &BuildWorkoutGraph(*graphCard, "WorkoutGraph", kCentre, {0, 20},
                                              {kWidth - 2 * theme::kPadding, 320}, false);
    workouts.detailFTP =
        &TextAt(*graphCard, "FTPTxt", {0, 0}, {kWidth / 2, 40}, {kWidth - 2 * theme::kPadding, 50},
                theme::kSecondaryText, "", TextAlign::Left);

    TextAt(page, "IntensityCaption", kTop, {0, 1090}, {kWidth, 50}, theme::kSecondaryText,
           "INTENSITY", TextAlign::Left);
    NodePtr sliderBox = ui::Anchored(page, "Intensity", kTop, {0, 1170}, {kWidth, 120});
    Slider& slider = riding_scene::MakeSlider(*sliderBox, "ERGSlider", {0, 0, kWidth, 120}, 0, 2);
    // Puts the slider at 1, the middle of its 0 to 2 range. This happens without notifying and
    // before the listener is added, so building the page does not call ChangeGraphFTP while no
    // workout is selected.
    slider.SetValueWithoutNotify(1);
    slider.UpdateVisuals();
    Ref<Cat9Manager> self(&workouts);
    slider.onValueChanged.Add([self](float v) {
        if (Cat9Manager* m = self.Get()) m->ChangeGraphFTP(v);
    });
    workouts.ergSlider = &slider;

    NodePtr road = ui::Card(page, "Road", kTop, {0, 1360}, {kWidth, 160}, theme::kSurface);
    TextAt(*road, "Caption", {0, 0}, {300, 45}, {520, 40}, theme::kSecondaryText, "ROAD",
           TextAlign::Left);
    workouts.detailRoadName = &TextAt(*road, "RoadNameTxt", {0, 0}, {300, 100}, {520, 56},
                                      theme::kBodyText, "", TextAlign::Left);
    // Anchored to the card's right edge: moving the centre left by the padding and by 170, half of
    // the 340 width, leaves exactly the padding between button and edge.
    NodePtr change =
        ui::MakeButton(*road, "ChangeRoadBtn", {1, 0.5f}, {-theme::kPadding - 170, 0},
                       {340, theme::kTouchMin}, "CHANGE ROAD", theme::kSecondaryButton);
    OnClick(*change, workouts, [](Cat9Manager& m) { m.ChangeWorkoutRoad(); });
    workouts.changeRoadBtn = change->GetComponent<Button>();

    NodePtr train = ui::MakeButton(page, "DP_TrainBtn", kTop, {0, 1700}, {kWidth, 160}, "",
                                   theme::kPrimaryButton);
    OnClick(*train, workouts, [](Cat9Manager& m) { m.StartWorkoutOnCurrentRoad(); });
    workouts.trainBtn = train->GetComponent<Button>();
    if (Node* label = train->Find("Label")) {
        workouts.trainLabel = label->GetComponent<Text>();
        if (Text* t = workouts.trainLabel.Get()) t->wrap = true;
    }
    // The start button begins disabled, so a tap cannot reach StartWorkoutOnCurrentRoad until the
    // button is switched on.
    workouts.trainBtn->interactable = false;
}

}  // namespace

// Pages/9-0: Featured/Content (the tiles), FeaturedDots, FeaturedLoading, LibraryTab,
//   UpcomingTab, UploadsTab, WorkoutsList (the rows), NoLibrary, NoCalendar, NotSynced,
//   NoUploads (Address), CalendarLoading
// Pages/9-1: NameTxt, Duration, IF, TSS, DescriptionTxt, GraphCard (WorkoutGraph, FTPTxt),
//   Intensity/ERGSlider, Road (RoadNameTxt, ChangeRoadBtn), DP_TrainBtn
void BuildCat9Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat9Manager::Table());
    auto& workouts = scene.categories.AddChild("Cat9Manager")->AddComponent<Cat9Manager>();
    // Publishes the manager so that code holding the page manager can reach it.
    scene.pageManager.Cat9Manager = &workouts;
    MAPage* home = CategoryScene::Find(pages, "9-0");
    BuildHome(home->GetNode(), workouts);
    MAPage* detail = CategoryScene::Find(pages, "9-1");
    Ref<Cat9Manager> self(&workouts);
    // A home page shown before login is ignored, so OnHomeShown runs only with a logged-in rider.
    // The login state is read at each show, not when the scene is built.
    home->OnPageEnableEvent.Add([self] {
        LoginManager* login = LoginManager::instance;
        Cat9Manager* m = self.Get();
        if (m && login && login->isLoggedIn) m->OnHomeShown();
    });
    // Showing and hiding both go to OnDetailShown, which tells them apart by its argument.
    detail->OnPageEnableEvent.Add([self] {
        if (Cat9Manager* m = self.Get()) m->OnDetailShown(true);
    });
    detail->OnPageDisableEvent.Add([self] {
        if (Cat9Manager* m = self.Get()) m->OnDetailShown(false);
    });
    workouts.detailPage = detail;
    BuildDetail(detail->GetNode(), workouts);

    // The dashboard's workout rows open the detail page here.
    Cat2Home* dashboard = scene.pageManager.cat2Home.Get();
    // The dashboard has to exist by now: if it, its browser or the events list is still null, the
    // callback is not set here and is not tried again.
    ActivityBrowser* browser = dashboard ? dashboard->browser.Get() : nullptr;
    if (auto* rows = browser ? browser->eventsScroll.Get() : nullptr) {
        rows->openWorkoutDetail = [self](std::shared_ptr<APIDef::WorkoutInfo> w) {
            if (Cat9Manager* m = self.Get()) m->OpenDetailWorkout(std::move(w));
        };
    }
}

}  // namespace nolvi
