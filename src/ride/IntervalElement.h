#pragma once

#include <memory>

#include "backend/records/WorkoutRecords.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace nolvi {

// One row of the interval list: an interval's duration and target watts, coloured by its result;
// the current interval's row carries the skip, + and - buttons.
class IntervalElement : public Cloneable<IntervalElement> {
public:
    using Interval = APIDef::WorkoutInfo::Interval;
    using WorkoutType = APIDef::WorkoutInfo::WorkoutType;
    using IntervalResult = APIDef::WorkoutInfo::IntervalResult;

    Ref<Text> TargetTime, TargetWatts;
    // The watts' unit beside them, coloured with them; may be missing.
    Ref<Text> wattsUnit;
    NodeRef SkipIntervalBtn, IncreaseIntervalBtn, DecreaseIntervalBtn;
    std::shared_ptr<Interval> currentInterval;
    Ref<Image> bg;
    WorkoutType workoutType = WorkoutType::NormalWorkout;
    // Scene values.
    Color defaultColor, defaultTextColor, highlightColor, highlightTextColor;
    Color failedIntervalColor, successIntervalColor;

    // Shows the interval and wires the row's buttons; once per row.
    void SetupInterval(std::shared_ptr<Interval> interval, WorkoutType type);
    // - unless the current workout is scaled to its minimum, + unless to its maximum.
    void SetupIntervalBtns();
    void intervalResult(IntervalResult result);
    void HighlightCurrentInterval(bool highlight);
    // Shows the three buttons when asked, never for a group ride.
    void ActivateSkipBtn(bool show);
    void UpdateIntervalTarget(const Interval& interval);

    void RemapReferences(const CloneMap& map) override;

private:
    void Paint(const Color& background, const Color& text);
};

}  // namespace nolvi
