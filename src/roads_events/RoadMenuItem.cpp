/*
 * Shows a road's card and fills the location panel with its landmarks, riders or segments, then
 * puts their markers on the map. The three lists share one set of rows and one request counter, so
 * asking for any of them outdates the replies still on their way. A current reply turns its
 * records into rows through AddRow, then RowsBuilt starts the marker placement, which makes the
 * first row the chosen start. SetInfo has to come first: without a road, the list calls clear the
 * old rows and ask for nothing.
 */
#include "roads_events/RoadMenuItem.h"

#include <algorithm>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"
#include "ride/RideManager.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/LocationMenuItem.h"

namespace nolvi {

namespace {

constexpr double kRidersPollSeconds = 8;
constexpr std::size_t kRiderRows = 10;
constexpr const char* kPlaceMarkers = "PlaceMarkerOnceMapReady";
constexpr const char* kRidersPoll = "getRidersCoroutine";

Cat5Manager* Roads() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat5Manager.Get() : nullptr;
}

void LogFailure(const std::string& what, const std::string& error) {
    Log::Warning("RoadMenuItem: " + what + " not loaded: " + error);
}

}  // namespace

void RoadMenuItem::SetInfo(std::shared_ptr<APIDef::RoadInfo> info) {
    processed = 1;
    roadInfo = std::move(info);
    if (!roadInfo) return;
    if (WebImage* banner = webImage.Get()) banner->LoadImage(roadInfo->banner_url);
    if (Text* t = nameLabel.Get()) t->text = roadInfo->label;
    if (Text* t = countryLabel.Get(); t && roadInfo->country) t->text = roadInfo->country->name;
    // Without a country or a flag for it, the image node is switched off instead of keeping the
    // previous road's flag.
    if (Image* f = countryflag.Get()) {
        const auto sprite =
            roadInfo->country ? PageManager::GetFlagSprite(roadInfo->country->code1) : std::nullopt;
        f->sprite = sprite.value_or("");
        f->GetNode().SetActive(sprite.has_value());
    }

    // These segments are kept on the card, apart from the rows. The reply carries no request
    // number, so a later list request doesn't discard it, and a failure leaves segmentData as it
    // was.
    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<RoadMenuItem> self(this);
    api->Call<std::shared_ptr<APIDef::SegmentData>>(
        "segment/all?server_uuid=" + url::EncodeQueryValue(roadInfo->uuid), std::nullopt,
        [self](std::shared_ptr<APIDef::SegmentData> data) {
            if (RoadMenuItem* me = self.Get()) me->segmentData = std::move(data);
        },
        [](const std::string&, const std::string&) {});
}

void RoadMenuItem::OnClick() {
    if (RideManager* rides = RideManager::instance) rides->FocusOnRide(this);
}

// The rows hang under Cat5Manager's location panel, not under the card, so they have to be shown,
// hidden and, in OnDestroy, destroyed one by one.
void RoadMenuItem::ShowRows(bool shown) {
    for (const auto& row : locationMenuItemList)
        if (LocationMenuItem* item = row.Get()) item->GetNode().SetActive(shown);
}

void RoadMenuItem::Focus() {
    ShowRows(true);
}

void RoadMenuItem::SetOutOfFocus() {
    ShowRows(false);
}

void RoadMenuItem::DestroyRows() {
    for (const auto& row : locationMenuItemList)
        if (LocationMenuItem* item = row.Get()) GetEngine().Destroy(&item->GetNode());
    locationMenuItemList.clear();
}

void RoadMenuItem::OnDestroy() {
    DestroyRows();
}

void RoadMenuItem::StopGettingRiders() {
    StopCoroutine(getRidersCoroutine);
}

// The rows go with each request; only the latest request's reply builds new ones, so a reply
// finds none to replace.
std::uint64_t RoadMenuItem::StartList() {
    // The poll must stop first: left running, its next turn would destroy the new rows and outdate
    // the request made for them.
    StopGettingRiders();
    DestroyRows();
    return ++latestRequest_;
}

// One body serves the three record types, with the setter picked at compile time because each
// takes its own type. Without a template or a panel, no row is made.
template <class Record>
void RoadMenuItem::AddRow(std::shared_ptr<Record> record, int section, bool reversed,
                          StartLocationType type) {
    Cat5Manager* roads = Roads();
    auto templ = roads ? roads->locationMenuItemPrefab.lock() : nullptr;
    auto parent = roads ? roads->locationPanel.lock() : nullptr;
    if (!templ || !parent) return;
    NodePtr row = GetEngine().Instantiate(*templ, parent.get());
    row->SetActive(true);
    auto* item = row->GetComponent<LocationMenuItem>();
    if (!item) return;
    auto start = std::make_shared<StartRideInfo>();
    start->section = section;
    start->reversed = reversed;
    start->locationType = type;
    // Numbers follow the rows already built: after 3 normal landmarks the first reversed one gets
    // 4. Null records are skipped by the callers and leave no gap.
    const int number = static_cast<int>(locationMenuItemList.size()) + 1;
    // The older rows take the road as it is drawn, never flipped.
    if constexpr (std::is_same_v<Record, APIDef::Landmark>) {
        item->SetLandmarkInfo(number, std::move(record), std::move(start), false);
    } else if constexpr (std::is_same_v<Record, APIDef::UserActive>) {
        // Has to be read before the next line moves the record away.
        start->rideWith = record->uuid;
        item->SetUserInfo(number, std::move(record), std::move(start), false);
    } else {
        item->SetSegmentInfo(number, std::move(record), std::move(start), false);
    }
    locationMenuItemList.emplace_back(item);
}

void RoadMenuItem::RowsBuilt() {
    if (!GetNode().ActiveInHierarchy()) return;
    // A placement still waiting for an earlier list is dropped, so it can't choose a start after
    // this one.
    StopCoroutine(kPlaceMarkers);
    StartCoroutine(PlaceMarkerOnceMapReady(locationMenuItemList), kPlaceMarkers);
}

void RoadMenuItem::GetLandMarks() {
    const std::uint64_t request = StartList();
    APIManager* api = APIManager::instance;
    if (!api || !roadInfo) return;
    Ref<RoadMenuItem> self(this);
    api->Call<std::shared_ptr<APIDef::LandmarkData>>(
        "road/landmarks?road=" + url::EncodeQueryValue(roadInfo->name), std::nullopt,
        [self, request](std::shared_ptr<APIDef::LandmarkData> data) {
            RoadMenuItem* me = self.Get();
            if (!me || request != me->latestRequest_) return;
            // A null reply counts as an empty one and still reaches RowsBuilt, since the placement
            // also handles having no rows.
            if (!data) data = std::make_shared<APIDef::LandmarkData>();
            // The normal landmarks, then the reversed ones, numbered on.
            for (const auto* list : {&data->normal, &data->reversed}) {
                if (!*list) continue;
                for (const auto& landmark : **list)
                    if (landmark)
                        me->AddRow(landmark,
                                   Cat5Manager::ParseNumber(landmark->section, "landmark section"),
                                   landmark->direction == "1", StartLocationType::landmark);
            }
            me->RowsBuilt();
        },
        [](const std::string& error, const std::string&) { LogFailure("landmarks", error); });
}

void RoadMenuItem::GetRiders() {
    StopGettingRiders();
    getRidersCoroutine = StartCoroutine(RidersPoll(), kRidersPoll);
}

Routine RoadMenuItem::RidersPoll() {
    // Tested once per turn, so after the card is hidden the poll ends at its next wake-up; showing
    // the card again needs a new GetRiders call.
    while (GetNode().ActiveInHierarchy()) {
        RequestRiders();
        co_await Wait(kRidersPollSeconds);
    }
}

void RoadMenuItem::RequestRiders() {
    // StartList can't be used here: it stops the poll, and this call comes from inside it. Only
    // the clearing and the numbering are repeated.
    DestroyRows();
    const std::uint64_t request = ++latestRequest_;
    APIManager* api = APIManager::instance;
    if (!api || !roadInfo) return;
    Ref<RoadMenuItem> self(this);
    api->Call<std::shared_ptr<APIDef::UserActiveData>>(
        "user/active-core?server_uuid=" + url::EncodeQueryValue(roadInfo->uuid) +
            "&page=1&limit=1000",
        std::nullopt,
        [self, request](std::shared_ptr<APIDef::UserActiveData> data) {
            RoadMenuItem* me = self.Get();
            // If request 4 is answered after request 5 went out, 4 no longer matches and its
            // riders are dropped.
            if (!me || request != me->latestRequest_) return;
            // The count covers the whole reply, the rows only its first ten entries: 37 riders
            // give 10 rows and a count of 37. A null entry among those ten still uses up its
            // place.
            const std::size_t total = data ? data->list.size() : 0;
            for (std::size_t i = 0; i < std::min(total, kRiderRows); ++i)
                if (const auto& rider = data->list[i])
                    me->AddRow(rider, Cat5Manager::ParseNumber(rider->section, "rider section"),
                               rider->direction == "1", StartLocationType::user);
            me->RowsBuilt();
            if (Cat5Manager* roads = Roads()) roads->UpdateRidersCount(static_cast<int>(total));
        },
        [](const std::string& error, const std::string&) { LogFailure("riders", error); });
}

void RoadMenuItem::GetSegments() {
    const std::uint64_t request = StartList();
    APIManager* api = APIManager::instance;
    if (!api || !roadInfo) return;
    Ref<RoadMenuItem> self(this);
    api->Call<std::shared_ptr<APIDef::SegmentData>>(
        "segment/all?server_uuid=" + url::EncodeQueryValue(roadInfo->uuid), std::nullopt,
        [self, request](std::shared_ptr<APIDef::SegmentData> data) {
            RoadMenuItem* me = self.Get();
            if (!me || request != me->latestRequest_) return;
            if (data) {
                // A segment's row starts in its middle.
                const auto add = [me](const std::shared_ptr<APIDef::Segment>& segment,
                                      bool reversed) {
                    // A segment from 200 to 500 gives a start at 350.
                    me->AddRow(segment, (segment->start + segment->end) / 2, reversed,
                               StartLocationType::segment);
                };
                // Normal segments are taken as forward without reading their direction; those of
                // the reversed list count as reversed only when theirs is "1".
                if (data->normal)
                    for (const auto& segment : *data->normal)
                        if (segment) add(segment, false);
                if (data->reversed)
                    for (const auto& segment : *data->reversed)
                        if (segment) add(segment, segment->direction == "1");
            }
            me->RowsBuilt();
        },
        [](const std::string& error, const std::string&) { LogFailure("segments", error); });
}

// The list is taken by value because the card's own list may be cleared or refilled while this
// waits. Rows destroyed meanwhile show up as empty Refs, hence the search for the first one still
// alive.
Routine RoadMenuItem::PlaceMarkerOnceMapReady(std::vector<Ref<LocationMenuItem>> itemList) {
    co_await LocationMenuItem::PlaceMarkers(itemList);
    Cat5Manager* roads = Roads();
    if (!roads) co_return;
    LocationMenuItem* first = nullptr;
    for (const auto& row : itemList)
        if ((first = row.Get())) break;
    if (!first) {
        // With no row left, a start chosen earlier stays in force; only without one is the user
        // sent to the location panel.
        if (!roads->selectedStartRideInfo) {
            Log::Info(
                "Not able to retrieve the required details! Try to load the locations "
                "instead!");
            roads->OnSelectElevation(0);
            roads->DisplayLocationPanel(true);
        }
        co_return;
    }
    // Set before CheckSelectedStartInfo, which does nothing while no start is chosen.
    roads->selectedStartRideInfo = first->startRideInfo;
    roads->SetStartButton(first);
    CheckSelectedStartInfo(first);
}

void RoadMenuItem::CheckSelectedStartInfo(LocationMenuItem* obj) {
    Cat5Manager* roads = Roads();
    if (!roads || !roads->selectedStartRideInfo) return;
    // Goes through the card's current rows, so an obj that isn't among them leaves them all
    // unselected.
    for (const auto& row : locationMenuItemList)
        if (LocationMenuItem* item = row.Get()) {
            if (item == obj)
                item->SetSelected();
            else
                item->SetUnselected();
        }
}

// Points a cloned card at its own labels and images. Its row list must be emptied, or destroying
// the clone would destroy the rows of the card it was copied from.
void RoadMenuItem::RemapReferences(const CloneMap& map) {
    RemapComponent(nameLabel, map);
    RemapComponent(countryLabel, map);
    RemapComponent(countryflag, map);
    RemapComponent(webImage, map);
    // The rows belong to the card they were made for.
    locationMenuItemList.clear();
}

}  // namespace nolvi
