/*
 * Builds the node trees for the activity and events lists: a scrolling view, the row templates and
 * the featured tile. A row starts from RowRoot or Stripe, which give it its size and switch it
 * off, and then gets its pictures and texts; the data texts are left empty here. The two inner
 * namespaces reuse names such as kBannerW and kTextX with sizes of their own, so a figure from one
 * does not hold in the other. Node names are part of the result, since a row comes back as a bare
 * node without pointers to its parts.
 */
#include "roads_events/EventListsScene.h"

#include "backend/WebImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutGraphScene.h"

namespace nolvi::event_lists {

namespace {

// A text on a child at a rectangle from its parent's top-left corner, on one line unless told.
Text& Field(Node& parent, const std::string& name, Rect r, const theme::TextStyle& style,
            TextAlign align = TextAlign::Left, bool wrap = false) {
    NodePtr n = parent.AddChild(name);
    n->SetTopLeftRect(r);
    Text& t = ui::Label(*n, "", style);
    t.alignment = align;
    t.wrap = wrap;
    return t;
}

// --- The activity list's rows ----------------------------------------------------------------

namespace activity {

// The rows' own sizes: a card over the list's width with its banner on the left and the texts
// beside it.
constexpr float kInset = 20;
constexpr float kBannerW = 280;
// 20 + 280 + 20 = 320, so a text 640 wide ends at 960 of the row's 1000.
constexpr float kTextX = kInset + kBannerW + kInset;  // left edge of the texts
constexpr theme::TextStyle kTitleText{36, theme::kText, true};
constexpr theme::TextStyle kFigureText{theme::kCaptionSize, theme::kText};
constexpr theme::TextStyle kBadgeText{theme::kSmallSize, theme::kText, true};
constexpr Color kBadgeFill = Color::Rgb(40, 100, 230);
constexpr Color kBannerFill = Color::Rgb(36, 38, 46);  // behind a banner still loading
constexpr Color kTpFill = Color::Rgb(0, 150, 200);
constexpr theme::ButtonStyle kRowIcon{theme::kSurfaceRaised, {56, theme::kText}, theme::kTouchMin};

// The fixed width of 1000 is what the column figures below are measured against; the button on the
// card makes the whole row one target.
NodePtr RowRoot(Node& list, const std::string& name) {
    NodePtr row = list.AddChild(name);
    row->SetTopLeftRect({0, 0, 1000, kActivityRowHeight});
    auto& card = row->AddComponent<Image>();
    card.color = theme::kSurface;
    card.cornerRadius = theme::kCardRadius;
    row->AddComponent<Button>();
    // Off, so that the template does not show as an empty row of its own.
    row->SetActive(false);
    return row;
}

void Banner(Node& row) {
    NodePtr n = row.AddChild("Image");
    n->SetTopLeftRect({kInset, kInset, kBannerW, kActivityRowHeight - 2 * kInset});
    auto& raw = n->AddComponent<RawImage>();
    raw.color = kBannerFill;
    // Lets a tap on the picture through to the row's button.
    raw.raycastTarget = false;
    n->AddComponent<WebImage>();
}

// The format badge: its text "type" on a pill of its own behind it.
void Badge(Node& row) {
    // Measured from the top-right corner to the pill's centre: 80 to the left and 48 down. With a
    // size of 120 by 56 that leaves kInset, 20, free at the right and at the top.
    const Vec2 at{-kInset - 60, kInset + 28}, size{120, 56};
    NodePtr pill = ui::Anchored(row, "TypeBadge", {1, 0}, at, size);
    auto& fill = pill->AddComponent<Image>();
    fill.color = kBadgeFill;
    fill.cornerRadius = theme::kRound;
    fill.raycastTarget = false;
    NodePtr label = ui::Anchored(row, "type", {1, 0}, at, size);
    ui::Label(*label, "", kBadgeText).wrap = false;
}

void CountrySlot(Node& row, bool withName) {
    NodePtr slot = row.AddChild("Countryslot");
    slot->SetTopLeftRect({kTextX, 108, 600, 44});
    // The outer Flag fixes a 60 by 44 box and the inner one, of the same name, holds the picture,
    // which keeps its proportions inside it.
    NodePtr frame = slot->AddChild("Flag");
    frame->SetTopLeftRect({0, 2, 60, 44});
    NodePtr flag = ui::Stretched(*frame, "Flag");
    auto& img = flag->AddComponent<Image>();
    img.preserveAspect = true;
    img.raycastTarget = false;
    if (withName) Field(*slot, "country", {76, 0, 520, 48}, theme::kSecondaryText);
}

void Figures(Node& row) {
    // The four columns run from 320 to 500, 505 to 655, 660 to 785 and 800 to 980, so widening one
    // means moving those after it.
    const float y = 212;
    Field(row, "distance", {kTextX, y, 180, 48}, kFigureText);
    Field(row, "elev", {kTextX + 185, y, 150, 48}, kFigureText);
    Field(row, "grade", {kTextX + 340, y, 125, 48}, kFigureText);
    Field(row, "people", {kTextX + 480, y, 180, 48}, kFigureText);
}

NodePtr RoadTemplate(Node& list) {
    NodePtr row = RowRoot(list, "RoadRow");
    Banner(*row);
    Field(*row, "name", {kTextX, 14, 640, 92}, kTitleText, TextAlign::Left, true);
    CountrySlot(*row, true);
    Field(*row, "info", {kTextX, 158, 420, 48}, theme::kSecondaryText);
    Field(*row, "time", {kTextX + 440, 158, 200, 48}, theme::kSecondaryText);
    Figures(*row);
    return row;
}

NodePtr EventTemplate(Node& list) {
    NodePtr row = RowRoot(list, "EventRow");
    Banner(*row);
    // Ends at 320 + 520 = 840, 20 short of the badge, which begins at 860; the road row has no
    // badge and uses 640.
    Field(*row, "name", {kTextX, 14, 520, 92}, kTitleText, TextAlign::Left, true);
    Badge(*row);
    CountrySlot(*row, false);
    Field(*row, "info", {kTextX, 158, 440, 48}, theme::kSecondaryText);
    Field(*row, "time", {kTextX + 460, 158, 180, 48}, theme::kSecondaryText, TextAlign::Right);
    Figures(*row);
    return row;
}

// A small caption chip: "IF" or "TSS" and its value.
void Chip(Node& row, const std::string& name, const std::string& valueName, float x,
          const std::string& caption) {
    NodePtr chip = row.AddChild(name);
    chip->SetTopLeftRect({x, 200, 200, 56});
    auto& fill = chip->AddComponent<Image>();
    fill.color = theme::kSurfaceRaised;
    fill.cornerRadius = theme::kControlRadius;
    fill.raycastTarget = false;
    Text& c = Field(*chip, "Caption", {16, 4, 70, 48}, theme::kSecondaryText);
    c.text = caption;
    Field(*chip, valueName, {90, 4, 100, 48}, kFigureText);
    // Hidden at first, so a row without the figure shows no bare caption.
    chip->SetActive(false);
}

NodePtr WorkoutTemplate(Node& list) {
    NodePtr row = RowRoot(list, "WorkoutRow");
    // No banner here, so the texts start at 40 instead of kTextX.
    Field(*row, "name", {40, 14, 440, 92}, kTitleText, TextAlign::Left, true);
    Field(*row, "info", {40, 112, 440, 48}, theme::kSecondaryText);
    Chip(*row, "IF", "IFTxt", 40, "IF");
    Chip(*row, "TSS", "TssTxt", 260, "TSS");
    // Placed by its centre: 500 + 170 with a width of 340 spans 500 to 840, leaving the right end
    // to the delete button.
    BuildWorkoutGraph(*row, "WorkoutGraph", {0, 0}, {500 + 170, kActivityRowHeight / 2}, {340, 220},
                      false);
    NodePtr del = ui::MakeIconButton(*row, "DeleteBtn", {1, 0.5f}, {-kInset - 60, 0},
                                     {theme::kTouchMin, theme::kTouchMin}, "delete", kRowIcon);
    del->SetActive(false);
    NodePtr tp = ui::Anchored(*row, "tpIcon", {0, 0}, {40 + 28, 170}, {56, 56});
    auto& tpFill = tp->AddComponent<Image>();
    tpFill.color = kTpFill;
    tpFill.cornerRadius = theme::kRound;
    tpFill.raycastTarget = false;
    NodePtr glyph = ui::Stretched(*tp, "Icon");
    auto& g = glyph->AddComponent<Image>();
    g.sprite = "event";
    g.preserveAspect = true;
    g.raycastTarget = false;
    tp->SetActive(false);
    return row;
}

}  // namespace activity

// --- The events list's rows ------------------------------------------------------------------

namespace events {

constexpr float kInset = 20;
constexpr float kBannerW = 300;
// 20 + 300 + 20 = 340; texts 640 wide end at 980, kInset short of the edge in a list 1000 wide.
constexpr float kTextX = kInset + kBannerW + kInset;
constexpr theme::TextStyle kTitleText{44, theme::kText, true};
constexpr theme::TextStyle kNameText{36, theme::kText, true};
constexpr theme::TextStyle kTileText{40, theme::kText, true};
constexpr theme::TextStyle kRowText{theme::kCaptionSize, theme::kText};
constexpr theme::TextStyle kIconText{theme::kSmallSize, theme::kText, true};
constexpr Color kIconFill = Color::Rgb(40, 100, 230);
constexpr Color kBannerFill = Color::Rgb(36, 38, 46);

// A row template stretched over the list's width.
NodePtr Stripe(Node& list, const std::string& name, float height) {
    NodePtr row = list.AddChild(name);
    row->anchorMin = {0, 0};
    row->anchorMax = {1, 0};
    // The pivot on the top edge makes a row's y the position of its top.
    row->pivot = {0.5f, 0};
    // The anchors already span the list's width, so x adds 0 to it; both lie at the same height,
    // so y is the full height.
    row->sizeDelta = {0, height};
    row->SetActive(false);
    return row;
}

NodePtr FormatIcon(Node& row, const std::string& name, float x, const std::string& label) {
    NodePtr n = ui::Anchored(row, name, {1, 0}, {x, kInset + 28}, {100, 56});
    auto& fill = n->AddComponent<Image>();
    fill.color = kIconFill;
    fill.cornerRadius = theme::kRound;
    fill.raycastTarget = false;
    NodePtr text = ui::Stretched(*n, "Label");
    ui::Label(*text, label, kIconText).wrap = false;
    // TT and ELI lie on the same spot, so at most one of them may be switched on in a row.
    n->SetActive(false);
    return n;
}

NodePtr EventRowTemplate(Node& list, const std::string& name, float height, bool workout) {
    NodePtr row = Stripe(list, name, height);
    auto& card = row->AddComponent<Image>();
    card.color = theme::kSurface;
    card.cornerRadius = theme::kCardRadius;
    row->AddComponent<Button>();
    NodePtr mask = row->AddChild("mask");
    // Uses kEventRowHeight and not height: in the workout row the banner keeps the plain row's
    // size, and the space below stays free for the graph.
    mask->SetTopLeftRect({kInset, kInset, kBannerW, kEventRowHeight - 2 * kInset});
    auto& clip = mask->AddComponent<Image>();
    clip.color = kBannerFill;
    clip.cornerRadius = theme::kControlRadius;
    clip.raycastTarget = false;
    mask->AddComponent<RectMask>();
    NodePtr banner = ui::Stretched(*mask, "Image");
    banner->AddComponent<RawImage>().raycastTarget = false;
    banner->AddComponent<WebImage>();

    // A long name takes two lines; the format icons share one place (an event has one format).
    Field(*row, "name", {kTextX, 14, 520, 92}, kNameText, TextAlign::Left, true);
    // Centred 70 from the right edge and 100 wide: in a row 1000 wide it spans 880 to 980, just
    // past the name's end at 860.
    FormatIcon(*row, "TT", -kInset - 50, "TT");
    FormatIcon(*row, "ELI", -kInset - 50, "ELI");
    NodePtr slot = row->AddChild("UserSlot");
    slot->SetTopLeftRect({kTextX, 110, 640, 48});
    NodePtr frame = slot->AddChild("Flag");
    frame->SetTopLeftRect({0, 2, 60, 44});
    NodePtr flag = ui::Stretched(*frame, "Flag");
    auto& img = flag->AddComponent<Image>();
    img.preserveAspect = true;
    img.raycastTarget = false;
    Field(*slot, "OwnerName", {76, 0, 560, 48}, theme::kSecondaryText);
    Field(*row, "info", {kTextX, 166, 640, 96}, kRowText, TextAlign::Left, true);
    // The centre at y 380 with a height of 180 spans 290 to 470, below the info text, which ends
    // at 262.
    if (workout)
        BuildWorkoutGraph(*row, "WorkoutGraph", {0.5f, 0}, {0, 280 + 100}, {940, 180}, false);
    return row;
}

}  // namespace events

}  // namespace

NodePtr BuildListView(Node& parent, const std::string& name) {
    NodePtr view = ui::Stretched(parent, name);
    view->AddComponent<Image>().color = Color{0, 0, 0, 0};  // takes the drags between rows
    view->AddComponent<RectMask>();
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = ui::Stretched(*view, "Content");  // as wide as the view
    // A weak handle: the view owns its content through the tree, and the scroller merely points at
    // it.
    scroll.content = content->Weak();
    return view;
}

NodePtr BuildRoadRow(Node& list) {
    return activity::RoadTemplate(list);
}

NodePtr BuildEventRow(Node& list) {
    return activity::EventTemplate(list);
}

NodePtr BuildWorkoutRow(Node& list) {
    return activity::WorkoutTemplate(list);
}

NodePtr BuildEventsRow(Node& list, const std::string& name, bool workout) {
    // One flag picks both the height and the graph, so a row with a graph gets the height meant
    // for it.
    return events::EventRowTemplate(list, name, workout ? kEventWorkoutRowHeight : kEventRowHeight,
                                    workout);
}

NodePtr BuildSignUpRow(Node& list) {
    NodePtr row = events::Stripe(list, "SignedUserRow", kPeopleRowHeight);
    NodePtr bg = ui::Stretched(*row, "bg");
    auto& fill = bg->AddComponent<Image>();
    fill.color = theme::kSurface;
    fill.cornerRadius = theme::kControlRadius;
    fill.raycastTarget = false;
    NodePtr outer = ui::Stretched(*row, "Panel");
    // A Panel within a Panel: flag and name are two levels down, as flag, name, time and wkg are
    // in BuildResultRow, where position sits on the outer one.
    NodePtr panel = ui::Stretched(*outer, "Panel");
    NodePtr flag = panel->AddChild("flag");
    flag->SetTopLeftRect({30, 38, 60, 44});
    auto& img = flag->AddComponent<Image>();
    img.preserveAspect = true;
    img.raycastTarget = false;
    Field(*panel, "name", {110, 0, 700, kPeopleRowHeight}, theme::kBodyText);
    return row;
}

NodePtr BuildResultRow(Node& list, Color background) {
    NodePtr row = events::Stripe(list, "ResultRow", kPeopleRowHeight);
    NodePtr bg = ui::Stretched(*row, "bg");
    auto& fill = bg->AddComponent<Image>();
    fill.color = background;
    fill.cornerRadius = theme::kControlRadius;
    fill.raycastTarget = false;
    NodePtr outer = ui::Stretched(*row, "Panel");
    Field(*outer, "position", {10, 0, 110, kPeopleRowHeight}, events::kTitleText,
          TextAlign::Center);
    NodePtr panel = outer->AddChild("Panel");
    panel->anchorMin = {0, 0};
    panel->anchorMax = {1, 1};
    // 130 narrower than the outer panel and, with the pivot in the middle, moved right by half of
    // that: the left side leaves 130 for the position and the right edge stays flush. Of a row
    // 1000 wide this panel takes 870, and the columns below end at 840.
    panel->sizeDelta = {-130, 0};
    panel->anchoredPosition = {65, 0};
    NodePtr flag = panel->AddChild("flag");
    flag->SetTopLeftRect({0, 38, 60, 44});
    auto& img = flag->AddComponent<Image>();
    img.preserveAspect = true;
    img.raycastTarget = false;
    Field(*panel, "name", {76, 0, 400, kPeopleRowHeight}, events::kRowText);
    Field(*panel, "time", {480, 0, 240, kPeopleRowHeight}, events::kRowText, TextAlign::Right);
    Field(*panel, "wkg", {730, 0, 110, kPeopleRowHeight}, events::kRowText, TextAlign::Right);
    return row;
}

// Dresses a node the caller supplies and, unlike the row builders, does not switch it off. The
// returned pointers lead into the tile's own components, so they hold just as long as the tile
// does.
FeaturedTile BuildFeaturedTile(Node& tile) {
    FeaturedTile parts;
    tile.sizeDelta = {kFeaturedTileWidth, kFeaturedTileHeight};
    auto& card = tile.AddComponent<Image>();
    card.color = theme::kSurface;
    card.cornerRadius = theme::kCardRadius;
    parts.button = &tile.AddComponent<Button>();
    tile.AddComponent<RectMask>();
    NodePtr picture = ui::Stretched(tile, "Image");
    picture->AddComponent<RawImage>().raycastTarget = false;
    parts.banner = &picture->AddComponent<WebImage>();
    // The texts sit on a dark strip along the bottom, readable over any banner.
    // Two lines of name over the date, low enough to leave most of the banner in view.
    constexpr float kStrip = 160;
    NodePtr strip =
        ui::Anchored(tile, "Caption", {0.5f, 1}, {0, -kStrip / 2}, {kFeaturedTileWidth, kStrip});
    auto& shade = strip->AddComponent<Image>();
    shade.color = Color{0, 0, 0, 0.7f};
    shade.raycastTarget = false;
    parts.name = &Field(*strip, "Name", {30, 4, kFeaturedTileWidth - 60, 100}, events::kTileText,
                        TextAlign::Left, true);
    // Name from 4 to 104 and date from 106 to 154 share the strip's 160, so kStrip limits both.
    parts.date =
        &Field(*strip, "Date", {30, 106, kFeaturedTileWidth - 60, 48}, theme::kSecondaryText);
    return parts;
}

}  // namespace nolvi::event_lists
