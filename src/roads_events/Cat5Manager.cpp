#include "roads_events/Cat5Manager.h"

#include "backend/LoginManager.h"
#include "backend/records/RoadRecords.h"
#include "platform/Log.h"

namespace nolvi {

void Cat5Manager::GetRoads(bool andDisplay) {
    const LoginManager* login = LoginManager::instance;
    if (!login || !login->isLoggedIn) {
        Log::Info("cannot request roads while not logged in");
        return;
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    if (roadsCall_) roadsCall_->Cancel();
    Ref<Cat5Manager> self(this);
    using Roads = std::vector<std::shared_ptr<APIDef::RoadInfo>>;
    roadsCall_ = api->Call<Roads>(
        "roads/started", std::nullopt,
        [self, andDisplay](Roads roads) {
            Cat5Manager* me = self.Get();
            if (!me) return;
            me->roadsCall_.reset();
            me->startedRoads = std::move(roads);
            // Showing the first road needs the roads page, which is not built yet.
            (void)andDisplay;
        },
        [self](const std::string& error, const std::string&) {
            if (Cat5Manager* me = self.Get()) me->roadsCall_.reset();
            Log::Warning("Cat5Manager: started roads not loaded: " + error);
        });
}

void Cat5Manager::ResumeRide() {}

}  // namespace nolvi
