/*
 * Drives the dashboard and the rider pages reached from it: the banner, the community feed, the
 * list of online riders, a rider's profile and joining that rider's ride. Server replies arrive
 * through callbacks that hold a Ref to the page, and some also check which page or rider is shown
 * before touching it. The rider list is fetched as a whole into riderList, then sorted and paged
 * locally. Opening a rider stores the ride in joinRideWith, which JoinRide later sends. Feed
 * polling and rider loading run as coroutines, and an earlier run is stopped before a new one
 * starts.
 */
#include "home/Cat2Home.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/MenuButton.h"
#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SidePanel.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/RiderPrefs.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/EventRecords.h"
#include "backend/records/RoadRecords.h"
#include "home/ActivityBrowser.h"
#include "home/ActivitySlotItem.h"
#include "home/Cat9Manager.h"
#include "home/DiscoveryManager.h"
#include "home/FriendActivitiesScroll.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

// Key of the stored counter that BannerStep reads and advances; it decides which banner the
// dashboard shows.
constexpr const char* kAppLaunchKey = "applaunch";
// Built-in pictures, one for each onboarding step; the index matches kOnboardingPictureKey and the
// pages below.
constexpr const char* kDefaultOnboardingPicture[3] = {
    "https://nolvi.app/img/home/onboarding-1.png", "https://nolvi.app/img/home/onboarding-2.png",
    "https://nolvi.app/img/home/onboarding-3.png"};
constexpr const char* kDefaultOnboardingPage[3] = {
    "https://nolvi.app/welcome/1", "https://nolvi.app/welcome/2", "https://nolvi.app/welcome/3"};
constexpr const char* kDefaultPicture = "https://nolvi.app/img/home/banner.png";
constexpr const char* kDefaultPage = "https://nolvi.app/news";

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

void SetInteractable(const Ref<Button>& button, bool on) {
    if (Button* b = button.Get()) b->interactable = on;
}

// Rounds to one decimal, so 2.96 becomes "3.0"; snprintf keeps the result within the buffer.
std::string OneDecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Gives the manager that holds the cached road list, or null when there is no page manager or it
// has none.
Cat9Manager* Workouts() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->Cat9Manager.Get() : nullptr;
}

// A section from the server: a whole decimal number, or nothing.
std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up, so "12" gives 12, while "", "12b", " 12" and a number too
    // large for an int give nothing. from_chars accepts a leading minus but no plus.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

// Finds the built-in value for the key first and then lets the stored settings override it.
// Without a page manager or settings the built-in value is the answer; a key not listed here falls
// back to an empty text.
std::string Cat2Home::Setting(const std::string& key) {
    std::string fallback;
    for (int i = 0; i < 3; ++i) {
        if (key == kOnboardingPictureKey[i]) fallback = kDefaultOnboardingPicture[i];
        if (key == kOnboardingPageKey[i]) fallback = kDefaultOnboardingPage[i];
    }
    if (key == kDefaultPictureKey) fallback = kDefaultPicture;
    if (key == kDefaultPageKey) fallback = kDefaultPage;
    PageManager* pm = PageManager::instance;
    if (!pm) return fallback;
    auto& settings = pm->GetEngine().GetPlatform().settings;
    return settings ? settings->GetString(key, fallback) : fallback;
}

void Cat2Home::Awake() {
    // Gives the banner a link before the first BannerStep has run.
    onboardLink = Setting(kDefaultPageKey);
}

// Tells whether the page on top of the stack has this key. Late replies and the feed loop use it
// to stop working for a page the rider has left.
bool Cat2Home::PageShown(const char* key) const {
    PageManager* pm = PageManager::instance;
    if (!pm || !pm->PageStackManagement) return false;
    MAPage* page = pm->PageStackManagement->CurrentPage();
    return page && page->Key() == key;
}

// --- Dashboard ----------------------------------------------------------------------------------

void Cat2Home::OpenCat() {
    PageManager* pm = PageManager::instance;
    if (SidePanel* side = pm ? pm->sidePanel.Get() : nullptr) {
        if (MenuButton* dashboard = side->dashBoardButton.Get()) dashboard->Select();
        side->SetScreenButton("on");
    }
    if (CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr) riding->MoveSensorsBtnToHome();

    // The stored counter is delivered through a callback, which may run after this page is gone,
    // so it holds a Ref.
    Ref<Cat2Home> self(this);
    // If the counter cannot be read, BannerStep does not run: the banner stays as it is and the
    // counter is not advanced.
    RiderPrefs::GetInt(
        kAppLaunchKey, 0,
        [self](int v) {
            if (Cat2Home* me = self.Get()) me->BannerStep(v);
        },
        [](const std::string&) {});

    if (MobileGateway* gateway = MobileGateway::instance)
        for (const char* kind : {"power", "cadence", "trainer", "hr"})
            gateway->RequestLocalSensorScan(kind);
    if (ActivityBrowser* b = browser.Get()) b->Init();
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SendNav("Dashboard", "");
}

// Takes the stored count of earlier steps. Counts 0, 1 and 2 give the three onboarding pictures;
// other values give the partner's banner or the default. A count of 2, for example, shows the
// third picture and stores 3, so the next opening goes on to the partner's banner.
void Cat2Home::BannerStep(int v) {
    WebImage* banner = mainImage.Get();
    // Noted before anything is loaded. A picture that has already loaded stays, as load then
    // returns without a request.
    const bool showsNone = !banner || !banner->wasLoaded;
    const auto load = [banner, showsNone](const std::string& url) {
        if (!banner || !showsNone) return;
        // A job dropped while the dashboard was hidden left its URL behind: ask again.
        banner->prevUrl.clear();
        banner->LoadImage(url);
    };
    int next = v + 1;
    if (v >= 0 && v <= 2) {
        load(Setting(kOnboardingPictureKey[v]));
        onboardLink = Setting(kOnboardingPageKey[v]);
    } else {
        Log::Info("loading image 3");
        const LoginManager* login = LoginManager::instance;
        const auto user = login ? login->loggedInUserInfo : nullptr;
        const auto partner = user ? user->partner_urls : nullptr;
        // Picture and link change together here: when a picture is already showing, its link is
        // left alone too.
        const auto showDefault = [&] {
            if (!showsNone) return;
            load(Setting(kDefaultPictureKey));
            onboardLink = Setting(kDefaultPageKey);
        };
        if (partner) {
            if (partner->mobile_home_banner.empty())
                showDefault();
            else
                load(partner->mobile_home_banner);
            // Comes after the picture is chosen, since showDefault may have set the default link.
            // A partner with a link but no banner thus gets the default picture with its own link.
            if (!partner->mobile_home_link.empty()) onboardLink = partner->mobile_home_link;
        } else {
            showDefault();
        }
    }
    // Stored whether or not a picture was requested. A failed write is just logged, so the next
    // opening may repeat this step.
    RiderPrefs::SetInt(
        kAppLaunchKey, next, [] {},
        [](const std::string& error) { Log::Warning("Cat2Home: applaunch not stored: " + error); });
}

void Cat2Home::ResetBanner() {
    if (WebImage* banner = mainImage.Get()) {
        // Forgetting the last URL as well lets the same address be requested again.
        banner->Clear();
        banner->prevUrl.clear();
    }
    onboardLink = Setting(kDefaultPageKey);
}

void Cat2Home::OnMainWImageClick() {
    // The browser opens web addresses only, whatever the partner's link holds.
    if (PageManager* pm = PageManager::instance) pm->OpenUrl(onboardLink);
}

// --- Community feed ----------------------------------------------------------------------------

void Cat2Home::setupCommunityActivities() {
    if (auto container = ActivitySlotItemsContainer.lock()) {
        // The template row lives in the same container as its copies and must survive the
        // clearing, or no further row could be made.
        const Node* prefab = ActivitySlotItemPrefab ? &ActivitySlotItemPrefab->GetNode() : nullptr;
        for (const auto& child : container->Children())
            if (child.get() != prefab) GetEngine().Destroy(child.get());
    }
    // The old rows are being destroyed, so none of them may serve as the latest; the full reload
    // below picks a new one.
    LatestActivitySlotItem.Reset();
    getCommunityActivities(false);
}

ActivitySlotItem* Cat2Home::MakeFeedRow(
    const std::shared_ptr<APIDef::CommunityActivity>& activity) {
    auto container = ActivitySlotItemsContainer.lock();
    ActivitySlotItem* prefab = ActivitySlotItemPrefab.Get();
    // Callers have to expect null: without a container or template no row is made.
    if (!container || !prefab) return nullptr;
    NodePtr row = GetEngine().Instantiate(prefab->GetNode(), container.get());
    // Switches the copy on explicitly, so it shows even if the template is kept inactive.
    row->SetActive(true);
    auto* item = row->GetComponent<ActivitySlotItem>();
    if (item) item->SetupActivity(activity);
    return item;
}

// Compares the newest entry from the server with the latest row by uuid, so a poll that returns
// the same entry adds nothing. Without a latest row the answer is false; a latest row without an
// activity accepts the new one.
bool Cat2Home::isNewActivityValid(const APIDef::CommunityActivity& activity) const {
    const ActivitySlotItem* latest = LatestActivitySlotItem.Get();
    if (!latest) return false;
    return !latest->currentActivity || latest->currentActivity->uuid != activity.uuid;
}

// Works in two ways. With false it adds a row for every entry and starts polling; with true it
// looks at the first entry alone and puts it on top if it is new. The caller of the full load has
// to clear the old rows first, as setupCommunityActivities does.
void Cat2Home::getCommunityActivities(bool justLastOne) {
    auto* api = APIManager::instance;
    if (!api) return;
    Ref<Cat2Home> self(this);
    api->Call<std::vector<std::shared_ptr<APIDef::CommunityActivity>>>(
        "community-event/get-list?type=0", std::nullopt,
        [self, justLastOne](std::vector<std::shared_ptr<APIDef::CommunityActivity>> list) {
            Cat2Home* me = self.Get();
            if (!me) return;
            if (!justLastOne) {
                for (std::size_t i = 0; i < list.size(); ++i) {
                    ActivitySlotItem* row = me->MakeFeedRow(list[i]);
                    // The first entry is the one later polls are compared with.
                    if (i == 0 && row) me->LatestActivitySlotItem = row;
                }
                // Polling starts after the first fill, even when the list came back empty.
                me->StartFeedRefresh();
                return;
            }
            if (list.empty()) {
                me->StartFeedRefresh();
                return;
            }
            // Nothing new: the rows stay, and the running loop asks again after its next wait.
            if (!list[0] || !me->isNewActivityValid(*list[0])) return;
            ActivitySlotItem* row = me->MakeFeedRow(list[0]);
            auto container = me->ActivitySlotItemsContainer.lock();
            if (!row || !container) return;
            // The new row goes to the front first and the template is then put before it, giving
            // template, new row, older rows. Swapping the two calls would leave the template in
            // second place.
            row->GetNode().SetSiblingIndex(0);
            if (ActivitySlotItem* prefab = me->ActivitySlotItemPrefab.Get())
                prefab->GetNode().SetSiblingIndex(0);
            // The oldest line goes, so the feed keeps its length.
            const auto& children = container->Children();
            // The last child may be the new row itself or the template when the feed is nearly
            // empty; neither may be destroyed. With 20 old rows, the new one makes 21 and the
            // oldest is removed.
            if (!children.empty() && children.back().get() != &row->GetNode() &&
                children.back().get() != &me->ActivitySlotItemPrefab->GetNode())
                me->GetEngine().Destroy(children.back().get());
            me->LatestActivitySlotItem = row;
        },
        [](const std::string& error, const std::string&) {
            Log::Info("Cat2Home: no community activities: " + error);
        });
}

void Cat2Home::StartFeedRefresh() {
    // Replies may come after the rider has left the dashboard; polling is not started then.
    if (!PageShown("2-0")) return;
    // Stops the earlier loop, so that two of them never poll side by side.
    StopCoroutine(getActivitiesCoroutine);
    getActivitiesCoroutine = StartCoroutine(FeedRefresh(), kFeedTask);
}

Routine Cat2Home::FeedRefresh() {
    while (PageShown("2-0")) {
        co_await Wait(kFeedRefreshSeconds);
        // The page may have changed during the wait, so it is checked again before the request is
        // sent.
        if (!PageShown("2-0")) break;
        getCommunityActivities(true);
    }
}

// --- Online riders ------------------------------------------------------------------------------

void Cat2Home::OpenRidersScreen() {
    PageManager* pm = PageManager::instance;
    if (pm && ridersPage) pm->JumpToPage(ridersPage.Get());
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SendNav("online_riders", "");
    // The list opens on its first page, so back is disabled until the rider moves forward.
    currentOnlineRidersPage = 1;
    SetInteractable(onlineRidersScrollPageBtnBackard, false);
    SetInteractable(onlineRidersScrollPageBtnForward, true);
    // A load still waiting from an earlier visit is stopped, so it cannot fill the page a second
    // time.
    stopGetOnlineRidersCO();
    getOnlineRiders = StartCoroutine(LoadOnlineRiders(), kRidersTask);
}

void Cat2Home::SelectFilterButton() {
    // currentFilter is used as an index into filterButtons; a value outside the range selects
    // nothing.
    if (currentFilter < 0 || currentFilter >= static_cast<int>(filterButtons.size())) return;
    if (MenuButton* key = filterButtons[static_cast<std::size_t>(currentFilter)].Get())
        key->Select();
}

// Makes sure the list of started roads is cached before it asks for the riders, because
// RoadOfRider looks up a rider's road there. A filled cache skips the request, and a failed one
// ends the routine without showing riders.
Routine Cat2Home::LoadOnlineRiders() {
    Cat9Manager* workouts = Workouts();
    if (!workouts || !workouts->roadInfos || workouts->roadInfos->empty()) {
        auto* api = APIManager::instance;
        if (!api) co_return;
        // Shared with the callbacks: the routine may be stopped before the reply lands.
        struct Answer {
            bool done = false, ok = false;
            std::vector<std::shared_ptr<APIDef::RoadInfo>> roads;
        };
        auto answer = std::make_shared<Answer>();
        api->Call<std::vector<std::shared_ptr<APIDef::RoadInfo>>>(
            "roads/started", std::nullopt,
            [answer](std::vector<std::shared_ptr<APIDef::RoadInfo>> list) {
                answer->roads = std::move(list);
                answer->ok = true;
                answer->done = true;
            },
            [answer](const std::string& error, const std::string&) {
                Log::Info("failed to get road info " + error);
                WaitOverlay(false);
                // Set on failure too, or the routine would wait forever; ok stays false and tells
                // the two outcomes apart.
                answer->done = true;
            });
        const auto answered = [answer] { return answer->done; };
        co_await WaitUntil(answered);
        if (!answer->ok) co_return;
        // The manager is looked up again, as the pointer taken before the wait may no longer be
        // valid.
        if (Cat9Manager* w = Workouts()) w->roadInfos = std::move(answer->roads);
    }
    ShowRiderPage();
    SelectFilterButton();
    co_await NextFrame();
}

// Fetches the riders from the server, while ShowRiderPageFromList draws one page of the list
// already held. The rider count comes from a request of its own, so label and list can arrive in
// either order.
void Cat2Home::ShowRiderPage() {
    GetOnlineRidersNumber();
    SetText(pageLabel, std::to_string(currentOnlineRidersPage));
    auto* api = APIManager::instance;
    if (!api) return;
    Ref<Cat2Home> self(this);
    api->Call<std::shared_ptr<APIDef::UserActiveData>>(
        "user/active-core?&limit=1000&include_bots=0", std::nullopt,
        [self](std::shared_ptr<APIDef::UserActiveData> reply) {
            Cat2Home* me = self.Get();
            if (!me) return;
            if (PScrollView* view = me->onlineRiderScrollView.Get()) view->Clear();
            WaitOverlay(false);
            // A null reply counts as an empty list. The view was cleared above, and
            // DisplayRiderWithFilter returns at once, so it stays empty.
            me->riderList = reply ? reply->list : std::vector<UserActivePtr>{};
            me->DisplayRiderWithFilter(me->currentFilter);
        },
        [](const std::string&, const std::string&) { WaitOverlay(false); });
}

void Cat2Home::GetOnlineRidersNumber() {
    auto* api = APIManager::instance;
    if (!api) return;
    Ref<Cat2Home> self(this);
    api->Call<int>(
        "user/active-number?include_bots=0", std::nullopt,
        [self](int n) {
            Cat2Home* me = self.Get();
            if (!me) return;
            const std::string text = std::to_string(n) + " Online Riders";
            SetText(me->activeRiderLabel, text);
            SetText(me->ridersCountLabel, text);
        },
        [](const std::string&, const std::string&) { WaitOverlay(false); });
}

void Cat2Home::DisplayRiderWithFilter(int filter) {
    // Returns before the filter is stored or the direction flipped, so a tap on an empty list
    // changes nothing.
    if (!riderList || riderList->empty()) return;
    currentFilter = filter;
    const bool descending = filderDir;
    // Sorts by the value that key picks from a rider. The sort is stable, so riders with equal
    // values keep their order: sorting by name and then by country leaves the names in order
    // within a country. Descending swaps the two sides of the comparison, which keeps that
    // property.
    const auto sortBy = [this, descending](auto key) {
        std::stable_sort(riderList->begin(), riderList->end(),
                         [&key, descending](const UserActivePtr& a, const UserActivePtr& b) {
                             if (!a || !b) return false;
                             return descending ? key(*b) < key(*a) : key(*a) < key(*b);
                         });
    };
    // The filter number picks the sort value: 0 name, 1 country, 2 road label, 3 distance. Another
    // number keeps the present order but still redraws the first page.
    switch (filter) {
        case 0:
            sortBy([](const APIDef::UserActive& r) { return r.name; });
            break;
        case 1:
            sortBy([](const APIDef::UserActive& r) { return r.country; });
            break;
        case 2:
            sortBy([](const APIDef::UserActive& r) { return r.road_label; });
            break;
        case 3:
            sortBy([](const APIDef::UserActive& r) { return r.distance; });
            break;
        default:
            break;
    }
    // The next call sorts the other way, so choosing the same filter twice reverses the list. The
    // flip is shared by the filters and also happens when a new list arrives.
    filderDir = !filderDir;
    currentOnlineRidersPage = 1;
    SetInteractable(onlineRidersScrollPageBtnBackard, false);
    SetInteractable(onlineRidersScrollPageBtnForward, true);
    ShowRiderPageFromList(1);
}

// Draws page p of the stored list, counted from 1, without asking the server. It may switch the
// forward button off but never on, so callers enable that button first.
void Cat2Home::ShowRiderPageFromList(int p) {
    if (!riderList) return;
    SetText(pageLabel, std::to_string(p));
    PScrollView* view = onlineRiderScrollView.Get();
    if (view) view->Clear();
    // Index of the first rider on the page: 0 for page 1, kRidersPerPage for page 2.
    const int first = (p - 1) * kRidersPerPage;
    Log::Info("showing page" + std::to_string(p - 1));
    Log::Info(std::to_string(first + 1));
    Log::Info("rlistcount " + std::to_string(riderList->size()));
    const LoginManager* login = LoginManager::instance;
    const auto me = login ? login->loggedInUserInfo : nullptr;
    const int count = static_cast<int>(riderList->size());
    for (int i = std::max(first, 0); i < first + kRidersPerPage && i < count; ++i) {
        const UserActivePtr& rider = (*riderList)[static_cast<std::size_t>(i)];
        // Leaves out the signed-in rider and entries without a name. Their places are not filled
        // from the next page, so a page can be shorter than kRidersPerPage. Without a signed-in
        // user no rows are added.
        if (!me || !rider || rider->name.empty() || rider->uuid == me->uuid) continue;
        ScrollviewElementData row;
        row.data["name"] = rider->name;
        row.data["info"] = rider->road_label;
        row.data["uuid"] = rider->uuid;
        row.data["countrycode"] = rider->country;
        // The record travels with the row, next to the plain texts.
        row.data["user"] = rider;
        row.data["avg"] = OneDecimal(rider->avg_wpk) + " w/kg";
        if (view) view->AddItem(std::move(row));
    }
    // A page the list cannot fill is the last one. If a page held 20 riders and the list 45, page
    // 3 would need 60 and forward would be disabled.
    if (count < p * kRidersPerPage) SetInteractable(onlineRidersScrollPageBtnForward, false);
    if (view) view->ScrollToElement(0, kRidersPerPage);
}

void Cat2Home::OnlineRidersScrollPage(bool forward) {
    if (forward) {
        ++currentOnlineRidersPage;
        SetInteractable(onlineRidersScrollPageBtnBackard, true);
    } else {
        // There is no page before the first, whatever state the button is in. Going forward has no
        // such check and relies on the button being disabled on the last page.
        if (currentOnlineRidersPage <= 1) return;
        SetInteractable(onlineRidersScrollPageBtnForward, true);
        --currentOnlineRidersPage;
        if (currentOnlineRidersPage == 1) SetInteractable(onlineRidersScrollPageBtnBackard, false);
    }
    // Comes last, because it may disable the forward button that the branch above has just
    // enabled.
    ShowRiderPageFromList(currentOnlineRidersPage);
}

void Cat2Home::stopGetOnlineRidersCO() {
    StopCoroutine(getOnlineRiders);
    getOnlineRiders = {};
}

// --- Joining and the rider page -----------------------------------------------------------------

std::shared_ptr<APIDef::RoadInfo> Cat2Home::RoadOfRider(const APIDef::UserActive& user) const {
    // Looks for the cached road whose uuid equals the rider's server_uuid. Null means either no
    // match or that no roads are loaded; if several match, the last one is returned.
    Cat9Manager* workouts = Workouts();
    if (!workouts || !workouts->roadInfos) return nullptr;
    std::shared_ptr<APIDef::RoadInfo> found;
    for (const auto& road : *workouts->roadInfos)
        if (road && road->uuid == user.server_uuid) found = road;
    return found;
}

void Cat2Home::SetJoinInfo(const std::string& uuid, const std::string&, const std::string&,
                           const UserActivePtr& user) {
    // The previous rider's join never stands in for this one.
    joinRideWith.reset();
    if (!user) return;
    // The section arrives as text: "12" leads to a join in section 12, while "12b" or an empty
    // text leaves joinRideWith unset.
    const auto section = WholeNumber(user->section);
    if (!section) {
        Log::Warning("Cat2Home: the rider's section is no whole number; no join");
        return;
    }
    StartRideInfo join;
    join.section = *section;
    join.roadUUID = user->server_uuid;
    join.reversed = user->direction == "1";
    // rideWith keeps its default in one case: the uuid is empty and the rider's road is known.
    if (!uuid.empty() || !RoadOfRider(*user)) join.rideWith = uuid;
    joinRideWith = join;
}

void Cat2Home::JoinRide() {
    // The rider page's button comes here without the row's check, so the status age counts here
    // as well.
    if (!Cat5Manager::ScreenAppReady()) {
        Log::Info("no screen app");
        Cat5Manager::ShowNoScreenAppPopup();
        return;
    }
    // Asked after readiness, so the rider gets the popup that fits: no screen app, or one that is
    // busy.
    if (!Cat5Manager::ScreenAppIdle()) {
        Cat5Manager::ShowBusyPopup();
        return;
    }
    // Reached when SetJoinInfo had no rider or no valid section to work with.
    if (!joinRideWith) {
        Log::Info("Cat2Home: no rider to join");
        return;
    }
    // Works on a copy, so a change to joinRideWith during the calls below cannot alter this start.
    const StartRideInfo join = *joinRideWith;
    Cat5Manager::SendStartAndOpenRiding(join.roadUUID, join.section, join.reversed, join.rideWith,
                                        false, "");
    DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kRideWith, true);
}

void Cat2Home::ShowRiderPage(const std::string& uuid, const std::string& name,
                             const std::string& countrycode, const UserActivePtr& user) {
    // Removes the previous rider's picture at once, since the new one comes later or, for a rider
    // without products, not at all.
    if (WebImage* render = riderInfoRender.Get()) {
        render->Clear();
        render->prevUrl.clear();
    }
    // Set before the requests are sent, because their replies are compared with it. If the rider
    // opens A and then B, A's late reply no longer matches and is dropped.
    shownRiderUuid = uuid;
    PageManager* pm = PageManager::instance;
    // The jump has to come before the requests as well: their replies are ignored unless page
    // "2-2" is shown.
    if (pm) pm->JumpToPage("2", "2");
    if (Image* f = riderInfoFlag.Get()) {
        const auto sprite = PageManager::GetFlagSprite(countrycode);
        f->sprite = sprite.value_or("");
        f->GetNode().SetActive(sprite.has_value());
    }
    SetText(riderInfoNameLabel, name);
    // Emptied until the profile arrives, so that no figures of the previous rider appear under the
    // new name.
    SetText(riderInfoKmLabel, "");
    SetText(riderInfoClimbLabel, "");
    SetText(riderInfoActivitiesLabel, "");
    if (auto* rides = friendActivitiesScroll.Get()) rides->Clear();

    SetJoinInfo(uuid, name, countrycode, user);
    // The button needs a stored join and either a uuid or a rider whose road is not in the cached
    // list.
    const bool joinable = joinRideWith && (!uuid.empty() || (user && !RoadOfRider(*user)));
    if (auto button = joinButton.lock()) button->SetActive(joinable);
    // user cannot be null here: SetJoinInfo stores a join for an existing record only, and
    // joinable requires that join.
    if (joinable) SetText(joinButtonLabel, "Ride with " + name + " on " + user->road_label);

    auto* api = APIManager::instance;
    if (!api) return;
    Ref<Cat2Home> self(this);
    api->Call<std::shared_ptr<APIDef::UserInfo>>(
        "user/other?uuid=" + url::EncodeQueryValue(uuid), std::nullopt,
        [self, uuid](std::shared_ptr<APIDef::UserInfo> info) {
            Cat2Home* me = self.Get();
            // A reply for a rider the page no longer shows is dropped.
            if (!me || !info || !me->PageShown("2-2") || me->shownRiderUuid != uuid) return;
            SetText(me->riderInfoKmLabel, PageManager::GetKMDistanceStringFromMeters(
                                              static_cast<float>(info->distance), true, 1));
            SetText(me->riderInfoClimbLabel, PageManager::GetMeterDistanceStringFromMeters(
                                                 static_cast<float>(info->climbed), true, 0));
            SetText(me->riderInfoActivitiesLabel, std::to_string(info->activities));
            // A rider without an avatar record is given asset number 0 in the picture's address.
            const std::string picture = GetRiderImageUrlFroEquipedProducts(
                info->avatar ? info->avatar->asset_id : 0, info->products);
            if (WebImage* render = me->riderInfoRender.Get(); render && !picture.empty())
                render->LoadImage(picture);
        },
        [](const std::string& error, const std::string&) {
            Log::Info("Cat2Home: no profile of the rider: " + error);
        });
    // The history has its own request and reply, so the rides can appear before or after the
    // profile figures.
    getRiderHistory(uuid);
}

void Cat2Home::getRiderHistory(const std::string& uuid) {
    auto* api = APIManager::instance;
    if (!api) return;
    Ref<Cat2Home> self(this);
    api->Call<std::shared_ptr<APIDef::ActivitiesData>>(
        "activities?page=1&limit=20&uuid=" + url::EncodeQueryValue(uuid), std::nullopt,
        [self, uuid](std::shared_ptr<APIDef::ActivitiesData> data) {
            Cat2Home* me = self.Get();
            // The same check as for the profile: rides of a rider no longer shown are dropped.
            if (!me || !me->PageShown("2-2") || me->shownRiderUuid != uuid) return;
            // A reply without data sets up an empty list.
            if (auto* rides = me->friendActivitiesScroll.Get())
                rides->Setup(data ? data->list
                                  : std::vector<std::shared_ptr<APIDef::Activities>>{});
        },
        [](const std::string&, const std::string&) { Log::Info("Could not get anything!"); });
}

std::string Cat2Home::GetRiderImageUrlFroEquipedProducts(
    int assetId, const std::vector<std::shared_ptr<APIDef::Product>>& products) {
    // The address begins with the first product's renders_url, so an empty list or a null first
    // entry gives no picture address.
    if (products.empty() || !products.front()) return "";
    // A kind of product the rider lacks stays 0 and is still written into the address.
    int kit = 0, bike = 0, helmet = 0, glasses = 0;
    for (const auto& product : products) {
        if (!product) continue;
        // Types 6, 0, 3 and 4 fill kit, bike, helmet and glasses; others are ignored. If a type
        // occurs twice, the later product counts.
        switch (product->type) {
            case 6:
                kit = product->asset_id;
                break;
            case 0:
                bike = product->asset_id;
                break;
            case 3:
                helmet = product->asset_id;
                break;
            case 4:
                glasses = product->asset_id;
                break;
            default:
                break;
        }
    }
    // Avatar 2 with kit 5 and bike 7, for example, ends in "/a2k5b7h0g0.jpg". The order of the
    // letters is part of the file name.
    return products.front()->renders_url + "/a" + std::to_string(assetId) + "k" +
           std::to_string(kit) + "b" + std::to_string(bike) + "h" + std::to_string(helmet) + "g" +
           std::to_string(glasses) + ".jpg";
}

// --- Other --------------------------------------------------------------------------------------

void Cat2Home::OpenWorkoutsSkippableMenu() {
    PageManager* pm = PageManager::instance;
    const Cat3Manager* profile = pm ? pm->cat3Manager.Get() : nullptr;
    // The connect button is hidden only when a profile exists and reports a connection; a missing
    // profile counts as not connected.
    if (auto connect = TPConnectBtn.lock()) connect->SetActive(!(profile && profile->tpConnected));
    if (pm) pm->JumpToPage("2", "3");
}

void Cat2Home::LogEvent(const std::string& eventName) {
    // Without an analytics service the event goes to the log instead.
    if (auto analytics = GetEngine().GetPlatform().analytics)
        analytics->LogEvent(eventName, {});
    else
        Log::Info("Cat2Home: event " + eventName);
}

void Cat2Home::HideSensorPanel() {
    PageManager* pm = PageManager::instance;
    if (pm)
        if (CatXRiding* riding = pm->CatXRiding.Get()) riding->CloseSensorButtonClick();
    // Handled apart from the riding page above, so the trainer panel closes even when there is no
    // page manager.
    if (SensorManager* sensors = SensorManager::instance)
        if (auto panel = sensors->trainerSelectPanel.lock()) panel->SetActive(false);
}

}  // namespace nolvi
