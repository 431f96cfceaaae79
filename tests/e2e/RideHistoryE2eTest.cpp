// The ride history against the simulator over real HTTP: the demo rider's 64 rides page by page,
// a ride sent to the e-mail (still shown sent after a relaunch), a ride deleted with the totals
// following, and the uploads to a linked and an unlinked service.
#include <gtest/gtest.h>

#include <string>

#include "app/PageManager.h"
#include "backend/ActivitiesScroll.h"
#include "backend/Cat3Manager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

constexpr const char* kPopupButtons = "MobileAPP/CustomPopup/Buttons/";

class RideHistoryE2eTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(LogIn()); }
    // Logged in and settled on the home page the login leads to.
    void LogIn() {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        // The paired Screen App's report brings the home page up once more: after that.
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    }

    Cat3Manager& account() { return *PageManager::instance->cat3Manager.Get(); }
    OptimizedScrollViews::Activities::ActivitiesScroll& scroll() {
        return *account().activityScroll.Get();
    }
    std::string Label() { return account().rideHistoryPageLagel->text; }
    int Rows() { return scroll().list->Count(); }
    Node* Row(int i) { return scroll().list->RowFor(i); }
    std::string RowName(int i) {
        Node* row = Row(i);
        return row ? row->Find("InfoPanel/name")->GetComponent<Text>()->text : "<none>";
    }
    bool Shows(int i, const char* part) {
        Node* row = Row(i);
        return row && row->Find(part)->ActiveInHierarchy();
    }
    void TapRow(int i, const char* part) {
        ASSERT_NE(Row(i), nullptr);
        ASSERT_TRUE(Tap(Row(i)->Find(part)))
            << part << " on " << PageKey() << " row active " << Row(i)->ActiveInHierarchy()
            << " popup " << h.PopupShown() << " " << h.PopupMessage();
        h.RunFor(0.1);
    }
    void TapPopup(const std::string& label) {
        ASSERT_TRUE(Tap(h.GetApp().Root().Find(kPopupButtons + label))) << label;
        h.RunFor(0.5);
    }
    // Opens the history at page 1 and waits for its label and rows.
    void Open(const std::string& label) {
        account().OnRideHistoryClick(true);
        ASSERT_TRUE(h.RunUntil([&] { return Label() == label && Rows() > 0 && AtRest("3-3"); }))
            << Label();
    }
    QString FirstRideId() { return h.Sim().web().rideIds(sim::WebApi::kDemoEmail).front(); }

    E2eHarness h;
};

TEST_F(RideHistoryE2eTest, SevenPagesOfTheDemoRidersRides) {
    ASSERT_NO_FATAL_FAILURE(Open("1/7"));
    EXPECT_EQ(Rows(), 10);
    EXPECT_EQ(RowName(0), "Harbour Loop");
    Button* back = account().historyNavBTN[0].Get();
    Button* forward = account().historyNavBTN[1].Get();
    EXPECT_FALSE(back->interactable);
    const int rows[] = {10, 10, 9, 10, 10, 10, 4};  // page 3 holds the ride without a road
    for (int page = 2; page <= 7; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(Tap(&forward->GetNode()));
        const std::string label = std::to_string(page) + "/7";
        ASSERT_TRUE(h.RunUntil([&] { return Label() == label && Rows() == rows[page - 1]; }))
            << Label() << " " << Rows();
    }
    EXPECT_FALSE(forward->interactable);
    EXPECT_TRUE(back->interactable);
    ASSERT_TRUE(Tap(&back->GetNode()));
    ASSERT_TRUE(h.RunUntil([&] { return Label() == "6/7" && Rows() == 10; }));
}

TEST_F(RideHistoryE2eTest, ASentRideStaysSentAfterARelaunch) {
    ASSERT_NO_FATAL_FAILURE(Open("1/7"));
    const QString id = FirstRideId();
    TapRow(0, "mask/SendToEmailBtn");
    ASSERT_TRUE(h.RunUntil([&] { return Shows(0, "mask/SentToEmail"); }));
    EXPECT_EQ(h.Sim().web().mailedRides(), QStringList{id});
    const auto sent = h.Sim().lastRequest("activity/send-to-email");
    ASSERT_TRUE(sent.has_value());
    EXPECT_FALSE(sent->header("token").isEmpty());

    h.RestartApp();
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(Open("1/7"));
    EXPECT_TRUE(Shows(0, "mask/SentToEmail"));
    EXPECT_FALSE(Shows(0, "mask/SendToEmailBtn"));
    EXPECT_TRUE(Shows(1, "mask/SendToEmailBtn"));
    // Sent once more on a press.
    TapRow(0, "mask/SentToEmail");
    ASSERT_TRUE(h.RunUntil([&] { return h.Sim().web().mailedRides().size() == 2; }));
}

TEST_F(RideHistoryE2eTest, ADeletedRideLeavesTheListAndTheTotals) {
    ASSERT_NO_FATAL_FAILURE(Open("1/7"));
    const QString second = h.Sim().web().rideIds(sim::WebApi::kDemoEmail)[1];
    const std::string third = RowName(2);
    TapRow(1, "mask/deleteBtn");
    ASSERT_TRUE(h.PopupShown());
    EXPECT_EQ(h.PopupMessage(), "Are you sure you want to delete this activity?");
    TapPopup("YES");
    ASSERT_TRUE(h.RunUntil([&] { return Rows() == 9; }));
    EXPECT_EQ(RowName(1), third);
    EXPECT_EQ(Label(), "1/7") << "not recalculated";
    EXPECT_EQ(h.Sim().web().rideCount(sim::WebApi::kDemoEmail), 63);
    EXPECT_FALSE(h.Sim().web().rideIds(sim::WebApi::kDemoEmail).contains(second));
    // The totals of the profile follow: 63 rides still make seven pages.
    account().totalActivities = 0;
    ASSERT_NO_FATAL_FAILURE(Open("1/7"));
    EXPECT_EQ(account().totalActivities, 63);
    // The page asked again fills up from the rides left.
    EXPECT_TRUE(h.RunUntil([&] { return Rows() == 10; })) << Rows();
}

TEST_F(RideHistoryE2eTest, UploadsToStravaAndTheNotConnectedPopupOfTrainingPeaks) {
    // The demo account as the services' check after the login finds it: Strava linked,
    // TrainingPeaks not.
    ASSERT_TRUE(h.RunUntil([&] { return account().stravaConnected; }));
    EXPECT_FALSE(account().tpConnected);
    ASSERT_NO_FATAL_FAILURE(Open("1/7"));
    const QString id = FirstRideId();
    TapRow(0, "mask/sendpopup");
    EXPECT_EQ(h.PopupMessage(), "Upload activity to connected Apps");
    TapPopup("STRAVA");
    ASSERT_TRUE(h.RunUntil([&] {
        return h.PopupShown() && h.PopupMessage() == "Activity was successfully sent to STRAVA";
    })) << h.PopupMessage();
    const auto upload = h.Sim().lastRequest("activity/strava-upload");
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(upload->queryItem("id"), id);
    TapPopup("OK");

    TapRow(0, "mask/sendpopup");
    TapPopup("TRAINING PEAKS");
    ASSERT_TRUE(h.RunUntil([&] {
        return h.PopupShown() &&
               h.PopupMessage() == "You need to connect your Training Peaks account first";
    })) << h.PopupMessage();
    EXPECT_FALSE(h.Sim().lastRequest("activity/tp-upload").has_value());
    TapPopup("OK");

    // An app that takes TrainingPeaks for linked meets the server's refusal.
    account().tpConnected = true;
    TapRow(0, "mask/sendpopup");
    TapPopup("TRAINING PEAKS");
    ASSERT_TRUE(h.RunUntil([&] {
        return h.PopupShown() && h.PopupMessage().find("not connected") != std::string::npos;
    })) << h.PopupMessage();
}

}  // namespace
}  // namespace nolvi::e2e
