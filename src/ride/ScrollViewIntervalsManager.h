#pragma once

#include <memory>
#include <vector>

#include "backend/records/WorkoutRecords.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/ui/ScrollRect.h"
#include "ride/IntervalElement.h"

namespace nolvi {

// The interval list of a workout ride: one row per interval of the current workout, the
// current one highlighted. The current interval's power is the trainer's ERG target.
class ScrollViewIntervalsManager : public Component {
public:
    using Interval = APIDef::WorkoutInfo::Interval;

    // Scene value: the row every row is copied from (kept outside the content).
    Ref<IntervalElement> rowTemplate;
    // The list's scroll view (on this node) and its content, taken when first needed.
    Ref<ScrollRect> scrollRect;
    NodeRef content;
    std::vector<Ref<IntervalElement>> elementsSpawned;
    // The first interval without a result; none before the rows are built and after they go.
    std::shared_ptr<Interval> currentInterval;
    bool workoutEnded = false;

    // Builds the rows of the current workout (anew when rows exist) and sets the ERG target.
    void GetIntervals();
    // The ERG target: the current interval's watts while ERG is on, -1 (none) while off.
    void EnableErgMode();
    // After a workout update: results, the new current interval, and the end of the workout.
    void IntervalFinished();
    void UpdateIntervalsUI();
    void ResetScrollView();

private:
    Node* Content();
    void SpawnRows(const APIDef::WorkoutInfo& workout);
};

}  // namespace nolvi
