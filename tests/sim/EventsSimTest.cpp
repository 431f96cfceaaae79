// The races and group rides of the simulator over real HTTP: the calendar around a set clock,
// its lists, one event by code, detail and status, sign-ups, cancelling, the race parameters,
// deleting uploads and the test hooks.

#include "QtTestApp.h"

#include "sim/EventCalendar.h"
#include "sim/Simulator.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace nolvi::sim {
namespace {

using test::fetch;

// 2027-03-20 12:00 UTC: a week before Berlin's clocks go forward (2027-03-28 01:00 UTC).
constexpr qint64 kNow = 1805544000;
// A fixed 24 hours. Across a clock change a local day lasts 23 or 25 hours, so the time zone test
// compares dates and offsets instead of adding this.
constexpr qint64 kDay = 86400;

// A body that is not a JSON object gives an empty one. Reading fields from that yields 0, false or
// an empty string, so a bad reply shows up as a failed expectation and not as a crash.
QJsonObject parsed(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

// Keeps the order of the list, so comparing two results checks the order as well as the contents.
QStringList codesOf(const QJsonArray& events) {
    QStringList codes;
    for (const QJsonValue& e : events) codes << e["code"].toString();
    return codes;
}

class EventsSimTest : public ::testing::Test {
protected:
    // The clock is set before the calendar is reset, so the events are laid out around kNow and
    // the fixed offsets in the tests hold, such as event 503 starting 3600 seconds later. The
    // second account has to be added before it can log in.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        sim.web().setEventNow(kNow);
        sim.web().resetEventCalendar();
        demo = login(WebApi::kDemoEmail, WebApi::kDemoPassword, &demoUser);
        sim.web().addAccount("other@nolvi.test", "pw-other");
        other = login("other@nolvi.test", "pw-other", &otherUser);
    }

    // Each call opens a session and returns it as the two headers that the other requests send.
    // The user object goes to the caller through `user`, which must not be null. The values are
    // percent-encoded because an address or password may hold characters that a form treats as
    // separators.
    test::Headers login(const QString& email, const QString& password, QJsonObject* user) {
        const QByteArray form = "email=" + QUrl::toPercentEncoding(email) +
                                "&password=" + QUrl::toPercentEncoding(password);
        *user = parsed(fetch(sim.baseUrl() + "auth/login", &form).body)["data"].toObject();
        return {{"uuid", (*user)["uuid"].toString().toUtf8()},
                {"token", (*user)["token"].toString().toUtf8()}};
    }

    // The envelope of a request; a DELETE when `method` says so.
    QJsonObject api(const QString& path, const test::Headers& headers,
                    const QByteArray& method = "GET") {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(sim.baseUrl() + path)};
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        // Declared after the manager, so it is destroyed first. The manager is the reply's parent
        // and would otherwise delete it as well.
        std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method));
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); })) << path.toStdString();
        // The HTTP status is 200 even for a refused request. The outcome, such as 401 or 404, is
        // in the envelope's own "status" field, which data() and status() read.
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        return parsed(reply->readAll());
    }
    // For requests that must succeed. A null `headers` means the demo rider's session, not a
    // request without one. A failed check is recorded but does not stop the test, so the caller
    // goes on with whatever "data" held.
    QJsonValue data(const QString& path, const test::Headers* headers = nullptr) {
        const QJsonObject envelope = api(path, headers ? *headers : demo);
        EXPECT_EQ(envelope["status"].toInt(), 200) << path.toStdString();
        return envelope["data"];
    }
    // For requests whose refusal is the point. Passing {} as headers sends no session at all,
    // which is how the tests provoke a 401.
    int status(const QString& path, const test::Headers& headers,
               const QByteArray& method = "GET") {
        return api(path, headers, method)["status"].toInt();
    }
    QJsonObject all() { return data("roads/events/").toObject(); }
    // Returns an empty object when no event has the code. Tests use this both to check that an
    // event is absent and to read its fields as 0.
    QJsonObject byCode(const QJsonArray& list, const QString& code) {
        for (const QJsonValue& e : list)
            if (e["code"].toString() == code) return e.toObject();
        return {};
    }

    Simulator sim;
    // The session headers of the two riders. The demo rider already has sign-ups, an own event and
    // an upload limited by the calendar's fixed data, while the other rider starts without
    // sign-ups and shows what is kept per rider.
    test::Headers demo, other;
    QJsonObject demoUser, otherUser;
};

TEST_F(EventsSimTest, TheCalendarFillsTheNextThirtyDaysAndThePast) {
    const QJsonObject events = all();
    const QJsonArray upcoming = events["upcoming"].toArray();
    int ahead = 0, running = 0;
    // Gathered over the whole list and compared after the loop, so each kind must occur at least
    // once and no unexpected preset or type may occur at all.
    QSet<int> presets, types;
    bool challenge = false, workout = false, confirmation = false, laps = false;
    for (const QJsonValue& value : upcoming) {
        const QJsonObject e = value.toObject();
        const qint64 in = e["start_in"].toInteger();
        // The two fields must agree on the set clock: an event with start_in 3600 has start_at
        // kNow + 3600.
        EXPECT_EQ(e["start_at"].toInteger(), kNow + in);
        // Status 1 is a running event, whose start_in is zero or negative. Status 2, checked
        // further down, is a finished one.
        if (e["event_status"].toInt() == 1) {
            ++running;
            EXPECT_LE(in, 0);
        } else if (!e["code"].toString().startsWith("CLOCK")) {
            // Events with a CLOCK code are left out of this branch and of the count, because they
            // follow the zone's next clock change, which can be months away and so beyond the
            // thirty days.
            EXPECT_GT(in, 0);
            EXPECT_LE(in, 30 * kDay);
            ++ahead;
            // The uuid names the event's road server, and there is none before the start.
            EXPECT_TRUE(e["uuid"].toString().isEmpty());
        }
        presets << e["params_preset"].toInt();
        types << e["type"].toInt();
        challenge |= e["event_type"].toString() == "challenge";
        confirmation |= !e["confirmation"].toString().isEmpty();
        laps |= e["laps"].toInt() > 1;
        if (!e["workout_id"].toString().isEmpty()) {
            workout = true;
            // The event holds the workout id as a string and the workout itself holds it as a
            // number, hence the conversion. data() also fails the test if the workout does not
            // exist.
            EXPECT_EQ(data("workouts/" + e["workout_id"].toString())["id"].toInt(),
                      e["workout_id"].toString().toInt());
        }
    }
    EXPECT_EQ(ahead, EventCalendar::kUpcoming);
    EXPECT_EQ(running, 2);
    EXPECT_EQ(presets, (QSet<int>{0, 1, 2}));
    EXPECT_EQ(types, (QSet<int>{1, 3}));
    EXPECT_TRUE(challenge && workout && confirmation && laps);

    const QJsonArray completed = events["completed"].toArray();
    EXPECT_EQ(completed.size(), EventCalendar::kFinished);
    for (const QJsonValue& e : completed) {
        EXPECT_EQ(e["event_status"].toInt(), 2);
        // An event counts as finished only once kRunningSeconds have passed since its start, so
        // start_in is at or below the negative of that.
        EXPECT_LE(e["start_in"].toInteger(), -EventCalendar::kRunningSeconds);
    }
    EXPECT_FALSE(events["featured"].toArray().isEmpty());
    for (const QJsonValue& e : events["featured"].toArray()) EXPECT_NE(e["event_status"], 2);

    // Every code is 10 letters or digits and names one event; every road has its node file,
    // every event an organiser; generated events have their banner and bot sign-ups.
    QSet<QString> codes, fetched;
    // Both lists share one set of codes, so a code may not return in the completed list after
    // being used in the upcoming one.
    for (const QJsonArray& list : {upcoming, completed}) {
        for (const QJsonValue& e : list) {
            const QString code = e["code"].toString();
            SCOPED_TRACE(code.toStdString());
            EXPECT_TRUE(EventCalendar::validCode(code));
            EXPECT_FALSE(codes.contains(code));
            codes << code;
            EXPECT_FALSE(e["organizer"].toString().isEmpty());
            EXPECT_FALSE(e["label"].toString().isEmpty());
            // The written ones include a stalled banner and an empty race on purpose.
            const bool generated = code.startsWith("EV");
            if (generated) {
                EXPECT_GE(e["subscribers_count"].toInt(), 2);
            }
            for (const char* key : {"nodes_url", "banner_url"}) {
                const QString url = e[key].toString();
                if (!generated && QLatin1String(key) == QLatin1String("banner_url")) continue;
                // A URL that was already fetched is skipped, which keeps the number of requests
                // down when events share a file.
                if (fetched.contains(url)) continue;
                fetched << url;
                EXPECT_EQ(fetch(url).httpStatus, 200) << url.toStdString();
            }
        }
    }
    // Each entry breaks the rule in its own way: a hyphen, nine characters, eleven characters, a
    // space within the right length of ten, and nothing at all.
    for (const char* bad : {"HARBOUR-CRIT", "HARBOURCR", "HARBOURCRT1", "HARBOUR CR", ""})
        EXPECT_FALSE(EventCalendar::validCode(bad)) << bad;
}

TEST_F(EventsSimTest, TheRunningRaceAndGroupRideAreRoadServersUntilTheyFinish) {
    const QJsonArray started = data("roads/started").toArray();
    const QJsonArray upcoming = all()["upcoming"].toArray();
    // The type tells the two apart: 1 is a race and 3 a group ride.
    for (const auto& [code, type] : {std::pair{"HARBOURCRT", 1}, std::pair{"WINDGROUP1", 3}}) {
        SCOPED_TRACE(code);
        const QJsonObject listed = byCode(upcoming, code);
        const QJsonObject road = byCode(started, code);
        EXPECT_EQ(listed["type"].toInt(), type);
        // The server's uuid is derived from the event id, so event 503 runs on rs-event-503. The
        // event list and the status reply must name the same server.
        EXPECT_EQ(road["uuid"].toString(),
                  QStringLiteral("rs-event-%1").arg(road["event_id"].toInt()));
        EXPECT_EQ(road["uuid"], listed["uuid"]);
        EXPECT_EQ(road["tcpPort"].toString(), QString::number(sim.roadWsPort()));
        const QJsonObject state =
            data(QStringLiteral("race/%1/status").arg(road["event_id"].toInt())).toObject();
        EXPECT_EQ(state["server_uuid"], road["uuid"]);
        EXPECT_LE(state["start_in"].toInt(), 0);
        // Its riders are on the road server.
        EXPECT_EQ(data("user/active-core?server_uuid=" + road["uuid"].toString())["list"]
                      .toArray()
                      .size(),
                  road["users"].toString().toInt());
    }

    // Two hours on, both are finished and Sunrise Sprint runs in their place.
    sim.web().setEventNow(kNow + 7000);
    const QJsonArray later = data("roads/started").toArray();
    EXPECT_TRUE(byCode(later, "HARBOURCRT").isEmpty());
    EXPECT_TRUE(byCode(later, "WINDGROUP1").isEmpty());
    EXPECT_EQ(byCode(later, "SUNRISESPR")["uuid"].toString(), "rs-event-503");
    EXPECT_EQ(byCode(all()["completed"].toArray(), "HARBOURCRT")["event_status"].toInt(), 2);
    EXPECT_EQ(data("race/503/status")["server_uuid"].toString(), "rs-event-503");
}

TEST_F(EventsSimTest, TwoEveningRacesStraddleTheNextClockChangeOfTheZone) {
    // Fetches the list anew on each call, so it follows the zone and clock set just before. If the
    // pair is missing, both values are 0.
    const auto starts = [&] {
        const QJsonArray upcoming = all()["upcoming"].toArray();
        return std::pair{byCode(upcoming, "CLOCKEVE01")["start_at"].toInteger(),
                         byCode(upcoming, "CLOCKDAY01")["start_at"].toInteger()};
    };
    // The gaps show the clock change. Berlin's starts are 82800 seconds apart, 23 hours, because
    // an hour is skipped. New York's are 90000 seconds apart, 25 hours, because an hour is
    // repeated.
    const struct {
        const char* zone;
        qint64 eve, day;  // UTC
    } cases[] = {
        // Berlin goes forward on 2027-03-28: 18:00 CET, then 18:00 CEST.
        {"Europe/Berlin", 1806166800, 1806249600},
        // New York went forward on 03-14, so its next change is going back on 11-07.
        {"America/New_York", 1825538400, 1825628400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        sim.web().setEventTimeZone(c.zone);
        const auto [eve, day] = starts();
        EXPECT_EQ(eve, c.eve);
        EXPECT_EQ(day, c.day);
        const QTimeZone zone(c.zone);
        for (const qint64 start : {eve, day}) {
            const QDateTime local = QDateTime::fromSecsSinceEpoch(start, zone);
            EXPECT_EQ(local.time().hour(), 18);
            EXPECT_EQ(local.time().minute(), 0);
        }
        EXPECT_NE(QDateTime::fromSecsSinceEpoch(eve, zone).offsetFromUtc(),
                  QDateTime::fromSecsSinceEpoch(day, zone).offsetFromUtc());
        // daysTo counts calendar dates and not spans of 24 hours, so the result is 1 for the
        // 23-hour gap as well.
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(eve, zone).daysTo(
                      QDateTime::fromSecsSinceEpoch(day, zone)),
                  1);
    }
    // Past the Berlin eve's start the pair moves to the change after.
    sim.web().setEventTimeZone("Europe/Berlin");
    // The clock stands exactly on the start of the eve race, which already counts as past.
    // Berlin's next change is at the end of October, about 217 days later, so the bound of 150
    // days rules out the March pair.
    sim.web().setEventNow(1806166800);
    sim.web().resetEventCalendar();
    EXPECT_GT(starts().first, 1806166800 + 150 * kDay);
    // A zone without clock changes has no pair.
    sim.web().setEventTimeZone("UTC");
    EXPECT_EQ(starts(), (std::pair<qint64, qint64>{0, 0}));
    EXPECT_EQ(status("roads/event/CLOCKEVE01", demo), 404);
}

TEST_F(EventsSimTest, PagedListsApplyEverySearchKey) {
    QStringList whole;
    // Four pages of 20 cover at most 80 events. If the upcoming list grows beyond that, the bound
    // must grow too, or the comparison with the full list fails.
    for (int offset = 0; offset < 80; offset += 20)
        whole << codesOf(
            data(QStringLiteral("roads/events-upcoming?limit=20&offset=%1").arg(offset)).toArray());
    EXPECT_EQ(whole, codesOf(all()["upcoming"].toArray()));
    EXPECT_EQ(codesOf(data("roads/events-upcoming?limit=20&offset=40").toArray()),
              whole.mid(40, 20));

    // Type alone does not separate the kinds. Race, time trial and elimination share type 1 and
    // differ in the preset; group ride and challenge share type 3 and differ in event_type.
    const struct {
        const char* type;
        int kind, preset;
        bool challenge;
    } kinds[] = {{"race", 1, 0, false},
                 {"timetrial", 1, 1, false},
                 {"elimination", 1, 2, false},
                 {"group_ride", 3, 0, false},
                 {"challenge", 3, 0, true}};
    int total = 0;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.type);
        const QJsonArray list =
            data(QStringLiteral("roads/events-upcoming?limit=100&type=%1").arg(k.type)).toArray();
        EXPECT_FALSE(list.isEmpty());
        total += list.size();
        for (const QJsonValue& e : list) {
            EXPECT_EQ(e["type"].toInt(), k.kind);
            EXPECT_EQ(e["params_preset"].toInt(), k.preset);
            EXPECT_EQ(e["event_type"].toString() == "challenge", k.challenge);
        }
    }
    // The filters exclude one another, so a sum equal to the whole list means that each upcoming
    // event is found under exactly one of them.
    EXPECT_EQ(total, whole.size());

    for (const char* order : {"start_at", "length", "elevation", "subscribers_count", "name"}) {
        for (const char* direction : {"asc", "desc"}) {
            SCOPED_TRACE(std::string(order) + " " + direction);
            const QJsonArray list =
                data(QStringLiteral("roads/events-completed?limit=100&subscribers=20&order=%1"
                                    "&direction=%2")
                         .arg(order, direction))
                    .toArray();
            // Stops the test here, because the loop below would pass without checking anything on
            // a list of one or none.
            ASSERT_GT(list.size(), 3);
            // Ordering by "name" sorts on the field called "label"; the other orders are named
            // after the field they sort on.
            const QString key = QString(order) == "name" ? "label" : order;
            for (int i = 1; i < list.size(); ++i) {
                EXPECT_GE(list[i]["subscribers_count"].toInt(), 20);
                const QJsonValue a = list[i - 1][key], b = list[i][key];
                // A three-way comparison: text without regard to case, numbers by value. Equal
                // neighbours give 0, which is accepted in both directions.
                const int cmp = a.isString()
                                    ? a.toString().compare(b.toString(), Qt::CaseInsensitive)
                                    : (a.toDouble() < b.toDouble()   ? -1
                                       : a.toDouble() > b.toDouble() ? 1
                                                                     : 0);
                EXPECT_TRUE(QString(direction) == "asc" ? cmp <= 0 : cmp >= 0)
                    << a.toVariant().toString().toStdString() << " / "
                    << b.toVariant().toString().toStdString();
            }
        }
    }
    // The search text is lower case and the labels have "Crit", so the filter must match part of a
    // label and ignore case.
    const QJsonArray named = data("roads/events-upcoming?limit=100&name=crit").toArray();
    EXPECT_GT(named.size(), 2);
    for (const QJsonValue& e : named)
        EXPECT_TRUE(e["label"].toString().contains("Crit")) << e["label"].toString().toStdString();
}

TEST_F(EventsSimTest, AnEventByCodeItsDetailAndItsStatus) {
    const QJsonObject listed = byCode(all()["upcoming"].toArray(), "SUNRISESPR");
    EXPECT_EQ(data("roads/event/SUNRISESPR").toObject(), listed);
    // NOSUCHCODE has a valid form but names no event. The lower-case code shows that case matters,
    // and the hyphenated one is not a valid code.
    for (const char* unknown : {"roads/event/NOSUCHCODE", "roads/event/sunrisespr",
                                "roads/event/SUNRISE-SPRINT", "race/999", "race/999/status"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(status(unknown, demo), 404);
    }
    EXPECT_EQ(status("roads/event/SUNRISESPR", {}), 401);
    EXPECT_EQ(status("race/503/status", {}), 401);

    // Bots signed up first, then the demo rider; the limit cuts the list.
    const QJsonObject detail = data("race/503?results_limit=200&subscribers_limit=200").toObject();
    const QJsonArray subscribers = detail["subscribers"].toArray();
    // The limit of 200 is above the number of sign-ups, so the detail must list exactly as many
    // riders as the event list counts.
    ASSERT_EQ(subscribers.size(), listed["subscribers_count"].toInt());
    EXPECT_EQ(subscribers.last()["uuid"], demoUser["uuid"]);
    EXPECT_EQ(subscribers.last()["short_name"].toString(), WebApi::kDemoShortName);
    for (const QJsonValue& s : subscribers) {
        EXPECT_FALSE(s["uuid"].toString().isEmpty());
        EXPECT_FALSE(s["short_name"].toString().isEmpty());
        EXPECT_EQ(s["country"]["code1"].toString().size(), 2);
    }
    EXPECT_EQ(data("race/503?results_limit=1&subscribers_limit=5")["subscribers"].toArray().size(),
              5);
    EXPECT_TRUE(detail["results"].toArray().isEmpty());
    // The values are strings, even for numbers and flags. Comparing whole objects also catches a
    // parameter that should not be there.
    EXPECT_EQ(detail["params"].toObject(),
              (QJsonObject{{"laps", "2"}, {"mass_start", "true"}, {"elimination_mode", "false"}}));
    EXPECT_EQ(data("race/506")["params"]["mass_start"].toString(), "false");
    EXPECT_EQ(data("race/507")["params"]["elimination_mode"].toString(), "true");
    // A limit must be a positive number; zero or text is refused with 400 and not replaced by a
    // default.
    EXPECT_EQ(status("race/503?results_limit=0", demo), 400);
    EXPECT_EQ(status("race/503?subscribers_limit=x", demo), 400);

    // 200 riders finished Winter Challenge, the demo rider 150th; the limit cuts them.
    const QJsonArray results = data("race/523?results_limit=200")["results"].toArray();
    ASSERT_EQ(results.size(), 200);
    // Index 149 is the 150th place. The check on index 148 makes sure the demo rider does not also
    // fill the place before.
    EXPECT_EQ(results[149]["user"]["uuid"], demoUser["uuid"]);
    EXPECT_EQ(results[149]["user"]["short_name"].toString(), WebApi::kDemoShortName);
    EXPECT_NE(results[148]["user"]["uuid"], demoUser["uuid"]);
    // Strictly rising times: the results are sorted and no two riders tie.
    for (int i = 1; i < results.size(); ++i)
        EXPECT_GT(results[i]["time"].toInt(), results[i - 1]["time"].toInt());
    EXPECT_EQ(data("race/523?results_limit=10")["results"].toArray().size(), 10);
    EXPECT_EQ(data("race/523")["results_type"].toInt(), 0);
    EXPECT_EQ(data("race/524")["results_type"].toInt(), 1);
    EXPECT_FALSE(data("race/524")["results"].toArray().isEmpty());

    // The status is the caller's: signed up or not, no server before the start.
    const QJsonObject mine = data("race/503/status").toObject();
    EXPECT_EQ(mine, (QJsonObject{{"server_uuid", ""},
                                 {"start_in", 3600},
                                 {"start_at", kNow + 3600},
                                 {"laps", 2},
                                 {"signed_up", true},
                                 {"private_flag", 0}}));
    EXPECT_FALSE(data("race/503/status", &other)["signed_up"].toBool());
}

TEST_F(EventsSimTest, SignUpsAreKeptPerRiderAndRefusedOnceStarted) {
    EXPECT_EQ(status("race/504/subscribe", {}), 401);
    const QJsonObject joined = data("race/504/subscribe", &other).toObject();
    EXPECT_TRUE(joined["signed_up"].toBool());
    EXPECT_EQ(joined["start_in"].toInt(), 7200);
    // A new session of the same rider sees it; the list counts it; the demo rider is unchanged.
    QJsonObject again;
    // A second login gives a separate session for the same rider, so the sign-up must be stored
    // with the rider and not with the session that made it.
    const test::Headers second = login("other@nolvi.test", "pw-other", &again);
    EXPECT_TRUE(data("race/504/status", &second)["signed_up"].toBool());
    EXPECT_EQ(codesOf(data("roads/events-subscribed?limit=20", &second).toArray()),
              QStringList{"WINDSOCIAL"});
    // The count goes from 49 to 50 with this sign-up, stays at 50 when it is repeated, and returns
    // to 49 after leaving.
    EXPECT_EQ(byCode(all()["upcoming"].toArray(), "WINDSOCIAL")["subscribers_count"].toInt(), 50);
    EXPECT_EQ(data("race/504")["subscribers"].toArray().last()["uuid"], otherUser["uuid"]);
    // Twice is once.
    data("race/504/subscribe", &other);
    EXPECT_EQ(byCode(all()["upcoming"].toArray(), "WINDSOCIAL")["subscribers_count"].toInt(), 50);

    // Leaving names the code; the id and the code do not stand for each other.
    EXPECT_EQ(status("race/WINDSOCIAL/subscribe", other), 404);
    EXPECT_EQ(status("race/504/unsubscribe", other), 404);
    EXPECT_FALSE(data("race/WINDSOCIAL/unsubscribe", &other)["signed_up"].toBool());
    EXPECT_FALSE(data("race/504/status", &second)["signed_up"].toBool());
    EXPECT_TRUE(data("race/504/status")["signed_up"].toBool());
    EXPECT_EQ(byCode(all()["upcoming"].toArray(), "WINDSOCIAL")["subscribers_count"].toInt(), 49);

    // Once the group ride has started neither goes through.
    sim.web().setEventNow(kNow + 7200);
    const QJsonObject late = api("race/504/subscribe", other);
    EXPECT_EQ(late["status"].toInt(), 400);
    EXPECT_EQ(late["message"].toString(), "The event has already started.");
    EXPECT_EQ(status("race/WINDSOCIAL/unsubscribe", demo), 400);
    // A refusal changes nothing: the demo rider stays signed up and the other rider stays out.
    EXPECT_TRUE(data("race/504/status")["signed_up"].toBool());
    EXPECT_FALSE(data("race/504/status", &other)["signed_up"].toBool());
}

TEST_F(EventsSimTest, OnlyTheOrganiserCancelsAndTheEventIsGoneEverywhere) {
    EXPECT_EQ(demoUser["organizer"].toInt(), 1);
    EXPECT_EQ(demoUser["min_subscribers"].toInt(), WebApi::kDemoMinSubscribers);
    const QJsonObject own = byCode(all()["upcoming"].toArray(), "DEMORACE01");
    EXPECT_EQ(own["organizer_uuid"], demoUser["uuid"]);
    EXPECT_EQ(own["organizer"].toString(), WebApi::kDemoShortName);
    EXPECT_EQ(own["subscribers_count"].toInt(), 1);
    EXPECT_EQ(data("race/514")["subscribers"].toArray().size(), 1);
    const int id = own["event_id"].toInt();
    const QString path = QStringLiteral("race/%1").arg(id);

    // No session gives 401, and a rider who is not the organiser gets 403. Neither attempt may
    // remove the event, which the check after them confirms.
    EXPECT_EQ(status(path, {}, "DELETE"), 401);
    EXPECT_EQ(status(path, other, "DELETE"), 403);
    EXPECT_EQ(status("race/503", demo, "DELETE"), 403);  // the platform's own event
    EXPECT_FALSE(byCode(all()["upcoming"].toArray(), "DEMORACE01").isEmpty());

    EXPECT_EQ(status(path, demo, "DELETE"), 200);
    const QJsonObject events = all();
    for (const char* list : {"featured", "upcoming", "completed", "subscribed"})
        EXPECT_FALSE(codesOf(events[list].toArray()).contains("DEMORACE01")) << list;
    for (const char* list : {"upcoming", "subscribed", "completed"})
        EXPECT_FALSE(codesOf(data(QStringLiteral("roads/events-%1?limit=100").arg(list)).toArray())
                         .contains("DEMORACE01"))
            << list;
    for (const QString& gone :
         {path, path + "/status", path + "/subscribe", QStringLiteral("roads/event/DEMORACE01")})
        EXPECT_EQ(status(gone, demo), 404) << gone.toStdString();
    // Cancelling twice is not a success the second time, because the event can no longer be found.
    EXPECT_EQ(status(path, demo, "DELETE"), 404);

    // A new calendar brings it back; once it has started it cannot be cancelled.
    sim.web().resetEventCalendar();
    sim.web().setEventNow(kNow + 3 * kDay);
    EXPECT_EQ(status(path, demo, "DELETE"), 400);
}

TEST_F(EventsSimTest, TheRaceParameterCatalogue) {
    EXPECT_EQ(status("race/params", {}), 401);
    EXPECT_EQ(demoUser["race_params_access_level"].toInt(), WebApi::kDemoRaceParamsLevel);
    const QJsonObject catalogue = data("race/params").toObject();
    const QJsonArray parameters = catalogue["parameters"].toArray();
    // The position matters: presets and dependencies refer to parameters by id, and id 0 stands
    // for "laps".
    EXPECT_EQ(parameters[0]["name"].toString(), "laps");
    QSet<int> types;
    QSet<QString> conds;
    bool seconds = false, choice = false, choiceToggle = false;
    int visible = 0;
    for (const QJsonValue& p : parameters) {
        types << p["type"].toInt();
        const bool choices = p["choice"].isArray();
        choice |= choices && p["type"].toInt() == 0;
        choiceToggle |= choices && p["type"].toInt() == 3;
        seconds |= p["type"].toInt() == 4 && p["limits"].toArray() == QJsonArray{"5", "60"};
        // A parameter is visible when its scope does not exceed the rider's access level. The demo
        // level must show more than half of them but not all, so both cases occur.
        if (p["scope"].toInt() <= WebApi::kDemoRaceParamsLevel) ++visible;
        for (const QJsonValue& d : p["depends"].toArray()) {
            conds << d["cond"].toString();
            // An id must lie within the list of parameters, otherwise the dependency would point
            // at nothing.
            EXPECT_LT(d["id"].toInt(), parameters.size());
        }
        // Defaults are strings whatever the parameter's type.
        EXPECT_TRUE(p["dflt"].isString());
    }
    EXPECT_EQ(types, (QSet<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(conds, (QSet<QString>{"=", "!=", "~", "<", ">"}));
    EXPECT_TRUE(seconds && choice && choiceToggle);
    EXPECT_GT(visible, parameters.size() / 2);
    EXPECT_LT(visible, parameters.size());
    EXPECT_EQ(catalogue["types"].toArray().size(), 6);
    EXPECT_FALSE(catalogue["scopes"].toArray().isEmpty());

    const QJsonArray presets = catalogue["presets"].toArray();
    QStringList names;
    bool needsLoop = false, locked = false;
    for (const QJsonValue& preset : presets) {
        names << preset["name"].toString();
        // For a preset without "parameters" this is an empty array, so the loop is skipped. The
        // check on the first preset then makes sure the key is truly absent there and not merely
        // empty.
        for (const QJsonValue& entry : preset["parameters"].toArray()) {
            needsLoop |= entry["id"].toInt() == 0;
            locked |= entry["locked"].toBool();
            EXPECT_LT(entry["id"].toInt(), parameters.size());
        }
    }
    EXPECT_EQ(names, (QStringList{"none", "time_trial", "elimination"}));
    EXPECT_FALSE(presets[0].toObject().contains("parameters"));
    EXPECT_TRUE(needsLoop && locked);
}

TEST_F(EventsSimTest, OwnUploadsCanBeDeletedAndTheLibraryCannot) {
    // Returns the ids of a rider's uploads; as in data(), null means the demo rider.
    const auto uploads = [&](const test::Headers* who) {
        QList<int> ids;
        for (const QJsonValue& w : data("workouts/library", who)["uploads"].toArray())
            ids << w["id"].toInt();
        return ids;
    };
    // The braces matter: QList<int>{36} holds the single id 36, while parentheses would make a
    // list of 36 zeros.
    ASSERT_EQ(uploads(nullptr), QList<int>{36});
    EXPECT_EQ(status("workouts/36", {}, "DELETE"), 401);
    EXPECT_EQ(status("workouts/31", demo, "DELETE"), 403);
    EXPECT_EQ(status("workouts/37", demo, "DELETE"), 403);  // a planned one
    EXPECT_EQ(status("workouts/36", demo, "DELETE"), 200);
    EXPECT_TRUE(uploads(nullptr).isEmpty());
    EXPECT_EQ(status("workouts/36", demo), 404);
    EXPECT_EQ(status("workouts/36", demo, "DELETE"), 404);
    // Both riders have an upload with id 36. Deleting it for one must leave the other's in place,
    // and the library and the calendar as well.
    EXPECT_EQ(uploads(&other), QList<int>{36});
    EXPECT_EQ(data("workouts/31")["id"].toInt(), 31);
    EXPECT_EQ(data("workouts/calendar")["calendar"].toArray().size(), 2);
}

TEST_F(EventsSimTest, HooksAnswerLateNeverFailOrRefuse) {
    sim.setFault("race/503/status", Fault(Fault::Late, 400));
    const test::HttpResult late = fetch(sim.baseUrl() + "race/503/status", nullptr, demo);
    EXPECT_TRUE(late.finished);
    // The delay is 400 ms, and the check allows 20 ms less for timer inaccuracy.
    EXPECT_GE(late.elapsedMs, 380);
    EXPECT_EQ(parsed(late.body).value("data")["signed_up"].toBool(), true);
    sim.setFault("roads/event/SUNRISESPR", Fault(Fault::Never));
    // The request is given 500 ms and must still be open then. The faults are cleared afterwards
    // so that they do not affect the checks that follow.
    EXPECT_FALSE(fetch(sim.baseUrl() + "roads/event/SUNRISESPR", nullptr, demo, 500).finished);
    sim.clearFaults();

    // The 503 is the event id of Sunrise Sprint, not an HTTP code; the failing answer has status
    // 500. Without an id the call applies to all events, so event 504 fails only after the second
    // call.
    sim.web().failRaceStatus(true, 503);
    EXPECT_EQ(status("race/503/status", demo), 500);
    EXPECT_EQ(status("race/504/status", demo), 200);
    sim.web().failRaceStatus(true);
    EXPECT_EQ(status("race/504/status", demo), 500);
    sim.web().failRaceStatus(false);
    // The failure was switched on once for event 503 and once for all events, and it is switched
    // off in both forms before the status is expected to work.
    sim.web().failRaceStatus(false, 503);
    EXPECT_EQ(status("race/503/status", demo), 200);

    sim.web().refuseSignUps(true, "Full.");
    const QJsonObject refused = api("race/505/subscribe", other);
    EXPECT_EQ(refused["status"].toInt(), 400);
    EXPECT_EQ(refused["message"].toString(), "Full.");
    // The refused attempt must not leave a sign-up behind, and the same request goes through once
    // the hook is off.
    EXPECT_FALSE(data("race/505/status", &other)["signed_up"].toBool());
    sim.web().refuseSignUps(false);
    EXPECT_TRUE(data("race/505/subscribe", &other)["signed_up"].toBool());

    sim.web().setEventPagesRoadServersOnly(true);
    const QJsonObject events = all();
    for (const QJsonArray& list : {events["upcoming"].toArray(), events["completed"].toArray(),
                                   data("roads/events-upcoming?limit=20").toArray(),
                                   data("roads/events-completed?limit=20").toArray()}) {
        ASSERT_FALSE(list.isEmpty());
        // With the hook on, the event pages list entries of type 0, which is neither a race (1)
        // nor a group ride (3). The lists must not be empty, or this loop would prove nothing.
        for (const QJsonValue& road : list) EXPECT_EQ(road["type"].toInt(), 0);
    }
    sim.web().setEventPagesRoadServersOnly(false);
    // With the hook off the events are back, and a running race comes first in the upcoming list.
    EXPECT_EQ(all()["upcoming"][0]["code"].toString(), "HARBOURCRT");
}

}  // namespace
}  // namespace nolvi::sim
