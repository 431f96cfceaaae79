/*
 * Builds the roads page's node tree in code and gives Cat5Manager references to the parts it works
 * with at run time. BuildCat5Scene registers the page, creates the manager node and runs the Build
 * functions one after another, each adding its nodes under the page root. Their order matters: a
 * later sibling lies over an earlier one, and BuildRoadsCarousel looks up nodes by name that
 * BuildHeader and BuildStartButton must have made. Taps, swipes and page changes go back to the
 * manager through callbacks, which hold a Ref and test it before calling.
 */
#include "app/DragEvent.h"
#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "app/SnapPageDots.h"
#include "app/Spinner.h"
#include "backend/WebImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ListSnapper.h"
#include "platform/ui/Pager.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/LocationMenuItem.h"
#include "roads_events/RoadViews.h"
#include "roads_events/RoadsScroll.h"

namespace nolvi {

// With a workout to resume, the roads select the workouts item of the menu.
const PageTable& Cat5Manager::Table() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls cost nothing.
    static const PageTable table = {
        {.category = "5", .id = "0", .title = "Roads", .useBackButton = true, .menu = {1, 6}},
    };
    return table;
}

namespace {

// The middle of the parent's top edge. Positions given with it are those of the node's centre,
// with y growing downwards, unless the node's pivot is changed: the banner at y 400 with height
// 480 spans 160 to 640.
constexpr Vec2 kTop{0.5f, 0};
constexpr float kPanelHeight = 1150;
constexpr float kRowHeight = 130;
// Upper limit of riders the details panel has slots for. The slots are built once and shown or
// hidden, not created per rider.
constexpr int kRiderSlots = 20;

using ui::TextAt;

// A tab: a strip that shows its selection by its fill and text colour.
MenuButton& MakeTab(Node& parent, const std::string& name, const std::string& group, Vec2 pos,
                    Vec2 size, const std::string& label) {
    // Tabs with the same group string exclude each other when selected, so every set of tabs needs
    // a group name of its own on the page.
    return MenuButton::MakeTab(parent, name, group, kTop, pos, size, label, theme::kSecondaryButton,
                               theme::kSurface, theme::kAccent);
}

// A start-point row: number badge, direction arrow, name over its kind, a rider's flag and
// W/kg at the right end, and an accent edge while chosen.
NodePtr BuildRowTemplate(Node& parent) {
    // Rows are copies of this node, so a part added here must also be reachable from a
    // LocationMenuItem field to be filled per row.
    NodePtr row =
        ui::Anchored(parent, "LocationMenuItemTemplate", kTop, {0, 0}, {1000, kRowHeight});
    auto& fill = row->AddComponent<Image>();
    fill.color = theme::kSurface;
    fill.cornerRadius = theme::kControlRadius;
    row->AddComponent<Button>();
    auto& item = row->AddComponent<LocationMenuItem>();
    item.image = &fill;
    // The badge and the number share one rectangle. The number has to be added after the badge, or
    // the badge's fill would cover it.
    NodePtr badge = ui::Anchored(*row, "Badge", {0, 0.5f}, {80, 0}, {84, 84});
    auto& badgeFill = badge->AddComponent<Image>();
    // Dark, so the number reads on the chosen row's fill as on the others.
    badgeFill.color = theme::kBackground;
    badgeFill.cornerRadius = theme::kRound;
    item.numberLabel = &TextAt(*row, "Number", {0, 0.5f}, {80, 0}, {84, 84},
                               {theme::kBodySize, theme::kText, true});
    // Points right along the road's own direction, mirrored for a start the other way.
    auto& arrow =
        ui::Anchored(*row, "Direction", {0, 0.5f}, {170, 0}, {56, 56})->AddComponent<Image>();
    arrow.sprite = "arrow_forward";
    arrow.color = theme::kTextDim;
    // Takes the arrow out of hit testing, so a tap on it is left to the row's button.
    arrow.raycastTarget = false;
    item.DirectionImage = &arrow;
    // Text boxes are placed by their centre: 455 with width 470 spans 220 to 690, which clears the
    // arrow ending at 198 and the flag starting at 702. Widen one and the others must move.
    item.nameLabel =
        &TextAt(*row, "Name", {0, 0.5f}, {455, -22}, {470, 60}, theme::kBodyText, TextAlign::Left);
    item.kindLabel = &TextAt(*row, "Detail", {0, 0.5f}, {455, 30}, {470, 44}, theme::kSecondaryText,
                             TextAlign::Left);
    auto& flag = ui::Anchored(*row, "Flag", {0, 0.5f}, {730, 0}, {56, 42})->AddComponent<Image>();
    flag.preserveAspect = true;
    item.flag = &flag;
    // Spans 770 to 970 of the row's 1000, right-aligned, so figures of different length line up at
    // the right end.
    item.info2 = &TextAt(*row, "Info2", {0, 0.5f}, {870, 0}, {200, 56},
                         {theme::kBodySize, theme::kText, true}, TextAlign::Right);
    item.info1 = &TextAt(*row, "Info1", {0, 0.5f}, {870, 40}, {200, 40}, theme::kSecondaryText,
                         TextAlign::Right);
    // Centred at 6 and 12 wide, so flush with the row's left edge; 40 less than the row's height
    // leaves 20 free above and below, clear of the rounded corners.
    NodePtr edge = ui::Anchored(*row, "Selected", {0, 0.5f}, {6, 0}, {12, kRowHeight - 40});
    auto& edgeFill = edge->AddComponent<Image>();
    edgeFill.color = theme::kAccent;
    edgeFill.cornerRadius = theme::kRound;
    edge->SetActive(false);
    item.selectedMark = edge->Weak();
    // The template must not show up as a row itself.
    row->SetActive(false);
    return row;
}

// Banner, name and flag, the four figures.
void BuildHeader(Node& page, Cat5Manager& roads) {
    NodePtr banner = ui::Anchored(page, "Banner", kTop, {0, 400}, {1080, 480});
    banner->AddComponent<Image>().color = theme::kSurface;
    NodePtr picture = ui::Stretched(*banner, "Picture");
    picture->AddComponent<RawImage>().color = Color::Clear();  // until the picture arrives
    roads.bgImage = &picture->AddComponent<WebImage>();
    // Turns while the road's start points load.
    NodePtr loading = ui::Anchored(*banner, "Spinner", {0.5f, 0.5f}, {0, -60}, {120, 120});
    auto& wheel = loading->AddComponent<Image>();
    wheel.sprite = "autorenew";
    wheel.color = theme::kTextDim;
    wheel.raycastTarget = false;
    loading->AddComponent<Spinner>();
    loading->SetActive(false);
    roads.bannerSpinner = loading->Weak();
    // Anchored to the bottom edge with its centre half its height above, so it ends flush with the
    // banner's foot. BuildRoadsCarousel moves it later and counts on this anchor.
    NodePtr shade = ui::Anchored(*banner, "Shade", {0.5f, 1}, {0, -60}, {1080, 120});
    shade->AddComponent<Image>().color = Color{0, 0, 0, 0.55f};
    auto& flag = ui::Anchored(*shade, "Flag", {0, 0.5f}, {theme::kMargin + 40, 0}, {80, 60})
                     ->AddComponent<Image>();
    flag.preserveAspect = true;
    roads.flag = &flag;
    roads.nameLabel =
        &TextAt(*shade, "Name", {0, 0.5f}, {600, 0}, {880, 80}, theme::kTitleText, TextAlign::Left);

    // Four cards: a glyph and a caption over the figure.
    NodePtr figures = ui::Row(page, "Figures", kTop, {0, 730}, {1000, 160}, theme::kGap);
    // Returns the value's label, still empty, for the manager to fill; the caption is fixed here.
    // Capturing by reference is fine because the lambda is called only while this function runs.
    auto figure = [&](const char* name, const char* caption, const char* sprite) -> Text& {
        NodePtr cell = figures->AddChild(name);
        cell->sizeDelta = {235, 160};
        auto& fill = cell->AddComponent<Image>();
        fill.color = theme::kSurface;
        fill.cornerRadius = theme::kCardRadius;
        auto& icon = ui::Anchored(*cell, "Icon", kTop, {0, 30}, {40, 40})->AddComponent<Image>();
        icon.sprite = sprite;
        icon.color = theme::kTextDim;
        icon.preserveAspect = true;
        Text& label = TextAt(*cell, "Caption", kTop, {0, 70}, {223, 32}, {24, theme::kTextDim},
                             TextAlign::Center);
        label.text = caption;
        Text& value = TextAt(*cell, "Value", kTop, {0, 114}, {223, 52},
                             {theme::kRideUnitSize, theme::kText, true});
        return value;
    };
    roads.selectedRoadInfo_lenghtLabel = &figure("Length", "DISTANCE", "straighten");
    roads.selectedRoadInfo_elevationLabel = &figure("Elevation", "ELEVATION", "terrain");
    roads.selectedRoadInfo_gradeLabel = &figure("Grade", "GRADE", "trending_up");
    roads.selectedRoadInfo_ridersLabel = &figure("Riders", "RIDERS", "group");
}

// The details panel: description or the riders now on the road.
void BuildDetails(Node& page, Cat5Manager& roads) {
    // Two tabs of 490 centred at -255 and 255 span -500 to -10 and 10 to 500, leaving a gap of 20
    // in the middle.
    roads.detailButton = &MakeTab(page, "DetailButton", "RoadsDetail", {-255, 880},
                                  {490, theme::kTouchMin}, "DETAILS");
    auto& ridersTab =
        MakeTab(page, "RidersButton", "RoadsDetail", {255, 880}, {490, theme::kTouchMin}, "RIDERS");
    Ref<Cat5Manager> self(&roads);
    roads.detailButton.Get()->GetNode().GetComponent<Button>()->onClick.Add([self] {
        if (Cat5Manager* m = self.Get()) m->ShowDetails();
    });
    Ref<MenuButton> ridersRef(&ridersTab);
    ridersTab.GetNode().GetComponent<Button>()->onClick.Add([self, ridersRef] {
        // The manager is given a reference to the details tab but not to this one, so the callback
        // carries its own and selects the tab before the riders are shown.
        if (MenuButton* t = ridersRef.Get()) t->Select();
        if (Cat5Manager* m = self.Get()) m->ShowRiders();
    });

    // The same rectangle as the riders area further down. Just one of the two may be active at a
    // time, and the page starts with this one.
    NodePtr detail = ui::Anchored(page, "DetailArea", kTop, {0, 1100}, {1000, 280});
    detail->AddComponent<RectMask>();
    auto& scroll = detail->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = ui::Anchored(*detail, "Content", kTop, {0, 0}, {1000, 280});
    // With the pivot at the top, content that becomes taller grows downwards and its first line
    // stays in place; a centred pivot would push text out of the mask at the top as well.
    content->pivot = {0.5f, 0};
    auto& column = content->AddComponent<VerticalLayoutGroup>();
    column.fitToChildren = true;
    NodePtr info = content->AddChild("Info");
    info->sizeDelta = {1000, 280};
    Text& infoText = ui::Label(*info, "", theme::kBodyText);
    infoText.alignment = TextAlign::Left;
    scroll.content = content->Weak();
    roads.infoLabel = &infoText;
    roads.infoScrollView = &scroll;
    roads.detailArea = detail->Weak();

    NodePtr riders = ui::Anchored(page, "RidersArea", kTop, {0, 1100}, {1000, 280});
    NodePtr spinner = ui::Anchored(*riders, "Spinner", {0.5f, 0.5f}, {0, 0}, {90, 90});
    auto& wheel = spinner->AddComponent<Image>();
    wheel.sprite = "refresh";
    wheel.color = theme::kTextDim;
    roads.riderSpinner = spinner->Weak();
    for (int i = 0; i < kRiderSlots; ++i) {
        // Slots fill row by row, even ones on the left and odd ones on the right. The integer
        // division gives the row: slots 4 and 5 both get row 2, so y is 18 + 36 * 2 = 90.
        const float x = (i % 2 == 0) ? -255.0f : 255.0f;
        const float y = 18.0f + 36.0f * static_cast<float>(i / 2);
        NodePtr slot = ui::Anchored(*riders, "Rider" + std::to_string(i), kTop, {x, y}, {490, 36});
        auto& f = ui::Anchored(*slot, "Flag", {0, 0.5f}, {20, 0}, {40, 28})->AddComponent<Image>();
        f.preserveAspect = true;
        Text& name = TextAt(*slot, "Name", {0, 0.5f}, {270, 0}, {420, 36},
                            {theme::kSmallSize, theme::kText}, TextAlign::Left);
        // A slot is one line high, so a long name must not break into a second line over the slot
        // below.
        name.wrap = false;
        slot->SetActive(false);
        // The three lists run in parallel: index i means the same slot in each, so entries must be
        // added together and in the same order.
        roads.riderObjects.push_back(slot->Weak());
        roads.ridersName.emplace_back(&name);
        roads.ridersFlag.emplace_back(&f);
    }
    riders->SetActive(false);
    roads.ridersArea = riders->Weak();
}

// The elevation pager: one view per start-point list.
void BuildElevation(Node& page, Cat5Manager& roads) {
    // From under the details to the top of the lowered panel: the tallest profile the page has
    // room for.
    constexpr float kHeight = 190;
    NodePtr view = ui::Anchored(page, "Elevation", kTop, {0, 1345}, {1080, kHeight});
    view->AddComponent<RectMask>();
    auto& pager = view->AddComponent<Pager>();
    // Three pages of 1080 side by side make 3240. The left pivot puts page 0 in view while the
    // offset is 0.
    NodePtr content = ui::Anchored(*view, "Content", {0, 0.5f}, {0, 0}, {3240, kHeight});
    content->pivot = {0, 0.5f};
    auto& row = content->AddComponent<HorizontalLayoutGroup>();
    row.fitToChildren = true;
    pager.content = content->Weak();
    pager.viewport = view->Weak();
    // Pointers to the manager's fields, so the loop can assign them. The position in this array is
    // the page index that the pager later reports to OnSelectElevation, so the order must not
    // change on its own.
    Ref<ElevationRenderer>* views[] = {&roads.elev, &roads.elev2, &roads.elev3};
    for (int i = 0; i < 3; ++i) {
        NodePtr p = content->AddChild("Page" + std::to_string(i));
        p->sizeDelta = {1080, kHeight};
        const Vec2 size{1000, kHeight - 6};
        NodePtr card = ui::Card(*p, "Profile", {0.5f, 0.5f}, {0, 0}, size, theme::kSurface);
        *views[i] = &BuildElevationView(*card, "ElevationView", {0.5f, 0.5f}, {0, 0}, size);
    }
    roads.elevSnap = &pager;
    Ref<Cat5Manager> self(&roads);
    pager.onPageChanged.Add([self](int p) {
        if (Cat5Manager* m = self.Get()) m->OnSelectElevation(p);
    });
}

// The sliding panel: the three list tabs, their dots and the start-point rows.
void BuildPanel(Node& page, Cat5Manager& roads) {
    NodePtr block = ui::Anchored(page, "LocationPanelBlock", kTop, {0, 1090}, {1080, 700});
    // Invisible, but still an Image left as a raycast target, so the area can take touches. The
    // panel is added after it and therefore lies above it.
    block->AddComponent<Image>().color = Color::Clear();
    block->SetActive(true);
    roads._locationPanelBlock = block->Weak();

    // Anchored to the page's foot, the centre is at 1150 / 2 - 480 = 95 below it, so the top edge
    // stands 480 above the foot and the other 670 hang below the page. This is the lowered
    // position.
    NodePtr panel =
        ui::Anchored(page, "Panel", {0.5f, 1}, {0, kPanelHeight / 2 - 480}, {1080, kPanelHeight});
    panel->AddComponent<Image>().color = theme::kBar;
    NodePtr grip = ui::Anchored(*panel, "Grip", kTop, {0, 16}, {120, 8});
    grip->AddComponent<Image>().color = theme::kDivider;
    Ref<Cat5Manager> self(&roads);
    auto tab = [&](const char* name, const char* label, float x, auto action) -> MenuButton& {
        MenuButton& t =
            MakeTab(*panel, name, "RoadsLists", {x, 90}, {320, theme::kTouchMin}, label);
        // Captures by value, since the click comes long after this function has returned. Each tab
        // brings its action as a lambda that captures nothing and gets the manager passed in.
        t.GetNode().GetComponent<Button>()->onClick.Add([self, action] {
            if (Cat5Manager* m = self.Get()) action(*m);
        });
        return t;
    };
    roads.locationMenuButton = &tab("LocationMenuButton", "LANDMARKS", -340,
                                    [](Cat5Manager& m) { m.DisplayLocationPanel(false); });
    roads.riderMenuButton =
        &tab("RiderMenuButton", "RIDERS", 0, [](Cat5Manager& m) { m.DisplayRiderPanel(); });
    roads.segmentMenuButton =
        &tab("SegmentMenuButton", "SEGMENTS", 340, [](Cat5Manager& m) { m.DisplaySegmentPanel(); });

    NodePtr dotsRow = ui::Dots(*panel, "SectionsDots", kTop, {0, 172}, 16, 16);
    auto& dots = dotsRow->AddComponent<SnapPageDots>();
    // Counts on ui::Dots making a child named Dot with an Image, as the result of the lookup is
    // used directly.
    dots.marker = dotsRow->Find("Dot")->GetComponent<Image>();
    dots.focusColor = theme::kAccent;
    dots.defaultColor = theme::kToggleOff;
    // One dot per list tab, and as many as there are elevation pages; a fourth list would need all
    // three places changed.
    dots.nPAge = 3;
    dots.setPageOnInit = true;
    roads.sectionsPageMarker = &dots;

    // The centre at 620 and the height of 840 make the list span 200 to 1040 of the panel, below
    // the tabs and dots.
    NodePtr list = ui::Anchored(*panel, "List", kTop, {0, 200 + 420}, {1080, 840});
    list->AddComponent<RectMask>();
    auto& scroll = list->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr rows = ui::Anchored(*list, "LocationPanel", kTop, {0, 0}, {1000, 840});
    rows->pivot = {0.5f, 0};
    auto& column = rows->AddComponent<VerticalLayoutGroup>();
    column.fitToChildren = true;
    column.spacing = 10;
    scroll.content = rows->Weak();
    roads.locationPanel = rows->Weak();
    // A child of the panel and not of the rows' column, so the layout reserves no room for it. The
    // panel keeps it alive; the manager holds it weakly.
    roads.locationMenuItemPrefab = BuildRowTemplate(*panel)->Weak();
    roads.panel = panel->Weak();

    // A swipe on the panel raises or lowers it; the notice's y grows downwards, the page's
    // swipe upwards.
    auto& drag = panel->AddComponent<DragEvent>();
    // A swipe upwards with d.y = -200 reaches MapSwipe as +200.
    drag.OnSwipeEnd.Add([self](Vec2 d) {
        if (Cat5Manager* m = self.Get()) m->MapSwipe({d.x, -d.y});
    });
}

// The start button and its two lines, always in reach at the foot of the page.
void BuildStartButton(Node& page, Cat5Manager& roads) {
    // The foot of the page stays clear of the rows of a lowered panel.
    NodePtr bar = ui::Anchored(page, "StartBar", {0.5f, 1}, {0, -140}, {1080, 280});
    // The bar covers the lowest 280 of the page. A lowered panel shows 480, and its list begins
    // 200 below its top edge, exactly where this bar starts, so just the grip, tabs and dots
    // remain visible. The bar must be added after the panel to cover it.
    bar->AddComponent<Image>().color = theme::kBackground;
    NodePtr node = ui::Anchored(page, "StartButton", {0.5f, 1}, {0, -110}, {1000, 160});
    auto& fill = node->AddComponent<Image>();
    fill.color = theme::kPrimaryButton.fill;
    fill.cornerRadius = theme::kControlRadius;
    auto& button = node->AddComponent<Button>();
    roads.startButton = &button;
    roads.startButtonFill = &fill;
    roads.startbuttonLabel1 = &TextAt(*node, "Label1", {0.5f, 0.5f}, {0, -26}, {960, 60},
                                      {theme::kHeadingSize, theme::kText, true});
    roads.startbuttonLabel2 = &TextAt(*node, "Label2", {0.5f, 0.5f}, {0, 36}, {960, 44},
                                      {theme::kCaptionSize, theme::kText});
    Ref<Cat5Manager> self(&roads);
    button.onClick.Add([self] {
        if (Cat5Manager* m = self.Get()) m->OnStartRideButtonClick();
    });

    // A first position only: BuildRoadsCarousel moves the dots below the cards.
    NodePtr dotsRow = ui::Dots(page, "RoadDots", kTop, {0, 190}, 16, 14);
    auto& dots = dotsRow->AddComponent<SnapPageDots>();
    dots.marker = dotsRow->Find("Dot")->GetComponent<Image>();
    dots.focusColor = theme::kAccent;
    dots.defaultColor = theme::kToggleOff;
    roads.roadPageMarker = &dots;
}

// The road carousel: one card per started road over the banner's place, the road dots under it.
constexpr float kCarouselHeight = 440;
constexpr float kCardWidth = 1000;  // inside a page-wide slot, so each card snaps to the middle
constexpr float kCardShade = 140;
// The banner starts at 160 and the carousel takes 440 from there, ending at 600; the dots sit 20
// lower, still on the banner's ground.
constexpr float kRoadDotsY = 620;
constexpr Color kCardShadeColor{0, 0, 0, 0.65f};  // white text stays legible on any picture

// A road card: banner, name, country and flag; paths as the carousel looks them up.
NodePtr BuildRoadCardTemplate(Node& parent) {
    // The slot is as wide as the canvas while the visible card is narrower, so a step of one slot
    // brings the next card to the middle.
    NodePtr card = ui::Anchored(parent, "RoadCardTemplate", {0.5f, 0.5f}, {0, 0},
                                {Engine::kCanvasWidth, kCarouselHeight});
    NodePtr mask = ui::Anchored(*card, "mask", {0.5f, 0.5f}, {0, 0}, {kCardWidth, kCarouselHeight});
    auto& fill = mask->AddComponent<Image>();
    fill.color = theme::kSurface;
    fill.cornerRadius = theme::kCardRadius;
    mask->AddComponent<RectMask>();
    ui::Stretched(*mask, "Image")->AddComponent<RawImage>().color = Color::Clear();
    NodePtr shade =
        ui::Anchored(*card, "Shade", {0.5f, 1}, {0, -kCardShade / 2}, {kCardWidth, kCardShade});
    shade->AddComponent<Image>().color = kCardShadeColor;
    const float left = (Engine::kCanvasWidth - kCardWidth) / 2 + theme::kPadding;
    auto& flag = ui::Anchored(*card, "Flag", {0, 1}, {left + 40, -kCardShade / 2}, {80, 60})
                     ->AddComponent<Image>();
    flag.preserveAspect = true;
    // Text begins after the flag, which is 80 wide, and a gap. The width below is what remains of
    // the card from there, less the padding at its right edge; subtracting half of the canvas's
    // surplus width turns the slot position into one within the card.
    const float textLeft = left + 80 + theme::kGap;
    const float textWidth =
        kCardWidth - (textLeft - (Engine::kCanvasWidth - kCardWidth) / 2) - theme::kPadding;
    const float textX = textLeft + textWidth / 2;
    // The name spans 128 to 64 above the foot and the country 62 to 18, so both lines fit inside
    // the shade of 140.
    Text& name = TextAt(*card, "RoadTxt", {0, 1}, {textX, -96}, {textWidth, 64},
                        theme::kHeadingText, TextAlign::Left);
    name.wrap = false;
    Text& country = TextAt(*card, "CountryTxt", {0, 1}, {textX, -40}, {textWidth, 44},
                           {theme::kCaptionSize, theme::kText}, TextAlign::Left);
    country.wrap = false;
    // The badge of a road made by a rider; the roads page shows started roads only.
    NodePtr badge = ui::Anchored(*card, "communityRoad", {1, 0}, {-left - 130, 30 + 28}, {260, 56});
    auto& badgeFill = badge->AddComponent<Image>();
    badgeFill.color = theme::kSurfaceRaised;
    badgeFill.cornerRadius = theme::kRound;
    TextAt(*badge, "Label", {0.5f, 0.5f}, {0, 0}, {240, 40},
           {theme::kSmallSize, theme::kText, true})
        .text = "COMMUNITY";
    badge->SetActive(false);
    card->SetActive(false);
    return card;
}

// Over the banner: the started roads as cards, the spinner on top. The banner, the name and the
// flag of the shown road stay beneath, covered.
void BuildRoadsCarousel(Node& page, Cat5Manager& roads) {
    Node* banner = page.Find("Banner");
    if (!banner) return;
    if (auto* fill = banner->GetComponent<Image>()) fill->color = theme::kBackground;
    // The banner beneath keeps within the carousel's rectangle, under its ground.
    if (Node* picture = banner->Find("Picture")) {
        // The picture was stretched over the whole banner. Pinned to the top with the carousel's
        // height, it no longer reaches into the 40 below the cards, where it would show behind the
        // dots.
        picture->anchorMin = picture->anchorMax = kTop;
        picture->anchoredPosition = {0, kCarouselHeight / 2};
        picture->sizeDelta = {Engine::kCanvasWidth, kCarouselHeight};
    }
    // Measured from the banner's foot: 440 - 480 - 120 / 2 = -100, so the shade spans 320 to 440
    // from the top and ends level with the carousel.
    if (Node* shade = banner->Find("Shade"))
        shade->anchoredPosition.y = kCarouselHeight - banner->sizeDelta.y - shade->sizeDelta.y / 2;
    NodePtr view = ui::Anchored(*banner, "Carousel", kTop, {0, kCarouselHeight / 2},
                                {Engine::kCanvasWidth, kCarouselHeight});
    // Its own ground: between two cards of a swipe nothing of the banner beneath shows, and a
    // drag that starts there still moves the cards.
    view->AddComponent<Image>().color = theme::kBackground;
    view->AddComponent<RectMask>();
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.vertical = false;
    // Starts without width, as there are no cards yet; the left pivot lets the content extend to
    // the right.
    NodePtr content = ui::Anchored(*view, "Content", {0, 0.5f}, {0, 0}, {0, kCarouselHeight});
    content->pivot = {0, 0.5f};
    scroll.content = content->Weak();
    auto& list = view->AddComponent<RecyclingList>();
    list.vertical = false;
    // Along the scroll direction, so here a width. It has to equal the width of the card
    // template's slot, or cards would overlap or drift from the middle.
    list.rowSize = Engine::kCanvasWidth;
    list.rowTemplate = BuildRoadCardTemplate(*view)->Weak();
    view->AddComponent<ListSnapper>();
    roads.OR_HorizontalScrollView = &view->AddComponent<OptimizedScrollViews::Roads::RoadsScroll>();
    // The header made the spinner before the carousel existed, so it would be hidden under the
    // cards unless moved to the end.
    if (Node* spinner = banner->Find("Spinner")) spinner->SetAsLastSibling();
    if (Node* dots = page.Find("RoadDots")) dots->anchoredPosition.y = kRoadDotsY;
}

}  // namespace

// Pages/5-0: Banner (Picture, Shade, Carousel, Spinner), Figures, DetailButton/RidersButton,
// DetailArea/RidersArea, Elevation, Panel (tabs, SectionsDots, List/LocationPanel), StartButton.
void BuildCat5Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat5Manager::Table());
    NodePtr node = scene.categories.AddChild("Cat5Manager");
    auto& roads = node->AddComponent<Cat5Manager>();
    // The event detail page loads its elevation nodes through this loader too, so it belongs to
    // the manager node and not to the page.
    roads.webNodes = &node->AddComponent<WebNodes>();
    // Other managers reach the roads through this reference. It is set before the page is looked
    // up, so they find the manager even when the page is absent.
    scene.pageManager.cat5Manager = &roads;

    MAPage* page = CategoryScene::Find(pages, "5-0");
    if (!page) return;
    Node& root = page->GetNode();
    root.AddComponent<Image>().color = theme::kBackground;
    BuildHeader(root, roads);
    BuildDetails(root, roads);
    BuildElevation(root, roads);
    BuildPanel(root, roads);
    BuildStartButton(root, roads);
    BuildRoadsCarousel(root, roads);
}

}  // namespace nolvi
