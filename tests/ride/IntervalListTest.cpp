#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Record.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "ride/IntervalListFixture.h"
#include "ride/WorkoutManager.h"

namespace nolvi::testing {
namespace {

using Player = WorkoutManager::WorkoutPlayer;

class IntervalListTest : public IntervalListFixture {};

// The + and - buttons of the current row step every target by 5 % of its unscaled watts, within
// two steps each way; the Screen App is told of each step taken and of no other.
TEST_F(IntervalListTest, TheStepButtonsScaleEveryTargetFromItsUnscaledWatts) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{300, 200}, {300, 150}})));
    ScrollToList();
    const int target = sensors().targetPower;
    EXPECT_EQ(target, 200);
    struct Step {
        const char* button;
        const char* first;
        const char* second;
    };
    const std::vector<Step> steps = {
        {"IncreaseButton", "210", "157"}, {"IncreaseButton", "220", "165"},
        {"DecreaseButton", "210", "157"}, {"DecreaseButton", "200", "150"},
        {"DecreaseButton", "190", "143"}, {"DecreaseButton", "180", "135"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.button) + " to " + step.first);
        h.Press(Row(0) + step.button);
        h.StepFrames(2);
        EXPECT_EQ(h.TextOf(Row(0) + "Watts"), step.first);
        EXPECT_EQ(h.TextOf(Row(1) + "Watts"), step.second);
    }
    // The Screen App's next update moves the trainer's target, a step does not.
    EXPECT_EQ(sensors().targetPower, target);
    std::vector<bool> sent;
    for (const auto& frame : Sent("change_intervals_target"))
        sent.push_back(frame["payload"]["isEnabled"].get<bool>());
    EXPECT_EQ(sent, (std::vector<bool>{true, true, false, false, false, false}));

    // At the bound the button cannot be pressed and looks so, and a step asked for anyway
    // does nothing.
    EXPECT_FALSE(IsInteractable(Row(0) + "DecreaseButton"));
    EXPECT_TRUE(IsInteractable(Row(0) + "IncreaseButton"));
    EXPECT_LE(GlyphAlpha(Row(0) + "DecreaseButton"), 0.5f) << "dimmed";
    EXPECT_EQ(GlyphAlpha(Row(0) + "IncreaseButton"), 1.f);
    Player::ChangeIntervalsTarget(false);
    h.StepFrames(2);
    EXPECT_EQ(h.TextOf(Row(0) + "Watts"), "180");
    EXPECT_EQ(Sent("change_intervals_target").size(), 6u);
    h.Press(Row(0) + "IncreaseButton");
    h.Press(Row(0) + "IncreaseButton");
    h.Press(Row(0) + "IncreaseButton");
    h.Press(Row(0) + "IncreaseButton");
    h.StepFrames(2);
    EXPECT_EQ(h.TextOf(Row(0) + "Watts"), "220");
    EXPECT_FALSE(IsInteractable(Row(0) + "IncreaseButton"));
    EXPECT_TRUE(IsInteractable(Row(0) + "DecreaseButton"));
    Player::ChangeIntervalsTarget(true);
    h.StepFrames(2);
    EXPECT_EQ(h.TextOf(Row(0) + "Watts"), "220");
    EXPECT_EQ(Sent("change_intervals_target").size(), 10u);
}

// The Screen App's copy may come scaled to a bound: the current row offers only the other step.
TEST_F(IntervalListTest, AWorkoutScaledToABoundOffersOnlyTheOtherStep) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}, {60, 300}})));
    for (int scale : {2, -2}) {
        SCOPED_TRACE(scale);
        nlohmann::json workout = Workout({{60, 200, 1}, {60, 300}});
        workout["currentScale"] = scale;
        WorkoutUpdate(workout);
        EXPECT_EQ(IsInteractable(Row(1) + "IncreaseButton"), scale < 2);
        EXPECT_EQ(IsInteractable(Row(1) + "DecreaseButton"), scale > -2);
    }
}

// Once the ride's end has handed the workout over, the rows' buttons step nothing.
TEST_F(IntervalListTest, AfterTheWorkoutIsHandedOverTheStepsDoNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}})));
    ScrollToList();
    Player::CurrentWorkoutFinished();
    const std::size_t before = Sent("change_intervals_target").size();
    h.Press(Row(0) + "IncreaseButton");
    h.Press(Row(0) + "DecreaseButton");
    h.StepFrames(2);
    EXPECT_EQ(Sent("change_intervals_target").size(), before);
    EXPECT_EQ(h.TextOf(Row(0) + "Watts"), "200");
}

// A workout whose intervals outnumber its unscaled targets steps only those that have one.
TEST_F(IntervalListTest, AnIntervalWithoutAnUnscaledTargetKeepsItsWatts) {
    nlohmann::json workout = Workout({{60, 200}, {60, 300}, {60, 100}});
    workout["initialIntervals"] = nlohmann::json::array(
        {{{"duration", 60}, {"power", 200}}, {{"duration", 60}, {"power", 300}}});
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(workout));
    ScrollToList();
    h.Press(Row(0) + "IncreaseButton");
    h.StepFrames(2);
    EXPECT_EQ(h.TextOf(Row(0) + "Watts"), "210");
    EXPECT_EQ(h.TextOf(Row(1) + "Watts"), "315");
    EXPECT_EQ(h.TextOf(Row(2) + "Watts"), "100");
}

// Rows show each interval's duration and target, coloured by result; the first interval without
// one is current, highlighted with its buttons, and its watts are the trainer's target.
TEST_F(IntervalListTest, TheFirstIntervalWithoutAResultIsCurrent) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(
        Workout({{300, 180, 1}, {90, 320, 2}, {3725, 250}, {90000, 150}, {60, 100}})));
    EXPECT_TRUE(h.IsShown(kIntervals));
    EXPECT_EQ(h.TextOf(std::string(kIntervals) + "/Title"), "INTERVALS");
    EXPECT_EQ(h.TextOf(Row(0) + "Time"), "00:05:00");
    EXPECT_EQ(h.TextOf(Row(2) + "Time"), "01:02:05");
    EXPECT_EQ(h.TextOf(Row(3) + "Time"), "1 day");
    EXPECT_EQ(h.TextOf(Row(2) + "Watts"), "250");
    EXPECT_EQ(sensors().targetPower, 250);
    const IntervalElement& looks = Looks();
    EXPECT_EQ(Background(0), looks.successIntervalColor);
    EXPECT_EQ(Background(1), looks.failedIntervalColor);
    EXPECT_EQ(Background(2), looks.highlightColor);
    EXPECT_EQ(Background(3), looks.defaultColor);
    EXPECT_EQ(TextColor(0), looks.highlightTextColor);
    EXPECT_EQ(TextColor(3), looks.defaultTextColor);
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const bool current = row == 2;
        for (const char* button : {"SkipButton", "IncreaseButton", "DecreaseButton"})
            EXPECT_EQ(h.IsShown(Row(row) + button), current) << button;
    }
    // The six colours differ, so every state reads apart from the others.
    const std::vector<Color> backgrounds = {looks.defaultColor, looks.highlightColor,
                                            looks.successIntervalColor, looks.failedIntervalColor};
    for (std::size_t i = 0; i < backgrounds.size(); ++i)
        for (std::size_t j = i + 1; j < backgrounds.size(); ++j)
            EXPECT_NE(backgrounds[i], backgrounds[j]) << i << " " << j;
}

// Each call of a row sets its looks as its table says; a result the app does not know leaves
// the row as it was.
TEST_F(IntervalListTest, TheRowLooksFollowTheirTable) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}})));
    IntervalElement& row = *h.Find(Row(0))->GetComponent<IntervalElement>();
    const IntervalElement& looks = Looks();
    using R = APIDef::WorkoutInfo::IntervalResult;
    struct Case {
        const char* what;
        std::function<void()> call;
        Color background, text;
        bool buttons;
    };
    const std::vector<Case> cases = {
        {"highlighted", [&] { row.HighlightCurrentInterval(true); }, looks.highlightColor,
         looks.highlightTextColor, true},
        {"not highlighted", [&] { row.HighlightCurrentInterval(false); }, looks.defaultColor,
         looks.defaultTextColor, false},
        {"made", [&] { row.intervalResult(R::Success); }, looks.successIntervalColor,
         looks.highlightTextColor, false},
        {"missed", [&] { row.intervalResult(R::Failed); }, looks.failedIntervalColor,
         looks.highlightTextColor, false},
        {"not done", [&] { row.intervalResult(R::Normal); }, looks.defaultColor,
         looks.defaultTextColor, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row.HighlightCurrentInterval(!c.buttons);  // start from the other state
        c.call();
        EXPECT_EQ(Background(0), c.background);
        EXPECT_EQ(TextColor(0), c.text);
        EXPECT_EQ(h.IsShown(Row(0) + "IncreaseButton"), c.buttons);
    }
    row.HighlightCurrentInterval(true);
    row.intervalResult(static_cast<R>(7));
    EXPECT_EQ(Background(0), looks.highlightColor);
    EXPECT_TRUE(h.IsShown(Row(0) + "SkipButton"));
}

// Each update of the Screen App moves the highlight, the results and the target on; the skip
// button asks the Screen App and goes.
TEST_F(IntervalListTest, UpdatesMoveTheCurrentIntervalOn) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}, {60, 300}, {60, 212.5f}})));
    ScrollToList();
    h.Press(Row(0) + "SkipButton");
    h.StepFrames(2);
    EXPECT_EQ(Sent("skip_current_interval").size(), 1u);
    EXPECT_FALSE(h.IsShown(Row(0) + "SkipButton"));
    EXPECT_TRUE(h.IsShown(Row(0) + "IncreaseButton"));

    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300}, {60, 212.5f}}));
    EXPECT_EQ(Background(0), Looks().successIntervalColor);
    EXPECT_EQ(Background(1), Looks().highlightColor);
    EXPECT_FALSE(h.IsShown(Row(0) + "IncreaseButton"));
    EXPECT_TRUE(h.IsShown(Row(1) + "SkipButton"));
    EXPECT_EQ(sensors().targetPower, 300);
    // Halves round away from zero, as the rows' texts do.
    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300, 2}, {60, 212.5f}}));
    EXPECT_EQ(sensors().targetPower, 213);
    EXPECT_EQ(h.TextOf(Row(2) + "Watts"), "213");
    EXPECT_EQ(Background(1), Looks().failedIntervalColor);
    EXPECT_EQ(Background(2), Looks().highlightColor);
    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300, 2}, {60, 212.4f}}));
    EXPECT_EQ(sensors().targetPower, 212);
    EXPECT_FALSE(h.Logged(kWorkoutEnds));
}

// The ERG button switches the trainer between the interval's target and none, and tells the
// Screen App.
TEST_F(IntervalListTest, TheErgButtonSwitchesTheTargetOffAndOn) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 240}})));
    const std::string erg = std::string(kRide) + "RidingArea/Controls/ErgButton";
    EXPECT_EQ(h.TextOf(erg), "ERG ON");
    EXPECT_EQ(h.Find(erg)->GetComponent<Image>()->color, (Color{0, 0, 1, 1}));
    const std::size_t before = Sent("change_ERG_mode").size();
    h.Press(erg);
    h.StepFrames(2);
    EXPECT_EQ(sensors().targetPower, -1) << "a current interval, but ERG is off";
    EXPECT_FALSE(sensors().useErgModeForWorkout);
    EXPECT_EQ(h.TextOf(erg), "ERG OFF");
    const Color off = h.Find(erg)->GetComponent<Image>()->color;
    EXPECT_GT(off.r, 0.7f);
    EXPECT_EQ(off.g + off.b, 0.f) << "red";
    h.Press(erg);
    h.StepFrames(2);
    EXPECT_EQ(sensors().targetPower, 240);
    EXPECT_EQ(h.TextOf(erg), "ERG ON");
    const auto frames = Sent("change_ERG_mode");
    ASSERT_EQ(frames.size(), before + 2);
    EXPECT_FALSE(frames[before]["payload"]["isEnabled"].get<bool>());
    EXPECT_TRUE(frames[before + 1]["payload"]["isEnabled"].get<bool>());
}

// The last interval's result ends the ride once, however many updates follow; a workout without
// intervals never ends by itself.
TEST_F(IntervalListTest, TheLastResultEndsTheWorkoutOnce) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}, {60, 300}})));
    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300}}));
    EXPECT_EQ(h.CountLogged(kWorkoutEnds), 0);
    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300, 1}}));
    EXPECT_EQ(h.CountLogged(kWorkoutEnds), 1);
    EXPECT_EQ(Background(1), Looks().successIntervalColor);
    EXPECT_EQ(sensors().targetPower, 300) << "the last target holds until the ride ends";
    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300, 2}}));
    h.Advance(3);
    EXPECT_EQ(h.CountLogged(kWorkoutEnds), 1);

    WorkoutUpdate(Workout({}));
    EXPECT_EQ(RowCount(), 0);
    WorkoutUpdate(Workout({}));
    EXPECT_EQ(h.CountLogged(kWorkoutEnds), 1);
}

// Each workout ride ends its own workout, also after an earlier one ended.
TEST_F(IntervalListTest, TheNextWorkoutRideEndsItsWorkoutToo) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}})));
    WorkoutUpdate(Workout({{60, 200, 1}}));
    EXPECT_EQ(h.CountLogged(kWorkoutEnds), 1);
    riding().DisableRidingMode();
    Player::AssignNewWorkout(Read(Workout({{60, 180}})));
    gateway().StartRide(kRoadUuid, 0, false, "", false, Player::CurrentWorkoutID());
    Report(kRoadUuid, true, "r2");
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    riding().ActivateWorkout();
    WorkoutUpdate(Workout({{60, 180, 2}}));
    EXPECT_EQ(h.CountLogged(kWorkoutEnds), 2);
}

// A workout that comes back with another number of intervals gets rows of its own shape.
TEST_F(IntervalListTest, AnUpdateWithAnotherIntervalCountRebuildsTheRows) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}, {60, 300}, {60, 400}})));
    WorkoutUpdate(Workout({{60, 200, 1}, {120, 250}, {60, 300}, {60, 400}}));
    EXPECT_EQ(RowCount(), 4);
    EXPECT_EQ(h.TextOf(Row(1) + "Time"), "00:02:00");
    EXPECT_EQ(h.TextOf(Row(3) + "Watts"), "400");
    EXPECT_EQ(Background(0), Looks().successIntervalColor);
    EXPECT_EQ(Background(1), Looks().highlightColor);
    EXPECT_EQ(sensors().targetPower, 250);
    WorkoutUpdate(Workout({{60, 200, 1}, {120, 250, 1}}));
    EXPECT_EQ(RowCount(), 2);
    EXPECT_EQ(h.CountLogged(kWorkoutEnds), 1);
}

// In a group ride the current row is highlighted but offers no skip and no steps.
TEST_F(IntervalListTest, AGroupRideShowsNoButtons) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}, {60, 300}}, 1)));
    EXPECT_EQ(Background(0), Looks().highlightColor);
    for (const char* button : {"SkipButton", "IncreaseButton", "DecreaseButton"})
        EXPECT_FALSE(h.IsShown(Row(0) + button)) << button;
    WorkoutUpdate(Workout({{60, 200, 1}, {60, 300}}, 1));
    EXPECT_EQ(Background(1), Looks().highlightColor);
    EXPECT_FALSE(h.IsShown(Row(1) + "SkipButton"));
}

// Leaving the ride removes the rows with their current interval, so the next workout ride does
// not drive the trainer with this ride's target before its own rows exist.
TEST_F(IntervalListTest, LeavingTheRideForgetsItsTarget) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 250}})));
    EXPECT_EQ(sensors().targetPower, 250);
    riding().DisableRidingMode();
    h.StepFrames(2);
    EXPECT_EQ(sensors().targetPower, -1);
    EXPECT_FALSE(h.Find(kIntervals)->ActiveSelf());
    EXPECT_EQ(RowCount(), 0);

    Player::AssignNewWorkout(Read(Workout({{60, 180}})));
    gateway().StartRide(kRoadUuid, 0, false, "", false, Player::CurrentWorkoutID());
    Report(kRoadUuid, true, "r2");
    ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
    EXPECT_TRUE(sensors().useErgModeForWorkout);
    EXPECT_EQ(sensors().targetPower, -1) << "no target before the new rows";
    riding().ActivateWorkout();
    EXPECT_EQ(sensors().targetPower, 180);
}

// Activation again (the riders cycle of a resumed ride) builds the rows once; without a
// workout it builds none.
TEST_F(IntervalListTest, ActivatingAgainKeepsOneRowPerInterval) {
    ASSERT_NO_FATAL_FAILURE(StartWorkoutRide(Workout({{60, 200}, {60, 300}})));
    riding().ActivateWorkout();
    h.StepFrames(2);
    EXPECT_EQ(RowCount(), 2);
    Player::CurrentWorkoutFinished();
    riding().ActivateWorkout();
    h.StepFrames(2);
    EXPECT_EQ(RowCount(), 0);
}

// Outside a workout ride the Screen App's updates change the workout but no row.
TEST_F(IntervalListTest, UpdatesOutsideAWorkoutRideBuildNoRows) {
    WorkoutUpdate(Workout({{60, 200}}));
    EXPECT_EQ(Player::CurrentWorkoutID(), "41");
    EXPECT_EQ(RowCount(), 0);
    EXPECT_FALSE(h.IsShown(kIntervals));
}

}  // namespace
}  // namespace nolvi::testing
