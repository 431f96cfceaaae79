#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

#include "link/MobileTCP.h"
#include "platform/Log.h"
#include "ride/RideManager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

using namespace riding_parts;

namespace {

constexpr const char* kStopSequence = "StopSequence";
constexpr const char* kRetryEndRide = "RetryEndRide";
// The end of a ride: the links are checked this often, the first retry waits this long, the
// later ones this long, and this many retries are made before giving up.
constexpr double kLinkCheck = 0.25;
constexpr double kFirstEndRetry = 10;
constexpr double kEndRetry = 3;
constexpr int kEndRetries = 5;

}  // namespace

void CatXRiding::PopulateSummaryScreen(std::shared_ptr<APIDef::SummaryRideInfo> summaryRideInfo) {
    summary = std::move(summaryRideInfo);
}

void CatXRiding::LeaveRide(bool checkRidingMode) {
    if (PageManager* pm = PageManager::instance) pm->Wait(true);
    StopCoroutine(kStopSequence);
    StartCoroutine(StopSequence(checkRidingMode), kStopSequence);
}

Routine CatXRiding::StopSequence(bool checkRidingMode) {
    // The end goes to the road server, and the gateway must be there for what follows.
    const auto linksUp = [] {
        MobileGateway* gateway = Gateway();
        SensorManager* sensors = SensorManager::instance;
        return gateway && gateway->IsConnected() && sensors && sensors->TCP &&
               sensors->TCP->IsConnected();
    };
    while (!linksUp()) {
        // A ride left meanwhile (its road not found, a logout) has nothing left to end.
        if (!ridingModeEnabled) {
            Log::Info("CatXRiding: the ride was left before its end could be sent");
            if (PageManager* pm = PageManager::instance) pm->Wait(false);
            co_return;
        }
        co_await Wait(kLinkCheck);
    }
    retryEndRide = 0;
    if (checkRidingMode && !ridingModeEnabled) {
        if (PageManager* pm = PageManager::instance) pm->Wait(false);
        co_return;
    }
    SensorManager::instance->TCP->StopClient(false, false);
    leaveRideRequested = true;
    Invoke(kRetryEndRide, kFirstEndRetry, [this] { RetryEndRide(); });
}

void CatXRiding::RetryEndRide() {
    if (!leaveRideRequested) return;  // answered: the ride was left for the summary
    if (retryEndRide < kEndRetries) {
        Log::Info("retrying end ride");
        if (SensorManager* sensors = SensorManager::instance; sensors && sensors->TCP)
            sensors->TCP->StopClient(false, false);
        Invoke(kRetryEndRide, kEndRetry, [this] { RetryEndRide(); });
    } else {
        LeaveRideTimeOut();
    }
    ++retryEndRide;
}

// The summary page itself comes later; leaving the ride is what the stop answer needs now.
void CatXRiding::LeaveRideTimeOut() {
    if (!leaveRideRequested) return;
    riderList.clear();
    leaveRideRequested = false;
    if (PageManager* pm = PageManager::instance) pm->Wait(false);
    DisableRidingMode();
}

void CatXRiding::StopApps() {
    if (ScreenManager* screens = ScreenManager::instance; screens && screens->connectedScreenApp)
        screens->connectedScreenApp->latestStatus.reset();
    LoginManager* login = LoginManager::instance;
    if (!login || !login->loggedInUserInfo) {
        if (PageManager* pm = PageManager::instance) pm->Wait(false);
        return;
    }
    if (SensorManager* sensors = SensorManager::instance; sensors && sensors->TCP)
        sensors->TCP->EndRideTCP();
    DisableRidingMode();
}

void CatXRiding::ShowRoadLost(bool lost) {
    if (!ridingModeEnabled) return;
    const SensorManager* sensors = SensorManager::instance;
    const auto road = sensors ? sensors->connectedRoadInfo : nullptr;
    SetText(statusLabel, lost ? std::string(kRoadLostText) : road ? Upper(road->label) : "");
}

void CatXRiding::RoadGone() {
    if (SensorManager* sensors = SensorManager::instance) sensors->Reset();
    if (!ridingModeEnabled) return;
    Show(ridingArea, false);
    Show(rideExtras, false);
    PageManager* pm = PageManager::instance;
    if (!pm) {
        StopApps();
        return;
    }
    ShowRoadNotFound(*pm);
}

void CatXRiding::ShowRoadNotFound(PageManager& pm) {
    pm.ShowCustomPopup("", "Unable to join ride, please try again.\n(road info not found)",
                       {PageManager::CustomPopupButton(
                           "Ok",
                           [self = Ref<CatXRiding>(this)] {
                               if (CatXRiding* riding = self.Get()) riding->StopApps();
                           },
                           true)},
                       "", false, 200);
}

void CatXRiding::UpdateEndRide(
    const std::vector<CoreCommunicator::SegmentsTimesPacket::Payload>& times) {
    segmentResultsPayload = times;
}

void CatXRiding::ClickEndRideButton() {}

void CatXRiding::ClickCancelEndRideButton() {}

void CatXRiding::ClickConfirmEndRideButton() {}

void CatXRiding::EndWorkout() {
    Log::Info("CatXRiding: the workout's last interval is done, the ride ends");
}

void CatXRiding::SetUpdatedFTP(int ftp) {
    updatedFTP = ftp;
}

}  // namespace nolvi
