// The phone's commands to the Screen App: what each sender queues, and the start/end-ride wait
// that repeats a start while the Screen App stays on its menu.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "link/GatewayFixture.h"
#include "link/ScreenApp.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi::testing {
namespace {

// Results are read at two points. Tests that only log in look at the frames still waiting in the
// gateway's queue; tests that also open the socket look at what was sent on it.
class CommandsTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        // A focus change starts the keep-alive count, so no restart cuts into a test.
        h.platform().device().SetFocus(false);
        // Going out of focus and back makes sure there is a change, and leaves the app focused for
        // the test.
        h.platform().device().SetFocus(true);
        h.Advance(0.05);
    }
    // The frame the last call queued, parsed.
    nlohmann::json LastQueued() {
        // An empty queue or a frame without its closing bars gives null, and text that does not
        // parse gives a discarded value instead of an exception, so is_object() is false for all
        // three. For a good frame the last three characters are cut: {"a":1}||| is 10 long, and
        // the first 7 are parsed.
        const auto pending = gateway().PendingPackets();
        if (pending.empty()) return nullptr;
        const std::string& text = pending.back();
        if (!text.ends_with("|||")) return nullptr;
        return nlohmann::json::parse(text.substr(0, text.size() - 3), nullptr, false);
    }
    // Sets the state directly, with no message from a Screen App. The app object is made once; a
    // later call keeps it and swaps only its status, which is how a test moves the Screen App from
    // "menu" to a road.
    void ConnectScreenApp(const std::string& scene) {
        if (!screens().connectedScreenApp) {
            auto app = std::make_shared<ScreenApp>();
            app->uniqueID = "screen-1";
            app->connected = true;
            screens().connectedScreenApp = app;
        }
        auto status = std::make_shared<MobileGateway::ServerResponses::ClientStatus>();
        status->payload.scene = scene;
        screens().connectedScreenApp->latestStatus = status;
    }
    // The ride frames sent on the socket, by name, in order.
    std::vector<std::string> RideFrames() {
        std::vector<std::string> out;
        for (const auto& f : Sent()) {
            const std::string name = f.value("request", "");
            // The match is on part of the name, so start_ride, start_ride_workout, end_ride and
            // end_ride_workout all pass and their order relative to each other can be checked. A
            // frame without a request counts as an empty name and is dropped.
            if (name.find("ride") != std::string::npos) out.push_back(name);
        }
        return out;
    }
    Cat5Manager* Roads() { return PageManager::instance->cat5Manager.Get(); }
};

// The cases share one gateway whose queue keeps growing, so each reads only the newest frame. A
// sender that queues nothing leaves the previous case's frame there. Neighbouring cases with the
// same request therefore need different values, as the two toggle_gui cases have, or the omission
// would pass unnoticed.
TEST_F(CommandsTest, EachSenderQueuesItsCommand) {
    LogIn();
    MobileGateway& g = gateway();
    struct Case {
        const char* request;
        std::function<void()> send;
        const char* member;  // payload member to check; nullptr: none
        // Compared as JSON, so text and numbers differ: the nametag setting 0 must arrive as "0",
        // the camera id 4 as a number. A null value with a member named means that the member must
        // be present and null, as for refresh_gears.
        nlohmann::json value;
        // nullptr leaves the log unchecked for that case.
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {"camera_change", [&] { g.SendCameraChange(4); }, "camera_type", 4,
         "MobileGateway: Camera change id: 4"},
        {"toggle_gui_element", [&] { g.SendGuiElementVisibility(2, true); }, "gui_element", 2,
         nullptr},
        {"set_nametags", [&] { g.SendNameTagSetting(0); }, "message", "0",
         "MobileGateway: setting nametags"},
        {"set_units", [&] { g.SendUnitSetting(1); }, "message", "1",
         "MobileGateway: setting units"},
        {"set_quality", [&] { g.SetQuality(2); }, "message", "2", "MobileGateway: set quality 2"},
        {"set_feedback_intensity", [&] { g.SetFeedbackIntensity(60); }, "message", "60",
         "MobileGateway: set feedback intensity"},
        {"refresh_gears", [&] { g.RefreshEquippedGear(); }, "message", nullptr,
         "MobileGateway: refresh equipments"},
        {"toggle_gui", [&] { g.SendToggleGui(false); }, "visible", false,
         "MobileGateway: toggle GUI"},
        {"toggle_gui", [&] { g.SendGuiVisibility(true); }, "visible", true,
         "MobileGateway:SendGuiVisibility -- visible: True"},
        {"back_to_menu", [&] { g.SendBackToMenu(); }, "type", 0, "MobileGateway:Send Back to menu"},
        {"desktop_client_status", [&] { g.RequestClientStatus(); }, nullptr, nullptr,
         "MobileGateway: Requesting client status"},
        {"change_ERG_mode", [&] { g.WorkoutChangeERGMode(true); }, "isEnabled", true,
         "MobileGateway:Change erg mode to True"},
        {"change_intervals_target", [&] { g.SendChangeIntervalsTargets(false); }, "isEnabled",
         false, "MobileGateway: Change intervals targets, increase: False"},
        {"skip_current_interval", [&] { g.SendWorkoutSkipCurrentInterval(); }, nullptr, nullptr,
         "MobileGateway: Skip current interval!"},
        {"change_graph_FTP", [&] { g.GraphFTPChange(250); }, "val", 250.0, nullptr},
        {"change_FTP_val", [&] { g.FTPChange(265); }, "val", 265.0, nullptr},
        {"set_remote_sensor", [&] { g.UseMobilePower(); }, "message", "power",
         "MobileGateway: Use mobile app power sensor"},
        {"set_remote_sensor", [&] { g.UseMobileCadence(); }, "message", "cadence", nullptr},
        {"set_remote_sensor", [&] { g.UseMobileHR(); }, "message", "hr", nullptr},
        {"set_remote_sensor", [&] { g.UseMobileTrainer(); }, "message", "trainer", nullptr},
        {"set_remote_sensor", [&] { g.RemoveMobilePower(); }, "message", "nopower", nullptr},
        {"set_remote_sensor", [&] { g.RemoveMobileCadence(); }, "message", "nocadence", nullptr},
        {"set_remote_sensor", [&] { g.RemoveMobileHR(); }, "message", "nohr", nullptr},
        {"set_remote_sensor", [&] { g.RemoveMobileTrainer(); }, "message", "notrainer", nullptr},
        {"set_remote_sensor", [&] { g.RemoveScreenPower(); }, "message", "noscreenpower", nullptr},
        {"set_remote_sensor", [&] { g.RemoveScreenCadence(); }, "message", "noscreencadence",
         nullptr},
        {"set_remote_sensor", [&] { g.RemoveScreenHR(); }, "message", "noscreenhr",
         "MobileGateway: Remove screen app HR sensor"},
        {"set_remote_sensor", [&] { g.RemoveScreenTrainer(); }, "message", "noscreentrainer",
         nullptr},
        {"use_screen_power_sensor", [&] { g.UseScreenPowerSensor("P1"); }, "message", "P1",
         "MobileGateway: Use power  screen sensor"},
        {"use_screen_cadence_sensor", [&] { g.UseScreenCadenceSensor("C1"); }, "message", "C1",
         nullptr},
        {"use_screen_hr_sensor", [&] { g.UseScreenHRSensor("H1"); }, "message", "H1", nullptr},
        {"use_screen_trainer_sensor", [&] { g.UseScreenTrainerSensor("T1"); }, "message", "T1",
         nullptr},
        {"scan_sensors", [&] { g.RequestLocalSensorScan("hr"); }, "message", "hr",
         "MobileGateway: scan local screen sensor"},
        {"control_connect", [&] { g.SendConnect(kDevice); }, "message", kDevice,
         "MobileGateway: connect to screen"},
        {"control_disconnect", [&] { g.SendDisconnect("screen-9"); }, "message", "screen-9",
         nullptr},
        {"control_ping", [&] { g.SendControlPing(kDevice); }, "message", kDevice, nullptr},
        {"exe_console", [&] { g.SendConsoleCom("dev showgear 2 7"); }, "command",
         "dev showgear 2 7", nullptr},
        {"send_logs", [&] { g.SendFeedback("it rattles"); }, "message", "it rattles",
         "MobileGateway: send feedback"},
        {"start_ride_workout",
         [&] {
             // The single point {1, 200} must come out as an array holding one object, with x 1
             // and y 200. The workout itself may be null.
             g.SendStartRideWorkout(nullptr, {{1, 200}});
         },
         "powerGraphPoints", nlohmann::json::array({{{"x", 1.0}, {"y", 200.0}}}),
         "Send Workout start request!"},
        {"end_ride_workout", [&] { g.SendEndRideWorkout(nullptr, {}); }, "workoutInfo", nullptr,
         "Send Workout summary end ride request!"},
    };
    for (const auto& c : cases) {
        // All cases fail on the same lines, so the trace tells which request was being checked.
        SCOPED_TRACE(c.request);
        // Otherwise a line logged by an earlier case could satisfy this one.
        h.ClearLogs();
        c.send();
        const nlohmann::json frame = LastQueued();
        // Fatal, because the lookups below need an object; it ends the whole table, not just this
        // case.
        ASSERT_TRUE(frame.is_object());
        EXPECT_EQ(frame["request"], c.request);
        EXPECT_EQ(frame["payload"]["token"], kToken);
        if (c.member) {
            // Checked first because the frame is const, and reading an absent key of a const JSON
            // object with [] is not allowed.
            ASSERT_TRUE(frame["payload"].contains(c.member)) << frame.dump();
            EXPECT_EQ(frame["payload"][c.member], c.value) << frame.dump();
        }
        if (c.logLine) {
            EXPECT_TRUE(h.Logged(c.logLine));
        }
    }
}

// There is no LogIn here. The flag is raised by hand so that the last check shows EndRide lowering
// it even when it queues nothing.
TEST_F(CommandsTest, WithoutAUserErgModeAndEndRideQueueNothing) {
    gateway().WorkoutChangeERGMode(true);
    gateway().isLoading = true;
    gateway().EndRide("", 0, false, "");
    EXPECT_TRUE(gateway().PendingPackets().empty());
    EXPECT_FALSE(gateway().isLoading);
}

TEST_F(CommandsTest, NavigationGoesOutOnlyWithAConnectedScreenApp) {
    LogIn();
    // Logging in has already queued the register frame, so the test compares sizes instead of
    // expecting an empty queue.
    const auto queued = gateway().PendingPackets().size();
    gateway().SendNav("Dashboard", "");
    EXPECT_EQ(gateway().PendingPackets().size(), queued);
    // The dropped command is not remembered for later either.
    EXPECT_FALSE(gateway().latestNavPacket.has_value());

    ConnectScreenApp("menu");
    gateway().SendNav("roads", "road-1");
    const nlohmann::json frame = LastQueued();
    EXPECT_EQ(frame["request"], "nav_info");
    EXPECT_EQ(frame["payload"]["command"], "roads");
    EXPECT_EQ(frame["payload"]["param"], "road-1");
    EXPECT_EQ(gateway().latestNavCommand, "roads");
    ASSERT_TRUE(gateway().latestNavPacket.has_value());
    // The remembered packet is the queued text itself, closing bars included.
    EXPECT_EQ(*gateway().latestNavPacket, gateway().PendingPackets().back());

    gateway().SendNav("road_detail_flyover", "landmark_2");
    EXPECT_EQ(gateway().PendingPackets().size(), 3u);  // register, roads, fly-over
    // The fly-over is queued like any other command but does not replace the remembered one, which
    // stays on the roads page.
    EXPECT_EQ(gateway().latestNavCommand, "roads");
}

TEST_F(CommandsTest, StartRideRepeatsEveryThreeSecondsWhileTheScreenAppStaysOnItsMenu) {
    LogInAndOpen();
    ConnectScreenApp("menu");
    gateway().StartRide("road-1", 2, true, "friend-1", false, "");
    // The clock from here: the first start has gone out by 0.1 s, there is still one at 2.9 s, a
    // second by 3.3 s and a third by 6.3 s.
    h.Advance(0.1);
    const auto first = Sent("start_ride");
    // Fatal, since first[0] is read next.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["payload"]["roadUUID"], "road-1");
    EXPECT_EQ(first[0]["payload"]["section"], 2);
    EXPECT_EQ(first[0]["payload"]["reversed"], true);
    EXPECT_EQ(first[0]["payload"]["rideWithUuid"], "friend-1");
    EXPECT_TRUE(gateway().isLoading);
    h.Advance(2.8);
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    h.Advance(0.4);
    EXPECT_EQ(Sent("start_ride").size(), 2u);
    h.Advance(3.0);
    EXPECT_EQ(Sent("start_ride").size(), 3u);
    // The Screen App leaves its menu: the wait keeps watching but sends nothing.
    ConnectScreenApp("road-1");
    // Nine seconds would have room for three more repeats.
    h.Advance(9);
    EXPECT_EQ(Sent("start_ride").size(), 3u);
    // The list of names also shows that a start without a workout never sends start_ride_workout.
    EXPECT_TRUE(RideFrames() == std::vector<std::string>(3, "start_ride"));
}

TEST_F(CommandsTest, AWorkoutStartSendsItsWorkoutBeforeEachStart) {
    LogInAndOpen();
    // The page may be absent, and the checks below go through this pointer.
    ASSERT_NE(Roads(), nullptr);
    ConnectScreenApp("menu");
    gateway().StartRide("road-1", 0, false, "", false, "w-17");
    // Set within the StartRide call itself, before any time has passed.
    EXPECT_EQ(Roads()->resumeWorkoutId, "w-17");
    // Long enough for the first start and the repeat at 3 s, which gives two pairs, each with the
    // workout ahead of its start.
    h.Advance(3.2);
    EXPECT_EQ(RideFrames(), (std::vector<std::string>{"start_ride_workout", "start_ride",
                                                      "start_ride_workout", "start_ride"}));
    const auto workout = Sent("start_ride_workout");
    // Nothing in this test supplies details for w-17, so the workout frame goes out with a null
    // info and no points; the id travels in start_ride.
    EXPECT_TRUE(workout[0]["payload"]["workoutInfo"].is_null());
    EXPECT_TRUE(workout[0]["payload"]["powerGraphPoints"].empty());
    EXPECT_EQ(Sent("start_ride")[0]["payload"]["workoutId"], "w-17");

    // A start without a workout after one with it sends no workout.
    Socket()->ClearSent();
    // The earlier start is 3.2 s old and its next repeat would fall at about 6 s, so the short
    // advance below catches only what this call sends.
    gateway().StartRide("road-2", 0, false, "", false, "");
    h.Advance(0.1);
    EXPECT_EQ(RideFrames(), (std::vector<std::string>{"start_ride"}));
}

// The road link clears isLoading when the phone joins; a join during the 2 s after the menu
// was seen must not be followed by another start.
TEST_F(CommandsTest, AStartJoinedDuringTheMenuSettleIsNotSentAgain) {
    LogInAndOpen();
    ConnectScreenApp("menu");
    gateway().StartRide("road-1", 0, false, "", false, "");
    h.Advance(1.5);  // the menu was seen at 1 s
    // Lowered by hand in place of a real join, at 1.5 s: after the menu was seen at 1 s, but
    // before the repeat due at 3 s.
    gateway().isLoading = false;
    // Runs to 6.5 s, past the times of two repeats.
    h.Advance(5);
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    // The wait has ended by itself; nothing here called StopWaitCO.
    EXPECT_FALSE(gateway().waitCoroutine);
}

TEST_F(CommandsTest, EndRideWithoutANextRoadIsFollowedByNothing) {
    LogInAndOpen();
    ConnectScreenApp("menu");
    // This id and the flag below are given values first, so that the checks after EndRide show it
    // clearing both at once.
    Roads()->resumeWorkoutId = "w-1";
    gateway().isLoading = true;
    gateway().EndRide("", 0, false, "");
    EXPECT_FALSE(gateway().isLoading);
    EXPECT_EQ(Roads()->resumeWorkoutId, "");
    EXPECT_FALSE(gateway().waitCoroutine);
    // Two repeat periods, in which neither another end_ride nor a start may appear.
    h.Advance(6);
    EXPECT_EQ(RideFrames(), (std::vector<std::string>{"end_ride"}));

    // With a next road the wait runs until the Screen App is seen on its menu.
    gateway().EndRide("road-2", 1, false, "");
    EXPECT_TRUE(gateway().isLoading);
    EXPECT_TRUE(gateway().waitCoroutine);
    // The status already says "menu", so the wait finds what it is looking for and finishes within
    // this time. For an end the menu is the goal, whereas for a start it is the reason to send
    // again.
    h.Advance(3.2);
    EXPECT_FALSE(gateway().waitCoroutine);
    // One end_ride from each call: the wait has neither repeated the second nor sent a start for
    // road-2.
    EXPECT_EQ(RideFrames(), (std::vector<std::string>{"end_ride", "end_ride"}));
}

TEST_F(CommandsTest, StopWaitEndsTheRepeatsButKeepsIsLoading) {
    LogInAndOpen();
    ConnectScreenApp("menu");
    gateway().StartRide("road-1", 0, false, "", false, "");
    // Stops the wait before it has first seen the menu, which happens at 1 s.
    h.Advance(0.5);
    gateway().StopWaitCO();
    // Runs to 6.5 s, past the repeats that would have come at 3 s and 6 s.
    h.Advance(6);
    EXPECT_EQ(Sent("start_ride").size(), 1u);
    // Stopping the wait does not lower the flag, so code that calls StopWaitCO has to clear it
    // separately if loading is over.
    EXPECT_TRUE(gateway().isLoading);
}

}  // namespace
}  // namespace nolvi::testing
