/*
 * Runs the page on which a rider browses the started roads, picks a start point and starts a ride
 * on the Screen App. A roads reply fills startedRoads, DisplaySequence finds the wanted road, and
 * ChangePage makes it current and refreshes labels, elevation views and rider count. One of three
 * lists is shown at a time (0 landmarks, 1 riders, 2 segments), and its rows carry the start data
 * that SetStartButton turns into the button's text and the section to ride from. Replies arrive
 * late, so list replies check the road's uuid and currentElevPage before touching rows; both must
 * therefore be set before a request is made. A tap on start checks the road against a fresh list
 * before the gateway sends the start.
 */
#include "roads_events/Cat5Manager.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SidePanel.h"
#include "app/SnapPageDots.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/Cat9Manager.h"
#include "link/MobileGateway.h"
#include "link/ScreenApp.h"
#include "link/ScreenManager.h"
#include "platform/Ascii.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Pager.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/LocationMenuItem.h"
#include "roads_events/RoadsScroll.h"

namespace nolvi {

const std::string Cat5Manager::kGettingStartedUrlKey = "GettingStartedUrl";
const std::string Cat5Manager::kDefaultGettingStartedUrl = "https://nolvi.app/getting-started";

namespace {

// Rider count from which SetStartButton refuses a start: 199 riders still leave the button usable,
// 200 do not.
constexpr int kFullRoad = 200;
constexpr int kRiderRows = 10;
constexpr double kRidersPollSeconds = 8;
// How far MovePanel shifts the panel from its lowered position, in the units of anchoredPosition.
constexpr float kPanelTravel = 850;
constexpr double kPanelSeconds = 0.25;
// Name under which the marker routine runs, so that PlaceRowMarkers can stop the previous run
// before starting the next.
constexpr const char* kRowMarkers = "PlaceMarkerOnceMapReady";

std::string RidersText(int n) {
    return std::to_string(n) + " RIDERS";
}

// Decimal form with up to 15 significant digits and never an exponent.
std::string PlainDouble(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    // Ordinary values end here, such as 3.25 as "3.25". The general format turns to an exponent
    // below 0.0001 and from 1e15 upwards, and only those go on to the fixed form.
    if (s.find_first_of("eE") == std::string::npos) return s;
    // For 0.00005 the first try gives "5e-05"; this gives "0.000050000000000", and trimming the
    // zeros leaves "0.00005".
    std::snprintf(buf, sizeof buf, "%.15f", v);
    s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // A whole number loses all its decimals to the trimming and would end in a bare point: 1e15
    // becomes "1000000000000000." and then "1000000000000000".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Does nothing when the label's reference is empty, so callers can set every label without
// checking which of them exist.
void SetLabel(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

void ShowPopup(const std::string& title, const std::string& msg,
               std::vector<PageManager::CustomPopupButton> buttons) {
    if (PageManager* pm = PageManager::instance)
        pm->ShowCustomPopup(title, msg, std::move(buttons), "", false, 200);
}

void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

}  // namespace

// --- Helpers ------------------------------------------------------------------------------------

int Cat5Manager::ParseNumber(std::string_view text, std::string_view what) {
    // The whole text must be one decimal number that fits an int: "12" gives 12 and "-3" gives -3,
    // while "", "12a", " 12" and an overflowing number log a warning and give 0. A caller cannot
    // tell such a 0 from a real one.
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        Log::Warning("Cat5Manager: " + std::string(what) + " is not a decimal number; taken as 0");
        return 0;
    }
    return value;
}

// Strips underscores because SetStartButton joins the fields of its flyover message with "_"; one
// left inside a name would read as an extra field. "Big_Hill" becomes "BigHill", or "BIGHILL" in
// upper case.
std::string Cat5Manager::FlyoverText(std::string_view text, bool upperCase) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '_') out += c;
    return upperCase ? NolviUtils::ToUpper(out) : out;
}

// The one bounds check for road positions: an index outside the list gives null, so callers test
// the result instead of the index. The returned pointer shares ownership, so the record outlives a
// reload that replaces startedRoads.
Cat5Manager::RoadPtr Cat5Manager::RoadAt(int index) const {
    if (index < 0 || index >= static_cast<int>(startedRoads.size())) return nullptr;
    return startedRoads[static_cast<std::size_t>(index)];
}

// RidersPoll runs only as long as this holds, so leaving the page for another one ends the polling
// at its next turn.
bool Cat5Manager::IsCurrentPage() const {
    PageManager* pm = PageManager::instance;
    if (!pm || !pm->PageStackManagement) return false;
    MAPage* page = pm->PageStackManagement->CurrentPage();
    return page && page->category == "5" && page->ID == "0";
}

// A list reply still belongs on the page: its list is shown and its road still selected.
bool Cat5Manager::StillShowing(const std::string& uuid, int list) const {
    if (currentElevPage != list) return false;
    RoadPtr road = RoadAt(currentSelectedRoad);
    return road && road->uuid == uuid;
}

void Cat5Manager::Start() {
    DisableStartButton();
}

// --- Loading and showing roads ------------------------------------------------------------------

void Cat5Manager::GetRoads(bool andDisplay) {
    const LoginManager* login = LoginManager::instance;
    if (!login || !login->isLoggedIn) {
        Log::Info("cannot request roads while not logged in");
        return;
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    if (roadsCall_) {
        // A quiet reload must not lose the display a page is waiting for.
        andDisplay = andDisplay || roadsCallDisplays_;
        roadsCall_->Cancel();
    }
    // Remembered beside the call so that a later GetRoads, which cancels this one, can take over
    // its duty to display.
    roadsCallDisplays_ = andDisplay;
    Ref<Cat5Manager> self(this);
    using Roads = std::vector<RoadPtr>;
    roadsCall_ = api->Call<Roads>(
        "roads/started", std::nullopt,
        [self, andDisplay](Roads roads) {
            Cat5Manager* me = self.Get();
            if (!me) return;
            // The handle goes first: a GetRoads made from here on then starts a fresh call and
            // does not try to cancel this finished one.
            me->roadsCall_.reset();
            me->roadsCallDisplays_ = false;
            // currentSelectedRoad and seletedIndex keep their numbers and now point into the new
            // list, where another road may stand at the same position. This is why late replies
            // compare uuids and not positions.
            me->startedRoads = std::move(roads);
            // Set even for an empty list; DisplaySequence then ends without showing a road or a
            // popup.
            me->roadsLoaded = true;
            if (PageManager* pm = PageManager::instance)
                if (Cat9Manager* workouts = pm->Cat9Manager.Get())
                    workouts->roadInfos = me->startedRoads;
            me->FillRoadsCarousel();
            if (andDisplay) {
                // The last road asked for while loading wins, since DisplayRoads overwrites
                // pendingDisplay_. With nothing pending the id is empty, which means the first
                // road.
                std::string id = me->pendingDisplay_.value_or("");
                me->pendingDisplay_.reset();
                me->RunDisplay(id);
            }
        },
        [self](const std::string& error, const std::string&) {
            // roadsLoaded and pendingDisplay_ stay as they were, so after a failed first load the
            // next DisplayRoads asks the server again.
            if (Cat5Manager* me = self.Get()) {
                me->roadsCall_.reset();
                me->roadsCallDisplays_ = false;
            }
            Log::Warning("failed to get road info " + error);
        });
}

void Cat5Manager::OpenCat() {
    DisplayRoads("");
}

void Cat5Manager::OpenCatAndShowRoad(const std::string& roadID) {
    DisplayRoads(roadID);
}

void Cat5Manager::DisplayRoads(const std::string& roadId) {
    if (!roadsLoaded) {
        // Stored before the request, because the reply reads the wanted road from here and not
        // from an argument.
        pendingDisplay_ = roadId;
        GetRoads(true);
        return;
    }
    RunDisplay(roadId);
}

void Cat5Manager::RunDisplay(std::string roadId) {
    if (MenuButton* b = locationMenuButton.Get()) b->Select();
    // A sequence still waiting for an earlier road is stopped, otherwise both would run and the
    // older one could switch the page back.
    StopCoroutine("DisplaySequence");
    StartCoroutine(DisplaySequence(std::move(roadId)), "DisplaySequence");
}

// The id is taken by value because the routine can suspend, and a reference to the caller's string
// might not outlive the wait.
Routine Cat5Manager::DisplaySequence(std::string roadId) {
    while (!roadsLoaded) co_await EndOfFrame();
    // Must come before the next line, which takes the first road when no id was given.
    if (startedRoads.empty()) co_return;
    const std::string wanted = roadId.empty() ? startedRoads.front()->uuid : roadId;
    if (SnapPageDots* dots = roadPageMarker.Get())
        dots->SetPageNum(static_cast<int>(startedRoads.size()));
    for (std::size_t i = 0; i < startedRoads.size(); ++i) {
        if (startedRoads[i] && startedRoads[i]->uuid == wanted) {
            // ChangePage comes before the panel call, since getLandmarks loads the list of
            // whatever road currentSelectedRoad names.
            ChangePage(static_cast<int>(i));
            DisplayLocationPanel(true);
            co_return;
        }
    }
    // Reached when no started road has the wanted uuid. The road shown before stays selected, and
    // the popup's button leads to the roads tab.
    ShowPopup("", "Road not found. Please try again shortly.",
              {PageManager::CustomPopupButton(
                  "Ok", [] { GoToRoadsTab(); }, true)});
}

void Cat5Manager::GoToRoadsTab() {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    pm->JumpToPage("2", "0");
    if (Cat2Home* home = pm->cat2Home.Get())
        if (ActivityBrowser* browser = home->browser.Get()) browser->Reset();
}

// Lets other code read the page's node cache without holding the manager; null when there is no
// manager yet. The url must be built by getNodesUrl, as that exact text is the cache key.
RoadNodeList Cat5Manager::CachedNodes(const std::string& url) {
    PageManager* pm = PageManager::instance;
    const Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr;
    return roads ? roads->nodesDic->Get(url) : nullptr;
}

// The result is both the request address and the key into nodesDic, so a change to its form
// changes what CachedNodes finds. A road with type 0 and flipped "1" ends in
// "&type=ride&direction=reversed"; a type above 0 gives "race".
std::string Cat5Manager::getNodesUrl(const APIDef::RoadInfo& info) {
    std::string base;
    if (APIManager* api = APIManager::instance) base = api->CurrentAPI().value_or("");
    return base + "road/get-nodes?name=" + url::EncodeQueryValue(info.name) +
           "&type=" + (info.type <= 0 ? "ride" : "race") +
           "&direction=" + (info.flipped == "1" ? "reversed" : "normal");
}

// Makes the road at a position the current one. An invalid position changes nothing. Both index
// fields are set to the same page here, and the rest of the code reads either of them.
void Cat5Manager::ChangePage(int page) {
    RoadPtr road = RoadAt(page);
    if (!road) return;
    currentSelectedRoad = page;
    // The button still describes the previous road's start point, so it is blocked, and the choice
    // dropped, until a row of the new road is chosen.
    DisableStartButton();
    selectedStartRideInfo.reset();
    if (SnapPageDots* dots = roadPageMarker.Get()) dots->FocusToPage(page);
    for (const auto& view : {elev, elev2, elev3})
        if (ElevationRenderer* e = view.Get()) e->Clear();
    seletedIndex = page;
    FollowRoadInCarousel(page);

    if (MobileGateway* gateway = MobileGateway::instance) {
        if (!road->gen_scene.empty())
            gateway->SendNav("orvane_road_details", road->name);
        else
            gateway->SendNav("roads", road->uuid);
    }
    // Set before the nodes are loaded and before ShowRoadOnViews, which both use it as the road's
    // key.
    currentRoadInfoUrl = getNodesUrl(*road);

    SetLabel(selectedRoadInfo_lenghtLabel,
             PageManager::GetKMDistanceStringFromMeters(static_cast<float>(road->length), true, 1));
    SetLabel(selectedRoadInfo_elevationLabel, PageManager::GetMeterDistanceStringFromMeters(
                                                  static_cast<float>(road->elevation), true, 0));
    // A slight descent reads "0% AVG", not "-0% AVG".
    SetLabel(selectedRoadInfo_gradeLabel,
             PageManager::FormatFixed(static_cast<float>(road->avg_slope * 100.0), 0) + "% AVG");
    SetLabel(infoLabel, road->description);
    if (ScrollRect* scroll = infoScrollView.Get()) scroll->SetVerticalNormalizedPosition(1);
    SetLabel(selectedRoadInfo_ridersLabel, road->users + " RIDERS");
    SetLabel(nameLabel, NolviUtils::ToUpper(road->label));
    if (Image* f = flag.Get()) {
        auto sprite = road->country ? PageManager::GetFlagSprite(road->country->code1)
                                    : std::optional<std::string>();
        f->sprite = sprite.value_or("");
        f->GetNode().SetActive(sprite.has_value());
    }

    // Nodes already cached under this url are not loaded again, so swiping back to a road costs no
    // second request.
    if (WebNodes* loader = webNodes.Get()) {
        if (!nodesDic->Contains(currentRoadInfoUrl))
            loader->LoadNodes(currentRoadInfoUrl, road->nodes_version);
    }

    ShowDetails();
    ShowRoadOnViews(*road);

    Ref<Cat5Manager> self(this);
    const std::string uuid = road->uuid;
    DataRetriever::GetRiders(
        road,
        [self, road, uuid](DataRetriever::Riders riders) {
            Cat5Manager* me = self.Get();
            if (!me) return;
            const int n = static_cast<int>(riders.size());
            // Written to the shared record even when another road is shown by now, because
            // SetStartButton later parses this text to decide whether the road is full.
            road->users = std::to_string(n);
            RoadPtr shown = me->RoadAt(me->seletedIndex);
            if (!shown || shown->uuid != uuid) return;  // another road is shown by now
            me->UpdateRidersCount(n);
            // The open list is loaded only after the count is stored, so the landmarks' first row
            // is offered against the fresh number of riders.
            switch (me->currentElevPage) {
                case 2:
                    me->getSegments();
                    break;
                case 1:
                    me->getRiders();
                    break;
                default:
                    me->getLandmarks();
                    break;
            }
            if (WebImage* banner = me->bgImage.Get()) banner->LoadImage(road->banner_url);
        },
        [] { Log::Warning("Cat5Manager: rider count of the road not loaded"); });
}

// --- The road carousel --------------------------------------------------------------------------

void Cat5Manager::FillRoadsCarousel() {
    // The page fetches a road's segments itself when its list is opened.
    if (auto* carousel = OR_HorizontalScrollView.Get()) carousel->Setup(startedRoads, false);
    // A reload may leave the selected position beyond the end of the list; the carousel then falls
    // back to the first road.
    FollowRoadInCarousel(RoadAt(seletedIndex) ? seletedIndex : 0);
}

void Cat5Manager::FollowRoadInCarousel(int page) {
    if (auto* carousel = OR_HorizontalScrollView.Get()) carousel->ShowItem(page);
}

void Cat5Manager::UpdateRidersCount(int users) {
    SetLabel(selectedRoadInfo_ridersLabel, RidersText(users));
}

// --- Details and riders areas -------------------------------------------------------------------

void Cat5Manager::ShowDetails() {
    if (ScrollRect* scroll = infoScrollView.Get()) scroll->SetVerticalNormalizedPosition(1);
    if (MenuButton* b = detailButton.Get()) b->Select();
    if (auto n = detailArea.lock()) n->SetActive(true);
    if (auto n = ridersArea.lock()) n->SetActive(false);
}

void Cat5Manager::ShowRiders() {
    if (auto n = detailArea.lock()) n->SetActive(false);
    if (auto n = ridersArea.lock()) n->SetActive(true);
    if (auto n = riderSpinner.lock()) n->SetActive(true);
    // Slots, names and flags are emptied before the request, so nothing of an earlier road stays
    // visible while the spinner turns.
    for (const auto& slot : riderObjects)
        if (auto n = slot.lock()) n->SetActive(false);
    for (const auto& name : ridersName) SetLabel(name, "");
    for (const auto& f : ridersFlag)
        if (Image* i = f.Get()) i->GetNode().SetActive(false);
    RoadPtr road = RoadAt(currentSelectedRoad);
    if (!road) return;
    Ref<Cat5Manager> self(this);
    DataRetriever::GetRiders(
        road,
        [self](DataRetriever::Riders riders) {
            Cat5Manager* me = self.Get();
            if (!me) return;
            if (auto n = me->riderSpinner.lock()) n->SetActive(false);
            // Only as many riders as there are slots are shown: 25 riders and 8 slots fill 8,
            // while the label at the end still says "25 RIDERS".
            const std::size_t shown = std::min(riders.size(), me->riderObjects.size());
            for (std::size_t i = 0; i < shown; ++i) {
                const auto& rider = riders[i];
                // A null entry leaves its own slot hidden; the following riders do not move up.
                if (!rider) continue;
                // The name and flag lists are checked separately because they may be shorter than
                // the list of slots.
                if (i < me->ridersName.size()) SetLabel(me->ridersName[i], rider->name);
                if (i < me->ridersFlag.size())
                    if (Image* f = me->ridersFlag[i].Get()) {
                        auto sprite = PageManager::GetFlagSprite(rider->country);
                        f->sprite = sprite.value_or("");
                        f->GetNode().SetActive(sprite.has_value());
                    }
                if (auto n = me->riderObjects[i].lock()) n->SetActive(true);
            }
            me->UpdateRidersCount(static_cast<int>(riders.size()));
        },
        [] {});
}

// --- Start-point lists --------------------------------------------------------------------------

void Cat5Manager::resetLocationMenuItems() {
    // Destroys the row nodes, not just the references. Each list calls this when it sends its
    // request and again when the reply arrives, since two requests for the same road would
    // otherwise fill in their rows twice.
    for (const auto& row : locationMenuItemList)
        if (LocationMenuItem* item = row.Get()) GetEngine().Destroy(&item->GetNode());
    locationMenuItemList.clear();
}

// The landmark and segment lists call this first; a poll left running would go on requesting
// riders behind them.
void Cat5Manager::stopGettingRiders() {
    StopCoroutine(getRidersCoroutine);
}

// Makes one row from the template, fills it and adds it to locationMenuItemList. Returns null,
// with nothing listed, when the template, the panel or the row's LocationMenuItem is missing.
template <class Record>
LocationMenuItem* Cat5Manager::AddRow(int number, std::shared_ptr<Record> record,
                                      std::shared_ptr<StartRideInfo> start, bool flipped) {
    auto templ = locationMenuItemPrefab.lock();
    auto parent = locationPanel.lock();
    if (!templ || !parent) return nullptr;
    NodePtr row = GetEngine().Instantiate(*templ, parent.get());
    row->SetActive(true);
    auto* item = row->GetComponent<LocationMenuItem>();
    if (!item) return nullptr;
    // The setter is chosen at compile time from the record's type. Whatever is neither a landmark
    // nor an active user is treated as a segment, so a new kind of record needs its own branch.
    if constexpr (std::is_same_v<Record, APIDef::Landmark>)
        item->SetLandmarkInfo(number, std::move(record), std::move(start), flipped);
    else if constexpr (std::is_same_v<Record, APIDef::UserActive>)
        item->SetUserInfo(number, std::move(record), std::move(start), flipped);
    else
        item->SetSegmentInfo(number, std::move(record), std::move(start), flipped);
    locationMenuItemList.emplace_back(item);
    return item;
}

// --- Markers of the rows ------------------------------------------------------------------------

void Cat5Manager::ShowRoadOnViews(const APIDef::RoadInfo& road) {
    const bool flipped = road.flipped == "1";
    for (const auto& view : {elev, elev2, elev3})
        if (ElevationRenderer* e = view.Get()) e->Display(currentRoadInfoUrl, flipped);
}

void Cat5Manager::PlaceRowMarkers() {
    // A marker takes its row's highlight when placed, so the chosen row's stands out.
    StopCoroutine(kRowMarkers);
    // An earlier run may still be working through rows that have since been destroyed, which is
    // another reason it is stopped first.
    StartCoroutine(LocationMenuItem::PlaceMarkers(locationMenuItemList), kRowMarkers);
}

// Loads list 0. The reply is dropped unless currentElevPage is 0 and the same road is still
// selected, so callers set the page number before calling.
void Cat5Manager::getLandmarks() {
    RoadPtr road = RoadAt(currentSelectedRoad);
    if (!road) return;
    stopGettingRiders();
    resetLocationMenuItems();
    Ref<Cat5Manager> self(this);
    const std::string uuid = road->uuid;
    const bool flipped = road->flipped == "1";
    DataRetriever::GetLandMarks(
        road, nullptr, nullptr,
        [self, uuid, flipped](DataRetriever::Landmarks landmarks) {
            Cat5Manager* me = self.Get();
            if (!me || !me->StillShowing(uuid, 0)) return;
            me->resetLocationMenuItems();
            // Counts rows and not records, so a null landmark leaves no gap in the numbers shown.
            int number = 1;
            for (const auto& landmark : landmarks) {
                if (!landmark) continue;
                auto start = std::make_shared<StartRideInfo>();
                start->section = ParseNumber(landmark->section, "landmark section");
                start->reversed = landmark->direction == "1";
                start->locationType = StartLocationType::landmark;
                me->AddRow(number++, landmark, start, flipped);
            }
            me->PlaceRowMarkers();
            if (me->locationMenuItemList.empty()) return;
            // Of the three lists only this one chooses a row by itself, which is what makes the
            // start button usable once a road has opened.
            if (LocationMenuItem* first = me->locationMenuItemList.front().Get()) {
                // Set here as well because SetStartButton returns before its own assignment when
                // the road is full.
                me->selectedStartRideInfo = first->startRideInfo;
                me->SetStartButton(first);
            }
        },
        [] {});
}

void Cat5Manager::getSegments() {
    RoadPtr road = RoadAt(currentSelectedRoad);
    if (!road) return;
    stopGettingRiders();
    resetLocationMenuItems();
    Ref<Cat5Manager> self(this);
    const std::string uuid = road->uuid;
    const bool flipped = road->flipped == "1";
    // The reply's two lists also colour the segments' own elevation view.
    auto data = std::make_shared<APIDef::SegmentData>();
    DataRetriever::GetSegments(
        road, [data](DataRetriever::Segments normal) { data->normal = std::move(normal); },
        [data](DataRetriever::Segments reversed) { data->reversed = std::move(reversed); },
        [self, uuid, flipped, data](DataRetriever::Segments segments) {
            Cat5Manager* me = self.Get();
            if (!me || !me->StillShowing(uuid, 2)) return;
            me->resetLocationMenuItems();
            if (ElevationRenderer* e = me->elev3.Get()) e->RefreshElevation(data);
            int number = 1;
            for (const auto& segment : segments) {
                if (!segment) continue;
                auto start = std::make_shared<StartRideInfo>();
                // The segment's own start is kept here unchanged; the run-up before it is taken
                // off only in SetStartButton.
                start->section = segment->start;
                start->reversed = segment->direction == "1";
                start->locationType = StartLocationType::segment;
                me->AddRow(number++, segment, start, flipped);
            }
            me->PlaceRowMarkers();
        });
}

// Stopping first keeps a single poll alive, as the handle can name only one.
void Cat5Manager::getRiders() {
    stopGettingRiders();
    getRidersCoroutine = StartCoroutine(RidersPoll(), "RidersPoll");
}

Routine Cat5Manager::RidersPoll() {
    // Clears the previous list's rows once. Between polls the riders' rows stay up until the next
    // reply replaces them, so the list does not blink empty every few seconds.
    resetLocationMenuItems();
    while (IsCurrentPage()) {
        RequestRiders();
        co_await Wait(kRidersPollSeconds);
    }
}

void Cat5Manager::RequestRiders() {
    RoadPtr road = RoadAt(currentSelectedRoad);
    if (!road) return;
    Ref<Cat5Manager> self(this);
    const std::string uuid = road->uuid;
    const bool flipped = road->flipped == "1";
    DataRetriever::GetRiders(
        road,
        [self, uuid, flipped](DataRetriever::Riders riders) {
            Cat5Manager* me = self.Get();
            if (!me || !me->StillShowing(uuid, 1)) return;
            // The chosen row is destroyed here with the others, but selectedStartRideInfo shares
            // its start data, so a chosen rider can still be ridden with after the refresh.
            me->resetLocationMenuItems();
            int number = 1;
            for (const auto& rider : riders) {
                // The number grows only for rows made, so null riders do not use up the ten
                // places. With 25 riders, ten rows appear and the label below still gets 25.
                if (number > kRiderRows) break;
                if (!rider) continue;
                auto start = std::make_shared<StartRideInfo>();
                start->section = ParseNumber(rider->section, "rider section");
                start->reversed = rider->direction == "1";
                // A filled rideWith is what later tells StartRoad to start beside this rider and
                // not at startSection.
                start->rideWith = rider->uuid;
                start->locationType = StartLocationType::user;
                me->AddRow(number++, rider, start, flipped);
            }
            me->PlaceRowMarkers();
            me->UpdateRidersCount(static_cast<int>(riders.size()));
        },
        [] {});
}

// --- The start button ---------------------------------------------------------------------------

void Cat5Manager::SetStartButtonState(bool interactable, const std::string& line1,
                                      const std::string& line2) {
    SetStartInteractable(interactable);
    SetLabel(startbuttonLabel1, line1);
    SetLabel(startbuttonLabel2, line2);
}

// Changes only the state and colours and leaves both text lines alone, so a button blocked during
// a start attempt comes back with its old text.
void Cat5Manager::SetStartInteractable(bool interactable) {
    if (Button* b = startButton.Get()) b->interactable = interactable;
    const theme::ButtonStyle& style = interactable ? theme::kPrimaryButton : theme::kDisabledButton;
    if (Image* fill = startButtonFill.Get()) fill->color = style.fill;
    for (const auto& label : {startbuttonLabel1, startbuttonLabel2})
        if (Text* t = label.Get()) t->color = style.label.color;
}

void Cat5Manager::DisableStartButton() {
    SetStartButtonState(false, "PLEASE WAIT", "LOADING...");
    if (auto n = bannerSpinner.lock()) n->SetActive(true);
}

void Cat5Manager::LimitStartButton() {
    SetStartButtonState(false, "ROAD IS CURRENTLY FULL", "Please try again later...");
    if (auto n = bannerSpinner.lock()) n->SetActive(false);
}

// Takes over a row as the start point: checks for a full road, stores section and direction for
// StartRoad, sets the labels, highlights the row and sends the flyover message. A missing road,
// row or start data leaves everything as it was.
void Cat5Manager::SetStartButton(LocationMenuItem* menuItem) {
    RoadPtr road = RoadAt(seletedIndex);
    if (!road || !menuItem || !menuItem->startRideInfo) return;
    // A rider count that is not a number parses as 0 and so counts as not full.
    if (ParseNumber(road->users, "road rider count") >= kFullRoad) {
        LimitStartButton();
        return;
    }
    SetStartInteractable(true);
    if (auto n = bannerSpinner.lock()) n->SetActive(false);
    SetLabel(startbuttonLabel2,
             road->label + ", " + (road->country ? road->country->name : std::string()));
    const StartRideInfo& start = *menuItem->startRideInfo;
    startSection = start.section;
    startDirectionReversed = start.reversed;
    const std::string reversed = startDirectionReversed ? "True" : "False";
    const std::string number = menuItem->NumberText();
    std::string param;
    switch (menuItem->locationType) {
        case StartLocationType::segment: {
            const auto& s = menuItem->segment;
            const int lead = s ? s->start_distance : 0;
            // The ride begins a run-up before the segment, but never before the road's beginning:
            // start 40 with start_distance 15 gives 25, start 10 with 15 gives 0. Only
            // startSection moves; the row's own data and the message keep the segment's start.
            startSection = std::max(0, startSection - lead);
            SetLabel(startbuttonLabel1, "RIDE " + NolviUtils::ToUpper(s ? s->name : ""));
            if (s)
                param = "segment_" + std::to_string(s->start) + "_" + std::to_string(s->end) + "_" +
                        reversed + "_" + FlyoverText(s->name) + "_" +
                        FlyoverText(s->road_id, false) + "_" + std::to_string(s->id) + "_" + number;
            break;
        }
        case StartLocationType::user: {
            const auto& u = menuItem->user;
            SetLabel(startbuttonLabel1, "RIDE WITH " + NolviUtils::ToUpper(u ? u->name : ""));
            // Without a user record param stays empty, and an empty param is not sent below.
            if (u)
                param = "user_" + std::to_string(startSection) + "_" + reversed + "_" +
                        FlyoverText(u->name) + "_" + FlyoverText(u->country, false) + "_" +
                        PlainDouble(u->avg_wpk) + "_" + number;
            break;
        }
        case StartLocationType::landmark: {
            const auto& l = menuItem->landmark;
            SetLabel(startbuttonLabel1, "RIDE NOW");
            param = "landmark_" + std::to_string(startSection) + "_" + reversed + "_" +
                    FlyoverText(l ? l->name : "") + "_" + number;
            break;
        }
    }
    // Must be set before the highlight call, which does nothing while no start point is selected.
    selectedStartRideInfo = menuItem->startRideInfo;
    checkSelectedStartInfo(menuItem);
    if (MobileGateway* gateway = MobileGateway::instance; gateway && !param.empty())
        gateway->SendNav("road_detail_flyover", param);
}

void Cat5Manager::checkSelectedStartInfo(LocationMenuItem* obj) {
    if (!selectedStartRideInfo) return;
    for (const auto& row : locationMenuItemList)
        if (LocationMenuItem* item = row.Get()) {
            if (item == obj)
                item->SetSelected();
            else
                item->SetUnselected();
        }
}

// --- The panel and its tabs ---------------------------------------------------------------------

void Cat5Manager::MovePanel(bool up) {
    auto node = panel.lock();
    if (!node) return;
    // The lowered position is recorded once, at the first move, and every target is worked out
    // from it. Measuring from the present position would make the panel drift when a move
    // interrupts another.
    if (!panelDownPos_) panelDownPos_ = node->anchoredPosition;
    Tweens& tweens = GetEngine().GetTweens();
    // A move still under way would pull the panel towards its old target alongside the new one.
    tweens.KillAll(*node);
    Vec2 to = *panelDownPos_;
    // With a lowered y of 1000 the raised panel rests at 150.
    if (up) to.y -= kPanelTravel;  // the canvas grows downwards
    tweens.AnchorPos(*node, to, kPanelSeconds);
}

void Cat5Manager::TogglePanelUP() {
    // Already up means nothing to do, so callers may ask freely. The block over the list and the
    // side panel's screen button change only together with panelIsUp.
    if (panelIsUp) return;
    if (auto block = _locationPanelBlock.lock()) block->SetActive(false);
    if (PageManager* pm = PageManager::instance)
        if (SidePanel* side = pm->sidePanel.Get()) side->SetScreenButton("off");
    panelIsUp = true;
    MovePanel(true);
}

void Cat5Manager::TogglePanelDown() {
    if (!panelIsUp) return;
    if (auto block = _locationPanelBlock.lock()) block->SetActive(true);
    if (PageManager* pm = PageManager::instance)
        if (SidePanel* side = pm->sidePanel.Get()) side->SetScreenButton("on");
    panelIsUp = false;
    MovePanel(false);
}

// Opens the landmarks list. Forced, as when a road is first shown, it loads the list with the
// panel lowered; otherwise it raises the panel, or lowers it when landmarks are already up.
void Cat5Manager::DisplayLocationPanel(bool forceClosePanel) {
    if (!forceClosePanel) {
        if (lastOpenedPanel == 0 && panelIsUp) {
            TogglePanelDown();
            return;
        }
        TogglePanelUP();
    } else {
        TogglePanelDown();
    }
    if (SnapPageDots* dots = sectionsPageMarker.Get()) dots->FocusToPage(0);
    lastOpenedPanel = 0;
    // Has to precede getLandmarks, whose reply is accepted only while this is 0.
    currentElevPage = 0;
    getLandmarks();
    if (Pager* pager = elevSnap.Get()) pager->GoToPage(0, false);
}

void Cat5Manager::DisplayRiderPanel() {
    DisplayListPanel(1);
}

void Cat5Manager::DisplaySegmentPanel() {
    DisplayListPanel(2);
}

// The riders (1) or segments (2) tab: pressed again while its list is up, it lowers the panel.
void Cat5Manager::DisplayListPanel(int list) {
    if (lastOpenedPanel == list && panelIsUp) {
        TogglePanelDown();
        return;
    }
    if (SnapPageDots* dots = sectionsPageMarker.Get()) dots->FocusToPage(list);
    lastOpenedPanel = list;
    // Set ahead of the request for the same reason as in DisplayLocationPanel: the reply is
    // checked against it.
    currentElevPage = list;
    TogglePanelUP();
    if (list == 1)
        getRiders();
    else
        getSegments();
    if (Pager* pager = elevSnap.Get()) pager->GoToPage(list);
}

// Follows the elevation pager: loads the list that belongs to the page and selects its tab button,
// without raising or lowering the panel.
void Cat5Manager::OnSelectElevation(int page) {
    // The list number first, so the reply of the request made here is taken.
    const int previous = currentElevPage;
    currentElevPage = page;
    switch (page) {
        case 2:
            getSegments();
            if (MenuButton* b = segmentMenuButton.Get()) b->Select();
            break;
        case 1:
            getRiders();
            if (MenuButton* b = riderMenuButton.Get()) b->Select();
            break;
        case 0:
            getLandmarks();
            if (MenuButton* b = locationMenuButton.Get()) b->Select();
            break;
        default:
            // A page without a list must not leave its number behind, or replies for the list
            // still on show would be dropped.
            currentElevPage = previous;
            return;
    }
    lastOpenedPanel = page;
}

void Cat5Manager::MapSwipe(Vec2 direction) {
    PageManager* pm = PageManager::instance;
    if (!pm || !pm->PageStackManagement) return;
    MAPage* page = pm->PageStackManagement->CurrentPage();
    if (!page || page->category != "5") return;
    // Mostly sideways swipes are left alone; (8, -6) does nothing here although its y passes the
    // threshold.
    if (std::abs(direction.x) > std::abs(direction.y)) return;
    // Positive y lowers the panel and negative y raises it with the list opened last: (2, 8)
    // lowers, (2, -8) raises, and (1, 3) is too short for either.
    if (direction.y > 5) {
        TogglePanelDown();
    } else if (direction.y < -5 && !panelIsUp) {
        switch (lastOpenedPanel) {
            case 1:
                DisplayRiderPanel();
                break;
            case 2:
                DisplaySegmentPanel();
                break;
            default:
                DisplayLocationPanel(false);
                break;
        }
    }
}

// --- Starting a ride ----------------------------------------------------------------------------

bool Cat5Manager::ScreenAppReady() {
    ScreenManager* screens = ScreenManager::instance;
    if (!screens || !screens->connectedScreenApp) return false;
    const auto& app = screens->connectedScreenApp;
    return app->latestStatus && !app->isTimedOut();
}

bool Cat5Manager::ScreenAppIdle() {
    PageManager* pm = PageManager::instance;
    CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr;
    // Riding mode on the phone counts as busy even if the Screen App's last status still reports
    // its menu.
    if (riding && riding->ridingModeEnabled) return false;
    ScreenManager* screens = ScreenManager::instance;
    if (!screens || !screens->connectedScreenApp || !screens->connectedScreenApp->latestStatus)
        return false;
    return screens->connectedScreenApp->latestStatus->payload.scene == "menu";
}

Cat5Manager::StartCheck Cat5Manager::CheckStartRide() {
    // Asked before idleness, because ScreenAppIdle is false without an app too and a missing app
    // would then be reported as busy.
    if (!ScreenAppReady()) return StartCheck::noScreenApp;
    if (!ScreenAppIdle()) return StartCheck::busy;
    return StartCheck::ok;
}

void Cat5Manager::ShowNoScreenAppPopup() {
    auto moreInfo = [] {
        // Looked up when the button is tapped, not when the popup is made, so the popup holds no
        // pointer to the page manager.
        PageManager* pm = PageManager::instance;
        if (!pm) return;
        auto& settings = pm->GetEngine().GetPlatform().settings;
        pm->OpenUrl(settings ? settings->GetString(kGettingStartedUrlKey, kDefaultGettingStartedUrl)
                             : kDefaultGettingStartedUrl);
    };
    ShowPopup("No Screen app", "Please make sure the screen app is running.",
              {PageManager::CustomPopupButton(
                   "Ok", [] {}, true),
               PageManager::CustomPopupButton("More info ...", moreInfo, true)});
}

void Cat5Manager::ShowBusyPopup() {
    ShowPopup("", "Please end your current ride before starting the next one.",
              {PageManager::CustomPopupButton(
                  "Ok", [] {}, true)});
}

void Cat5Manager::SendStartAndOpenRiding(const std::string& roadUUID, int section, bool reversed,
                                         const std::string& rideWith, bool spectate,
                                         const std::string& workoutId) {
    // Kept here as well, so a start from any page can be resumed even before the Screen App
    // reports the ride.
    if (PageManager* pm = PageManager::instance)
        if (Cat5Manager* roads = pm->cat5Manager.Get()) roads->resumeRoadUUID = roadUUID;
    if (MobileGateway* gateway = MobileGateway::instance)
        gateway->StartRide(roadUUID, section, reversed, rideWith, spectate, workoutId);
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    // Raised before the jump, so that the riding page finds it already set when it opens.
    if (CatXRiding* riding = pm->CatXRiding.Get()) riding->loadRequest = true;
    pm->JumpToPage("10", "0");
}

void Cat5Manager::StartRoad(const RoadPtr& roadToStart) {
    if (!roadToStart) return;
    if (!ScreenAppReady()) {
        // OnStartRideButtonClick put the overlay up; it is taken down on each path before a popup
        // or the riding page appears.
        WaitOverlay(false);
        SetStartInteractable(true);
        ShowNoScreenAppPopup();
        return;
    }
    WaitOverlay(false);
    TogglePanelDown();
    if (!ScreenAppIdle()) {
        ShowBusyPopup();
        return;
    }
    const StartRideInfo* chosen = selectedStartRideInfo.get();
    // Without a companion the start uses startSection, which for a segment includes the run-up: 25
    // in place of 40. With one, the rider's own section and direction are sent along with the
    // rider's uuid.
    if (!chosen || chosen->rideWith.empty())
        SendStartAndOpenRiding(roadToStart->uuid, startSection, startDirectionReversed, "", false,
                               "");
    else
        SendStartAndOpenRiding(roadToStart->uuid, chosen->section, chosen->reversed,
                               chosen->rideWith, false, "");
}

void Cat5Manager::OnStartRideButtonClick() {
    RoadPtr road = RoadAt(seletedIndex);
    if (!road) return;
    WaitOverlay(true);
    // Blocks a second tap while the fresh road list is on its way, which could otherwise send two
    // starts.
    SetStartInteractable(false);
    Ref<Cat5Manager> self(this);
    // Shared by the two ways to fail, a road that is gone and a list that did not load: it undoes
    // the overlay and the blocked button before showing the message.
    auto giveUp = [self](const std::string& msg) {
        WaitOverlay(false);
        if (Cat5Manager* me = self.Get()) me->SetStartInteractable(true);
        ShowPopup("", msg,
                  {PageManager::CustomPopupButton(
                      "Ok", [] { GoToRoadsTab(); }, true)});
    };
    DataRetriever::GetAllRoads(
        [self, road, giveUp](DataRetriever::Roads fresh) {
            Cat5Manager* me = self.Get();
            if (!me) return;
            for (const auto& r : fresh) {
                if (r && r->uuid == road->uuid) {
                    Log::Info("road to start ID is:" + std::to_string(r->id));
                    // Starts the record held since the tap, whose uuid has just been confirmed in
                    // the fresh list.
                    me->StartRoad(road);
                    return;
                }
            }
            Log::Info("road to start uuid not found, checking for same ID");
            // A second pass, so that a uuid match anywhere in the list wins over an id match
            // standing earlier. Here the fresh record is started, since the old one's uuid is no
            // longer listed.
            for (const auto& r : fresh) {
                if (r && r->id == road->id) {
                    Log::Info("starting same road with new ID");
                    me->StartRoad(r);
                    return;
                }
            }
            giveUp("This road server is no longer available.");
        },
        [giveUp] { giveUp("Could not get road data. Please retry."); });
}

void Cat5Manager::ResumeRide() {
    if (resumeRoadUUID.empty()) {
        Log::Info("Cat5Manager: no ride to resume");
        return;
    }
    if (MobileGateway* gateway = MobileGateway::instance) {
        const auto& device = GetEngine().GetPlatform().device;
        // The connect message goes out before the start that follows; a platform without a device
        // gives an empty id.
        gateway->SendConnect(device ? device->UniqueId() : std::string());
    }
    // No companion is passed, so a resumed ride continues from the stored section alone. The
    // callee stores the uuid back into resumeRoadUUID, the very string passed in, which is a
    // harmless self-assignment.
    SendStartAndOpenRiding(resumeRoadUUID, resumeSection, resumeDirection, "", false,
                           resumeWorkoutId);
}

}  // namespace nolvi
