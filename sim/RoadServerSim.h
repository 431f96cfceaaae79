#pragma once

#include "sim/NodeFiles.h"
#include "sim/SimulatedRider.h"
#include "sim/TrafficLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QTimer;

namespace nolvi::sim {

class GatewaySim;
class UdpEndpoint;
class WebApi;
class WsEndpoint;

// The road server of every running road: the command websocket (spectate, ping, users_info,
// chat, turn, segment times, stop_client with the ride's summary) and the UDP port (sensor
// packets, keep-alives and text pings in; rider data out about ten times a second). The
// user's rider moves by the power the phone sends, on the slope of the road the Screen App
// rides, from the section the ride started at; a few bots ride beside it, people who work
// harder on the climbs. Everything runs on the Qt main thread.
class RoadServerSim {
public:
    // One command frame the phone sent, as read.
    struct Command {
        QString name;
        QJsonObject payload;
        int client = -1;
        bool binary = true;
    };

    // One datagram of the phone, as read.
    struct Packet {
        enum class Kind { Sensor, KeepAlive, Ping };
        Kind kind = Kind::Sensor;
        qint64 timestamp = 0;  // sensor packets and keep-alives
        int type = 0;          // byte 8: 2 measured, 4 simulated, 5 keep-alive
        int shortId = 0;
        int deviceType = 0;  // 11 power, 122 cadence, 120 heart rate
        int value = 0;
        QString text;  // pings, with the token masked
        QString uuid;  // pings
        QString deviceId;
        bool liveSession = false;  // pings: uuid and token name a live session
        qint64 arrivalMs = 0;      // since the road server was made
        QDateTime arrival;
    };

    // One rider as the road server moves it.
    struct Rider {
        int shortId = 0;
        bool bot = false;
        QString name;
        QString country;
        QJsonObject user;  // the account behind the user's rider
        int power = 0;
        int cadence = 0;
        int heartRate = 0;
        double speed = 0;     // m/s
        double along = 0;     // metres from the start of the road in its riding direction
        double distance = 0;  // metres ridden
        double climbed = 0;   // metres gained
        double rideTime = 0;  // seconds
        double slope = 0;     // gradient under the rider, a fraction
        int section = 0;
        double deltaL = 0;  // metres into the section
        int lap = 0;
        bool reversed = false;
        bool inactive = false;   // out of an elimination race
        int rank = 0;            // race position from 1; 0 outside races
        double startOffset = 0;  // metres ahead of the user's start where it began
        double weight = 70;      // kg, as users_info gives it
        // For the summary.
        int maxPower = 0;
        double powerSum = 0;
        double maxSpeed = 0;
        int maxCadence = 0;
        double cadenceSum = 0;
        int maxHeartRate = 0;
        double heartRateSum = 0;
        int ticks = 0;
    };

    // How the road server answers spectate.
    enum class SpectateReply { Accept, Refuse, Silent };

    // The bots of the busy roads, and how often an elimination race puts out its last rider.
    static constexpr int kPackBots = 12;
    static constexpr int kEliminationMs = 60000;

    static constexpr qsizetype kMaxFrameBytes = 1 << 20;
    // The records kept: the newest commands and packets.
    static constexpr qsizetype kMaxCommands = 4000;
    static constexpr qsizetype kMaxPackets = 4000;
    static constexpr int kHeaderBytes = 11;
    static constexpr int kRecordBytes = 58;
    static constexpr int kRiderDataType = 3;  // byte 8 of a rider-data datagram
    static constexpr int kTickMs = 100;

    // `log` gets every datagram with a ping's token masked; `unmasked`, where the UDP endpoint
    // itself logs, is emptied after each one.
    // Ending the user's ride (a stop_client answered, a disconnect_client) sends `screen` back
    // to its menu, as the Screen App goes when its road server lets the rider go.
    RoadServerSim(WsEndpoint& ws, UdpEndpoint& udp, WebApi& web, GatewaySim& screen,
                  TrafficLog& log, TrafficLog* unmasked = nullptr);
    ~RoadServerSim();
    RoadServerSim(const RoadServerSim&) = delete;
    RoadServerSim& operator=(const RoadServerSim&) = delete;

    // Records (the newest kMaxCommands and kMaxPackets).
    QList<Command> commands() const { return commands_; }
    QList<Command> commands(const QString& name) const;
    std::optional<Command> lastCommand(const QString& name) const;
    QList<Packet> packets() const { return packets_; }
    QList<Packet> sensorPackets() const;
    QList<Packet> udpPings() const;
    void clearRecords();
    // Rider-data datagrams sent so far.
    int datagramsSent() const { return datagramsSent_; }
    // Clients whose spectate was accepted, and the short id each spectates.
    QList<int> spectators() const;

    // The world.
    QString roadName() const { return road_; }  // the road being ridden now
    std::optional<Rider> userRider() const;
    QList<Rider> riders() const;  // bots first, then the user's rider
    // The user's rider: its short id (0: none yet). A spectate or a ping with a live session
    // sets it; until then the first short id of a sensor packet does.
    int userShortId() const { return userShortId_; }
    // The summary of the user's rider's ride so far, as stop_client answers it.
    QJsonObject summary() const;

    // Hooks: spectate answers.
    void setSpectateReply(SpectateReply reply, int status = 403) {
        spectateReply_ = reply;
        spectateStatus_ = status;
    }
    void setSpectateDelayMs(int ms) { spectateDelayMs_ = ms; }
    // Answers nothing at all, pings included.
    void setSilent(bool silent) { silent_ = silent; }
    // Closes every client's socket.
    int closeClients();

    // Frames to every connected client; each returns how many it went to.
    int sendRequest(const QString& name, const QJsonValue& payload = QJsonObject());
    int sendResponse(const QString& name, const QJsonValue& payload, int status = 200);
    int sendRaw(const QString& text);
    int sendUserDisconnected(int shortId);
    int sendServerDown();
    // With the user's rider's summary unless one is given; both end the user's ride.
    int sendDisconnectClient(std::optional<QJsonObject> summary = std::nullopt);
    int sendDisconnectClientWithoutSummary();

    // Hooks: stop_client. The first `ignored` requests of a ride get no answer (negative: none
    // ever does); the ones after are answered with `status`: 200 with the summary (the user's
    // ride ends), any other without one. The count starts again with each ride and each call.
    void setStopClientReply(int ignored, int status = 200) {
        stopIgnored_ = ignored;
        stopStatus_ = status;
        stopRequests_ = 0;
    }
    int stopClientRequests() const { return stopRequests_; }
    // Hooks: users_info answers null for a withheld rider.
    void withholdUserInfo(int shortId, bool withheld = true);
    // Hooks: the elimination race. Puts a rider out (or back in) at once; how often the last
    // active rider goes out by itself.
    void setInactive(int shortId, bool inactive = true);
    void setEliminationIntervalMs(int ms) { eliminationMs_ = ms; }
    int sendLapEnded(int time, int lap);
    int sendSegmentEnded(const QString& segmentUuid);

    // Chat (RoadServerSimChat.cpp). A line of type 0 from a rider with a live session goes to
    // every spectator of the road, the sender included, as a `message` request {type, message,
    // sender, country_code, shortID}; other types are not relayed. While anyone spectates, a
    // bot says one of its lines every kBotChatMs, and one answers a rider's line kBotReplyMs
    // after it.
    static constexpr int kBotChatMs = 20000;
    static constexpr int kBotReplyMs = 2000;
    struct ChatLine {
        QString message;
        int type = 0;  // 0 chat, 1 info, 2 warning, 3 error
        QString sender = QStringLiteral("Bot Alba");
        QString countryCode = QStringLiteral("it");
        QString shortId = QStringLiteral("60001");
    };
    // Hooks: a line to every spectator now, as the road server relays one; how many it went to.
    int sendChatLine(const ChatLine& line);
    // How often the bots chat (0: never, nor do they answer).
    void setBotChatIntervalMs(int ms);
    // The lines relayed or sent so far, the newest kMaxCommands.
    QList<ChatLine> chatLines() const { return chatLines_; }

    // Hooks: rider data.
    void truncateNextDatagram(int bytes) { truncateNext_ = bytes; }
    void overCountNextDatagram(int extra) { overCountNext_ = extra; }
    void setRiderDataSilent(bool silent) { riderDataSilent_ = silent; }
    bool riderDataSilent() const { return riderDataSilent_; }
    void setUserSlopeOverride(std::optional<double> slope) { slopeOverride_ = slope; }
    void setTimestampBase(quint64 base) { timestampBase_ = base; }
    void setTickIntervalMs(int ms);
    // The next rider-data datagram as it would be sent now (no hooks applied).
    QByteArray riderData();

private:
    struct Client {
        QString uuid;
        int shortId = 0;
        bool spectating = false;
    };

    void onFrame(int client, const QByteArray& bytes, bool binary);
    void handle(int client, const Command& command);
    void onSpectate(int client, const QJsonObject& payload);
    void onUsersInfo(int client, const QJsonObject& payload);
    void onChat(int client, const QJsonObject& payload);
    void startBotChat();
    void botChat();
    static QString displayName(const QJsonObject& user);
    static QString countryCode(const QJsonObject& user);
    void onTurn(int client, const QJsonObject& payload);
    void onStopClient(int client);
    // The user's rider leaves the ride: the Screen App goes back to its menu.
    void endUserRide();
    void buildBots(bool pack);
    void rankRiders();
    void eliminateLast();
    QJsonObject roadRecord(const QString& road) const;
    void onDatagram(const QByteArray& datagram);
    void logDatagram(const QByteArray& shown);
    void tick();
    void step(Rider& rider, double dt);
    void place(Rider& rider, double along);
    void enterRoad(const QString& road);
    // Metres along the road of the section the Screen App's ride starts at.
    double startAlong();
    // Whether `road` is ridden from its far end.
    bool ridesFlipped(const QString& road) const;
    QString currentRoad() const;
    Rider& ensureUserRider(int shortId, const QJsonObject& user = {});
    QJsonValue userInfo(int shortId) const;
    QJsonArray segmentsTimes() const;
    bool respond(int client, const QString& name, const QJsonValue& payload, int status = 200);
    bool sendTo(int client, const QString& text);
    static QString frameText(const QString& type, const QString& name, const QString& payloadJson,
                             std::optional<int> status);
    static QString json(const QJsonValue& value);

    WsEndpoint& ws_;
    UdpEndpoint& udp_;
    WebApi& web_;
    GatewaySim& screen_;
    TrafficLog& log_;
    TrafficLog* unmasked_ = nullptr;
    NodeFiles nodes_;
    QJsonObject roadsFixture_;
    std::unique_ptr<QObject> context_;  // parent of the timers; gone first
    QTimer* tickTimer_ = nullptr;
    QElapsedTimer clock_;
    std::map<int, Client> clients_;
    QList<Command> commands_;
    QList<Packet> packets_;
    std::vector<Rider> bots_;
    std::vector<SimulatedRider> botPeople_;  // what moves each bot's legs, by its index
    std::optional<Rider> user_;
    int userShortId_ = 0;
    QString road_;
    QString rideId_;  // the Screen App's ride the riders were placed for
    bool phoneSeen_ = false;
    int datagramsSent_ = 0;
    quint64 timestampBase_ = 0;
    quint64 lastTimestamp_ = 0;
    int truncateNext_ = 0;
    int overCountNext_ = 0;
    bool riderDataSilent_ = false;
    std::optional<double> slopeOverride_;
    bool silent_ = false;
    SpectateReply spectateReply_ = SpectateReply::Accept;
    int spectateStatus_ = 403;
    int spectateDelayMs_ = 0;
    bool packBots_ = false;  // the bots are the busy roads' twelve
    QSet<int> withheld_;
    int stopIgnored_ = 0;
    int stopStatus_ = 200;
    int stopRequests_ = 0;
    int eliminationMs_ = kEliminationMs;
    double eliminationClock_ = 0;  // seconds since the last rider went out
    QTimer* botChatTimer_ = nullptr;
    int botChatTurn_ = 0;  // which bot and line come next
    QList<ChatLine> chatLines_;
};

}  // namespace nolvi::sim
