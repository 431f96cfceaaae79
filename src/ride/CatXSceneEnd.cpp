/*
 * Builds the two node trees that close a ride: a confirmation sheet at the foot of the riding page
 * and a scrolling summary page. Both builders lay out nodes with empty texts for the values, then
 * store pointers or weak handles to them in the CatXRiding object, so that the ride's code can
 * fill and show them later. Control comes back the other way: taps and switch changes call methods
 * of that object through a Ref tested for null. The end bar copies riding.rideControls while it is
 * built, so that handle has to be set before BuildEndBar runs.
 */
#include "app/MAPage.h"
#include "backend/WebImage.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "ride/CatXSceneParts.h"
#include "ride/EndRideSegmentElement.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapRenderer.h"
#include "roads_events/RoadViews.h"

namespace nolvi {

using namespace riding_scene;

namespace {

// Width of a card: the canvas less a margin on both sides. kInner takes the card's own padding off
// as well, so texts placed at x = kPadding with this width end the same distance from the right
// edge.
constexpr float kWidth = Engine::kCanvasWidth - 2 * theme::kMargin;
constexpr float kInner = kWidth - 2 * theme::kPadding;
// The end bar spans the screen: its content keeps the page's margins.
constexpr float kBarInner = Engine::kCanvasWidth - 2 * theme::kMargin;
constexpr float kEndBarHeight = 660;
// Over the road's picture, so the road's name stays legible whatever the picture.
constexpr Color kBannerShade{0, 0, 0, 0.55f};
constexpr float kBannerHeight = 340;
// Two cells and the gap between them add up to exactly kWidth, so the grid lines up with the cards
// above and below it.
constexpr float kCellWidth = (kWidth - theme::kGap) / 2;
constexpr float kCellHeight = 150;
constexpr float kResultRowHeight = 120;
constexpr float kCloseBarHeight = 200;
// The route card: a heading, the map, the profile under it.
constexpr float kRouteMapTop = 100;
constexpr float kRouteMapHeight = 560;
// Derived from the map's place, so a taller map pushes the profile down and lengthens the card:
// the profile starts at 100 + 560 = 660 plus one gap, and the card ends one padding below the
// profile's 300.
constexpr float kRouteProfileTop = kRouteMapTop + kRouteMapHeight + theme::kGap;
constexpr float kRouteProfileHeight = 300;
constexpr float kRouteHeight = kRouteProfileTop + kRouteProfileHeight + theme::kPadding;

// A labelled upload switch of the end bar, with its state line under the label.
Toggle& UploadRow(Node& bar, const char* name, float y, const char* caption, Ref<Text>& state) {
    // The row starts at the margin, so the x positions inside it count from there and the right
    // edge is kBarInner. The texts stop 200 short of that edge to leave room for the switch.
    NodePtr row = Place(bar, name, {theme::kMargin, y, kBarInner, theme::kTouchMin});
    TextAt(*row, "Caption", {0, 8, kBarInner - 200, 54}, caption, theme::kBodyText);
    // Handed out through the reference parameter: the caller passes the label field of CatXRiding
    // that is to receive this text.
    state = &TextAt(*row, "State", {0, 66, kBarInner - 200, 40}, "", theme::kSecondaryText);
    // The width used for placing the switch, taken from its height. Its centre goes half of that
    // in from the row's right edge, and halfway down the row.
    const float w = theme::kToggle.height * 1.2f;
    return ui::MakeToggle(*row, "Toggle", {0, 0}, {kBarInner - w / 2, theme::kTouchMin / 2});
}

// A column that is as long as what it holds, for the summary's stacked content.
NodePtr Stack(Node& parent, const std::string& name, Rect r, float spacing, Padding padding = {}) {
    NodePtr node = Place(parent, name, r);
    auto& column = node->AddComponent<VerticalLayoutGroup>();
    column.spacing = spacing;
    column.padding = padding;
    // Callers pass a height of 0 and rely on this to get the real one. Stacks nest here, rows in a
    // list in the page's content, so added rows lengthen the whole page.
    column.fitToChildren = true;
    return node;
}

// A results list of the summary: its heading, its rows and, for the segments, a line for no
// rows.
NodePtr ResultsList(Node& content, const char* name, const char* heading, NodePtr& rows) {
    NodePtr list = Stack(content, name, {0, 0, Engine::kCanvasWidth, 0}, theme::kGap,
                         {theme::kMargin, theme::kMargin, theme::kGap, 0});
    TextAt(*list, "Heading", {0, 0, kWidth, 64}, heading, theme::kHeadingText);
    // Returned through the parameter because the caller needs both nodes: the list to show or hide
    // as a whole, the rows as the place for results.
    rows = Stack(*list, "Rows", {0, 0, kWidth, 0}, 16);
    return list;
}

}  // namespace

// EndBar, a sheet at the foot of the riding page: what ending does, the two upload switches,
// CANCEL and CONFIRM. Hidden until END RIDE is tapped.
void BuildEndBar(Node& ridingPage, CatXRiding& riding) {
    // The top is the canvas height less the bar's own, so the sheet ends at the canvas's bottom
    // edge. Its contents go down by fixed offsets: text at 40, switches at 170 and 310, buttons at
    // 480.
    NodePtr bar =
        Place(ridingPage, "EndBar",
              {0, Engine::kCanvasHeight - kEndBarHeight, Engine::kCanvasWidth, kEndBarHeight});
    auto& sheet = bar->AddComponent<Image>();
    sheet.color = theme::kSurface;
    sheet.cornerRadius = theme::kCardRadius;
    NodePtr info = Place(*bar, "InfoBar", {theme::kMargin, 40, kBarInner, 110});
    ui::Label(*info, "End the ride? Its summary follows once the road server has saved it.",
              theme::kBodyText)
        .alignment = TextAlign::Left;
    Ref<CatXRiding> self(&riding);
    Toggle& strava =
        UploadRow(*bar, "StravaUpload", 170, "Upload to Strava", riding.stravaUploadLabel);
    // The switch's new value is dropped and ToggleStrava gets no argument, so the riding object
    // has to work out the state itself. The TrainingPeaks switch below works the same way.
    strava.onValueChanged.Add([self](bool) {
        if (CatXRiding* r = self.Get()) r->ToggleStrava();
    });
    riding.stravaToggle = &strava;
    Toggle& tp = UploadRow(*bar, "TPUpload", 310, "Upload to TrainingPeaks", riding.tpUploadLabel);
    tp.onValueChanged.Add([self](bool) {
        if (CatXRiding* r = self.Get()) r->ToggleTP();
    });
    riding.tpToggle = &tp;

    // The two buttons share the bar's inner width with one gap between them. They are placed by
    // their centres, hence the half / 2 in x and the kTouchMin / 2 in y, which puts their top edge
    // at 480.
    const float half = (kBarInner - theme::kGap) / 2;
    const float y = 480 + theme::kTouchMin / 2;
    NodePtr cancel = ui::MakeButton(*bar, "CancelButton", {0, 0}, {theme::kMargin + half / 2, y},
                                    {half, theme::kTouchMin}, "CANCEL", theme::kSecondaryButton);
    cancel->GetComponent<Button>()->onClick.Add([self] {
        if (CatXRiding* r = self.Get()) r->ClickCancelEndRideButton();
    });
    NodePtr confirm = ui::MakeButton(*bar, "ConfirmButton", {0, 0},
                                     {theme::kMargin + half + theme::kGap + half / 2, y},
                                     {half, theme::kTouchMin}, "CONFIRM", theme::kPrimaryButton);
    confirm->GetComponent<Button>()->onClick.Add([self] {
        if (CatXRiding* r = self.Get()) r->ClickConfirmEndRideButton();
    });

    // Weak handles do not keep the sheet's nodes alive, so they must be locked before use. The
    // copy of rideControls below is taken once: a later change to that field does not reach
    // bottomLine.
    riding.endBar = bar->Weak();
    riding.endRideInfoBar = info->Weak();
    riding.cancelEndRideButton = cancel->Weak();
    riding.confirmEndRideButton = confirm->Weak();
    // The riding page's row of ride buttons gives way to the sheet.
    riding.bottomLine = riding.rideControls;
    bar->SetActive(false);
}

// Pages/10-1 scrolls over Content: Head (the title), Banner (road picture, country, road name,
// flag), Values (the thirteen figures), SegmentResults, RaceResults, Foot; CloseBar over it.
void BuildSummaryPage(MAPage& summaryPage, CatXRiding& riding) {
    Node& page = summaryPage.GetNode();
    NodePtr content = Stack(page, "Content", {0, 0, Engine::kCanvasWidth, 0}, theme::kGap);
    // Anchors and pivot sit at the top centre, so the column grows downwards as its height changes
    // and its top stays put. The position is zeroed afterwards, since it is measured from these
    // anchors.
    content->anchorMin = content->anchorMax = content->pivot = {0.5f, 0};
    content->anchoredPosition = {0, 0};
    auto& scroll = page.AddComponent<ScrollRect>();
    scroll.horizontal = false;
    scroll.content = content->Weak();

    // The column stacks its children in the order they are added, so the order of these blocks is
    // the order on the page.
    NodePtr head = Place(*content, "Head", {0, 0, Engine::kCanvasWidth, 320});
    // The title already belongs to the page; moving it under Head makes it scroll with the
    // content. Without such a node, Head just stays empty.
    if (Node* title = page.Find("Title")) title->SetParent(head.get());

    // The row spans the canvas and the card inside it carries the margin, because the column has
    // no side padding of its own. The route below is built the same way.
    NodePtr bannerRow = Place(*content, "Banner", {0, 0, Engine::kCanvasWidth, kBannerHeight});
    NodePtr banner = Place(*bannerRow, "Card", {theme::kMargin, 0, kWidth, kBannerHeight});
    auto& card = banner->AddComponent<Image>();
    card.color = theme::kSurface;
    card.cornerRadius = theme::kCardRadius;
    NodePtr picture = ui::Stretched(*banner, "Picture");
    picture->AddComponent<RawImage>().color = Color::Clear();  // until the picture arrives
    riding.summaryBackground = &picture->AddComponent<WebImage>();
    // Created after the picture and before the texts, so it darkens the one without covering the
    // others. Keep that order when adding to the banner.
    auto& shade = ui::Stretched(*banner, "Shade")->AddComponent<Image>();
    shade.color = kBannerShade;
    shade.cornerRadius = theme::kCardRadius;
    shade.raycastTarget = false;
    riding.summaryCountryLabel = &TextAt(*banner, "Country", {theme::kPadding, 150, kInner, 44}, "",
                                         {theme::kCaptionSize, theme::kText, true});
    riding.summaryRoadLabel =
        &TextAt(*banner, "RoadLabel", {theme::kPadding, 200, kInner, 110}, "", theme::kTitleText);
    // The x leaves one padding between the flag's right edge and the card's. The node starts
    // inactive, so no empty image shows before there is a flag.
    NodePtr flag = Place(*banner, "Flag", {kWidth - theme::kPadding - 96, 40, 96, 72});
    riding.summaryFlag = &flag->AddComponent<Image>();
    flag->SetActive(false);

    // Ties a value's index to its caption. The table's order decides only where a cell appears;
    // the text is stored under the enum value, so entries can be reordered without mixing up
    // figures.
    struct Figure {
        CatXRiding::SummaryValue value;
        const char* caption;
    };
    static constexpr Figure kFigures[] = {
        {CatXRiding::kDistance, "DISTANCE"},
        {CatXRiding::kTime, "TIME"},
        {CatXRiding::kClimb, "CLIMB"},
        {CatXRiding::kTss, "TSS"},
        {CatXRiding::kAvgPower, "AVG POWER (W)"},
        {CatXRiding::kMaxPower, "MAX POWER (W)"},
        {CatXRiding::kAvgSpeed, "AVG SPEED"},
        {CatXRiding::kMaxSpeed, "MAX SPEED"},
        {CatXRiding::kAvgCadence, "AVG CADENCE (RPM)"},
        {CatXRiding::kMaxCadence, "MAX CADENCE (RPM)"},
        {CatXRiding::kAvgHeartRate, "AVG HEART RATE"},
        {CatXRiding::kMaxHeartRate, "MAX HEART RATE"},
        {CatXRiding::kIntensity, "INTENSITY (IF)"},
    };
    // Rounds up so that an odd last figure gets its own row: 13 figures give (13 + 1) / 2 = 7
    // rows, 1050 high plus six gaps.
    constexpr int kRows = (std::size(kFigures) + 1) / 2;
    NodePtr values =
        Place(*content, "Values",
              {0, 0, Engine::kCanvasWidth, kRows * kCellHeight + (kRows - 1) * theme::kGap});
    for (std::size_t i = 0; i < std::size(kFigures); ++i) {
        // Fills the grid left to right, then down. Index 5, MAX POWER, has remainder 1 and
        // quotient 2: right column, third row, at y = 300 plus two gaps. Index 12 stands alone on
        // the left of the seventh row.
        const float x = theme::kMargin + static_cast<float>(i % 2) * (kCellWidth + theme::kGap);
        const float y = static_cast<float>(i / 2) * (kCellHeight + theme::kGap);
        NodePtr cell = Place(*values, std::string("Value") + std::to_string(i),
                             {x, y, kCellWidth, kCellHeight});
        auto& fill = cell->AddComponent<Image>();
        fill.color = theme::kSurface;
        fill.cornerRadius = theme::kCardRadius;
        const float inner = kCellWidth - 2 * 32;
        TextAt(*cell, "Caption", {32, 18, inner, 44}, kFigures[i].caption, theme::kSecondaryText);
        riding.summaryTexts[kFigures[i].value] =
            &TextAt(*cell, "Value", {32, 68, inner, 70}, "", theme::kTitleText);
    }

    // The ride's road from above and its profile, where the rider ended marked on both.
    NodePtr route = Place(*content, "Route", {0, 0, Engine::kCanvasWidth, kRouteHeight});
    NodePtr routeCard = Place(*route, "Card", {theme::kMargin, 0, kWidth, kRouteHeight});
    auto& routeFill = routeCard->AddComponent<Image>();
    routeFill.color = theme::kSurface;
    routeFill.cornerRadius = theme::kCardRadius;
    TextAt(*routeCard, "Heading", {theme::kPadding, 24, kInner, 64}, "Your ride",
           theme::kHeadingText);
    // The view is placed by its centre from the card's top, so half its height is added: 100 + 280
    // = 380. The profile does the same with its own top and height.
    riding.summaryMap =
        &BuildMapView(*routeCard, "Map", {0.5f, 0}, {0, kRouteMapTop + kRouteMapHeight / 2},
                      {kInner, kRouteMapHeight});
    riding.summaryElevation = &BuildElevationView(*routeCard, "Profile", {0.5f, 0},
                                                  {0, kRouteProfileTop + kRouteProfileHeight / 2},
                                                  {kInner, kRouteProfileHeight});

    NodePtr segmentRows, raceRows;
    NodePtr segments = ResultsList(*content, "SegmentResults", "Segments", segmentRows);
    NodePtr empty = Place(*segments, "Empty", {0, 0, kWidth, 48});
    ui::Label(*empty, "No segment times in this ride", theme::kSecondaryText);
    // The row the results are copied from, outside the list's rows.
    NodePtr row = Place(*segments, "SegmentRowTemplate", {0, 0, kWidth, kResultRowHeight});
    auto& rowFill = row->AddComponent<Image>();
    rowFill.color = theme::kSurface;
    rowFill.cornerRadius = theme::kControlRadius;
    auto& element = row->AddComponent<EndRideSegmentElement>();
    // The columns have fixed places: name from 32 to 632, time from 650 to 850, rank from 860 to
    // 968. Widening one means moving its neighbours.
    element.nameLabel = &TextAt(*row, "Name", {32, 36, 600, 50}, "", theme::kBodyText);
    element.time = &TextAt(*row, "Time", {650, 36, 200, 50}, "",
                           {theme::kBodySize, theme::kText, true}, TextAlign::Right);
    element.rank =
        &TextAt(*row, "Rank", {860, 40, 108, 42}, "", theme::kSecondaryText, TextAlign::Right);
    // Inactive, so the template itself never appears as a blank result; a copy may need activating
    // before it shows.
    row->SetActive(false);
    riding.segmentResultsList = segments->Weak();
    riding.segmentResultsContent = segmentRows->Weak();
    riding.segmentResultsEmpty = empty->Weak();
    riding.segmentRowTemplate = &element;

    NodePtr races = ResultsList(*content, "RaceResults", "Race results", raceRows);
    // Unlike the segments list, which starts visible with its line for no rows, this one is hidden
    // as a whole, heading included.
    races->SetActive(false);
    riding.raceResultsList = races->Weak();
    // Room under the last list, so the close bar never hides it.
    Place(*content, "Foot", {0, 0, Engine::kCanvasWidth, kCloseBarHeight});

    // A child of the page and not of Content, so it stays in place while the summary scrolls
    // beneath it. Foot has the same height, which lets the last list scroll clear of the bar.
    NodePtr closeBar =
        Place(page, "CloseBar",
              {0, Engine::kCanvasHeight - kCloseBarHeight, Engine::kCanvasWidth, kCloseBarHeight});
    closeBar->AddComponent<Image>().color = theme::kBackground;
    NodePtr close =
        ui::MakeButton(*closeBar, "CloseButton", {0.5f, 0}, {0, 40 + theme::kTouchMin / 2},
                       {kWidth, theme::kTouchMin}, "CLOSE", theme::kPrimaryButton);
    Ref<CatXRiding> self(&riding);
    close->GetComponent<Button>()->onClick.Add([self] {
        if (CatXRiding* r = self.Get()) r->CloseEndRide();
    });
}

}  // namespace nolvi
