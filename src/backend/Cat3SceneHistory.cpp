/*
 * Lays out the ride history page: a scrolling list of ride cards with a bar for paging below it.
 * The list gets one inactive card as its row template, and an ActivitiesScroll on the same node is
 * handed to the manager. The paging buttons call the manager, which also receives the page label
 * and the buttons themselves. Ride data is not touched here; the figures start empty and only
 * their units are fixed.
 */
#include "backend/ActivitiesScroll.h"
#include "backend/Cat3Manager.h"
#include "backend/Cat3Scenes.h"
#include "backend/WebImage.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {
namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr float kListTop = 180;
// From 180 the list reaches down to 1640. Three cards with two gaps take 3 * 470 + 2 * 24 = 1458,
// so three fit in full.
constexpr float kListHeight = 1460;
constexpr float kRowWidth = 1000;
constexpr float kRowHeight = 470;
constexpr float kRowGap = 24;
// Leaves a margin of 40 on each side of the 1000 wide card.
constexpr float kInnerWidth = 920;
constexpr float kPagerY = 1760;
constexpr theme::TextStyle kRoadText{44, theme::kText, true};
constexpr theme::TextStyle kFigureText{64, theme::kText, true};
constexpr theme::ButtonStyle kRowIcon{theme::kSurfaceRaised, {64, theme::kText}, theme::kTouchMin};

// Adds a named label below the parent; without further arguments it is empty and aligned left.
Text& Field(Node& parent, const std::string& name, Vec2 pos, Vec2 size,
            const theme::TextStyle& style, const std::string& text = "",
            TextAlign align = TextAlign::Left) {
    NodePtr n = ui::Anchored(parent, name, kTop, pos, size);
    Text& t = ui::Label(*n, text, style);
    t.alignment = align;
    return t;
}

// One figure of the row: the number over its unit.
void Figure(Node& grid, const std::string& name, float x, const std::string& unit) {
    // The number starts empty and its unit is fixed. The two are siblings, and the unit's name is
    // the number's name with "Unit" added.
    Field(grid, name, {x, 45}, {290, 80}, kFigureText, "", TextAlign::Center);
    Field(grid, name + "Unit", {x, 115}, {290, 50}, theme::kSecondaryText, unit, TextAlign::Center);
}

// Builds one card as a pattern for the list. No pointers to its parts are handed out, so their
// names are what tells them apart; check for lookups by name before renaming one.
NodePtr BuildRowTemplate(Node& view) {
    NodePtr row =
        ui::Anchored(view, "ActivityRow", kTop, {0, kRowHeight / 2}, {kRowWidth, kRowHeight});
    // The pattern itself is not a ride and must not show up in the list.
    row->SetActive(false);
    auto& card = row->AddComponent<Image>();
    card.color = theme::kSurface;
    card.cornerRadius = theme::kCardRadius;

    NodePtr info = ui::Anchored(*row, "InfoPanel", kTop, {0, 170}, {kInnerWidth, 300});
    Field(*info, "name", {0, 40}, {kInnerWidth, 64}, kRoadText);
    Field(*info, "info", {0, 100}, {kInnerWidth, 48}, theme::kSecondaryText);
    NodePtr grid = ui::Anchored(*info, "Grid", kTop, {0, 220}, {kInnerWidth, 150});
    // Columns of 290 at -310, 0 and 310 leave gaps of 20 and span -455 to 455, just inside the
    // inner width of 920.
    Figure(*grid, "Distance", -310, "km");
    Figure(*grid, "Elevation", 0, "m climbed");
    Figure(*grid, "PowerRatio", 310, "W average");

    // The actions along the bottom of the card; the picture view is kept but shows nothing.
    NodePtr mask = ui::Anchored(*row, "mask", kTop, {0, 390}, {kInnerWidth, theme::kTouchMin});
    NodePtr picture = ui::Anchored(*mask, "Image", {0.5f, 0.5f}, {0, 0}, {0, 0});
    picture->AddComponent<WebImage>();
    picture->SetActive(false);
    // Anchored to the left edge, unlike its neighbours: 360 wide around 180, it fills the first
    // 360 of the row. The icon buttons count from the middle.
    ui::MakeButton(*mask, "GetDetailsBtn", {0, 0.5f}, {180, 0}, {360, theme::kTouchMin}, "SUMMARY",
                   theme::kSecondaryButton);
    ui::MakeIconButton(*mask, "SendToEmailBtn", {0.5f, 0.5f}, {20, 0},
                       {theme::kTouchMin, theme::kTouchMin}, "mail", kRowIcon);
    // Shares its place with SendToEmailBtn and SentToEmail, so the three can stand for the stages
    // of one action. This one and SentToEmail start inactive, which leaves the mail button
    // showing.
    NodePtr sending = ui::Anchored(*mask, "SendingToEmail", {0.5f, 0.5f}, {20, 0},
                                   {theme::kTouchMin, theme::kTouchMin});
    auto& sendingFill = sending->AddComponent<Image>();
    sendingFill.color = theme::kSurface;
    sendingFill.cornerRadius = theme::kControlRadius;
    NodePtr clock = ui::Anchored(*sending, "Icon", {0.5f, 0.5f}, {0, 0}, {64, 64});
    auto& clockGlyph = clock->AddComponent<Image>();
    clockGlyph.sprite = "access_time";
    clockGlyph.color = theme::kTextDim;
    clockGlyph.preserveAspect = true;
    sending->SetActive(false);
    NodePtr sent = ui::MakeIconButton(*mask, "SentToEmail", {0.5f, 0.5f}, {20, 0},
                                      {theme::kTouchMin, theme::kTouchMin}, "check", kRowIcon);
    sent->SetActive(false);
    ui::MakeIconButton(*mask, "deleteBtn", {0.5f, 0.5f}, {190, 0},
                       {theme::kTouchMin, theme::kTouchMin}, "delete", kRowIcon);
    ui::MakeIconButton(*mask, "sendpopup", {0.5f, 0.5f}, {360, 0},
                       {theme::kTouchMin, theme::kTouchMin}, "share", kRowIcon);
    return row;
}

}  // namespace

// Pages/3-3: ActivitiesList (the rides, ten a page), Pager (BackBtn, PageLabel, ForwardBtn).
void BuildHistoryPage(Node& page, Cat3Manager& account) {
    page.AddComponent<Image>().color = theme::kBackground;
    NodePtr view = ui::Anchored(page, "ActivitiesList", kTop, {0, kListTop + kListHeight / 2},
                                {1080, kListHeight});
    // Alpha 0 keeps this surface invisible.
    view->AddComponent<Image>().color = Color{0, 0, 0, 0};  // takes the drags between rows
    view->AddComponent<RectMask>();
    // The list sets the scroll's direction and the content's height itself.
    auto& scroll = view->AddComponent<ScrollRect>();
    NodePtr content = ui::Stretched(*view, "Content");
    scroll.content = content->Weak();
    auto& list = view->AddComponent<RecyclingList>();
    // With the spacing, each row starts 470 + 24 = 494 after the one before. This size must match
    // the template's height, so both use kRowHeight.
    list.rowSize = kRowHeight;
    list.spacing = kRowGap;
    // The list keeps only a weak link; the template stays alive as a child of the view.
    list.rowTemplate = BuildRowTemplate(*view)->Weak();
    // Added after the scroll and the list on this node are set up; keep that order.
    account.activityScroll =
        &view->AddComponent<OptimizedScrollViews::Activities::ActivitiesScroll>();

    NodePtr pager = ui::Anchored(page, "Pager", kTop, {0, kPagerY}, {1000, theme::kTouchMin});
    NodePtr back = ui::MakeIconButton(*pager, "BackBtn", {0.5f, 0.5f}, {-300, 0},
                                      {240, theme::kTouchMin}, "chevron_left", kRowIcon);
    NodePtr label = ui::Anchored(*pager, "PageLabel", {0.5f, 0.5f}, {0, 0}, {300, 80});
    // Empty until a page text is set through the manager.
    account.rideHistoryPageLagel = &ui::Label(*label, "", theme::kHeadingText);
    NodePtr forward = ui::MakeIconButton(*pager, "ForwardBtn", {0.5f, 0.5f}, {300, 0},
                                         {240, theme::kTouchMin}, "chevron_right", kRowIcon);
    Button* backButton = back->GetComponent<Button>();
    Button* forwardButton = forward->GetComponent<Button>();
    // Back comes first and forward second; code that uses the index depends on this order.
    account.historyNavBTN = {backButton, forwardButton};
    // The handlers hold this checked reference and not the account itself, so a tap after the
    // manager's end is ignored.
    Ref<Cat3Manager> self(&account);
    backButton->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) a->RideHistoryBack();
    });
    forwardButton->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) a->RideHistoryFW();
    });
}

}  // namespace nolvi
