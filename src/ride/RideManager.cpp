#include "ride/RideManager.h"

#include <algorithm>
#include <charconv>

#include "app/PageManager.h"
#include "link/ScreenManager.h"
#include "platform/Log.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

namespace {

// The id as the short id it names: decimal digits only, within 16 bits.
std::optional<std::uint16_t> ShortIdOf(const std::string& id) {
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
    ReleaseInstance();
}

// The own rider goes too: the next ride, or the next user, must not start with it.
void RideManager::Reset() {
    riderList.reset();
    myLatestRiderData.reset();
    index_.clear();
    duplicates_ = false;
}

void RideManager::RebuildIndex() {
    index_.clear();
    duplicates_ = false;
    if (!riderList) return;
    index_.reserve(riderList->size());
    for (std::size_t i = 0; i < riderList->size(); ++i)
        if (!index_.try_emplace((*riderList)[i].id, i).second) duplicates_ = true;
}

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
    const auto end = std::to_chars(text, text + sizeof text, shortId).ptr;
    const auto found = index_.find(std::string(text, end));
    return found == index_.end() ? nullptr : &(*riderList)[found->second];
}

void RideManager::SetRiderList(std::vector<CoreCommunicator::RiderData>& riders) {
    ScreenManager* screens = ScreenManager::instance;
    const auto* app = screens ? screens->connectedScreenApp.get() : nullptr;
    const auto status = app ? app->latestStatus : nullptr;
    if (!status) {
        // Datagrams come many times a second: say it once per stretch, not for each.
        if (!droppedLogged_)
            Log::Warning("rider data dropped: no connected Screen App with a status report");
        droppedLogged_ = true;
        return;
    }
    droppedLogged_ = false;

    if (!riderList || riderList->empty()) {
        riderList = riders;
        RebuildIndex();
    } else {
        auto& list = *riderList;
        for (const auto& rider : riders) {
            const auto [it, added] = index_.try_emplace(rider.id, list.size());
            if (added)
                list.push_back(rider);
            else
                list[it->second] = rider;
        }
    }

    const auto* own = FindOwn(status->payload.short_id);
    if (!own) return;
    myLatestRiderData = *own;
    PageManager* pages = PageManager::instance;
    if (Cat5Manager* roads = pages ? pages->cat5Manager.Get() : nullptr) {
        roads->resumeSection = own->s;
        roads->resumeDirection = own->r;
    }
}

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

}  // namespace nolvi
