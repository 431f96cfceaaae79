/*
 * Keeps the riders of a ride merged from incoming datagrams, and runs a simple road list from
 * request to joining. SetRiderList merges by id through index_, then FindOwn picks out the user's
 * rider by the short id in the connected app's status, and its position is passed on as the place
 * to resume. index_ and duplicates_ describe riderList, so code that changes the list must bring
 * them along. On the road side GetRoads builds the cards, FocusOnRide remembers a road, and
 * JoinRide and LeaveRide act on it.
 */
#include "ride/RideManager.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "backend/records/RoadRecords.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/RoadMenuItem.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

// The id as the short id it names: decimal digits only, within 16 bits.
std::optional<std::uint16_t> ShortIdOf(const std::string& id) {
    // The whole text must be a number in range: "65535" passes, "65536" overflows, "12a" stops
    // before the end and "-1" is refused because the type is unsigned. Leading zeros are accepted,
    // so "007" gives 7.
    std::uint16_t value = 0;
    const char* end = id.data() + id.size();
    const auto [ptr, ec] = std::from_chars(id.data(), end, value);
    if (id.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

void RideManager::Awake() {
    if (!ClaimInstance("Don't try to create multiple instances of RideManager!")) return;
    Reset();
}

void RideManager::OnDestroy() {
    // A request still in flight is cancelled first, as its answer would have no list to fill.
    if (roadsCall_) roadsCall_->Cancel();
    ReleaseInstance();
}

// The own rider goes too: the next ride, or the next user, must not start with it.
void RideManager::Reset() {
    ForgetRiders();
    focusedRoadInfo.reset();
    ClearRoadCards();
    if (Button* b = rideButton.Get()) b->GetNode().SetActive(false);
    if (Button* b = endRideButton.Get()) b->GetNode().SetActive(false);
}

void RideManager::ForgetRiders() {
    riderList.reset();
    myLatestRiderData.reset();
    index_.clear();
    duplicates_ = false;
}

void RideManager::ClearRoadCards() {
    // Cards that are already gone are skipped; the list is emptied either way.
    for (const auto& card : roadMenuItemList)
        if (RoadMenuItem* item = card.Get()) GetEngine().Destroy(&item->GetNode());
    roadMenuItemList.clear();
}

// try_emplace keeps the first position of an id: for the ids 5, 9, 5 the index holds 5 at 0 and 9
// at 1, and duplicates_ becomes true.
void RideManager::RebuildIndex() {
    index_.clear();
    duplicates_ = false;
    if (!riderList) return;
    index_.reserve(riderList->size());
    for (std::size_t i = 0; i < riderList->size(); ++i)
        if (!index_.try_emplace((*riderList)[i].id, i).second) duplicates_ = true;
}

// The result points into riderList and is good only until the list next changes, so callers copy
// what they want to keep.
const CoreCommunicator::RiderData* RideManager::FindOwn(std::uint16_t shortId) const {
    if (!riderList) return nullptr;
    if (duplicates_) {
        // Each match overrides the one before: the last entry of the id wins.
        for (auto it = riderList->rbegin(); it != riderList->rend(); ++it)
            if (ShortIdOf(it->id) == shortId) return &*it;
        return nullptr;
    }
    // The decoder writes ids as plain decimal text, so the short id's text is the key.
    char text[8];
    // A 16-bit number has at most five digits, so the eight characters are enough and the error
    // code needs no check.
    const auto end = std::to_chars(text, text + sizeof text, shortId).ptr;
    const auto found = index_.find(std::string(text, end));
    return found == index_.end() ? nullptr : &(*riderList)[found->second];
}

void RideManager::SetRiderList(std::vector<CoreCommunicator::RiderData>& riders) {
    ScreenManager* screens = ScreenManager::instance;
    const auto* app = screens ? screens->connectedScreenApp.get() : nullptr;
    // The status carries the short id that tells which rider is the user's, so without one the
    // datagram is not merged at all.
    const auto status = app ? app->latestStatus : nullptr;
    if (!status) {
        // Datagrams come many times a second: say it once per stretch, not for each.
        if (!droppedLogged_)
            Log::Warning("rider data dropped: no connected Screen App with a status report");
        droppedLogged_ = true;
        return;
    }
    droppedLogged_ = false;

    // An empty list, as after the last rider disconnected, is treated like none: the datagram is
    // taken whole and indexed afresh.
    if (!riderList || riderList->empty()) {
        riderList = riders;
        RebuildIndex();
    } else {
        auto& list = *riderList;
        for (const auto& rider : riders) {
            // The size before the push is the position a new rider will get. With three riders
            // listed, an unknown id is indexed at 3 and then pushed there, while an id known at 1
            // keeps its index and has entry 1 overwritten. An id repeated within the datagram
            // meets its own new index entry, so merging adds no duplicates.
            const auto [it, added] = index_.try_emplace(rider.id, list.size());
            if (added)
                list.push_back(rider);
            else
                list[it->second] = rider;
        }
    }

    const auto* own = FindOwn(status->payload.short_id);
    // When the list lacks the user's rider, the last record and the resume position stay as they
    // were.
    if (!own) return;
    myLatestRiderData = *own;
    PageManager* pages = PageManager::instance;
    if (Cat5Manager* roads = pages ? pages->cat5Manager.Get() : nullptr) {
        roads->resumeSection = own->s;
        roads->resumeDirection = own->r;
    }
}

// The two lists are searched independently, so the riding page drops the rider even if riderList
// never held it. The user's own last record is not touched here.
void RideManager::DisconnectPlayer(const std::string& id) {
    if (riderList) {
        if (const auto found = index_.find(id); found != index_.end()) {
            riderList->erase(riderList->begin() + static_cast<std::ptrdiff_t>(found->second));
            // Later entries moved up; a disconnect is rare enough to reindex whole.
            RebuildIndex();
        }
    }
    PageManager* pages = PageManager::instance;
    if (CatXRiding* riding = pages ? pages->CatXRiding.Get() : nullptr) {
        auto& riders = riding->riderList;
        const auto it = std::find_if(riders.begin(), riders.end(),
                                     [&](const CatXRiding::Rider& r) { return r.id == id; });
        if (it != riders.end()) riders.erase(it);
    }
}

// --- The older road list -------------------------------------------------------------------------

void RideManager::GetRoads() {
    const LoginManager* login = LoginManager::instance;
    if (!login || !login->isLoggedIn) {
        Log::Info("cannot request roads while not logged in");
        return;
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    // Only the newest request may fill the cards; an older answer would otherwise replace or
    // repeat them.
    if (roadsCall_) roadsCall_->Cancel();
    Ref<RideManager> self(this);
    using Roads = std::vector<std::shared_ptr<APIDef::RoadInfo>>;
    roadsCall_ = api->Call<Roads>(
        "roads/started", std::nullopt,
        [self](Roads roads) {
            // The answer may come after this object is gone, hence the Ref instead of a plain
            // pointer.
            RideManager* me = self.Get();
            if (!me) return;
            me->roadsCall_.reset();
            me->UpdateStatus("got road list from api");
            // Old cards go only once new roads have arrived, so a failed request leaves the
            // previous list standing.
            me->ClearRoadCards();
            auto templ = me->roadMenuItemTemplate.lock();
            auto parent = me->roadListParent.lock();
            if (!templ || !parent) return;
            for (auto& road : roads) {
                if (!road) continue;
                NodePtr card = me->GetEngine().Instantiate(*templ, parent.get());
                card->SetActive(true);
                auto* item = card->GetComponent<RoadMenuItem>();
                if (!item) continue;
                item->SetInfo(std::move(road));
                if (Button* b = card->GetComponent<Button>()) {
                    Ref<RoadMenuItem> ref(item);
                    // The press handler refers to the card's item alone and does nothing once that
                    // item is gone.
                    b->onClick.Add([ref] {
                        if (RoadMenuItem* it = ref.Get()) it->OnClick();
                    });
                }
                me->roadMenuItemList.emplace_back(item);
            }
        },
        [self](const std::string& error, const std::string&) {
            Log::Warning("failed to get road info " + error);
            if (RideManager* me = self.Get()) {
                me->roadsCall_.reset();
                me->UpdateStatus("failed to get road list from api");
            }
        });
}

// The road record is shared, not the card, so the focus survives the cards being rebuilt by
// GetRoads.
void RideManager::FocusOnRide(RoadMenuItem* row) {
    if (!row) return;
    focusedRoadInfo = row->roadInfo;
    if (Button* b = rideButton.Get()) b->GetNode().SetActive(true);
}

void RideManager::JoinRide() {
    if (!focusedRoadInfo) return;
    if (MobileGateway* gateway = MobileGateway::instance) {
        // This test must come before currentRideRoadInfo is overwritten below, or each join would
        // look like a second one and the start would never be sent.
        if (currentRideRoadInfo)
            gateway->EndRide(focusedRoadInfo->uuid, 0, true, "");
        else
            gateway->StartRide(focusedRoadInfo->uuid, 0, true, "", false, "");
    }
    currentRideRoadInfo = focusedRoadInfo;
    if (SensorManager* sensors = SensorManager::instance) {
        try {
            // Only a road that cannot be read is handled here; other exceptions pass to the caller
            // and leave the end button as it was.
            sensors->ConnectToRoad(currentRideRoadInfo);
        } catch (const std::invalid_argument& e) {
            // A road whose ports do not read cannot be joined; the panel says so.
            Log::Error("RideManager: cannot join road " + currentRideRoadInfo->uuid + ": " +
                       e.what());
            sensors->Reset();
            UpdateStatus("cannot join road " + currentRideRoadInfo->label);
        }
    }
    if (Button* b = endRideButton.Get()) b->GetNode().SetActive(true);
}

// Runs the same whether or not a road was joined. The focused road is kept while the joined one is
// cleared, so JoinRide can follow directly and will start that road again.
void RideManager::LeaveRide() {
    PageManager* pages = PageManager::instance;
    if (Cat5Manager* roads = pages ? pages->cat5Manager.Get() : nullptr) roads->resumeRoadUUID = "";
    if (MobileGateway* gateway = MobileGateway::instance) gateway->EndRide("", 0, true, "");
    currentRideRoadInfo.reset();
    if (Button* b = endRideButton.Get()) b->GetNode().SetActive(false);
}

// Without a label the text is simply dropped, so callers need not check for the panel.
void RideManager::UpdateStatus(const std::string& text) {
    if (Text* t = statusLabel.Get()) t->text = text;
}

}  // namespace nolvi
