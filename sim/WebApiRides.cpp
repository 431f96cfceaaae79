// The riders' past rides: the history pages, one ride's totals, the e-mail of a ride, its
// deletion and its uploads to the linked services, and the public profile with the totals of
// every ride kept.

#include "sim/WebApi.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace nolvi::sim {

namespace {

// The text goes in twice, as the message and as the last argument, with a null value between, so
// the refusals made here share one shape.
WebApi::Reply refused(int status, const QString& text) {
    return WebApi::envelope(status, text, QJsonValue(), text);
}

// The text carries no zone mark, so whoever reads it must take it as UTC. The host's own time zone
// plays no part.
QString utcText(qint64 unixSeconds) {
    return QDateTime::fromSecsSinceEpoch(unixSeconds, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Empty text, text that is no number, a number too large for an int, zero and negatives all give
// the fallback: "7" gives 7, while "0", "-3" and "abc" do not.
int positiveInt(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

}  // namespace

// Replaces the account's whole list, under the address in lower case. The list is built newest
// first, and the history route serves it unsorted, so that order must be kept. withoutRoad is the
// index of the one ride without a road; an index outside the list, such as -1, leaves none out.
void WebApi::setRides(const QString& email, int count, int withoutRoad) {
    const QString key = email.toLower();
    const QJsonArray roads = roadsFixture_["roads"].toArray();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QList<Ride> rides;
    for (int i = 0; i < count; ++i) {
        Ride ride;
        // The counter is shared by all accounts and never reset here, so an id belongs to one ride
        // only and rideOwner can search by id alone.
        ride.id = QString::number(nextRideId_++);
        // Made-up but steady figures: 30 to 110 minutes at 160 to 240 W.
        const int minutes = 30 + (i * 17) % 81;
        // The remainder runs from 0 to 80. For i = 3, 87 % 81 is 6, so 166 W.
        const double power = 160 + (i * 29) % 81;
        // Between 7.0 and 9.0 m/s, rising with the power: 166 W gives 7.15 m/s.
        const double speed = 7.0 + (power - 160) / 40.0;  // m/s
        // Metres, from minutes turned into seconds: ride 3 lasts 81 minutes, and 7.15 * 81 * 60
        // gives 34749.
        const int distance = static_cast<int>(std::lround(speed * minutes * 60));
        const int climbed = 80 + (i * 37) % 900;
        // The ride's row in the history. Its road is missing on purpose, since rideRecord adds it
        // at each request.
        QJsonObject record{
            {"id", ride.id},
            {"minutes", minutes},
            {"distance", distance},
            {"climbed", climbed},
            {"avg_power", power + 0.4},
            // One ride every 36 hours, the newest an hour ago.
            {"start", utcText(now - 3600 - static_cast<qint64>(i) * 36 * 3600)},
        };
        // The roads are dealt out in turn, so with 4 roads ride 5 gets road 1. With no roads, or
        // for the ride left out, -1 stands for none; the empty check also keeps the remainder from
        // dividing by zero.
        ride.road = i != withoutRoad && !roads.isEmpty() ? i % roads.size() : -1;
        ride.record = record;
        // The answer for a single ride. Here ride_time is in milliseconds, 1800000 for 30 minutes,
        // while the record holds minutes. Distance, climb and average power must agree with the
        // record.
        ride.summary = QJsonObject{
            {"distance", distance},
            {"climbed", climbed},
            {"ride_time", minutes * 60000},
            {"max_power", power * 2.1},
            {"avg_power", power + 0.4},
            {"max_speed", speed * 1.6},
            {"avg_speed", speed},
            {"avg_cadence", 86},
            {"max_cadence", 112},
            {"avg_heart_rate", 138},
            {"max_heart_rate", 171},
            {"ifs", 0.78},
            {"tss", std::round(minutes * 0.9)},
        };
        // The paths contain the id, so each new ride needs its own pair of routes.
        addRideIdRoutes(ride.id);
        rides.append(ride);
    }
    rides_.insert(key, rides);
}

QStringList WebApi::rideIds(const QString& email) const {
    QStringList ids;
    for (const Ride& ride : rides_.value(email.toLower())) ids.append(ride.id);
    return ids;
}

// Searches every account and returns the key as stored, which setRides writes in lower case; an
// unknown id gives an empty string. Callers compare the result with the session's address, so that
// must be in lower case too.
QString WebApi::rideOwner(const QString& id) const {
    for (auto it = rides_.cbegin(); it != rides_.cend(); ++it)
        for (const Ride& ride : *it)
            if (ride.id == id) return it.key();
    return {};
}

// The road is resolved when served: the addresses in it name the ports listened on.
QJsonObject WebApi::rideRecord(const Ride& ride) const {
    // Works on a copy, so the stored record never holds a resolved address.
    QJsonObject record = ride.record;
    const QJsonArray roads = roadsFixture_["roads"].toArray();
    // The test covers both -1 and an index beyond the fixture's present roads. Either way "road"
    // is in the record, as null when there is none.
    if (ride.road >= 0 && ride.road < roads.size())
        record.insert("road", roadServer(roads[ride.road].toObject()));
    else
        record.insert("road", QJsonValue());
    return record;
}

// Expects the key as stored, since it does not lower the case as rideIds does. An account without
// rides gets zeros.
QJsonObject WebApi::rideTotals(const QString& email) const {
    qint64 distance = 0, climbed = 0;
    const QList<Ride> rides = rides_.value(email);
    for (const Ride& ride : rides) {
        distance += ride.record["distance"].toInteger();
        climbed += ride.record["climbed"].toInteger();
    }
    return QJsonObject{{"distance", distance},
                       {"climbed", climbed},
                       {"activities", static_cast<int>(rides.size())}};
}

// One ride's own paths: its totals and its deletion, only for its owner.
void WebApi::addRideIdRoutes(const QString& id) {
    // The handler keeps the id, not the ride, and looks it up at each request, so a deleted or
    // replaced ride is answered with 404. Only the session's own rides are searched, so another
    // rider's id gets the same answer as an unknown one.
    addRoute(QStringLiteral("activity/get/%1").arg(id), [this, id](const Request& request) {
        QString email;
        if (auto refusal = requireSession(request, &email)) return *refusal;
        for (const Ride& ride : rides_.value(email))
            if (ride.id == id) return success(ride.summary);
        return refused(404, "Activity not found");
    });
    addRoute(QStringLiteral("activity/%1").arg(id), [this, id](const Request& request) {
        QString email;
        if (auto refusal = requireSession(request, &email)) return *refusal;
        if (request.kind != QLatin1String("DELETE")) return refused(405, "Method not allowed");
        // This must be a reference into the map: value() would give a copy, and the erase would
        // not reach the stored list. After it, the ride is gone from the history and the totals as
        // well.
        QList<Ride>& rides = rides_[email];
        const auto it = std::find_if(rides.begin(), rides.end(),
                                     [&](const Ride& ride) { return ride.id == id; });
        if (it == rides.end()) return refused(404, "Activity not found");
        rides.erase(it);
        return envelope(200, "Activity deleted");
    });
}

// Gives the demo account its rides, the one at index 23 without a road, then registers the paths
// that do not depend on a ride's id.
void WebApi::addRideRoutes() {
    setRides(kDemoEmail, kDemoRides, 23);

    // The history, newest first, with the paging a list of the server carries.
    addRoute("activities", [this](const Request& request) {
        QString email;
        if (auto refusal = requireSession(request, &email)) return *refusal;
        const int page = positiveInt(request.queryItem("page"), 1);
        const int limit = std::min(positiveInt(request.queryItem("limit"), 10), 100);
        // Another rider's history with "uuid": an account's kept rides or a rider online's.
        QJsonArray records;
        const QString uuid = request.queryItem("uuid");
        QString owner = email;
        if (!uuid.isEmpty()) {
            // Cleared so that an empty owner after the search means no account has this uuid. The
            // online riders are asked next, and their records are served as they come.
            owner.clear();
            for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it)
                if (it->uuid == uuid) owner = it.key();
            if (owner.isEmpty()) {
                const auto online = onlineRiderRides(uuid);
                if (!online) return refused(404, "User not found");
                records = *online;
            }
        }
        if (!owner.isEmpty())
            for (const Ride& ride : rides_.value(owner)) records.append(rideRecord(ride));
        QJsonArray list;
        // The page is widened before the multiplication so that a huge page number does not
        // overflow an int. Page 3 with limit 10 starts at index 20; a page past the end gives an
        // empty list with the right total.
        for (qsizetype i = qsizetype(page - 1) * limit; i < records.size() && list.size() < limit;
             ++i)
            list.append(records[i]);
        const int total = static_cast<int>(records.size());
        // The page count rounds up: 25 rides at 10 a page give 34 / 10 = 3, and no rides give 0.
        return success(QJsonObject{{"page", page},
                                   {"limit", limit},
                                   {"total", total},
                                   {"pages", (total + limit - 1) / limit},
                                   {"list", list}});
    });

    // Anyone's public profile, with the totals of the rides kept.
    addRoute("user/other", [this](const Request& request) {
        // No session is asked for. Accounts are searched before online riders, and an empty uuid
        // matches no account.
        const QString uuid = request.queryItem("uuid");
        for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it) {
            if (it->uuid != uuid || uuid.isEmpty()) continue;
            const QJsonObject user = userObject(it.key(), QString());
            QJsonObject profile{
                {"fname", user["fname"]},
                {"lname", user["lname"]},
                {"weight", static_cast<int>(std::lround(user["user_weight"].toDouble()))},
                {"gender", user["gender"]},
                {"short_name", user["short_name"]},
                {"country", user["country"]},
                {"avatar", user["avatar"]},
                {"products", QJsonArray{}},
            };
            // The totals are merged into the profile's top level, so their keys must differ from
            // those above, or they would replace them.
            const QJsonObject totals = rideTotals(it.key());
            for (auto t = totals.begin(); t != totals.end(); ++t) profile.insert(t.key(), *t);
            return success(profile);
        }
        if (const auto online = onlineRiderProfile(uuid)) return success(*online);
        return refused(404, "User not found");
    });

    addRoute("activity/send-to-email", [this](const Request& request) {
        QString email;
        if (auto refusal = requireSession(request, &email)) return *refusal;
        if (request.kind != QLatin1String("POST")) return refused(405, "Method not allowed");
        const QString id = request.field("id");
        // An unknown id and a ride of someone else are refused alike.
        if (id.isEmpty() || rideOwner(id) != email) return refused(404, "Activity not found");
        // The request is only noted here, once for each time it is made.
        mailedRides_.append(id);
        return envelope(200, "The activity was sent to your e-mail");
    });

    for (const auto& [path, service, name] :
         {std::tuple{"activity/strava-upload", "strava", "Strava"},
          std::tuple{"activity/tp-upload", "training-peaks", "TrainingPeaks"}}) {
        // The handler outlives the loop, so it holds its own strings: service is the key for the
        // link check, name is the spelling shown to the rider.
        addRoute(path, [this, service = QString(service),
                        name = QString(name)](const Request& request) {
            QString email;
            if (auto refusal = requireSession(request, &email)) return *refusal;
            const QString id = request.queryItem("id");
            if (id.isEmpty() || rideOwner(id) != email) return refused(404, "Activity not found");
            // Checked after the ownership, so a foreign ride gives 404 even when the service is
            // not linked.
            if (!serviceLinked(email, service))
                return refused(400, QStringLiteral("Your %1 account is not connected").arg(name));
            const QList<Ride> rides = rides_.value(email);
            for (const Ride& ride : rides)
                if (ride.id == id) return success(ride.summary);
            return refused(404, "Activity not found");
        });
    }
}

}  // namespace nolvi::sim
