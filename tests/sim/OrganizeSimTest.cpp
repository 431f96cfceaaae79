// POST "race" over real HTTP: the refusals per field, a kept event in every list at the start the
// form meant, private events, a group ride on an Orvane road, the quick ride's server and the
// hooks.

#include "OrganizeSimPeers.h"

#include "sim/EventCalendar.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace nolvi::sim {
namespace {

using test::Answer;
using test::Form;
using test::kOrganizeNow;

constexpr qint64 kMinute = 60;

// A race with the elimination preset on Harbour Loop, after Berlin's clocks went forward: 18:05
// there is 16:05 UTC.
Form raceForm() {
    // Each field is acceptable as it stands, so a test that changes one of them can put a refusal
    // down to that change. Zone 2 turns 18:05 into 16:05 UTC, which is kRaceStart.
    return {{"name", "D. Rider's Race"},
            {"description", "Three laps round the harbour."},
            {"start_at", "2027-04-02 18:05:00"},
            {"road_id", "11"},
            {"start_section", "0"},
            {"laps", "3"},
            {"timezone", "2"},
            {"private", "0"},
            {"bots_random", "1"},
            {"type", "0"},
            {"banner_link", ""},
            {"bots_num", "20"},
            {"bots_min_pwr", "70"},
            {"bots_max_pwr", "310"},
            {"params_preset", "2"},
            {"params", R"({"laps":"3","mass_start":"true","elimination_mode":"true"})"}};
}
const qint64 kRaceStart =
    QDateTime(QDate(2027, 4, 2), QTime(16, 5), QTimeZone::utc()).toSecsSinceEpoch();

// The quick ride the Orvane page posts, five minutes from now.
Form quickRideForm(const QString& roadId = "901") {
    // Counted from the fixed clock and not from the moment of the call, so it is 12:05 UTC on that
    // day, in line with timezone "0" below.
    const QDateTime start =
        QDateTime::fromSecsSinceEpoch(kOrganizeNow + 5 * kMinute, QTimeZone::utc());
    // Three fields together make this a quick ride: a name that says so, private "1" and type "1".
    // AQuickRideGetsItsRoadsServerFourSecondsOn alters them one at a time and finds that the early
    // server is then missing.
    return {{"name", "Lighthouse Climb Quick Ride"},
            {"description", "Orvane Road"},
            {"start_at", start.toString("yyyy-MM-dd HH:mm:00")},
            {"road_id", roadId},
            {"start_section", "0"},
            {"laps", "1"},
            {"timezone", "0"},
            {"private", "1"},
            {"bots_random", "1"},
            {"type", "1"},
            {"banner_link", ""},
            {"bots_num", "10"},
            {"bots_min_pwr", "130"},
            {"bots_max_pwr", "300"},
            {"direction", "0"},
            {"params_preset", "0"}};
}

// Takes the form by value, so the base form stays as it was. Changes may add fields, such as
// "workout_id", and removals come last, so a key in both is gone.
Form with(Form form, const Form& changes, const QStringList& removed = {}) {
    for (const auto& [key, value] : changes) form[key] = value;
    for (const QString& key : removed) form.erase(key);
    return form;
}

class OrganizeSimTest : public test::OrganizeSimFixture {
protected:
    // An empty object means that the event is not in that list. As data() also expects a 200, a
    // refused request shows up as a failure and does not pass for an absent event.
    QJsonObject inList(const QString& list, const test::Headers& who, const QString& code) {
        for (const QJsonValue& e : data("roads/events-" + list + "?limit=100", who).toArray())
            if (e["code"].toString() == code) return e.toObject();
        return {};
    }
    // Asked as the demo rider, so "signed_up" in the answer speaks of that account.
    QJsonObject status(int id) {
        return data(QStringLiteral("race/%1/status").arg(id), demo).toObject();
    }
};

TEST_F(OrganizeSimTest, EachFieldThatDoesNotFitIsRefusedByName) {
    // keys names the fields that the refusal must blame, no more and no fewer.
    struct Case {
        const char* what;
        Form changes;
        QStringList removed;
        QStringList keys;
    };
    // One character over the limit; TheEdgesOfEachRangeAreTaken posts a name of 64.
    const QString name65(65, QChar('n'));
    // Limits are tried one step outside: 0 and 51 laps, 101 bots, a power of 69 or 1000, zones -13
    // and 15. A minimum of 400 is in range but over the form's maximum of 310, so both fields are
    // blamed. In zone 2, 13:00 is 11:00 UTC, an hour ago, and 14:00 is exactly now, which is
    // refused too.
    const Case cases[] = {
        {"unknown road", {{"road_id", "99"}}, {}, {"road_id"}},
        {"road no number", {{"road_id", "11a"}}, {}, {"road_id"}},
        {"another rider's Orvane road", {{"road_id", "903"}}, {}, {"road_id"}},
        {"no road", {}, {"road_id"}, {"road_id"}},
        {"empty name", {{"name", ""}}, {}, {"name"}},
        {"blank name", {{"name", "   "}}, {}, {"name"}},
        {"name of 65", {{"name", name65}}, {}, {"name"}},
        {"no laps", {{"laps", "0"}}, {}, {"laps"}},
        {"51 laps", {{"laps", "51"}}, {}, {"laps"}},
        {"half a lap", {{"laps", "1.5"}}, {}, {"laps"}},
        {"laps with a blank", {{"laps", " 3"}}, {}, {"laps"}},
        {"bots below 0", {{"bots_num", "-1"}}, {}, {"bots_num"}},
        {"101 bots", {{"bots_num", "101"}}, {}, {"bots_num"}},
        {"minimum 69", {{"bots_min_pwr", "69"}}, {}, {"bots_min_pwr"}},
        {"maximum 1000", {{"bots_max_pwr", "1000"}}, {}, {"bots_max_pwr"}},
        {"minimum no number", {{"bots_min_pwr", "fast"}}, {}, {"bots_min_pwr"}},
        {"minimum over maximum", {{"bots_min_pwr", "400"}}, {}, {"bots_min_pwr", "bots_max_pwr"}},
        {"start with a T", {{"start_at", "2027-04-02T18:05:00"}}, {}, {"start_at"}},
        {"start without seconds", {{"start_at", "2027-04-02 18:05"}}, {}, {"start_at"}},
        {"no such day", {{"start_at", "2027-02-30 18:05:00"}}, {}, {"start_at"}},
        {"start in the past", {{"start_at", "2027-03-20 13:00:00"}}, {}, {"start_at"}},
        {"start now", {{"start_at", "2027-03-20 14:00:00"}}, {}, {"start_at"}},
        {"zone 15", {{"timezone", "15"}}, {}, {"timezone"}},
        {"zone -13", {{"timezone", "-13"}}, {}, {"timezone"}},
        {"zone in quarters", {{"timezone", "5.75"}}, {}, {"timezone"}},
        {"type 2", {{"type", "2"}}, {}, {"type"}},
        {"no type", {}, {"type"}, {"type"}},
        {"params a list", {{"params", R"(["3"])"}}, {}, {"params"}},
        {"params a number member", {{"params", R"({"laps":3})"}}, {}, {"params"}},
        {"params no JSON", {{"params", "laps=3"}}, {}, {"params"}},
        {"preset 3", {{"params_preset", "3"}}, {}, {"params_preset"}},
        {"preset -1", {{"params_preset", "-1"}}, {}, {"params_preset"}},
        {"unknown workout", {{"workout_id", "9999"}}, {}, {"workout_id"}},
        {"workout no number", {{"workout_id", "42x"}}, {}, {"workout_id"}},
    };
    // Counted before the refused posts and compared at the end, to show that a refusal leaves no
    // half-made event in the calendar.
    const qsizetype before = sim.web().eventCalendar().events().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = post("race", demo, with(raceForm(), c.changes, c.removed));
        EXPECT_EQ(answer.status(), 400);
        EXPECT_EQ(answer.envelope["message"].toString(), "The given data was invalid.");
        QStringList keys = answer.errors().keys();
        keys.sort();
        QStringList want = c.keys;
        want.sort();
        EXPECT_EQ(keys, want);
        // A blamed field must come with at least one message, since a bare key would tell the
        // rider nothing.
        for (const QString& key : keys) EXPECT_FALSE(answer.errors()[key].toArray().isEmpty());
    }
    EXPECT_EQ(post("race", demo, with(raceForm(), {{"name", ""}})).errors()["name"].toArray(),
              QJsonArray{"The name field is required."});
    // Nothing was kept.
    EXPECT_EQ(sim.web().eventCalendar().events().size(), before);
}

TEST_F(OrganizeSimTest, TheEdgesOfEachRangeAreTaken) {
    // 63 letters and an "é" make 64 characters but 65 bytes in UTF-8, so the limit must count
    // characters.
    const QString name64 = QString(63, QChar('n')) + QChar(0x00e9);
    // The last values still accepted on both sides. Minimum and maximum may be equal, at 70 as at
    // 999. In zone 14, 03:00 on 21 March is 13:00 UTC on the 20th, an hour after the fixed clock,
    // so the start is still ahead although zone and date look far off.
    const Form edges[] = {
        {{"name", name64}},
        {{"laps", "1"}, {"bots_num", "0"}, {"bots_min_pwr", "70"}, {"bots_max_pwr", "70"}},
        {{"laps", "50"}, {"bots_num", "100"}, {"bots_min_pwr", "999"}, {"bots_max_pwr", "999"}},
        {{"timezone", "-12"}},
        {{"timezone", "14"}, {"start_at", "2027-03-21 03:00:00"}},
        {{"params_preset", "0"}},
        {{"type", "1"}, {"workout_id", "42"}},
    };
    for (const Form& changes : edges) {
        const Answer answer = post("race", demo, with(raceForm(), changes));
        EXPECT_EQ(answer.status(), 200) << answer.body.toStdString();
    }
    // Without "params" or "params_preset", as the quick ride posts.
    EXPECT_EQ(post("race", demo, with(raceForm(), {}, {"params", "params_preset"})).status(), 200);
    // One second after now is the future.
    const Answer soon = post(
        "race", demo, with(raceForm(), {{"start_at", "2027-03-20 12:00:01"}, {"timezone", "0"}}));
    EXPECT_EQ(soon.status(), 200);
}

TEST_F(OrganizeSimTest, OnlyAnOrganiserMayPost) {
    // Posts road 903, which the demo rider may not use but which is this account's own. The 403 is
    // therefore about who may organise and not about the road.
    const Answer refused = post("race", pat, with(raceForm(), {{"road_id", "903"}}));
    EXPECT_EQ(refused.status(), 403);
    EXPECT_EQ(refused.envelope["message"].toString(), "Only organizers can create events.");
    // Empty headers stand for no session, which gives 401. The 405 below shows that "race" exists
    // but takes no GET.
    EXPECT_EQ(post("race", {}, raceForm()).status(), 401);
    EXPECT_EQ(get("race", demo).status(), 405);
}

TEST_F(OrganizeSimTest, AKeptRaceIsInEveryListAtTheStartItMeant) {
    const Answer created = post("race", demo, raceForm());
    ASSERT_EQ(created.status(), 200) << created.body.toStdString();
    const int id = created.data()["id"].toInt();
    const QString code = created.data()["code"].toString();
    // Organised events are numbered from kFirstOrganizedId upwards.
    EXPECT_GE(id, EventCalendar::kFirstOrganizedId);
    EXPECT_TRUE(EventCalendar::validCode(code)) << code.toStdString();

    // Europe/Berlin's wall clock shows the entered time.
    EXPECT_EQ(
        QDateTime::fromSecsSinceEpoch(kRaceStart, QTimeZone("Europe/Berlin")).toString("HH:mm"),
        "18:05");
    // The creator did not subscribe: posting an event signs its organiser up.
    const QJsonObject mine = inList("subscribed", demo, code);
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_EQ(mine["start_at"].toInteger(), kRaceStart);
    // Seconds from the fixed clock to the start: 13 days, 4 hours and 5 minutes, or 1137900.
    EXPECT_EQ(mine["start_in"].toInteger(), kRaceStart - kOrganizeNow);
    EXPECT_EQ(mine["event_id"].toInt(), id);
    EXPECT_EQ(mine["label"].toString(), "D. Rider's Race");
    // The numbers differ between form and lists: type 0 in the form is 1 here, and the group ride
    // posted further down as 1 is listed as 3.
    EXPECT_EQ(mine["type"].toInt(), 1);
    EXPECT_EQ(mine["params_preset"].toInt(), 2);
    EXPECT_EQ(mine["laps"].toInt(), 3);
    EXPECT_EQ(mine["name"].toString(), "harbour-loop");
    EXPECT_EQ(mine["event_road_label"].toString(), "Harbour Loop");
    EXPECT_EQ(mine["organizer"].toString(), WebApi::kDemoShortName);
    EXPECT_EQ(mine["organizer_uuid"], demoUser["uuid"]);
    EXPECT_EQ(mine["organizer_country"]["code1"].toString(), WebApi::kDemoCountryCode);
    EXPECT_EQ(mine["simple_description"].toString(), "Three laps round the harbour.");
    EXPECT_EQ(mine["subscribers_count"].toInt(), 21);  // the bots and the creator
    EXPECT_EQ(mine["banner_url"].toString(), sim.baseUrl() + "img/banners/harbour-loop.png");
    // No road server yet; the uuid stays empty in the lists, and "server_uuid" in the status,
    // until the event has one.
    EXPECT_TRUE(mine["uuid"].toString().isEmpty());

    // A public event is offered to another rider as upcoming but is not among that rider's own
    // until they sign up.
    EXPECT_FALSE(inList("upcoming", pat, code).isEmpty());
    EXPECT_TRUE(inList("subscribed", pat, code).isEmpty());
    const QJsonObject all = data("roads/events/", demo).toObject();
    bool upcoming = false;
    for (const QJsonValue& e : all["upcoming"].toArray()) upcoming |= e["code"].toString() == code;
    EXPECT_TRUE(upcoming);
    EXPECT_EQ(data("roads/event/" + code, pat)["event_id"].toInt(), id);

    const QJsonObject state = status(id);
    EXPECT_TRUE(state["signed_up"].toBool());
    EXPECT_EQ(state["private_flag"].toInt(), 0);
    EXPECT_EQ(state["start_at"].toInteger(), kRaceStart);
    EXPECT_TRUE(state["server_uuid"].toString().isEmpty());
    const QJsonObject detail = data(QStringLiteral("race/%1").arg(id), demo).toObject();
    EXPECT_EQ(detail["params"]["elimination_mode"].toString(), "true");
    // The 20 bots of the form and then the creator, who stands last.
    EXPECT_EQ(detail["subscribers"].toArray().size(), 21);
    EXPECT_EQ(detail["subscribers"].toArray().last()["uuid"], demoUser["uuid"]);

    // Other riders sign up as to any event; the organiser cancels it.
    EXPECT_EQ(get(QStringLiteral("race/%1/subscribe").arg(id), pat).status(), 200);
    EXPECT_FALSE(inList("subscribed", pat, code).isEmpty());
    // Signing up does not make a rider the organiser, so the cancelling is refused and the event
    // stays.
    EXPECT_EQ(call("DELETE", QStringLiteral("race/%1").arg(id), pat).status(), 403);

    // A second one is another event.
    const Answer again = post("race", demo, raceForm());
    // The same form posted twice is not taken for a repeat: the second event gets its own id and
    // code, and it stays when the first is deleted below.
    EXPECT_NE(again.data()["id"].toInt(), id);
    EXPECT_NE(again.data()["code"].toString(), code);

    EXPECT_EQ(call("DELETE", QStringLiteral("race/%1").arg(id), demo).status(), 200);
    EXPECT_TRUE(inList("subscribed", demo, code).isEmpty());

    // Once it runs, its road server is the event's own.
    const int second = again.data()["id"].toInt();
    // One minute after the start, at 16:06 UTC. The server's name is made from the event's id.
    sim.web().setEventNow(kRaceStart + kMinute);
    EXPECT_EQ(status(second)["server_uuid"].toString(), QStringLiteral("rs-event-%1").arg(second));
}

TEST_F(OrganizeSimTest, TheZoneIsWholeHoursEitherSideOfUtc) {
    struct Case {
        const char* zone;
        qint64 offset;
    };
    for (const Case& c : {Case{"5", 5 * 3600}, Case{"-3", -3 * 3600}, Case{"0", 0}}) {
        SCOPED_TRACE(c.zone);
        const Answer created = post("race", demo, with(raceForm(), {{"timezone", c.zone}}));
        ASSERT_EQ(created.status(), 200);
        const QJsonObject state = status(created.data()["id"].toInt());
        // 18:05 on the wall stays the same and the zone moves it: in zone 5 it is 13:05 UTC, in
        // zone -3 it is 21:05. kRaceStart already has two hours taken off, so they are added back
        // before the case's own offset is subtracted.
        EXPECT_EQ(state["start_at"].toInteger(), kRaceStart + 2 * 3600 - c.offset);
    }
}

TEST_F(OrganizeSimTest, APrivateEventIsOnlyInItsRidersLists) {
    const Answer created = post("race", demo, with(raceForm(), {{"private", "1"}}));
    ASSERT_EQ(created.status(), 200);
    const int id = created.data()["id"].toInt();
    const QString code = created.data()["code"].toString();
    // Not even its creator sees it as upcoming; it is found under "subscribed", as the creator is
    // signed up.
    EXPECT_TRUE(inList("upcoming", demo, code).isEmpty());
    EXPECT_TRUE(inList("upcoming", pat, code).isEmpty());
    EXPECT_FALSE(inList("subscribed", demo, code).isEmpty());
    EXPECT_EQ(status(id)["private_flag"].toInt(), 1);
    // Found by its code, and joined by it.
    EXPECT_EQ(data("roads/event/" + code, pat)["event_id"].toInt(), id);
    EXPECT_EQ(get(QStringLiteral("race/%1/subscribe").arg(id), pat).status(), 200);
    EXPECT_FALSE(inList("subscribed", pat, code).isEmpty());

    // A third account that neither made the event nor joined it, to stand for everybody else.
    sim.web().addAccount("other@nolvi.test", WebApi::kDemoPassword);
    QJsonObject otherUser;
    const test::Headers other = login("other@nolvi.test", &otherUser);
    EXPECT_TRUE(inList("upcoming", other, code).isEmpty());

    // Three hours after the start the event counts as completed. It then appears for the two
    // riders who were signed up and still not for the third.
    sim.web().setEventNow(kRaceStart + 3 * 3600);
    EXPECT_FALSE(inList("completed", pat, code).isEmpty());
    EXPECT_FALSE(inList("completed", demo, code).isEmpty());
    EXPECT_TRUE(inList("completed", other, code).isEmpty());
    // A public one is everybody's.
    const Answer open = post("race", demo, with(raceForm(), {{"start_at", "2027-04-02 22:00:00"}}));
    // The public race starts at 22:00 in zone 2, which is 20:00 UTC. That was still ahead when it
    // was posted at 19:05, and by 01:05 the next morning it is over.
    sim.web().setEventNow(kRaceStart + 6 * 3600 + 3 * 3600);
    EXPECT_FALSE(inList("completed", other, open.data()["code"].toString()).isEmpty());
}

TEST_F(OrganizeSimTest, AGroupRideOnAnOrvaneRoadKeepsItsWorkoutAndScene) {
    const Answer created = post("race", demo,
                                with(raceForm(),
                                     {{"road_id", "901"},
                                      {"type", "1"},
                                      {"laps", "1"},
                                      {"workout_id", "42"},
                                      {"direction", "0"},
                                      {"gen_scene", "gen02"},
                                      {"name", "D. Rider's Group Ride"},
                                      {"description", ""}},
                                     {"params"}));
    ASSERT_EQ(created.status(), 200) << created.body.toStdString();
    const QJsonObject ride = inList("subscribed", demo, created.data()["code"].toString());
    // A group ride: type 1 in the form, 3 in the lists.
    EXPECT_EQ(ride["type"].toInt(), 3);
    EXPECT_EQ(ride["workout_id"].toString(), "42");
    EXPECT_EQ(ride["gen_scene"].toString(), "gen02");
    EXPECT_EQ(ride["name"].toString(), "orvane-901");
    EXPECT_EQ(ride["event_road_label"].toString(), "Lighthouse Climb");
    EXPECT_EQ(ride["length"].toInt(), 12400);
    // The form's description was empty, so one is made from the event's name and the road's label.
    EXPECT_EQ(ride["simple_description"].toString(), "D. Rider's Group Ride on Lighthouse Climb.");
    EXPECT_EQ(ride["banner_url"].toString(), sim.baseUrl() + "img/banners/orvane/lighthouse.png");
    EXPECT_EQ(data("workouts/42", demo)["id"].toInt(), 42);
    // The answer gives a complete address, fetched here without a session.
    const auto nodes = test::fetch(ride["nodes_url"].toString());
    EXPECT_EQ(nodes.httpStatus, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(nodes.body).isArray());
    // Without params the parameters are the kind's.
    const QJsonObject detail =
        data(QStringLiteral("race/%1").arg(created.data()["id"].toInt()), demo).toObject();
    EXPECT_EQ(detail["params"]["mass_start"].toString(), "true");

    // An imported road can be used too; a deleted one no longer.
    ASSERT_EQ(
        post("road/orvane/attach?code=PAT-903-SHARE", demo, {{"code", "PAT-903-SHARE"}}).status(),
        200);
    // Road 903 was refused for this rider in EachFieldThatDoesNotFitIsRefusedByName; attaching it
    // with its share code is what makes it usable.
    EXPECT_EQ(post("race", demo, with(raceForm(), {{"road_id", "903"}})).status(), 200);
    // Deleted by its owner, which takes it away from the rider who had imported it as well: the
    // next post is refused for "road_id" again.
    ASSERT_EQ(call("DELETE", "roads/orvane/903", pat).status(), 200);
    EXPECT_EQ(post("race", demo, with(raceForm(), {{"road_id", "903"}})).errors().keys(),
              QStringList{"road_id"});
}

TEST_F(OrganizeSimTest, AQuickRideGetsItsRoadsServerFourSecondsOn) {
    const Answer created = post("race", demo, quickRideForm());
    ASSERT_EQ(created.status(), 200) << created.body.toStdString();
    const int id = created.data()["id"].toInt();
    // Read while the clock still stands at the moment of posting, so no server is there yet. The
    // wait is counted from the posting and not from the start five minutes later.
    const QJsonObject first = status(id);
    EXPECT_TRUE(first["server_uuid"].toString().isEmpty());
    EXPECT_EQ(first["private_flag"].toInt(), 1);
    EXPECT_EQ(first["start_in"].toInteger(), 5 * kMinute);
    // One second short of the wait and then exactly on it, to pin down that the server is there
    // from that second on.
    sim.web().setEventNow(kOrganizeNow + WebApi::kQuickRideServerSeconds - 1);
    EXPECT_TRUE(status(id)["server_uuid"].toString().isEmpty());
    sim.web().setEventNow(kOrganizeNow + WebApi::kQuickRideServerSeconds);
    // The road's own server, named after road 901, and not "rs-event-" with the event's id as for
    // the race above.
    EXPECT_EQ(status(id)["server_uuid"].toString(), "rs-orvane-901");
    EXPECT_EQ(inList("subscribed", demo, created.data()["code"].toString())["uuid"].toString(),
              "rs-orvane-901");
    // It runs on that server and finishes as any event.
    sim.web().setEventNow(kOrganizeNow + 10 * kMinute);
    EXPECT_EQ(status(id)["server_uuid"].toString(), "rs-orvane-901");
    bool started = false;
    for (const QJsonValue& road : data("roads/started", demo).toArray())
        started |= road["event_id"].toInt() == id && road["uuid"].toString() == "rs-orvane-901";
    EXPECT_TRUE(started);
    // Start plus running time is the first second after the ride, so the end itself no longer
    // belongs to it.
    sim.web().setEventNow(kOrganizeNow + 5 * kMinute + EventCalendar::kRunningSeconds);
    EXPECT_TRUE(status(id)["server_uuid"].toString().isEmpty());

    // A group ride that is not private, or not named so, waits for its start as any other.
    sim.web().setEventNow(kOrganizeNow);
    for (const Form& changes :
         {Form{{"private", "0"}}, Form{{"name", "Lighthouse Climb"}}, Form{{"type", "0"}}}) {
        const Answer other = post("race", demo, with(quickRideForm(), changes));
        ASSERT_EQ(other.status(), 200);
        // One second later than a quick ride would need and still well before the start at 12:05,
        // so an empty uuid shows that the event has to wait.
        sim.web().setEventNow(kOrganizeNow + WebApi::kQuickRideServerSeconds + 1);
        EXPECT_TRUE(status(other.data()["id"].toInt())["server_uuid"].toString().isEmpty());
        // Back to the moment of posting, as the wait for the next form is counted from there.
        sim.web().setEventNow(kOrganizeNow);
    }
}

TEST_F(OrganizeSimTest, HooksRefuseTheNextPostAndWithholdTheQuickRidesServer) {
    const QJsonObject errors{{"name", QJsonArray{"The name has already been taken."}},
                             {"start_at", QJsonArray{"Too soon.", "Really."}}};
    // Without a count the errors last for one post: the next one is refused with exactly these
    // messages and the one after it goes through.
    sim.web().setOrganizeErrors(errors);
    const Answer refused = post("race", demo, raceForm());
    EXPECT_EQ(refused.status(), 400);
    EXPECT_EQ(refused.errors(), errors);
    EXPECT_EQ(post("race", demo, raceForm()).status(), 200);

    // With -1 the refusals go on until they are changed, and 0 switches them off.
    sim.web().setOrganizeErrors(errors, -1);
    EXPECT_EQ(post("race", demo, raceForm()).status(), 400);
    EXPECT_EQ(post("race", demo, raceForm()).status(), 400);
    sim.web().setOrganizeErrors(errors, 0);
    EXPECT_EQ(post("race", demo, raceForm()).status(), 200);

    sim.web().withholdQuickRideServers(true);
    const int id = post("race", demo, quickRideForm()).data()["id"].toInt();
    // Tried when the server would be due and again five minutes into the ride, so that the start
    // does not bring it either.
    for (const qint64 at : {WebApi::kQuickRideServerSeconds, 10 * kMinute}) {
        sim.web().setEventNow(kOrganizeNow + at);
        EXPECT_TRUE(status(id)["server_uuid"].toString().isEmpty());
    }
    // Without a server the ride must also be missing from the started roads, although its start
    // has passed.
    bool started = false;
    for (const QJsonValue& road : data("roads/started", demo).toArray())
        started |= road["event_id"].toInt() == id;
    EXPECT_FALSE(started);
    // Events other than quick rides keep their servers.
    const Answer race = post(
        "race", demo, with(raceForm(), {{"start_at", "2027-03-20 12:20:00"}, {"timezone", "0"}}));
    // The race was posted with the clock at 12:10, when 12:20 was still ahead. At 12:30 it is
    // running and has a server while the quick ride has none.
    sim.web().setEventNow(kOrganizeNow + 30 * kMinute);
    EXPECT_FALSE(status(race.data()["id"].toInt())["server_uuid"].toString().isEmpty());

    // Set again so that both hooks are active when clearFaults() is called on the simulator
    // itself; it must undo the two together. The ride is still running at 12:30, so its server
    // shows up at once.
    sim.web().setOrganizeErrors(errors, -1);
    sim.clearFaults();
    EXPECT_EQ(status(id)["server_uuid"].toString(), "rs-orvane-901");
    EXPECT_EQ(post("race", demo, raceForm()).status(), 200);
}

}  // namespace
}  // namespace nolvi::sim
