#include "ride/CatXRiding.h"

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "link/ScreenManager.h"
#include "platform/Log.h"
#include "platform/ui/Text.h"
#include "sensors/SensorManager.h"

namespace nolvi {

bool CatXRiding::IsCurrentlyRiding() const {
    auto area = ridingArea.lock();
    return area && !area->IsDestroyed() && area->ActiveSelf();
}

// Turning around needs a road to join, and nothing can join one yet.
bool CatXRiding::CanTurnAround() const {
    return false;
}

void CatXRiding::DisableRidingMode() {
    ridingModeEnabled = false;
    if (auto controls = rideControls.lock()) controls->SetActive(false);
    // The interval and rider lists, ERG, the "LOADING" status, the registry's road link and
    // the status poll join here with the riding page.
}

void CatXRiding::SetCameraFromScreenApp(int camera) {
    screenAppCamera = camera;
    Log::Info("CatXRiding: camera from the Screen App " + std::to_string(camera));
}

void CatXRiding::SetScanMsg(const std::string& msg, bool spinner) {
    auto label = scanLabel.lock();
    if (label) label->SetActive(false);
    if (msg.empty()) {
        if (auto wheel = scanSpinner.lock()) wheel->SetActive(false);
        return;
    }
    if (!label) return;
    if (auto* text = label->GetComponentInChildren<Text>(true)) text->text = msg;
    label->SetActive(spinner);
}

void CatXRiding::PopulateSummaryScreen(std::shared_ptr<APIDef::SummaryRideInfo> summaryRideInfo) {
    summary = std::move(summaryRideInfo);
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

void CatXRiding::UpdateEndRide(
    const std::vector<CoreCommunicator::SegmentsTimesPacket::Payload>& times) {
    segmentResultsPayload = times;
}

}  // namespace nolvi
