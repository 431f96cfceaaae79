#pragma once

// The command frames of both websocket links (the gateway and the road server): the outgoing
// record, its payloads and one builder per command. A frame is the JSON text of the record
// followed by the separator "|||", as UTF-8 bytes; the link sends it as one binary message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Record.h"

namespace nolvi {

// The credentials every payload ends with, in this order. Unset members travel as JSON null.
#define NOLVI_PAYLOAD_CREDENTIALS                                                  \
    std::optional<std::string> uuid;                                               \
    std::optional<std::string> token;                                              \
    std::optional<std::string> clientUUID; /* this device: spectate only */        \
    std::optional<std::string> controlID;  /* this device: most Screen App commands */

struct CommandRequest {
    // Command names travel as the member names, spelled exactly; the numbers never travel.
    enum class Commands : std::int32_t {
        server_down, stop_client, turn, disconnect_client, message, users, login_slope_users,
        udp_ping, users_info, user_disconnected, ping, spawn_bot, spawn, spectate, get_countdown,
        lap_ended, lap_started, segment_ended, user_turning, user_turned, disconnect_to_menu,
        race_ended, start_countdown, camera_change, toggle_gui_element, toggle_gui, emote,
        change_ERG_mode, change_FTP_val, change_graph_FTP, skip_current_interval,
        change_intervals_target, send_logs, start_ride, end_ride, mobile_command_received,
        gateway_register, desktop_client_status, back_to_menu, gateway_unregister,
        set_remote_sensor, add_screen_sensor, use_screen_power_sensor, use_screen_cadence_sensor,
        use_screen_hr_sensor, use_screen_trainer_sensor, scan_sensors, set_quality,
        get_segments_times, refresh_gears, set_nametags, set_units, nav_info, control_connect,
        control_disconnect, control_ping, set_feedback_intensity, end_ride_workout,
        workout_update, workout_power_update, start_ride_workout, new_ftp, exe_console,
    };
    static constexpr int kCommandCount = 63;
    // The member's name ("start_ride").
    static std::string_view Name(Commands command);
    // The member named exactly so; none for any other text.
    static std::optional<Commands> Parse(std::string_view name);
    // The same, letters compared without case ("Control_Connect").
    static std::optional<Commands> ParseIgnoreCase(std::string_view name);

    // One point of a workout's power graph.
    struct GraphPoint {
        float x = 0;
        float y = 0;
        NOLVI_RECORD(GraphPoint, x, y);
    };

    struct Payload {
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(Payload, uuid, token, clientUUID, controlID);
    };
    struct PayloadMessage {
        std::optional<std::string> message;
        std::int32_t type = 0;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadMessage, message, type, uuid, token, clientUUID, controlID);
    };
    struct PayloadGatewayRegister {
        std::int32_t type = 0;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadGatewayRegister, type, uuid, token, clientUUID, controlID);
    };
    struct PayloadCameraChange {
        std::int32_t camera_type = 0;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadCameraChange, camera_type, uuid, token, clientUUID, controlID);
    };
    struct PayloadGuiElementVisibility {
        std::int32_t gui_element = 0;
        bool visible = false;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadGuiElementVisibility, gui_element, visible, uuid, token, clientUUID,
                     controlID);
    };
    struct PayloadGuiVisibility {
        bool visible = false;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadGuiVisibility, visible, uuid, token, clientUUID, controlID);
    };
    struct PayloadERGMode {
        bool isEnabled = false;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadERGMode, isEnabled, uuid, token, clientUUID, controlID);
    };
    struct PayloadFTPVal {
        float val = 0;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadFTPVal, val, uuid, token, clientUUID, controlID);
    };
    struct PayloadStartRide {
        std::optional<std::string> roadUUID;
        std::int32_t section = 0;
        bool reversed = false;
        std::optional<std::string> rideWithUuid;
        bool spectate = false;
        std::optional<std::string> workoutId;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadStartRide, roadUUID, section, reversed, rideWithUuid, spectate,
                     workoutId, uuid, token, clientUUID, controlID);
    };
    struct PayloadEndRide {
        std::optional<std::string> roadUUID;
        std::int32_t section = 0;
        bool reversed = false;
        std::optional<std::string> rideWithUuid;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadEndRide, roadUUID, section, reversed, rideWithUuid, uuid, token,
                     clientUUID, controlID);
    };
    // The workout travels as the workout record's JSON object (null without one).
    struct PayloadWorkout {
        Json workoutInfo;
        std::vector<GraphPoint> powerGraphPoints;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadWorkout, workoutInfo, powerGraphPoints, uuid, token, clientUUID,
                     controlID);
    };
    struct PayloadNavInfo {
        std::optional<std::string> command;
        std::optional<std::string> param;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadNavInfo, command, param, uuid, token, clientUUID, controlID);
    };
    struct PayloadConsoleCom {
        std::optional<std::string> command;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadConsoleCom, command, uuid, token, clientUUID, controlID);
    };
    struct PayloadStopClient {
        bool saveStrava = true;
        bool saveTrainingPeaks = true;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadStopClient, saveStrava, saveTrainingPeaks, uuid, token, clientUUID,
                     controlID);
    };
    struct PayloadUsersInfo {
        std::vector<std::string> ids;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadUsersInfo, ids, uuid, token, clientUUID, controlID);
    };
    // The ride summary record's JSON object (null without one).
    struct PayloadSummary {
        Json summary;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadSummary, summary, uuid, token, clientUUID, controlID);
    };

    // Received from the Screen App.
    struct PayloadClientStatus {
        bool gui = false;
        std::int32_t camera = 0;
        std::string scene;  // "menu" on its menu, else the uuid of the road being ridden
        std::string screen_version;
        std::uint16_t short_id = 0;  // the rider's id on the road server
        std::string screen_name;     // platform name ("Windows", "iOS" ...)
        std::string screen_id;
        float screen_memory = 0;  // MB
        std::int32_t quality_level = 0;
        bool riding = false;
        std::string ride_id;
        std::string workout_id;
        std::int32_t target_power = -1;  // W; -1: no ERG target
        std::string disp_power;
        std::string disp_cadence;
        std::string disp_hr;
        NOLVI_PAYLOAD_CREDENTIALS
        NOLVI_RECORD(PayloadClientStatus, gui, camera, scene, screen_version, short_id,
                     screen_name, screen_id, screen_memory, quality_level, riding, ride_id,
                     workout_id, target_power, disp_power, disp_cadence, disp_hr, uuid, token,
                     clientUUID, controlID);
    };
    struct PayloadAntSensor {
        std::string name;
        std::string type;  // "power", "trainer", "cadence" or "hr"
        std::int32_t id = 0;
        bool connected = false;
        NOLVI_RECORD(PayloadAntSensor, name, type, id, connected);
    };
    struct PayloadMobileCommandReceived {
        std::string command;  // the acknowledged command's name
        bool success = false;
        std::string message;  // empty on success, else why not
        NOLVI_RECORD(PayloadMobileCommandReceived, command, success, message);
    };

    // The outgoing record; its payload is written as given.
    std::string type = "request";
    std::string request;
    std::int32_t timestamp = 0;  // whole UTC seconds when built
    Json payload;
    NOLVI_RECORD(CommandRequest, type, request, timestamp, payload);

    // The record's JSON text and the separator, as UTF-8 bytes (null members written as null).
    std::string Prepare() const;
    // The same text, for the native background relay.
    std::string ShowString() const;

    // One builder per outgoing command: the frame stamped now, ready for a link. "User" frames
    // carry the logged-in user's uuid and token, "device" frames this device's id as controlID.
    struct TCP {
        static std::string StopClient(bool saveStrava, bool saveTP);
        static std::string TurnAround(const std::string& token, const std::string& uuid);
        static std::string Chat(const std::string& message, const std::string& sender);
        static std::string UsersInfo(const std::string& token, const std::string& uuid,
                                     const std::vector<std::string>& ids);
        // No credentials: safe on any thread.
        static std::string Ping();
        static std::string SpectateUser(const std::string& token, const std::string& uuid,
                                        const std::string& clientUUID);
        static std::string GetSegmentsTimes();
        static std::string GatewayRegister();
        static std::string GatewayUnregister();
        static std::string CameraChange(int camera_type);
        static std::string SkipCurrentInterval();
        static std::string ChangeIntervalsTargets(bool increase);
        static std::string GuiElementVisibility(int gui_element, bool visible);
        static std::string GuiVisibility(bool visible);
        static std::string RequestChangeGraphFTPVal(float val);
        static std::string RequestChangeFTPVal(float val);
        static std::string RequestChangeERGMode(bool isEnabled);
        static std::string SendSummaryDetails(const APIDef::SummaryRideInfo& summary);
        static std::string SendBackToMenu();
        static std::string RequestClientStatus();
        static std::string SendStartRideWorkout(const Json& workoutInfo,
                                                const std::vector<GraphPoint>& points);
        static std::string SendEndRideWorkout(const Json& workoutInfo,
                                              const std::vector<GraphPoint>& points);
        static std::string RequestStartRide(const std::string& roadUUID, int section,
                                            bool reversed, const std::string& rideWith,
                                            bool spectate, const std::string& workoutId);
        // Empty without a logged-in user.
        static std::string RequestEndRide(const std::string& roadUUID, int section, bool reversed,
                                          const std::string& rideWith);
        static std::string RequestAddRemoteSensor(const std::string& sensor);
        static std::string SendLogs(const std::string& msg);
        static std::string SetQuality(int level);
        static std::string SetFeedBackIntensity(int percentage);
        static std::string SetNameTag(int value);
        static std::string SetUnits(int value);
        static std::string SendConnect(const std::string& id);
        static std::string SendDisconnect(const std::string& id);
        static std::string SendControlPing(const std::string& id);
        static std::string SendNav(const std::string& command, const std::string& param);
        static std::string SendConsoleCom(const std::string& command);
        static std::string RefreshGears();
        static std::string RequestUseScreenPowerSensor(const std::string& name);
        static std::string RequestUseScreenCadenceSensor(const std::string& name);
        static std::string RequestUseScreenHRSensor(const std::string& name);
        static std::string RequestUseScreenTrainerSensor(const std::string& name);
        static std::string RequestLocalSensorScan(const std::string& type);
    };
};

#undef NOLVI_PAYLOAD_CREDENTIALS

}  // namespace nolvi
