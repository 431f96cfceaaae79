// The races and group rides: their lists, one event by code, its detail and status, sign-ups,
// cancelling one's own event and the race-parameter catalogue.

#include "sim/EventCalendar.h"
#include "sim/Fixtures.h"
#include "sim/WebApi.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace nolvi::sim {

namespace {

// Answers the event requests by asking an EventCalendar about the state of each event at the
// current time and turning the result into road records. addEventRoutes has to run first: it loads
// the fixtures, prepares the demo account and builds the calendar, on which the other methods
// rely. eventRecord makes each record from the road's own and adds a "kind" member, which the
// filters use and stripped removes before sending. Handlers keep an event's id or code instead of
// a pointer, because resetEventCalendar replaces the calendar and its events.
const QStringList kOrders{"start_at", "length", "elevation", "subscribers_count", "name"};
const QStringList kDirections{"asc", "desc"};
// Compared with the "kind" member of a record, not with its numeric type.
const QStringList kTypes{"race", "group_ride", "elimination", "timetrial", "challenge"};

// Gives the text both as message and as error value, for failures that belong to no single query
// item.
WebApi::Reply failure(int status, const QString& text) {
    return WebApi::envelope(status, text, QJsonValue(), text);
}

// The catalogue routes have their own copy of this helper and of intItem in an unnamed namespace,
// so a change here does not reach them.
WebApi::Reply invalid(const QString& key, const QString& text) {
    return WebApi::envelope(400, "The given data was invalid.", QJsonValue(),
                            QJsonObject{{key, QJsonArray{text}}});
}

// A decimal query value: `fallback` when absent or empty, nullopt when not a whole number in
// [low, high].
std::optional<int> intItem(const WebApi::Request& request, const QString& key, int fallback,
                           int low, int high) {
    const QString text = request.queryItem(key);
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

// Works on copies, so the caller's records keep their kind. For one record, callers wrap it in an
// array and take element 0.
QJsonArray stripped(const QJsonArray& list) {
    QJsonArray out;
    for (const QJsonValue& value : list) {
        QJsonObject record = value.toObject();
        record.remove("kind");
        out.append(record);
    }
    return out;
}

}  // namespace

// A set eventNow_ stands in for the system clock and does not advance by itself, which keeps event
// states fixed during a test.
qint64 WebApi::eventNow() const {
    return eventNow_.value_or(QDateTime::currentSecsSinceEpoch());
}

// Accounts are keyed by lower-case email. A missing account gives a default one, and so its
// default uuid, without being created.
QString WebApi::demoUuid() const {
    return accounts_.value(QString::fromLatin1(kDemoEmail).toLower()).uuid;
}

// The zone is handed over when the calendar is constructed, so a new zone takes effect only
// through a rebuild.
void WebApi::setEventTimeZone(const QByteArray& zone) {
    eventZone_ = zone;
    resetEventCalendar();
}

// The new calendar starts from the fixture, the current time and the demo rider, so changes made
// in the old one are not carried over. Pointers obtained from the old calendar dangle after this.
// The routes are added last, as they are made from the new events.
void WebApi::resetEventCalendar() {
    calendar_ = std::make_unique<EventCalendar>(eventsFixture_, eventNow(), eventZone_, demoUuid(),
                                                QString::fromLatin1(kDemoShortName));
    addEventIdRoutes();
}

// Event id 0 stands for all events, as raceStatus checks it too. Clearing a single id does not
// lift a failure set for 0.
void WebApi::failRaceStatus(bool fail, int eventId) {
    if (fail)
        raceStatusFailures_.insert(eventId);
    else
        raceStatusFailures_.remove(eventId);
}

// An empty message still refuses, since the handler tests whether the optional holds a value and
// not what the text is.
void WebApi::refuseSignUps(bool refuse, const QString& message) {
    signUpRefusal_ = refuse ? std::optional<QString>(message) : std::nullopt;
}

// The id must exist in the calendar, because the lookup is dereferenced unchecked. The caller
// passes the time, so all records of one list are judged at the same instant.
QJsonObject WebApi::eventRecord(const EventCalendar& calendar, int id, qint64 now) const {
    const EventCalendar::Event& event = *calendar.byId(id);
    const QJsonObject road = eventRoad(event.road);
    const EventCalendar::State state = calendar.state(event, now);
    const bool running = state == EventCalendar::State::Running;
    const QString kind = event.kind;

    // Starts from the full road record; the assignments below then replace what the event decides
    // and leave the rest, such as name and length, to the road.
    QJsonObject record = roadServer(road);
    // The road server exists only while the event runs (a quick ride's a little before).
    const QString server = eventServer(event, now);
    record["uuid"] = server;
    // Without a server the address and ports go back to the template's empty values, so the client
    // gets nothing to connect to.
    if (server.isEmpty()) {
        record["ip"] = "";
        record["tcpPort"] = "0";
        record["udpPort"] = "0";
    }
    record["label"] = event.label;
    record["event_road_label"] = road["label"];
    record["users"] = QString::number(running ? event.users : 0);
    // Both values are above 0, which makes nodesUrl treat the record as a race and keeps events
    // apart from free rides of type 0.
    record["type"] =
        (kind == QLatin1String("group_ride") || kind == QLatin1String("challenge")) ? 3 : 1;
    record["event_type"] = kind == QLatin1String("challenge") ? "challenge" : "";
    record["params_preset"] = kind == QLatin1String("timetrial")     ? 1
                              : kind == QLatin1String("elimination") ? 2
                                                                     : 0;
    record["code"] = event.code;
    record["event_id"] = event.id;
    // 0 before the start, 1 while running and 2 once finished.
    record["event_status"] = state == EventCalendar::State::Finished ? 2 : running ? 1 : 0;
    record["start_at"] = event.startAt;
    // Turns negative after the start: a start at 1000 seen at 1060 gives -60.
    record["start_in"] = event.startAt - now;
    record["laps"] = event.laps;
    // An organiser's own banner may live elsewhere.
    record["banner_url"] =
        event.banner.contains(QLatin1String("://")) ? event.banner : baseUrl() + event.banner;
    record["event_url"] = baseUrl() + QStringLiteral("event?code=") + event.code;
    record["workout_id"] = event.workoutId;
    record["confirmation"] = event.confirmation;
    record["do_not_share"] = event.doNotShare;
    record["organizer"] = event.organizer;
    // An event without an organizer uuid is sent with "1", and below, a missing organizer country
    // is taken from the road.
    record["organizer_uuid"] = event.organizerUuid.isEmpty() ? "1" : event.organizerUuid;
    record["organizer_country"] =
        event.organizerCountry.isEmpty() ? road["country"] : QJsonValue(event.organizerCountry);
    record["simple_description"] =
        event.description.isEmpty()
            ? QStringLiteral("%1 on %2.").arg(event.label, road["label"].toString())
            : event.description;
    // Written only when the event names a scene, so that otherwise the road's own value survives.
    if (!event.genScene.isEmpty()) record["gen_scene"] = event.genScene;
    record["subscribers_count"] = calendar.subscriberCount(event);
    // roadServer already made a link, but from the road's own type. The type has changed since, so
    // a free-ride road would still point to "ride" nodes without this second call.
    record["nodes_url"] = nodesUrl(record);
    record["kind"] = kind;  // for the filters; dropped before sending
    return record;
}

// An empty result means that there is no server. Withholding the servers of quick rides also drops
// those rides from runningEvents.
QString WebApi::eventServer(const EventCalendar::Event& event, qint64 now) const {
    if (event.quickRide && quickRideServersWithheld_) return {};
    return calendar_->serverUuid(event, now);
}

// An event must be in the Running state and have a server to appear. As startedRoads includes this
// list, roadOfServer can find an event by its server uuid while it runs.
QJsonArray WebApi::runningEvents() const {
    QJsonArray list;
    const qint64 now = eventNow();
    for (const EventCalendar::Event* event : calendar_->events())
        if (calendar_->state(*event, now) == EventCalendar::State::Running &&
            !eventServer(*event, now).isEmpty())
            list.append(stripped(QJsonArray{eventRecord(*calendar_, event->id, now)})[0]);
    return list;
}

// The type is read after roadServer has applied the template, so a road that names no type counts
// as 0 and is listed.
QJsonArray WebApi::freeRideRoads() const {
    QJsonArray list;
    for (const QJsonValue& road : roadsFixture_["roads"].toArray()) {
        const QJsonObject record = roadServer(road.toObject());
        if (record["type"].toInt() == 0) list.append(record);
    }
    return list;
}

// Returns records that still carry their kind, for the paged lists to filter on; callers strip
// them. With roadServersOnly_ set, each list holds the free rides instead. An unknown list name
// selects no event.
QJsonArray WebApi::eventList(const QString& which, const QString& uuid) const {
    if (roadServersOnly_) return freeRideRoads();
    const qint64 now = eventNow();
    QList<QJsonObject> records;
    for (const EventCalendar::Event* event : calendar_->events()) {
        const bool finished = calendar_->state(*event, now) == EventCalendar::State::Finished;
        // The organizer counts as taking part even without a sign-up, so their own event shows
        // under "subscribed".
        const bool mine = calendar_->signedUp(*event, uuid) || event->organizerUuid == uuid;
        // A private event is found by its code; only its riders see it in their lists.
        const bool shown = !event->isPrivate || mine;
        // Upcoming and featured leave out private events even for their riders, who find them
        // under "subscribed" and, once finished, under "completed".
        bool take = false;
        if (which == QLatin1String("completed"))
            take = finished && shown;
        else if (which == QLatin1String("upcoming"))
            take = !finished && !event->isPrivate;
        else if (which == QLatin1String("featured"))
            take = !finished && event->featured && !event->isPrivate;
        else if (which == QLatin1String("subscribed"))
            take = !finished && mine;
        if (take) records.append(eventRecord(*calendar_, event->id, now));
    }
    const bool newestFirst = which == QLatin1String("completed");
    // Completed events run from newest to oldest, the others from earliest to latest. The stable
    // sort keeps events with the same start in calendar order.
    std::stable_sort(records.begin(), records.end(),
                     [&](const QJsonObject& a, const QJsonObject& b) {
                         const auto ta = a["start_at"].toInteger(), tb = b["start_at"].toInteger();
                         return newestFirst ? ta > tb : ta < tb;
                     });
    QJsonArray list;
    for (const QJsonObject& record : records) list.append(record);
    return list;
}

// For an unknown uuid the record holds just the uuid: the other two values are undefined, and
// QJsonObject does not store undefined members.
QJsonObject WebApi::subscriberRecord(const QString& uuid) const {
    const QJsonObject user = userByUuid(uuid).value_or(QJsonObject{{"uuid", uuid}});
    return QJsonObject{
        {"uuid", uuid}, {"short_name", user["short_name"]}, {"country", user["country"]}};
}

// The id must exist, as the lookup is not checked here; the callers have ruled out an unknown one.
// The uuid affects only signed_up.
QJsonObject WebApi::raceStatusData(int id, const QString& uuid) const {
    const EventCalendar::Event& event = *calendar_->byId(id);
    const qint64 now = eventNow();
    return QJsonObject{
        {"server_uuid", eventServer(event, now)},
        {"start_in", event.startAt - now},
        {"start_at", event.startAt},
        {"laps", event.laps},
        {"signed_up", calendar_->signedUp(event, uuid)},
        {"private_flag", event.isPrivate ? 1 : 0},
    };
}

// Serves reading and cancelling on the same path. The event is looked up before the method is
// examined, so an unknown id gives 404 for both.
WebApi::Reply WebApi::raceDetail(const Request& request, int id) {
    QString email;
    if (auto refused = requireSession(request, &email)) return *refused;
    const QString uuid = accounts_.value(email).uuid;
    const EventCalendar::Event* event = calendar_->byId(id);
    if (!event) return failure(404, "Event not found");
    const qint64 now = eventNow();
    if (request.kind == QLatin1String("DELETE")) {
        // Each case returns, so the event pointer fetched above is not used again after the
        // calendar has changed.
        switch (calendar_->cancel(id, uuid, now)) {
            case EventCalendar::Outcome::NotOrganizer:
                return failure(403, "Only the organizer can cancel this event.");
            case EventCalendar::Outcome::Started:
                return failure(400, "The event has already started.");
            default:
                return success(QJsonObject{{"id", id}});
        }
    }
    const auto results = intItem(request, "results_limit", 200, 1, 1000);
    const auto subscribers = intItem(request, "subscribers_limit", 200, 1, 1000);
    if (!results) return invalid("results_limit", "The results limit is invalid.");
    if (!subscribers) return invalid("subscribers_limit", "The subscribers limit is invalid.");
    // The calendar's own subscribers come first and the event's riders fill what is left: with a
    // limit of 5 and 3 of the former, two riders are added and the rest are left out.
    QJsonArray signedUp = calendar_->botSubscribers(*event, *subscribers);
    for (const QString& rider : event->riders)
        if (signedUp.size() < *subscribers) signedUp.append(subscriberRecord(rider));
    return success(QJsonObject{
        {"subscribers", signedUp},
        {"results", calendar_->results(*event, now, *results, subscriberRecord(demoUuid()))},
        {"results_type", event->resultsType},
        {"params", calendar_->params(*event)},
    });
}

WebApi::Reply WebApi::raceStatus(const Request& request, int id) const {
    QString email;
    if (auto refused = requireSession(request, &email)) return *refused;
    // Has to come before raceStatusData, which dereferences the lookup. It also means that the
    // failure hook does not hide an unknown event.
    if (!calendar_->byId(id)) return failure(404, "Event not found");
    if (raceStatusFailures_.contains(0) || raceStatusFailures_.contains(id))
        return failure(500, "Race status unavailable");
    return success(raceStatusData(id, accounts_.value(email).uuid));
}

void WebApi::addEventIdRoutes() {
    for (const EventCalendar::Event* event : calendar_->events()) addEventIdRoutes(*event);
}

// Copies the id and code out of the event, because the handlers may run after the calendar that
// owns it has been replaced.
void WebApi::addEventIdRoutes(const EventCalendar::Event& event) {
    const int id = event.id;
    const QString code = event.code;
    addRoute(QStringLiteral("race/%1").arg(id),
             [this, id](const Request& request) { return raceDetail(request, id); });
    addRoute(QStringLiteral("race/%1/status").arg(id),
             [this, id](const Request& request) { return raceStatus(request, id); });
    addRoute(QStringLiteral("roads/event/%1").arg(code), [this, code](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        // Looked up anew on each request, so an event that has left the calendar gives 404
        // although its route remains. Private events are not filtered here, since knowing the code
        // is what opens them.
        const EventCalendar::Event* found = calendar_->byCode(code);
        if (!found) return failure(404, "Event not found");
        return success(stripped(QJsonArray{eventRecord(*calendar_, found->id, eventNow())})[0]);
    });
    // Signing up names the event by its id, leaving by its code.
    addRoute(QStringLiteral("race/%1/subscribe").arg(id), [this, id](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        // Tested before the calendar is touched, so a refused sign-up changes nothing.
        if (signUpRefusal_) return failure(400, *signUpRefusal_);
        const QString uuid = accounts_.value(email).uuid;
        switch (calendar_->subscribe(id, uuid, eventNow())) {
            case EventCalendar::Outcome::Unknown:
                return failure(404, "Event not found");
            case EventCalendar::Outcome::Started:
                return failure(400, "The event has already started.");
            default:
                // Built after the change, so signed_up shows the rider's new state.
                return success(raceStatusData(id, uuid));
        }
    });
    addRoute(QStringLiteral("race/%1/unsubscribe").arg(code), [this, code](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        const QString uuid = accounts_.value(email).uuid;
        switch (calendar_->unsubscribe(code, uuid, eventNow())) {
            case EventCalendar::Outcome::Unknown:
                return failure(404, "Event not found");
            case EventCalendar::Outcome::Started:
                return failure(400, "The event has already started.");
            default:
                // The code is known to exist at this point, as the unknown case has returned; the
                // status itself is built from the event's id.
                return success(raceStatusData(calendar_->byCode(code)->id, uuid));
        }
    });
}

// The order counts: the fixture and the demo account have to be in place before
// resetEventCalendar, which passes both the events and the demo uuid to the calendar.
void WebApi::addEventRoutes() {
    eventsFixture_ = Fixtures::json(QStringLiteral("events.json")).object();
    raceParamsFixture_ = Fixtures::json(QStringLiteral("race_params.json")).object();
    // The index operator creates the account if it is missing. The reference is used at once,
    // before anything else can insert into the map.
    Account& demo = accounts_[QString::fromLatin1(kDemoEmail).toLower()];
    demo.fields.insert("organizer", 1);
    demo.fields.insert("min_subscribers", kDemoMinSubscribers);
    demo.fields.insert("race_params_access_level", kDemoRaceParamsLevel);
    resetEventCalendar();

    // Sends all four lists in one answer, without filters or paging. The same handler is
    // registered with and without the trailing slash.
    const auto allEvents = [this](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        const QString uuid = accounts_.value(email).uuid;
        return success(QJsonObject{
            {"featured", stripped(eventList("featured", uuid))},
            {"upcoming", stripped(eventList("upcoming", uuid))},
            {"completed", stripped(eventList("completed", uuid))},
            {"subscribed", stripped(eventList("subscribed", uuid))},
            {"section", 0},
            {"direction", 0},
        });
    };
    addRoute("roads/events/", allEvents);
    addRoute("roads/events", allEvents);

    // The paged lists with the search form's filters and order.
    for (const char* which : {"upcoming", "subscribed", "completed"}) {
        // The handler captures a pointer to a string literal, which remains valid after the loop
        // has ended.
        addRoute(QStringLiteral("roads/events-%1").arg(which), [this,
                                                                which](const Request& request) {
            QString email;
            if (auto refused = requireSession(request, &email)) return *refused;
            const auto limit = intItem(request, "limit", 20, 1, 100);
            const auto offset = intItem(request, "offset", 0, 0, 1000000);
            const auto subscribers = intItem(request, "subscribers", 0, 0, 1000000);
            if (!limit) return invalid("limit", "The limit must be between 1 and 100.");
            if (!offset) return invalid("offset", "The offset must be a whole number.");
            if (!subscribers) return invalid("subscribers", "The subscribers must be a number.");
            const QString order = request.queryItem("order");
            const QString direction = request.queryItem("direction");
            const QString type = request.queryItem("type");
            const QString name = request.queryItem("name");
            // Empty order, direction and type are accepted and mean no choice; other values must
            // match the lists exactly, including case.
            if (!order.isEmpty() && !kOrders.contains(order))
                return invalid("order", "The selected order is invalid.");
            if (!direction.isEmpty() && !kDirections.contains(direction))
                return invalid("direction", "The selected direction is invalid.");
            if (!type.isEmpty() && !kTypes.contains(type))
                return invalid("type", "The selected type is invalid.");

            QList<QJsonObject> events;
            for (const QJsonValue& value :
                 eventList(QString::fromLatin1(which), accounts_.value(email).uuid)) {
                const QJsonObject event = value.toObject();
                // A name filter matches part of the event's label, whatever the case; the record's
                // own "name" belongs to the road.
                if (!name.isEmpty() &&
                    !event["label"].toString().contains(name, Qt::CaseInsensitive))
                    continue;
                // This is a minimum, and the default of 0 lets events without subscribers through.
                if (event["subscribers_count"].toInt() < *subscribers) continue;
                // Uses kind because the numeric type cannot tell a group ride from a challenge
                // (both 3), or a race from a time trial (both 1).
                if (!type.isEmpty() && event["kind"].toString() != type) continue;
                events.append(event);
            }
            if (!order.isEmpty()) {
                const bool descending = direction == QLatin1String("desc");
                const QString key =
                    order == QLatin1String("name") ? QStringLiteral("label") : order;
                // Descending order swaps the two operands instead of reversing the result, so
                // events with equal keys keep the order eventList gave them.
                std::stable_sort(
                    events.begin(), events.end(), [&](const QJsonObject& a, const QJsonObject& b) {
                        const QJsonValue va = descending ? b[key] : a[key];
                        const QJsonValue vb = descending ? a[key] : b[key];
                        // The value's type picks the comparison: labels compare as text without
                        // regard to case, the other keys as numbers.
                        return va.isString()
                                   ? va.toString().compare(vb.toString(), Qt::CaseInsensitive) < 0
                                   : va.toDouble() < vb.toDouble();
                    });
            } else if (direction == QLatin1String("desc")) {
                // Without an order item, the direction acts on the order that came from eventList
                // and simply turns it round.
                std::reverse(events.begin(), events.end());
            }
            QJsonArray page;
            // Paging follows filtering and sorting, so offsets count matching events. Offset 40
            // with limit 20 takes indexes 40 to 59; an offset past the end gives an empty page.
            for (qsizetype i = *offset; i < events.size() && i < *offset + *limit; ++i)
                page.append(events[i]);
            // The kind can go only now, after the type filter has used it.
            return success(stripped(page));
        });
    }

    addRoute("race/params", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        return success(raceParamsFixture_);
    });
}

}  // namespace nolvi::sim
