#include "ride/ScrollViewIntervalsManager.h"

#include <cmath>
#include <string>

#include "app/PageManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ride/CatXRiding.h"
#include "ride/WorkoutManager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

using Result = APIDef::WorkoutInfo::IntervalResult;

Node* ScrollViewIntervalsManager::Content() {
    if (!scrollRect) scrollRect = GetNode().GetComponent<ScrollRect>();
    if (!Alive(content) && scrollRect) content = scrollRect->content;
    return content.lock().get();
}

void ScrollViewIntervalsManager::GetIntervals() {
    workoutEnded = false;
    // Activation may come again for the same ride: its rows are built once, not twice.
    ResetScrollView();
    const auto workout = WorkoutManager::WorkoutPlayer::CurrentWorkout;
    if (!workout) return;
    SpawnRows(*workout);
    for (std::size_t i = 0; i < workout->intervals.size(); ++i) {
        if (workout->intervals[i]->result != Result::Normal) continue;
        if (IntervalElement* row = elementsSpawned[i].Get()) row->HighlightCurrentInterval(true);
        currentInterval = workout->intervals[i];
        EnableErgMode();
        break;
    }
}

void ScrollViewIntervalsManager::SpawnRows(const APIDef::WorkoutInfo& workout) {
    Node* parent = Content();
    IntervalElement* original = rowTemplate.Get();
    for (std::size_t i = 0; i < workout.intervals.size(); ++i) {
        IntervalElement* element = nullptr;
        if (parent && original) {
            NodePtr row = GetEngine().Instantiate(original->GetNode(), parent);
            row->SetName("Interval" + std::to_string(i));
            row->SetActive(true);
            element = row->GetComponent<IntervalElement>();
        }
        // A missing row keeps its place, so rows and intervals stay matched by position.
        elementsSpawned.emplace_back(element);
        if (element) element->SetupInterval(workout.intervals[i], workout.type);
    }
}

void ScrollViewIntervalsManager::EnableErgMode() {
    SensorManager* sensors = SensorManager::instance;
    if (!currentInterval || !sensors) return;
    // Halves away from zero, as the Screen App rounds its targets.
    sensors->targetPower =
        sensors->useErgModeForWorkout ? static_cast<int>(std::lround(currentInterval->power)) : -1;
}

void ScrollViewIntervalsManager::IntervalFinished() {
    const auto workout = WorkoutManager::WorkoutPlayer::CurrentWorkout;
    if (!workout) return;
    const auto& intervals = workout->intervals;
    // Rows are matched to intervals by position: another count means another workout shape.
    if (intervals.size() != elementsSpawned.size()) {
        Log::Info("ScrollViewIntervalsManager: the workout now has " +
                  std::to_string(intervals.size()) + " intervals, the rows are built anew");
        ResetScrollView();
        SpawnRows(*workout);
    }
    bool found = false;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        IntervalElement* row = elementsSpawned[i].Get();
        if (intervals[i]->result != Result::Normal || found) {
            if (row) row->intervalResult(intervals[i]->result);
            continue;
        }
        if (row) row->HighlightCurrentInterval(true);
        currentInterval = intervals[i];
        EnableErgMode();
        found = true;
    }
    // A workout without intervals never ends by itself.
    if (intervals.empty() || intervals.back()->result == Result::Normal || workoutEnded) return;
    workoutEnded = true;
    PageManager* pm = PageManager::instance;
    if (CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr) riding->EndWorkout();
}

void ScrollViewIntervalsManager::UpdateIntervalsUI() {
    const auto workout = WorkoutManager::WorkoutPlayer::CurrentWorkout;
    if (!workout) return;
    for (std::size_t i = 0; i < elementsSpawned.size() && i < workout->intervals.size(); ++i)
        if (IntervalElement* row = elementsSpawned[i].Get())
            row->UpdateIntervalTarget(*workout->intervals[i]);
}

void ScrollViewIntervalsManager::ResetScrollView() {
    if (Node* parent = Content())
        for (const NodePtr& child : parent->Children()) {
            // Out of the layout at once; gone at the end of the frame.
            child->SetActive(false);
            GetEngine().Destroy(child.get());
        }
    elementsSpawned.clear();
    // No earlier workout's interval may set the trainer's target again.
    currentInterval.reset();
}

}  // namespace nolvi
