#pragma once

#include "sim/TrafficLog.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QObject;
class QTimer;

namespace nolvi::sim {

class WebApi;
class WsEndpoint;

// The cloud gateway and one Screen App behind it, on the gateway's websocket endpoint. A phone
// registers with its web API session; from then on the Screen App reports its status every
// second, acknowledges connects and log uploads, and starts and ends rides on command. Frames
// from the phone are "JSON|||" (binary messages; text ones are read the same way); frames to the
// phone are one JSON object per text message. Everything runs on the Qt main thread.
class GatewaySim {
public:
    // What the Screen App reports in its status.
    struct Screen {
        QString id = QStringLiteral("SIM-SCREEN-1");
        QString name = QStringLiteral("Windows");
        QString version = QStringLiteral("1.0.0");
        double memory = 8192;  // MB
        int qualityLevel = 2;  // 0 low, 1 medium, 2 ultra
        bool gui = true;
        int camera = 1;
        QString scene = QStringLiteral("menu");  // or the uuid of the road being ridden
        bool riding = false;
        QString rideId;
        QString workoutId;
        int startSection = 0;  // where on the road the ride starts, as start_ride asked
        int targetPower = -1;
        QString dispPower = QStringLiteral("0");
        QString dispCadence = QStringLiteral("0");
        QString dispHr = QStringLiteral("0");
    };

    // One command the phone sent, as read.
    struct Command {
        QString name;
        QJsonObject payload;
        int client = -1;
        bool binary = true;    // arrived as a binary message
        bool accepted = true;  // false: came before the client registered, so it was ignored
    };

    // How the Screen App answers control_connect.
    enum class ConnectReply { Accept, Refuse, Silent };

    // The commands kept: the newest ones.
    static constexpr qsizetype kMaxCommands = 4000;
    // Frames larger than this are dropped unread.
    static constexpr qsizetype kMaxFrameBytes = 1 << 20;

    GatewaySim(WsEndpoint& endpoint, WebApi& web);
    ~GatewaySim();
    GatewaySim(const GatewaySim&) = delete;
    GatewaySim& operator=(const GatewaySim&) = delete;

    // Records (the newest kMaxCommands).
    QList<Command> commands() const { return commands_; }
    QList<Command> commands(const QString& name) const;
    std::optional<Command> lastCommand(const QString& name) const;
    void clearCommands() { commands_.clear(); }
    // The navigation commands (nav_info) a registered phone sent, oldest first: command and
    // parameter, for example ("event_organize_details", "901_1").
    QList<QPair<QString, QString>> navigations() const;
    // Clients registered now, in id order, and the uuid each registered with.
    QList<int> phones() const;
    QString phoneUuid(int client) const;
    // The device id of the last accepted control_connect, empty before one.
    QString controlledBy() const { return controlledBy_; }

    // The Screen App. Changes show in the next status report.
    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    void setScreenName(const QString& name) { screen_.name = name; }
    void setScreenId(const QString& id) { screen_.id = id; }
    void setScreenMemory(double memory) { screen_.memory = memory; }
    // Rides at once (a new ride id, from the road's section `startSection`) or goes back to the
    // menu at once.
    void startRiding(const QString& roadUuid, const QString& workoutId = {}, int startSection = 0);
    void stopRiding();
    // How long the Screen App takes to enter a ride after start_ride (1.5 s unless set; negative:
    // it stays on its menu) and to leave it after end_ride (1 s).
    void setRideStartDelayMs(int ms) { rideStartDelayMs_ = ms; }
    void setRideEndDelayMs(int ms) { rideEndDelayMs_ = ms; }

    // Status reports: every `statusIntervalMs` (1000) to every registered phone, unless paused.
    void setStatusPaused(bool paused) { statusPaused_ = paused; }
    bool statusPaused() const { return statusPaused_; }
    void setStatusIntervalMs(int ms);
    // One report to every registered phone now, paused or not; how many it went to.
    int sendStatusNow();

    // The next `times` connects (every one from now when `times` < 0) get `reply`; the ones after
    // are accepted.
    void setConnectReply(ConnectReply reply, int times = 1);

    // Frames to every registered phone; each returns how many phones it went to.
    int sendRequest(const QString& name, const QJsonObject& payload = {});
    int sendResponse(const QString& name, const QJsonObject& payload, int status = 200);
    int sendRaw(const QString& text);  // exactly this text, for malformed frames
    int sendCameraChange(int cameraType);
    int sendWorkoutUpdate(const QJsonObject& workoutInfo);
    int sendWorkoutPowerUpdate(const QJsonArray& graphPoints);
    int sendNewFtp(int ftp);
    int sendNavInfo();
    int sendBackToMenu();
    int sendPing();
    // A sensor of the Screen App (response add_screen_sensor).
    int sendScreenSensor(const QString& name, const QString& type, int id, bool connected);

    // Pairing. The Screen App starts unpaired and shows a four-digit PIN (a random one, never a
    // developer code of the app); GET "auth/register_pin?pin=" with the shown PIN binds it to
    // the caller's account, and from then on only that account's phones get its status. A
    // control_disconnect from one of them unbinds it and shows a new PIN.
    // The fixture of the paired start: the Screen App reports to every registered phone, as if
    // each account had paired it (until a control_disconnect unbinds it).
    void setPairedStart(bool paired);
    // The PIN shown now; empty while paired.
    QString pin() const { return pin_; }
    // Shows this PIN (an unpaired Screen App only): fixtures that type a known code.
    void setPin(const QString& pin);
    bool paired() const { return pairedWithAll_ || !boundUuid_.isEmpty(); }
    // The rider uuid the Screen App is bound to; empty while unpaired or paired with all.
    QString boundUuid() const { return boundUuid_; }
    // When the bound account's phones get the first status after a pairing: at once (0, the
    // default), `ms` later, or never (negative).
    void setPairStatusDelayMs(int ms) { pairStatusDelayMs_ = ms; }
    // What register_pin does: true when `pin` is the shown one and the Screen App is now bound
    // to rider `uuid`.
    bool registerPin(const QString& uuid, const QString& pin);
    // The console lines exe_console brought, oldest first (the newest kMaxConsoleLines).
    static constexpr qsizetype kMaxConsoleLines = 200;
    QStringList consoleLines() const { return consoleLines_; }

    // While set, a log upload (send_logs) is recorded and never acknowledged.
    void setSendLogsWithheld(bool withheld) { sendLogsWithheld_ = withheld; }

    // Closes every registered phone's socket; they are forgotten at once.
    int closePhones();

    // The workout player. A ride started with a workout id plays that workout: the web API's,
    // or the app's own copy sent with start_ride_workout just before (its scale, results and
    // progress kept). Targets of 10 or less are fractions of the rider's FTP. Every workout
    // second it takes the power the road server last received for the user; every
    // kPowerUpdateSeconds it sends those points (x: workout seconds, y: watts) in
    // workout_power_update; at each interval's end it sends the whole record in workout_update,
    // the interval Success when its average power is within 10 % of its target, else Failed.
    static constexpr int kPowerUpdateSeconds = 2;
    static constexpr double kSuccessBand = 0.10;
    static constexpr int kScaleStepPercent = 5;
    // The power the road server received last for the user's rider.
    void setRiderPower(int watts) { riderPower_ = watts; }
    int riderPower() const { return riderPower_; }
    // How long one workout second lasts (1000 ms unless set), so a test plays minutes quickly.
    void setWorkoutSecondMs(int ms);
    // The workout being played, as workout_update sends it; empty when none.
    QJsonObject playedWorkout() const { return workout_; }
    // The interval being played, -1 when none.
    int currentInterval() const { return interval_; }
    bool ergEnabled() const { return erg_; }
    // new_ftp with this value once the workout's last interval is done (0: none).
    void setNewFtpAtWorkoutEnd(int ftp) { ftpAtEnd_ = ftp; }

private:
    struct Phone {
        QString uuid;
        int shortId = 1;
    };

    void onFrame(int client, const QByteArray& bytes, bool binary);
    void handle(int client, const Command& command);
    void onRegister(int client, const QJsonObject& payload);
    void onConnect(int client, const QJsonObject& payload);
    void onDisconnect(int client);
    // Whether this phone's account is the one the Screen App is paired with, and whether its
    // status goes to the phone now.
    bool boundTo(int client) const;
    bool reportsTo(int client) const;
    void showNewPin();
    void onStartRide(const QJsonObject& payload);
    void onEndRide();
    void startWorkout(const QString& workoutId);
    void stopWorkout();
    void workoutSecond();
    void finishInterval();
    void stepTargets(bool up);
    void applyScale();
    void updateTarget();
    double riderFtp() const;
    void ack(int client, const QString& command, bool success, const QString& message);
    void sendStatus(int client);
    bool sendTo(int client, const QJsonObject& frame);
    int sendToPhones(const QJsonObject& frame);
    void schedule(int delayMs, std::function<void()> action);
    void cancelScheduled();
    static QJsonObject frame(const QString& type, const QString& name, const QJsonObject& payload);

    WsEndpoint& endpoint_;
    WebApi& web_;
    std::unique_ptr<QObject> context_;  // parent of the timers; gone first
    QTimer* statusTimer_ = nullptr;
    QTimer* rideTimer_ = nullptr;
    std::function<void()> rideAction_;
    std::map<int, Phone> phones_;
    QList<Command> commands_;
    Screen screen_;
    QString controlledBy_;
    QJsonObject pendingWorkout_;  // workoutInfo of the last start_ride_workout
    QJsonArray pendingProgress_;  // and its powerGraphPoints
    QTimer* workoutTimer_ = nullptr;
    QJsonObject workout_;
    int interval_ = -1;
    int intervalSeconds_ = 0;
    int workoutSeconds_ = 0;
    double intervalPowerSum_ = 0;
    int intervalSamples_ = 0;
    QJsonArray points_;  // not sent yet
    int riderPower_ = 0;
    bool erg_ = true;
    int ftpAtEnd_ = 0;
    bool sendLogsWithheld_ = false;
    int nextRide_ = 1;
    int rideStartDelayMs_ = 1500;
    int rideEndDelayMs_ = 1000;
    bool statusPaused_ = false;
    ConnectReply connectReply_ = ConnectReply::Accept;
    int connectReplyTimes_ = 0;
    bool pairedWithAll_ = false;
    QString boundUuid_;
    QString pin_;
    int pairStatusDelayMs_ = 0;
    bool statusHeld_ = false;  // a pairing whose first status is not due yet
    int pairing_ = 0;          // counts bindings, so a late first status finds its own
    QStringList consoleLines_;
};

}  // namespace nolvi::sim
