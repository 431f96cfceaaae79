// The workout detail page: texts and graph, the intensity slider, the road choice and the start.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/MAPage.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/Cat9Manager.h"
#include "home/DiscoveryManager.h"
#include "home/WorkoutTexts.h"
#include "home/WorkoutsScroll.h"
#include "link/MobileGateway.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

using OptimizedScrollViews::Workouts::WorkoutsScroll;

// Both are shown by GiveUpStart: the first when the fresh road list held neither the road's uuid
// nor its id, the second when the list did not load.
const std::string Cat9Manager::kNoRoadServer = "This road server is no longer available.";
const std::string Cat9Manager::kNoRoadData = "Could not get road data. Please retry.";

namespace {

constexpr float kGraphFtpDelay = 0.5f;
constexpr const char* kLoading = "Loading...";

using workout_texts::Fixed;
using workout_texts::SetText;
using workout_texts::ShowGroup;

int UserFtp() {
    return WorkoutGraph::UserFtp();
}

std::string TrainOn(const APIDef::RoadInfo& road) {
    return "TRAIN ON " + NolviUtils::ToUpper(road.label);
}

// Raised by StartWorkoutOnCurrentRoad and taken down by GiveUpStart or StartRide, so each outcome
// of the road lookup has to end in one of those two.
void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

}  // namespace

void Cat9Manager::SetTrainInteractable(bool on) {
    if (Button* b = trainBtn.Get()) b->interactable = on;
}

// Sends the road uuid, an underscore, the workout id and the source: road "ab", workout 12 and
// source 3 give "ab_12?source=3".
void Cat9Manager::SendDetailsNav(const RoadPtr& road) {
    if (!road || !_workout) return;
    if (auto* gateway = MobileGateway::instance)
        gateway->SendNav("workout_details", road->uuid + "_" + std::to_string(_workout->id) +
                                                "?source=" + std::to_string(_workout->source));
}

// --- Opening a workout ---------------------------------------------------------------------------

void Cat9Manager::OpenDetailWorkout(WorkoutPtr workout) {
    if (!workout) return;
    _workout = workout;
    if (PageManager* pm = PageManager::instance) pm->JumpToPage(detailPage.Get());
    // The road list is fetched once and then kept for later workouts. A failed call leaves it
    // unset, so the next workout opened asks again; until it is there ChangeWorkoutRoad does
    // nothing.
    if (!roadInfos) {
        Ref<Cat9Manager> self(this);
        if (APIManager* api = APIManager::instance)
            api->Call<DataRetriever::Roads>(
                "roads/started", std::nullopt,
                [self](DataRetriever::Roads roads) {
                    if (Cat9Manager* me = self.Get()) me->roadInfos = std::move(roads);
                },
                [](const std::string& error, const std::string&) {
                    Log::Warning("failed to get road info " + error);
                });
    }
    SetDetailsPageInfo(workout);
    // Back to the neutral value 1 without notifying listeners; the matching ChangeGraphFTP(1)
    // comes from the delayed call in SetDetailsPageInfo.
    if (Slider* slider = ergSlider.Get()) slider->SetValueWithoutNotify(1);
}

// Fills the page in two steps: the workout's own data at once, the road when the server answers.
// In between, currentRoadInfo is empty, so StartWorkoutOnCurrentRoad returns early and cannot use
// the previous workout's road. customRoad is left alone and still applies to this workout.
void Cat9Manager::SetDetailsPageInfo(const WorkoutPtr& workout) {
    if (!workout) return;
    SetTrainInteractable(false);
    selectedWorkoutInfo = workout;
    // This workout's own road is still to come: the road button waits for it.
    defaultRoadInfo.reset();
    currentRoadInfo.reset();
    APIDef::WorkoutInfo& w = *workout;
    // Every visit starts from the powers of the first: the slider's scaling does not compound.
    auto kept = originalPowers_.find(workout);
    // On the first visit the powers are recorded before any scaling. The keys are weak, so entries
    // of workouts that no longer exist are cleared out here. A null interval is stored as 0 to
    // keep the indices in step with w.intervals.
    if (kept == originalPowers_.end()) {
        std::erase_if(originalPowers_, [](const auto& entry) { return entry.first.expired(); });
        std::vector<float> powers;
        for (const auto& interval : w.intervals) powers.push_back(interval ? interval->power : 0);
        originalPowers_.emplace(workout, std::move(powers));
    } else if (kept->second.size() == w.intervals.size()) {
        // On a later visit a power of 200 that the slider left at 220 goes back to 200. This has
        // to come before SetupGraph, whose workout ChangeGraphFTP takes as the unscaled one.
        for (std::size_t i = 0; i < w.intervals.size(); ++i)
            if (w.intervals[i]) w.intervals[i]->power = kept->second[i];
    }

    SetText(detailName, w.name.value_or(""));
    SetText(detailDuration, NolviUtils::TimeUntilSeconds(w.duration));
    SetText(detailIF, Fixed(w.ifs, 0));
    SetText(detailTSS, Fixed(w.tss, 0));
    ShowGroup(detailIF, w.ifs != 0);
    ShowGroup(detailTSS, w.tss != 0);
    SetText(detailFTP, "Current: " + std::to_string(UserFtp()));
    SetText(detailDescription, w.description.value_or(""));
    SetText(detailRoadName, kLoading);
    SetText(trainLabel, kLoading);

    if (WorkoutGraph* graph = detailGraph.Get()) graph->SetupGraph(workout, true);
    Ref<Cat9Manager> self(this);
    StartCoroutine(MobileGateway::WaitAndDo(kGraphFtpDelay,
                                            [self] {
                                                if (Cat9Manager* me = self.Get())
                                                    me->ChangeGraphFTP(1);
                                            }),
                   "GraphFTP");

    APIManager* api = APIManager::instance;
    if (!api) return;
    api->Call<std::shared_ptr<APIDef::RoadInfo>>(
        "roads/workout/" + std::to_string(w.id), std::nullopt,
        [self, workout](std::shared_ptr<APIDef::RoadInfo> road) {
            Cat9Manager* me = self.Get();
            if (!me) return;
            // Replies can arrive late. Comparing the shared pointers tells the workout on the page
            // from one opened earlier, whose road must not be put on the button.
            if (me->selectedWorkoutInfo != workout) {
                Log::Info("Cat9Manager: the road of workout " + std::to_string(workout->id) +
                          " came after another workout was opened; dropped");
                return;
            }
            if (!road) {
                Log::Warning("Cat9Manager: workout " + std::to_string(workout->id) +
                             " came without a road");
                return;
            }
            // The rider's earlier pick wins over the workout's own road, but that one is still
            // kept in defaultRoadInfo, where ChangeWorkoutRoad needs it to close its cycle.
            me->currentRoadInfo = me->customRoad ? me->customRoad : road;
            me->defaultRoadInfo = road;
            me->SetTrainInteractable(true);
            // With source 3 the button names the day from start_at instead of the road; the road
            // still shows in detailRoadName.
            if (workout->source == 3)
                SetText(me->trainLabel, NolviUtils::ToUpper(" Scheduled for\n") +
                                            WorkoutsScroll::UtcDayText(workout->start_at));
            else
                SetText(me->trainLabel, TrainOn(*me->currentRoadInfo));
            if (auto* gateway = MobileGateway::instance)
                gateway->SendNav("workout_details",
                                 me->currentRoadInfo->uuid + "_" + std::to_string(workout->id) +
                                     "?source=" + std::to_string(workout->source));
            SetText(me->detailRoadName, me->currentRoadInfo->label);
        },
        [](const std::string& error, const std::string&) {
            Log::Warning("Cat9Manager: the workout's road did not load: " + error);
        });
}

// --- Intensity -----------------------------------------------------------------------------------

void Cat9Manager::ChangeGraphFTP(float val) {
    const LoginManager* login = LoginManager::instance;
    if (!login || !login->loggedInUserInfo) return;
    // The slider value 1 is neutral and each unit is worth a tenth of FTP. For val = 2 and an FTP
    // of 250, a = 0.1, m = 1.1 and p = 10, and the text reads "Current: 250 +25"; for val = 0 it
    // reads "Current: 250 -25".
    const double a = (static_cast<double>(val) - 1) * 0.1;
    const double m = 1 + a;
    const double p = (m - 1) * 100;
    const int ftp = UserFtp();
    std::string text = "Current: " + std::to_string(ftp);
    if (p >= 1 || p <= -1) text += " " + std::string(p > 0 ? "+" : "") + Fixed(p * ftp / 100, 0);
    SetText(detailFTP, text);

    WorkoutGraph* graph = detailGraph.Get();
    if (graph) {
        if (NodePtr line = graph->graphFTPLine.lock()) {
            // The graph draws at its stand-in FTP when the rider has none; the line follows it.
            const float drawnFtp = ftp == 0 ? WorkoutGraph::kDefaultFtp : static_cast<float>(ftp);
            // The offset uses 1 - a, not m, so raising the intensity brings the line nearer to
            // zero. With heightUnit 2 and an FTP of 200 it is -400 at val = 1 and -360 at val = 2.
            line->anchoredPosition = {0, -static_cast<float>(1 - a) * graph->heightUnit * drawnFtp};
        }
        // Reads from the graph's workout and writes to the selected one, so steps do not add up:
        // 200 becomes 220 at val = 2 and 180 at val = 0, wherever the slider stood before.
        // StartWorkoutOnCurrentRoad copies the selected workout, so the ride gets the scaled
        // powers.
        if (graph->currentWorkout && selectedWorkoutInfo) {
            const auto& unscaled = graph->currentWorkout->intervals;
            auto& scaled = selectedWorkoutInfo->intervals;
            for (std::size_t i = 0; i < unscaled.size() && i < scaled.size(); ++i)
                if (unscaled[i] && scaled[i])
                    scaled[i]->power = static_cast<float>(m * unscaled[i]->power);
        }
    }
    if (auto* gateway = MobileGateway::instance) gateway->GraphFTPChange(val);
    currentGraphFTP = val;
    if (graph && selectedWorkoutInfo) graph->UpdateIntervalsValues(selectedWorkoutInfo->intervals);
}

// --- The road ------------------------------------------------------------------------------------

void Cat9Manager::ChangeWorkoutRoad() {
    if (!roadInfos) return;
    // Until the workout's own road arrived there is nothing to cycle back to.
    if (!defaultRoadInfo) return;
    // Each tap moves one road on: first the roads of type 0 whose label differs from the
    // default's, then the default, then round again. With candidates A and B the taps give A, B,
    // default, A. The list is rebuilt each time because the default changes with the workout.
    std::vector<RoadPtr> candidates;
    for (const auto& road : *roadInfos)
        if (road && road->label != defaultRoadInfo->label && road->type == 0)
            candidates.push_back(road);
    RoadPtr taken;
    if (roadIndex < static_cast<int>(candidates.size())) {
        taken = candidates[static_cast<std::size_t>(roadIndex)];
        ++roadIndex;
    } else {
        taken = defaultRoadInfo;
        roadIndex = 0;
    }
    // customRoad outlives this workout: SetDetailsPageInfo puts it on the next one opened.
    currentRoadInfo = customRoad = taken;
    SetText(trainLabel, TrainOn(*taken));
    SetText(detailRoadName, taken->label);
    SendDetailsNav(taken);
}

// --- Starting ------------------------------------------------------------------------------------

void Cat9Manager::StartWorkoutOnCurrentRoad() {
    if (!currentRoadInfo || !selectedWorkoutInfo) return;
    // The player takes this copy only once the start is sent: a refused start leaves its
    // current workout as it was.
    pendingStart_ = std::make_shared<APIDef::WorkoutInfo>();
    pendingStart_->AssignWorkoutInfo(*selectedWorkoutInfo);
    // The road, its section and its direction are fixed at the tap; the reply below only supplies
    // the record whose uuid is sent. A start section of 0 is replaced by 20.
    const RoadPtr road = currentRoadInfo;
    const int section = road->start_section_normal == 0 ? 20 : road->start_section_normal;
    const bool reversed = road->flipped == "1";
    SetTrainInteractable(false);
    WaitOverlay(true);
    Ref<Cat9Manager> self(this);
    DataRetriever::GetAllRoads(
        [self, road, section, reversed](DataRetriever::Roads fresh) {
            Cat9Manager* me = self.Get();
            if (!me) return;
            // The whole list is searched by uuid before ids are considered, so a road that merely
            // shares the id cannot win over an exact uuid match further down.
            for (const auto& r : fresh)
                if (r && r->uuid == road->uuid) {
                    Log::Info("road to start ID is:" + std::to_string(r->id));
                    me->StartRide(r, section, reversed);
                    return;
                }
            Log::Info("road to start uuid not found, checking for same ID");
            for (const auto& r : fresh)
                if (r && r->id == road->id) {
                    Log::Info("starting same road with new ID");
                    me->StartRide(r, section, reversed);
                    return;
                }
            me->GiveUpStart(kNoRoadServer);
        },
        [self] {
            if (Cat9Manager* me = self.Get()) me->GiveUpStart(kNoRoadData);
        });
}

// Undoes what StartWorkoutOnCurrentRoad set up, then tells the rider why. The cleanup comes before
// the PageManager check, so it happens even when no popup can be shown.
void Cat9Manager::GiveUpStart(const std::string& message) {
    WaitOverlay(false);
    SetTrainInteractable(true);
    pendingStart_.reset();
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    pm->ShowCustomPopup(
        "", message,
        {PageManager::CustomPopupButton(
            "Ok",
            [] {
                PageManager* p = PageManager::instance;
                if (!p) return;
                p->JumpToPage("2", "0");
                Cat2Home* home = p->cat2Home.Get();
                if (ActivityBrowser* browser = home ? home->browser.Get() : nullptr) {
                    browser->Reset();
                    browser->OpenWorkoutTab();
                }
            },
            true)},
        "", false, 200);
}

void Cat9Manager::StartRide(const RoadPtr& road, int section, bool reversed) {
    SetTrainInteractable(true);
    WaitOverlay(false);
    if (!road) return;
    switch (Cat5Manager::CheckStartRide()) {
        case Cat5Manager::StartCheck::noScreenApp:
            Log::Info("no screen app");
            Cat5Manager::ShowNoScreenAppPopup();
            break;
        case Cat5Manager::StartCheck::busy:
            Cat5Manager::ShowBusyPopup();
            break;
        case Cat5Manager::StartCheck::ok:
            // The order matters: CurrentWorkoutID below is read from the player, so the workout
            // has to be assigned before the start is sent. The no-app and busy cases do not come
            // here and leave the player's workout alone.
            if (pendingStart_) WorkoutManager::WorkoutPlayer::AssignNewWorkout(*pendingStart_);
            pendingStart_.reset();
            Cat5Manager::SendStartAndOpenRiding(road->uuid, section, reversed, "", false,
                                                WorkoutManager::WorkoutPlayer::CurrentWorkoutID());
            DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kWorkout, true);
            break;
    }
}

}  // namespace nolvi
