#pragma once

// Workout records: the workout with its intervals, the library lists and the calendar. Unlike the
// other records they make their lists and scale bounds in their constructors, and the workout is
// also written (to the Screen App) in member order. The workout carries the one piece of record
// logic: stepping all interval targets by 5 % of their unscaled values.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Record.h"
#include "platform/ui/Texture.h"

namespace nolvi {

// One workout: data of "workouts/<id>"; element of the library and calendar lists; the
// `workoutInfo` of the Screen App's workout frames.
struct APIDef::WorkoutInfo {
    enum class WorkoutType : int { NormalWorkout = 0, GroupRideWorkout = 1 };
    enum class IntervalResult : int { Normal = 0, Success = 1, Failed = 2 };

    struct Interval {
        int duration = 0;  // seconds
        float power = 0;   // target watts: what the scaling changes
        float cadence = 0;
        std::optional<std::string> note;
        float avgPower = 0;
        IntervalResult result = IntervalResult::Normal;  // colours the interval in the graphs

        void AssignInterval(const Interval& interval);
        NOLVI_RECORD(Interval, duration, power, cadence, note, avgPower, result);
    };
    using IntervalList = std::vector<std::shared_ptr<Interval>>;

    WorkoutInfo() {}

    WorkoutType type = WorkoutType::NormalWorkout;
    int id = 0;  // 0: still to be fetched
    std::optional<std::string> name;
    std::int64_t start_at = 0;  // planned day of a calendar workout, Unix seconds
    int source = 0;             // 1 uploaded by the user, 3 from the training calendar
    std::optional<std::string> description;
    std::optional<std::string> banner_url;
    std::optional<std::string> icon_url;
    int duration = 0;  // seconds
    float tss = 0;
    float ifs = 0;
    IntervalList intervals;         // current targets
    TexturePtr texture;             // local: the graph drawn once by the lists; not in JSON
    IntervalList initialIntervals;  // unscaled targets, index for index with intervals
    int currentScale = 0;
    int maxScale = 2;
    int minScale = -2;
    std::function<void()> onIntervalsTargetUpdated;  // local; not in JSON

    bool isScaledMax() const { return currentScale >= maxScale; }
    bool isScaledMin() const { return currentScale <= minScale; }

    // Makes this record a deep copy of info for playing: no interval is shared with info.
    // start_at, source, texture and onIntervalsTargetUpdated stay this record's own.
    void AssignWorkoutInfo(const WorkoutInfo& info);
    // One step harder (increase) or easier, within the bounds; tells the Screen App.
    void ChangeIntervalTargets(bool increase);

    // The constructor keeps the member check out, so texture and the callback stay unlisted.
    NOLVI_RECORD(WorkoutInfo, type, id, name, start_at, source, description, banner_url, icon_url,
                 duration, tss, ifs, intervals, initialIntervals, currentScale, maxScale, minScale);
};

// The workout library: data of "workouts/library".
struct APIDef::WorkoutPlansLists {
    std::vector<std::shared_ptr<WorkoutInfo>> library;
    std::vector<std::shared_ptr<WorkoutInfo>> uploads;
    std::vector<std::shared_ptr<WorkoutInfo>> calendar;
    NOLVI_RECORD(WorkoutPlansLists, library, uploads, calendar);
};

// The planned workouts: data of "workouts/calendar". The reply is read in either shape, a bare
// list of workouts or {"calendar": [...]}, so every reader of it agrees whichever one arrives.
struct APIDef::WorkoutsPlansTP {
    std::vector<std::shared_ptr<WorkoutInfo>> calendar;

    template <std::same_as<Json> J>
    friend bool NolviReadJson(const J& j, WorkoutsPlansTP& v, record_detail::Misfit* why) {
        if (j.is_array()) return record_detail::ReadValue(j, v.calendar, why);
        if (!record_detail::ReadObject(j, why)) return false;
        return record_detail::ReadKey(j, "calendar", v.calendar, why);
    }
    template <std::same_as<Json> J>
    friend void NolviWriteJson(J& j, const WorkoutsPlansTP& v) {
        record_detail::BeginObject(j, 1);
        record_detail::WriteValue(record_detail::AppendKey(j, "calendar"), v.calendar);
    }
};

}  // namespace nolvi
