/*
 * Simulates a road server: it answers websocket commands, takes sensor values by UDP and sends
 * back the state of all riders. Websocket frames pass from onFrame to handle and on to one method
 * per command, while onDatagram stores the user's power, cadence and heart rate. A timer drives
 * tick, which follows the Screen App's road and ride, moves the bots and the user, and sends one
 * rider datagram to the last UDP sender. Both inputs and the timer share the user rider, the bots
 * and the current road. Rider data starts to flow once an accepted datagram has arrived, and
 * several switches make answers late, wrong or absent on demand.
 */
#include "sim/RoadServerSim.h"

#include "sim/Fixtures.h"
#include "sim/GatewaySim.h"
#include "sim/UdpEndpoint.h"
#include "sim/WebApi.h"
#include "sim/WsEndpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace nolvi::sim {
namespace {

constexpr QLatin1String kPingPrefix("udpping_");

// The rider model: one mass for rider and bike, rolling and air resistance, gravity on the
// slope.
constexpr double kMass = 80.0;
// With kMass and kRolling this gives a rolling resistance of 80 * 9.81 * 0.004, about 3.1 N on the
// flat.
constexpr double kGravity = 9.81;
constexpr double kRolling = 0.004;
// At 10 m/s the air resistance is 0.5 * 1.225 * 0.32 * 100 = 19.6 N, far more than the rolling
// part.
constexpr double kDragArea = 0.32;  // CdA, m²
constexpr double kAirDensity = 1.225;

// The values accepted in byte 11 of a sensor datagram; onDatagram drops a datagram with another
// one.
constexpr int kDevicePower = 11;
constexpr int kDeviceCadence = 122;
constexpr int kDeviceHeartRate = 120;

// One row per bot. enterRoad reads the start by the bot's index, so the order of rows must stay
// the order in which buildBots adds them.
struct BotSetup {
    int shortId;
    const char* name;
    const char* country;
    double strength;  // of the simulated person: a little weaker or stronger than the default
    double phase;     // of their small swings, so the bots do not pedal in step
    double start;     // metres ahead of the user's start
};

// Short ids above what an account can have, so a bot never shares one with a rider.
constexpr BotSetup kBots[] = {
    {60001, "Bot Alba", "it", 0.92, 0.0, 120},
    {60002, "Bot Bruno", "de", 1.0, 2.1, 340},
    {60003, "Bot Carla", "es", 1.08, 4.2, 610},
};

// As BotSetup, with a weight and a direction. The weight is what users_info reports; the movement
// in step uses kMass for each rider.
struct PackSetup {
    int shortId;
    const char* name;
    const char* country;
    double weight;    // kg
    double strength;  // of the simulated person
    double phase;
    double start;   // metres ahead of the user's start (negative: behind)
    bool otherWay;  // rides the road the other way round (never in a race)
};

// The busy roads: people of all kinds around the user, ahead and behind, a few of them riding
// the other way.
constexpr PackSetup kPack[] = {
    {60101, "Mara Quist", "nl", 61, 0.88, 0.4, 60, false},
    {60102, "Tomas Ferreira", "pt", 78, 1.05, 1.3, -40, false},
    {60103, "Yuki Tanabe", "jp", 55, 0.95, 2.2, 150, false},
    {60104, "Piet de Wolf", "be", 84, 1.1, 3.1, -130, true},
    {60105, "Ines Marchal", "fr", 58, 0.9, 4.0, 320, false},
    {60106, "Oskar Lund", "se", 90, 1.15, 4.9, -260, false},
    {60107, "Lena Hofer", "at", 63, 0.97, 5.8, 500, false},
    {60108, "Ravi Menon", "in", 70, 1.0, 0.9, -450, true},
    {60109, "Sofia Greco", "it", 57, 0.93, 1.8, 800, false},
    {60110, "Jakub Novak", "cz", 76, 1.08, 2.7, -700, false},
    {60111, "Aoife Byrne", "ie", 60, 0.91, 3.6, 1200, false},
    {60112, "Emre Kaya", "tr", 81, 1.12, 4.5, -1000, true},
};
// Ties the public count to the table, so adding a row without changing kPackBots stops the build.
static_assert(std::size(kPack) == RoadServerSim::kPackBots);
// The weight users_info reports for the three bots, whose table has no weight column.
constexpr double kBotWeight = 70;

// The roads ridden with the pack of twelve instead of the three bots.
bool packRoad(const QString& road) {
    return road == QLatin1String(NodeFiles::kPackLoopRoad) ||
           road == QLatin1String(NodeFiles::kPackPointToPointRoad) ||
           road == QLatin1String(NodeFiles::kRaceRoad) ||
           road == QLatin1String(NodeFiles::kEliminationRoad);
}

// Names that onFrame lets through to handle. Keep the two in step: a name added here without a
// branch there would be accepted and then get no answer or warning.
const QSet<QString>& handledCommands() {
    static const QSet<QString> names{
        QStringLiteral("spectate"),   QStringLiteral("ping"),
        QStringLiteral("users_info"), QStringLiteral("get_segments_times"),
        QStringLiteral("message"),    QStringLiteral("turn"),
        QStringLiteral("stop_client")};
    return names;
}

}  // namespace

// Joins the names with a space and trims, so a user with just one of them gets no stray space.
// With neither, the short name is used.
QString RoadServerSim::displayName(const QJsonObject& user) {
    const QString full = (user.value(QLatin1String("fname")).toString() + QLatin1Char(' ') +
                          user.value(QLatin1String("lname")).toString())
                             .trimmed();
    return full.isEmpty() ? user.value(QLatin1String("short_name")).toString() : full;
}

// A missing country or code falls through Qt's defaults to an empty string.
QString RoadServerSim::countryCode(const QJsonObject& user) {
    return user.value(QLatin1String("country")).toObject().value(QLatin1String("code1")).toString();
}

namespace {

// Appends the value in little-endian order, as many bytes as T has. Callers name T explicitly
// because the width is part of the wire format: a plain 0 would be an int and take four bytes.
template <typename T>
void put(QByteArray& out, T value) {
    T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof(le));
}

void putFloat(QByteArray& out, double value) {
    const float f = static_cast<float>(value);
    quint32 bits = 0;
    // Copies the bit pattern into an integer, so the float goes through the same byte ordering as
    // the other fields.
    std::memcpy(&bits, &f, sizeof(bits));
    put<quint32>(out, bits);
}

// Rounds, then limits to what 16 bits hold: 70000 becomes 65535 and -3 becomes 0, where a bare
// cast would wrap.
quint16 clamp16(double value) {
    return static_cast<quint16>(std::clamp(std::lround(value), 0L, 65535L));
}

// Does not check the length. The caller must know that offset plus the size of T lies within the
// bytes.
template <typename T>
T readLe(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

}  // namespace

RoadServerSim::RoadServerSim(WsEndpoint& ws, UdpEndpoint& udp, WebApi& web, GatewaySim& screen,
                             TrafficLog& log, TrafficLog* unmasked)
    : ws_(ws),
      udp_(udp),
      web_(web),
      screen_(screen),
      log_(log),
      unmasked_(unmasked),
      roadsFixture_(Fixtures::json(QStringLiteral("roads.json")).object()),
      context_(std::make_unique<QObject>()) {
    // Started before the first tick, since arrival times and rider data timestamps are read from
    // it.
    clock_.start();
    // The bots must exist before enterRoad places them. If the first road is a pack road,
    // enterRoad swaps these three for the pack.
    buildBots(false);
    enterRoad(currentRoad());

    // The context object owns the timer and is the receiver of its signal, so the ticks end when
    // the context is destroyed.
    tickTimer_ = new QTimer(context_.get());
    tickTimer_->setInterval(kTickMs);
    QObject::connect(tickTimer_, &QTimer::timeout, context_.get(), [this] { tick(); });
    tickTimer_->start();
    startBotChat();

    ws_.setBinaryHandler(
        [this](int client, const QByteArray& bytes) { onFrame(client, bytes, true); });
    // Text becomes UTF-8 so both kinds of frame take the same path; the flag keeps the difference
    // for the record.
    ws_.setTextHandler(
        [this](int client, const QString& text) { onFrame(client, text.toUtf8(), false); });
    ws_.setDisconnectHandler([this](int client) {
        // An entry is made by an accepted spectate, so a client that left without one erases
        // nothing and is not logged.
        if (clients_.erase(client) > 0) qInfo("road-sim: client %d left", client);
    });
    udp_.setHandler([this](const QByteArray& datagram) { onDatagram(datagram); });
}

// The endpoints are held by reference and can outlive this object. Their handlers capture this, so
// they are taken away before it is gone.
RoadServerSim::~RoadServerSim() {
    ws_.setBinaryHandler(nullptr);
    ws_.setTextHandler(nullptr);
    ws_.setDisconnectHandler(nullptr);
    udp_.setHandler(nullptr);
}

// ---- records ----

QList<RoadServerSim::Command> RoadServerSim::commands(const QString& name) const {
    QList<Command> found;
    for (const Command& command : commands_)
        if (command.name == name) found.append(command);
    return found;
}

std::optional<RoadServerSim::Command> RoadServerSim::lastCommand(const QString& name) const {
    // Searches from the newest record back, so the first match is the latest command of that name.
    for (auto it = commands_.crbegin(); it != commands_.crend(); ++it)
        if (it->name == name) return *it;
    return std::nullopt;
}

QList<RoadServerSim::Packet> RoadServerSim::sensorPackets() const {
    QList<Packet> found;
    for (const Packet& packet : packets_)
        if (packet.kind == Packet::Kind::Sensor) found.append(packet);
    return found;
}

QList<RoadServerSim::Packet> RoadServerSim::udpPings() const {
    QList<Packet> found;
    for (const Packet& packet : packets_)
        if (packet.kind == Packet::Kind::Ping) found.append(packet);
    return found;
}

// Drops the records alone. The user rider, the clients and the count of stop requests stay as they
// are.
void RoadServerSim::clearRecords() {
    commands_.clear();
    packets_.clear();
}

QList<int> RoadServerSim::spectators() const {
    QList<int> ids;
    for (const auto& [id, client] : clients_)
        if (client.spectating) ids.append(id);
    return ids;
}

// Hands out a copy, or nothing before a user is known; changing it does not move the simulated
// rider.
std::optional<RoadServerSim::Rider> RoadServerSim::userRider() const {
    return user_;
}

// Bots come first and the user last. riderData writes its records in this order and deals out the
// bots' lanes by it.
QList<RoadServerSim::Rider> RoadServerSim::riders() const {
    QList<Rider> list(bots_.begin(), bots_.end());
    if (user_) list.append(*user_);
    return list;
}

// ---- websocket ----

void RoadServerSim::onFrame(int client, const QByteArray& bytes, bool binary) {
    const auto read = WsEndpoint::readFrame("road-sim", client, bytes, kMaxFrameBytes);
    if (!read) return;
    const QJsonObject& object = *read;
    if (object.value(QLatin1String("type")).toString() != QLatin1String("request")) {
        qWarning("road-sim: client %d: frame of type \"%s\" is not a request, dropped", client,
                 qPrintable(object.value(QLatin1String("type")).toString().left(40)));
        return;
    }
    Command command;
    command.name = object.value(QLatin1String("request")).toString();
    command.payload = object.value(QLatin1String("payload")).toObject();
    command.client = client;
    command.binary = binary;
    // Recorded before the name is checked, so commands() also finds the unknown ones that get no
    // answer.
    appendRecent(commands_, command, kMaxCommands);
    if (!handledCommands().contains(command.name)) {
        qWarning("road-sim: client %d: unknown command \"%s\", not answered", client,
                 qPrintable(command.name.left(40)));
        return;
    }
    handle(client, command);
}

void RoadServerSim::handle(int client, const Command& command) {
    const QString& name = command.name;
    const QJsonObject& payload = command.payload;
    if (name == QLatin1String("spectate")) {
        onSpectate(client, payload);
    } else if (name == QLatin1String("ping")) {
        respond(client, name, QJsonObject());
    } else if (name == QLatin1String("users_info")) {
        onUsersInfo(client, payload);
    } else if (name == QLatin1String("get_segments_times")) {
        respond(client, name, segmentsTimes());
    } else if (name == QLatin1String("message")) {
        onChat(client, payload);
    } else if (name == QLatin1String("turn")) {
        onTurn(client, payload);
    } else if (name == QLatin1String("stop_client")) {
        onStopClient(client);
    }
}

// A negative stopIgnored_ leaves each request unanswered; otherwise it is how many go unanswered
// first. With 2, the first and second are ignored and the third gets a reply. enterRoad sets the
// count back to zero.
void RoadServerSim::onStopClient(int client) {
    ++stopRequests_;
    if (stopIgnored_ < 0 || stopRequests_ <= stopIgnored_) {
        qInfo("road-sim: stop_client %d left unanswered", stopRequests_);
        return;
    }
    // A refusal carries an empty payload and leaves the ride running.
    if (stopStatus_ != 200) {
        respond(client, QStringLiteral("stop_client"), QJsonObject(), stopStatus_);
        return;
    }
    // The ride ends only once the answer has gone out. In silent mode respond returns false, and
    // the rider stays on the road.
    if (!respond(client, QStringLiteral("stop_client"), QJsonObject{{"summary", summary()}}))
        return;
    endUserRide();
}

void RoadServerSim::endUserRide() {
    // Makes a second call harmless, for instance a stop_client followed by a scripted disconnect.
    if (!screen_.screen().riding) return;
    qInfo("road-sim: the user's ride ended, the Screen App goes back to its menu");
    screen_.stopRiding();
}

// A withheld id is still listed in a users_info answer, but with null in place of the person.
void RoadServerSim::withholdUserInfo(int shortId, bool withheld) {
    if (withheld)
        withheld_.insert(shortId);
    else
        withheld_.remove(shortId);
}

// Marks a bot or the user; an id that matches neither changes nothing. enterRoad clears the mark.
void RoadServerSim::setInactive(int shortId, bool inactive) {
    for (Rider& bot : bots_)
        if (bot.shortId == shortId) bot.inactive = inactive;
    if (user_ && user_->shortId == shortId) user_->inactive = inactive;
}

void RoadServerSim::onSpectate(int client, const QJsonObject& payload) {
    const QString uuid = payload.value(QLatin1String("uuid")).toString();
    const std::optional<QJsonObject> user =
        web_.sessionUser(uuid, payload.value(QLatin1String("token")).toString());
    // The session check comes before the scripted replies, so an unknown session gets 403 even
    // when another status or silence is set.
    if (!user) {
        qWarning("road-sim: client %d: spectate without a live session, refused", client);
        respond(client, QStringLiteral("spectate"), QJsonObject(), 403);
        return;
    }
    // Both scripted outcomes return before the client is entered below, so such a client does not
    // count as a spectator and its turn commands are ignored.
    if (spectateReply_ == SpectateReply::Silent) return;
    if (spectateReply_ == SpectateReply::Refuse) {
        respond(client, QStringLiteral("spectate"), QJsonObject(), spectateStatus_);
        return;
    }
    const int shortId = user->value(QLatin1String("shortId")).toInt();
    Client& entry = clients_[client];
    entry.uuid = uuid;
    entry.shortId = shortId;
    entry.spectating = true;
    userShortId_ = shortId;
    // Creates the rider or refreshes its user data; a repeated spectate by the same rider keeps
    // its position and totals.
    ensureUserRider(shortId, *user);
    qInfo("road-sim: client %d spectates rider %d", client, shortId);
    const QJsonObject answer{{"id", shortId}, {"uuid", uuid}};
    if (spectateDelayMs_ <= 0) {
        respond(client, QStringLiteral("spectate"), answer);
        return;
    }
    // Only the answer is late: the client already counts as spectating. With context_ as receiver,
    // the call is dropped if the simulator is destroyed first.
    QTimer::singleShot(spectateDelayMs_, context_.get(), [this, client, answer] {
        respond(client, QStringLiteral("spectate"), answer);
    });
}

void RoadServerSim::onUsersInfo(int client, const QJsonObject& payload) {
    const QJsonValue ids = payload.value(QLatin1String("ids"));
    if (!ids.isArray()) {
        qWarning("road-sim: client %d: users_info without a list of ids, not answered", client);
        return;
    }
    // Written by hand: the answer keeps the asked order, which a JSON object of Qt would sort.
    QStringList members;
    QSet<QString> seen;
    for (const QJsonValue& id : ids.toArray()) {
        // Ids may come as numbers or text. Both become the same key, so 60001 and "60001" in one
        // list give a single member.
        const QString key = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
        if (key.isEmpty() || seen.contains(key)) continue;
        seen.insert(key);
        bool ok = false;
        const int shortId = key.toInt(&ok);
        // A key that is not a number, or a person not known here, is answered with null rather
        // than left out.
        members << json(key) + QLatin1Char(':') + json(ok ? userInfo(shortId) : QJsonValue());
    }
    if (silent_) return;
    sendTo(client,
           frameText(QStringLiteral("response"), QStringLiteral("users_info"),
                     QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}'), 200));
}

void RoadServerSim::onTurn(int client, const QJsonObject&) {
    // Needs an accepted spectate from this very client, and the current user rider must still be
    // the one it named.
    const auto it = clients_.find(client);
    if (it == clients_.end() || !it->second.spectating || !user_ ||
        user_->shortId != it->second.shortId) {
        qWarning("road-sim: client %d: turn before an accepted spectate, ignored", client);
        return;
    }
    // Measured in the old direction, so it must be read before the flag changes.
    const double length = nodes_.roadLength(road_, user_->reversed);
    user_->reversed = !user_->reversed;
    // The same spot seen from the other end: 300 m along a 1000 m road becomes 700 m.
    const double back = length - user_->along;
    // A rider at the very start would land on the full length, which place counts as a finished
    // lap on a loop. Such edge values become 0 instead.
    place(*user_, back > 0 && back < length ? back : 0);
    qInfo("road-sim: rider %d turned round", user_->shortId);
    // In silent mode the rider has turned all the same; just the two frames are held back.
    if (silent_) return;
    const QString id = QString::number(user_->shortId);
    // Two frames in a fixed order, the turn beginning and then done, each a request without a
    // status and with the id as text.
    sendTo(client, frameText(QStringLiteral("request"), QStringLiteral("user_turning"),
                             json(QJsonObject{{"id", id}}), std::nullopt));
    sendTo(client, frameText(QStringLiteral("request"), QStringLiteral("user_turned"),
                             json(QJsonObject{{"id", id}}), std::nullopt));
}

QJsonValue RoadServerSim::userInfo(int shortId) const {
    // Comes first, so withholding works for bots and for the user alike.
    if (withheld_.contains(shortId)) return QJsonValue();
    for (const Rider& bot : bots_) {
        if (bot.shortId != shortId) continue;
        return QJsonObject{{"name", bot.name},
                           {"country", bot.country},
                           {"userWeight", bot.weight},
                           {"gearWeight", 8.0},
                           {"frontalArea", 0.4},
                           {"gender", 1},
                           {"type", 1},
                           {"kit_id", 1},
                           {"bike_id", 1},
                           {"helmet_id", 1},
                           {"glasses_id", 1},
                           {"uuid", QStringLiteral("bot-%1").arg(shortId)},
                           {"products", QJsonArray()}};
    }
    // A rider created from a sensor datagram alone has no user data yet, so it is answered with
    // null until a session supplies it.
    if (user_ && user_->shortId == shortId && !user_->user.isEmpty()) {
        const QJsonObject& u = user_->user;
        return QJsonObject{{"name", displayName(u)},
                           {"country", countryCode(u)},
                           {"userWeight", u.value(QLatin1String("user_weight")).toDouble()},
                           {"gearWeight", u.value(QLatin1String("gear_weight")).toDouble()},
                           {"frontalArea", u.value(QLatin1String("frontal_area")).toDouble()},
                           {"gender", u.value(QLatin1String("gender")).toInt()},
                           {"type", u.value(QLatin1String("type")).toInt()},
                           {"kit_id", 0},
                           {"bike_id", 0},
                           {"helmet_id", 0},
                           {"glasses_id", 0},
                           {"uuid", u.value(QLatin1String("uuid")).toString()},
                           {"products", QJsonArray()}};
    }
    return QJsonValue();
}

// Each segment of the road with a few best times (ms), made from its length.
QJsonArray RoadServerSim::segmentsTimes() const {
    QJsonArray list;
    // A road without segments gives empty objects here, and so an empty list as the answer.
    const QJsonObject segments =
        roadsFixture_.value(QLatin1String("segments")).toObject().value(road_).toObject();
    for (const char* direction : {"normal", "reversed"}) {
        for (const QJsonValue& value : segments.value(QLatin1String(direction)).toArray()) {
            const QJsonObject segment = value.toObject();
            const double length = segment.value(QLatin1String("length")).toDouble();
            QJsonArray times;
            // Metres over m/s, as milliseconds, fastest first: 1000 m gives 105263, 117647 and
            // 133333.
            for (double speed : {9.5, 8.5, 7.5})
                times.append(static_cast<int>(std::lround(length / speed * 1000)));
            list.append(QJsonObject{{"segmentID", segment.value(QLatin1String("id")).toInt()},
                                    {"times", times}});
        }
    }
    return list;
}

// Turns the totals that step gathers into the figures of the ride. It changes nothing, so it can
// be asked for at any moment.
QJsonObject RoadServerSim::summary() const {
    // Without a tick there is nothing to divide by, so each figure is zero.
    if (!user_ || user_->ticks == 0) {
        return QJsonObject{
            {"distance", 0},    {"climbed", 0},        {"ride_time", 0},      {"max_power", 0},
            {"avg_power", 0},   {"max_speed", 0},      {"avg_speed", 0},      {"avg_cadence", 0},
            {"max_cadence", 0}, {"avg_heart_rate", 0}, {"max_heart_rate", 0}, {"ifs", 0},
            {"tss", 0}};
    }
    const Rider& r = *user_;
    // Power, cadence and heart rate are averaged per tick, so each tick weighs the same even if
    // the interval was changed during the ride.
    const double ticks = r.ticks;
    const double avgPower = r.powerSum / ticks;
    // A user without the value counts as 240; the floor of 1 keeps the division below from failing
    // on zero.
    const double ftp = std::max(r.user.value(QLatin1String("ftp")).toDouble(240), 1.0);
    const double intensity = avgPower / ftp;
    // Distances are whole metres and ride_time is milliseconds. The last figure is hours times
    // intensity squared times 100, to one decimal: 1800 s at 0.8 gives 0.5 * 0.64 * 100 = 32.
    return QJsonObject{
        {"distance", static_cast<int>(std::lround(r.distance))},
        {"climbed", static_cast<int>(std::lround(r.climbed))},
        {"ride_time", static_cast<int>(std::lround(r.rideTime * 1000))},
        {"max_power", r.maxPower},
        {"avg_power", std::round(avgPower * 10) / 10},
        {"max_speed", std::round(r.maxSpeed * 100) / 100},
        {"avg_speed", r.rideTime > 0 ? std::round(r.distance / r.rideTime * 100) / 100 : 0.0},
        {"avg_cadence", std::round(r.cadenceSum / ticks * 10) / 10},
        {"max_cadence", r.maxCadence},
        {"avg_heart_rate", std::round(r.heartRateSum / ticks * 10) / 10},
        {"max_heart_rate", r.maxHeartRate},
        {"ifs", std::round(intensity * 1000) / 1000},
        {"tss", std::round(r.rideTime / 3600 * intensity * intensity * 1000) / 10},
    };
}

// ---- scripted frames ----

QString RoadServerSim::json(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // QJsonDocument takes just an object or an array. Another value is put in an array of one and
    // the brackets are cut off, so 5 passes through "[5]", and text comes out quoted and escaped.
    const QString wrapped =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

// Puts the common envelope around a payload that is already JSON text, which must be valid since
// it goes in unchecked.
QString RoadServerSim::frameText(const QString& type, const QString& name,
                                 const QString& payloadJson, std::optional<int> status) {
    QString text = QStringLiteral("{\"type\":%1,\"request\":%2,\"timestamp\":%3,")
                       .arg(json(type), json(name))
                       .arg(QDateTime::currentSecsSinceEpoch());
    // Responses carry a status; requests pass nullopt and have no such field.
    if (status) text += QStringLiteral("\"status\":%1,").arg(*status);
    // The payload is appended rather than filled in with arg(), so a percent sign with a digit
    // inside it is not taken for a placeholder.
    return text + QStringLiteral("\"message\":\"\",\"payload\":") + payloadJson + QLatin1Char('}');
}

// Does not look at silent_. Callers that must keep quiet check it themselves or go through
// respond.
bool RoadServerSim::sendTo(int client, const QString& text) {
    return ws_.sendText(client, text);
}

// Returns false in silent mode as well as when the send fails, which onStopClient uses to decide
// whether the ride ends.
bool RoadServerSim::respond(int client, const QString& name, const QJsonValue& payload,
                            int status) {
    if (silent_) return false;
    return sendTo(client, frameText(QStringLiteral("response"), name, json(payload), status));
}

// Goes to all websocket clients, spectating or not, and even in silent mode, which holds back
// answers rather than scripted frames.
int RoadServerSim::sendRequest(const QString& name, const QJsonValue& payload) {
    return ws_.sendTextToAll(
        frameText(QStringLiteral("request"), name, json(payload), std::nullopt));
}

// An answer nobody asked for, sent to all clients; silent mode does not stop it either.
int RoadServerSim::sendResponse(const QString& name, const QJsonValue& payload, int status) {
    return ws_.sendTextToAll(frameText(QStringLiteral("response"), name, json(payload), status));
}

// Sends the text as given, without envelope or check, so it can also be something that is not a
// valid frame.
int RoadServerSim::sendRaw(const QString& text) {
    return ws_.sendTextToAll(text);
}

int RoadServerSim::sendUserDisconnected(int shortId) {
    return sendRequest(QStringLiteral("user_disconnected"),
                       QJsonObject{{"id", QString::number(shortId)}});
}

int RoadServerSim::sendServerDown() {
    return sendRequest(QStringLiteral("server_down"));
}

// Uses the given summary, or the figures of the ride so far. The frame is sent before the ride
// ends, and the ride ends even if no client was there to get it.
int RoadServerSim::sendDisconnectClient(std::optional<QJsonObject> summary) {
    const int sent = sendRequest(QStringLiteral("disconnect_client"),
                                 QJsonObject{{"summary", summary ? *summary : this->summary()}});
    endUserRide();
    return sent;
}

// The payload is an empty object with no summary key at all, unlike the zeros summary() gives for
// a ride without ticks.
int RoadServerSim::sendDisconnectClientWithoutSummary() {
    const int sent = sendRequest(QStringLiteral("disconnect_client"), QJsonObject());
    endUserRide();
    return sent;
}

int RoadServerSim::sendLapEnded(int time, int lap) {
    return sendRequest(QStringLiteral("lap_ended"), QJsonObject{{"time", time}, {"lap", lap}});
}

int RoadServerSim::sendSegmentEnded(const QString& segmentUuid) {
    return sendRequest(QStringLiteral("segment_ended"), QJsonObject{{"segmentUuid", segmentUuid}});
}

int RoadServerSim::closeClients() {
    const QList<int> ids = ws_.clients();
    // Emptied before the sockets close, so the disconnect handler finds no entry and logs no
    // departure. The list of ids is taken from the endpoint and so includes clients that did not
    // spectate.
    clients_.clear();
    for (int id : ids) ws_.close(id);
    return static_cast<int>(ids.size());
}

// ---- UDP ----

void RoadServerSim::logDatagram(const QByteArray& shown) {
    TrafficLog::Entry entry;
    entry.channel = QStringLiteral("road-udp");
    entry.kind = QStringLiteral("datagram");
    entry.body = shown;
    // The address is that of the latest datagram, so this must be called while that datagram is
    // being handled.
    entry.peer =
        udp_.lastSender().toString() + QLatin1Char(':') + QString::number(udp_.lastSenderPort());
    log_.add(std::move(entry));
}

void RoadServerSim::onDatagram(const QByteArray& datagram) {
    if (unmasked_) unmasked_->clear();
    Packet packet;
    packet.arrivalMs = clock_.elapsed();
    packet.arrival = QDateTime::currentDateTimeUtc();
    const int size = static_cast<int>(datagram.size());
    // Tested before the sizes, so a text ping that happens to be 9 or 14 bytes long is not read as
    // a binary datagram.
    if (datagram.startsWith(kPingPrefix.data())) {
        // "udpping_<uuid>_<token>_<device id>": uuids and tokens hold no "_"; a device id may.
        const QString text = QString::fromUtf8(datagram.mid(kPingPrefix.size()));
        // For "u1_t9_my_phone" the cuts are at 2 and 5: uuid "u1", token "t9" and device id
        // "my_phone", with its own underscore kept.
        const qsizetype first = text.indexOf(QLatin1Char('_'));
        const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('_'), first + 1);
        if (second < 0) {
            qWarning("road-sim: text ping of %d bytes without its three parts, dropped", size);
            // Without the cuts there is no telling which part is the token, so none of the text is
            // logged.
            logDatagram(QByteArrayLiteral("udpping_***"));
            return;
        }
        packet.kind = Packet::Kind::Ping;
        packet.uuid = text.left(first);
        packet.deviceId = text.mid(second + 1);
        // The token is replaced here, so neither the kept packet nor the log entry made from it
        // holds it.
        packet.text = QStringLiteral("udpping_%1_***_%2").arg(packet.uuid, packet.deviceId);
        logDatagram(packet.text.toUtf8());
        const std::optional<QJsonObject> user =
            web_.sessionUser(packet.uuid, text.mid(first + 1, second - first - 1));
        packet.liveSession = user.has_value();
        if (user) {
            userShortId_ = user->value(QLatin1String("shortId")).toInt();
            ensureUserRider(userShortId_, *user);
        } else {
            qWarning("road-sim: text ping without a live session");
        }
        // A ping without a live session is still recorded and still lets rider data start; it just
        // names no user.
        appendRecent(packets_, packet, kMaxPackets);
        phoneSeen_ = true;
        return;
    }
    logDatagram(datagram);
    // A keep-alive is an 8-byte timestamp and the type byte 5. It moves nothing but counts as a
    // sign of the phone.
    if (size == 9 && static_cast<quint8>(datagram[8]) == 5) {
        packet.kind = Packet::Kind::KeepAlive;
        packet.timestamp = readLe<qint64>(datagram, 0);
        packet.type = 5;
        appendRecent(packets_, packet, kMaxPackets);
        phoneSeen_ = true;
        return;
    }
    // Layout: timestamp in bytes 0 to 7, type in 8, short id in 9 and 10, device type in 11, value
    // in 12 and 13, little-endian.
    if (size == 14) {
        packet.kind = Packet::Kind::Sensor;
        packet.timestamp = readLe<qint64>(datagram, 0);
        packet.type = static_cast<quint8>(datagram[8]);
        packet.shortId = readLe<quint16>(datagram, 9);
        packet.deviceType = static_cast<quint8>(datagram[11]);
        packet.value = readLe<quint16>(datagram, 12);
        const bool knownType = packet.type == 2 || packet.type == 4;
        const bool knownDevice = packet.deviceType == kDevicePower ||
                                 packet.deviceType == kDeviceCadence ||
                                 packet.deviceType == kDeviceHeartRate;
        if (knownType && knownDevice) {
            appendRecent(packets_, packet, kMaxPackets);
            phoneSeen_ = true;
            // With no user named so far, the first sensor datagram with a non-zero id does so. The
            // rider then has no name or country until a session brings them.
            if (userShortId_ == 0 && packet.shortId != 0) {
                userShortId_ = packet.shortId;
                ensureUserRider(userShortId_);
            }
            // Values for another id are recorded but move no one.
            if (user_ && user_->shortId == packet.shortId) {
                if (packet.deviceType == kDevicePower) {
                    user_->power = packet.value;
                    // The power goes to the Screen App too; cadence and heart rate stay with the
                    // rider.
                    screen_.setRiderPower(packet.value);
                }
                if (packet.deviceType == kDeviceCadence) user_->cadence = packet.value;
                if (packet.deviceType == kDeviceHeartRate) user_->heartRate = packet.value;
            }
            return;
        }
    }
    // Also reached by 14 bytes with an unknown type or device, which are neither recorded nor
    // taken as a sign of the phone. The type is shown as -1 if the datagram is too short to have
    // one.
    qWarning("road-sim: malformed datagram of %d bytes (type byte %d), dropped", size,
             size > 8 ? static_cast<int>(static_cast<quint8>(datagram[8])) : -1);
}

// ---- the world ----

QString RoadServerSim::currentRoad() const {
    const QJsonArray roads = roadsFixture_.value(QLatin1String("roads")).toArray();
    const GatewaySim::Screen& screen = screen_.screen();
    // The scene may be a road's uuid or its name, but the result is the name, which the rest of
    // the code compares and looks up by.
    if (screen.riding) {
        for (const QJsonValue& road : roads) {
            if (road[QLatin1String("uuid")].toString() == screen.scene ||
                road[QLatin1String("name")].toString() == screen.scene)
                return road[QLatin1String("name")].toString();
        }
    }
    // Used when nobody rides or the scene matches no road, so the bots have a road to be on as
    // long as the fixture lists one.
    return roads.isEmpty() ? QString() : roads.first()[QLatin1String("name")].toString();
}

QJsonObject RoadServerSim::roadRecord(const QString& road) const {
    for (const QJsonValue& value : roadsFixture_.value(QLatin1String("roads")).toArray())
        if (value[QLatin1String("name")].toString() == road) return value.toObject();
    // An empty record reads as type 0, so an unknown road is not treated as a race.
    return {};
}

void RoadServerSim::buildBots(bool pack) {
    // Both lists are emptied and filled together: tick pairs bot and person by index, so they must
    // keep the same length and order.
    bots_.clear();
    botPeople_.clear();
    packBots_ = pack;
    const auto add = [this](int shortId, const char* name, const char* country, double weight,
                            double strength, double phase) {
        Rider bot;
        bot.shortId = shortId;
        bot.bot = true;
        bot.name = QString::fromLatin1(name);
        bot.country = QString::fromLatin1(country);
        bot.weight = weight;
        // The first values come from the simulated person at once, so a bot has plausible figures
        // before its first tick.
        const SimulatedRider person(strength, phase);
        bot.power = static_cast<int>(std::lround(person.power()));
        bot.cadence = static_cast<int>(std::lround(person.cadence()));
        bot.heartRate = static_cast<int>(std::lround(person.heartRate()));
        bots_.push_back(bot);
        botPeople_.push_back(person);
    };
    if (pack) {
        for (const PackSetup& setup : kPack)
            add(setup.shortId, setup.name, setup.country, setup.weight, setup.strength,
                setup.phase);
    } else {
        for (const BotSetup& setup : kBots)
            add(setup.shortId, setup.name, setup.country, kBotWeight, setup.strength, setup.phase);
    }
}

void RoadServerSim::enterRoad(const QString& road) {
    // Must be worked out before rideId_ is overwritten two lines down.
    const bool newRide = screen_.screen().rideId != rideId_;
    // Set before the calls below, because startAlong and place look up the road through this
    // field.
    road_ = road;
    rideId_ = screen_.screen().rideId;
    const bool pack = packRoad(road);
    // The bots are rebuilt only when the kind of group changes. Otherwise the same ones are moved
    // and keep their totals.
    if (pack != packBots_) buildBots(pack);
    const bool flipped = ridesFlipped(road);
    const bool race = roadRecord(road).value(QLatin1String("type")).toInt() == 1;
    const double start = startAlong();
    for (size_t i = 0; i < bots_.size(); ++i) {
        Rider& bot = bots_[i];
        bot.inactive = false;
        bot.rank = 0;
        if (!pack) {
            bot.reversed = flipped;
            place(bot, start + kBots[i].start);
            continue;
        }
        const PackSetup& setup = kPack[i];
        // In a race the whole pack rides the same way, whatever the table says.
        const bool otherWay = setup.otherWay && !race;
        // True when exactly one of the two holds: on a flipped road, a rider going the other way
        // is not reversed.
        bot.reversed = flipped != otherWay;
        // Kept for races, where rank is the start offset plus the distance ridden.
        bot.startOffset = setup.start;
        const double length = nodes_.roadLength(road_, bot.reversed);
        double at = start + setup.start;
        // Behind the start of a loop is the end of its last lap; a point-to-point road has
        // nothing behind its start, so that rider starts as far ahead instead.
        if (at < 0) at = NodeFiles::isLoop(road_) ? at + length : start - setup.start;
        // A position is measured in the rider's own direction, so for one going the other way, 870
        // of 1000 m becomes 130.
        place(bot, otherWay ? length - at : at);
        // place may have counted a lap while wrapping the start position, so the count is cleared
        // after it.
        bot.lap = 0;
    }
    if (user_) {
        user_->reversed = flipped;
        user_->inactive = false;
        user_->rank = 0;
        place(*user_, start);
        // A new ride counts its summary from nothing.
        if (newRide && !rideId_.isEmpty()) {
            Rider fresh;
            fresh.shortId = user_->shortId;
            fresh.user = user_->user;
            fresh.name = user_->name;
            fresh.country = user_->country;
            fresh.reversed = flipped;
            user_ = fresh;
            // The fresh rider has no position or section yet, so it is placed again.
            place(*user_, start);
        }
    }
    eliminationClock_ = 0;
    stopRequests_ = 0;
    // Comes last, once offsets and positions are set, so that a race has ranks before its first
    // step.
    rankRiders();
}

// Race positions by how far each rider has come from where the start put it.
void RoadServerSim::rankRiders() {
    // Outside races the ranks stay at the 0 that enterRoad gave them.
    if (roadRecord(road_).value(QLatin1String("type")).toInt() != 1) return;
    std::vector<Rider*> order;
    for (Rider& bot : bots_) order.push_back(&bot);
    if (user_) order.push_back(&*user_);
    // Largest progress first: a bot with offset 60 and 100 m ridden has 160, behind a user with
    // 170. The stable sort leaves equal riders in list order, bots before the user.
    std::stable_sort(order.begin(), order.end(), [](const Rider* a, const Rider* b) {
        return a->startOffset + a->distance > b->startOffset + b->distance;
    });
    // Ranks start at 1, and riders already out keep taking part in the order.
    for (size_t i = 0; i < order.size(); ++i) order[i]->rank = static_cast<int>(i) + 1;
}

// The last active rider of an elimination race goes out, unless it is the only one left.
void RoadServerSim::eliminateLast() {
    std::vector<Rider*> active;
    for (Rider& bot : bots_)
        if (!bot.inactive) active.push_back(&bot);
    if (user_ && !user_->inactive) active.push_back(&*user_);
    // Also covers a road where nobody is active, so the search below has something to find.
    if (active.size() < 2) return;
    // Of equal riders the first in the list is taken, so a tie between a bot and the user puts the
    // bot out.
    Rider* last =
        *std::min_element(active.begin(), active.end(), [](const Rider* a, const Rider* b) {
            return a->startOffset + a->distance < b->startOffset + b->distance;
        });
    // This is a mark for the rider data; tick goes on moving the rider.
    last->inactive = true;
    qInfo("road-sim: rider %d is out of the elimination race", last->shortId);
}

// The fixture writes the flag as text, so just the string "1" counts. An unknown road is not
// flipped.
bool RoadServerSim::ridesFlipped(const QString& road) const {
    for (const QJsonValue& value : roadsFixture_.value(QLatin1String("roads")).toArray())
        if (value[QLatin1String("name")].toString() == road)
            return value[QLatin1String("flipped")].toString() == QLatin1String("1");
    return false;
}

double RoadServerSim::startAlong() {
    const GatewaySim::Screen& screen = screen_.screen();
    // Section 0 starts at the beginning of the road, so it needs no lookup, nor does a Screen App
    // that is not riding.
    if (!screen.riding || screen.startSection <= 0) return 0;
    const auto& sections = nodes_.sections(road_, ridesFlipped(road_));
    // Sections count from 0, so with 12 of them the last valid index is 11.
    if (static_cast<size_t>(screen.startSection) >= sections.size()) {
        qWarning("road-sim: ride starts at section %d, beyond the road's %d, taken from its start",
                 screen.startSection, static_cast<int>(sections.size()));
        return 0;
    }
    return sections[static_cast<size_t>(screen.startSection)].start;
}

RoadServerSim::Rider& RoadServerSim::ensureUserRider(int shortId, const QJsonObject& user) {
    // Another id replaces the rider, and the old one's totals go with it. The same id keeps
    // position and totals.
    if (!user_ || user_->shortId != shortId) {
        Rider rider;
        rider.shortId = shortId;
        rider.reversed = ridesFlipped(road_);
        user_ = rider;
        // Placed after being stored, in the direction set above, so section and slope are right
        // from the start.
        place(*user_, startAlong());
    }
    // An empty object means the caller knows just the id; data from an earlier session is then
    // kept.
    if (!user.isEmpty()) {
        user_->user = user;
        user_->name = displayName(user);
        user_->country = countryCode(user);
    }
    return *user_;
}

// The one place where position, section, offset in the section and slope are set, so they agree.
// Set the direction first, as the lookups depend on it.
void RoadServerSim::place(Rider& rider, double along) {
    const double length = nodes_.roadLength(road_, rider.reversed);
    // With a length of zero the position is taken as it is; the loop below would otherwise not
    // end.
    if (length > 0) {
        if (NodeFiles::isLoop(road_)) {
            // Each wrap counts a lap: 2300 m on a 1000 m loop becomes 300 m and two laps. A
            // negative position becomes 0.
            while (along >= length) {
                along -= length;
                ++rider.lap;
            }
            along = std::max(along, 0.0);
        } else {
            along = std::clamp(along, 0.0, length);
        }
    }
    rider.along = along;
    const auto section = nodes_.sectionAt(road_, rider.reversed, along);
    // Where no section is found, the whole position serves as the offset and the road counts as
    // flat.
    rider.section = section ? section->index : 0;
    rider.deltaL = section ? along - section->start : along;
    rider.slope = section ? section->slope : 0.0;
    // Overrides the user's slope and no bot's. A change takes effect the next time the user is
    // placed.
    if (!rider.bot && slopeOverride_) rider.slope = *slopeOverride_;
}

// Advances one rider by dt seconds: force from power, new speed, distance, totals, then the new
// place. Bots and the user share it; they differ in where their power comes from.
void RoadServerSim::step(Rider& rider, double dt) {
    // The slope is rise over run, so it is turned into an angle before the forces are split.
    const double theta = std::atan(rider.slope);
    const double v = rider.speed;
    // Force is power over speed. The floor of 1 m/s keeps it finite at a standstill: 200 W gives
    // 200 N there.
    const double drive = rider.power / std::max(v, 1.0);
    // At 200 W and 10 m/s on the flat, 20 N of drive meet about 22.7 N of resistance, so the rider
    // slows by about 0.034 m/s each second.
    const double resist = kMass * kGravity * (kRolling * std::cos(theta) + std::sin(theta)) +
                          0.5 * kAirDensity * kDragArea * v * v;
    // Held at zero, so a rider without enough power on a climb stops rather than rolling back.
    const double speed = std::max(0.0, v + (drive - resist) / kMass * dt);
    const double length = nodes_.roadLength(road_, rider.reversed);
    double advance = speed * dt;
    // A point-to-point road ends: the rider stops at its finish.
    if (length > 0 && !NodeFiles::isLoop(road_) && rider.along + advance >= length) {
        // Takes just the metres that are left. On later ticks nothing is left, so the rider stays
        // at the finish with speed 0.
        advance = length - rider.along;
        rider.speed = 0;
    } else {
        rider.speed = speed;
    }
    rider.distance += advance;
    // Adds up the metres gained uphill; a descent takes nothing off.
    rider.climbed += std::max(0.0, advance * std::sin(theta));
    // Time and ticks also run while the rider stands still, so stops lower the averages.
    rider.rideTime += dt;
    rider.maxPower = std::max(rider.maxPower, rider.power);
    rider.powerSum += rider.power;
    rider.maxSpeed = std::max(rider.maxSpeed, rider.speed);
    rider.maxCadence = std::max(rider.maxCadence, rider.cadence);
    rider.cadenceSum += rider.cadence;
    rider.maxHeartRate = std::max(rider.maxHeartRate, rider.heartRate);
    rider.heartRateSum += rider.heartRate;
    ++rider.ticks;
    // Comes last: the forces above used the slope of the old position, and this sets the one for
    // the next step.
    place(rider, rider.along + advance);
}

void RoadServerSim::setTickIntervalMs(int ms) {
    // At least 10 ms. tick derives its time step from the interval, so a faster timer means finer
    // steps, not faster riders.
    tickTimer_->setInterval(std::max(ms, 10));
}

void RoadServerSim::tick() {
    const QString road = currentRoad();
    // A new ride, even on the same road, starts everyone from its start point.
    if (road != road_ || screen_.screen().rideId != rideId_) enterRoad(road);
    // The set interval, not the time that really passed, so each tick moves the world by the same
    // amount even when the timer runs late.
    const double dt = tickTimer_->interval() / 1000.0;
    for (size_t i = 0; i < bots_.size(); ++i) {
        Rider& bot = bots_[i];
        SimulatedRider& person = botPeople_[i];
        // The person takes the grade in percent, so a slope of 0.05 is passed as 5. It is set
        // before the step so that the effort answers the road under the bot.
        person.setGrade(bot.slope * 100);
        person.step(dt);
        bot.power = static_cast<int>(std::lround(person.power()));
        bot.cadence = static_cast<int>(std::lround(person.cadence()));
        bot.heartRate = static_cast<int>(std::lround(person.heartRate()));
        step(bot, dt);
    }
    // Uses the last values received; without new datagrams the user goes on with the same power.
    if (user_) step(*user_, dt);
    rankRiders();
    // The clock runs while the elimination road is being ridden and the interval is above zero.
    if (road_ == QLatin1String(NodeFiles::kEliminationRoad) && screen_.screen().riding &&
        eliminationMs_ > 0) {
        eliminationClock_ += dt;
        // The clock counts seconds and the setting is in milliseconds, so with 30000 someone goes
        // out after 30 s of ticks.
        if (eliminationClock_ * 1000 >= eliminationMs_) {
            eliminationClock_ = 0;
            eliminateLast();
        }
    }
    // Comes after the movement, so riders go on and totals grow even while nothing is sent.
    if (riderDataSilent_ || !phoneSeen_ || !udp_.hasSender()) return;
    QByteArray datagram = riderData();
    // For one datagram the count claims more or fewer records than follow: 13 riders with +2 claim
    // 15. It sits at byte 9, after the timestamp and the type byte.
    if (overCountNext_ != 0) {
        const qint16 count = readLe<qint16>(datagram, 9);
        const qint16 claimed = static_cast<qint16>(count + overCountNext_);
        qToLittleEndian(claimed, datagram.data() + 9);
        overCountNext_ = 0;
    }
    if (truncateNext_ > 0) {
        // Cuts bytes off the end, at most the whole datagram. It comes after the count is changed,
        // as a shortened datagram may no longer reach that far.
        datagram.chop(std::min<qsizetype>(truncateNext_, datagram.size()));
        truncateNext_ = 0;
    }
    // Counts the datagrams the endpoint accepted for sending.
    if (udp_.sendToLastSender(datagram)) ++datagramsSent_;
}

// Builds an 11-byte header and then one 58-byte record per rider. Order and width of the calls are
// the wire format, so a field that is not simulated is still written as zero to keep the later
// ones in place.
QByteArray RoadServerSim::riderData() {
    const QList<Rider> list = riders();
    QByteArray out;
    out.reserve(kHeaderBytes + kRecordBytes * list.size());
    const quint64 now = timestampBase_ + static_cast<quint64>(clock_.elapsed());
    // At least one more than the last, so two datagrams built within the same millisecond still
    // have rising timestamps.
    lastTimestamp_ = std::max(now, lastTimestamp_ + 1);
    put<quint64>(out, lastTimestamp_);
    out.append(static_cast<char>(kRiderDataType));
    put<qint16>(out, static_cast<qint16>(list.size()));
    int lane = 0;
    for (const Rider& r : list) {
        // The section index has 24 bits split over two fields: 70000 is 0x011170, so 0x1170 goes
        // into the 16-bit field and 0x01 into the top byte beside the metres.
        const quint32 section = static_cast<quint32>(r.section) & 0xFFFFFF;
        // Limited to the 24 bits left for it; a larger value would run into the section's high
        // byte.
        const quint32 metres = static_cast<quint32>(std::clamp(r.distance, 0.0, 16777215.0));
        const double accel = 0;
        put<quint16>(out, static_cast<quint16>(r.shortId));
        put<quint16>(out, static_cast<quint16>(section & 0xFFFF));
        putFloat(out, r.deltaL);
        // The first bot rides at 0.8, the second at 1.6 and so on, with the user at 0, so no two
        // share a line.
        putFloat(out, r.bot ? 0.8 * (++lane) : 0.0);  // deltaW: bots keep to their lanes
        putFloat(out, r.speed);
        putFloat(out, accel);
        // Metres in the low 24 bits, the section's high byte above them.
        put<quint32>(out, metres | ((section >> 16) << 24));
        // Whole seconds, which stop at 65535, a little over 18 hours.
        put<quint16>(out, clamp16(r.rideTime));
        put<quint16>(out, clamp16(r.climbed));
        putFloat(out, 0);  // leanFactor
        out.append(static_cast<char>(std::clamp(r.cadence, 0, 255)));
        // Two flags in one byte: a reversed rider who is also out gives 0x14.
        out.append(static_cast<char>((r.reversed ? 0x04 : 0x00) | (r.inactive ? 0x10 : 0x00)));
        put<quint16>(out, clamp16(r.power));
        put<quint16>(out, 0);  // draftPowerThreshold
        put<quint16>(out, 0);  // draftPowerSaved
        put<quint16>(out, clamp16(r.heartRate));
        putFloat(out, r.slope);
        put<quint16>(out, clamp16(r.lap));
        put<quint16>(out, static_cast<quint16>(r.rank));  // 0 outside races
        put<quint16>(out, 0);                             // reserved
        put<quint16>(out, 0);                             // draftPowerMin
        put<quint16>(out, 0);                             // followId1
        put<quint16>(out, 0);                             // followId2
    }
    return out;
}

}  // namespace nolvi::sim
