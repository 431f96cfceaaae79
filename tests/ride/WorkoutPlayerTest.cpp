#include <string>
#include <vector>

#include "ride/IntervalListFixture.h"
#include "ride/WorkoutManager.h"

namespace nolvi::testing {
namespace {

using Player = WorkoutManager::WorkoutPlayer;

class WorkoutPlayerTest : public IntervalListFixture {
protected:
    static nlohmann::json Points(int from, int count) {
        nlohmann::json points = nlohmann::json::array();
        for (int i = 0; i < count; ++i) points.push_back({{"x", from + i}, {"y", 200}});
        return points;
    }
    void PowerUpdate(const nlohmann::json& points) {
        ScreenAppRequest("workout_power_update", {{"graphPoints", points}});
    }
};

// The start of a workout ride sends the workout and its progress so far before the start
// itself, each time the start goes out again; the ride carries the workout's id.
TEST_F(WorkoutPlayerTest, AStartSendsTheWorkoutAndItsProgressFirst) {
    Player::AssignNewWorkout(Read(Workout({{300, 200}, {60, 320}})));
    EXPECT_EQ(Player::CurrentWorkoutID(), "41");
    PowerUpdate(Points(0, 3));
    Socket()->ClearSent();
    gateway().StartRide(kRoadUuid, 4, false, "", false, Player::CurrentWorkoutID());
    h.Advance(0.1);
    const auto frames = Sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]["request"], "start_ride_workout");
    EXPECT_EQ(frames[1]["request"], "start_ride");
    EXPECT_EQ(frames[1]["payload"]["workoutId"], "41");
    const auto& payload = frames[0]["payload"];
    EXPECT_EQ(payload["workoutInfo"]["id"], 41);
    EXPECT_EQ(payload["workoutInfo"]["intervals"][1]["power"], 320);
    EXPECT_EQ(payload["workoutInfo"]["initialIntervals"].size(), 2u);
    EXPECT_EQ(payload["powerGraphPoints"], Points(0, 3));
}

// The Screen App's updates replace the workout by a private copy; its points are kept only
// while a workout runs; an update that does not fit changes nothing.
TEST_F(WorkoutPlayerTest, TheScreenAppsFramesFeedThePlayer) {
    PowerUpdate(Points(0, 2));
    EXPECT_TRUE(Player::CurrentWorkoutIntervalsProgress.empty()) << "no workout runs";
    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300}}));
    ASSERT_NE(Player::CurrentWorkout, nullptr);
    EXPECT_EQ(Player::CurrentWorkout->intervals[0]->result,
              APIDef::WorkoutInfo::IntervalResult::Success);
    PowerUpdate(Points(0, 2));
    PowerUpdate(Points(2, 1));
    EXPECT_EQ(Player::CurrentWorkoutIntervalsProgress.size(), 3u);
    EXPECT_EQ(Player::CurrentWorkoutIntervalsProgress[2].x, 2);

    const auto before = Player::CurrentWorkout;
    WorkoutUpdate({{"id", 9}, {"intervals", "many"}});
    EXPECT_TRUE(h.Logged("dropped a workout update that does not fit: "));
    EXPECT_EQ(Player::CurrentWorkout, before);
    ScreenAppRequest("workout_update", {{"workoutInfo", nullptr}});
    EXPECT_TRUE(h.Logged("Workout update error!"));
    EXPECT_EQ(Player::CurrentWorkout, before);

    // The copy is the player's own: the record it came from may change.
    APIDef::WorkoutInfo source = Read(Workout({{60, 250}}));
    Player::AssignNewWorkout(source);
    source.intervals[0]->power = 999;
    EXPECT_EQ(Player::CurrentWorkout->intervals[0]->power, 250);
    EXPECT_EQ(Player::CurrentWorkout->initialIntervals[0]->power, 250);
}

// A Screen App that keeps sending points cannot grow the list without end.
TEST_F(WorkoutPlayerTest, TheProgressListIsCapped) {
    WorkoutUpdate(Workout({{60, 200}}));
    PowerUpdate(Points(0, 15000));
    PowerUpdate(Points(15000, 6000));
    PowerUpdate(Points(21000, 10));
    EXPECT_EQ(Player::CurrentWorkoutIntervalsProgress.size(), Player::kMaxProgressPoints);
    EXPECT_EQ(Player::CurrentWorkoutIntervalsProgress.back().x, 19999);
    EXPECT_EQ(h.CountLogged("later ones are dropped"), 1);
    // A new ride starts a new list, and a new warning when it fills.
    Player::ResetCurrentWorkoutIntervals();
    PowerUpdate(Points(0, 20001));
    EXPECT_EQ(h.CountLogged("later ones are dropped"), 2);
}

// The end of the ride moves the workout to the summary's slots; each summary sends it back.
TEST_F(WorkoutPlayerTest, AFinishedWorkoutGoesBackWithEverySummary) {
    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300, 2}}));
    PowerUpdate(Points(0, 4));
    Player::SendLatestWorkout();
    h.Advance(0.1);
    EXPECT_TRUE(Sent("end_ride_workout").empty()) << "nothing finished yet";

    Player::CurrentWorkoutFinished();
    EXPECT_EQ(Player::CurrentWorkout, nullptr);
    EXPECT_EQ(Player::CurrentWorkoutID(), "");
    EXPECT_TRUE(Player::CurrentWorkoutIntervalsProgress.empty());
    EXPECT_TRUE(h.Logged("Reset current workout!"));
    PowerUpdate(Points(10, 2));  // a late frame changes nothing of the finished ride
    Player::SendLatestWorkout();
    Player::SendLatestWorkout();
    h.Advance(0.1);
    const auto sent = Sent("end_ride_workout");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["payload"]["workoutInfo"]["id"], 41);
    EXPECT_EQ(sent[1]["payload"]["workoutInfo"]["intervals"][1]["result"], 2);
    EXPECT_EQ(sent[1]["payload"]["powerGraphPoints"], Points(0, 4));
    EXPECT_TRUE(h.Logged("Send Workout summary end ride request!"));
}

// A ride without a workout clears the summary's workout and the resume point's workout id.
TEST_F(WorkoutPlayerTest, EndingARideWithoutAWorkoutForgetsTheLastOne) {
    WorkoutUpdate(Workout({{60, 200, 1}}));
    PowerUpdate(Points(0, 2));
    Player::CurrentWorkoutFinished();
    roads().resumeWorkoutId = "41";
    Player::CurrentWorkoutFinished();
    EXPECT_TRUE(h.Logged("Reset everything about workout!"));
    EXPECT_EQ(Player::LastUsedWorkout, nullptr);
    EXPECT_TRUE(Player::LastWorkoutIntervalsProgress.empty());
    EXPECT_EQ(roads().resumeWorkoutId, "");
    Player::SendLatestWorkout();
    h.Advance(0.1);
    EXPECT_TRUE(Sent("end_ride_workout").empty());
}

// The slots are static: each app starts without the workout of the one before.
TEST_F(WorkoutPlayerTest, ANewAppStartsWithoutAWorkout) {
    WorkoutUpdate(Workout({{60, 200}}));
    Player::CurrentWorkoutFinished();
    WorkoutUpdate(Workout({{60, 200}}));
    PowerUpdate(Points(0, 2));
    Player::MenuSelectedWorkout = Player::CurrentWorkout;
    PowerUpdate(Points(0, Player::kMaxProgressPoints + 1));
    EXPECT_EQ(h.CountLogged("later ones are dropped"), 1);
    h.Restart();
    EXPECT_EQ(Player::CurrentWorkout, nullptr);
    EXPECT_EQ(Player::LastUsedWorkout, nullptr);
    EXPECT_EQ(Player::MenuSelectedWorkout, nullptr);
    EXPECT_TRUE(Player::CurrentWorkoutIntervalsProgress.empty());
    EXPECT_TRUE(Player::LastWorkoutIntervalsProgress.empty());
    // A full list of this app warns again.
    Player::AssignNewWorkout(Read(Workout({{60, 200}})));
    Player::UpdateCurrentWorkoutProgress(
        Player::Points(Player::kMaxProgressPoints + 1, CommandRequest::GraphPoint{}));
    EXPECT_EQ(h.CountLogged("later ones are dropped"), 2);
}

}  // namespace
}  // namespace nolvi::testing
