/*
 * Turns a command into a finished text frame. A builder fills a payload struct, takes its
 * credentials from its arguments or through WithUser and WithDevice, and passes it to Build, which
 * adds the wire name and the time and writes the whole record as JSON with the separator behind
 * it. Nothing is sent here: the caller gets a string to hand to a link. One name table serves both
 * directions, enumerator to text and back. The builders keep no state, but most read the login
 * manager and the engine when called, so a frame carries the user and device of that moment.
 */
#include "link/CommandRequest.h"

#include <array>
#include <memory>

#include "app/NolviUtils.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "link/CoreCommunicator.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Record.h"

namespace nolvi {

namespace {

using Commands = CommandRequest::Commands;

// Indexed by the enumeration's value: the order must follow its declaration.
constexpr std::array<std::string_view, CommandRequest::kCommandCount> kNames = {
    "server_down",
    "stop_client",
    "turn",
    "disconnect_client",
    "message",
    "users",
    "login_slope_users",
    "udp_ping",
    "users_info",
    "user_disconnected",
    "ping",
    "spawn_bot",
    "spawn",
    "spectate",
    "get_countdown",
    "lap_ended",
    "lap_started",
    "segment_ended",
    "user_turning",
    "user_turned",
    "disconnect_to_menu",
    "race_ended",
    "start_countdown",
    "camera_change",
    "toggle_gui_element",
    "toggle_gui",
    "emote",
    "change_ERG_mode",
    "change_FTP_val",
    "change_graph_FTP",
    "skip_current_interval",
    "change_intervals_target",
    "send_logs",
    "start_ride",
    "end_ride",
    "mobile_command_received",
    "gateway_register",
    "desktop_client_status",
    "back_to_menu",
    "gateway_unregister",
    "set_remote_sensor",
    "add_screen_sensor",
    "use_screen_power_sensor",
    "use_screen_cadence_sensor",
    "use_screen_hr_sensor",
    "use_screen_trainer_sensor",
    "scan_sensors",
    "set_quality",
    "get_segments_times",
    "refresh_gears",
    "set_nametags",
    "set_units",
    "nav_info",
    "control_connect",
    "control_disconnect",
    "control_ping",
    "set_feedback_intensity",
    "end_ride_workout",
    "workout_update",
    "workout_power_update",
    "start_ride_workout",
    "new_ftp",
    "exe_console",
};
// exe_console has the value 62, so this holds at 63. An enumerator put in before it breaks the
// build until the count is raised. A name left out of the table is not caught here: the last
// entries would be empty views, so name and enumerator have to be added together, at the same
// position.
static_assert(static_cast<int>(Commands::exe_console) + 1 == CommandRequest::kCommandCount);

// Folds only A to Z, so the result does not depend on the locale, and all other bytes must match
// exactly. The length test comes first because the loop indexes both views by the length of a.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Null both before the login manager exists and while nobody is logged in; callers need not tell
// the two apart. The shared pointer keeps the record alive while a builder copies from it.
std::shared_ptr<LoginManager::UserInfo> LoggedInUser() {
    if (!LoginManager::instance) return nullptr;
    return LoginManager::instance->loggedInUserInfo;
}

// Empty without a running engine or on a platform without a device; controlID then travels as
// null.
std::optional<std::string> DeviceId() {
    Engine* engine = Engine::Current();
    if (!engine || !engine->GetPlatform().device) return std::nullopt;
    return engine->GetPlatform().device->UniqueId();
}

// The logged-in user's pair; left null without a user.
template <class P>
P& WithUser(P& payload) {
    // Overwrites the uuid and token the payload already has, so a builder with credentials of its
    // own must not come through here. Without a user they stay as they were.
    if (auto user = LoggedInUser()) {
        payload.uuid = user->uuid;
        payload.token = user->token;
    }
    return payload;
}

// Takes any payload struct with a controlID and returns the same object, so that the helpers nest
// inside the call to Build. Unlike WithUser it assigns in every case: without a device an earlier
// controlID becomes null.
template <class P>
P& WithDevice(P& payload) {
    payload.controlID = DeviceId();
    return payload;
}

template <class P>
P& WithUserAndDevice(P& payload) {
    return WithDevice(WithUser(payload));
}

// The payload becomes JSON on assignment, so the frame does not depend on the builder's struct
// afterwards. The time is taken here and not when the frame leaves: one that waits in a send queue
// keeps the second it was built in. The record's type stays at its default, "request".
template <class P>
std::string Build(Commands command, const P& payload) {
    CommandRequest request;
    request.request = std::string(CommandRequest::Name(command));
    request.timestamp = NolviUtils::GetTimestamp();
    request.payload = payload;
    return request.Prepare();
}

// For commands whose argument is a single text. A nullopt travels as null, an empty string as "",
// so the two stay distinct for the receiver. The numeric type stays 0.
std::string MessageFrame(Commands command, std::optional<std::string> message) {
    CommandRequest::PayloadMessage payload;
    payload.message = std::move(message);
    return Build(command, WithUserAndDevice(payload));
}

// For commands that need nothing but credentials. Registering leaves controlID null, while
// unregistering and going back to the menu fill it; type stays 0 in all three.
std::string RegisterFrame(Commands command, bool withDevice) {
    CommandRequest::PayloadGatewayRegister payload;
    WithUser(payload);
    if (withDevice) WithDevice(payload);
    return Build(command, payload);
}

// The start and end frames of a workout have the same shape and differ in the command name alone,
// so a new field belongs here and not in the two builders.
std::string WorkoutFrame(Commands command, const Json& workoutInfo,
                         const std::vector<CommandRequest::GraphPoint>& points) {
    CommandRequest::PayloadWorkout payload;
    payload.workoutInfo = workoutInfo;
    payload.powerGraphPoints = points;
    return Build(command, WithUserAndDevice(payload));
}

}  // namespace

// A number outside the enumeration gives an empty view instead of a read past the table. A
// negative one turns into a huge index in the cast and fails the same test. The views point at
// literals, so they may be kept.
std::string_view CommandRequest::Name(Commands command) {
    const auto index = static_cast<std::size_t>(command);
    return index < kNames.size() ? kNames[index] : std::string_view{};
}

// The index found is the enumerator's value: "turn" matches at index 2 and gives Commands::turn,
// while "Turn" gives none.
std::optional<CommandRequest::Commands> CommandRequest::Parse(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Commands>(i);
    return std::nullopt;
}

// The first match is the only one, because no two names in the table differ by case alone; a new
// name has to keep it so.
std::optional<CommandRequest::Commands> CommandRequest::ParseIgnoreCase(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (EqualsIgnoreCase(kNames[i], name)) return static_cast<Commands>(i);
    return std::nullopt;
}

// Passes on the same text, so that a frame for the link and one for the relay cannot differ.
std::string CommandRequest::Prepare() const {
    return ShowString();
}

std::string CommandRequest::ShowString() const {
    const Json j = *this;
    // Names and messages come from outside; bytes that are no UTF-8 go out as U+FFFD rather than
    // throwing in the middle of a send.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) +
           std::string(CoreCommunicator::WEBSOCKETBase::separatorStr);
}

// Shares the command name stop_client with SendSummaryDetails. Only the payload tells them apart:
// this one has the two save flags and a null controlID, the other a summary and a filled
// controlID.
std::string CommandRequest::TCP::StopClient(bool saveStrava, bool saveTP) {
    PayloadStopClient payload;
    payload.saveStrava = saveStrava;
    payload.saveTrainingPeaks = saveTP;
    return Build(Commands::stop_client, WithUser(payload));
}

// The credentials come from the caller and not from the login manager, so the frame is the same
// whoever is logged in.
std::string CommandRequest::TCP::TurnAround(const std::string& token, const std::string& uuid) {
    Payload payload;
    payload.uuid = uuid;
    payload.token = token;
    return Build(Commands::turn, payload);
}

std::string CommandRequest::TCP::Chat(const std::string& message, const std::string& sender) {
    PayloadMessage payload;
    payload.message = message;
    payload.uuid = sender;
    // The uuid is the sender given by the caller, the token that of the logged-in user. WithUser
    // would overwrite the uuid, so only the token is copied here. With nobody logged in the token
    // stays null and the frame is still built.
    if (auto user = LoggedInUser()) payload.token = user->token;
    return Build(Commands::message, payload);
}

std::string CommandRequest::TCP::UsersInfo(const std::string& token, const std::string& uuid,
                                           const std::vector<std::string>& ids) {
    PayloadUsersInfo payload;
    payload.ids = ids;
    payload.uuid = uuid;
    payload.token = token;
    return Build(Commands::users_info, payload);
}

std::string CommandRequest::TCP::Ping() {
    // Runs on the ping timer's pool thread: the clock only, no user or device data.
    return Build(Commands::ping, Payload{});
}

std::string CommandRequest::TCP::SpectateUser(const std::string& token, const std::string& uuid,
                                              const std::string& clientUUID) {
    Payload payload;
    payload.uuid = uuid;
    payload.token = token;
    // No other builder fills clientUUID. The value comes from the caller, not from DeviceId, and
    // controlID stays null.
    payload.clientUUID = clientUUID;
    return Build(Commands::spectate, payload);
}

std::string CommandRequest::TCP::GetSegmentsTimes() {
    Payload payload;
    return Build(Commands::get_segments_times, WithUser(payload));
}

std::string CommandRequest::TCP::GatewayRegister() {
    return RegisterFrame(Commands::gateway_register, false);
}

std::string CommandRequest::TCP::GatewayUnregister() {
    return RegisterFrame(Commands::gateway_unregister, true);
}

std::string CommandRequest::TCP::CameraChange(int camera_type) {
    PayloadCameraChange payload;
    payload.camera_type = camera_type;
    return Build(Commands::camera_change, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::SkipCurrentInterval() {
    Payload payload;
    return Build(Commands::skip_current_interval, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::ChangeIntervalsTargets(bool increase) {
    // Borrows the ERG payload, so the direction travels as isEnabled: true for an increase, false
    // for a decrease.
    PayloadERGMode payload;
    payload.isEnabled = increase;
    return Build(Commands::change_intervals_target, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::GuiElementVisibility(int gui_element, bool visible) {
    PayloadGuiElementVisibility payload;
    payload.gui_element = gui_element;
    payload.visible = visible;
    return Build(Commands::toggle_gui_element, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::GuiVisibility(bool visible) {
    PayloadGuiVisibility payload;
    payload.visible = visible;
    return Build(Commands::toggle_gui, WithUserAndDevice(payload));
}

// Has the same payload as RequestChangeFTPVal, so the command name alone says which value is
// meant.
std::string CommandRequest::TCP::RequestChangeGraphFTPVal(float val) {
    PayloadFTPVal payload;
    payload.val = val;
    return Build(Commands::change_graph_FTP, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::RequestChangeFTPVal(float val) {
    PayloadFTPVal payload;
    payload.val = val;
    return Build(Commands::change_FTP_val, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::RequestChangeERGMode(bool isEnabled) {
    PayloadERGMode payload;
    payload.isEnabled = isEnabled;
    return Build(Commands::change_ERG_mode, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::SendSummaryDetails(const APIDef::SummaryRideInfo& summary) {
    PayloadSummary payload;
    payload.summary = summary;
    return Build(Commands::stop_client, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::SendBackToMenu() {
    return RegisterFrame(Commands::back_to_menu, true);
}

// Reuses the struct the reply is read into, so the request also carries every status field at its
// default, such as target_power -1 and an empty scene. Only the credentials mean anything here.
std::string CommandRequest::TCP::RequestClientStatus() {
    PayloadClientStatus payload;
    return Build(Commands::desktop_client_status, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::SendStartRideWorkout(const Json& workoutInfo,
                                                      const std::vector<GraphPoint>& points) {
    return WorkoutFrame(Commands::start_ride_workout, workoutInfo, points);
}

std::string CommandRequest::TCP::SendEndRideWorkout(const Json& workoutInfo,
                                                    const std::vector<GraphPoint>& points) {
    return WorkoutFrame(Commands::end_ride_workout, workoutInfo, points);
}

// The strings are assigned as given, so an empty rideWith or workoutId travels as "" and not as
// null. Without a logged-in user the frame is still built, with null credentials, unlike in
// RequestEndRide.
std::string CommandRequest::TCP::RequestStartRide(const std::string& roadUUID, int section,
                                                  bool reversed, const std::string& rideWith,
                                                  bool spectate, const std::string& workoutId) {
    PayloadStartRide payload;
    payload.roadUUID = roadUUID;
    payload.section = section;
    payload.reversed = reversed;
    payload.rideWithUuid = rideWith;
    payload.spectate = spectate;
    payload.workoutId = workoutId;
    Log::Info("SENDING SPAWN COMMAND WITH WORKOUT ID: " + workoutId);
    return Build(Commands::start_ride, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::RequestEndRide(const std::string& roadUUID, int section,
                                                bool reversed, const std::string& rideWith) {
    // The result is then wholly empty, without even a separator, so a caller can tell it from a
    // frame.
    if (!LoggedInUser()) return {};
    PayloadEndRide payload;
    payload.roadUUID = roadUUID;
    payload.section = section;
    payload.reversed = reversed;
    payload.rideWithUuid = rideWith;
    return Build(Commands::end_ride, WithUserAndDevice(payload));
}

// Travels as set_remote_sensor; add_screen_sensor is a separate command that no builder here uses.
std::string CommandRequest::TCP::RequestAddRemoteSensor(const std::string& sensor) {
    return MessageFrame(Commands::set_remote_sensor, sensor);
}

std::string CommandRequest::TCP::SendLogs(const std::string& msg) {
    return MessageFrame(Commands::send_logs, msg);
}

std::string CommandRequest::TCP::SetQuality(int level) {
    Log::Info("set q requesrt");
    // Numbers in message frames travel as decimal text, so level 2 becomes "2". The value is not
    // limited to a range here, nor in the next three builders.
    return MessageFrame(Commands::set_quality, std::to_string(level));
}

std::string CommandRequest::TCP::SetFeedBackIntensity(int percentage) {
    return MessageFrame(Commands::set_feedback_intensity, std::to_string(percentage));
}

std::string CommandRequest::TCP::SetNameTag(int value) {
    return MessageFrame(Commands::set_nametags, std::to_string(value));
}

std::string CommandRequest::TCP::SetUnits(int value) {
    return MessageFrame(Commands::set_units, std::to_string(value));
}

// Here and in SendControlPing the id travels in message and controlID stays null; SendDisconnect
// fills controlID as well.
std::string CommandRequest::TCP::SendConnect(const std::string& id) {
    PayloadMessage payload;
    payload.message = id;
    return Build(Commands::control_connect, WithUser(payload));
}

std::string CommandRequest::TCP::SendDisconnect(const std::string& id) {
    return MessageFrame(Commands::control_disconnect, id);
}

std::string CommandRequest::TCP::SendControlPing(const std::string& id) {
    PayloadMessage payload;
    payload.message = id;
    return Build(Commands::control_ping, WithUser(payload));
}

// Two levels of command: the record's name is nav_info, and the payload's command and param carry
// the navigation step as free text.
std::string CommandRequest::TCP::SendNav(const std::string& command, const std::string& param) {
    PayloadNavInfo payload;
    payload.command = command;
    payload.param = param;
    return Build(Commands::nav_info, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::SendConsoleCom(const std::string& command) {
    PayloadConsoleCom payload;
    payload.command = command;
    return Build(Commands::exe_console, WithUserAndDevice(payload));
}

std::string CommandRequest::TCP::RefreshGears() {
    return MessageFrame(Commands::refresh_gears, std::nullopt);
}

// This and the next three builders send just the sensor's name; its kind is told by the command
// name.
std::string CommandRequest::TCP::RequestUseScreenPowerSensor(const std::string& name) {
    return MessageFrame(Commands::use_screen_power_sensor, name);
}

std::string CommandRequest::TCP::RequestUseScreenCadenceSensor(const std::string& name) {
    return MessageFrame(Commands::use_screen_cadence_sensor, name);
}

std::string CommandRequest::TCP::RequestUseScreenHRSensor(const std::string& name) {
    return MessageFrame(Commands::use_screen_hr_sensor, name);
}

std::string CommandRequest::TCP::RequestUseScreenTrainerSensor(const std::string& name) {
    return MessageFrame(Commands::use_screen_trainer_sensor, name);
}

// The type goes out as the message text, not in the payload's numeric type field.
std::string CommandRequest::TCP::RequestLocalSensorScan(const std::string& type) {
    return MessageFrame(Commands::scan_sensors, type);
}

}  // namespace nolvi
