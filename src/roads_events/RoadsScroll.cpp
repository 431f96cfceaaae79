/*
 * Fills a recycling list with road cards and reports the card in the middle to the page being
 * shown. Setup empties the old state, sizes one banner and one segment slot per road, starts the
 * fetches and, after a delay, creates the card models. The list then calls Bind, which finds or
 * makes the holder for a card and fills it from Data, RoadsList and Images. Replies find their
 * slot by road position and are dropped when the generation has moved on. Scroll events run the
 * other way, from the snapper's middle card to Cat5Manager.
 */
#include "roads_events/RoadsScroll.h"

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/APIManager.h"
#include "backend/WebImage.h"
#include "backend/records/RoadRecords.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/ListSnapper.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi::OptimizedScrollViews::Roads {

namespace {

constexpr const char* kAddItems = "AddNewItems";
constexpr const char* kRetry = "RetryBanner";
constexpr const char* kBanner = "Banner";

// Gives an empty Ref when the path or the component is missing, so callers test the result instead
// of the lookup.
template <class T>
Ref<T> PartAt(Node& card, const char* path) {
    Node* node = card.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

bool CurrentPageIs(const char* category, const char* id) {
    PageManager* pm = PageManager::instance;
    MAPage* page = pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
    return page && page->category == category && page->ID == id;
}

}  // namespace

// Parts already found are kept, so a card bound again searches just for what it still lacks. The
// badge is held as a node reference rather than a Ref, hence the separate Alive test.
bool RoadItemHolder::CollectViews(Node& card) {
    if (!nameTxt) nameTxt = PartAt<Text>(card, "RoadTxt");
    if (!countryTxt) countryTxt = PartAt<Text>(card, "CountryTxt");
    if (!flagImg) flagImg = PartAt<Image>(card, "Flag");
    if (!bannerImg) bannerImg = PartAt<RawImage>(card, "mask/Image");
    if (!Alive(communityRoadBanner))
        if (Node* badge = card.Find("communityRoad")) communityRoadBanner = badge->Weak();
    return nameTxt && countryTxt && flagImg && bannerImg && Alive(communityRoadBanner);
}

// Looked up on first use and kept, so Setup and Clear do not depend on Awake having run before
// them.
RecyclingList* RoadsScroll::List() {
    if (!list) list = GetNode().GetComponent<RecyclingList>();
    return list.Get();
}

void RoadsScroll::Awake() {
    Ref<RoadsScroll> self(this);
    // The callbacks hold a Ref and test it on each call, because the list and the scroll view
    // could call after this component is gone.
    if (RecyclingList* l = List())
        l->bind = [self](Node& card, int index) {
            if (RoadsScroll* scroll = self.Get()) scroll->Bind(card, index);
        };
    // The scroll view moves only while shown, and lives as long as this node.
    if (auto* scroll = GetNode().GetComponent<ScrollRect>())
        scroll->onValueChanged.Add([self](Vec2 pos) {
            if (RoadsScroll* me = self.Get()) me->OnScrollPositionChanged(pos.x);
        });
}

void RoadsScroll::Start() {
    Snapper();
}

ListSnapper* RoadsScroll::Snapper() {
    if (!snapper) snapper = GetNode().GetComponent<ListSnapper>();
    return snapper.Get();
}

void RoadsScroll::OnEnable() {
    StartMissingBanners();
    ApplyPendingItem();
}

// Slots marked done are left alone, so neither an arrived nor a failed banner is requested again
// by OnEnable.
void RoadsScroll::OnDisable() {
    // The downloads end unrun with the shown page; the ones cut short start again once shown.
    for (auto& fetch : banners_)
        if (fetch == Fetch::running) fetch = Fetch::none;
}

// --- The roads -----------------------------------------------------------------------------------

void RoadsScroll::Setup(const std::vector<std::shared_ptr<APIDef::RoadInfo>>& roads,
                        bool checkForSegments) {
    // Has to come first: it empties the vectors filled below and moves the generation on, so
    // replies still under way cannot write into the new slots.
    Clear();
    parameters.RoadsList = roads;
    parameters.Images.emplace(roads.size());
    parameters.Segments.assign(roads.size(), nullptr);
    // Images, Segments and banners_ must match RoadsList in length, since the fetches and their
    // replies index them by road position without a range check.
    banners_.assign(roads.size(), Fetch::none);
    // Does nothing while the carousel is hidden; OnEnable calls it again, and the slots still at
    // none start then.
    StartMissingBanners();
    if (checkForSegments) FetchSegments();
    // Clear calls these cards off when another Setup comes first.
    const int count = static_cast<int>(roads.size());
    Ref<RoadsScroll> self(this);
    Invoke(kAddItems, kCardsDelay, [self, count] {
        if (RoadsScroll* me = self.Get()) me->AddNewItems(count);
    });
}

void RoadsScroll::Clear() {
    ++generation_;
    CancelInvoke(kAddItems);
    banners_.clear();
    // The cards let go of the banners first, so the textures are released here.
    RemoveAllItems();
    parameters.Images.reset();
    parameters.RoadsList.clear();
    parameters.Segments.clear();
}

void RoadsScroll::StartMissingBanners() {
    // Images without a value means no Setup is in force.
    if (!parameters.Images || !IsActiveAndEnabled()) return;
    const int generation = generation_;
    for (std::size_t i = 0; i < parameters.RoadsList.size(); ++i) {
        const auto& road = parameters.RoadsList[i];
        if (!road || road->banner_url.empty() || banners_[i] != Fetch::none) continue;
        // Marked before the download starts, so a callback that came during the start would not
        // have its done overwritten by running.
        banners_[i] = Fetch::running;
        Ref<RoadsScroll> self(this);
        StartCoroutine(WebImage::GetTextureFromURL(road->banner_url,
                                                   [self, generation, i](TexturePtr texture) {
                                                       RoadsScroll* me = self.Get();
                                                       // A banner of an earlier Setup is dropped,
                                                       // and with it released; this Setup's Images
                                                       // and slots are there until the next Clear.
                                                       if (!me || me->generation_ != generation)
                                                           return;
                                                       me->banners_[i] = Fetch::done;
                                                       (*me->parameters.Images)[i] =
                                                           std::move(texture);
                                                   }),
                       kBanner);
    }
}

// Unlike the banners, these requests do not wait for the carousel to be shown. A failed one is
// logged and leaves its slot null.
void RoadsScroll::FetchSegments() {
    APIManager* api = APIManager::instance;
    if (!api) return;
    const int generation = generation_;
    for (std::size_t i = 0; i < parameters.RoadsList.size(); ++i) {
        const auto& road = parameters.RoadsList[i];
        if (!road) continue;
        Ref<RoadsScroll> self(this);
        api->Call<std::shared_ptr<APIDef::SegmentData>>(
            "segment/all?server_uuid=" + url::EncodeQueryValue(road->uuid), std::nullopt,
            [self, generation, i](std::shared_ptr<APIDef::SegmentData> segments) {
                RoadsScroll* me = self.Get();
                if (!me || me->generation_ != generation) return;
                me->parameters.Segments[i] = std::move(segments);
            },
            [uuid = road->uuid](const std::string& error, const std::string&) {
                Log::Info("RoadsScroll: no segments for " + uuid + ": " + error);
            });
    }
}

// --- The cards -----------------------------------------------------------------------------------

void RoadsScroll::RemoveAllItems() {
    // Data goes before the list is set to zero, so a fill in between finds its index out of range
    // and returns. The holders stay registered, as Bind recognises a reused card by its node.
    Data.clear();
    CancelInvoke(kRetry);  // no card is left to look again
    for (const auto& holder : holders)
        if (RawImage* banner = holder->bannerImg.Get()) banner->texture.reset();
    if (RecyclingList* l = List()) l->SetCount(0);
}

void RoadsScroll::AddNewItems(int x) {
    // Models go in from the front in order. With Data empty and x = 3 the result is 0, 1, 2; with
    // 0, 1 already there and x = 2 it becomes 0, 1, 0, 1, the older ones pushed behind.
    for (int i = 0; i < x; ++i)
        Data.insert(Data.begin() + std::min<std::ptrdiff_t>(i, std::ssize(Data)),
                    CreateNewElement(i));
    if (RecyclingList* l = List()) l->SetCount(static_cast<int>(Data.size()));
    // Comes after SetCount, because a waiting item is applied once the list's count covers it.
    ApplyPendingItem();
}

// The holder lives in a shared_ptr, so the returned reference stays valid when the vector grows,
// and the banner retry can watch it weakly.
RoadItemHolder& RoadsScroll::CreateViewsHolder(Node& card, int itemIndex) {
    auto& holder = *holders.emplace_back(std::make_shared<RoadItemHolder>(card));
    holder.itemIndex = itemIndex;
    return holder;
}

// Cards are matched by node address, as the list hands the same card out for different items. A
// holder whose node has died locks to null and never matches. A card with a part missing stays
// unfilled until a later bind finds it.
void RoadsScroll::Bind(Node& card, int index) {
    RoadItemHolder* holder = nullptr;
    for (const auto& h : holders)
        if (h->root.lock().get() == &card) holder = h.get();
    if (!holder)
        holder = &CreateViewsHolder(card, index);
    else
        holder->itemIndex = index;
    if (holder->CollectViews(card)) UpdateViewsHolder(*holder);
}

// Goes from item to model to road, checking each range, because a retry can reach it after the
// data has changed.
void RoadsScroll::UpdateViewsHolder(RoadItemHolder& holder) {
    const int index = holder.itemIndex;
    if (index < 0 || index >= static_cast<int>(Data.size())) return;
    const int road = Data[static_cast<std::size_t>(index)].index;
    if (road < 0 || road >= static_cast<int>(parameters.RoadsList.size())) return;
    const auto& r = parameters.RoadsList[static_cast<std::size_t>(road)];
    if (!r) return;
    if (Text* t = holder.nameTxt.Get()) t->text = r->label;
    if (Text* t = holder.countryTxt.Get()) t->text = r->country ? r->country->name : "";
    if (Image* flag = holder.flagImg.Get()) {
        auto sprite = r->country ? PageManager::GetFlagSprite(r->country->code1)
                                 : std::optional<std::string>();
        flag->sprite = sprite.value_or("");
        // A reused card may have had its flag hidden by an earlier road, so the node is switched
        // both ways.
        flag->GetNode().SetActive(sprite.has_value());
    }
    TexturePtr banner;
    if (parameters.Images && static_cast<std::size_t>(road) < parameters.Images->size())
        banner = (*parameters.Images)[static_cast<std::size_t>(road)];
    RawImage* view = holder.bannerImg.Get();
    // Counted on every fill that gets this far, with or without a banner, which voids older
    // retries. A retry set up at fill 3 finds 4 after the card is filled again and stops, so one
    // card does not build up parallel chains.
    const int fill = ++holder.fills;
    if (view) {
        view->texture = banner;
        // Without a texture the view is made fully transparent, so no blank rectangle covers the
        // card while the banner is awaited.
        view->color = banner ? Color::White() : Color::Clear();
    }
    if (!banner) {
        // Looks again while the card shows this item, until the banner is there.
        std::weak_ptr<RoadItemHolder> weak;
        // The function receives a plain reference, so the owning pointer is searched for here; a
        // holder that is not registered would leave weak empty and its retry would do nothing.
        for (const auto& h : holders)
            if (h.get() == &holder) weak = h;
        // A card filled again since (it took another item, or the cards were made anew) has
        // looked already; the cards' removal ends the looking.
        Ref<RoadsScroll> self(this);
        Invoke(kRetry, kBannerRetry, [self, weak, fill] {
            RoadsScroll* me = self.Get();
            auto h = weak.lock();
            if (me && h && h->fills == fill) me->UpdateViewsHolder(*h);
        });
    }
    if (auto badge = holder.communityRoadBanner.lock()) badge->SetActive(false);
}

// --- Scrolling -----------------------------------------------------------------------------------

void RoadsScroll::OnScrollPositionChanged(double /*normPos*/) {
    ListSnapper* snap = Snapper();
    const int middle = snap ? snap->MiddleIndex() : -1;
    if (middle < 0 || middle == currentIndex) return;  // no card, or the one reported last
    // Stored before the page test, so a card that came to the middle while another page was
    // current is not reported later unless the middle changes again.
    currentIndex = middle;
    // Only the roads page takes the report: the Orvane roads page shows no road of its own yet.
    if (!CurrentPageIs("5", "0")) return;
    PageManager* pm = PageManager::instance;
    if (Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr) roads->ChangePage(currentIndex);
}

// Setting currentIndex first makes the scroll that settles on this card look already reported. A
// later call replaces an item still waiting.
void RoadsScroll::ShowItem(int index) {
    currentIndex = index;
    pendingItem_ = index;
    ApplyPendingItem();
}

// Tried from ShowItem, OnEnable and AddNewItems until the list is ready. Item 4 waits while the
// count is 4 and is applied at 5. Clear leaves the waiting item in place, so one asked for before
// Setup still takes effect.
void RoadsScroll::ApplyPendingItem() {
    if (!pendingItem_) return;
    RecyclingList* l = List();
    if (!l || !l->Scroll() || *pendingItem_ >= l->Count()) return;
    const int index = *pendingItem_;
    // Reset before the middle test, so the request counts as served even when no scroll is needed
    // and cannot pull the list back later.
    pendingItem_.reset();
    // A card already in the middle stays where it is (a snap towards it keeps gliding).
    if (ListSnapper* snap = Snapper(); snap && snap->MiddleIndex() == index) return;
    l->ScrollToIndex(index, 0.5f);
}

}  // namespace nolvi::OptimizedScrollViews::Roads
