#include "ride/WorkoutManager.h"

namespace nolvi {

std::shared_ptr<APIDef::WorkoutInfo> WorkoutManager::WorkoutPlayer::CurrentWorkout;
WorkoutManager::WorkoutPlayer::Points
    WorkoutManager::WorkoutPlayer::CurrentWorkoutIntervalsProgress;
std::shared_ptr<APIDef::WorkoutInfo> WorkoutManager::WorkoutPlayer::LastUsedWorkout;
WorkoutManager::WorkoutPlayer::Points WorkoutManager::WorkoutPlayer::LastWorkoutIntervalsProgress;
std::shared_ptr<APIDef::WorkoutInfo> WorkoutManager::WorkoutPlayer::MenuSelectedWorkout;

std::string WorkoutManager::WorkoutPlayer::CurrentWorkoutID() {
    return CurrentWorkout ? std::to_string(CurrentWorkout->id) : std::string();
}

void WorkoutManager::WorkoutPlayer::AssignNewWorkout(const APIDef::WorkoutInfo&) {}
void WorkoutManager::WorkoutPlayer::UpdateCurrentWorkoutProgress(const Points&) {}
void WorkoutManager::WorkoutPlayer::ChangeIntervalsTarget(bool) {}
void WorkoutManager::WorkoutPlayer::CurrentWorkoutFinished() {}
void WorkoutManager::WorkoutPlayer::SendLatestWorkout() {}
void WorkoutManager::WorkoutPlayer::ResetEverything() {}
void WorkoutManager::WorkoutPlayer::ResetCurrentWorkout() {}
void WorkoutManager::WorkoutPlayer::ResetLastUsedWorkout() {}
void WorkoutManager::WorkoutPlayer::ResetCurrentWorkoutIntervals() {}

}  // namespace nolvi
