#include "app/MAPage.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "ride/CatXSceneParts.h"
#include "ride/UsersScroll.h"

namespace nolvi {

using namespace riding_scene;

namespace {

// The rows: one rider each, tall enough to read at a glance from the handlebars.
constexpr float kRiderRowHeight = 124;
constexpr float kRiderRowGap = 10;
constexpr float kHeaderHeight = 144;  // title and column captions above the list
// The columns of a row, from its right end.
constexpr float kWkgWidth = 150;
constexpr float kDistanceWidth = 170;
constexpr float kColumnGap = 24;
constexpr float kFlagWidth = 72, kFlagHeight = 54;
constexpr float kPositionWidth = 56;

// One rider's row, copied for each row the list shows: bg, then Panel with the position and an
// inner Panel with flag, name, distance and watts per kilogram.
NodePtr BuildRiderRow(Node& list, float width) {
    NodePtr row = Place(list, "RiderRow", {0, 0, width, kRiderRowHeight});
    auto& bg = ui::Stretched(*row, "bg")->AddComponent<Image>();
    bg.color = theme::kSurfaceRaised;
    bg.cornerRadius = theme::kControlRadius;
    NodePtr panel = ui::Stretched(*row, "Panel");
    TextAt(*panel, "position", {theme::kGap, 0, kPositionWidth, kRiderRowHeight}, "",
           theme::kSecondaryText);
    NodePtr inner = ui::Stretched(*panel, "Panel");
    const float flagX = theme::kGap + kPositionWidth;
    auto& flag =
        Place(*inner, "flag", {flagX, (kRiderRowHeight - kFlagHeight) / 2, kFlagWidth, kFlagHeight})
            ->AddComponent<Image>();
    flag.preserveAspect = true;
    const float wkgX = width - theme::kGap - kWkgWidth;
    const float distanceX = wkgX - kColumnGap - kDistanceWidth;
    const float nameX = flagX + kFlagWidth + kColumnGap;
    auto& name = TextAt(*inner, "name", {nameX, 0, distanceX - kColumnGap - nameX, kRiderRowHeight},
                        "", {theme::kBodySize, theme::kText, true});
    name.wrap = false;  // a long name ends in an ellipsis
    TextAt(*inner, "distance", {distanceX, 0, kDistanceWidth, kRiderRowHeight}, "",
           theme::kBodyText, TextAlign::Right);
    TextAt(*inner, "wkg", {wkgX, 0, kWkgWidth, kRiderRowHeight}, "", theme::kBodyText,
           TextAlign::Right);
    row->SetActive(false);
    return row;
}

}  // namespace

// RideList/Riders: "RIDERS NEAR YOU", the column captions and the list of the riders going the
// user's way, the own row in the selection's colours. Dragging the list pauses its following of
// the own row.
void BuildRidersList(Node& rideList, CatXRiding& riding) {
    const Vec2 card = rideList.Size();
    NodePtr panel = ui::Stretched(rideList, "Riders");
    const float inner = card.x - 2 * theme::kPadding;
    TextAt(*panel, "Title", {theme::kPadding, 24, inner, 64}, "RIDERS NEAR YOU",
           theme::kHeadingText);

    const float listX = theme::kGap;
    const float listWidth = card.x - 2 * theme::kGap;
    const float wkgX = listX + listWidth - theme::kGap - kWkgWidth;
    const float distanceX = wkgX - kColumnGap - kDistanceWidth;
    auto& distanceCaption = TextAt(*panel, "DistanceCaption", {distanceX, 92, kDistanceWidth, 44},
                                   "KM", theme::kSecondaryText, TextAlign::Right);
    TextAt(*panel, "WkgCaption", {wkgX, 92, kWkgWidth, 44}, "W/KG", theme::kSecondaryText,
           TextAlign::Right);

    NodePtr view = Place(*panel, "List",
                         {listX, kHeaderHeight, listWidth, card.y - kHeaderHeight - theme::kGap});
    view->AddComponent<Image>().color = Color{0, 0, 0, 0};  // takes the drags between rows
    view->AddComponent<RectMask>();
    // The list sets the scroll's direction and the content's height itself.
    auto& scroll = view->AddComponent<ScrollRect>();
    NodePtr content = ui::Stretched(*view, "Content");
    scroll.content = content->Weak();
    auto& list = view->AddComponent<RecyclingList>();
    list.rowTemplate = BuildRiderRow(*view, listWidth)->Weak();
    list.rowSize = kRiderRowHeight;
    list.spacing = kRiderRowGap;

    auto& users = view->AddComponent<OptimizedScrollViews::Riding::UsersScroll>();
    users.distanceCaption = &distanceCaption;
    Ref<OptimizedScrollViews::Riding::UsersScroll> self(&users);
    scroll.onBeginDrag.Add([self](const PointerEvent&) {
        if (auto* u = self.Get()) u->SetScrollToPlayer(false);
    });
    scroll.onEndDrag.Add([self](const PointerEvent&) {
        if (auto* u = self.Get()) u->SetScrollToPlayer(true);
    });

    riding.usersScroll = &users;
    riding.ridersPanel = panel->Weak();
    panel->SetActive(false);  // shown for a ride without a workout
}

}  // namespace nolvi
