#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace nolvi::sim {

// The races and group rides of the simulator's world, laid out around one moment (the anchor):
// the hand-written events of events.json at their offsets, generated ones filling the next 30
// days and the past, and a pair of evening races on either side of the next clock change of a
// time zone. Start times are absolute once built, so moving the clock on starts and finishes
// events. Sign-ups, cancellations and results are kept here; the web API renders the records.
class EventCalendar {
public:
    enum class State { Upcoming, Running, Finished };

    struct Event {
        int id = 0;
        QString code;  // 10 letters or digits
        QString label;
        QString road;  // a road name of roads.json
        // "race", "group_ride", "timetrial", "elimination" or "challenge"
        QString kind;
        qint64 startAt = 0;  // Unix seconds
        int laps = 1;
        QString banner;  // a picture path under the base URL
        QString workoutId;
        QString confirmation;
        int doNotShare = 0;
        bool featured = false;
        int bots = 0;           // bot riders signed up before anybody else
        QStringList riders;     // uuids of accounts signed up, in sign-up order
        QString organizerUuid;  // empty: the platform's own event
        QString organizer = QStringLiteral("Nolvi Events");
        int users = 0;        // riders on the road server while it runs
        int results = -1;     // finished: result rows (-1: one per sign-up)
        int demoPlace = 0;    // finished: the demo rider's place from 1 (0: not in the results)
        int resultsType = 0;  // 1: no time column
        // Organised through the web API ("race" form).
        bool isPrivate = false;  // left out of the public lists; found by its code
        QString description;
        QJsonObject params;  // the race parameters as posted; empty: by kind
        QString genScene;
        QJsonObject organizerCountry;  // empty: the road's country
        // A road server ready before the start (a quick ride): its uuid from `serverAt` on;
        // 0: the server exists only while the event runs.
        qint64 serverAt = 0;
        QString serverUuid;  // empty: "rs-event-ID"
        bool quickRide = false;
    };

    enum class Outcome { Done, Unknown, Started, NotOrganizer };

    static constexpr int kUpcoming = 60;  // starting within kUpcomingDays, the pair aside
    static constexpr int kUpcomingDays = 30;
    static constexpr int kFinished = 25;
    static constexpr qint64 kRunningSeconds = 7200;
    static constexpr int kEveningHour = 18;

    // `fixture` is events.json; `demoUuid` the demo rider, who is signed up where the fixture
    // says and organises the events marked "organizer": "demo". An unknown zone is UTC, which
    // has no clock change and so no evening pair.
    EventCalendar(const QJsonObject& fixture, qint64 anchor, const QByteArray& zone,
                  const QString& demoUuid, const QString& demoName);

    // Every event not cancelled, in calendar order (hand-written first, then generated).
    QList<const Event*> events() const;
    const Event* byId(int id) const;
    const Event* byCode(const QString& code) const;
    State state(const Event& event, qint64 now) const;
    bool signedUp(const Event& event, const QString& uuid) const {
        return event.riders.contains(uuid);
    }
    int subscriberCount(const Event& event) const {
        return event.bots + static_cast<int>(event.riders.size());
    }

    Outcome subscribe(int id, const QString& uuid, qint64 now);
    Outcome unsubscribe(const QString& code, const QString& uuid, qint64 now);
    // Only the organiser, and only before the start.
    Outcome cancel(int id, const QString& uuid, qint64 now);

    // The bots signed up, as subscriber records; the accounts come after them.
    QJsonArray botSubscribers(const Event& event, int limit) const;
    // The result rows of a finished event (none otherwise); the demo rider's row names
    // `demoUuid` with `demoUser` as its user record.
    QJsonArray results(const Event& event, qint64 now, int limit,
                       const QJsonObject& demoUser) const;
    // The race parameters by name, as texts.
    QJsonObject params(const Event& event) const;

    // The two evening races' start times, before and after the next clock change after
    // `after` in `zone`; none for a zone without one.
    static std::optional<std::pair<qint64, qint64>> eveningPair(qint64 after,
                                                                const QByteArray& zone);
    static bool validCode(const QString& code);

    // Adds an organised event: a new id (from kFirstOrganizedId up, above every id so far) and,
    // when `event.code` is empty, a new code. The new id.
    static constexpr int kFirstOrganizedId = 600;
    int add(Event event);
    // The uuid of the event's road server at `now`; empty while it has none.
    QString serverUuid(const Event& event, qint64 now) const;

    QString demoUuid() const { return demoUuid_; }

private:
    Event* find(int id);
    void addGenerated(qint64 anchor);

    QList<Event> events_;
    QList<int> cancelled_;
    QString demoUuid_;
};

}  // namespace nolvi::sim
