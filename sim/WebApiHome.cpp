// The dashboard's world: the community feed and the riders online now, across every running road.

#include "sim/WebApi.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

namespace nolvi::sim {

namespace {

// Builds a made-up community feed, a set of riders online and their profiles and rides by
// arithmetic on an index, so nothing here is stored between requests. The feed is indexed by the
// event clock, while riders are indexed by their place in the online list and spread over the
// started roads. A rider's uuid leads back to that index, from which the rides and then the
// profile totals are worked out. The routes check the session first and build their answer at
// request time, so they follow the clock and the roads then running.
WebApi::Reply invalid(const QString& key, const QString& text) {
    return WebApi::envelope(400, "The given data was invalid.", QJsonValue(),
                            QJsonObject{{key, QJsonArray{text}}});
}

QJsonObject country(const char* code, const char* name, int id) {
    return QJsonObject{{"id", id}, {"code1", code}, {"name", name}, {"hidden", 0}};
}

}  // namespace

// Lists the newest activity first. Users, texts and roads are all picked from k, so an activity
// keeps its uuid and content from one call to the next while the roads fixture stays the same.
QJsonArray WebApi::communityActivities() const {
    static const char* const names[] = {"Ana S.",   "Ben O.",   "Chloe M.", "Dario R.", "Eva L.",
                                        "Farid H.", "Greta V.", "Hugo L.",  "Iris K."};
    static const char* const texts[] = {"finished a ride on", "climbed 500 m on",
                                        "set a new best time on", "joined a group ride on"};
    const QJsonObject countries[] = {country("fr", "France", 75), country("ch", "Switzerland", 41),
                                     country("it", "Italy", 107), country("de", "Germany", 81)};
    const QJsonArray roads = roadsFixture_["roads"].toArray();
    QJsonArray list;
    // Activity k happened at k * kFeedSeconds: a new one every kFeedSeconds of the clock.
    const qint64 newest = eventNow() / kFeedSeconds;
    // At most kFeedLength entries are made, and fewer when the clock is so early that k would drop
    // below zero.
    for (qint64 k = newest; k > newest - kFeedLength && k >= 0; --k) {
        // 36 is a multiple of 9, 4 and 3, so names, countries, texts and types cycle without a
        // jump when i wraps. With k = 40, i is 4: "Eva L.", France, "finished a ride on" and type
        // 1.
        const int i = static_cast<int>(k % 36);
        // The empty check keeps the remainder from dividing by zero. Without roads the activity is
        // still listed, with an empty road label in its text.
        const QJsonObject road =
            roads.isEmpty() ? QJsonObject() : roads[i % roads.size()].toObject();
        list.append(QJsonObject{
            {"uuid", QStringLiteral("ca-%1").arg(k)},
            {"user", QJsonObject{{"short_name", QString::fromLatin1(names[i % 9])},
                                 {"country", countries[i % 4]}}},
            {"road", QJsonObject{{"id", road["id"]},
                                 {"name", road["name"]},
                                 {"label", road["label"]},
                                 {"uuid", road["uuid"]}}},
            // No challenge: the app reads a challenge as a record, so none is null, never 0.
            {"challenge", QJsonValue::Null},
            {"type", i % 3},
            {"text", QStringLiteral("%1 %2").arg(QString::fromLatin1(texts[i % 4]),
                                                 road["label"].toString())},
            {"time", k * kFeedSeconds},
        });
    }
    return list;
}

// Makes kOnlineRiders riders, dealt out in turn to the running servers, or none when no server
// runs. The position in the list is the index that onlineIndex finds again, so changing the order
// changes a rider's rides and profile.
QJsonArray WebApi::onlineRiders() const {
    static const char* const names[] = {"Ana Sola",  "Ben Okafor",   "Chloe Martin", "Dario Russo",
                                        "Eva Lind",  "Farid Haddad", "Greta Vos",    "Hugo Lemaire",
                                        "Iris Kato", "Jon Berg",     "Kaia Moe",     "Luca Neri"};
    static const char* const countries[] = {"fr", "ch", "it", "de", "nl", "no", "jp", "es"};
    QJsonArray servers;
    // A started road without a uuid is passed over, because each rider must name the server they
    // are on.
    for (const QJsonValue& server : startedRoads())
        if (!server["uuid"].toString().isEmpty()) servers.append(server);
    QJsonArray list;
    if (servers.isEmpty()) return list;
    for (int i = 0; i < kOnlineRiders; ++i) {
        const QJsonObject server = servers[i % servers.size()].toObject();
        // Small multipliers and remainders vary the figures within fixed ranges. Rider 3 gets
        // section 519, direction "1" and distance 1200 + 650 * 4 = 3800, as 21 % 17 is 4.
        QJsonObject rider{
            {"section", QString::number((i * 173) % 1900)},
            {"direction", i % 4 == 3 ? "1" : "0"},
            {"uuid", QString::number(6000 + i)},
            {"name", QString::fromLatin1(names[i % 12])},
            {"country", QString::fromLatin1(countries[i % 8])},
            {"avg_wpk", 1.8 + 0.1 * (i % 25)},
            {"distance", 1200 + 650 * ((i * 7) % 17)},
            {"weight", 55 + (i * 3) % 35},
            {"server_uuid", server["uuid"]},
            {"road_name", server["name"]},
            {"road_label", server["label"]},
        };
        // The special riders overwrite members of the finished object, so these lines must follow
        // it. The demo rider takes the account's uuid in place of 6000 + i.
        if (i == kOnlineDemoIndex) {
            rider["uuid"] = demoUuid();
            rider["name"] = QString::fromLatin1(kDemoShortName);
            rider["country"] = QString::fromLatin1(kDemoCountryCode);
        }
        if (i == kOnlineNamelessIndex) rider["name"] = QString();
        if (i == kOnlineNoSectionIndex) rider["section"] = QStringLiteral("n/a");
        list.append(rider);
    }
    return list;
}

namespace {

// The index of a rider online without an account; -1 for any other uuid.
int onlineIndex(const QJsonArray& riders, const QString& uuid, const QString& demoUuid) {
    // The demo rider is in the online list but has an account, so the uuid is turned away before
    // the search.
    if (uuid.isEmpty() || uuid == demoUuid) return -1;
    for (int i = 0; i < riders.size(); ++i)
        if (riders[i]["uuid"].toString() == uuid) return i;
    return -1;
}

}  // namespace

// Gives nullopt for a uuid that is not found, which is different from an empty list: a rider who
// is found has 3 to 8 rides, by index.
std::optional<QJsonArray> WebApi::onlineRiderRides(const QString& uuid) const {
    const int index = onlineIndex(onlineRiders(), uuid, demoUuid());
    if (index < 0) return std::nullopt;
    const QJsonArray roads = roadsFixture_["roads"].toArray();
    const qint64 now = eventNow();
    QJsonArray list;
    for (int i = 0; i < 3 + index % 6; ++i) {
        const int minutes = 25 + (index * 13 + i * 17) % 90;
        const double power = 150 + (index * 7 + i * 23) % 110;
        const QJsonObject road =
            roads.isEmpty() ? QJsonObject() : roads[(index + i) % roads.size()].toObject();
        // Distance is seconds ridden times a pace that grows with power. For index 2 and i = 2, 85
        // minutes at power 210 give 85 * 60 * 8.0 = 40800. Starts go back one day per ride from
        // two hours ago, and a ride lasts at most 114 minutes, so even the latest has ended by
        // now.
        list.append(QJsonObject{
            {"id", QStringLiteral("%1-%2").arg(uuid).arg(i + 1)},
            {"minutes", minutes},
            {"distance", static_cast<int>(minutes * 60 * (6.5 + (power - 150) / 40.0))},
            {"climbed", 60 + (index * 31 + i * 41) % 800},
            {"avg_power", power + 0.3},
            {"start", QDateTime::fromSecsSinceEpoch(now - 7200 - i * 86400LL, QTimeZone::utc())
                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {"road", roadServer(road)},
        });
    }
    return list;
}

// Derives the profile from the rider's online entry and index, and gives nullopt for the same
// uuids as onlineRiderRides.
std::optional<QJsonObject> WebApi::onlineRiderProfile(const QString& uuid) const {
    // Addresses are written with baseUrl() at once, as these products do not pass through a step
    // that fills in a placeholder.
    const auto riderProduct = [this](int type, int asset, const char* name) {
        return QJsonObject{{"id", 900 + type},
                           {"name", name},
                           {"type", type},
                           {"details", ""},
                           {"asset_id", asset},
                           {"weight", 1.0},
                           {"renders_url", baseUrl() + kProductRendersPath},
                           {"snapshots_url", baseUrl() + kProductPicturesPath},
                           {"created_at", "2023-01-05 10:00:00"}};
    };
    const QJsonArray riders = onlineRiders();
    const int index = onlineIndex(riders, uuid, demoUuid());
    if (index < 0) return std::nullopt;
    const QJsonObject rider = riders[index].toObject();
    const QString code = rider["country"].toString();
    // This stand-by country, named by its code in capitals, remains when countriesList() has no
    // entry for the code.
    QJsonObject place{{"id", 0}, {"code1", code}, {"name", code.toUpper()}, {"hidden", 0}};
    for (const QJsonValue& c : countriesList())
        if (c["code1"].toString() == code) place = c.toObject();
    const QString name = rider["name"].toString();
    // The first blank splits the name: "Ana Sola" gives "Ana", "Sola" and the short name "Ana S.".
    // Without a blank the whole text serves as first and short name, so the nameless rider gets
    // empty texts.
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    const int gender = index % 2;
    qint64 distance = 0, climbed = 0;
    // Totals are summed from the same rides the rider's list shows, so both agree. Taking the
    // value relies on this second lookup finding the uuid again, which is why it comes after the
    // index check.
    const QJsonArray rides = *onlineRiderRides(uuid);
    for (const QJsonValue& ride : rides) {
        distance += ride["distance"].toInteger();
        climbed += ride["climbed"].toInteger();
    }
    return QJsonObject{
        {"fname", blank < 0 ? name : name.left(blank)},
        {"lname", blank < 0 ? QString() : name.mid(blank + 1)},
        {"weight", rider["weight"]},
        {"gender", gender},
        {"short_name", blank < 0 ? name : name.left(blank + 2) + QLatin1Char('.')},
        {"country", place},
        {"avatar", QJsonObject{{"asset_id", 1 + index % 4}, {"gender", gender}}},
        // The outfit the avatar renders are served in, so the rider page has a picture.
        {"products", QJsonArray{riderProduct(6, 10, "Club Kit"), riderProduct(0, 20, "Club Bike")}},
        {"distance", distance},
        {"climbed", climbed},
        {"activities", static_cast<int>(rides.size())},
    };
}

// Picks the road by workout id, wrapping round the fixture's roads, and gives an empty object when
// there are none. Two chosen ids get a road that no longer matches a running server.
QJsonObject WebApi::workoutRoad(int workoutId) const {
    const QJsonArray roads = roadsFixture_["roads"].toArray();
    if (roads.isEmpty()) return {};
    QJsonObject road = roadServer(roads[workoutId % roads.size()].toObject());
    if (workoutId == kWorkoutGoneRoad) {
        // A road no server runs any more: neither its id nor its uuid is started.
        road["id"] = 99;
        road["uuid"] = QStringLiteral("rs-gone-road");
        road["name"] = QStringLiteral("gone-road");
        road["label"] = QStringLiteral("Gone Road");
    } else if (workoutId == kWorkoutMovedRoad) {
        // The road runs on a new server: the same id, another uuid.
        road["uuid"] = road["uuid"].toString() + QStringLiteral("-old");
    }
    return road;
}

void WebApi::addHomeRoutes() {
    // The road each workout is ridden on.
    for (const char* list : {"library", "uploads", "calendar"}) {
        for (const QJsonValue& workout : workoutsFixture_[list].toArray()) {
            const int id = workout["id"].toInt();
            // The id is captured by value because the handler runs long after the loop has ended.
            // The road itself is worked out per request.
            addRoute(QStringLiteral("roads/workout/%1").arg(id),
                     [this, id](const Request& request) {
                         if (auto refused = requireSession(request, nullptr)) return *refused;
                         return success(workoutRoad(id));
                     });
        }
    }

    addRoute("community-event/get-list", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        // A missing type is refused like a wrong one, and this check comes before the failure
        // switch, so a bad type gets its 400 even while the lists are set to fail.
        if (request.queryItem("type") != QLatin1String("0"))
            return invalid("type", "The selected type is invalid.");
        if (homeListsFail_)
            return envelope(500, "Activities unavailable", QJsonValue(), "Activities unavailable");
        return success(communityActivities());
    });

    addRoute("user/active-number", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        if (homeListsFail_)
            return envelope(500, "Riders unavailable", QJsonValue(), "Riders unavailable");
        // Counting the list itself keeps the number in step with onlineRiders(), including 0 when
        // no road is running.
        return success(static_cast<int>(onlineRiders().size()));
    });
}

}  // namespace nolvi::sim
