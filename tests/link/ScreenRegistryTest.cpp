#include <string>
#include <vector>

#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "link/Cat1Screen.h"
#include "link/GatewayFixture.h"
#include "platform/ui/Button.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi::testing {
namespace {

class ScreenRegistryTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
    }

    // The gateway relays a status (or anything else) and the app handles it.
    void Deliver(const nlohmann::json& frame) {
        Receive(frame);
        h.Advance(0.05);
    }
    void Report(const std::string& id, const std::string& name = "Windows", float memory = 8000,
                bool riding = false) {
        Deliver(Status(id, riding ? "road-1" : "menu", riding, name, memory));
    }
    // Registers a Screen App and acknowledges its connect.
    void ReportAndConnect(const std::string& id, const std::string& name = "Windows",
                          float memory = 8000) {
        Report(id, name, memory);
        Deliver(Ack("control_connect"));
    }

    // The "message" of the last frame of a command, or "<none>".
    std::string LastMessage(const std::string& request) {
        auto frames = Sent(request);
        if (frames.empty()) return "<none>";
        const auto& m = frames.back()["payload"]["message"];
        return m.is_string() ? m.get<std::string>() : m.dump();
    }
    Cat1Screen& pairing() { return *PageManager::instance->Cat1Screen.Get(); }
    std::vector<bool> Selectable() {
        std::vector<bool> out;
        for (const auto& b : pairing().qualityButtonsSelect) out.push_back(b->interactable);
        return out;
    }
    int SelectedQuality() {
        for (int i = 0; i < static_cast<int>(pairing().qualityButtons.size()); ++i)
            if (pairing().qualityButtons[i]->IsSelected()) return i;
        return -1;
    }
    Settings& store() { return h.platform().settings(); }
    std::string Icon() {
        SidePanel* panel = PageManager::instance->sidePanel.Get();
        return panel && panel->lastStatus ? *panel->lastStatus : "<none>";
    }
};

TEST_F(ScreenRegistryTest, PlatformAndMemoryProposeTheQualityAndRestrictTheButtons) {
    struct Case {
        const char* name;
        float memory;
        int level;
    };
    const Case cases[] = {
        {"Windows", 5000, 2},  {"Windows", 4999.9f, 1}, {"Editor WIN", 3000, 1},
        {"Windows", 2999, 0},  {"Mac OSX", 5000, 2},    {"Editor OSX", 2999, 0},
        {"iOS", 2900, 2},      {"iOS", 2899, 0},        {"Apple TV", 2900, 2},
        {"Apple TV", 4000, 2}, {"Linux", 5000, 2},      {"Linux", 4000, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.memory));
        const std::string id = "s" + std::to_string(n++);
        Report(id, c.name, c.memory);
        ASSERT_TRUE(screens().registeredScreenApps.count(id));
        EXPECT_EQ(LastMessage("set_quality"), std::to_string(c.level));
        EXPECT_EQ(SelectedQuality(), c.level);
        const std::vector<bool> expected = {true, c.level >= 1, c.level >= 2};
        EXPECT_EQ(Selectable(), expected);
        EXPECT_EQ(store().GetInt(std::string(c.name) + "_" + id, -1), c.level);
    }
    EXPECT_EQ(screens().registeredScreenApps.at("s3")->plaform,
              ScreenApp::ScreenAppPlatform::windows);
    EXPECT_EQ(screens().registeredScreenApps.at("s4")->plaform,
              ScreenApp::ScreenAppPlatform::macos);
    EXPECT_EQ(screens().registeredScreenApps.at("s7")->plaform, ScreenApp::ScreenAppPlatform::ipad);
    EXPECT_EQ(screens().registeredScreenApps.at("s8")->plaform,
              ScreenApp::ScreenAppPlatform::appleTv);
}

TEST_F(ScreenRegistryTest, StoredQualityWinsOverTheSuggestion) {
    store().SetInt("Windows_sA", 1);
    Report("sA", "Windows", 8000);
    EXPECT_EQ(LastMessage("set_quality"), "1");
    EXPECT_EQ(SelectedQuality(), 1);
    EXPECT_EQ(Selectable(), (std::vector<bool>{true, true, true}));

    // A stored value that is no level falls back to the proposal.
    store().SetInt("iOS_sB", 7);
    Report("sB", "iOS", 1000);
    EXPECT_EQ(LastMessage("set_quality"), "0");
}

TEST_F(ScreenRegistryTest, NewScreenAppsQualityIsStoredUnderItsOwnName) {
    ReportAndConnect("sA", "Windows", 8000);
    ASSERT_EQ(screens().connectedScreenApp->uniqueID, "sA");
    ASSERT_EQ(store().GetInt("Windows_sA", -1), 2);

    Report("sB", "iOS", 1000);  // registers while sA is the connected one
    EXPECT_EQ(store().GetInt("iOS_sB", -1), 0);
    EXPECT_EQ(store().GetInt("Windows_sA", -1), 2);

    // A press on the page stores for the connected Screen App.
    pairing().SetQuality(1);
    h.Advance(0.05);
    EXPECT_EQ(LastMessage("set_quality"), "1");
    EXPECT_EQ(store().GetInt("Windows_sA", -1), 1);
    EXPECT_EQ(store().GetInt("iOS_sB", -1), 0);
}

TEST_F(ScreenRegistryTest, ConnectHandshakeTellsThePageAndUnits) {
    Report("sA");
    EXPECT_EQ(LastMessage("control_connect"), kDevice);
    EXPECT_EQ(store().GetString("screenapp"), "sA");
    EXPECT_EQ(screens().connectedScreenApp, nullptr);
    EXPECT_FALSE(store().HasKey("FirstConnectedScreenAPP"));

    // Another command's acknowledgement connects nothing and keeps the connect waiting.
    Deliver(Ack("send_logs"));
    EXPECT_EQ(screens().connectedScreenApp, nullptr);
    Deliver(Ack("no_such_command"));
    EXPECT_EQ(screens().connectedScreenApp, nullptr);

    const auto navBefore = Sent("nav_info").size();
    Deliver(Ack("Control_Connect"));
    ASSERT_NE(screens().connectedScreenApp, nullptr);
    EXPECT_TRUE(screens().connectedScreenApp->connected);
    EXPECT_EQ(store().GetInt("FirstConnectedScreenAPP"), 1);
    EXPECT_EQ(screens().latestShortId, kShortId);
    const auto nav = Sent("nav_info");
    ASSERT_EQ(nav.size(), navBefore + 1);
    EXPECT_EQ(nav.back()["payload"]["command"], "Dashboard");  // registration showed "2","0"
    EXPECT_EQ(nav.back()["payload"]["param"], "");
    EXPECT_EQ(LastMessage("set_units"), "1");
}

// A Screen App registering in the middle of a workout ride leaves the workout to resume.
TEST_F(ScreenRegistryTest, RegistrationKeepsTheScreenAppsWorkoutToResume) {
    Cat5Manager& roads = *PageManager::instance->cat5Manager.Get();
    auto status = Status("sW", "road-1", true);
    status["payload"]["workout_id"] = "w-9";
    Deliver(status);
    EXPECT_EQ(roads.resumeWorkoutId, "w-9");
    // Later statuses of the same Screen App leave it to the ride's own bookkeeping.
    status["payload"]["workout_id"] = "w-10";
    Deliver(status);
    EXPECT_EQ(roads.resumeWorkoutId, "w-9");
}

TEST_F(ScreenRegistryTest, RefusedConnectIsLoggedAndNotRetried) {
    Report("sA");
    Deliver(Ack("control_connect", false));
    EXPECT_TRUE(h.Logged("connect result false"));
    EXPECT_EQ(screens().connectedScreenApp, nullptr);
    EXPECT_FALSE(screens().registeredScreenApps.at("sA")->connected);
    Report("sA");
    Deliver(Ack("control_connect"));
    EXPECT_EQ(screens().connectedScreenApp, nullptr);
    EXPECT_EQ(Sent("control_connect").size(), 1u);
}

TEST_F(ScreenRegistryTest, EachAcknowledgementAnswersItsOwnConnect) {
    // Both succeed: the last successful one wins and is the remembered one.
    Report("sA");
    Report("sB");
    EXPECT_EQ(Sent("control_connect").size(), 2u);
    Deliver(Ack("control_connect"));
    EXPECT_EQ(screens().connectedScreenApp->uniqueID, "sA");
    Deliver(Ack("control_connect"));
    EXPECT_EQ(screens().connectedScreenApp->uniqueID, "sB");
    EXPECT_EQ(store().GetString("screenapp"), "sB");
}

TEST_F(ScreenRegistryTest, OneRefusalFailsOnlyTheConnectItAnswers) {
    struct Case {
        bool first, second;
        const char* connected;
    };
    const Case cases[] = {{false, true, "sB"}, {true, false, "sA"}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        screens().registeredScreenApps.clear();
        screens().connectedScreenApp.reset();
        const std::string a = "sA", b = "sB";
        Report(a);
        Report(b);
        Deliver(Ack("control_connect", c.first));
        Deliver(Ack("control_connect", c.second));
        ASSERT_NE(screens().connectedScreenApp, nullptr);
        EXPECT_EQ(screens().connectedScreenApp->uniqueID, c.connected);
        EXPECT_EQ(screens().registeredScreenApps.at(a)->connected, c.first);
        EXPECT_EQ(screens().registeredScreenApps.at(b)->connected, c.second);
        ++round;
    }
}

TEST_F(ScreenRegistryTest, UnansweredConnectDoesNotTakeALaterAnswer) {
    Report("sA");  // its acknowledgement never comes
    h.Advance(20);
    Report("sB");
    Deliver(Ack("control_connect"));
    ASSERT_NE(screens().connectedScreenApp, nullptr);
    EXPECT_EQ(screens().connectedScreenApp->uniqueID, "sB");
    EXPECT_FALSE(screens().registeredScreenApps.at("sA")->connected);
}

TEST_F(ScreenRegistryTest, IconFollowsTheAgeOfTheLastStatus) {
    screens().CheckScreenApp();
    EXPECT_EQ(Icon(), "noscreen");
    ReportAndConnect("sA");
    // Stop on the frame that stamps the next status, so its age is exactly what we add.
    const double before = screens().connectedScreenApp->latestUpdateTimeStamp;
    Receive(Status("sA"));
    ASSERT_TRUE(h.RunUntil(
        [&] { return screens().connectedScreenApp->latestUpdateTimeStamp != before; }, 1.0));
    screens().CheckScreenApp();
    EXPECT_EQ(Icon(), "ok");

    h.platform().clock().AdvanceSeconds(15);
    screens().CheckScreenApp();
    EXPECT_EQ(Icon(), "ok");
    h.platform().clock().AdvanceSeconds(0.01);
    screens().CheckScreenApp();
    EXPECT_EQ(Icon(), "pb");
    EXPECT_TRUE(screens().connectedScreenApp->isTimedOut());

    Report("sA");  // a fresh status makes it present again
    screens().CheckScreenApp();
    EXPECT_EQ(Icon(), "ok");
}

// A Screen App first heard from long after the app started is present from its first report.
TEST_F(ScreenRegistryTest, AScreenAppFirstHeardLateIsPresent) {
    h.platform().clock().AdvanceSeconds(60);
    Report("sLate");
    ASSERT_TRUE(screens().registeredScreenApps.count("sLate"));
    EXPECT_FALSE(screens().registeredScreenApps.at("sLate")->isTimedOut());
}

TEST_F(ScreenRegistryTest, ABurstOfFramesNeitherDelaysTheReportsNorGrowsTheQueue) {
    ReportAndConnect("sA");
    const std::string ping = nlohmann::json{
        {"type", "response"},
        {"timestamp", 1700000000},
        {"request", "ping"},
        {"status", 200}}.dump();
    for (int i = 0; i < 20000; ++i) Socket()->ServerSend(ping, true);
    h.StepFrames(1);
    EXPECT_LE(gateway().ReceivedCount(), CoreCommunicator::kMaxReceivedFrames);
    // The Screen App goes on reporting every second and stays present throughout.
    for (int s = 0; s < 20; ++s) {
        Receive(Status("sA"));
        h.Advance(1);
        screens().CheckScreenApp();
        ASSERT_EQ(Icon(), "ok") << "after " << s + 1 << " s";
    }
    EXPECT_EQ(gateway().ReceivedCount(), 0u);
    EXPECT_EQ(h.CountLogged("received frames arrive faster than they are handled"), 1);
}

TEST_F(ScreenRegistryTest, MovingTheDeviceClockBackDoesNotHideATimeOut) {
    ReportAndConnect("sA");
    Report("sA");
    auto& clock = h.platform().clock();
    clock.SetUtcMillis(clock.UtcMillis() - 3600 * 1000);
    h.Advance(18);  // steady time runs on, past a 2 s check after the 15 s; no status meanwhile
    EXPECT_TRUE(screens().connectedScreenApp->isTimedOut());
    EXPECT_EQ(Icon(), "pb");

    // And moving it forward does not make a present one look gone.
    Report("sA");
    clock.SetUtcMillis(clock.UtcMillis() + 2 * 3600 * 1000);
    EXPECT_FALSE(screens().connectedScreenApp->isTimedOut());
}

TEST_F(ScreenRegistryTest, PingsEveryTwoSecondsOnlyWhileLoggedIn) {
    for (int i = 0; i < 3; ++i) {
        const auto before = Sent("control_ping").size();
        h.Advance(2.0);
        EXPECT_EQ(Sent("control_ping").size(), before + 1);
    }
    EXPECT_EQ(LastMessage("control_ping"), kDevice);
    EXPECT_EQ(Icon(), "noscreen");

    // The link stays open here, so a stray ping would show on the socket.
    LoginManager::instance->isLoggedIn = false;
    SidePanel* panel = PageManager::instance->sidePanel.Get();
    panel->lastStatus = "kept";
    const auto before = Sent("control_ping").size();
    h.Advance(6.0);
    EXPECT_EQ(Sent("control_ping").size(), before);
    EXPECT_EQ(Icon(), "kept");
}

TEST_F(ScreenRegistryTest, RideMismatchCountsWaitsAndRecovers) {
    ReportAndConnect("sA");
    CatXRiding& riding = *PageManager::instance->CatXRiding.Get();
    // A ride the phone has already left: its detection does not follow it again.
    riding.latestRideId = "ride-1";
    ASSERT_FALSE(riding.ridingModeEnabled);
    // Registering the remembered Screen App awaits its riding status; a load request is no
    // mismatch.
    EXPECT_TRUE(riding.loadRequest);
    Report("sA", "Windows", 8000, true);
    Report("sA", "Windows", 8000, true);
    EXPECT_EQ(screens().errorNr, 0);
    riding.loadRequest = false;  // no ride is awaited any more

    // A status without the mismatch resets the count.
    Report("sA", "Windows", 8000, true);
    EXPECT_EQ(screens().errorNr, 1);
    Report("sA");
    EXPECT_EQ(screens().errorNr, 0);

    // Two in a row start the wait; further ones change nothing while it runs.
    Report("sA", "Windows", 8000, true);
    Report("sA", "Windows", 8000, true);
    EXPECT_EQ(screens().errorNr, 2);
    EXPECT_TRUE(h.Logged("-------Leave the current ride or reconnect: "));
    EXPECT_TRUE(screens().wait.Running());
    Report("sA", "Windows", 8000, true);
    EXPECT_EQ(screens().errorNr, 2);
    EXPECT_EQ(h.CountLogged("-------Leave the current ride or reconnect: "), 1);

    // The phone did not follow meanwhile: the count restarts after 3 s.
    h.Advance(3.0);
    EXPECT_FALSE(screens().wait.Running());
    EXPECT_EQ(screens().errorNr, 0);
    Report("sA", "Windows", 8000, true);
    EXPECT_EQ(screens().errorNr, 1);

    // The phone entered riding mode during the wait: it leaves that ride through the road
    // server (the wait overlay shows while the end goes out), may follow the ride again, and
    // 3 s later the recovery ends.
    Report("sA", "Windows", 8000, true);
    ASSERT_TRUE(screens().wait.Running());
    riding.ridingModeEnabled = true;
    h.Advance(3.0);
    EXPECT_TRUE(h.IsShown("MobileAPP/WaitScreen"));
    EXPECT_FALSE(riding.latestRideId.has_value());
    EXPECT_TRUE(screens().wait.Running());
    EXPECT_EQ(screens().errorNr, 2);
    h.Advance(3.0);
    EXPECT_FALSE(screens().wait.Running());
    EXPECT_EQ(screens().errorNr, 0);
    riding.DisableRidingMode();
}

TEST_F(ScreenRegistryTest, NoMismatchWhileTheGatewayWaitsForARide) {
    ReportAndConnect("sA");
    gateway().isLoading = true;
    Report("sA", "Windows", 8000, true);
    Report("sA", "Windows", 8000, true);
    EXPECT_EQ(screens().errorNr, 0);
    EXPECT_FALSE(screens().wait.Running());
    gateway().isLoading = false;
}

TEST_F(ScreenRegistryTest, DisconnectForgetsTheScreenAppUntilItReportsAgain) {
    ReportAndConnect("sA");
    ASSERT_EQ(store().GetString("screenapp"), "sA");
    pairing().DisconnnectScreenApp();
    h.Advance(0.05);
    const auto disconnects = Sent("control_disconnect");
    ASSERT_EQ(disconnects.size(), 2u);
    EXPECT_EQ(disconnects[0]["payload"]["message"], "sA");
    EXPECT_EQ(disconnects[1]["payload"]["message"], kDevice);
    EXPECT_FALSE(store().HasKey("screenapp"));
    EXPECT_EQ(screens().connectedScreenApp, nullptr);
    EXPECT_FALSE(screens().latestShortId.has_value());
    EXPECT_TRUE(screens().registeredScreenApps.empty());

    // The cleared registry registers, connects and remembers it again at its next status.
    Report("sA");
    EXPECT_EQ(Sent("control_connect").size(), 2u);
    EXPECT_EQ(store().GetString("screenapp"), "sA");
}

}  // namespace
}  // namespace nolvi::testing
