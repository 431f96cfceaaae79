// POST "race": an organiser's new race or group ride on a road the rider may use. Every field is
// checked as the platform does and all refusals come back at once, per field; a kept event joins
// the calendar with its creator signed up, and a quick ride gets its road's server seconds later.

#include "sim/EventCalendar.h"
#include "sim/WebApi.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <optional>

namespace nolvi::sim {

namespace {

// Turns an organiser's form into a calendar event. Small parsers give an empty or invalid result
// for bad text, and organizeEvent gathers a message per field from them before it answers. Only
// when no message was gathered are the parsed values read and the event built, added to the
// calendar and given its own routes. The limits here are inclusive and also appear in the
// messages, so both change together.
constexpr qsizetype kMaxName = 64;
constexpr int kMaxLaps = 50;
constexpr int kMaxBots = 100;
constexpr int kMinPower = 70;
constexpr int kMaxPower = 999;
constexpr int kMinZone = -12;
constexpr int kMaxZone = 14;

// A whole number in [low, high] written as plain decimal text (a sign, no blanks).
std::optional<int> wholeIn(const QString& text, int low, int high) {
    // Six digits at most keep the value well inside an int, so toInt cannot overflow. "007" reads
    // as 7, while "+5" and "1.0" are refused.
    static const QRegularExpression form(QStringLiteral("^-?[0-9]{1,6}$"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    const int value = text.toInt();
    if (value < low || value > high) return std::nullopt;
    return value;
}

// "yyyy-MM-dd HH:mm:ss" read as a wall-clock time; invalid when it is not exactly that.
QDateTime wallClock(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    if (!form.match(text).hasMatch()) return {};
    // The pattern checks only the shape; this step refuses dates that do not exist, such as
    // "2024-02-30 10:00:00".
    const QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid()) return {};
    // The same date and time are set in UTC so the count of seconds carries no local offset. The
    // caller takes off the sender's own offset.
    return QDateTime(at.date(), at.time(), QTimeZone::utc());
}

// The race parameters: a JSON object whose members are all texts.
std::optional<QJsonObject> paramsObject(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Empty text does not parse and is refused, while "{}" passes as an object without members.
    // {"a":"3"} passes and {"a":3} does not.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject params = document.object();
    for (auto it = params.begin(); it != params.end(); ++it)
        if (!it->isString()) return std::nullopt;
    return params;
}

// Cuts a leading placeholder, so "${base}/x.jpg" becomes "/x.jpg"; other addresses stay as they
// are.
QString bannerPath(const QString& url) {
    static const QString base = QStringLiteral("${base}");
    return url.startsWith(base) ? url.mid(base.size()) : url;
}

}  // namespace

// Session, method and organiser rights each end the request with a single refusal. Field checks
// come after them and are collected, so one answer can name several fields.
WebApi::Reply WebApi::organizeEvent(const Request& request) {
    QString email;
    if (auto refused = requireSession(request, &email)) return *refused;
    if (request.kind != QLatin1String("POST"))
        return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");
    const QJsonObject user = userObject(email, QString());
    if (user["organizer"].toInt() != 1) {
        return envelope(403, "Only organizers can create events.", QJsonValue(),
                        "Only organizers can create events.");
    }
    // A positive count refuses that many requests and then runs out; a negative one is not counted
    // down and goes on refusing. organizeErrors_ must hold a value whenever the count is not 0.
    if (organizeErrorTimes_ != 0) {
        if (organizeErrorTimes_ > 0) --organizeErrorTimes_;
        return envelope(400, "The given data was invalid.", QJsonValue(), *organizeErrors_);
    }

    QJsonObject errors;
    const auto refuse = [&](const char* key, const QString& text) {
        // toArray() gives a copy, so the longer list has to be written back. A field can thus
        // carry several messages.
        QJsonArray list = errors[QLatin1String(key)].toArray();
        list.append(text);
        errors[QLatin1String(key)] = list;
    };

    const QString uuid = accounts_.value(email).uuid;
    QJsonObject road;
    const auto roadId = wholeIn(request.field("road_id"), 1, 999999);
    // Only roads offered to this rider are searched, so an existing road they may not use is
    // refused like an unknown one.
    for (const QJsonValue& value : roadsForEvents(uuid))
        if (roadId && value["id"].toInt() == *roadId) road = value.toObject();
    if (road.isEmpty()) refuse("road_id", "The selected road is invalid.");

    const QString name = request.field("name");
    if (name.trimmed().isEmpty())
        refuse("name", "The name field is required.");
    else if (name.toUcs4().size() > kMaxName)
        refuse("name",
               QStringLiteral("The name may not be greater than %1 characters.").arg(kMaxName));

    const auto laps = wholeIn(request.field("laps"), 1, kMaxLaps);
    if (!laps) refuse("laps", QStringLiteral("The laps must be between 1 and %1.").arg(kMaxLaps));
    const auto bots = wholeIn(request.field("bots_num"), 0, kMaxBots);
    if (!bots)
        refuse("bots_num", QStringLiteral("The bots num must be between 0 and %1.").arg(kMaxBots));
    const QString powerRange =
        QStringLiteral("must be between %1 and %2.").arg(kMinPower).arg(kMaxPower);
    const auto minPower = wholeIn(request.field("bots_min_pwr"), kMinPower, kMaxPower);
    const auto maxPower = wholeIn(request.field("bots_max_pwr"), kMinPower, kMaxPower);
    if (!minPower) refuse("bots_min_pwr", "The bots min pwr " + powerRange);
    if (!maxPower) refuse("bots_max_pwr", "The bots max pwr " + powerRange);
    // Compared only when both are in range. 300 and 200 put a message on each field, as either
    // could be the one to change.
    if (minPower && maxPower && *minPower > *maxPower) {
        refuse("bots_min_pwr", "The bots min pwr may not be greater than the bots max pwr.");
        refuse("bots_max_pwr", "The bots max pwr may not be less than the bots min pwr.");
    }

    // The start is a wall-clock time at a whole-hour offset from UTC.
    const QDateTime wall = wallClock(request.field("start_at"));
    const auto zone = wholeIn(request.field("timezone"), kMinZone, kMaxZone);
    if (!wall.isValid()) refuse("start_at", "The start at does not match the format Y-m-d H:i:s.");
    if (!zone)
        refuse(
            "timezone",
            QStringLiteral("The timezone must be between %1 and %2.").arg(kMinZone).arg(kMaxZone));
    // Local time minus the offset gives UTC: 18:00 in zone 2 is 16:00. The 0 is a filler for bad
    // input, and the next check skips it so that no second message appears.
    const qint64 startAt = wall.isValid() && zone ? wall.toSecsSinceEpoch() - *zone * 3600 : 0;
    if (wall.isValid() && zone && startAt <= eventNow())
        refuse("start_at", "The start at must be a date after now.");

    const QString type = request.field("type");
    if (type != QLatin1String("0") && type != QLatin1String("1"))
        refuse("type", "The selected type is invalid.");

    std::optional<QJsonObject> params = QJsonObject();
    // A field left out means no parameters, but one sent empty is refused.
    if (request.hasField("params")) params = paramsObject(request.field("params"));
    if (!params) refuse("params", "The params must be a JSON object of texts.");

    const int presets = static_cast<int>(raceParamsFixture_["presets"].toArray().size());
    // Presets are numbered from 0, so the last is presets - 1. Leaving the field out means preset
    // 0.
    const auto preset = request.hasField("params_preset")
                            ? wholeIn(request.field("params_preset"), 0, presets - 1)
                            : std::optional<int>(0);
    if (!preset) refuse("params_preset", "The selected params preset is invalid.");

    const QString workoutId = request.field("workout_id");
    if (!workoutId.isEmpty()) {
        const auto id = wholeIn(workoutId, 1, 999999);
        if (!id || !workout(*id)) refuse("workout_id", "The selected workout is invalid.");
    }

    // Past this point laps, bots, preset and params are known to hold values, so the dereferences
    // below depend on every check staying above it.
    if (!errors.isEmpty())
        return envelope(400, "The given data was invalid.", QJsonValue(), errors);

    EventCalendar::Event event;
    event.label = name;
    event.road = road["name"].toString();
    const bool groupRide = type == QLatin1String("1");
    // The group ride type wins over the preset: type "1" with preset 1 is still a group ride.
    event.kind = groupRide      ? QStringLiteral("group_ride")
                 : *preset == 1 ? QStringLiteral("timetrial")
                 : *preset == 2 ? QStringLiteral("elimination")
                                : QStringLiteral("race");
    event.startAt = startAt;
    event.laps = *laps;
    event.banner = bannerPath(eventRoad(event.road)["banner_url"].toString());
    event.workoutId = workoutId;
    event.bots = *bots;
    event.riders << uuid;
    event.organizerUuid = uuid;
    event.organizer = user["short_name"].toString();
    event.organizerCountry = user["country"].toObject();
    event.isPrivate = request.field("private") == QLatin1String("1");
    event.description = request.field("description");
    event.params = *params;
    event.genScene = request.field("gen_scene");
    // A quick ride: a private group ride that its road's server takes up at once.
    event.quickRide = groupRide && event.isPrivate && name.endsWith(QLatin1String(" Quick Ride"));
    if (event.quickRide) {
        // The server's time runs from now, not from startAt. Its uuid comes from the road's name,
        // so quick rides on one road share it.
        event.serverAt = eventNow() + kQuickRideServerSeconds;
        event.serverUuid = QStringLiteral("rs-") + event.road;
    }
    const int id = calendar_->add(event);
    // The event is read back by id because the code in the answer comes from the calendar's entry.
    // Its routes are added before the reply, so the client can use the id at once.
    const EventCalendar::Event& kept = *calendar_->byId(id);
    addEventIdRoutes(kept);
    return success(QJsonObject{{"id", id}, {"code", kept.code}});
}

void WebApi::addOrganizeRoutes() {
    // The route is matched without regard to the method, so organizeEvent itself turns away
    // anything but POST.
    addRoute("race", [this](const Request& request) { return organizeEvent(request); });
}

}  // namespace nolvi::sim
