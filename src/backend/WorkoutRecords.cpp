/*
 * Deep-copies workout records and shifts their interval power targets in steps of 5 percent. Each
 * record pairs two lists by index: intervals holds the targets in use, initialIntervals the
 * unscaled ones. A copy fills both, and a later target change reads the second to rewrite the
 * first, then tells the gateway and the listener.
 */
#include "backend/records/WorkoutRecords.h"

#include <cmath>

#include "link/MobileGateway.h"
#include "platform/Log.h"

namespace nolvi {

void APIDef::WorkoutInfo::Interval::AssignInterval(const Interval& interval) {
    duration = interval.duration;
    power = interval.power;
    cadence = interval.cadence;
    note = interval.note;
    result = interval.result;
    avgPower = interval.avgPower;
}

namespace {

std::shared_ptr<APIDef::WorkoutInfo::Interval> CopyOf(const APIDef::WorkoutInfo::Interval& from) {
    auto copy = std::make_shared<APIDef::WorkoutInfo::Interval>();
    copy->AssignInterval(from);
    return copy;
}

}  // namespace

// Copies get their own Interval objects, so scaling one record leaves the other's powers alone.
// Null entries are dropped, and onIntervalsTargetUpdated keeps its present value.
void APIDef::WorkoutInfo::AssignWorkoutInfo(const WorkoutInfo& info) {
    id = info.id;
    name = info.name;
    description = info.description;
    banner_url = info.banner_url;
    icon_url = info.icon_url;
    duration = info.duration;
    tss = info.tss;
    ifs = info.ifs;
    type = info.type;
    currentScale = info.currentScale;
    maxScale = info.maxScale;
    minScale = info.minScale;
    // Read the source's lists before emptying ours: info may be this record.
    IntervalList sourceIntervals = info.intervals;
    IntervalList sourceInitial = info.initialIntervals;
    intervals.clear();
    initialIntervals.clear();
    for (const auto& entry : sourceInitial)
        if (entry) initialIntervals.push_back(CopyOf(*entry));
    // Taken before the loop, which itself fills initialIntervals; tested inside, it would turn
    // true after the first interval and leave the rest without an unscaled partner.
    const bool unscaledGiven = !initialIntervals.empty();
    for (const auto& entry : sourceIntervals) {
        if (!entry) continue;
        intervals.push_back(CopyOf(*entry));
        if (!unscaledGiven) initialIntervals.push_back(CopyOf(*entry));
    }
}

// At the limit nothing changes and nobody is told.
void APIDef::WorkoutInfo::ChangeIntervalTargets(bool increase) {
    if (increase ? isScaledMax() : isScaledMin()) return;
    currentScale += increase ? 1 : -1;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (i >= initialIntervals.size() || !intervals[i] || !initialIntervals[i]) continue;
        // Single precision throughout, always from the unscaled value, so cut-off parts never add
        // up from step to step and the Screen App's copy computes the same watts.
        const float unscaled = initialIntervals[i]->power;
        const float step = unscaled * static_cast<float>(currentScale) * 5.0f / 100.0f;
        // Truncation is toward zero: 150 at scale 1 gives a step of 7.5 and power 157, at scale -1
        // it gives 143.
        intervals[i]->power = unscaled + std::trunc(step);
    }
    // Only the direction is sent, not the new scale or watts.
    if (MobileGateway::instance)
        MobileGateway::instance->SendChangeIntervalsTargets(increase);
    else
        Log::Warning("WorkoutInfo: no gateway link to tell of the new interval targets");
    // Runs last, so the listener sees the new powers, even without a gateway.
    if (onIntervalsTargetUpdated) onIntervalsTargetUpdated();
}

}  // namespace nolvi
