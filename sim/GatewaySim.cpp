/*
 * Plays the Screen App and its gateway for phones connected to a WebSocket endpoint. onFrame()
 * checks and records incoming commands, handle() applies them to the screen, the pairing or the
 * workout, and acks, status frames and workout updates go back. A client enters phones_ by
 * registering with a live web session; pairing by PIN comes separately, through a web route, and
 * decides which phones get status. Timers drive the periodic status, one pending ride start or
 * end, and the seconds of the workout.
 */
#include "sim/GatewaySim.h"

#include "sim/WebApi.h"
#include "sim/WsEndpoint.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace nolvi::sim {
namespace {

// Every name a command frame may carry; anything else is dropped.
const QSet<QString>& knownCommands() {
    // The lambda runs once, on the first call. Several names have no branch in handle() and are
    // only recorded; a new command needs an entry here besides its branch there, or onFrame()
    // drops it first.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char* name : {"server_down",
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
                                 "exe_console"})
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

}  // namespace

// The timers are children of context_, which also receives their signals, so destroying it ends
// both. The endpoint must outlive this object, since the destructor still calls it.
GatewaySim::GatewaySim(WsEndpoint& endpoint, WebApi& web)
    : endpoint_(endpoint), web_(web), context_(std::make_unique<QObject>()) {
    statusTimer_ = new QTimer(context_.get());
    statusTimer_->setInterval(1000);
    // Offered to each phone, but sendStatus() leaves out those not bound or still held back, so an
    // unpaired screen stays quiet.
    QObject::connect(statusTimer_, &QTimer::timeout, context_.get(), [this] {
        if (statusPaused_) return;
        for (const auto& entry : phones_) sendStatus(entry.first);
    });
    showNewPin();
    // The session is checked before the PIN, so a dead session gets 401 whatever the PIN, and a
    // wrong or used PIN gets 400. With no status delay set, the first status frame leaves before
    // this reply does.
    web_.addRoute(QStringLiteral("auth/register_pin"), [this](const WebApi::Request& request) {
        const QString uuid = QString::fromUtf8(request.header("uuid"));
        const QString token = QString::fromUtf8(request.header("token"));
        if (!web_.sessionUser(uuid, token))
            return WebApi::envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");
        if (!registerPin(uuid, request.queryItem(QStringLiteral("pin"))))
            return WebApi::envelope(
                400, "The given data was invalid.", QJsonValue(),
                QJsonObject{{"pin", QJsonArray{"The selected pin is invalid."}}});
        return WebApi::success(QStringLiteral("The Screen App is paired with your account."));
    });
    statusTimer_->start();
    rideTimer_ = new QTimer(context_.get());
    rideTimer_->setSingleShot(true);
    QObject::connect(rideTimer_, &QTimer::timeout, context_.get(), [this] {
        // Moved out and cleared before the call: the action runs cancelScheduled(), which would
        // otherwise destroy the function while it is executing.
        auto action = std::move(rideAction_);
        rideAction_ = nullptr;
        if (action) action();
    });

    workoutTimer_ = new QTimer(context_.get());
    workoutTimer_->setInterval(1000);
    QObject::connect(workoutTimer_, &QTimer::timeout, context_.get(), [this] { workoutSecond(); });

    // Both frame kinds take the same path; the flag keeps the difference for the recorded command.
    endpoint_.setBinaryHandler(
        [this](int client, const QByteArray& bytes) { onFrame(client, bytes, true); });
    endpoint_.setTextHandler(
        [this](int client, const QString& text) { onFrame(client, text.toUtf8(), false); });
    // erase() returns 0 for a client that never registered or was dropped before, so only
    // registered phones are logged.
    endpoint_.setDisconnectHandler([this](int client) {
        if (phones_.erase(client) > 0) qInfo("gateway-sim: phone %d left", client);
    });
}

// The handlers capture this, so they are detached here; a later frame would otherwise call into a
// destroyed object.
GatewaySim::~GatewaySim() {
    endpoint_.setBinaryHandler(nullptr);
    endpoint_.setTextHandler(nullptr);
    endpoint_.setDisconnectHandler(nullptr);
}

// Refused commands match as well, so a caller that cares must look at accepted.
QList<GatewaySim::Command> GatewaySim::commands(const QString& name) const {
    QList<Command> found;
    for (const Command& command : commands_)
        if (command.name == name) found.append(command);
    return found;
}

// Searches from the back, where the newest entries are, and returns a copy that stays valid when
// the list changes.
std::optional<GatewaySim::Command> GatewaySim::lastCommand(const QString& name) const {
    for (auto it = commands_.crbegin(); it != commands_.crend(); ++it)
        if (it->name == name) return *it;
    return std::nullopt;
}

QList<int> GatewaySim::phones() const {
    QList<int> ids;
    for (const auto& entry : phones_) ids.append(entry.first);
    return ids;
}

// Gives an empty string for a client that is not registered.
QString GatewaySim::phoneUuid(int client) const {
    const auto it = phones_.find(client);
    return it == phones_.end() ? QString() : it->second.uuid;
}

// The checks run in a fixed order: a readable frame, type "request", a known name, then
// registration. Failing one of the first three leaves no trace in commands_, while a known command
// sent too early is recorded with accepted false, so a test can tell the cases apart.
void GatewaySim::onFrame(int client, const QByteArray& bytes, bool binary) {
    const auto read = WsEndpoint::readFrame("gateway-sim", client, bytes, kMaxFrameBytes);
    if (!read) return;
    const QJsonObject& object = *read;
    Command command;
    // A missing or wrongly typed field reads as an empty string or object, so a frame without a
    // name fails the known-command check below.
    command.name = object.value(QLatin1String("request")).toString();
    command.payload = object.value(QLatin1String("payload")).toObject();
    command.client = client;
    command.binary = binary;
    if (object.value(QLatin1String("type")).toString() != QLatin1String("request")) {
        // Cut to 40 characters, since the text comes from the client and could be long.
        qWarning("gateway-sim: client %d: frame of type \"%s\" is not a request, dropped", client,
                 qPrintable(object.value(QLatin1String("type")).toString().left(40)));
        return;
    }
    if (!knownCommands().contains(command.name)) {
        qWarning("gateway-sim: client %d: unknown command \"%s\", dropped", client,
                 qPrintable(command.name.left(40)));
        return;
    }
    bool registered = phones_.count(client) > 0;
    // The app's background relay sends one self-contained frame on a fresh connection: the
    // rider's session inside the payload stands in for the registration.
    if (!registered && (command.name == QLatin1String("camera_change") ||
                        command.name == QLatin1String("message"))) {
        // Holds for this frame only: phones_ is not changed, so the next frame must carry the
        // session again.
        registered = web_.sessionUser(command.payload.value(QLatin1String("uuid")).toString(),
                                      command.payload.value(QLatin1String("token")).toString())
                         .has_value();
    }
    if (!registered && command.name != QLatin1String("gateway_register")) {
        qWarning("gateway-sim: client %d: %s before gateway_register, ignored", client,
                 qPrintable(command.name));
        command.accepted = false;
        appendRecent(commands_, command, kMaxCommands);
        return;
    }
    // Recorded before it is handled, so it is listed even when its handler ignores the payload or
    // closes the client.
    appendRecent(commands_, command, kMaxCommands);
    handle(client, command);
}

// Runs a command that onFrame() has already checked and recorded. There is one screen state for
// all phones, so quality, camera, ride and ERG changes from different phones overwrite each other.
void GatewaySim::handle(int client, const Command& command) {
    const QString& name = command.name;
    const QJsonObject& payload = command.payload;
    if (name == QLatin1String("gateway_register")) {
        onRegister(client, payload);
    } else if (name == QLatin1String("gateway_unregister")) {
        // The connection and the pairing both stay: boundUuid_ is not touched, so registering
        // again with the same account brings its status frames back.
        phones_.erase(client);
        qInfo("gateway-sim: phone %d unregistered", client);
    } else if (name == QLatin1String("control_connect")) {
        onConnect(client, payload);
    } else if (name == QLatin1String("control_disconnect")) {
        onDisconnect(client);
    } else if (name == QLatin1String("exe_console")) {
        // An empty string counts as a line; a missing or non-string message does not.
        const QJsonValue line = payload.value(QLatin1String("message"));
        if (line.isString())
            appendRecent(consoleLines_, line.toString(), kMaxConsoleLines);
        else
            qWarning("gateway-sim: exe_console without a line, ignored");
    } else if (name == QLatin1String("set_quality")) {
        bool ok = false;
        // The level is expected as text, "0" to "2". A JSON number reads as an empty string here,
        // fails toInt() and is ignored.
        const int level = payload.value(QLatin1String("message")).toString().toInt(&ok);
        if (ok && level >= 0 && level <= 2)
            screen_.qualityLevel = level;
        else
            qWarning("gateway-sim: set_quality with a level that is not 0, 1 or 2, ignored");
    } else if (name == QLatin1String("start_ride_workout")) {
        // Nothing starts yet: the record and its progress wait for the start_ride that follows.
        pendingWorkout_ = payload.value(QLatin1String("workoutInfo")).toObject();
        pendingProgress_ = payload.value(QLatin1String("powerGraphPoints")).toArray();
    } else if (name == QLatin1String("start_ride")) {
        onStartRide(payload);
    } else if (name == QLatin1String("end_ride")) {
        onEndRide();
    } else if (name == QLatin1String("send_logs")) {
        if (sendLogsWithheld_)
            qInfo("gateway-sim: send_logs left unacknowledged");
        else
            ack(client, name, true, QString());
    } else if (name == QLatin1String("camera_change")) {
        const QJsonValue camera = payload.value(QLatin1String("camera_type"));
        if (camera.isDouble())
            screen_.camera = camera.toInt();
        else
            qWarning("gateway-sim: camera_change without a camera_type, ignored");
    } else if (name == QLatin1String("desktop_client_status")) {
        sendStatus(client);  // a status request: answered at once
    } else if (name == QLatin1String("skip_current_interval")) {
        // finishInterval() indexes the list with interval_, which is -1 when no workout plays.
        if (interval_ >= 0) finishInterval();
    } else if (name == QLatin1String("change_intervals_target")) {
        // isEnabled carries a direction here: true steps the targets up, false down.
        const QJsonValue up = payload.value(QLatin1String("isEnabled"));
        if (up.isBool())
            stepTargets(up.toBool());
        else
            qWarning("gateway-sim: change_intervals_target without a direction, ignored");
    } else if (name == QLatin1String("change_ERG_mode")) {
        const QJsonValue on = payload.value(QLatin1String("isEnabled"));
        if (on.isBool()) {
            // Switching ERG off only hides the target; the workout runs on, and switching it on
            // shows the target of the interval then playing.
            erg_ = on.toBool();
            updateTarget();
        } else {
            qWarning("gateway-sim: change_ERG_mode without isEnabled, ignored");
        }
    }
    // Everything else (ping, control_ping, ...) is only recorded.
}

// Ties a client to a rider once web_ confirms the session. Registering again replaces the entry;
// doing so with a dead session costs the client its earlier registration too. No status is sent
// from here: a paired phone gets it with the next timer tick or on request.
void GatewaySim::onRegister(int client, const QJsonObject& payload) {
    const QString uuid = payload.value(QLatin1String("uuid")).toString();
    const QString token = payload.value(QLatin1String("token")).toString();
    const std::optional<QJsonObject> user = web_.sessionUser(uuid, token);
    if (!user) {
        qWarning("gateway-sim: client %d: gateway_register without a live session, closed", client);
        phones_.erase(client);
        endpoint_.close(client, QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    Phone phone;
    phone.uuid = uuid;
    const QJsonValue shortId = user->value(QLatin1String("shortId"));
    // toInt(1) covers a number that is no whole int; without a numeric shortId the default of
    // Phone stays.
    if (shortId.isDouble()) phone.shortId = shortId.toInt(1);
    phones_[client] = phone;
    qInfo("gateway-sim: phone %d registered for rider %s", client, qPrintable(uuid));
}

// A count of 0 accepts, a positive one is used up by one per request, and a negative one does not
// run out. With Refuse and 2, two requests are refused and the third is accepted. Accepting notes
// who controls the screen but does not pair it.
void GatewaySim::onConnect(int client, const QJsonObject& payload) {
    ConnectReply reply = ConnectReply::Accept;
    if (connectReplyTimes_ != 0) {
        reply = connectReply_;
        if (connectReplyTimes_ > 0) --connectReplyTimes_;
    }
    switch (reply) {
        case ConnectReply::Accept:
            controlledBy_ = payload.value(QLatin1String("message")).toString();
            ack(client, QStringLiteral("control_connect"), true, QString());
            break;
        case ConnectReply::Refuse:
            ack(client, QStringLiteral("control_connect"), false, QStringLiteral("refused"));
            break;
        case ConnectReply::Silent:
            break;
    }
}

// Phones stay registered and a running ride goes on, but status frames stop until the screen is
// paired again.
void GatewaySim::onDisconnect(int client) {
    if (!boundTo(client)) return;  // only the bound account can unpair it
    pairedWithAll_ = false;
    boundUuid_.clear();
    statusHeld_ = false;
    // Makes a delayed first status from registerPin() stale, as its callback compares this number.
    ++pairing_;
    showNewPin();
}

// The binding is to an account, not a connection, so it survives a reconnect and covers several
// clients of one rider. The isEmpty() test keeps an unpaired screen from matching a phone with an
// empty uuid.
bool GatewaySim::boundTo(int client) const {
    const auto it = phones_.find(client);
    if (it == phones_.end()) return false;
    return pairedWithAll_ || (!boundUuid_.isEmpty() && it->second.uuid == boundUuid_);
}

// Separate from boundTo() so that a phone can already unpair the screen while its first status is
// held back.
bool GatewaySim::reportsTo(int client) const {
    return boundTo(client) && !statusHeld_;
}

void GatewaySim::showNewPin() {
    // Never one of the app's developer codes: typing those switches the app, not a pairing.
    static const QSet<QString> developerCodes{"6917", "6394", "8027", "9461"};
    QString pin;
    do {
        // Padded to four digits: 42 is shown as "0042", and registerPin() compares text, so "42"
        // would not match.
        pin = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000), 4, 10,
                                       QLatin1Char('0'));
    } while (developerCodes.contains(pin));
    pin_ = pin;
    qInfo("gateway-sim: the Screen App shows PIN %s", qPrintable(pin_));
}

// Sets the pairing without a PIN exchange. With true, each registered phone counts as bound
// whatever its account, and the empty PIN makes registerPin() refuse; with false, an earlier
// binding ends and a new PIN is shown. Either way a delayed status still waiting is cancelled.
void GatewaySim::setPairedStart(bool paired) {
    pairedWithAll_ = paired;
    boundUuid_.clear();
    statusHeld_ = false;
    ++pairing_;
    if (paired)
        pin_.clear();
    else
        showNewPin();
}

// Ignored while paired. The text is taken as given, so unlike showNewPin() it can set a developer
// code, or an empty PIN that nobody can pair with.
void GatewaySim::setPin(const QString& pin) {
    if (paired()) return;
    pin_ = pin;
}

// A PIN works once: success clears it, and a second try is refused, even from the same account,
// until the screen is unpaired. An empty pin_ is tested on its own because an empty request PIN
// would equal it.
bool GatewaySim::registerPin(const QString& uuid, const QString& pin) {
    if (paired() || pin_.isEmpty() || pin != pin_ || uuid.isEmpty()) {
        qInfo("gateway-sim: register_pin with a PIN the Screen App does not show, refused");
        return false;
    }
    boundUuid_ = uuid;
    pin_.clear();
    const int pairing = ++pairing_;
    qInfo("gateway-sim: the Screen App is paired with rider %s", qPrintable(uuid));
    // Zero reports at once, a positive delay later, and a negative one starts no timer to release
    // the status. While held, the periodic frames are silenced too, not just the first one.
    if (pairStatusDelayMs_ == 0) {
        statusHeld_ = false;
        sendStatusNow();
    } else {
        statusHeld_ = true;
        if (pairStatusDelayMs_ > 0)
            QTimer::singleShot(pairStatusDelayMs_, context_.get(), [this, pairing] {
                if (pairing != pairing_) return;  // unpaired or paired again meanwhile
                statusHeld_ = false;
                sendStatusNow();
            });
    }
    return true;
}

// Only checks and schedules; the screen changes when startRiding() runs. The workout id comes from
// the payload, or else from the record left by start_ride_workout.
void GatewaySim::onStartRide(const QJsonObject& payload) {
    const QString road = payload.value(QLatin1String("roadUUID")).toString();
    if (road.isEmpty()) {
        qWarning("gateway-sim: start_ride without a roadUUID, ignored");
        return;
    }
    // Without this, a repeated request would restart the workout and hand out a new ride id.
    if (screen_.riding && screen_.scene == road) return;  // already on that ride
    QString workout = payload.value(QLatin1String("workoutId")).toString();
    if (workout.isEmpty() && !pendingWorkout_.isEmpty()) {
        const QJsonValue id = pendingWorkout_.value(QLatin1String("id"));
        // toString() gives an empty string for a JSON number, so a numeric id is formatted on its
        // own.
        workout = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
    }
    // The road's own start when the section is no whole number of sections.
    const QJsonValue sectionValue = payload.value(QLatin1String("section"));
    // 3 passes, while 3.5, -1 or the text "3" give section 0 with a warning; a missing section
    // gives 0 silently. The upper bound keeps the cast to int in range.
    const double asked = sectionValue.toDouble(0);
    int section = 0;
    if (sectionValue.isDouble() && asked >= 0 && asked <= 1e6 && asked == std::floor(asked))
        section = static_cast<int>(asked);
    else if (!sectionValue.isUndefined())
        qWarning(
            "gateway-sim: start_ride with a section that is no section number, the road's "
            "start taken");
    if (rideStartDelayMs_ < 0) return;  // told to stay on its menu
    schedule(rideStartDelayMs_,
             [this, road, workout, section] { startRiding(road, workout, section); });
}

// The pending record goes at once, not after the delay, so a start_ride arriving meanwhile cannot
// pick it up. A negative delay counts as 0 here, whereas onStartRide() takes it as no start at
// all.
void GatewaySim::onEndRide() {
    pendingWorkout_ = {};
    pendingProgress_ = {};
    schedule(std::max(rideEndDelayMs_, 0), [this] { stopRiding(); });
}

// Acts at once. Cancelling comes first so that a start or end still waiting cannot fire later and
// undo this one. A negative section counts as 0.
void GatewaySim::startRiding(const QString& roadUuid, const QString& workoutId, int startSection) {
    cancelScheduled();
    screen_.riding = true;
    screen_.scene = roadUuid;
    screen_.rideId = QStringLiteral("ride-%1").arg(nextRide_++);
    screen_.workoutId = workoutId;
    screen_.startSection = std::max(startSection, 0);
    startWorkout(workoutId);
}

// Clears what belonged to the ride; camera, quality and pairing stay. The workout is dropped
// without a last update, so graph points not yet sent are lost.
void GatewaySim::stopRiding() {
    cancelScheduled();
    screen_.riding = false;
    screen_.scene = QStringLiteral("menu");
    screen_.rideId.clear();
    screen_.workoutId.clear();
    screen_.startSection = 0;
    pendingWorkout_ = {};
    pendingProgress_ = {};
    stopWorkout();
}

// ---- the workout player ----

void GatewaySim::setWorkoutSecondMs(int ms) {
    // Changes the real time per tick, while each tick still counts as one workout second: at 10
    // ms, a 60 s interval takes about 0.6 s.
    workoutTimer_->setInterval(std::max(ms, 5));
}

// The first phone in phones_ whose account has an ftp above 0 decides; 150 is used when there is
// none.
double GatewaySim::riderFtp() const {
    for (const auto& entry : phones_) {
        const auto user = web_.userByUuid(entry.second.uuid);
        if (user && user->value(QLatin1String("ftp")).toDouble() > 0)
            return user->value(QLatin1String("ftp")).toDouble();
    }
    return 150;
}

// Starts at the first interval whose result is 0. The app's own record wins over the web API's
// when the ids agree, as it can carry results and progress from earlier. With no record or nothing
// left to play, the ride goes on without a workout.
void GatewaySim::startWorkout(const QString& workoutId) {
    stopWorkout();
    if (workoutId.isEmpty()) return;
    bool ok = false;
    const int id = workoutId.toInt(&ok);
    const QJsonValue pendingId = pendingWorkout_.value(QLatin1String("id"));
    QJsonObject record;
    // The record's id may be a number or text; toInt(-1) does not match for text, which the string
    // comparison covers.
    const bool fromApp = ok && !pendingWorkout_.isEmpty() &&
                         (pendingId.toInt(-1) == id || pendingId.toString() == workoutId);
    if (fromApp) {
        record = pendingWorkout_;
    } else if (const auto served = ok ? web_.workout(id) : std::nullopt) {
        record = *served;
    } else {
        qWarning("gateway-sim: no workout %s, the ride has none", qPrintable(workoutId.left(40)));
        return;
    }
    // Fractions of FTP become watts; the unscaled targets are the record's initial intervals,
    // or its targets when it carries none.
    const double ftp = riderFtp();
    // Values up to 10 are taken as fractions, larger ones as watts already: with an FTP of 200,
    // 0.75 becomes 150 while 180 stays 180.
    const auto watts = [ftp](QJsonArray list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            QJsonObject interval = it->toObject();
            const double power = interval.value(QLatin1String("power")).toDouble();
            if (power <= 10) interval.insert(QStringLiteral("power"), power * ftp);
            *it = interval;
        }
        return list;
    };
    const QJsonArray intervals = watts(record.value(QLatin1String("intervals")).toArray());
    QJsonArray initial = watts(record.value(QLatin1String("initialIntervals")).toArray());
    if (initial.isEmpty()) initial = intervals;
    record.insert(QStringLiteral("intervals"), intervals);
    record.insert(QStringLiteral("initialIntervals"), initial);
    // Written back with their defaults because stepTargets() reads the bounds without any, and a
    // missing one would count as 0 there.
    const int maxScale = record.value(QLatin1String("maxScale")).toInt(2);
    const int minScale = record.value(QLatin1String("minScale")).toInt(-2);
    record.insert(QStringLiteral("maxScale"), maxScale);
    record.insert(QStringLiteral("minScale"), minScale);
    // std::clamp needs its low bound not above the high one; the inner max() ensures that for a
    // record with swapped bounds, and the minimum then wins.
    record.insert(QStringLiteral("currentScale"),
                  std::clamp(record.value(QLatin1String("currentScale")).toInt(0), minScale,
                             std::max(minScale, maxScale)));
    // Set before applyScale(), which works on workout_. The local intervals keep their unscaled
    // powers, so below they serve only for results and durations.
    workout_ = record;
    applyScale();
    interval_ = -1;
    for (int i = 0; i < intervals.size(); ++i) {
        if (intervals[i].toObject().value(QLatin1String("result")).toInt() == 0) {
            interval_ = i;
            break;
        }
    }
    if (interval_ < 0) {
        qInfo("gateway-sim: workout %d has nothing left to play", id);
        workout_ = {};
        return;
    }
    // A resumed ride goes on from where its progress ends.
    if (fromApp && !pendingProgress_.isEmpty()) {
        // x of the last point is the workout second reached; the clamp keeps the cast to int in
        // range.
        const double at = pendingProgress_.last().toObject().value(QLatin1String("x")).toDouble();
        workoutSeconds_ = static_cast<int>(std::clamp(at, 0.0, 1e7));
        int before = 0;
        for (int i = 0; i < interval_; ++i)
            before += intervals[i].toObject().value(QLatin1String("duration")).toInt();
        const int duration =
            intervals[interval_].toObject().value(QLatin1String("duration")).toInt();
        // With 95 s reached and a finished first interval of 60 s, 35 s of the second have passed.
        // The cap at duration - 1 leaves at least one tick to play, and the floor of 0 covers
        // earlier intervals that were skipped before their time was up.
        intervalSeconds_ = std::clamp(workoutSeconds_ - before, 0, std::max(duration - 1, 0));
    }
    qInfo("gateway-sim: playing workout %d from interval %d", id, interval_);
    // applyScale() ran before an interval was chosen and left the target at -1, so it is set
    // again.
    updateTarget();
    workoutTimer_->start();
}

// Sends nothing and may be called with no workout loaded. An interval_ of -1 is the mark for "not
// playing" that other methods test.
void GatewaySim::stopWorkout() {
    workoutTimer_->stop();
    workout_ = {};
    interval_ = -1;
    intervalSeconds_ = 0;
    workoutSeconds_ = 0;
    intervalPowerSum_ = 0;
    intervalSamples_ = 0;
    points_ = {};
    screen_.targetPower = -1;
}

// Counts first and checks the duration after, so an interval of 0 s still takes one tick and has
// one sample.
void GatewaySim::workoutSecond() {
    if (interval_ < 0) return;
    intervalPowerSum_ += riderPower_;
    ++intervalSamples_;
    ++intervalSeconds_;
    ++workoutSeconds_;
    points_.append(QJsonObject{{"x", workoutSeconds_}, {"y", riderPower_}});
    // Batches follow the workout clock, not the number of points: with a period of 10, a resume at
    // 95 s sends its first batch after 5 points.
    if (workoutSeconds_ % kPowerUpdateSeconds == 0) {
        sendWorkoutPowerUpdate(points_);
        points_ = {};
    }
    const QJsonArray intervals = workout_.value(QLatin1String("intervals")).toArray();
    if (intervalSeconds_ >= intervals[interval_].toObject().value("duration").toInt())
        finishInterval();
}

// Reached when the time is up or by a skip; the caller must make sure interval_ is not -1. When no
// interval is left, playing ends but workout_ keeps the finished record.
void GatewaySim::finishInterval() {
    QJsonArray intervals = workout_.value(QLatin1String("intervals")).toArray();
    QJsonObject interval = intervals[interval_].toObject();
    const double target = interval.value(QLatin1String("power")).toDouble();
    // A skip before the first tick leaves no samples; the average is then 0 and the interval
    // counts as failed.
    const double average = intervalSamples_ > 0 ? intervalPowerSum_ / intervalSamples_ : 0;
    // The band is a share of the target: at 200 W, a band of 0.05 would accept 190 to 210 W. The
    // exact average is compared, not the rounded one stored below.
    const bool success =
        intervalSamples_ > 0 && std::abs(average - target) <= kSuccessBand * target;
    interval.insert(QStringLiteral("avgPower"), std::round(average * 10) / 10);
    // 0 or no result means still to play, which the search below and the one in startWorkout()
    // rely on.
    interval.insert(QStringLiteral("result"), success ? 1 : 2);
    // JSON values are taken out as copies, so the change goes back in two steps: interval into the
    // list, list into workout_.
    intervals[interval_] = interval;
    workout_.insert(QStringLiteral("intervals"), intervals);
    qInfo("gateway-sim: interval %d done at %.1f W against %.1f W: %s", interval_, average, target,
          success ? "Success" : "Failed");
    intervalPowerSum_ = 0;
    intervalSamples_ = 0;
    intervalSeconds_ = 0;
    const int done = interval_;
    interval_ = -1;
    for (int i = done + 1; i < intervals.size(); ++i) {
        if (intervals[i].toObject().value(QLatin1String("result")).toInt() == 0) {
            interval_ = i;
            break;
        }
    }
    // Sent before the end is handled, so phones have the last result before the remaining points
    // and the new FTP.
    sendWorkoutUpdate(workout_);
    updateTarget();
    if (interval_ >= 0) return;
    workoutTimer_->stop();
    // Sends the last partial batch; points_ is already empty when the workout ends exactly on a
    // full period.
    if (!points_.isEmpty()) sendWorkoutPowerUpdate(points_);
    points_ = {};
    if (ftpAtEnd_ > 0) sendNewFtp(ftpAtEnd_);
}

// One step of every target; the scale stays within its bounds (a step beyond them changes
// nothing).
void GatewaySim::stepTargets(bool up) {
    if (workout_.isEmpty()) {
        qInfo("gateway-sim: change_intervals_target without a workout, ignored");
        return;
    }
    const int scale = workout_.value(QLatin1String("currentScale")).toInt();
    if (up ? scale >= workout_.value(QLatin1String("maxScale")).toInt()
           : scale <= workout_.value(QLatin1String("minScale")).toInt()) {
        qInfo("gateway-sim: targets already at their %s step", up ? "highest" : "lowest");
        return;
    }
    // Only the step count is kept. Powers are derived anew from the unscaled ones, so truncation
    // does not add up and a step up followed by one down restores the old targets.
    workout_.insert(QStringLiteral("currentScale"), scale + (up ? 1 : -1));
    applyScale();
}

// Each target is its unscaled value plus 5 % of it per step, truncated toward zero; an
// interval without an unscaled entry keeps its target.
void GatewaySim::applyScale() {
    const int scale = workout_.value(QLatin1String("currentScale")).toInt();
    QJsonArray intervals = workout_.value(QLatin1String("intervals")).toArray();
    const QJsonArray initial = workout_.value(QLatin1String("initialIntervals")).toArray();
    // The two lists come from separate fields of the record and may differ in length.
    for (int i = 0; i < intervals.size() && i < initial.size(); ++i) {
        QJsonObject interval = intervals[i].toObject();
        const double base = initial[i].toObject().value(QLatin1String("power")).toDouble();
        // For a base of 185 W at scale 2, 185 * 2 * 5 / 100 = 18.5 is cut to 18, giving 203 W; at
        // scale -2 the result is 167 W.
        interval.insert(QStringLiteral("power"),
                        base + std::trunc(base * scale * kScaleStepPercent / 100));
        intervals[i] = interval;
    }
    workout_.insert(QStringLiteral("intervals"), intervals);
    // The interval now playing may have a new power. Phones see it as target_power in their next
    // status; no workout_update is sent here.
    updateTarget();
}

// Must run after a change of ERG mode, of interval_ or of the powers in workout_, or status frames
// carry an old target. -1 means no target.
void GatewaySim::updateTarget() {
    if (!erg_ || interval_ < 0) {
        screen_.targetPower = -1;
        return;
    }
    const QJsonArray intervals = workout_.value(QLatin1String("intervals")).toArray();
    const double power = intervals[interval_].toObject().value(QLatin1String("power")).toDouble();
    // Clamped before rounding so that an extreme power in a record cannot overflow the int.
    screen_.targetPower = static_cast<int>(std::lround(std::clamp(power, 0.0, 10000.0)));
}

// There is one slot: a new action replaces the waiting one and restarts the timer. Even a delay of
// 0 runs the action from the event loop, after the current command is done.
void GatewaySim::schedule(int delayMs, std::function<void()> action) {
    rideAction_ = std::move(action);
    rideTimer_->start(delayMs);
}

void GatewaySim::cancelScheduled() {
    rideTimer_->stop();
    rideAction_ = nullptr;
}

// Values below 10 count as 10. On a running timer this restarts the count, so the next status is a
// full new interval away.
void GatewaySim::setStatusIntervalMs(int ms) {
    statusTimer_->setInterval(std::max(ms, 10));
}

// Replaces what is left of an earlier setting; with times 0 the reply is not used.
void GatewaySim::setConnectReply(ConnectReply reply, int times) {
    connectReply_ = reply;
    connectReplyTimes_ = times;
}

// Tests reportsTo() itself, although sendStatus() does so again, because the count needs it; the
// number is of phones addressed.
int GatewaySim::sendStatusNow() {
    int sent = 0;
    for (const auto& entry : phones_) {
        if (!reportsTo(entry.first)) continue;
        sendStatus(entry.first);
        ++sent;
    }
    return sent;
}

// The guard also makes the lookup below valid, as reportsTo() is false for a client not in
// phones_. Each phone gets its own frame because short_id differs by rider.
void GatewaySim::sendStatus(int client) {
    if (!reportsTo(client)) return;
    const auto it = phones_.find(client);
    const QJsonObject payload{
        {"gui", screen_.gui},
        {"camera", screen_.camera},
        {"scene", screen_.scene},
        {"screen_version", screen_.version},
        {"short_id", it->second.shortId},
        {"screen_name", screen_.name},
        {"screen_id", screen_.id},
        {"screen_memory", screen_.memory},
        {"quality_level", screen_.qualityLevel},
        {"riding", screen_.riding},
        {"ride_id", screen_.rideId},
        {"workout_id", screen_.workoutId},
        {"target_power", screen_.targetPower},
        {"disp_power", screen_.dispPower},
        {"disp_cadence", screen_.dispCadence},
        {"disp_hr", screen_.dispHr},
    };
    QJsonObject status =
        frame(QStringLiteral("response"), QStringLiteral("desktop_client_status"), payload);
    status.insert(QStringLiteral("status"), 200);
    sendTo(client, status);
}

// The frame's name is the same for each command; the one being answered is in the payload. The
// status is 200 for a refusal too, which shows only in success.
void GatewaySim::ack(int client, const QString& command, bool success, const QString& message) {
    QJsonObject reply =
        frame(QStringLiteral("response"), QStringLiteral("mobile_command_received"),
              QJsonObject{{"command", command}, {"success", success}, {"message", message}});
    reply.insert(QStringLiteral("status"), 200);
    sendTo(client, reply);
}

// Leaves out status, which the callers building a response add. The timestamp has whole seconds,
// so frames sent close together can share one.
QJsonObject GatewaySim::frame(const QString& type, const QString& name,
                              const QJsonObject& payload) {
    return QJsonObject{{"type", type},
                       {"request", name},
                       {"timestamp", QDateTime::currentSecsSinceEpoch()},
                       {"message", ""},
                       {"payload", payload}};
}

bool GatewaySim::sendTo(int client, const QJsonObject& object) {
    return endpoint_.sendText(
        client, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// Goes to each registered phone, bound or not, unlike status frames, and counts the sends the
// endpoint reports as successful.
int GatewaySim::sendToPhones(const QJsonObject& object) {
    int sent = 0;
    for (const auto& entry : phones_)
        if (sendTo(entry.first, object)) ++sent;
    return sent;
}

int GatewaySim::sendRequest(const QString& name, const QJsonObject& payload) {
    return sendToPhones(frame(QStringLiteral("request"), name, payload));
}

int GatewaySim::sendResponse(const QString& name, const QJsonObject& payload, int status) {
    QJsonObject object = frame(QStringLiteral("response"), name, payload);
    object.insert(QStringLiteral("status"), status);
    return sendToPhones(object);
}

// Adds no envelope and checks nothing, so malformed frames can be sent too.
int GatewaySim::sendRaw(const QString& text) {
    int sent = 0;
    for (const auto& entry : phones_)
        if (endpoint_.sendText(entry.first, text)) ++sent;
    return sent;
}

// Announces a camera without changing screen_.camera, which the status frames report.
int GatewaySim::sendCameraChange(int cameraType) {
    return sendRequest(QStringLiteral("camera_change"), QJsonObject{{"camera_type", cameraType}});
}

int GatewaySim::sendWorkoutUpdate(const QJsonObject& workoutInfo) {
    return sendRequest(QStringLiteral("workout_update"), QJsonObject{{"workoutInfo", workoutInfo}});
}

// The workout player passes only the points since its last batch, so the full graph is all batches
// joined.
int GatewaySim::sendWorkoutPowerUpdate(const QJsonArray& graphPoints) {
    return sendRequest(QStringLiteral("workout_power_update"),
                       QJsonObject{{"graphPoints", graphPoints}});
}

int GatewaySim::sendNewFtp(int ftp) {
    return sendRequest(QStringLiteral("new_ftp"), QJsonObject{{"ftp", ftp}});
}

// Skips nav_info refused before registration, which commands_ holds as well. A missing command or
// param becomes an empty string.
QList<QPair<QString, QString>> GatewaySim::navigations() const {
    QList<QPair<QString, QString>> list;
    for (const Command& command : commands_) {
        if (command.name != QLatin1String("nav_info") || !command.accepted) continue;
        list.append({command.payload.value(QLatin1String("command")).toString(),
                     command.payload.value(QLatin1String("param")).toString()});
    }
    return list;
}

int GatewaySim::sendNavInfo() {
    return sendRequest(QStringLiteral("nav_info"));
}

// Only sends the request; the ride on the screen goes on until stopRiding() runs.
int GatewaySim::sendBackToMenu() {
    return sendRequest(QStringLiteral("back_to_menu"));
}

int GatewaySim::sendPing() {
    return sendRequest(QStringLiteral("ping"));
}

// scan_sensors is only recorded and does not lead here, so a test has to report its sensors
// itself.
int GatewaySim::sendScreenSensor(const QString& name, const QString& type, int id, bool connected) {
    return sendResponse(
        QStringLiteral("add_screen_sensor"),
        QJsonObject{{"name", name}, {"type", type}, {"id", id}, {"connected", connected}});
}

// The ids are copied and phones_ emptied first, because a disconnect handled during the loop
// erases from phones_. Clients that never registered stay connected.
int GatewaySim::closePhones() {
    const QList<int> ids = phones();
    phones_.clear();
    for (int id : ids) endpoint_.close(id);
    return static_cast<int>(ids.size());
}

}  // namespace nolvi::sim
