/*
 * Takes a ride from the end button to its summary. A confirmed end or a finished workout goes
 * through LeaveRide into StopSequence, which waits for the links, sends the stop to the road
 * server and arms RetryEndRide; without an answer LeaveRideTimeOut opens the summary. The flags
 * leaveRideRequested and onsummaryScreen tell a late timer or a second tap whether there is still
 * something to end. The summary's views, end markers and segment rows fill in as their data
 * arrives, and CloseEndRide leaves it by a different way for a past ride.
 */
#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "app/PageManagerUnits.h"
#include "backend/Cat3Manager.h"
#include "backend/WebImage.h"
#include "backend/WebNodes.h"
#include "backend/records/RoadRecords.h"
#include "link/MobileTCP.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"
#include "ride/EndRideSegmentElement.h"
#include "ride/RideManager.h"
#include "ride/WorkoutManager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"
#include "roads_events/MapRenderer.h"
#include "sensors/SensorManager.h"

namespace nolvi {

using namespace riding_parts;

namespace {

constexpr const char* kStopSequence = "StopSequence";
constexpr const char* kRetryEndRide = "RetryEndRide";
constexpr const char* kEndWorkout = "EndWorkout";
constexpr const char* kEndMarkers = "SetEndMarkerOnceMapReady";
constexpr const char* kStravaUpload = "strava_autouploadactivities";
constexpr const char* kTpUpload = "tp_autouploadactivities";
constexpr const char* kUploadLinked = "Uploaded when the ride ends";
constexpr const char* kUploadNotLinked = "Link the account in your profile first";
// The end of a ride: the links are checked this often, and waited for this long at most; the
// first retry waits this long, the later ones this long, and this many retries are made before
// giving up.
constexpr double kLinkCheck = 0.25;
constexpr int kLinkChecks = 100;  // 25 s
constexpr double kFirstEndRetry = 10;
constexpr double kEndRetry = 3;
// The retries go out 10, 13, 16, 19 and 22 s after the first stop, and RetryEndRide gives up at 25
// s.
constexpr int kEndRetries = 5;
// A finished workout ends the ride this long after its last interval.
constexpr double kEndWorkoutDelay = 2;
constexpr double kMilesPerKm = 0.6213709712028503;

Cat3Manager* Account() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat3Manager.Get() : nullptr;
}

void HideWait() {
    if (PageManager* pm = PageManager::instance) pm->Wait(false);
}

// Two digits each: "03:05:09".
std::string TwoDigitTime(long long hours, long long minutes, long long seconds) {
    // Two digits are a minimum, not a limit: 120 hours give "120:00:00".
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    return text;
}

std::string Number(float value, int decimals) {
    return PageManagerUnits::FormatFixed(value, decimals);
}

// A number as the web API reads it whatever the device's language: "72.5", never "72,5".
std::string Invariant(float value) {
    // to_chars takes no notice of the locale and writes the shortest text that reads back as the
    // same float.
    char text[32];
    const auto res = std::to_chars(text, text + sizeof text, value);
    return res.ec == std::errc() ? std::string(text, res.ptr) : "0";
}

// An unnumbered marker from the view's template, at a section of the road on that view.
template <class View>
MapMarker* PlaceEndMarker(View& view, int section, bool reversed) {
    MapMarker* templ = view.mapMarkerPrefab.Get();
    if (!templ) return nullptr;
    NodePtr node = view.GetEngine().Instantiate(templ->GetNode(), &view.GetNode());
    // The copy is switched on by hand, so the template itself may stay hidden.
    node->SetActive(true);
    auto* marker = node->GetComponent<MapMarker>();
    if (marker) marker->Set("", section, reversed, &view);
    return marker;
}

// Looks through the normal list first, then the reversed one, passing over missing lists and empty
// entries. The pointer belongs to data and is good only as long as data lives.
const APIDef::Segment* FindSegment(const APIDef::SegmentData& data, int id) {
    for (const auto* list : {&data.normal, &data.reversed}) {
        if (!*list) continue;
        for (const auto& segment : **list)
            if (segment && segment->id == id) return segment.get();
    }
    return nullptr;
}

}  // namespace

// --- The end bar ---------------------------------------------------------------------------

void CatXRiding::ClickEndRideButton() {
    // Swaps the end button for the bar with cancel and confirm; nothing is sent yet.
    // SetUploadButtons fills the upload toggles, whose state StopSequence reads later.
    Show(endRideButton, false);
    Show(bottomLine, false);
    Show(endBar, true);
    Show(cancelEndRideButton, true);
    Show(confirmEndRideButton, true);
    Show(endRideInfoBar, true);
    SetUploadButtons();
}

void CatXRiding::ClickCancelEndRideButton() {
    // Also called by handlers that have nothing to do with the end, so it sets fixed states
    // instead of flipping them and may run with the bar already closed.
    Show(endRideButton, true);
    Show(bottomLine, true);
    Show(cancelEndRideButton, false);
    Show(confirmEndRideButton, false);
    Show(endRideInfoBar, false);
    Show(endBar, false);
}

// A toggle can be on only when its account is connected and the stored choice is not 0. Without an
// account manager both count as not linked.
void CatXRiding::SetUploadButtons() {
    const Cat3Manager* account = Account();
    Settings* s = StoredSettings(*this);
    const auto set = [&](const Ref<Toggle>& ref, const Ref<Text>& label, bool connected,
                         const char* key) {
        SetText(label, connected ? kUploadLinked : kUploadNotLinked);
        Toggle* toggle = ref.Get();
        if (!toggle) return;
        toggle->interactable = connected;
        // From code: the stored choice must not be written back by the toggle's handler.
        toggle->SetIsOnWithoutNotify(connected && s && s->GetInt(key, 0) != 0);
    };
    set(stravaToggle, stravaUploadLabel, account && account->stravaConnected, kStravaUpload);
    set(tpToggle, tpUploadLabel, account && account->tpConnected, kTpUpload);
}

void CatXRiding::ToggleStrava() {
    if (Settings* s = StoredSettings(*this)) s->SetInt(kStravaUpload, UploadToggleOn(stravaToggle));
}

void CatXRiding::ToggleTP() {
    if (Settings* s = StoredSettings(*this)) s->SetInt(kTpUpload, UploadToggleOn(tpToggle));
}

// A missing toggle counts as off, so no upload is asked for.
bool CatXRiding::UploadToggleOn(const Ref<Toggle>& toggle) const {
    const Toggle* t = toggle.Get();
    return t && t->IsOn();
}

void CatXRiding::ClickConfirmEndRideButton() {
    RideManager* rides = RideManager::instance;
    if (!rides || !rides->myLatestRiderData) {
        Log::Info("CatXRiding: no rider of the user yet, the ride cannot be ended");
        return;
    }
    ClickCancelEndRideButton();  // the wait overlay takes over
    if (MobileGateway* gateway = Gateway()) gateway->StopWaitCO();
    LeaveRide(true);
}

// The end bar may never have been opened on this path. SetUploadButtons therefore puts the stored
// choices into the toggles first, because StopSequence reads the toggles, not the settings.
void CatXRiding::EndWorkout() {
    Log::Info("CatXRiding: the workout's last interval is done, the ride ends");
    SetUploadButtons();
    Invoke(kEndWorkout, kEndWorkoutDelay, [this] { ClickConfirmEndRideButton(); });
}

// --- The stop sequence ---------------------------------------------------------------------

void CatXRiding::LeaveRide(bool checkRidingMode) {
    // Two states cover the whole way: the running sequence while the links are awaited, and
    // leaveRideRequested from the sent stop until the ride is left. Either one makes a second
    // request return here.
    if (stopSequence_.Running() || leaveRideRequested) {
        Log::Info("CatXRiding: the ride's end is already on its way");
        return;
    }
    if (PageManager* pm = PageManager::instance) pm->Wait(true);
    // Whatever the road server answers, the summary shows nothing of an earlier ride.
    ClearSummaryTexts();
    stopSequence_ = StartCoroutine(StopSequence(checkRidingMode), kStopSequence);
}

// Waits for both links, then sends the stop with the upload choices and starts the retry timer.
// With checkRidingMode the end is dropped when riding mode is off by then; without it the stop is
// sent all the same once the links are up.
Routine CatXRiding::StopSequence(bool checkRidingMode) {
    // The end goes to the road server, and the gateway must be there for what follows.
    const auto linksUp = [] {
        MobileGateway* gateway = Gateway();
        SensorManager* sensors = SensorManager::instance;
        return gateway && gateway->IsConnected() && sensors && sensors->TCP &&
               sensors->TCP->IsConnected();
    };
    for (int checks = 0; !linksUp(); ++checks) {
        // A ride left meanwhile (its road not found, a logout) has nothing left to end.
        if (!ridingModeEnabled) {
            Log::Info("CatXRiding: the ride was left before its end could be sent");
            HideWait();
            co_return;
        }
        if (checks == kLinkChecks) {
            // The rider is not kept behind the overlay: the summary opens as after a time-out.
            Log::Warning("CatXRiding: the links did not come back in 25 s, the ride is left");
            HideWait();
            // LeaveRideTimeOut does nothing unless this is set, and on this path no stop was sent
            // that would have set it.
            leaveRideRequested = true;
            LeaveRideTimeOut();
            co_return;
        }
        co_await Wait(kLinkCheck);
    }
    // Both are reset before the timer is armed: an onsummaryScreen left true by an earlier summary
    // would make RetryEndRide return at once, and an old count would cut the retries short.
    retryEndRide = 0;
    onsummaryScreen = false;
    const bool strava = UploadToggleOn(stravaToggle), tp = UploadToggleOn(tpToggle);
    if (checkRidingMode && !ridingModeEnabled) {
        HideWait();
        co_return;
    }
    WorkoutManager::WorkoutPlayer::CurrentWorkoutFinished();
    // The manager and its link need no null test here: linksUp has just found both, and there is
    // no wait in between.
    SensorManager::instance->TCP->StopClient(strava, tp);
    leaveRideRequested = true;
    // A retry left from an earlier end would make a second chain of retries.
    CancelInvoke(kRetryEndRide);
    Invoke(kRetryEndRide, kFirstEndRetry, [this] { RetryEndRide(); });
}

// Sends the stop again and arms itself anew while the count is 0 to 4; the sixth call finds 5 and
// leaves the ride without an answer.
void CatXRiding::RetryEndRide() {
    // Answered: the ride was left for the summary.
    if (onsummaryScreen || !leaveRideRequested) return;
    if (retryEndRide < kEndRetries) {
        Log::Info("retrying end ride");
        if (SensorManager* sensors = SensorManager::instance; sensors && sensors->TCP)
            sensors->TCP->StopClient(UploadToggleOn(stravaToggle), UploadToggleOn(tpToggle));
        Invoke(kRetryEndRide, kEndRetry, [this] { RetryEndRide(); });
    } else {
        LeaveRideTimeOut();
    }
    ++retryEndRide;
}

// Leaves the ride on this side and opens the summary. leaveRideRequested lets it run once for each
// end, since it is cleared on the way.
void CatXRiding::LeaveRideTimeOut() {
    if (!leaveRideRequested) return;
    // The end point for the markers comes from the own rider's data, so it is taken before
    // ForgetRiders is called.
    endPoint_.reset();
    if (RideManager* rides = RideManager::instance; rides && rides->myLatestRiderData)
        endPoint_ = {rides->myLatestRiderData->s, rides->myLatestRiderData->r};
    clearRidersList();
    leaveRideRequested = false;
    HideWait();
    if (RideManager* rides = RideManager::instance) rides->ForgetRiders();
    DisableRidingMode();
    ClickCancelEndRideButton();

    if (PageManager* pm = PageManager::instance) pm->JumpToPage("10", "1");
    // The segment list may still be on its way, so segmentData can be null here.
    if (currentRoadInfo) {
        ShowSummaryRoad(*currentRoadInfo);
        ShowSummaryViews(*currentRoadInfo, segmentData);
    }
    // Marks this as the ride just ended, so CloseEndRide also leaves riding mode and forgets the
    // own rider.
    goToActivities = false;
    onsummaryScreen = true;
    ShowNewFTPPopup();
    Show(segmentResultsList, true);
    Show(raceResultsList, false);
    StartEndMarkers();
    HideWait();
}

// Ends a ride that gets no summary: the road link is given EndRideTCP in place of the stop with
// the upload choices, and no retry is armed.
void CatXRiding::StopApps() {
    if (ScreenManager* screens = ScreenManager::instance; screens && screens->connectedScreenApp)
        screens->connectedScreenApp->latestStatus.reset();
    if (!LoggedIn()) {
        HideWait();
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

// The sensor manager is reset even outside riding mode, the rest happens only during a ride.
// StopApps waits for the popup's Ok, or runs at once when there is no page manager to show it.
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
                               // The popup can still be open when this page has gone, so the Ref
                               // is tested first.
                               if (CatXRiding* riding = self.Get()) riding->StopApps();
                           },
                           true)},
                       "", false, 200);
}

// --- The summary ---------------------------------------------------------------------------

void CatXRiding::ClearSummaryTexts() {
    for (const Ref<Text>& label : summaryTexts) SetText(label, "");
}

// Takes over the record and fills the texts from it. Without a record the latest workout is still
// sent, but the texts stay as they were, which after LeaveRide means empty.
void CatXRiding::PopulateSummaryScreen(std::shared_ptr<APIDef::SummaryRideInfo> summaryRideInfo) {
    summary = std::move(summaryRideInfo);
    Log::Info("populate summary screen!");
    WorkoutManager::WorkoutPlayer::SendLatestWorkout();
    if (!summary) {
        Log::Warning("CatXRiding: the ride's end came without a summary");
        return;
    }
    const APIDef::SummaryRideInfo& s = *summary;
    const bool imperial = PageManagerUnits::IsImperial();

    // ride_time is in milliseconds: 3909000 gives 3909 s and so "01:05:09".
    const long long seconds = s.ride_time / 1000;
    SetText(summaryTexts[kTime],
            TwoDigitTime(seconds / 3600 % 24, seconds / 60 % 60, seconds % 60));
    // The unit text is added here, so it must follow the same imperial setting as the conversion
    // in PageManagerUnits.
    SetText(summaryTexts[kDistance], PageManagerUnits::GetKMDistanceStringFromMeters(
                                         static_cast<float>(s.distance), false, 1) +
                                         (imperial ? " mi" : " km"));
    SetText(summaryTexts[kClimb], PageManagerUnits::GetMeterDistanceStringFromMeters(
                                      static_cast<float>(s.climbed), false, 0) +
                                      (imperial ? " ft" : " m"));
    SetText(summaryTexts[kAvgPower], Number(s.avg_power, 0));
    SetText(summaryTexts[kMaxPower], Number(s.max_power, 0));
    const auto speed = [imperial](float metresPerSecond) {
        // 10 m/s are 36 km/h, or about 22.4 mi/h in imperial units.
        double perHour = metresPerSecond * 3.6;
        if (imperial) perHour *= kMilesPerKm;
        return Number(static_cast<float>(perHour), 1) + (imperial ? " mi/h" : " km/h");
    };
    SetText(summaryTexts[kAvgSpeed], speed(s.avg_speed));
    SetText(summaryTexts[kMaxSpeed], speed(s.max_speed));
    SetText(summaryTexts[kAvgCadence], Number(s.avg_cadence, 0));
    SetText(summaryTexts[kMaxCadence], Number(s.max_cadence, 0));
    SetText(summaryTexts[kAvgHeartRate], Number(s.avg_heart_rate, 0));
    SetText(summaryTexts[kMaxHeartRate], Number(s.max_heart_rate, 0));
    SetText(summaryTexts[kIntensity], Number(s.ifs, 2));
    SetText(summaryTexts[kTss], Number(s.tss, 0));
}

void CatXRiding::ShowSummaryRoad(const APIDef::RoadInfo& road) {
    if (WebImage* banner = summaryBackground.Get()) banner->LoadImage(road.banner_url);
    SetText(summaryCountryLabel, road.country ? Upper(road.country->name) : "");
    SetText(summaryRoadLabel, Upper(road.label));
    if (Image* flagImage = summaryFlag.Get()) {
        const auto sprite =
            road.country ? PageManagerUnits::GetFlagSprite(road.country->code1) : std::nullopt;
        flagImage->sprite = sprite.value_or("");
        flagImage->GetNode().SetActive(sprite.has_value());
    }
}

// Shows the road of a past ride. goToActivities becomes true only when a road is given, and makes
// CloseEndRide jump back without touching riding mode.
void CatXRiding::ShowSummaryScreen(std::shared_ptr<APIDef::RoadInfo> road) {
    goToActivities = false;
    onsummaryScreen = true;
    if (!road) return;
    goToActivities = true;
    if (MobileGateway* gateway = Gateway()) gateway->SendNav("summary", std::to_string(road->id));
    Log::Info("summary banner: " + road->banner_url);
    ShowSummaryRoad(*road);
    // A past ride shows its road; the end markers belong to the ride just ended, so none.
    ShowSummaryViews(*road, nullptr);
    // Emptied before StartEndMarkers, whose routine then only removes the markers of an earlier
    // ride.
    endPoint_.reset();
    StartEndMarkers();
    Cat5Manager* roads = Roads();
    WebNodes* loader = roads ? roads->webNodes.Get() : nullptr;
    if (!loader) return;
    const std::string nodes = roads->getNodesUrl(*road);
    if (!roads->nodesDic->Contains(nodes)) loader->LoadNodes(nodes, road->nodes_version);
}

void CatXRiding::ShowSummaryViews(const APIDef::RoadInfo& road,
                                  std::shared_ptr<APIDef::SegmentData> segments) {
    Cat5Manager* roads = Roads();
    if (!roads) return;
    const std::string nodes = roads->getNodesUrl(road);
    auto shown = std::make_shared<APIDef::RoadInfo>(road);
    if (MapRenderer* map = summaryMap.Get()) map->Display(nodes, shown, segments);
    if (ElevationRenderer* profile = summaryElevation.Get())
        profile->Display(nodes, road.flipped == "1", segments);
}

void CatXRiding::StartEndMarkers() {
    // An earlier run may still be waiting for a view and would place its marker beside the new
    // one.
    StopCoroutine(kEndMarkers);
    StartCoroutine(SetEndMarkerOnceMapReady(), kEndMarkers);
}

// Removes both old markers, then places a new one on the map and on the elevation profile as each
// reports ready. A view that is missing or goes away during the wait is passed over.
Routine CatXRiding::SetEndMarkerOnceMapReady() {
    for (Ref<MapMarker>* marker : {&endMapMarker, &endElevMarker}) {
        if (MapMarker* m = marker->Get()) GetEngine().Destroy(&m->GetNode());
        marker->Reset();
    }
    if (!endPoint_) co_return;
    // Copied out, because endPoint_ may change while the routine waits below.
    const auto [section, reversed] = *endPoint_;
    while (summaryMap && !summaryMap->ready) co_await NextFrame();
    if (MapRenderer* map = summaryMap.Get()) endMapMarker = PlaceEndMarker(*map, section, reversed);
    while (summaryElevation && !summaryElevation->ready) co_await NextFrame();
    if (ElevationRenderer* profile = summaryElevation.Get())
        endElevMarker = PlaceEndMarker(*profile, section, reversed);
}

// Only kept here; ShowNewFTPPopup asks the rider when the summary opens. A value of -1 means there
// is nothing to ask.
void CatXRiding::SetUpdatedFTP(int ftp) {
    Log::Info("setting a new ftp value for end of ride: " + std::to_string(ftp));
    updatedFTP = ftp;
}

void CatXRiding::ShowNewFTPPopup() {
    PageManager* pm = PageManager::instance;
    if (updatedFTP == -1 || !pm) return;
    // The buttons keep this copy, so Ok saves the number the rider saw even if updatedFTP changes
    // meanwhile.
    const int ftp = updatedFTP;
    Ref<CatXRiding> self(this);
    pm->ShowCustomPopup("",
                        "We've detected that your FTP has increased to " + std::to_string(ftp) +
                            ", would you like to update it ?",
                        {PageManager::CustomPopupButton(
                             "Ok",
                             [self, ftp] {
                                 if (CatXRiding* riding = self.Get()) riding->SendNewFTP(ftp);
                             },
                             true),
                         PageManager::CustomPopupButton(
                             "Discard",
                             [self] {
                                 if (CatXRiding* riding = self.Get()) riding->updatedFTP = -1;
                             },
                             true)},
                        "New FTP", false, 200);
}

// The new FTP goes out with the user's other profile fields, filled from the login record, and the
// record itself changes only after the call has succeeded. Success, failure and a missing login
// all set updatedFTP to -1, so the rider is not asked again about the same value.
void CatXRiding::SendNewFTP(int ftp) {
    LoginManager* login = LoginManager::instance;
    APIManager* api = APIManager::instance;
    if (!login || !login->loggedInUserInfo || !api) {
        Log::Warning("CatXRiding: nobody is logged in, the new FTP is dropped");
        updatedFTP = -1;
        return;
    }
    const LoginManager::UserInfo& user = *login->loggedInUserInfo;
    const FormFields form = {
        {"fname", user.fname},
        {"lname", user.lname},
        {"country_id", user.country ? std::to_string(user.country->id) : ""},
        {"country_code", user.country ? user.country->code1 : ""},
        {"birthday", user.birthday},
        {"newsletter", std::to_string(user.newsLetter)},
        {"weight", Invariant(user.userWeight)},
        {"ftp", std::to_string(ftp)},
    };
    Ref<CatXRiding> self(this);
    // Only the outcome matters, so the reply's data is taken as it comes.
    api->Call<Json, Json>(
        "user", form,
        [self, ftp](Json) {
            Log::Info("ftp updated!");
            if (LoginManager* l = LoginManager::instance; l && l->loggedInUserInfo)
                l->loggedInUserInfo->ftp = ftp;
            if (MobileGateway* gateway = Gateway()) gateway->FTPChange(static_cast<float>(ftp));
            if (CatXRiding* riding = self.Get()) riding->updatedFTP = -1;
        },
        [self](const std::string& error, const Json&) {
            Log::Error("CatXRiding: the new FTP was not saved: " + error);
            if (CatXRiding* riding = self.Get()) riding->updatedFTP = -1;
        });
}

// A past ride only changes the page. A ride just ended also leaves riding mode and forgets the own
// rider, then goes to page 7 when a private event server is stored and to page 2 otherwise.
void CatXRiding::CloseEndRide() {
    PageManager* pm = PageManager::instance;
    if (goToActivities) {
        if (pm) pm->JumpToPage("3", "3");
        return;
    }
    DisableRidingMode();
    if (RideManager* rides = RideManager::instance) rides->ForgetOwnRider();
    Settings* s = StoredSettings(*this);
    const bool privateServer = s && s->HasKey("CustomPrivateEventServer");
    if (pm) pm->JumpToPage(privateServer ? "7" : "2", "0");
}

// --- Segments ------------------------------------------------------------------------------

void CatXRiding::GetRideSegments() {
    // Emptied before the call, so a failed one cannot leave the segments of an earlier road.
    segmentData.reset();
    APIManager* api = APIManager::instance;
    // The reply is matched by this pointer, not by the road's id, so a new record for the same
    // road counts as a later ride.
    const std::shared_ptr<APIDef::RoadInfo> road = currentRoadInfo;
    if (!api || !road) return;
    Ref<CatXRiding> self(this);
    api->Call<std::shared_ptr<APIDef::SegmentData>>(
        "segment/all?server_uuid=" + url::EncodeQueryValue(road->uuid), std::nullopt,
        [self, road](std::shared_ptr<APIDef::SegmentData> data) {
            CatXRiding* riding = self.Get();
            if (!riding) return;
            // The summary of the ride just left still wants its segments; a later ride's not.
            if (riding->currentRoadInfo != road) {
                Log::Info("CatXRiding: a segment list for an earlier ride is dropped");
                return;
            }
            riding->segmentData = std::move(data);
            // The times may have come before the segments. UpdateEndRide and this reply both fill
            // the rows, so either order ends with the full list.
            riding->FillSegmentResults();
        },
        [](const std::string& error, const std::string&) {
            Log::Error("CatXRiding: the road's segments did not load: " + error);
        });
}

void CatXRiding::UpdateEndRide(
    const std::vector<CoreCommunicator::SegmentsTimesPacket::Payload>& times) {
    segmentResultsPayload = times;
    FillSegmentResults();
}

void CatXRiding::FillSegmentResults() {
    auto content = segmentResultsContent.lock();
    // The template must live outside the content, since the children of the content are destroyed
    // below.
    EndRideSegmentElement* row = segmentRowTemplate.Get();
    if (!content || !row) return;
    // The rows go at the end of this frame; the new ones are made after them in the content.
    for (const NodePtr& child : content->Children()) GetEngine().Destroy(child.get());
    Show(segmentResultsEmpty, true);
    if (!segmentData) return;

    std::vector<ScrollviewElementData> rows;
    for (const auto& result : segmentResultsPayload) {
        const APIDef::Segment* segment = FindSegment(*segmentData, result.segmentID);
        if (!segment) continue;
        std::optional<std::int32_t> best;
        // The best time is the smallest one above 0. From 0, 75400 and 71250 ms it is 71250, shown
        // as "00:01:11"; with none above 0 the row keeps kNoValue.
        for (std::int32_t ms : result.times)
            if (ms > 0 && (!best || ms < *best)) best = ms;
        std::string time = kNoValue;
        if (best) {
            const long long seconds = *best / 1000;
            time = TwoDigitTime(seconds / 3600, seconds / 60 % 60, seconds % 60);
        }
        ScrollviewElementData data;
        data.data["name"] = segment->name;
        data.data["time"] = time;
        rows.push_back(std::move(data));
    }
    Show(segmentResultsEmpty, rows.empty());
    // Made in a second pass, because Setup takes the whole list with the row's index and so needs
    // it complete.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        NodePtr copy = GetEngine().Instantiate(row->GetNode(), content.get());
        copy->SetName("Segment" + std::to_string(i));
        copy->SetActive(true);
        if (auto* element = copy->GetComponent<EndRideSegmentElement>())
            element->Setup(static_cast<int>(i), rows);
    }
}

}  // namespace nolvi
