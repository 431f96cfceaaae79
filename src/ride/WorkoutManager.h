#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/WorkoutRecords.h"
#include "link/CommandRequest.h"

namespace nolvi {

// The workout side of a ride: what the running ride plays, the last finished workout with its
// progress for the summary, and the workout picked on the events pages. Main thread only.
struct WorkoutManager {
    struct WorkoutPlayer {
        using Points = std::vector<CommandRequest::GraphPoint>;
        // Private deep copies; null when none.
        static std::shared_ptr<APIDef::WorkoutInfo> CurrentWorkout;
        static Points CurrentWorkoutIntervalsProgress;
        static std::shared_ptr<APIDef::WorkoutInfo> LastUsedWorkout;
        static Points LastWorkoutIntervalsProgress;
        // Picked on the events pages: a reference, not a copy.
        static std::shared_ptr<APIDef::WorkoutInfo> MenuSelectedWorkout;
        // CurrentWorkout's id as decimal text, "" without one.
        static std::string CurrentWorkoutID();

        static void AssignNewWorkout(const APIDef::WorkoutInfo& workout);
        static void UpdateCurrentWorkoutProgress(const Points& points);
        static void ChangeIntervalsTarget(bool increase);
        static void CurrentWorkoutFinished();
        static void SendLatestWorkout();
        static void ResetEverything();
        static void ResetCurrentWorkout();
        static void ResetLastUsedWorkout();
        static void ResetCurrentWorkoutIntervals();

        // The progress points kept of one ride; a Screen App that keeps sending cannot grow
        // the list without end (two hours at one point a second stay well inside).
        static constexpr std::size_t kMaxProgressPoints = 20000;
        // Empties every slot without logging or touching a page: each App starts clean.
        static void Clear();

    private:
        static bool progressCapLogged_;
    };
};

}  // namespace nolvi
