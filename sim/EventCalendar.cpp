/*
 * Builds a list of events around an anchor time, then answers lookups, sign-ups, cancellations and
 * result queries on it. The constructor appends the fixture's events, then generated ones that top
 * up the upcoming and finished quotas, then two evening races around a clock change. Whether an
 * event is upcoming, running or finished is not stored but worked out from the `now` each caller
 * passes. Cancelling only records the id, and the lookups go through events(), which leaves such
 * ids out.
 */
#include "sim/EventCalendar.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <algorithm>

namespace nolvi::sim {

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

const char* const kBotNames[] = {"Ana Sola",  "Ben Okafor",   "Chloe Martin", "Dario Russo",
                                 "Eva Lind",  "Farid Haddad", "Greta Vos",    "Hugo Lemaire",
                                 "Iris Kato", "Jon Berg",     "Kaia Moe",     "Luca Neri",
                                 "Mia Novak", "Nils Dahl",    "Olga Petrov",  "Pablo Ruiz"};

struct Country {
    int id;
    const char* code;
    const char* name;
};
// Countries of the world's list ("countries").
const Country kCountries[] = {{75, "fr", "France"},       {204, "ch", "Switzerland"},
                              {107, "it", "Italy"},       {82, "de", "Germany"},
                              {150, "nl", "Netherlands"}, {160, "no", "Norway"},
                              {203, "se", "Sweden"},      {195, "es", "Spain"}};

// The index wraps round the table, so any running number will do: 9 gives the second entry,
// Switzerland.
QJsonObject countryRecord(int index) {
    const Country& c = kCountries[index % std::size(kCountries)];
    return QJsonObject{{"id", c.id}, {"code1", c.code}, {"name", c.name}, {"hidden", 0}};
}

// Built purely from the event id and index, so a bot keeps its uuid, name and country across
// calls. Each event has a block of 1000 uuids (event 600, index 3: 6600003); an index of 1000 or
// more would run into the next event's block.
QJsonObject botUser(int eventId, int index) {
    return QJsonObject{
        {"uuid", QString::number(6000000 + eventId * 1000 + index)},
        {"short_name", QString::fromLatin1(kBotNames[(index + eventId) % std::size(kBotNames)])},
        {"country", countryRecord(index + eventId)},
    };
}

// The generated events: a kind, its label word, its code letter and the road it runs on.
struct Kind {
    const char* kind;
    const char* word;
    char letter;
};
// addGenerated walks this table in order and wraps, so repeated kinds set the mix: three races in
// every eight events.
const Kind kKinds[] = {{"race", "Race", 'R'},         {"group_ride", "Group Ride", 'G'},
                       {"race", "Crit", 'R'},         {"timetrial", "TT", 'T'},
                       {"group_ride", "Social", 'G'}, {"elimination", "Elimination", 'E'},
                       {"race", "Classic", 'R'},      {"challenge", "Challenge", 'C'}};
const char* const kPlaces[] = {"Dune", "Ridge", "Harbour", "Canal", "Mill", "Summit", "Valley"};
const char* const kLoops[] = {"harbour-loop", "dune-loop"};
const char* const kOpenRoads[] = {"col-du-vent", "ridge-road"};
const char* const kWorkouts[] = {"42", "31", "33"};
const char* const kBanners[] = {"img/banners/harbour-loop.png", "img/banners/col-du-vent.png",
                                "img/banners/events/harbour-crit.png",
                                "img/banners/events/wind-group.png"};

}  // namespace

bool EventCalendar::validCode(const QString& code) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{10}$"));
    return form.match(code).hasMatch();
}

EventCalendar::EventCalendar(const QJsonObject& fixture, qint64 anchor, const QByteArray& zone,
                             const QString& demoUuid, const QString& demoName)
    : demoUuid_(demoUuid) {
    for (const QJsonValue& value : fixture["events"].toArray()) {
        Event e;
        e.id = value["event_id"].toInt();
        e.code = value["code"].toString();
        e.label = value["label"].toString();
        e.road = value["road"].toString();
        e.kind = value["kind"].toString();
        // Offsets are relative to the anchor; a negative one puts the event in the past.
        e.startAt = anchor + value["start_offset"].toInteger();
        e.laps = value["laps"].toInt(1);
        e.banner = value["banner"].toString();
        e.workoutId = value["workout_id"].toString();
        e.confirmation = value["confirmation"].toString();
        e.doNotShare = value["do_not_share"].toInt(0);
        e.featured = value["featured"].toBool();
        e.bots = value["subscribers_count"].toInt();
        if (value["subscribed"].toBool()) e.riders << demoUuid;
        if (value["organizer"].toString() == QLatin1String("demo")) {
            e.organizerUuid = demoUuid;
            e.organizer = demoName;
        }
        // The fixture holds this count as text, hence the detour through a string; a missing one
        // counts as 0.
        e.users = value["users"].toString(QStringLiteral("0")).toInt();
        e.results = value["results"].toInt(-1);
        e.demoPlace = value["demo_place"].toInt(0);
        e.resultsType = value["results_type"].toInt(0);
        events_.append(e);
    }
    // Has to follow the fixture loop, whose events it counts, and precede the evening pair, which
    // must not use up the upcoming quota.
    addGenerated(anchor);

    // Without a clock change ahead the two races are simply left out.
    if (const auto pair = eveningPair(anchor, zone)) {
        const qint64 starts[] = {pair->first, pair->second};
        const char* const codes[] = {"CLOCKEVE01", "CLOCKDAY01"};
        const char* const labels[] = {"Clock Change Eve Race", "Clock Change Day Race"};
        for (int i = 0; i < 2; ++i) {
            Event e;
            e.id = 530 + i;
            e.code = QString::fromLatin1(codes[i]);
            e.label = QString::fromLatin1(labels[i]);
            e.road = QStringLiteral("harbour-loop");
            e.kind = QStringLiteral("race");
            e.startAt = starts[i];
            e.laps = 2;
            e.banner = QString::fromLatin1(kBanners[2]);
            e.bots = 4 + i;
            events_.append(e);
        }
    }
}

// Tops up the list to kUpcoming and kFinished events; a fixture that already meets a quota gets
// none added for it.
void EventCalendar::addGenerated(qint64 anchor) {
    int upcoming = 0, finished = 0;
    for (const Event& e : events_) {
        const qint64 offset = e.startAt - anchor;
        // An event still running at the anchor counts towards neither quota.
        if (offset > 0 && offset <= kUpcomingDays * kDay) ++upcoming;
        if (offset + kRunningSeconds <= 0) ++finished;
    }
    // Upcoming ones spread evenly from 6 h on, all inside the window; finished ones every 2.5
    // days from 3 days back.
    const int toCome = std::max(0, kUpcoming - upcoming);
    const int gone = std::max(0, kFinished - finished);
    // One index runs through both groups so the tables keep rotating, while n restarts at 0 for
    // the finished ones to number and space them.
    for (int i = 0; i < toCome + gone; ++i) {
        const bool past = i >= toCome;
        const int n = past ? i - toCome : i;
        const Kind& kind = kKinds[i % std::size(kKinds)];
        const bool groupRide = QLatin1String(kind.kind) == QLatin1String("group_ride");
        const bool open = groupRide || QLatin1String(kind.kind) == QLatin1String("challenge");
        Event e;
        // At most 60 upcoming ones take 600 to 659 and at most 25 finished ones 700 to 724, so the
        // ranges stay apart. Raising kUpcoming above 100 would make them overlap.
        e.id = (past ? 700 : 600) + n;
        // "EV", the kind's letter and seven padded digits give the 10 characters validCode asks
        // for: EVR0000600.
        e.code = QStringLiteral("EV%1%2")
                     .arg(QLatin1Char(kind.letter))
                     .arg(e.id, 7, 10, QLatin1Char('0'));
        e.label = QStringLiteral("%1 %2 %3")
                      .arg(QString::fromLatin1(kPlaces[i % std::size(kPlaces)]),
                           QString::fromLatin1(kind.word))
                      .arg(n + 1);
        e.road = QString::fromLatin1(open ? kOpenRoads[i % 2] : kLoops[i % 2]);
        e.kind = QString::fromLatin1(kind.kind);
        // With toCome at 60 the step is (2592000 - 43200) / 60 = 42480 s, so the last start is
        // 2527920 s after the anchor, inside the window. The division is reached only for i <
        // toCome, so toCome is never 0 there.
        e.startAt = past ? anchor - 3 * kDay - n * (5 * kDay / 2)
                         : anchor + 6 * kHour + n * ((kUpcomingDays * kDay - 12 * kHour) / toCome);
        // Open roads are ridden once; loops get 1 to 4 laps in turn.
        e.laps = open ? 1 : 1 + i % 4;
        e.banner = QString::fromLatin1(kBanners[i % std::size(kBanners)]);
        if (groupRide && i % 3 != 2) e.workoutId = QString::fromLatin1(kWorkouts[i % 3]);
        e.featured = !past && i % 12 == 5;
        // Spreads the counts over 2 to 61 without a random source, so each build gives the same
        // ones: i = 5 gives 2 + 185 % 60 = 7.
        e.bots = 2 + (i * 37) % 60;
        events_.append(e);
    }
}

// The pointers lead into events_, and add() may move its storage, so use them before the next add
// rather than keeping them.
QList<const EventCalendar::Event*> EventCalendar::events() const {
    QList<const Event*> list;
    for (const Event& e : events_)
        if (!cancelled_.contains(e.id)) list.append(&e);
    return list;
}

// Searching events() makes a cancelled event look unknown to everything that starts from an id,
// including subscribe and a second cancel.
const EventCalendar::Event* EventCalendar::byId(int id) const {
    for (const Event* e : events())
        if (e->id == id) return e;
    return nullptr;
}

const EventCalendar::Event* EventCalendar::byCode(const QString& code) const {
    for (const Event* e : events())
        if (e->code == code) return e;
    return nullptr;
}

// Gives the sign-up methods a writable record under byId's rules; the cast is allowed because
// events_ itself is not const here.
EventCalendar::Event* EventCalendar::find(int id) {
    return const_cast<Event*>(byId(id));
}

// The bounds are half-open: at startAt the event is already Running, and at startAt + 7200 it is
// Finished.
EventCalendar::State EventCalendar::state(const Event& event, qint64 now) const {
    if (now < event.startAt) return State::Upcoming;
    if (now < event.startAt + kRunningSeconds) return State::Running;
    return State::Finished;
}

EventCalendar::Outcome EventCalendar::subscribe(int id, const QString& uuid, qint64 now) {
    Event* e = find(id);
    if (!e) return Outcome::Unknown;
    if (state(*e, now) != State::Upcoming) return Outcome::Started;
    // Signing up twice keeps one entry, so subscriberCount stays right, and still reports Done.
    if (!e->riders.contains(uuid)) e->riders.append(uuid);
    return Outcome::Done;
}

EventCalendar::Outcome EventCalendar::unsubscribe(const QString& code, const QString& uuid,
                                                  qint64 now) {
    const Event* found = byCode(code);
    if (!found) return Outcome::Unknown;
    Event* e = find(found->id);
    if (state(*e, now) != State::Upcoming) return Outcome::Started;
    // Removing a rider who was not signed up changes nothing and is also Done.
    e->riders.removeAll(uuid);
    return Outcome::Done;
}

EventCalendar::Outcome EventCalendar::cancel(int id, const QString& uuid, qint64 now) {
    const Event* e = byId(id);
    if (!e) return Outcome::Unknown;
    // The empty check keeps the platform's own events from matching a caller whose uuid is empty.
    if (e->organizerUuid.isEmpty() || e->organizerUuid != uuid) return Outcome::NotOrganizer;
    if (state(*e, now) != State::Upcoming) return Outcome::Started;
    // The record stays in events_, so add() still sees its id and never hands it out again.
    cancelled_.append(id);
    return Outcome::Done;
}

QJsonArray EventCalendar::botSubscribers(const Event& event, int limit) const {
    QJsonArray list;
    for (int i = 0; i < event.bots && i < limit; ++i) list.append(botUser(event.id, i));
    return list;
}

QJsonArray EventCalendar::results(const Event& event, qint64 now, int limit,
                                  const QJsonObject& demoUser) const {
    QJsonArray list;
    if (state(event, now) != State::Finished) return list;
    // A stored 0 means no rows at all; only a negative count falls back to the sign-ups.
    const int rows = event.results >= 0 ? event.results : subscriberCount(event);
    for (int place = 1; place <= rows && place <= limit; ++place) {
        // Places start at 1, so a demoPlace of 0 matches no row.
        const QJsonObject user = place == event.demoPlace ? demoUser : botUser(event.id, place);
        // The place-based extra stays under 1000 ms, below the 9000 ms step, so times always rise
        // with place: 3600137 for the first, 3609274 for the second.
        list.append(QJsonObject{
            {"time", 3600000 + 9000 * (place - 1) + (place * 137) % 1000},
            {"avg_wpk", 4.6 - 0.01 * place},
            {"user", user},
        });
    }
    return list;
}

int EventCalendar::add(Event event) {
    int id = kFirstOrganizedId;
    // Looks at cancelled events too. With 724 as the highest id the new one is 725, and an empty
    // code becomes ORG0000725.
    for (const Event& e : events_) id = std::max(id, e.id + 1);
    event.id = id;
    // Ids are unique, so codes made from them are too (no fixture code starts with "ORG").
    if (event.code.isEmpty()) event.code = QStringLiteral("ORG%1").arg(id, 7, 10, QLatin1Char('0'));
    events_.append(event);
    return id;
}

QString EventCalendar::serverUuid(const Event& event, qint64 now) const {
    const State at = state(event, now);
    // A server can exist early only when serverAt is set; a finished event has none, whatever
    // serverAt says.
    const bool ready = at == State::Running ||
                       (at == State::Upcoming && event.serverAt > 0 && now >= event.serverAt);
    if (!ready) return {};
    return event.serverUuid.isEmpty() ? QStringLiteral("rs-event-%1").arg(event.id)
                                      : event.serverUuid;
}

QJsonObject EventCalendar::params(const Event& event) const {
    // Posted parameters replace the defaults as a whole; keys they lack are not filled in.
    if (!event.params.isEmpty()) return event.params;
    const bool tt = event.kind == QLatin1String("timetrial");
    const bool eli = event.kind == QLatin1String("elimination");
    return QJsonObject{{"laps", QString::number(event.laps)},
                       {"mass_start", tt ? "false" : "true"},
                       {"elimination_mode", eli ? "true" : "false"}};
}

std::optional<std::pair<qint64, qint64>> EventCalendar::eveningPair(qint64 after,
                                                                    const QByteArray& zone) {
    const QTimeZone tz(zone);
    // An unknown zone name gives an invalid QTimeZone and ends here, like a zone without clock
    // changes.
    if (!tz.isValid() || !tz.hasTransitions()) return std::nullopt;
    qint64 from = after;
    // The eve's race must still be ahead; otherwise the change after next.
    for (int tries = 0; tries < 3; ++tries) {
        const QTimeZone::OffsetData change =
            tz.nextTransition(QDateTime::fromSecsSinceEpoch(from, Qt::UTC));
        if (!change.atUtc.isValid()) return std::nullopt;
        // The date is taken in local time, as the change can fall on another date in UTC.
        const QDate day = change.atUtc.toTimeZone(tz).date();
        const QTime evening(kEveningHour, 0);
        // Steps by calendar day rather than 86400 s, so both races start at 18:00 local time. If
        // clocks go forward an hour that night, the starts are only 82800 s apart.
        const qint64 eve = QDateTime(day.addDays(-1), evening, tz).toSecsSinceEpoch();
        const qint64 onTheDay = QDateTime(day, evening, tz).toSecsSinceEpoch();
        if (eve > after) return std::pair{eve, onTheDay};
        // One second past this change, so the next search finds the following one. Needed when
        // `after` is already past the eve's 18:00.
        from = change.atUtc.toSecsSinceEpoch() + 1;
    }
    return std::nullopt;
}

}  // namespace nolvi::sim
