#include "ride/UsersScroll.h"

#include <cmath>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "ride/CatXRidingParts.h"

namespace nolvi::OptimizedScrollViews::Riding {

namespace {

constexpr const char* kFirstScroll = "ScrollToPlayer";
constexpr const char* kSwipeOff = "SetSwipeOff";

template <class T>
Ref<T> PartAt(Node& row, const char* path) {
    Node* node = row.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

const std::string* LoggedInUuid() {
    const LoginManager* login = LoginManager::instance;
    if (!login || !login->loggedInUserInfo || login->loggedInUserInfo->uuid.empty()) return nullptr;
    return &login->loggedInUserInfo->uuid;
}

bool IsPlayer(const CatXRiding::Rider& rider, const std::string* uuid) {
    return uuid && rider.userInfo && rider.userInfo->uuid == *uuid;
}

// Watts per kilogram with one decimal; without a weight there is nothing to divide by.
std::string WattsPerKilo(const CatXRiding::Rider& rider) {
    const float weight = rider.userInfo ? rider.userInfo->userWeight : 0;
    if (!(weight > 0) || !std::isfinite(weight)) return riding_parts::kNoValue;
    return PageManager::FormatFixed(static_cast<float>(rider.riderData.cp) / weight, 1);
}

}  // namespace

bool UserItemHolder::CollectViews(Node& row) {
    if (!name) name = PartAt<Text>(row, "Panel/Panel/name");
    if (!flag) flag = PartAt<Image>(row, "Panel/Panel/flag");
    if (!distance) distance = PartAt<Text>(row, "Panel/Panel/distance");
    if (!wkg) wkg = PartAt<Text>(row, "Panel/Panel/wkg");
    if (!position) position = PartAt<Text>(row, "Panel/position");
    if (!bg) bg = PartAt<Image>(row, "bg");
    return name && distance && wkg && position && flag && bg;
}

void UsersScroll::Awake() {
    if (!list) list = GetNode().GetComponent<RecyclingList>();
    if (RecyclingList* l = list.Get()) {
        Ref<UsersScroll> self(this);
        l->bind = [self](Node& row, int index) {
            if (UsersScroll* scroll = self.Get()) scroll->Bind(row, index);
        };
    }
}

UserItemHolder& UsersScroll::HolderFor(Node& row) {
    for (const auto& holder : ridersHolders)
        if (holder->root.lock().get() == &row) return *holder;
    return *ridersHolders.emplace_back(std::make_shared<UserItemHolder>(row));
}

void UsersScroll::Bind(Node& row, int index) {
    UserItemHolder& holder = HolderFor(row);
    // A row made before its parts were built finds them on a later fill.
    if (holder.CollectViews(row)) UpdateViewsHolder(holder, index);
}

void UsersScroll::UpdateViewsHolder(UserItemHolder& holder, int index) {
    if (index < 0 || index >= static_cast<int>(parameters.RidersList.size())) return;
    const CatXRiding::Rider& rider = parameters.RidersList[static_cast<std::size_t>(index)];
    const bool own = IsPlayer(rider, LoggedInUuid());
    Text& name = *holder.name.Get();
    name.text = rider.userInfo ? riding_parts::Upper(rider.userInfo->name) : std::string();
    name.color = own ? selectedTxtColor : defaultTxtColor;
    // The own row stands out as a whole, not by its name's colour alone.
    holder.bg->color = own ? selectedBgColor : defaultBgColor;
    Image& flag = *holder.flag.Get();
    const auto sprite =
        rider.userInfo ? PageManager::GetFlagSprite(rider.userInfo->country) : std::nullopt;
    if (sprite) flag.sprite = *sprite;
    flag.GetNode().SetActive(sprite.has_value());
    holder.distance->text = PageManager::GetKMDistanceStringFromMeters(rider.riderData.d, false, 1);
    holder.wkg->text = WattsPerKilo(rider);
}

int UsersScroll::PlayerIndex() const {
    const std::string* uuid = LoggedInUuid();
    if (!uuid) return -1;
    const auto& riders = parameters.RidersList;
    for (std::size_t i = 0; i < riders.size(); ++i)
        if (IsPlayer(riders[i], uuid)) return static_cast<int>(i);
    return -1;
}

void UsersScroll::ScrollToPlayer(double duration) {
    const int own = PlayerIndex();
    RecyclingList* l = list.Get();
    if (own < 0 || !l) return;
    scrolledToPlayer = true;
    l->ScrollToIndex(own, 0.5f, duration);
}

void UsersScroll::Setup(const std::vector<CatXRiding::Rider>& riders) {
    RecyclingList* l = list.Get();
    auto& shown = parameters.RidersList;
    if (Text* caption = distanceCaption.Get())
        caption->text = riding_parts::Upper(PageManager::GetKMUnitstring());
    if (shown.empty()) {
        swiping = false;
        shown = riders;
        items.clear();
        for (std::size_t i = 0; i < shown.size(); ++i) items.push_back({static_cast<int>(i)});
        if (l) l->SetCount(static_cast<int>(items.size()));
        CancelInvoke(kFirstScroll);
        // Not while the user holds the list: the scroll would pull it from under the finger.
        Invoke(kFirstScroll, kFirstScrollDelay, [this] {
            if (!swiping) ScrollToPlayer(kFirstScrollDuration);
        });
        return;
    }
    // In place: the rows that stay take their new rider, new ones are added at the end and
    // the rows beyond the new length go.
    const std::size_t before = shown.size();
    for (std::size_t i = 0; i < riders.size(); ++i) {
        if (i < shown.size()) {
            shown[i] = riders[i];
        } else {
            shown.push_back(riders[i]);
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(i), {static_cast<int>(i)});
        }
    }
    while (shown.size() > riders.size()) {
        shown.pop_back();
        items.pop_back();
    }
    if (l && shown.size() != before) l->SetCount(static_cast<int>(items.size()));

    // A drag pauses following; once it is over, the list jumps back to the own row.
    if (!swiping || !scrolledToPlayer) {
        scrolledToPlayer = false;
        ScrollToPlayer(0);
    }
    if (l) l->Refresh();
}

void UsersScroll::Clear() {
    CancelInvoke(kFirstScroll);
    parameters.RidersList.clear();
    items.clear();
    ridersHolders.clear();
    if (RecyclingList* l = list.Get()) l->SetCount(0);
}

void UsersScroll::SetScrollToPlayer(bool active) {
    CancelInvoke(kSwipeOff);
    if (active) {
        Invoke(kSwipeOff, kSwipeOffDelay, [this] { SetSwipeOff(); });
        return;
    }
    // A new drag within the 2 s keeps the list where the user put it.
    swiping = true;
}

void UsersScroll::SetSwipeOff() {
    swiping = false;
}

}  // namespace nolvi::OptimizedScrollViews::Riding
