// The two ends of a ride over real sockets. A workout ride started as the workouts library starts
// it: ERG holds the virtual trainer on each interval's target, the intervals turn green and the
// last one ends the ride into its summary, which offers the higher FTP the Screen App found. And
// a ride among the road's named riders, listed around the user's own row, ended by the user.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/records/WorkoutRecords.h"
#include "e2e/RidingE2eFixture.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "ride/CatXRiding.h"
#include "ride/IntervalElement.h"
#include "ride/RideManager.h"
#include "ride/ScrollViewIntervalsManager.h"
#include "ride/UsersScroll.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"
#include "sim/GatewaySim.h"
#include "sim/RoadServerSim.h"

namespace nolvi::e2e {
namespace {

using Player = WorkoutManager::WorkoutPlayer;

// The shown button under root whose label reads text.
Node* ButtonLabelled(Node* root, const std::string& text) {
    if (!root) return nullptr;
    for (Button* button : root->GetComponentsInChildren<Button>(false))
        for (Text* label : button->GetNode().GetComponentsInChildren<Text>(false))
            if (label->text == text) return &button->GetNode();
    return nullptr;
}

class RideFlowsE2eTest : public RidingE2eTest {
protected:
    CatXRiding& Riding() { return *PageManager::instance->CatXRiding.Get(); }
    sim::GatewaySim& Screen() { return h.Sim().screenApp(); }

    std::shared_ptr<APIDef::WorkoutInfo> LibraryWorkout(const std::string& name) {
        std::shared_ptr<APIDef::WorkoutInfo> found;
        bool answered = false;
        DataRetriever::GetAllWorkouts(
            [&](std::shared_ptr<APIDef::WorkoutPlansLists> lists) {
                answered = true;
                if (lists)
                    for (const auto& w : lists->library)
                        if (w && w->name == name) found = w;
            },
            [&] { answered = true; });
        EXPECT_TRUE(h.RunUntil([&] { return answered; }, 10));
        return found;
    }

    bool SummaryShown() {
        return Riding().onsummaryScreen && PageKey() == "10-1" &&
               !PageManager::instance->switchingBetweenScreens;
    }
    std::string Summary(CatXRiding::SummaryValue v) { return TextOf(Riding().summaryTexts[v]); }
    // The rows the riders list shows.
    const std::vector<CatXRiding::Rider>& ShownRiders() {
        return Riding().usersScroll.Get()->parameters.RidersList;
    }
    int StopsSent() {
        int n = 0;
        for (const auto& frame : h.Sim().log().frames(QStringLiteral("road-ws")))
            n += frame.body.contains("stop_client");
        return n;
    }
};

TEST_F(RideFlowsE2eTest, AWorkoutRideHoldsTheTrainerOnTargetAndEndsItselfIntoItsSummary) {
    LogInAndPair();
    ConnectBike();
    Screen().setNewFtpAtWorkoutEnd(252);
    auto workout = LibraryWorkout("Openers");
    ASSERT_TRUE(workout);
    ASSERT_EQ(workout->intervals.size(), 3u);
    // As the workouts page's graph leaves them: targets given as fractions of FTP in watts.
    const int ftp = LoginManager::instance->loggedInUserInfo->ftp;
    ASSERT_GT(ftp, 0);
    for (const auto& interval : workout->intervals) interval->power *= static_cast<float>(ftp);
    const std::vector<int> targets = {static_cast<int>(std::lround(workout->intervals[0]->power)),
                                      static_cast<int>(std::lround(workout->intervals[1]->power)),
                                      static_cast<int>(std::lround(workout->intervals[2]->power))};
    auto road = RunningRoad("rs-harbour-loop");
    ASSERT_TRUE(road);
    ASSERT_EQ(Cat5Manager::CheckStartRide(), Cat5Manager::StartCheck::ok);

    // The library's train button: the workout's copy and the start with its id.
    Player::AssignNewWorkout(*workout);
    Cat5Manager::SendStartAndOpenRiding(road->uuid, 20, false, "", false,
                                        Player::CurrentWorkoutID());
    ASSERT_TRUE(
        h.RunUntil([&] { return Riding().ridingModeEnabled && Riding().IsCurrentlyRiding(); }, 15));
    const auto copy = Screen().lastCommand("start_ride_workout");
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->payload.value("workoutInfo").toObject().value("name").toString(), "Openers");
    const auto start = Screen().lastCommand("start_ride");
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->payload.value("workoutId").toVariant().toString().toStdString(),
              Player::CurrentWorkoutID());

    // The interval list replaces the riders; ERG holds the trainer on the first target.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            const auto* list = Riding().intervalsManager.Get();
            return list && list->elementsSpawned.size() == 3;
        },
        15));
    EXPECT_TRUE(Riding().ergMode);
    const auto ergOn = [&](int watts) {
        const auto bike = h.Sim().radio()->trainerState(kBike);
        return bike && bike->mode == sim::Peripheral::Trainer::Mode::erg &&
               bike->targetWatts == watts && std::abs(bike->watts - watts) < 0.1 * watts;
    };
    EXPECT_TRUE(h.RunUntil([&] { return ergOn(targets[0]); }, 8)) << "target " << targets[0];
    EXPECT_TRUE(h.RunUntil([&] { return ergOn(targets[1]); }, 15)) << "target " << targets[1];

    // The last interval ends the ride by itself, into the road server's summary.
    ASSERT_TRUE(h.RunUntil([&] { return SummaryShown(); }, 45));
    // Every interval has its result; ERG held the last two on target (the first begins before
    // the phone has joined the ride and switched ERG on).
    ASSERT_TRUE(Player::LastUsedWorkout);
    const auto& done = Player::LastUsedWorkout->intervals;
    ASSERT_EQ(done.size(), 3u);
    EXPECT_NE(done[0]->result, APIDef::WorkoutInfo::IntervalResult::Normal);
    EXPECT_EQ(done[1]->result, APIDef::WorkoutInfo::IntervalResult::Success);
    EXPECT_EQ(done[2]->result, APIDef::WorkoutInfo::IntervalResult::Success);
    EXPECT_EQ(StopsSent(), 1);
    EXPECT_TRUE(Screen().lastCommand("end_ride_workout").has_value());
    const std::string time = Summary(CatXRiding::kTime);
    EXPECT_TRUE(time.starts_with("00:00:3") || time.starts_with("00:00:4")) << time;
    EXPECT_NE(Summary(CatXRiding::kAvgPower), "");
    EXPECT_TRUE(RideManager::instance->riderList == std::nullopt ||
                RideManager::instance->riderList->empty());

    // The higher FTP: saved on the web API and sent to the Screen App.
    ASSERT_TRUE(h.RunUntil([] { return PageManager::instance->currentPopupName == "New FTP"; }, 5));
    ASSERT_TRUE(Tap(ButtonLabelled(h.GetApp().MobileApp().Find("CustomPopup"), "Ok")));
    ASSERT_TRUE(
        h.RunUntil([&] { return LoginManager::instance->loggedInUserInfo->ftp == 252; }, 10));
    const auto posts = h.Sim().requests(QStringLiteral("user"));
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(posts.back().kind, "POST");
    EXPECT_TRUE(h.RunUntil([&] { return Screen().lastCommand("change_FTP_val").has_value(); }, 5));

    // Closing the summary goes home; the next ride is no workout ride.
    ASSERT_TRUE(Tap(h.GetApp().MobileApp().Find("Pages/10-1/CloseBar/CloseButton")));
    EXPECT_TRUE(h.RunUntil([] { return PageKey() == "2-0"; }, 5));
    EXPECT_FALSE(Riding().ridingModeEnabled);
}

TEST_F(RideFlowsE2eTest, ARideAmongNamedRidersEndedByTheUser) {
    LogInAndPair();
    ConnectBike();
    auto road = RunningRoad("rs-dune-loop");
    ASSERT_TRUE(road);
    MobileGateway::instance->StartRide(road->uuid, 0, false, "", false, "");
    ASSERT_TRUE(
        h.RunUntil([&] { return Riding().ridingModeEnabled && Riding().IsCurrentlyRiding(); }, 15));
    // The riders riding the user's way, by the names the road server gave, the own row among them.
    ASSERT_TRUE(h.RunUntil([&] { return ShownRiders().size() >= 4; }, 15));
    const auto* rides = RideManager::instance;
    ASSERT_TRUE(rides->myLatestRiderData.has_value());
    bool own = false;
    for (const auto& r : ShownRiders()) {
        ASSERT_TRUE(r.userInfo);
        EXPECT_FALSE(r.userInfo->name.empty());
        EXPECT_EQ(r.riderData.r, rides->myLatestRiderData->r) << r.userInfo->name;
        own = own || r.id == rides->myLatestRiderData->id;
    }
    EXPECT_TRUE(own);
    EXPECT_LT(ShownRiders().size(), rides->riderList->size())
        << "the riders the other way are not listed";
    h.RunFor(4);

    // END RIDE, then CONFIRM on the end bar: one stop to the road server, then the summary.
    ASSERT_TRUE(Tap(Riding().endRideButton.lock().get()));
    ASSERT_TRUE(
        h.RunUntil([&] { return Riding().confirmEndRideButton.lock()->ActiveInHierarchy(); }, 3));
    ASSERT_TRUE(Tap(Riding().confirmEndRideButton.lock().get()));
    ASSERT_TRUE(h.RunUntil([&] { return SummaryShown(); }, 15));
    EXPECT_EQ(StopsSent(), 1);
    EXPECT_NE(Summary(CatXRiding::kDistance), "");
    EXPECT_TRUE(Summary(CatXRiding::kAvgSpeed).ends_with(" km/h"))
        << Summary(CatXRiding::kAvgSpeed);
    EXPECT_TRUE(ShownRiders().empty());
    EXPECT_FALSE(rides->myLatestRiderData.has_value());
    // Back to its menu, the Screen App can start the next ride.
    EXPECT_TRUE(h.RunUntil([] { return Status() && Status()->payload.scene == "menu"; }, 10));
}

}  // namespace
}  // namespace nolvi::e2e
