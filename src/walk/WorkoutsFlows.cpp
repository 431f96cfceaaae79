/*
 * Plays a workout through the app's pages by tapping, one short step per Frame call. Each stage
 * either returns, to be tried again on the next call, or acts and moves on through Next, which
 * also renews the deadline. Finish ends the tour, with an empty error for success, and reports
 * only the first time. Start has to come first, as Frame does nothing while the stage is Idle.
 * Near the end a RideEnd takes over the frames and its result becomes the tour's. The demo and the
 * walk each own such a tour.
 */
#include "walk/WorkoutsFlows.h"

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "home/Cat9Manager.h"
#include "home/WorkoutsScroll.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "walk/Demo.h"
#include "walk/RideFlows.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// The limit for one stage, not for the whole tour. A hold is spent inside it, so a hold longer
// than this would time out.
constexpr double kStageSeconds = 15;
constexpr const char* kRows = "Pages/9-0/WorkoutsList/WorkoutsScroll/Content";

Cat9Manager* Workouts() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->Cat9Manager.Get() : nullptr;
}

// The page key alone is not enough: the switch must be over and the wait screen gone. Without a
// page manager the answer is false, so a waiting stage just tries again.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key && !Shown(pm->waitScreen);
}

// A node that exists but is hidden counts as missing, so a stage does not act on a page that is
// not showing.
Node* Find(const std::string& path) {
    PageManager* pm = PageManager::instance;
    Node* node = pm ? pm->GetNode().Find(path) : nullptr;
    return node && node->ActiveInHierarchy() ? node : nullptr;
}

// The library row of a workout, or nullptr while it is not shown.
Node* Row(const std::string& name) {
    Node* content = Find(kRows);
    if (!content) return nullptr;
    // The first active match wins. The pointer is only borrowed from the content node, so the
    // stages look the row up again instead of keeping it.
    for (const auto& row : content->Children())
        if (row->ActiveSelf())
            if (Node* n = row->Find("NameTxt"); n && n->GetComponent<Text>()->text == name)
                return row.get();
    return nullptr;
}

// Counts the data behind the scroll, not the row nodes; 0 when there is no list yet.
std::size_t Listed(Cat9Manager& workouts) {
    auto* list = workouts.workoutsScroll.Get();
    return list && list->parameters.WorkoutsList ? list->parameters.WorkoutsList->size() : 0;
}

}  // namespace

// An empty `done` is tolerated, but `step` is called unchecked and must hold a function.
WorkoutsTour::WorkoutsTour(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

// Defined here because the header only declares RideEnd, and unique_ptr needs the whole type to
// delete it.
WorkoutsTour::~WorkoutsTour() = default;

// Can report before it returns: without workouts pages, `done` runs inside this call.
void WorkoutsTour::Start() {
    if (!Workouts()) {
        Finish("no workouts pages");
        return;
    }
    Next(Stage::WaitPanel);
}

void WorkoutsTour::Next(Stage stage) {
    stage_ = stage;
    deadline_ = After(kStageSeconds);
}

void WorkoutsTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    // Set before the callback, so a Frame or Finish called from within it does nothing.
    stage_ = Stage::Done;
    if (done_) done_(error);
}

void WorkoutsTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    // Comes before the deadline check: Ending gets no deadline of its own, and the one left from
    // HoldRiding would cut the ride's end short.
    if (rideEnd_) {
        rideEnd_->Frame();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitPanel     ? "the side panel did not open the workouts"
               : stage_ == Stage::WaitLibrary ? "the workout library did not show"
               : stage_ == Stage::WaitDetail  ? "the workout's detail did not show"
               : stage_ == Stage::WaitRiding  ? "the workout did not start"
                                              : "the workouts stalled");
        return;
    }
    Cat9Manager* workouts = Workouts();
    PageManager* pm = PageManager::instance;
    SidePanel* panel = pm ? pm->sidePanel.Get() : nullptr;
    // Not an error yet; if they stay away, the stage's deadline reports it.
    if (!workouts || !panel) return;
    switch (stage_) {
        case Stage::WaitPanel:
            if (pm->switchingBetweenScreens || Shown(panel->BlockingImg) || Shown(pm->waitScreen))
                return;
            // Opening the panel and choosing the item take separate frames: the stage stays the
            // same until a later call sees the panel open.
            if (!panel->isOpen) {
                TapOn(panel->menuButton.lock().get());
                return;
            }
            if (!TapOn(panel->GetNode().Find("Panel/Items/Workouts"))) return;
            step_("workouts: opened from the side panel");
            Next(Stage::WaitLibrary);
            return;
        case Stage::WaitLibrary:
            if (!SettledOn("9-0") || panel->isOpen || Shown(panel->BlockingImg)) return;
            // The page can be settled with its rows still to come, so the row itself is awaited
            // too.
            if (!Row(kWorkout)) return;
            step_("workouts: library with " + std::to_string(Listed(*workouts)) + " workouts");
            holdUntil_ = After(hold_);
            Next(Stage::HoldLibrary);
            return;
        case Stage::HoldLibrary:
            if (now < holdUntil_) return;
            if (TapOn(Row(kWorkout))) Next(Stage::WaitDetail);
            return;
        case Stage::WaitDetail: {
            const Button* train = workouts->trainBtn.Get();
            // The road is checked here because its label is read right below.
            if (!SettledOn("9-1") || !train || !train->interactable || !workouts->currentRoadInfo)
                return;
            step_("workouts: " + std::string(kWorkout) + " on " + workouts->currentRoadInfo->label);
            holdUntil_ = After(hold_);
            Next(Stage::HoldDetail);
            return;
        }
        case Stage::HoldDetail: {
            if (now < holdUntil_) return;
            // Past the detail page's own reset of the intensity.
            Slider* slider = workouts->ergSlider.Get();
            if (!slider) return;
            // Set directly rather than dragged. If the tap below fails, the next frame sets the
            // same value again, which does no harm.
            slider->SetValue(2);
            if (!TapOn(Find("Pages/9-1/Road/ChangeRoadBtn"))) return;
            // Read after the tap and kept, since the later notes and the facts name this road.
            road_ = workouts->currentRoadInfo ? workouts->currentRoadInfo->label : "?";
            step_("workouts: intensity +10 %, CHANGE ROAD to " + road_);
            holdUntil_ = After(hold_);
            Next(Stage::HoldHarder);
            return;
        }
        case Stage::HoldHarder:
            if (now < holdUntil_) return;
            if (!TapOn(Find("Pages/9-1/DP_TrainBtn"))) return;
            step_("workouts: TRAIN ON " + road_);
            Next(Stage::WaitRiding);
            return;
        case Stage::WaitRiding: {
            // `pm` cannot be null here: `panel` came from it and was checked above.
            const CatXRiding* riding = pm->CatXRiding.Get();
            if (!SettledOn("10-0") || !riding || !riding->ridingModeEnabled ||
                !riding->IsCurrentlyRiding())
                return;
            step_("workouts: riding the workout on the Screen App");
            facts_ = "workouts: started " + std::string(kWorkout) + " at +10 % on " + road_;
            holdUntil_ = After(hold_);
            Next(Stage::HoldRiding);
            return;
        }
        case Stage::HoldRiding:
            if (now < holdUntil_) return;
            // Set before RideEnd starts, so that a result reported from inside its Start is not
            // overwritten. Finish leaves `rideEnd_` in place, as it may be running in a call from
            // that very object.
            stage_ = Stage::Ending;
            rideEnd_ = std::make_unique<RideEnd>(
                [this](const std::string& error) { Finish(error); }, step_, true, hold_);
            rideEnd_->Start();
            return;
        case Stage::Idle:
        case Stage::Ending:
        case Stage::Done:
            return;
    }
}

// The demo's step after the quick ride: a library workout made harder and started.
void Demo::WorkoutsLibraryStep() {
    Note(
        "Workouts from the side panel, a workout's detail, the slider to +10 %, CHANGE ROAD, "
        "TRAIN ON, end the ride");
    workoutsLibrary_ = std::make_unique<WorkoutsTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(workoutsLibrary_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    // Called only once the member is set, because the success callback reads the facts through it.
    workoutsLibrary_->Start();
}

// The walk's step after the quick ride: a library workout ridden and ended, then `then`.
void Walk::WorkoutsLibraryThen(std::function<void()> then) {
    Step("workouts: a library workout at +10 %");
    // With a hold of 0 each hold stage is over by the next frame. On failure the walk ends with 1
    // and `then` is not called.
    workoutsLibrary_ = std::make_unique<WorkoutsTour>(
        [this, then = std::move(then)](const std::string& error) {
            if (!error.empty()) {
                Step("workouts failed: " + error);
                End(1);
                return;
            }
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    workoutsLibrary_->Start();
}

}  // namespace nolvi::walk
