// The world a rider browses: running roads, events, workouts, pictures and node files.

#include "sim/Fixtures.h"
#include "sim/NodeFiles.h"
#include "sim/Pictures.h"
#include "sim/WebApi.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace nolvi::sim {

namespace {

// Answers the browsing requests of the simulated server from JSON fixtures, drawn pictures and
// node files. addCatalogRoutes loads the fixtures and registers one handler per path; the handlers
// run later, mostly checking the session first, then the query, then building the answer. Road
// records are rebuilt from the fixture and the event calendar on each request, so they follow the
// clock, the address set by setRoadServerAddress and the test hooks. The calendar must therefore
// exist before a request needs the running roads. The hook setters only fill maps and sets, which
// the handlers and hookDelayMs read when a request arrives.
const QString kBase = QStringLiteral("${base}");

// Builds a bare reply without the JSON envelope, for pictures, node files and their error texts.
WebApi::Reply plain(int httpStatus, QByteArray contentType, QByteArray body) {
    WebApi::Reply reply;
    reply.httpStatus = httpStatus;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
}

// Puts the text under the name of the offending query item, in an array, so one field could carry
// several messages.
WebApi::Reply invalid(const QString& key, const QString& text) {
    return WebApi::envelope(400, "The given data was invalid.", QJsonValue(),
                            QJsonObject{{key, QJsonArray{text}}});
}

// Sends the same text twice, as the message and as the error value.
WebApi::Reply notFound(const QString& what) {
    return WebApi::envelope(404, what, QJsonValue(), what);
}

// Walks the value recursively and returns a copy in which each "${base}" inside a string gives way
// to the base address. Object keys stay untouched, and numbers, booleans and null come back as
// they are.
QJsonValue resolved(const QJsonValue& value, const QString& base) {
    if (value.isString()) return value.toString().replace(kBase, base);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) out.append(resolved(item, base));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        // Only the values are replaced, never the keys, so the iterator stays valid. The loop
        // works on a detached copy, which leaves the fixture with its placeholders for the next
        // call.
        for (auto it = out.begin(); it != out.end(); ++it) *it = resolved(*it, base);
        return out;
    }
    return value;
}

// Every member of a road record, in the order the server lists them.
QJsonObject roadTemplate() {
    // Gives a record its defaults, so a fixture road needs to name only what differs. The types
    // matter: users, flipped and both ports are strings, and nodesUrl and ridersOf read the first
    // two with toString, which yields an empty string for a number. A road written with flipped as
    // the number 1 would count as not flipped.
    return QJsonObject{
        {"id", 0},
        {"shape", 0},
        {"name", ""},
        {"uuid", ""},
        {"label", ""},
        {"ip", ""},
        {"avg_slope", 0.0},
        {"elevation", 0},
        {"length", 0},
        {"users", "0"},
        {"flipped", "0"},
        {"udpPort", "0"},
        {"tcpPort", "0"},
        {"type", 0},
        {"description", ""},
        {"code", ""},
        {"event_id", 0},
        {"event_status", 0},
        {"scaling", 1.0},
        {"workout_id", ""},
        {"event_type", ""},
        {"start_section_normal", 0},
        {"start_section_reversed", 0},
        {"country", QJsonValue()},
        {"banner_url", ""},
        {"event_url", ""},
        {"nodes_url", ""},
        {"nodes_version", ""},
        {"score", 0},
        {"start_at", 0},
        {"start_in", 0},
        {"organizer", ""},
        {"organizer_uuid", ""},
        {"organizer_country", QJsonValue()},
        {"simple_description", ""},
        {"laps", 1},
        {"event_road_label", ""},
        {"gen_scene", ""},
        {"params_preset", 0},
        {"confirmation", ""},
        {"do_not_share", 0},
    };
}

// A decimal query value: `fallback` when absent or empty, nullopt when not a whole number in
// [low, high].
std::optional<int> intItem(const WebApi::Request& request, const QString& key, int fallback,
                           int low, int high) {
    // The fallback is returned without a range check, so it must be valid itself. With low 1 and
    // high 1000, "0", "5x" and "99999999999" all give nullopt; the last because toInt reports the
    // overflow through ok.
    const QString text = request.queryItem(key);
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

// The address is copied into a record when roadServer builds it, so a change shows in the next
// answer and not in records already sent.
void WebApi::setRoadServerAddress(const QString& ip, quint16 wsPort, quint16 udpPort) {
    roadIp_ = ip;
    roadWsPort_ = wsPort;
    roadUdpPort_ = udpPort;
}

// Lays the fixture road over the template, fills in the base address and writes the computed
// members last, so a fixture cannot override the address, ports or node link. The banner key goes
// only when the fixture sets it to null; a road that leaves it out keeps the template's empty
// string.
QJsonObject WebApi::roadServer(const QJsonObject& road) const {
    QJsonObject record = roadTemplate();
    // Members the template lacks are added too, so extra fixture fields reach the client.
    for (auto it = road.begin(); it != road.end(); ++it) record.insert(it.key(), it.value());
    record = resolved(record, baseUrl()).toObject();
    record["ip"] = roadIp_;
    record["tcpPort"] = QString::number(roadWsPort_);
    record["udpPort"] = QString::number(roadUdpPort_);
    // Built from the merged record, because the fixture road may leave out the type or flipped
    // members that the link depends on.
    record["nodes_url"] = nodesUrl(record);
    // A road without a banner leaves the key out, as the server does.
    if (record["banner_url"].isNull()) record.remove("banner_url");
    return record;
}

// Writes the query that the node file route reads back. A road named "Lake Loop" with type 3 and
// flipped "1" gives name=Lake%20Loop, type=race and direction=reversed.
QString WebApi::nodesUrl(const QJsonObject& road) const {
    const QString direction =
        road["flipped"].toString() == QLatin1String("1") ? "reversed" : "normal";
    const QString type = road["type"].toInt() > 0 ? "race" : "ride";
    // All values go into a single arg call, which replaces the markers in one pass. With chained
    // calls, the "%20" of an encoded name could be taken for a place marker and overwritten.
    return QStringLiteral("%1%2?name=%3&type=%4&direction=%5")
        .arg(baseUrl(), kNodesPath,
             QString::fromUtf8(QUrl::toPercentEncoding(road["name"].toString())), type, direction);
}

// Lists the fixture roads first, then the running events, then the shape roads once their flag is
// set. Nothing is cached, so two calls can differ when an event starts or ends between them.
QJsonArray WebApi::startedRoads() const {
    QJsonArray list;
    for (const QJsonValue& road : roadsFixture_["roads"].toArray())
        list.append(roadServer(road.toObject()));
    // These records went through roadServer when eventRecord built them, so they are appended as
    // they are; a second pass would reset nothing useful.
    for (const QJsonValue& event : runningEvents()) list.append(event);
    if (shapeRoadsStarted_) {
        for (const QJsonValue& road : roadsFixture_["shape_roads"].toArray())
            list.append(roadServer(road.toObject()));
    }
    return list;
}

// Searches the roads running right now, so the uuid of an event that has ended gives nullopt. The
// segment and rider routes test for an empty uuid before calling, as an empty one would match a
// record whose own uuid is empty.
std::optional<QJsonObject> WebApi::roadOfServer(const QString& serverUuid) const {
    for (const QJsonValue& value : startedRoads())
        if (value["uuid"].toString() == serverUuid) return value.toObject();
    return std::nullopt;
}

// Makes up the riders by arithmetic on their index and the road's id, with no randomness, so
// repeated requests for an unchanged road agree and paging through them stays consistent.
QJsonArray WebApi::ridersOf(const QJsonObject& server) const {
    static const char* const names[] = {"Ana Sola",  "Ben Okafor",   "Chloe Martin", "Dario Russo",
                                        "Eva Lind",  "Farid Haddad", "Greta Vos",    "Hugo Lemaire",
                                        "Iris Kato", "Jon Berg",     "Kaia Moe",     "Luca Neri"};
    static const char* const countries[] = {"fr", "ch", "it", "de", "nl", "no", "jp", "es"};
    const QJsonArray fixed = roadsFixture_["riders"][server["name"].toString()].toArray();
    if (!fixed.isEmpty()) {
        // A road whose riders the fixture names: their place, direction and W/kg as written.
        QJsonArray list;
        for (int i = 0; i < fixed.size(); ++i) {
            QJsonObject rider = fixed[i].toObject();
            // Each road gets a block of 100 numbers: the second rider (i = 1) of road 3 is 5000 +
            // 300 + 1 = 5301. More than 100 riders would run into the block of the next id.
            rider["uuid"] = QString::number(5000 + server["id"].toInt() * 100 + i);
            // Overwrites any distance in the fixture. For i = 2 the remainder of 14 by 11 is 3,
            // which gives 900 + 1230 = 2130.
            rider["distance"] = 900 + 410 * ((i * 7) % 11);
            rider["weight"] = 60 + (i * 3) % 25;
            rider["server_uuid"] = server["uuid"];
            rider["road_name"] = server["name"];
            rider["road_label"] = server["label"];
            list.append(rider);
        }
        return list;
    }
    // The count is stored as a string; text that is no number converts to 0 and gives an empty
    // list.
    const int count = server["users"].toString().toInt();
    const bool flipped = server["flipped"].toString() == QLatin1String("1");
    // An event's record is built on a road's record, so the event id comes first; otherwise two
    // events on one road would show the same riders. Zero means the record is no event.
    const int id = server["event_id"].toInt() ? server["event_id"].toInt() : server["id"].toInt();
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // Every fourth rider rides the other way round.
        const bool reversed = flipped != (i % 4 == 3);
        // The remainders 12 and 8 are the lengths of the two tables above and must change with
        // them. With id 2 and i = 15, the section is (2055 + 22) % 2000 = 77. On a flipped road
        // riders 0 to 2 get direction "1" and rider 3 gets "0".
        list.append(QJsonObject{
            {"section", QString::number((i * 137 + id * 11) % 2000)},
            {"direction", reversed ? "1" : "0"},
            {"uuid", QStringLiteral("%1").arg(5000 + id * 100 + i)},
            {"name", QString::fromLatin1(names[(i + id) % 12])},
            {"country", QString::fromLatin1(countries[(i + id) % 8])},
            {"avg_wpk", 2.1 + 0.15 * (i % 10)},
            {"distance", 1500 + 730 * ((i * 7 + id) % 13)},
            {"weight", 58 + (i * 5) % 30},
            {"server_uuid", server["uuid"]},
            {"road_name", server["name"]},
            {"road_label", server["label"]},
        });
    }
    return list;
}

// The fixtures come first because the workout and race loops below register one route per entry
// found in them. The handlers keep a pointer to this object, so it has to outlive them.
void WebApi::addCatalogRoutes() {
    roadsFixture_ = Fixtures::json(QStringLiteral("roads.json")).object();
    workoutsFixture_ = Fixtures::json(QStringLiteral("workouts.json")).object();
    nodeFiles_ = std::make_shared<NodeFiles>();

    addRoute("roads/started", [this](const Request& request) {
        // The null pointer says that the handler does not need to know whose session it is;
        // handlers that do pass a string to receive the email.
        if (auto refused = requireSession(request, nullptr)) return *refused;
        return success(startedRoads());
    });

    addRoute("segment/all", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        // The checks run from missing uuid (400) over unknown server (404) to the failure hook
        // (500), so a bad request is still reported as such while the hook is on.
        const QString uuid = request.queryItem("server_uuid");
        if (uuid.isEmpty()) return invalid("server_uuid", "The server uuid field is required.");
        const auto server = roadOfServer(uuid);
        if (!server) return notFound("Road server not found");
        const QString road = (*server)["name"].toString();
        // The empty string stands for all roads, next to the entries for single road names.
        if (segmentsFailures_.contains(QString()) || segmentsFailures_.contains(road))
            return envelope(500, "Segments unavailable", QJsonValue(), "Segments unavailable");
        return success(roadsFixture_["segments"][road]);
    });

    addRoute("road/landmarks", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        // Looks the road up by name directly in the fixture, so unlike the segments it does not
        // have to be running.
        const QString road = request.queryItem("road");
        if (road.isEmpty()) return invalid("road", "The road field is required.");
        const QJsonValue landmarks = roadsFixture_["landmarks"][road];
        if (!landmarks.isObject()) return notFound("Road not found");
        return success(landmarks);
    });

    // Riders on one road server, or on all of them without "server_uuid"; paged.
    addRoute("user/active-core", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        // Both numbers are parsed before either is judged; a bad page is reported ahead of a bad
        // limit.
        const auto page = intItem(request, "page", 1, 1, 1000000);
        const auto limit = intItem(request, "limit", 20, 1, 1000);
        if (!page) return invalid("page", "The page must be a whole number of at least 1.");
        if (!limit) return invalid("limit", "The limit must be between 1 and 1000.");
        QJsonArray riders;
        const QString uuid = request.queryItem("server_uuid");
        // A server uuid takes precedence over include_bots. That item counts by being non-empty,
        // so even the value "0" selects the online riders, and only that branch obeys
        // homeListsFail_.
        if (!uuid.isEmpty()) {
            const auto server = roadOfServer(uuid);
            if (!server) return notFound("Road server not found");
            riders = ridersOf(*server);
        } else if (!request.queryItem("include_bots").isEmpty()) {
            // The dashboard's riders online, across every running road.
            if (homeListsFail_)
                return envelope(500, "Riders unavailable", QJsonValue(), "Riders unavailable");
            riders = onlineRiders();
        } else {
            for (const QJsonValue& server : startedRoads())
                for (const QJsonValue& rider : ridersOf(server.toObject())) riders.append(rider);
        }
        QJsonArray list;
        // The full list is built first and then cut. Page 3 with limit 20 starts at 40 and ends at
        // 59; a page past the end gives an empty list, not an error.
        const qint64 first = static_cast<qint64>(*page - 1) * *limit;
        for (qint64 i = first; i < riders.size() && i < first + *limit; ++i) list.append(riders[i]);
        return success(QJsonObject{{"page", *page}, {"list", list}});
    });

    // Workouts: calendar entries are planned whole days from today (UTC midnight). An upload
    // the rider deleted is gone for that rider.
    const auto workouts = [this](const QString& list, const QString& email) {
        QJsonArray out;
        // Integer division drops the time of day: 200000 / 86400 is 2, and 2 * 86400 = 172800 is
        // the midnight before.
        const qint64 today = QDateTime::currentSecsSinceEpoch() / 86400 * 86400;
        const QSet<int> deleted = deletedUploads_.value(email);
        for (const QJsonValue& value : workoutsFixture_[list].toArray()) {
            QJsonObject workout = resolved(value, baseUrl()).toObject();
            // Deletions apply to the uploads alone, so an entry with the same id in another list
            // stays visible.
            if (list == QLatin1String("uploads") && deleted.contains(workout["id"].toInt()))
                continue;
            if (workout.contains("start_day_offset")) {
                // An offset of 2 adds 172800 seconds and a negative one lies in the past. The
                // offset is removed afterwards, so the client sees just the resulting start.
                workout["start_at"] = today + workout["start_day_offset"].toInteger() * 86400;
                workout.remove("start_day_offset");
            }
            out.append(workout);
        }
        return out;
    };
    addRoute("workouts/library", [this, workouts](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        return success(QJsonObject{{"library", workouts("library", email)},
                                   {"uploads", workouts("uploads", email)},
                                   {"calendar", workouts("calendar", email)}});
    });
    // One shape for the calendar: an object with the list under "calendar".
    addRoute("workouts/calendar", [this, workouts](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        return success(QJsonObject{{"calendar", workouts("calendar", email)}});
    });
    // Registers a route for each workout of the three lists. The handler calls the lambda again on
    // each request, so the start day and the rider's deletions are current. Capturing the list
    // pointer is sound because it points to a string literal, which lives as long as the program.
    for (const char* list : {"library", "uploads", "calendar"}) {
        for (const QJsonValue& workout : workoutsFixture_[list].toArray()) {
            const int id = workout["id"].toInt();
            addRoute(QStringLiteral("workouts/%1").arg(id), [this, workouts, id,
                                                             list](const Request& request) {
                QString email;
                if (auto refused = requireSession(request, &email)) return *refused;
                const bool upload = QLatin1String(list) == QLatin1String("uploads");
                if (request.kind == QLatin1String("DELETE")) {
                    // Only a rider's own uploads can go; the library and the plan stay.
                    if (!upload)
                        return envelope(403, "Only your own uploads can be deleted.", QJsonValue(),
                                        "Only your own uploads can be deleted.");
                    // The route stays registered after a deletion, so deleting the same upload
                    // twice has to be caught here and answered with 404.
                    if (deletedUploads_.value(email).contains(id))
                        return notFound("Workout not found");
                    // The deletion is noted under the rider's email and the fixture is left alone,
                    // so other riders still see the upload.
                    deletedUploads_[email].insert(id);
                    return success(QJsonObject{{"id", id}});
                }
                // A deleted upload is no longer in this list, so reading it falls through to the
                // 404 below.
                for (const QJsonValue& w : workouts(QString::fromLatin1(list), email))
                    if (w["id"].toInt() == id) return success(w);
                return notFound("Workout not found");
            });
        }
    }

    // The races among the running roads: their parameters and a few results.
    const QJsonObject races = roadsFixture_["races"].toObject();
    // Each handler holds its own copy of the race, taken now; a later change to the fixture would
    // not reach it.
    for (auto it = races.begin(); it != races.end(); ++it) {
        const QString id = it.key();
        const QJsonObject race = it.value().toObject();
        addRoute(QStringLiteral("race/%1").arg(id), [this, race](const Request& request) {
            if (auto refused = requireSession(request, nullptr)) return *refused;
            const auto results = intItem(request, "results_limit", 200, 1, 1000);
            const auto subscribers = intItem(request, "subscribers_limit", 200, 1, 1000);
            if (!results) return invalid("results_limit", "The results limit is invalid.");
            if (!subscribers)
                return invalid("subscribers_limit", "The subscribers limit is invalid.");
            static const char* const names[] = {"Ana Sola", "Ben Okafor", "Chloe Martin"};
            QJsonArray list;
            // A results_limit below 3 shortens the list. The finishing times step by 45000, giving
            // 1800000, 1845000 and 1890000, while avg_wpk falls from 3.9 to 3.6 and 3.3.
            for (int i = 0; i < 3 && i < *results; ++i) {
                list.append(QJsonObject{
                    {"time", 1800000 + 45000 * i},
                    {"avg_wpk", 3.9 - 0.3 * i},
                    {"user", QJsonObject{{"uuid", QString::number(7001 + i)},
                                         {"short_name", QString::fromLatin1(names[i])},
                                         {"country", QJsonObject{{"id", 75},
                                                                 {"code1", "fr"},
                                                                 {"name", "France"},
                                                                 {"hidden", 0}}}}},
                });
            }
            return success(QJsonObject{{"subscribers", QJsonArray()},
                                       {"results", list},
                                       {"results_type", race["results_type"].toInt()},
                                       {"params", race["params"]}});
        });
    }

    // Pictures are drawn on first request and kept.
    auto drawn = std::make_shared<QHash<QString, QByteArray>>();
    // The handlers share one cache through the shared pointer, which keeps it alive for as long as
    // one of them exists.
    for (const Picture& picture : Pictures::all()) {
        if (picture.delayMs != 0) delays_.insert(picture.path, picture.delayMs);
        addRoute(picture.path, [this, picture, drawn](const Request&) {
            // Tested before the cache, so the hook also fails a picture that was already drawn,
            // and the kept copy is served again once the hook is lifted.
            if (imageFailures_.contains(QString()) || imageFailures_.contains(picture.path))
                return plain(500, "text/plain", "Picture unavailable\n");
            auto it = drawn->find(picture.path);
            if (it == drawn->end()) it = drawn->insert(picture.path, Pictures::render(picture));
            return plain(200, "image/png", *it);
        });
    }

    // Node files travel bare (no envelope) and need no session, as any download.
    addRoute(kNodesPath, [this](const Request& request) {
        // The name and direction pick the file. The type must be one of the two words but has no
        // influence on which nodes are sent.
        const QString name = request.queryItem("name");
        const QString type = request.queryItem("type");
        const QString direction = request.queryItem("direction");
        if (type != QLatin1String("ride") && type != QLatin1String("race"))
            return plain(400, "text/plain", "type must be ride or race\n");
        if (direction != QLatin1String("normal") && direction != QLatin1String("reversed"))
            return plain(400, "text/plain", "direction must be normal or reversed\n");
        const QByteArray file = nodeFiles_->file(name, direction == QLatin1String("reversed"));
        if (file.isEmpty()) return plain(404, "text/plain", "No nodes for this road\n");
        return plain(200, "application/json", file);
    });
}

// Zero removes the entry instead of storing it, so the picture falls back to the delay set for all
// pictures, if there is one.
void WebApi::setImageDelayMs(const QString& path, int ms) {
    const QString key = TrafficLog::pathKey(path);
    if (ms == 0)
        imageDelays_.remove(key);
    else
        imageDelays_.insert(key, ms);
}

// Lifting the failure of one picture leaves a failure set for all of them in place, since that is
// a separate entry.
void WebApi::failImages(bool fail, const QString& path) {
    const QString key = TrafficLog::pathKey(path);
    if (fail)
        imageFailures_.insert(key);
    else
        imageFailures_.remove(key);
}

// The key is the road's name, not its server uuid; an empty name covers all roads.
void WebApi::setSegmentsDelayMs(int ms, const QString& road) {
    if (ms == 0)
        segmentsDelays_.remove(road);
    else
        segmentsDelays_.insert(road, ms);
}

void WebApi::failSegments(bool fail, const QString& road) {
    if (fail)
        segmentsFailures_.insert(road);
    else
        segmentsFailures_.remove(road);
}

// An unknown server gives an empty name, for which hookDelayMs can find just the delay set for all
// roads.
QString WebApi::segmentsRoad(const Request& request) const {
    const auto server = roadOfServer(request.queryItem("server_uuid"));
    return server ? (*server)["name"].toString() : QString();
}

// Returns nullopt when no hook applies. The -1 for withheld DELETE requests is a marker and not a
// time, so a caller has to tell it apart from a wait in milliseconds.
std::optional<int> WebApi::hookDelayMs(const Request& request) const {
    // A hook on one picture or road wins over the one on all of them.
    const auto pick = [](const QHash<QString, int>& delays, const QString& key) {
        if (delays.contains(key)) return std::optional<int>(delays.value(key));
        if (delays.contains(QString())) return std::optional<int>(delays.value(QString()));
        return std::optional<int>();
    };
    if (request.path.startsWith(QLatin1String(kPicturesPath) + QLatin1Char('/')))
        return pick(imageDelays_, request.path);
    // The empty test comes first because segmentsRoad rebuilds the whole list of running roads to
    // find a name.
    if (request.path == QLatin1String("segment/all") && !segmentsDelays_.isEmpty())
        return pick(segmentsDelays_, segmentsRoad(request));
    if (orvaneDeletesWithheld_ && request.kind == QLatin1String("DELETE") &&
        request.path.startsWith(QLatin1String("roads/orvane/")))
        return -1;
    return std::nullopt;
}

// Reads the fixture directly: it ignores the riders' deletions and leaves start_day_offset
// unconverted, unlike the lists sent by the workout routes. The first match wins, in the order
// library, uploads, calendar.
std::optional<QJsonObject> WebApi::workout(int id) const {
    for (const char* list : {"library", "uploads", "calendar"})
        for (const QJsonValue& value : workoutsFixture_[list].toArray())
            if (value["id"].toInt() == id) return resolved(value, baseUrl()).toObject();
    return std::nullopt;
}

}  // namespace nolvi::sim
