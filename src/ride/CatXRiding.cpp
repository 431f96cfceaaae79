/*
 * Runs the ride page, from noticing a ride in the Screen App's reports to showing its live figures
 * and clearing up afterwards. UpdateRidingMode polls the latest report and calls EnableRidingMode,
 * which resets the page and asks for the road list; OnRoadsStarted then joins the matching road
 * and shows the riding area. Replies arrive later, so they carry the value of rideGeneration_ they
 * were asked under and are dropped once entering or leaving a ride has raised it. Apart from that
 * path, AddPower fills the power history on a timer and Update writes the labels.
 */
#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "app/MAPage.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "app/PageStackManager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/records/EventRecords.h"
#include "link/MobileGateway.h"
#include "link/MobileTCP.h"
#include "link/ScreenApp.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "ride/RideManager.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"

namespace nolvi {

using namespace riding_parts;

namespace {

// Timers are started and cancelled by these names, so both sides have to use the same one.
constexpr const char* kDetection = "UpdateRidingMode";
constexpr const char* kPowerSampling = "AddPower";
constexpr const char* kRoadRetry = "RetryRoadLookup";
// A failed road lookup is tried again after this long, not at once.
constexpr double kRoadRetryDelay = 2.0;

}  // namespace

void CatXRiding::Awake() {
    // Twelve samples at the 0.25 second interval of AddPower make three seconds. Filling them with
    // zeros gives the averages a full window from the start.
    powerHistory.assign(12, 0);
    // Written when the key is absent, so a value the user has stored survives.
    if (Settings* s = StoredSettings(*this); s && !s->HasKey("trainerintensity"))
        s->SetFloat("trainerintensity", 100);
}

// The scene sets the page's references after the component is made, so the page takes its
// first state here.
void CatXRiding::Start() {
    Show(ridingArea, false);
    Show(rideExtras, false);
    Show(ridingImage, false);
    Show(flag, false);
    Show(eliminationButton, false);
    Show(ergButton, false);
    Show(turnAroundButton, false);
    Show(lookBehindButton, false);
    SetText(roadNameLabel, "");
    SetText(statusLabel, "");  // nothing loads until a ride is entered
    if (Slider* slider = powerSmoothSlider.Get()) {
        // The listener holds a Ref instead of this, so a slider that outlives the page finds null
        // and does nothing.
        Ref<CatXRiding> self(this);
        slider->onValueChanged.Add([self](float) {
            if (CatXRiding* riding = self.Get()) riding->OnPowerSmoothValueChange();
        });
    }
    Settings* s = StoredSettings(*this);
    SetPowerSmoothSlider(s ? s->GetFloat("powersmooth", 0) : 0);
    StartControls();
    StartDetection();
    // Four samples a second; GetSmoothedPowerValue counts on this rate when it turns seconds into
    // samples.
    InvokeRepeating(kPowerSampling, 0, 0.25, [this] { AddPower(); });
}

void CatXRiding::OnDestroy() {
    // The event belongs to the class, not to this page, so the listener would stay registered
    // after the page is gone.
    if (spectatedToken_) CoreCommunicator::TCP::OnLocalUserSpectated.Remove(*spectatedToken_);
    spectatedToken_.reset();
    if (raceCall_) raceCall_->Cancel();
}

void CatXRiding::StartDetection() {
    // Cancelling first leaves a single timer running when this is called again, and puts the next
    // check two seconds away.
    CancelInvoke(kDetection);
    InvokeRepeating(kDetection, 2, 2, [this] { UpdateRidingMode(); });
}

bool CatXRiding::IsCurrentlyRiding() const {
    auto area = ridingArea.lock();
    // Follows the visible area, not ridingModeEnabled: that flag is already true while the road
    // list loads, the area is shown once the road is found.
    return area && !area->IsDestroyed() && area->ActiveSelf();
}

// Turning around needs a plain road server whose road has a way back on it.
bool CatXRiding::CanTurnAround() const {
    SensorManager* sensors = SensorManager::instance;
    if (!sensors || !sensors->connectedRoadInfo) return false;
    const APIDef::RoadInfo& road = *sensors->connectedRoadInfo;
    if (road.type != 0) return false;
    return road.name != "canary_wharf" && road.name != "berlin" && road.name != "highway";
}

void CatXRiding::UpdateRidingMode() {
    const auto status = LatestStatus();
    // A ride being ended must not be picked up again from a report sent before the end.
    if (!status || leaveRideRequested) return;
    const auto& report = status->payload;
    if (!ridingModeEnabled) {
        if (!report.riding || report.scene == "menu") return;
        // Each ride id is picked up once, so reports that still name a ride already left do not
        // open it again.
        if (latestRideId && *latestRideId == report.ride_id) return;
        latestRideId = report.ride_id;
        EnableRidingMode(report.scene);
        if (Cat5Manager* roads = Roads()) roads->resumeRoadUUID = report.scene;
        return;
    }
    if (!report.riding) {
        if (loadRequest) return;  // a start is pending
        // An end on its way out leaves the Screen App off the ride on purpose.
        if (MobileGateway* gateway = Gateway(); gateway && gateway->isLoading) return;
        Log::Info("CatXRiding: the Screen App left the ride, resuming it");
        if (Cat5Manager* roads = Roads()) roads->ResumeRide();
        // Remembers that a restart was asked for, so the checks that follow wait for it instead of
        // asking again every two seconds.
        loadRequest = true;
        return;
    }
    // The ordinary case during a ride: the report agrees and no restart is pending.
    if (!loadRequest) return;
    // Back in the ride after a resume or a reconnect: push the display settings again.
    loadRequest = false;
    SendGuiVisibilities();
    Settings* s = StoredSettings(*this);
    if (MobileGateway* gateway = Gateway())
        gateway->SendNameTagSetting(s ? s->GetInt("nametag", 1) : 1);
    if (SensorManager* sensors = SensorManager::instance) sensors->SetClientSources();
    if (s && !s->HasKey("camera")) s->SetInt("camera", 1);
    ClickCameraButton(s ? s->GetInt("camera", 1) : 1);
    RefreshGuiSettings();
}

void CatXRiding::EnableRidingMode(const std::string& uuid) {
    Log::Info("joining: " + uuid);
    // Makes replies to an earlier entry stale. A retry after a failed lookup comes through here
    // too, so it also gets a number of its own.
    const std::uint64_t generation = ++rideGeneration_;
    CancelInvoke(kRoadRetry);
    Show(eliminationButton, false);
    SetText(followLabel, "FOLLOW RACE");
    followLast = false;

    Cat5Manager* roads = Roads();
    // Without a workout ERG is switched off, so the setting of an earlier ride does not carry
    // over.
    const bool workout = roads && roads->IsWorkoutEnabled();
    // The interval and riders lists come with their own views; ERG follows the workout now.
    Show(ergButton, workout);
    setERGMode(workout);

    Show(blockerLabel, true);
    riderList.clear();
    if (Image* background = backgroundImage.Get()) {
        background->texture.reset();
        background->color = kRideBackground;
    }
    SetText(statusLabel, "LOADING");

    MobileGateway* gateway = Gateway();
    if (gateway)
        for (const char* type : {"power", "cadence", "trainer", "hr"})
            gateway->RequestLocalSensorScan(type);
    SensorManager* sensors = SensorManager::instance;
    if (sensors) {
        sensors->ScanAndConnect();
        sensors->SetClientSources();
    }

    // Set before the road list is requested, because both callbacks below ignore their reply while
    // it is false.
    ridingModeEnabled = true;
    SetText(slopeLabel, kNoValue);
    raceHasEnded = inEndRace = false;
    segmentResultsPayload.clear();

    if (sensors && sensors->TCP) sensors->TCP->GetSegmentsTimes();

    Settings* s = StoredSettings(*this);
    ClickCameraButton(s ? s->GetInt("camera", 0) : 0);
    RefreshGuiSettings();
    SendGuiVisibilities();
    if (gateway) gateway->SendNameTagSetting(s ? s->GetInt("nametag", 1) : 1);

    // Quality is stored per Screen App under its name and id joined by an underscore, so "Hall"
    // with id "7" is read from "Hall_7". It stays 2 when none is connected or nothing is stored.
    int quality = 2;
    if (ScreenManager* screens = ScreenManager::instance;
        screens && screens->connectedScreenApp && s) {
        const auto& app = *screens->connectedScreenApp;
        quality = s->GetInt(app.name + "_" + app.uniqueID, 2);
    }
    if (gateway) gateway->SetQuality(quality);
    // Sent when a curve has been stored; otherwise the Screen App is told nothing about it.
    if (s && s->HasKey("powercurve") && gateway)
        gateway->SendConsoleCom("dev trainercurve " + std::to_string(s->GetInt("powercurve", 0)));

    updatedFTP = -1;
    // Which of the two buttons applies depends on the road, so both stay hidden until
    // OnRoadsStarted knows it.
    Show(turnAroundButton, false);
    SetInteractable(turnAroundButton, false);
    Show(lookBehindButton, false);

    // Both callbacks may run after the page is destroyed or another ride has begun. The Ref covers
    // the first case and the copied generation the second.
    Ref<CatXRiding> self(this);
    DataRetriever::GetAllRoads(
        [self, uuid, generation](DataRetriever::Roads list) {
            CatXRiding* riding = self.Get();
            if (!riding) return;
            if (generation != riding->rideGeneration_ || !riding->ridingModeEnabled) {
                Log::Info("CatXRiding: road list for " + uuid + " came after the ride was left");
                return;
            }
            riding->OnRoadsStarted(uuid, list);
        },
        [self, uuid, generation] {
            CatXRiding* riding = self.Get();
            if (!riding || generation != riding->rideGeneration_ || !riding->ridingModeEnabled)
                return;
            riding->OnRoadLookupFailed(uuid);
        });
}

void CatXRiding::OnRoadLookupFailed(const std::string& uuid) {
    Log::Warning("get road time out: the road list request failed");
    // Ends the chain of retries; without this, each failure would arm another timer for a user who
    // has logged out.
    if (!LoggedIn()) {
        Log::Warning("CatXRiding: nobody is logged in, the road lookup stops");
        return;
    }
    // Later, on the main thread, and only if the ride is still wanted then.
    const std::uint64_t generation = rideGeneration_;
    Invoke(kRoadRetry, kRoadRetryDelay, [this, uuid, generation] {
        // Tests everything again, since the ride may have been left or the user logged out during
        // the delay.
        if (generation != rideGeneration_ || !ridingModeEnabled || !LoggedIn()) return;
        // Enters the ride from the beginning, so a further failure comes back to
        // OnRoadLookupFailed and waits again.
        EnableRidingMode(uuid);
    });
}

void CatXRiding::OnRoadsStarted(const std::string& uuid,
                                const std::vector<std::shared_ptr<APIDef::RoadInfo>>& roads) {
    std::shared_ptr<APIDef::RoadInfo> road;
    for (const auto& r : roads) {
        if (!r) continue;
        Log::Info("started uuid " + r->uuid);
        if (r->uuid == uuid) {
            road = r;
            break;
        }
    }
    PageManager* pm = PageManager::instance;
    if (!road) {
        if (pm) ShowRoadNotFound(*pm);
        return;
    }

    std::vector<std::pair<std::string, std::string>> params;
    // The device service may be absent; the name is then empty and no platform parameter is added.
    const std::string os = GetEngine().GetPlatform().device
                               ? GetEngine().GetPlatform().device->OperatingSystem()
                               : std::string();
    if (os.starts_with("Android"))
        params.emplace_back("platform", "android");
    else if (os.starts_with("iOS"))
        params.emplace_back("platform", "iOS");
    params.emplace_back("ride", road->name);
    if (auto analytics = GetEngine().GetPlatform().analytics)
        analytics->LogEvent("Nolvi_start_ride", params);

    // The ride has been entered, so no restart is pending and UpdateRidingMode need not push the
    // display settings a second time.
    loadRequest = false;
    // The ride's figures come first, wherever the rider had scrolled to.
    if (ScrollRect* scroll = pageScroll.Get()) scroll->SetVerticalNormalizedPosition(1);
    Show(ridingArea, true);
    Show(rideExtras, true);
    Show(rideControls, true);
    Show(ridingImage, true);
    SetText(roadNameLabel, road->label);
    SetText(statusLabel, Upper(road->label));
    Show(endRideButton, true);
    // The flag node is hidden when the road has no country or there is no sprite for its code, so
    // the last ride's flag does not stay up.
    if (auto node = flag.lock()) {
        const auto sprite =
            road->country ? PageManagerUnits::GetFlagSprite(road->country->code1) : std::nullopt;
        if (auto* image = node->GetComponent<Image>(); image && sprite) image->sprite = *sprite;
        node->SetActive(sprite.has_value());
    }

    SensorManager* sensors = SensorManager::instance;
    // The area is already visible by now, so the handler has to hide it again as well as reset the
    // sensors.
    try {
        if (sensors) sensors->ConnectToRoad(road);
    } catch (const std::invalid_argument& e) {
        // A road whose ports do not read cannot be joined; the ride ends as for an unknown road.
        Log::Error(std::string("CatXRiding: cannot join road ") + road->uuid + ": " + e.what());
        if (sensors) sensors->Reset();
        Show(ridingArea, false);
        Show(rideExtras, false);
        if (pm) ShowRoadNotFound(*pm);
        return;
    }
    // Assigned after the join went through and before the race details are requested, because
    // their reply is compared with this pointer.
    currentRoadInfo = road;
    GetRideSegments();
    Show(placeholderButton, false);
    inRaceEventMode = road->type == 1;

    const bool generated = !road->gen_scene.empty();
    // CanTurnAround reads the road the SensorManager is connected to, so it is asked after
    // ConnectToRoad. One of the two buttons is shown in either branch, never both.
    if (road->type != 1 && road->type != 2 && !generated && CanTurnAround()) {
        Show(turnAroundButton, true);
        SetInteractable(turnAroundButton, true);
        Show(lookBehindButton, false);
    } else {
        Show(turnAroundButton, false);
        Show(lookBehindButton, true);
    }
    if (road->type == 1) RequestRaceFlags(road);

    setRiders();
    // EnableRidingMode can run again without DisableRidingMode in between, as a retry does; the
    // token keeps the page from subscribing twice.
    if (!spectatedToken_) {
        Ref<CatXRiding> self(this);
        spectatedToken_ = CoreCommunicator::TCP::OnLocalUserSpectated.Add([self] {
            if (CatXRiding* riding = self.Get()) riding->LocalUserSpectated();
        });
    }
    if (pm) {
        MAPage* page = pm->GetPage("10", "0");
        MAPage* current =
            pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
        // Brings the ride page forward unless it is the current one already.
        if (page && current != page) pm->JumpToPage(page);
    }
}

void CatXRiding::RequestRaceFlags(const std::shared_ptr<APIDef::RoadInfo>& road) {
    APIManager* api = APIManager::instance;
    if (!api) return;
    // One race request at a time: an older one would describe a race that is no longer wanted.
    if (raceCall_) raceCall_->Cancel();
    const std::uint64_t generation = rideGeneration_;
    Ref<CatXRiding> self(this);
    raceCall_ = api->Call<std::shared_ptr<APIDef::FullEventData>>(
        "race/" + std::to_string(road->event_id) + "?results_limit=1", std::nullopt,
        [self, road, generation](std::shared_ptr<APIDef::FullEventData> event) {
            CatXRiding* riding = self.Get();
            if (!riding || !event) return;
            // The road is compared as well as the generation, so the flags below go to the road
            // the page is riding now.
            if (generation != riding->rideGeneration_ || !riding->ridingModeEnabled ||
                riding->currentRoadInfo != road) {
                Log::Info("CatXRiding: race details came after the ride was left");
                return;
            }
            // A key that is absent matches nothing, so a race without these parameters keeps its
            // flags as they were.
            const auto has = [&](const char* key, const char* value) {
                auto it = event->params.find(key);
                return it != event->params.end() && it->second == value;
            };
            // Tested first, so an event with both parameters set is marked as a time trial and not
            // as an elimination race. The flags go on the shared road record, where holders of
            // currentRoadInfo see them.
            if (has("mass_start", "false")) {
                road->isTT = true;
                Log::Info("we have a TT");
            } else if (has("elimination_mode", "true")) {
                road->isELI = true;
                Log::Info("we have a ELI");
            }
        },
        nullptr);
}

void CatXRiding::DisableRidingMode() {
    ++rideGeneration_;  // replies to the ride just left are stale from now on
    CancelInvoke(kRoadRetry);
    if (raceCall_) raceCall_->Cancel();
    riderList.clear();
    Show(eliminationButton, false);
    if (Image* background = backgroundImage.Get()) {
        background->texture.reset();
        background->color = kRideBackground;
    }
    Show(blockerLabel, true);
    Show(ergButton, false);
    setERGMode(false);
    SetText(statusLabel, "");  // idle: nothing loads
    SetInteractable(turnAroundButton, false);
    Show(lookBehindButton, false);
    Show(turnAroundButton, false);
    Show(placeholderButton, true);
    StopRiders();
    clearRidersList();
    ClearIntervalsElements();
    ridingModeEnabled = false;
    inRaceEventMode = false;
    raceHasEnded = false;
    Show(ridingArea, false);
    Show(rideExtras, false);
    if (auto controls = rideControls.lock()) controls->SetActive(false);
    SetText(roadNameLabel, "");
    SetText(slopeLabel, kNoValue);
    Show(flag, false);
    // Dropping the token as well as the listener lets OnRoadsStarted subscribe again for the next
    // ride.
    if (spectatedToken_) CoreCommunicator::TCP::OnLocalUserSpectated.Remove(*spectatedToken_);
    spectatedToken_.reset();
    if (SensorManager* sensors = SensorManager::instance) sensors->Reset();
    // The next ride must not start on this ride's riders: its slope, or a rider that now
    // carries the user's new short id.
    if (RideManager* rides = RideManager::instance) rides->ForgetRiders();
    // latestRideId is kept on purpose of the check in UpdateRidingMode: the restarted detection
    // waits for a report with a different ride id.
    StartDetection();
}

void CatXRiding::LocalUserSpectated() {
    if (SensorManager* sensors = SensorManager::instance; sensors && sensors->TCP)
        sensors->TCP->GetSegmentsTimes();
}

void CatXRiding::AddPower() {
    // Stays 0 without a power reading, and is still recorded, so the averages fall to zero within
    // three seconds of losing the sensor.
    int sample = 0;
    if (SensorManager* sensors = SensorManager::instance) {
        const SensorMenuItem* row = sensors->powerSource.Get();
        // The trainer stands in when no separate power source is chosen.
        if (!row) row = sensors->trainerSource.Get();
        if (const auto* power = SensorOf<IPower>(row)) sample = power->power();
    }
    powerHistory.push_back(sample);
    while (powerHistory.size() > 12) powerHistory.pop_front();
}

int CatXRiding::GetSmoothedPowerValue() const {
    const auto averageOfLast = [this](std::size_t n) {
        int sum = 0;
        // Guards the unsigned subtraction: with 12 samples and n = 4 the sum starts at index 8,
        // with fewer than n it starts at 0.
        const std::size_t from = powerHistory.size() > n ? powerHistory.size() - n : 0;
        for (std::size_t i = from; i < powerHistory.size(); ++i) sum += powerHistory[i];
        // Whole-number division drops the fraction: 200, 210, 190 and 201 add up to 801 and give
        // 200.
        return sum / static_cast<int>(n);
    };
    // Setting 0 reads the sensor directly, 1 averages one second (4 samples) and 2 averages three
    // seconds (12 samples).
    switch (SensorManager::powerSmooth) {
        case 0: {
            SensorManager* sensors = SensorManager::instance;
            if (!sensors) return 0;
            if (const auto* p = SensorOf<IPower>(sensors->powerSource.Get())) return p->power();
            // Reached when there is no power source, or when its row gives no IPower reading.
            if (const auto* p = SensorOf<IPower>(sensors->trainerSource.Get())) return p->power();
            return 0;
        }
        case 1:
            return averageOfLast(4);
        case 2:
            return averageOfLast(12);
        default:
            return 0;
    }
}

void CatXRiding::SetPowerSmoothSlider(float v) {
    // Set without notifying, since the slider's listener would lead back into this method through
    // OnPowerSmoothValueChange.
    if (Slider* slider = powerSmoothSlider.Get()) slider->SetValueWithoutNotify(v);
    static constexpr const char* kLabels[] = {"INSTANT", "1 SEC AVG", "3 SEC AVG"};
    // The comparison comes before the cast to an index, so another value leaves the label alone
    // instead of reading past the array.
    if (v == 0 || v == 1 || v == 2) SetText(powerSmoothLabel, kLabels[static_cast<int>(v)]);
    if (Settings* s = StoredSettings(*this)) s->SetFloat("powersmooth", v);
    // Shared by the whole class, and read by GetSmoothedPowerValue at its next call.
    SensorManager::powerSmooth = static_cast<int>(v);
}

void CatXRiding::OnPowerSmoothValueChange() {
    if (Slider* slider = powerSmoothSlider.Get()) SetPowerSmoothSlider(slider->Value());
}

void CatXRiding::Update() {
    ChatKeyboardStep();
    const auto status = LatestStatus();
    const auto* report = status ? &status->payload : nullptr;
    // The Screen App's own texts stand for its sensors until the ride's rider data takes over.
    const auto screenText = [&](const SensorMenuItem* row) {
        // Testing report here is what allows the branches below to dereference it once this
        // returns true.
        return report && !ridingModeEnabled && row && row->screenSensor;
    };
    // An empty text from the Screen App shows the same placeholder as having no sensor.
    const auto orNoValue = [](const std::string& text) {
        return text.empty() ? std::string(kNoValue) : text;
    };
    SensorManager* sensors = SensorManager::instance;
    const SensorMenuItem* powerRow = sensors ? sensors->powerSource.Get() : nullptr;
    // The same fallback to the trainer as in AddPower, so the label and the samples describe the
    // same row.
    if (!powerRow && sensors) powerRow = sensors->trainerSource.Get();
    if (!powerRow)
        SetText(powerLabel, kNoValue);
    else if (screenText(powerRow))
        SetText(powerLabel, orNoValue(report->disp_power));
    else
        SetText(powerLabel, std::to_string(GetSmoothedPowerValue()));

    const SensorMenuItem* hrRow = sensors ? sensors->hrSource.Get() : nullptr;
    if (!hrRow)
        SetText(hrLabel, kNoValue);
    else if (screenText(hrRow))
        SetText(hrLabel, orNoValue(report->disp_hr));
    else if (const auto* hr = SensorOf<IHr>(hrRow))
        SetText(hrLabel, std::to_string(hr->hr()));
    else
        SetText(hrLabel, kNoValue);

    const SensorMenuItem* cadenceRow = sensors ? sensors->cadenceSource.Get() : nullptr;
    const auto* cadence = SensorOf<Icadence>(cadenceRow);
    // Validity is tested before the Screen App's text, so an invalid cadence shows the placeholder
    // even when the report carries a text.
    if (!cadence || cadence->cadenceIsInvalid())
        SetText(cadenceLabel, kNoValue);
    else if (screenText(cadenceRow))
        SetText(cadenceLabel, orNoValue(report->disp_cadence));
    else
        SetText(cadenceLabel, std::to_string(cadence->cadence()));

    RideManager* rides = RideManager::instance;
    // The slope comes from the ride's rider data as a fraction: an m of 0.05 is multiplied by 100
    // and shown as "5% ". Until such data arrives the placeholder stays.
    if (rides && rides->myLatestRiderData) {
        // A slight descent reads "0% ", not "-0% ".
        SetText(slopeLabel, PageManagerUnits::FormatFixed(
                                static_cast<float>(rides->myLatestRiderData->m * 100.0), 0) +
                                "% ");
    } else {
        SetText(slopeLabel, kNoValue);
    }
}

}  // namespace nolvi
