#include "roads_events/OrganizeEventRoadsScroll.h"

#include <algorithm>

#include "app/NolviUtils.h"
#include "backend/WebImage.h"
#include "backend/records/RoadRecords.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ListSnapper.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi::OptimizedScrollViews::EventRoads {

namespace {

constexpr const char* kAddItems = "AddNewItems";
constexpr const char* kTrack = "Inited";
constexpr const char* kBanner = "Banner";
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr float kShadeHeight = 120;
constexpr Color kShadeColor{0, 0, 0, 0.65f};  // white text stays legible on any picture

template <class T>
Ref<T> PartAt(Node& card, const char* path) {
    Node* node = card.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

// A card: the banner in a rounded panel, the label on a shade along its foot.
NodePtr BuildCardTemplate(Node& parent, Vec2 size) {
    NodePtr card = ui::Anchored(parent, "RoadCardTemplate", kCentre, {0, 0}, size);
    // A margin each side of a card, so the next one's edge does not show.
    const float width = size.x - theme::kMargin - theme::kMargin;
    NodePtr panel = ui::Anchored(*card, "Panel", kCentre, {0, 0}, {width, size.y});
    auto& fill = panel->AddComponent<Image>();
    fill.color = theme::kSurface;
    fill.cornerRadius = theme::kCardRadius;
    panel->AddComponent<RectMask>();
    // Clear until its picture arrives: a card is filled before it shows.
    ui::Stretched(*panel, "Image")->AddComponent<Image>().raycastTarget = false;
    NodePtr shade =
        ui::Anchored(*panel, "Shade", {0.5f, 1}, {0, -kShadeHeight / 2}, {width, kShadeHeight});
    shade->AddComponent<Image>().color = kShadeColor;
    NodePtr name = ui::Anchored(*card, "NameTxt", {0.5f, 1}, {0, -kShadeHeight / 2},
                                {width - theme::kPadding - theme::kPadding, 64});
    // Caption-sized: the card is a thumbnail beside the road's own facts.
    Text& label = ui::Label(*name, "", {theme::kCaptionSize, theme::kText, true});
    label.alignment = TextAlign::Left;
    label.wrap = false;
    card->SetActive(false);
    return card;
}

}  // namespace

OrganizeEventRoadsScroll& OrganizeEventRoadsScroll::Make(Node& parent, Vec2 pos, Vec2 size) {
    NodePtr node = ui::Anchored(parent, "OrganizeEventRoads", {0.5f, 0}, pos, size);
    node->AddComponent<RectMask>();
    auto& scroll = node->AddComponent<ScrollRect>();
    scroll.vertical = false;
    NodePtr content = ui::Anchored(*node, "Content", {0, 0.5f}, {0, 0}, {0, size.y});
    content->pivot = {0, 0.5f};
    scroll.content = content->Weak();
    auto& cards = node->AddComponent<RecyclingList>();
    cards.vertical = false;
    cards.rowSize = size.x;
    cards.rowTemplate = BuildCardTemplate(*node, size)->Weak();
    node->AddComponent<ListSnapper>();
    return node->AddComponent<OrganizeEventRoadsScroll>();
}

RecyclingList* OrganizeEventRoadsScroll::List() {
    if (!list) list = GetNode().GetComponent<RecyclingList>();
    return list.Get();
}

ListSnapper* OrganizeEventRoadsScroll::Snapper() {
    if (!snapper) snapper = GetNode().GetComponent<ListSnapper>();
    return snapper.Get();
}

void OrganizeEventRoadsScroll::Awake() {
    Ref<OrganizeEventRoadsScroll> self(this);
    if (RecyclingList* l = List())
        l->bind = [self](Node& card, int index) {
            if (OrganizeEventRoadsScroll* me = self.Get()) me->Bind(card, index);
        };
    if (auto* scroll = GetNode().GetComponent<ScrollRect>())
        scroll->onValueChanged.Add([self](Vec2) {
            if (OrganizeEventRoadsScroll* me = self.Get()) me->OnScrollPositionChanged();
        });
}

void OrganizeEventRoadsScroll::Start() {
    Snapper();
}

// --- The roads -----------------------------------------------------------------------------------

void OrganizeEventRoadsScroll::Setup(std::vector<std::shared_ptr<APIDef::RoadForEvent>> roads) {
    Clear();
    parameters.RoadsList = std::move(roads);
    const std::size_t count = parameters.RoadsList.size();
    parameters.Images.emplace(count);
    fetching_.assign(count, false);
    // Clear calls both off when another Setup or a Clear comes first.
    Ref<OrganizeEventRoadsScroll> self(this);
    Invoke(kAddItems, kCardsDelay, [self, count] {
        if (OrganizeEventRoadsScroll* me = self.Get()) me->AddNewItems(static_cast<int>(count));
    });
    Invoke(kTrack, kTrackDelay, [self] {
        if (OrganizeEventRoadsScroll* me = self.Get()) me->inited = true;
    });
}

void OrganizeEventRoadsScroll::Clear() {
    ++generation_;
    CancelInvoke(kAddItems);
    CancelInvoke(kTrack);
    fetching_.clear();
    // The cards let go of the banners first, so the pictures are released here.
    RemoveAllItems();
    for (const auto& holder : holders)
        if (Image* banner = holder->bannerImage.Get()) {
            banner->texture.reset();
            banner->color = Color::Clear();
        }
    parameters.RoadsList.clear();
    parameters.Images.reset();
    inited = false;
    currentIndex = 0;
}

// --- The cards -----------------------------------------------------------------------------------

void OrganizeEventRoadsScroll::AddNewItems(int x) {
    for (int i = 0; i < x; ++i)
        Data.insert(Data.begin() + std::min<std::ptrdiff_t>(i, std::ssize(Data)),
                    CreateNewElement(i));
    if (RecyclingList* l = List()) l->SetCount(static_cast<int>(Data.size()));
}

void OrganizeEventRoadsScroll::RemoveAllItems() {
    if (Data.empty()) return;
    Data.clear();
    if (RecyclingList* l = List()) l->SetCount(0);
}

RoadItemHolder& OrganizeEventRoadsScroll::CreateViewsHolder(Node& card, int itemIndex) {
    auto& holder = *holders.emplace_back(std::make_shared<RoadItemHolder>(card));
    holder.nameTxt = PartAt<Text>(card, "NameTxt");
    holder.bannerImage = PartAt<Image>(card, "Panel/Image");
    holder.itemIndex = itemIndex;
    return holder;
}

void OrganizeEventRoadsScroll::Bind(Node& card, int index) {
    RoadItemHolder* holder = nullptr;
    for (const auto& h : holders)
        if (h->root.lock().get() == &card) holder = h.get();
    if (!holder)
        holder = &CreateViewsHolder(card, index);
    else
        holder->itemIndex = index;
    UpdateViewsHolder(*holder);
}

int OrganizeEventRoadsScroll::RoadOf(const RoadItemHolder& holder) const {
    const int index = holder.itemIndex;
    if (index < 0 || index >= std::ssize(Data)) return -1;
    // Data and RoadsList are filled and emptied together, so the position is in the list.
    const int road = Data[static_cast<std::size_t>(index)].index;
    return parameters.RoadsList[static_cast<std::size_t>(road)] ? road : -1;
}

void OrganizeEventRoadsScroll::UpdateViewsHolder(RoadItemHolder& holder) {
    const int road = RoadOf(holder);
    if (road < 0) return;
    APIDef::RoadForEvent& r = *parameters.RoadsList[static_cast<std::size_t>(road)];
    // The shared record keeps the cut, so every later view of the road shows the same name.
    NolviUtils::CutName(r.label, kLabelChars);
    if (Text* t = holder.nameTxt.Get()) t->text = r.label;
    if (parameters.Images && (*parameters.Images)[static_cast<std::size_t>(road)]) {
        setupImage(holder, road);
        return;
    }
    // A recycled card does not keep the picture of the road it showed before.
    if (Image* banner = holder.bannerImage.Get()) {
        banner->texture.reset();
        banner->color = Color::Clear();
    }
    for (const auto& h : holders)
        if (h.get() == &holder) FetchBanner(h, road);
}

void OrganizeEventRoadsScroll::setupImage(RoadItemHolder& holder, int road) {
    // Called for a road of this Setup, whose Images slot exists.
    if (Image* banner = holder.bannerImage.Get()) {
        banner->texture = (*parameters.Images)[static_cast<std::size_t>(road)];
        banner->color = Color::White();
    }
}

void OrganizeEventRoadsScroll::FetchBanner(const std::shared_ptr<RoadItemHolder>& holder,
                                           int road) {
    const auto& r = parameters.RoadsList[static_cast<std::size_t>(road)];
    if (r->banner_url.empty() || fetching_[static_cast<std::size_t>(road)]) return;
    fetching_[static_cast<std::size_t>(road)] = true;
    Ref<OrganizeEventRoadsScroll> self(this);
    const int generation = generation_;
    std::weak_ptr<RoadItemHolder> asked = holder;
    StartCoroutine(WebImage::GetTextureFromURL(
                       r->banner_url,
                       [self, generation, road, asked](TexturePtr texture) {
                           OrganizeEventRoadsScroll* me = self.Get();
                           // A banner of an earlier Setup, or one after a Clear, is dropped.
                           if (!me || me->generation_ != generation) return;
                           me->fetching_[static_cast<std::size_t>(road)] = false;
                           if (!texture) {
                               Log::Info("OrganizeEventRoadsScroll: no banner for road " +
                                         std::to_string(road));
                               return;
                           }
                           (*me->parameters.Images)[static_cast<std::size_t>(road)] =
                               std::move(texture);
                           // Shown only on a card that still shows that road.
                           auto card = asked.lock();
                           if (card && me->RoadOf(*card) == road) me->setupImage(*card, road);
                       }),
                   kBanner);
}

// --- Scrolling -----------------------------------------------------------------------------------

void OrganizeEventRoadsScroll::OnScrollPositionChanged() {
    if (!inited) return;
    ListSnapper* snap = Snapper();
    const int middle = snap ? snap->MiddleIndex() : -1;
    if (middle < 0 || middle == currentIndex) return;  // no card there, or the same one
    currentIndex = middle;
}

}  // namespace nolvi::OptimizedScrollViews::EventRoads
