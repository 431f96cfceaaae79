#include <string>
#include <vector>

#include "app/PageManager.h"
#include "link/GatewayFixture.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/RiderDataSources.h"
#include "sensors/ScreenSensors.h"
#include "sensors/SensorManager.h"

namespace nolvi::testing {
namespace {

using CoreCommunicator::RiderData;

RiderData Rider(int id, int section, bool reversed = false) {
    RiderData r;
    r.id = std::to_string(id);
    r.s = section;
    r.r = reversed;
    return r;
}

// "id:section" of each listed rider, or "<none>" without a list.
std::string Listed() {
    const auto& list = RideManager::instance->riderList;
    if (!list) return "<none>";
    std::string out;
    for (const auto& r : *list) out += (out.empty() ? "" : " ") + r.id + ":" + std::to_string(r.s);
    return out;
}

class RideManagerTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
    }
    // A Screen App reports (its rider is kShortId) and acknowledges the connect.
    void ConnectScreenApp() {
        Receive(Status("sA", "road-1", true));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
        ASSERT_NE(screens().connectedScreenApp, nullptr);
        ASSERT_NE(screens().connectedScreenApp->latestStatus, nullptr);
    }
    void Merge(std::vector<RiderData> riders) { rides().SetRiderList(riders); }
    RideManager& rides() { return *RideManager::instance; }
    Cat5Manager& roads() { return *PageManager::instance->cat5Manager.Get(); }
    CatXRiding& riding() { return *PageManager::instance->CatXRiding.Get(); }
};

TEST_F(RideManagerTest, ASecondCopyRemovesItsNodeAndTheFirstStays) {
    RideManager* first = RideManager::instance;
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->riderList.has_value());
    auto copy = h.app().Root().AddChild("SecondRideManager");
    copy->AddComponent<RideManager>();
    h.StepFrames(2);
    EXPECT_EQ(RideManager::instance, first);
    EXPECT_TRUE(h.Logged("multiple instances of RideManager"));
}

TEST_F(RideManagerTest, RiderDataWithoutAConnectedScreenAppIsDropped) {
    Merge({Rider(1, 10), Rider(kShortId, 20)});
    Merge({Rider(1, 11)});
    EXPECT_EQ(Listed(), "<none>");
    EXPECT_FALSE(rides().myLatestRiderData.has_value());
    EXPECT_EQ(h.CountLogged("rider data dropped"), 1) << "once for the stretch";

    ASSERT_NO_FATAL_FAILURE(ConnectScreenApp());
    Merge({Rider(1, 12)});
    EXPECT_EQ(Listed(), "1:12");

    // A Screen App without its status report yet counts as none.
    screens().connectedScreenApp->latestStatus.reset();
    Merge({Rider(2, 30)});
    EXPECT_EQ(Listed(), "1:12");
    EXPECT_EQ(h.CountLogged("rider data dropped"), 2) << "a new stretch is said again";
}

TEST_F(RideManagerTest, PacketsMergeInPlaceAppendNewRidersAndKeepMissingOnes) {
    ASSERT_NO_FATAL_FAILURE(ConnectScreenApp());
    Merge({Rider(1, 10), Rider(2, 20)});
    Merge({Rider(2, 21), Rider(3, 30)});
    EXPECT_EQ(Listed(), "1:10 2:21 3:30");
    Merge({Rider(3, 31), Rider(4, 40), Rider(1, 11), Rider(4, 41)});
    EXPECT_EQ(Listed(), "1:11 2:21 3:31 4:41") << "a rider twice in one packet is listed once";
    Merge({});
    EXPECT_EQ(Listed(), "1:11 2:21 3:31 4:41");
}

TEST_F(RideManagerTest, OwnRiderIsFoundInTheMergedListAndFeedsResumeAndTrainer) {
    ASSERT_NO_FATAL_FAILURE(ConnectScreenApp());
    Merge({Rider(5, 10)});
    EXPECT_FALSE(rides().myLatestRiderData.has_value()) << "no rider of the Screen App yet";
    EXPECT_FALSE(MyRiderSlope().has_value());
    EXPECT_EQ(MyRiderValues().cp, 0);

    RiderData own = Rider(kShortId, 332340, true);
    own.m = 0.045;
    own.hr = 141;
    own.cp = 233;
    own.cc = 87;
    Merge({Rider(5, 11), own});
    ASSERT_TRUE(rides().myLatestRiderData.has_value());
    EXPECT_EQ(rides().myLatestRiderData->s, 332340);
    EXPECT_EQ(roads().resumeSection, 332340);
    EXPECT_TRUE(roads().resumeDirection);

    // The next packet does not carry the own rider: it is still found in the list.
    roads().resumeSection = 0;
    Merge({Rider(5, 12)});
    EXPECT_EQ(roads().resumeSection, 332340);

    // What the trainer and the Screen App sensor proxies read.
    ASSERT_EQ(MyRiderSlope(), 0.045);
    const RiderValues values = MyRiderValues();
    EXPECT_EQ(values.hr, 141);
    EXPECT_EQ(values.cp, 233);
    EXPECT_EQ(values.cc, 87);
    riding().ridingModeEnabled = true;
    h.StepFrames(2);
    EXPECT_DOUBLE_EQ(SensorManager::instance->slope, 4.5);

    // A test hook still wins over the rider data.
    MyRiderSlopeSource() = [] { return std::optional<double>(0.01); };
    EXPECT_EQ(MyRiderSlope(), 0.01);
    MyRiderSlopeSource() = nullptr;
}

TEST_F(RideManagerTest, ADuplicatedOwnRiderInAFirstPacketTakesTheLastEntry) {
    ASSERT_NO_FATAL_FAILURE(ConnectScreenApp());
    Merge({Rider(kShortId, 1), Rider(7, 70), Rider(kShortId, 2)});
    ASSERT_TRUE(rides().myLatestRiderData.has_value());
    EXPECT_EQ(rides().myLatestRiderData->s, 2);
    // The merge replaces the first entry of the id.
    Merge({Rider(kShortId, 3)});
    EXPECT_EQ(Listed(), "321:3 7:70 321:2");
    EXPECT_EQ(rides().myLatestRiderData->s, 2);
}

// Only an id of plain decimal digits names a short id, also where duplicates are searched.
TEST_F(RideManagerTest, AnIdThatIsNoPlainNumberIsNoShortId) {
    ASSERT_NO_FATAL_FAILURE(ConnectScreenApp());
    RiderData odd = Rider(0, 9);
    odd.id = std::to_string(kShortId) + "x";
    Merge({Rider(kShortId, 1), Rider(7, 70), Rider(7, 71), odd});
    ASSERT_TRUE(rides().myLatestRiderData.has_value());
    EXPECT_EQ(rides().myLatestRiderData->s, 1);
}

TEST_F(RideManagerTest, DisconnectForgetsARiderOnceFromBothLists) {
    ASSERT_NO_FATAL_FAILURE(ConnectScreenApp());
    Merge({Rider(1, 10), Rider(2, 20), Rider(3, 30)});
    riding().riderList = {{"1", nullptr}, {"2", nullptr}, {"2", nullptr}, {"3", nullptr}};

    rides().DisconnectPlayer("2");
    rides().DisconnectPlayer("2");
    EXPECT_EQ(Listed(), "1:10 3:30");
    ASSERT_EQ(riding().riderList.size(), 2u) << "one riding-page entry per call";
    EXPECT_EQ(riding().riderList[0].id, "1");
    EXPECT_EQ(riding().riderList[1].id, "3");

    rides().DisconnectPlayer("99");
    EXPECT_EQ(Listed(), "1:10 3:30");

    // Positions after the removed rider are still right for the next merge.
    Merge({Rider(3, 31), Rider(2, 22)});
    EXPECT_EQ(Listed(), "1:10 3:31 2:22");
}

// The next ride, or the next user, must not start with the last one's rider.
TEST_F(RideManagerTest, ResetForgetsTheListAndTheOwnRider) {
    ASSERT_NO_FATAL_FAILURE(ConnectScreenApp());
    Merge({Rider(1, 10), Rider(kShortId, 20)});
    ASSERT_TRUE(rides().myLatestRiderData.has_value());
    rides().Reset();
    EXPECT_EQ(Listed(), "<none>");
    EXPECT_FALSE(rides().myLatestRiderData.has_value());
    rides().DisconnectPlayer("1");  // nothing listed: nothing happens

    Merge({Rider(2, 5), Rider(1, 11)});
    EXPECT_EQ(Listed(), "2:5 1:11") << "the first packet after a reset is the list";
    Merge({Rider(1, 12)});
    EXPECT_EQ(Listed(), "2:5 1:12");
}

}  // namespace
}  // namespace nolvi::testing
