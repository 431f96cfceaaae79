// The workouts library against the simulator over real HTTP: a library workout opened from its
// row, made harder with the intensity slider and started on the simulated Screen App, which
// receives the scaled workout and the start.
#include <gtest/gtest.h>

#include <string>

#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "e2e/E2eHarness.h"
#include "home/Cat9Manager.h"
#include "home/WorkoutsScroll.h"
#include "link/ScreenManager.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// Logs in and waits until a Screen App is connected and the home page is at rest, then walks from
// the library list to the workout's page and on to the ride. Each step waits on app state through
// RunUntil before it acts, because pages and replies arrive over time. The outcome is read from
// the commands the simulated Screen App recorded, not from the app's own state.
constexpr const char* kRows = "MobileAPP/Pages/9-0/WorkoutsList/WorkoutsScroll/Content";

class WorkoutsE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion inside a helper only leaves that helper, so the macro is what stops
        // SetUp when the login fails.
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }
    // Matches the exact name text among active rows only. Returns null while the list or the row
    // doesn't exist yet, which lets a RunUntil condition poll it.
    Node* Row(const std::string& name) {
        Node* content = Find(kRows);
        if (!content) return nullptr;
        for (const auto& row : content->Children())
            if (row->ActiveSelf())
                if (Node* n = row->Find("NameTxt"); n && n->GetComponent<Text>()->text == name)
                    return row.get();
        return nullptr;
    }
    Cat9Manager& workouts() { return *PageManager::instance->Cat9Manager.Get(); }

    E2eHarness h;
};

TEST_F(WorkoutsE2eTest, AWorkoutStartsAtTheHardestIntensity) {
    workouts().OpenCatHome();
    ASSERT_TRUE(h.RunUntil([&] { return AtRest("9-0") && Row("Group Ride Tempo"); })) << PageKey();
    ASSERT_TRUE(Tap(Row("Group Ride Tempo")));
    ASSERT_TRUE(h.RunUntil([&] {
        return AtRest("9-1") && workouts().defaultRoadInfo && workouts().trainBtn->interactable;
    })) << PageKey();
    // Copied before the start so the road in the sent command can be compared with the one chosen
    // here.
    const std::string road = workouts().currentRoadInfo->uuid;
    h.RunFor(0.6);  // past the intensity reset
    // Set any earlier, the reset would overwrite it. Position 2 gives the 10 % rise checked below:
    // 213 W becomes 234.3 W.
    workouts().ergSlider->SetValue(2);
    h.RunFor(0.1);
    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/9-1/DP_TrainBtn")));
    ASSERT_TRUE(h.RunUntil([&] { return !h.Sim().screenApp().commands("start_ride").isEmpty(); }));
    const auto start = h.Sim().screenApp().commands("start_ride").last();
    EXPECT_EQ(start.payload["roadUUID"].toString().toStdString(), road);
    EXPECT_EQ(start.payload["workoutId"].toString(), QStringLiteral("31"));
    const auto sent = h.Sim().screenApp().commands("start_ride_workout");
    ASSERT_FALSE(sent.isEmpty());
    const QJsonArray intervals =
        sent.last().payload["workoutInfo"].toObject()["intervals"].toArray();
    // Qt's JSON conversions turn a missing or mistyped value into an empty array, so a malformed
    // payload fails here.
    ASSERT_EQ(intervals.size(), 3);
    // 150, 213 and 120 W, 10 % harder.
    EXPECT_NEAR(intervals[0].toObject()["power"].toDouble(), 165, 0.01);
    EXPECT_NEAR(intervals[1].toObject()["power"].toDouble(), 234.3, 0.01);
    EXPECT_NEAR(intervals[2].toObject()["power"].toDouble(), 132, 0.01);
    ASSERT_TRUE(h.RunUntil([] { return PageKey() == "10-0"; })) << PageKey();
}

}  // namespace
}  // namespace nolvi::e2e
