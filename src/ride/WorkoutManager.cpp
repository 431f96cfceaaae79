/*
 * Keeps a ride's workout in static slots and moves it from the running ride to the last finished
 * one. A start copies the record in, progress points gather beside it, and finishing copies both
 * into the last slots before the current ones are emptied. SendLatestWorkout reads the last slots
 * alone, so finishing has to come before sending. The slots belong to no page and hold their
 * contents until a reset or Clear.
 */
#include "ride/WorkoutManager.h"

#include "app/PageManager.h"
#include "link/MobileGateway.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

using Player = WorkoutManager::WorkoutPlayer;

std::shared_ptr<APIDef::WorkoutInfo> Player::CurrentWorkout;
Player::Points Player::CurrentWorkoutIntervalsProgress;
std::shared_ptr<APIDef::WorkoutInfo> Player::LastUsedWorkout;
Player::Points Player::LastWorkoutIntervalsProgress;
std::shared_ptr<APIDef::WorkoutInfo> Player::MenuSelectedWorkout;
bool Player::progressCapLogged_ = false;

namespace {

std::shared_ptr<APIDef::WorkoutInfo> CopyOf(const APIDef::WorkoutInfo& workout) {
    auto copy = std::make_shared<APIDef::WorkoutInfo>();
    copy->AssignWorkoutInfo(workout);
    return copy;
}

}  // namespace

std::string Player::CurrentWorkoutID() {
    return CurrentWorkout ? std::to_string(CurrentWorkout->id) : std::string();
}

// Works on a copy, so target changes during the ride stay out of the caller's record. Progress
// already gathered is not cleared here.
void Player::AssignNewWorkout(const APIDef::WorkoutInfo& workout) {
    CurrentWorkout = CopyOf(workout);
}

void Player::UpdateCurrentWorkoutProgress(const Points& points) {
    if (!CurrentWorkout) return;
    for (const auto& point : points) {
        // Tested before each point, so a batch that crosses the cap is kept in part: with 19998
        // points held and 5 arriving, 2 are stored. The flag limits the warning to one until the
        // progress is reset.
        if (CurrentWorkoutIntervalsProgress.size() >= kMaxProgressPoints) {
            if (!progressCapLogged_)
                Log::Warning("WorkoutPlayer: the ride's progress holds " +
                             std::to_string(kMaxProgressPoints) +
                             " points, later ones are dropped");
            progressCapLogged_ = true;
            return;
        }
        CurrentWorkoutIntervalsProgress.push_back(point);
    }
}

void Player::ChangeIntervalsTarget(bool increase) {
    if (!CurrentWorkout) return;
    // At a bound the record steps and sends nothing, and the rows show what they showed.
    CurrentWorkout->ChangeIntervalTargets(increase);
    PageManager* pm = PageManager::instance;
    if (CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr) riding->UpdateIntervalsUI();
}

void Player::CurrentWorkoutFinished() {
    // A ride that ends without a workout empties the last slots as well, so SendLatestWorkout
    // cannot send an earlier ride's workout.
    if (!CurrentWorkout) {
        ResetEverything();
        return;
    }
    // Both copies have to be made before ResetCurrentWorkout, which empties the progress along
    // with the workout.
    LastUsedWorkout = CopyOf(*CurrentWorkout);
    LastWorkoutIntervalsProgress = CurrentWorkoutIntervalsProgress;
    ResetCurrentWorkout();
}

void Player::SendLatestWorkout() {
    if (!LastUsedWorkout) return;
    if (MobileGateway* gateway = MobileGateway::instance)
        gateway->SendEndRideWorkout(WriteRecord(*LastUsedWorkout), LastWorkoutIntervalsProgress);
}

// MenuSelectedWorkout is left in place; Clear is what empties it.
void Player::ResetEverything() {
    Log::Info("Reset everything about workout!");
    ResetCurrentWorkoutIntervals();
    ResetCurrentWorkout();
    ResetLastUsedWorkout();
    // The next ride is no workout ride.
    PageManager* pm = PageManager::instance;
    if (Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr) roads->resumeWorkoutId.clear();
}

void Player::ResetCurrentWorkout() {
    Log::Info("Reset current workout!");
    CurrentWorkout.reset();
    ResetCurrentWorkoutIntervals();
}

void Player::ResetLastUsedWorkout() {
    LastUsedWorkout.reset();
    LastWorkoutIntervalsProgress = Points();
}

// Assigning a fresh vector lets go of the old storage, which clear() would keep. The flag goes
// back with the points so that the next ride can warn again.
void Player::ResetCurrentWorkoutIntervals() {
    CurrentWorkoutIntervalsProgress = Points();
    progressCapLogged_ = false;
}

void Player::Clear() {
    CurrentWorkout.reset();
    CurrentWorkoutIntervalsProgress = Points();
    LastUsedWorkout.reset();
    LastWorkoutIntervalsProgress = Points();
    MenuSelectedWorkout.reset();
    progressCapLogged_ = false;
}

}  // namespace nolvi
