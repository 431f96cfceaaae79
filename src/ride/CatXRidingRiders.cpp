/*
 * Keeps the riding page's rider rows current from a named coroutine. Once rider data exists, a
 * refresh merges it into riderList, copies those going the own rider's way into myDirectionRiders,
 * orders the copy and hands it to the scroll view. Order comes from rank on roads of type 1,
 * otherwise from place on the road, which needs the road's nodes. riderList carries user info and
 * last data between refreshes, while myDirectionRiders is rebuilt each time. Turning on workout
 * mode ends the coroutine, and setRiders must run again to bring the rows back.
 */
#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

#include <algorithm>

#include "backend/LoginManager.h"
#include "backend/WebNodes.h"
#include "link/MobileTCP.h"
#include "platform/Log.h"
#include "ride/RideManager.h"
#include "ride/UsersScroll.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

using namespace riding_parts;

namespace {

constexpr const char* kRidersRoutine = "setRiders";

// An empty list passes; a null manager or an unset optional does not.
bool HasRiders() {
    const RideManager* rides = RideManager::instance;
    return rides && rides->riderList.has_value();
}

bool HasOwnRider() {
    const RideManager* rides = RideManager::instance;
    return rides && rides->myLatestRiderData.has_value();
}

// Needs at least one node: with none the upper bound would be -1, below the lower one, which
// std::clamp does not allow. With 12 nodes, section 15 becomes 11 and -3 becomes 0.
int ClampSection(int section, std::size_t nodes) {
    return std::clamp(section, 0, static_cast<int>(nodes) - 1);
}

// Orders rows by key, highest first (lowest first when ascending); equal keys keep their order.
template <class Key>
void SortRows(std::vector<CatXRiding::Rider>& rows, std::vector<std::pair<Key, std::size_t>>& keyed,
              bool ascending) {
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& x, const auto& y) {
        return ascending ? x.first < y.first : x.first > y.first;
    });
    std::vector<CatXRiding::Rider> sorted;
    sorted.reserve(rows.size());
    // Rows are moved out by index, so keyed must name each row exactly once: a repeated index
    // would yield a moved-from row, a missing one would drop its row.
    for (const auto& k : keyed) sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

}  // namespace

// Stopping first leaves a single cycle under this name, so two never refill the same lists.
void CatXRiding::setRiders() {
    StopCoroutine(kRidersRoutine);
    StartCoroutine(RidersCycle(), kRidersRoutine);
}

// Ends the refreshing only; rows already shown stay until clearRidersList or a new cycle clears
// them.
void CatXRiding::StopRiders() {
    StopCoroutine(kRidersRoutine);
}

// riderList is left alone, so a cycle that is still running fills the rows again at its next
// refresh.
void CatXRiding::clearRidersList() {
    myDirectionRiders.clear();
    if (auto* scroll = usersScroll.Get()) scroll->Clear();
}

Routine CatXRiding::RidersCycle() {
    while (!HasRiders()) co_await Wait(kRidersWaitStep);
    while (!HasOwnRider()) co_await Wait(kRidersWaitStep);

    if (auto* scroll = usersScroll.Get()) scroll->Clear();
    riderList.clear();
    riderIndex_.clear();
    // A new ride: its elimination state and its section warnings start over.
    inactiveMode = false;
    outsideSectionLogged_ = false;
    Cat5Manager* roads = Roads();
    if (currentRoadInfo) {
        SetText(statusLabel, Upper(currentRoadInfo->label));
        Show(sensorHint, false);
        Show(blockerLabel, false);
        if (roads) {
            const std::string url = roads->getNodesUrl(*currentRoadInfo);
            // Nodes are fetched only when the dictionary lacks this URL. The cycle does not wait
            // for them: fillRideList returns early until they are there.
            WebNodes* loader = roads->webNodes.Get();
            if (loader && !roads->nodesDic->Contains(url))
                loader->LoadNodes(url, currentRoadInfo->nodes_version);
        }
    }
    Show(ridersPanel, !(roads && roads->IsWorkoutEnabled()));

    for (;;) {
        if (Cat5Manager* r = Roads(); r && r->IsWorkoutEnabled()) {
            // The interval list takes the card.
            Show(ridersPanel, false);
            ActivateWorkout();
            co_return;
        }
        while (!HasRiders() || !HasOwnRider()) co_await Wait(kRidersWaitStep);

        if (currentRoadInfo && currentRoadInfo->isELI) {
            // The wait just above saw the manager and the own data, and nothing suspends in
            // between, so both can be dereferenced here.
            const bool inactive = RideManager::instance->myLatestRiderData->Inactive;
            if (inactive && !inactiveMode) {
                inactiveMode = true;
                Show(eliminationButton, true);
            } else if (!inactive && inactiveMode) {
                inactiveMode = false;
                Show(eliminationButton, false);
            }
        }

        // Must come before either fill, since it rebuilds the list that they order.
        checkCurrentRiders();
        if (currentRoadInfo && currentRoadInfo->type == 1)
            fillRaceList();
        else
            fillRideList();
        co_await Wait(kRidersRefresh);
    }
}

// The pointer leads into riderList, so it holds only until that vector grows or loses an entry.
CatXRiding::Rider* CatXRiding::FindRider(const std::string& id) {
    // Riders leave the list elsewhere (a disconnect, the end of the ride): then the index no
    // longer matches it and is made again.
    const auto reindex = [this] {
        riderIndex_.clear();
        for (std::size_t i = 0; i < riderList.size(); ++i)
            riderIndex_.try_emplace(riderList[i].id, i);
    };
    if (riderIndex_.size() != riderList.size()) reindex();
    auto it = riderIndex_.find(id);
    // Equal sizes do not prove a match: one rider may have left and another joined. The slot is
    // therefore checked against the id before it is used.
    if (it != riderIndex_.end() &&
        (it->second >= riderList.size() || riderList[it->second].id != id)) {
        reindex();
        it = riderIndex_.find(id);
    }
    return it == riderIndex_.end() ? nullptr : &riderList[it->second];
}

// A rider missing from the latest data keeps its entry here, with its old data and lastUpdate.
void CatXRiding::checkCurrentRiders() {
    myDirectionRiders.clear();
    RideManager* rides = RideManager::instance;
    if (!rides || !rides->riderList) return;
    const std::int64_t now = GetEngine().GetClock().UtcMillis();
    std::vector<std::string> unnamed;
    for (const CoreCommunicator::RiderData& data : *rides->riderList) {
        if (Rider* known = FindRider(data.id)) {
            known->riderData = data;
            known->lastUpdate = now;
            if (!known->userInfo) unnamed.push_back(data.id);
            continue;
        }
        riderList.push_back({data.id, nullptr, data, now});
        // Indexing the new entry at once keeps both sizes equal, so the next FindRider need not
        // rebuild the index.
        riderIndex_.try_emplace(data.id, riderList.size() - 1);
        unnamed.push_back(data.id);
    }
    // Asked again on every refresh until the names arrive.
    if (!unnamed.empty()) RequestUserInfo(unnamed);
    // Without the own rider's data there is no direction to compare with, and myDirectionRiders
    // stays empty.
    if (!rides->myLatestRiderData) return;
    const bool reversed = rides->myLatestRiderData->r;
    for (const Rider& rider : riderList)
        if (rider.riderData.r == reversed) myDirectionRiders.push_back(rider);
}

// Distance along the road: a section starting at 1200 with l at 35 gives 1235. With no nodes, l
// alone is returned.
double CatXRiding::getRoadPosition(const std::vector<RoadNode>& nodes, int section, double l) {
    if (nodes.empty()) return l;
    return nodes[static_cast<std::size_t>(ClampSection(section, nodes.size()))].startDistance + l;
}

void CatXRiding::fillRideList() {
    Cat5Manager* roads = Roads();
    RideManager* rides = RideManager::instance;
    if (!roads || !currentRoadInfo || !rides || !rides->myLatestRiderData) return;
    // Without the road's nodes the rows keep their last order.
    const RoadNodeList nodes = roads->nodesDic->Get(roads->getNodesUrl(*currentRoadInfo));
    if (!nodes || nodes->empty()) return;
    const std::size_t n = nodes->size();
    const auto section = [&](const CoreCommunicator::RiderData& data) {
        // One warning per ride is enough, as this runs for every rider on every refresh; the clamp
        // below applies either way.
        if ((data.s < 0 || static_cast<std::size_t>(data.s) >= n) && !outsideSectionLogged_) {
            outsideSectionLogged_ = true;
            Log::Warning("CatXRiding: rider " + data.id + " is in section " +
                         std::to_string(data.s) + ", outside the road's " + std::to_string(n) +
                         " nodes; taken as the nearest end");
        }
        return ClampSection(data.s, n);
    };

    if (currentRoadInfo->shape == 1) {
        // A loop: whoever is nearer forwards is ahead, whoever is nearer backwards is behind.
        const CoreCommunicator::RiderData& own = *rides->myLatestRiderData;
        const long long total = static_cast<long long>(n);
        const long long a = section(own);
        std::vector<std::pair<long long, std::size_t>> ahead, behind;
        for (std::size_t i = 0; i < myDirectionRiders.size(); ++i) {
            const CoreCommunicator::RiderData& data = myDirectionRiders[i].riderData;
            const long long b = section(data);
            if (b > a) {
                // With 100 nodes, own section 5 and another at 90, going back takes 15 sections
                // and forwards 85, so the rider is behind with key -10. An exact half, such as 0
                // and 50, counts as ahead.
                if (total + a - b < b - a)
                    behind.emplace_back(b - total, i);
                else
                    ahead.emplace_back(b, i);
            } else if (b < a) {
                // The mirror case: own section 90 and another at 5 is 15 forwards, so the key is
                // 105, which sorts above a rider at 95.
                if (total + b - a < a - b)
                    ahead.emplace_back(total + b, i);
                else
                    behind.emplace_back(b, i);
            } else if (data.l > own.l) {
                // Other keys in ahead are at least 1, so 0 puts a rider of the same section last
                // there, right before the own row.
                ahead.emplace_back(0, i);
            } else {
                // The own rider lands here too, its l being equal to itself, and its section is
                // the highest key in behind.
                behind.emplace_back(b, i);
            }
        }
        const auto byKey = [](const auto& x, const auto& y) { return x.first > y.first; };
        std::stable_sort(ahead.begin(), ahead.end(), byKey);
        std::stable_sort(behind.begin(), behind.end(), byKey);
        // The groups are sorted apart and then joined, because their keys do not compare: 0 in
        // ahead must still precede 5 in behind.
        ahead.insert(ahead.end(), behind.begin(), behind.end());
        std::vector<Rider> rows;
        rows.reserve(ahead.size());
        for (const auto& k : ahead) rows.push_back(std::move(myDirectionRiders[k.second]));
        myDirectionRiders = std::move(rows);
    } else {
        std::vector<std::pair<double, std::size_t>> keyed;
        keyed.reserve(myDirectionRiders.size());
        for (std::size_t i = 0; i < myDirectionRiders.size(); ++i) {
            const CoreCommunicator::RiderData& data = myDirectionRiders[i].riderData;
            // Keys are distances from the road's start, so the rider farthest along comes first.
            keyed.emplace_back(getRoadPosition(*nodes, section(data), data.l), i);
        }
        SortRows(myDirectionRiders, keyed, false);
    }
    displayRidersList();
}

// Lowest rank first, with ties in list order. Road nodes are not needed, so this works before they
// load.
void CatXRiding::fillRaceList() {
    std::vector<std::pair<std::int32_t, std::size_t>> keyed;
    keyed.reserve(myDirectionRiders.size());
    for (std::size_t i = 0; i < myDirectionRiders.size(); ++i)
        keyed.emplace_back(myDirectionRiders[i].riderData.rank, i);
    SortRows(myDirectionRiders, keyed, true);
    displayRidersList();
}

void CatXRiding::displayRidersList() {
    // Riders without user info are dropped from the copy only. They stay in riderList and appear
    // on a refresh after their info is set.
    std::erase_if(myDirectionRiders, [](const Rider& r) { return !r.userInfo; });
    if (auto* scroll = usersScroll.Get()) scroll->Setup(myDirectionRiders);
}

void CatXRiding::RequestUserInfo(const std::vector<std::string>& ids) {
    SensorManager* sensors = SensorManager::instance;
    const LoginManager* login = LoginManager::instance;
    // Giving up quietly loses nothing: the ids still lack user info, so the next refresh asks
    // again.
    if (!sensors || !sensors->TCP || !login || !login->loggedInUserInfo) return;
    const auto& user = *login->loggedInUserInfo;
    sensors->TCP->RequestUsersInfo(user.token, user.uuid, ids);
}

}  // namespace nolvi
