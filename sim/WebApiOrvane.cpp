// The roads a rider may organise on, and the Orvane roads: user-made roads kept for their owner,
// shared by code, edited and deleted by the owner only. Also the scenes they are generated on,
// the second demo account that owns one of them, and the platform's fixed texts.

#include "sim/Fixtures.h"
#include "sim/Pictures.h"
#include "sim/WebApi.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace nolvi::sim {

namespace {

// Placeholder that fixture texts carry where the server's own address belongs. It stays in the
// stored records, and resolved() swaps it just before a reply is built.
const QString kBase = QStringLiteral("${base}");

// The text goes out twice, as the envelope's message and in its errors slot.
WebApi::Reply failure(int status, const QString& text) {
    return WebApi::envelope(status, text, QJsonValue(), text);
}

// Here errors maps each refused field name to an array of messages, so one reply can report
// several fields.
WebApi::Reply invalid(const QJsonObject& errors) {
    return WebApi::envelope(400, "The given data was invalid.", QJsonValue(), errors);
}

// Recurses through nested objects and replaces every placeholder in the strings it finds:
// "${base}/x.png" with base B becomes "B/x.png". Arrays, numbers, booleans and null come back
// unchanged. The work is done on a copy, so the fixture or record passed in keeps its placeholder.
QJsonValue resolved(const QJsonValue& value, const QString& base) {
    if (value.isString()) return value.toString().replace(kBase, base);
    if (!value.isObject()) return value;
    QJsonObject out = value.toObject();
    for (auto it = out.begin(); it != out.end(); ++it) *it = resolved(*it, base);
    return out;
}

// A Unix time as the records' date-time text (UTC).
QString dateTimeText(qint64 unix) {
    // For example, 86400 gives "1970-01-02 00:00:00", whatever the machine's own time zone.
    return QDateTime::fromSecsSinceEpoch(unix, QTimeZone::utc()).toString("yyyy-MM-dd HH:mm:ss");
}

// A road the rider may organise on, as "roads/available-for-events" lists it.
QJsonObject roadForEvent(const QJsonObject& road, bool orvane, const QJsonValue& createdAt) {
    // A road without a "flipped" text is sent as "0" and one without a numeric "shape" as 0. The
    // creation date is a separate argument because the two kinds of road store it in different
    // forms.
    return QJsonObject{
        {"id", road["id"]},
        {"label", road["label"]},
        {"name", road["name"]},
        {"flipped", road["flipped"].toString("0")},
        {"banner_url", road["banner_url"]},
        {"shape", road["shape"].toInt()},
        {"is_orvane_road", orvane ? 1 : 0},
        {"validated", 1},
        {"processed", 1},
        {"nodes_version", road["nodes_version"]},
        {"length", road["length"]},
        {"elevation", road["elevation"]},
        {"avg_slope", road["avg_slope"]},
        {"country", road["country"]},
        {"created_at", createdAt},
    };
}

constexpr qsizetype kMaxDescription = 500;

}  // namespace

// The route text has to stay the same as the one addOrvaneRoutes registers. Passing false removes
// the fault again.
void WebApi::failRoadsForEvents(bool fail) {
    if (fail)
        setFault("roads/available-for-events", Fault(Fault::Http500));
    else
        clearFault("roads/available-for-events");
}

void WebApi::failOrvaneRoads(bool fail) {
    if (fail)
        setFault("roads/orvane", Fault(Fault::Http500));
    else
        clearFault("roads/orvane");
}

// Owned roads come first, then the attached ones in the order they were attached. Deleted roads
// drop out of both parts, and the contains() check keeps a road from being listed twice when its
// owner attached it too: owning 7 with imports [9, 7] gives [7, 9], or just [7] once 9 is deleted.
QList<int> WebApi::orvaneLibraryOf(const QString& uuid) const {
    QList<int> ids;
    for (const auto& [id, road] : orvaneRoads_)
        if (!road.deleted && road.ownerUuid == uuid) ids.append(id);
    // value() yields an empty list for a rider who has attached nothing, and adds no entry to the
    // map.
    for (const int id : orvaneImports_.value(uuid)) {
        const auto it = orvaneRoads_.find(id);
        if (it != orvaneRoads_.end() && !it->second.deleted && !ids.contains(id)) ids.append(id);
    }
    return ids;
}

// Accounts are keyed by lower-case address, hence toLower(). An unknown address gives an empty
// list.
QList<int> WebApi::orvaneLibrary(const QString& email) const {
    const auto it = accounts_.constFind(email.toLower());
    return it == accounts_.cend() ? QList<int>() : orvaneLibraryOf(it->uuid);
}

// The id must exist, since at() throws otherwise, and a deleted road is still returned: callers
// check through orvaneRoad or orvaneLibraryOf first. The share code is left out because it has a
// route of its own. Texts still hold the placeholder, so a reply has to pass the result through
// resolved(). The country id is read from the country object, so an edit need only replace that
// object.
QJsonObject WebApi::orvaneRecord(int id) const {
    const OrvaneRoad& road = orvaneRoads_.at(id);
    const QJsonObject& r = road.record;
    return QJsonObject{
        {"user_uuid", road.ownerUuid},
        {"id", id},
        {"name", r["name"]},
        {"gen_scene", r["gen_scene"]},
        {"label", r["label"]},
        {"description", r["description"]},
        {"banner_url", r["banner_url"]},
        {"validated", 1},
        {"processed", 1},
        {"length", r["length"]},
        {"elevation", r["elevation"]},
        {"avg_slope", r["avg_slope"]},
        {"country_id", r["country"]["id"]},
        {"country", r["country"]},
        {"nodes_version", r["nodes_version"]},
        {"created_at", r["created_at"]},
    };
}

// The checked way in: an unknown or deleted id gives nullopt instead of a record. The attach route
// uses it just to learn whether a road is still there.
std::optional<QJsonObject> WebApi::orvaneRoad(int id) const {
    const auto it = orvaneRoads_.find(id);
    if (it == orvaneRoads_.end() || it->second.deleted) return std::nullopt;
    return orvaneRecord(id);
}

// Searches the standard roads, then the event roads of the fixture, then the Orvane roads, and the
// first match wins. An empty object means that no road has the name.
QJsonObject WebApi::eventRoad(const QString& name) const {
    for (const QJsonValue& value : roadsFixture_["roads"].toArray())
        if (value["name"].toString() == name) return value.toObject();
    for (const QJsonValue& value : orvaneFixture_["event_roads"].toArray())
        if (value["name"].toString() == name) return value.toObject();
    // A deleted Orvane road still carries the events organised on it.
    for (const auto& [id, road] : orvaneRoads_) {
        if (road.record["name"].toString() != name) continue;
        // Works on a copy, so that removing members here leaves the stored record whole; the
        // owner's other routes still need the code and the creation time.
        QJsonObject record = road.record;
        record.remove("owner");
        record.remove("code");
        record.remove("created_at");
        // Orvane records get a uuid built from the name, so it is the same at each call: "abc"
        // gives "rs-abc".
        record["uuid"] = QStringLiteral("rs-") + name;
        record["flipped"] = "0";
        return record;
    }
    return {};
}

// Lists the fixture's event roads first, the same for every rider, and then the rider's own
// library, where deleted roads no longer appear.
QJsonArray WebApi::roadsForEvents(const QString& uuid) const {
    QJsonArray list;
    for (const QJsonValue& value : orvaneFixture_["event_roads"].toArray()) {
        QJsonObject road = value.toObject();
        // An entry with only an id and a date names a road of roads.json.
        if (!road.contains("name")) {
            for (const QJsonValue& standard : roadsFixture_["roads"].toArray())
                if (standard["id"].toInt() == road["id"].toInt()) road = standard.toObject();
            // The standard record has just replaced the whole entry, so the date is taken again
            // from the fixture entry, which value still holds.
            road["created_at"] = value["created_at"];
        }
        road = resolved(road, baseUrl()).toObject();
        list.append(roadForEvent(road, false, road["created_at"]));
    }
    for (const int id : orvaneLibraryOf(uuid)) {
        const QJsonObject road = resolved(orvaneRoads_.at(id).record, baseUrl()).toObject();
        // An Orvane record keeps its creation time as Unix seconds, so it is turned into text
        // here; the event roads above pass theirs on as stored.
        list.append(roadForEvent(road, true, dateTimeText(road["created_at"].toInteger())));
    }
    return list;
}

// Both handlers capture the id and look the road up again at each request. The at() calls rely on
// roads being flagged as deleted and never erased from the map.
void WebApi::addOrvaneIdRoutes(int id) {
    // POST: the owner's edit; DELETE: the owner takes the road away from every library.
    addRoute(QStringLiteral("roads/orvane/%1").arg(id), [this, id](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        OrvaneRoad& road = orvaneRoads_.at(id);
        // Tested before ownership, so a deleted road answers 404 to everyone, its former owner
        // included.
        if (road.deleted) return failure(404, "Orvane road not found");
        if (road.ownerUuid != accounts_.value(email).uuid)
            return failure(403, "Only the owner can change this Orvane road.");
        if (request.kind == QLatin1String("DELETE")) {
            // The entry stays in the map with a flag: eventRoad must still find it by name, and
            // the routes of this id still call at().
            road.deleted = true;
            return success(QJsonObject{{"id", id}});
        }
        if (request.kind != QLatin1String("POST")) return failure(405, "Method not allowed");
        // Every field is checked before anything is stored, so a refused edit leaves the record
        // untouched and the reply names all wrong fields together.
        QJsonObject errors;
        const QString label = request.field("label").trimmed();
        if (label.isEmpty()) errors.insert("label", QJsonArray{"The label field is required."});
        const QString description = request.field("description");
        // Counts code points, not UTF-16 units: an emoji outside the basic plane counts as one
        // character here, while QString::size() would say two.
        if (description.toUcs4().size() > kMaxDescription)
            errors.insert("description",
                          QJsonArray{QStringLiteral("The description may not be greater than %1 "
                                                    "characters.")
                                         .arg(kMaxDescription)});
        // At most six digits, so the toInt() below cannot overflow; a sign, a letter or an empty
        // text does not match and leaves the country empty.
        static const QRegularExpression whole(QStringLiteral("^[0-9]{1,6}$"));
        const QString countryId = request.field("country_id");
        QJsonObject country;
        if (whole.match(countryId).hasMatch()) {
            for (const QJsonValue& c : countriesList())
                if (c["id"].toInt() == countryId.toInt()) country = c.toObject();
        }
        if (country.isEmpty())
            errors.insert("country", QJsonArray{"The selected country is invalid."});
        if (!errors.isEmpty()) return invalid(errors);
        // The label is stored trimmed, the description exactly as sent. The picture arrives as
        // "banner_link" but is kept as "banner_url", the name that orvaneRecord reads.
        road.record["label"] = label;
        road.record["banner_url"] = request.field("banner_link");
        road.record["description"] = description;
        road.record["country"] = country;
        return success(resolved(orvaneRecord(id), baseUrl()));
    });

    addRoute(QStringLiteral("road/orvane/code/%1").arg(id), [this, id](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        // Anyone with the road in their library may read its code, not just the owner. A deleted
        // road is in no library, so it ends here too.
        if (!orvaneLibraryOf(accounts_.value(email).uuid).contains(id))
            return failure(404, "Orvane road not found");
        return success(QJsonObject{{"code", orvaneRoads_.at(id).record["code"]}});
    });
}

// The demo account and the workouts fixture must be in place before this runs, because the owner
// table and the list of hidden uploads are built from them once.
void WebApi::addOrvaneRoutes() {
    orvaneFixture_ = Fixtures::json(QStringLiteral("orvane.json")).object();
    addAccount(
        kSecondEmail, kDemoPassword,
        QJsonObject{
            {"short_name", kSecondShortName},
            {"fname", "Pat"},
            {"lname", "Morel"},
            {"organizer", 0},
            {"country",
             QJsonObject{{"id", 160}, {"code1", "no"}, {"name", "Norway"}, {"hidden", 0}}},
            // A partner's banner on the home page and the page it opens.
            {"partner_urls", QJsonObject{{"mobile_home_banner",
                                          QStringLiteral("${base}") + Pictures::kPartnerBanner},
                                         {"mobile_home_link", kPartnerLink}}}});
    // The second account has uploaded no workouts: every upload of the fixture is gone for it.
    for (const QJsonValue& upload : workoutsFixture_["uploads"].toArray())
        deletedUploads_[QString::fromLatin1(kSecondEmail)].insert(upload["id"].toInt());

    // The fixture names owners by these two words, while roads are kept by account uuid. The
    // second account therefore has to be added before this lookup.
    const QHash<QString, QString> owners{
        {"demo", accounts_.value(QString::fromLatin1(kDemoEmail)).uuid},
        {"second", accounts_.value(QString::fromLatin1(kSecondEmail)).uuid}};
    for (const QJsonValue& value : orvaneFixture_["roads"].toArray()) {
        const int id = value["id"].toInt();
        orvaneRoads_[id] =
            OrvaneRoad{value.toObject(), owners.value(value["owner"].toString()), false};
        // Maps a share code to its road id. Deleting a road leaves its code here, so the attach
        // route checks the road itself as well.
        orvaneCodes_.insert(value["code"].toString(), id);
        addOrvaneIdRoutes(id);
    }

    addRoute("roads/available-for-events", [this](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        return success(roadsForEvents(accounts_.value(email).uuid));
    });

    addRoute("road/orvane-roads-scenes", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        return success(orvaneFixture_["scenes"]);
    });

    addRoute("user/static-data", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        return success(orvaneFixture_["static_data"]);
    });

    // Every road is processed here, so "processed=1" and no filter list the same.
    addRoute("roads/orvane", [this](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        QJsonArray list;
        for (const int id : orvaneLibraryOf(accounts_.value(email).uuid))
            list.append(resolved(orvaneRecord(id), baseUrl()));
        return success(list);
    });

    // The code travels twice, in the query and as the form field: both must say the same.
    addRoute("road/orvane/attach", [this](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        // Tested switch for a failing server: the reply is an HTML page with status 500 rather
        // than the usual JSON envelope. A valid session is still needed to reach it.
        if (orvaneAttachFails_) {
            Reply reply;
            reply.httpStatus = 500;
            reply.contentType = "text/html";
            reply.body = kAttachFailureBody;
            return reply;
        }
        if (request.kind != QLatin1String("POST")) return failure(405, "Method not allowed");
        const QString code = request.field("code");
        if (code.isEmpty()) return invalid({{"code", QJsonArray{"The code field is required."}}});
        if (request.queryItem("code") != code)
            return invalid(
                {{"code", QJsonArray{"The code in the address is not the posted one."}}});
        const auto it = orvaneCodes_.constFind(code);
        if (it == orvaneCodes_.cend() || !orvaneRoad(*it))
            return failure(404, "Orvane road not found");
        // Imports are kept by uuid, so they stay with the rider when the account's address
        // changes. The first attach creates the list.
        QList<int>& imports = orvaneImports_[accounts_.value(email).uuid];
        // Attaching the same road again succeeds and changes nothing.
        if (!imports.contains(*it)) imports.append(*it);
        return success(QJsonObject());
    });
}

}  // namespace nolvi::sim
