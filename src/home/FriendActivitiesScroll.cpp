/*
 * Shows a list of rides in recycled rows. Make builds the node tree, the row template and the
 * components, and Awake hooks Bind into the RecyclingList. Setup stores the rides, makes one model
 * per ride and tells the list the count. For a row and an index from the list, Bind finds or makes
 * the holder of that row node, and UpdateViewsHolder follows the index through Data to
 * ActivitiesList and writes the ride into the row's parts.
 */
#include "home/FriendActivitiesScroll.h"

#include <cstdio>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi::OptimizedScrollViews::FriendActivitiesScroll {

namespace {

// A missing node or component gives a null Ref. SetText and the picture code skip those, so a row
// lacking a part still shows the rest.
template <class T>
Ref<T> PartAt(Node& row, const char* path) {
    Node* node = row.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

// Rounds to one decimal, so 187.46 becomes "187.5"; snprintf cuts off text that would overrun the
// buffer.
std::string OneDecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

constexpr float kBannerWidth = 300;

// A row: the road's banner on the left, the road and start over three figures on the right.
NodePtr BuildRowTemplate(Node& parent, float width) {
    const float h = ActivityItemHolder::kRowHeight - theme::kGap;
    NodePtr row =
        ui::Card(parent, "ActivityRowTemplate", {0.5f, 0}, {0, h / 2}, {width, h}, theme::kSurface);
    NodePtr mask = ui::Anchored(*row, "mask", {0, 0.5f}, {theme::kGap + kBannerWidth / 2, 0},
                                {kBannerWidth, h - 40});
    mask->AddComponent<RectMask>();
    NodePtr image = ui::Stretched(*mask, "Image");
    image->AddComponent<RawImage>().color = Color::Clear();
    image->AddComponent<WebImage>();
    // The three gaps are the ones left of the banner, between banner and panel, and right of the
    // panel. Since positions here are centres, infoX adds half the panel's width.
    const float infoWidth = width - kBannerWidth - 3 * theme::kGap;
    const float infoX = kBannerWidth + 2 * theme::kGap + infoWidth / 2;
    NodePtr panel = ui::Anchored(*row, "InfoPanel", {0, 0.5f}, {infoX, 0}, {infoWidth, h});
    ui::TextAt(*panel, "name", {0.5f, 0}, {0, 36}, {infoWidth, 56},
               {theme::kBodySize, theme::kText, true}, TextAlign::Left)
        .wrap = false;
    ui::TextAt(*panel, "info", {0.5f, 0}, {0, 104}, {infoWidth, 80}, theme::kSecondaryText,
               TextAlign::Left);
    NodePtr grid = ui::Anchored(*panel, "Grid", {0.5f, 1}, {0, -36}, {infoWidth, 56});
    const float cell = infoWidth / 3;
    const char* names[] = {"Distance", "Elevation", "PowerRatio"};
    const char* units[] = {"km", "m", "W"};
    for (int i = 0; i < 3; ++i) {
        // With infoWidth 600 a cell is 200 wide and the first x is 100. The figure is then centred
        // at 70 and 130 wide, spanning 5 to 135, and the unit is centred at 170 and 60 wide,
        // spanning 140 to 200. Right and left alignment make the two meet at the narrow space
        // between.
        const float x = cell * (static_cast<float>(i) + 0.5f);
        ui::TextAt(*grid, names[i], {0, 0.5f}, {x - 30, 0}, {cell - 70, 56},
                   {theme::kBodySize, theme::kText, true}, TextAlign::Right);
        ui::TextAt(*grid, std::string(names[i]) + "Unit", {0, 0.5f}, {x + cell / 2 - 30, 0},
                   {60, 56}, theme::kSecondaryText, TextAlign::Left)
            .text = units[i];
    }
    row->SetActive(false);
    return row;
}

}  // namespace

// These paths have to match the node names given in BuildRowTemplate. A renamed node raises no
// error here; its text or picture just stays unset.
void ActivityItemHolder::CollectViews() {
    auto row = root.lock();
    if (!row) return;
    name = PartAt<Text>(*row, "InfoPanel/name");
    info = PartAt<Text>(*row, "InfoPanel/info");
    image = PartAt<WebImage>(*row, "mask/Image");
    distance = PartAt<Text>(*row, "InfoPanel/Grid/Distance");
    elevation = PartAt<Text>(*row, "InfoPanel/Grid/Elevation");
    powerRatio = PartAt<Text>(*row, "InfoPanel/Grid/PowerRatio");
}

FriendActivitiesScroll& FriendActivitiesScroll::Make(Node& parent, Vec2 pos, Vec2 size) {
    NodePtr node = ui::Anchored(parent, "FriendActivities", {0.5f, 0}, pos, size);
    node->AddComponent<RectMask>();
    auto& scroll = node->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = ui::Anchored(*node, "Content", {0.5f, 0}, {0, 0}, {size.x, 0});
    // The content starts with no height and is pinned by its top edge, so height it gains extends
    // downwards.
    content->pivot = {0.5f, 0};
    scroll.content = content->Weak();
    auto& rows = node->AddComponent<RecyclingList>();
    // Has to equal the height BuildRowTemplate gives the row. With the spacing added, rows repeat
    // every kRowHeight, 240.
    rows.rowSize = ActivityItemHolder::kRowHeight - theme::kGap;
    rows.spacing = theme::kGap;
    NodePtr row = BuildRowTemplate(*node, size.x);
    rows.rowTemplate = row->Weak();
    // Added after RecyclingList, because Awake looks that component up on this node and hooks up
    // bind only if it finds it.
    auto& friends = node->AddComponent<FriendActivitiesScroll>();
    friends.parameters.ItemPrefab = row->Weak();
    return friends;
}

// Looked up on first use and kept; while the component is missing, the next call tries again.
RecyclingList* FriendActivitiesScroll::List() {
    if (!list_) list_ = GetNode().GetComponent<RecyclingList>();
    return list_.Get();
}

void FriendActivitiesScroll::Awake() {
    Data = std::make_unique<std::vector<ActivityItem>>();
    // The callback is stored in another component, so it holds a weak Ref and does nothing once
    // this one is gone.
    Ref<FriendActivitiesScroll> self(this);
    if (RecyclingList* l = List())
        l->bind = [self](Node& row, int index) {
            if (FriendActivitiesScroll* me = self.Get()) me->Bind(row, index);
        };
}

// The rides are taken by value, so Clear cannot empty them even if the caller passes
// parameters.ActivitiesList itself.
void FriendActivitiesScroll::Setup(std::vector<std::shared_ptr<APIDef::Activities>> activities) {
    Clear();
    parameters.ActivitiesList = std::move(activities);
    // Data is still null when Setup runs ahead of Awake.
    if (!Data) Data = std::make_unique<std::vector<ActivityItem>>();
    for (int i = 0; i < static_cast<int>(parameters.ActivitiesList.size()); ++i)
        Data->push_back(ActivityItem{i});
    // The count goes last: a row bound for an index then finds its model and its ride in place.
    if (RecyclingList* l = List()) l->SetCount(static_cast<int>(Data->size()));
}

// The holders stay, since they belong to row nodes that can be bound again by a later Setup.
void FriendActivitiesScroll::Clear() {
    parameters.ActivitiesList.clear();
    if (Data) Data->clear();
    if (RecyclingList* l = List()) l->SetCount(0);
}

// The vector owns the holder through a shared_ptr, so the returned reference stays good when
// holders grows and moves its elements.
ActivityItemHolder& FriendActivitiesScroll::CreateViewsHolder(Node& row, int itemIndex) {
    auto& holder = *holders.emplace_back(std::make_shared<ActivityItemHolder>(row));
    holder.CollectViews();
    holder.itemIndex = itemIndex;
    return holder;
}

// Holders are matched by node identity, not by index: a reused row keeps its collected parts and
// just takes the new index. A holder whose node is gone locks to null and matches no row.
void FriendActivitiesScroll::Bind(Node& row, int index) {
    ActivityItemHolder* holder = nullptr;
    for (const auto& h : holders)
        if (h->root.lock().get() == &row) holder = h.get();
    if (!holder)
        holder = &CreateViewsHolder(row, index);
    else
        holder->itemIndex = index;
    UpdateViewsHolder(*holder);
}

void FriendActivitiesScroll::UpdateViewsHolder(ActivityItemHolder& holder) {
    if (!Data || holder.itemIndex < 0 || holder.itemIndex >= static_cast<int>(Data->size())) return;
    // Setup gives model i the index i, so this is the row's own position in the ride list.
    const int at = (*Data)[static_cast<std::size_t>(holder.itemIndex)].index;
    const auto& ride = parameters.ActivitiesList[static_cast<std::size_t>(at)];
    if (!ride) return;
    // Without a start the string is empty, and the info text keeps its line break, so the minutes
    // stay on the second line.
    const std::string start =
        ride->start ? NolviUtils::FormatLocal(static_cast<double>(ride->start->unix),
                                              std::string(NolviUtils::kShortDatePattern) + " " +
                                                  std::string(NolviUtils::kShortTimePattern))
                    : "";
    SetText(holder.name, ride->road ? ride->road->label : "");
    SetText(holder.info, start + "\n" + std::to_string(ride->minutes) + " min");
    if (WebImage* picture = holder.image.Get()) {
        // A reused row shows no picture of the ride it showed before.
        picture->Clear();
        picture->prevUrl.clear();
        if (ride->road) picture->LoadImage(ride->road->banner_url);
    }
    SetText(holder.distance, PageManager::GetKMDistanceStringFromMeters(
                                 static_cast<float>(ride->distance), false, 1));
    SetText(holder.elevation, std::to_string(ride->climbed));
    SetText(holder.powerRatio, OneDecimal(ride->avg_power));
}

}  // namespace nolvi::OptimizedScrollViews::FriendActivitiesScroll
