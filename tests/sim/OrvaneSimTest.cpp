// The Orvane roads of the simulator over real HTTP: the roads offered for organising, the
// library of each account, the owner's edit and delete, share codes and importing by code, the
// scenes and fixed texts, the second demo account and the hooks.

#include "OrganizeSimPeers.h"
#include "SimPeers.h"

#include "sim/NodeFiles.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace nolvi::sim {
namespace {

using test::Answer;
using test::Form;

// Helpers that reduce an answer to the ids or the form a test needs; the requests, the demo and
// pat headers and the simulator itself come from the fixture. The tests edit, delete and attach
// roads, yet count on the seeded state, 901 and 902 for demo and 903 for pat, so none may see what
// another left behind.
class OrvaneSimTest : public test::OrganizeSimFixture {
protected:
    // The ids keep the order of the answer, so comparing with a QList checks the sequence as well
    // as the members.
    QList<int> library(const test::Headers& who) {
        return ids(data("roads/orvane?processed=1", who));
    }
    QList<int> forEvents(const test::Headers& who) {
        return ids(data("roads/available-for-events", who));
    }
    // The code travels twice, percent-encoded in the query and as it stands in the form, because
    // the road refuses a request whose two codes differ. For "A&B C" the query carries A%26B%20C.
    Answer attach(const test::Headers& who, const QString& code) {
        return post("road/orvane/attach?code=" + QUrl::toPercentEncoding(code), who,
                    {{"code", code}});
    }
    // The defaults are all acceptable, so a test that passes one bad value knows that this value
    // caused the refusal. The country is text because a form carries text, which also lets a test
    // send a malformed number.
    Form edit(const QString& label, const QString& description = "Round the bay.",
              const QString& country = "82") {
        return {{"label", label},
                {"banner_link", "https://pictures.example/bay.png"},
                {"description", description},
                {"country_id", country}};
    }
};

TEST_F(OrvaneSimTest, TheSecondAccountIsNoOrganiserWithoutUploads) {
    EXPECT_EQ(patUser["short_name"].toString(), "Pat");
    EXPECT_EQ(patUser["organizer"].toInt(), 0);
    EXPECT_EQ(demoUser["organizer"].toInt(), 1);
    EXPECT_EQ(demoUser["race_params_access_level"].toInt(), 1);
    EXPECT_EQ(demoUser["team"].toInt(), 0);
    EXPECT_FALSE(patUser["uuid"].toString().isEmpty());
    // The two uuids must differ, since the library tests tell the owner of a road by comparing
    // user_uuid with them.
    EXPECT_NE(patUser["uuid"], demoUser["uuid"]);

    const QJsonObject patWorkouts = data("workouts/library", pat).toObject();
    EXPECT_TRUE(patWorkouts["uploads"].toArray().isEmpty());
    EXPECT_FALSE(patWorkouts["library"].toArray().isEmpty());
    EXPECT_FALSE(data("workouts/library", demo)["uploads"].toArray().isEmpty());
    // Compared with the simulator's own table, so a change to the countries needs no new number
    // here.
    EXPECT_EQ(data("countries", demo).toArray().size(), WebApi::countriesList().size());
}

TEST_F(OrvaneSimTest, RoadsForEventsAreTheStandardOnesThenTheRidersOwn) {
    // The standard roads come first and are the same for both accounts; only the tail depends on
    // the rider. The standard ids skip 16.
    EXPECT_EQ(forEvents(demo), (QList<int>{11, 12, 13, 14, 15, 17, 18, 901, 902}));
    EXPECT_EQ(forEvents(pat), (QList<int>{11, 12, 13, 14, 15, 17, 18, 903}));

    const QJsonValue list = data("roads/available-for-events", demo);
    const QJsonObject harbour = withId(list, 11);
    EXPECT_EQ(harbour["label"].toString(), "Harbour Loop");
    EXPECT_EQ(harbour["name"].toString(), "harbour-loop");
    EXPECT_EQ(harbour["shape"].toInt(), 1);
    EXPECT_EQ(harbour["is_orvane_road"].toInt(), 0);
    EXPECT_EQ(harbour["length"].toInt(), 8180);
    EXPECT_DOUBLE_EQ(harbour["avg_slope"].toDouble(), 0.012);
    EXPECT_EQ(harbour["banner_url"].toString(), sim.baseUrl() + "img/banners/harbour-loop.png");
    EXPECT_EQ(harbour["country"]["code1"].toString(), "fr");
    EXPECT_EQ(harbour["created_at"].toString(), "2023-04-02 08:00:00");
    EXPECT_EQ(withId(list, 12)["shape"].toInt(), 0);
    // Unlike shape, flipped is sent as text. toString() on a JSON number gives an empty string, so
    // this checks the type along with the value.
    EXPECT_EQ(withId(list, 12)["flipped"].toString(), "1");
    // The carousel's cut: 31 characters, the last but one of two bytes.
    EXPECT_EQ(withId(list, 18)["label"].toString().size(), 31);
    EXPECT_EQ(withId(list, 18)["is_orvane_road"].toInt(), 0);

    const QJsonObject climb = withId(list, 901);
    EXPECT_EQ(climb["label"].toString(), "Lighthouse Climb");
    EXPECT_EQ(climb["name"].toString(), "orvane-901");
    EXPECT_EQ(climb["is_orvane_road"].toInt(), 1);
    EXPECT_EQ(climb["length"].toInt(), 12400);
    EXPECT_EQ(climb["elevation"].toInt(), 310);
    EXPECT_EQ(climb["validated"].toInt(), 1);
    EXPECT_EQ(climb["processed"].toInt(), 1);
    EXPECT_EQ(climb["flipped"].toString(), "0");
    const QJsonObject sprint = withId(list, 902);
    EXPECT_EQ(sprint["length"].toInt(), 5600);
    EXPECT_EQ(sprint["elevation"].toInt(), 20);
    // The rider's own label arrives at 40 characters or more, past the 31 at which the standard
    // label above ends.
    EXPECT_GE(sprint["label"].toString().size(), 40);
    // Year first and zero-padded, these texts sort as strings in the order of time.
    EXPECT_LT(climb["created_at"].toString(), sprint["created_at"].toString());
    // The same instant has two forms: seconds since the epoch in the library, text in this list.
    // The text is in UTC, so formatting in the machine's own zone would shift it. Index 0 is road
    // 901, the first in demo's library.
    EXPECT_EQ(climb["created_at"].toString(),
              QDateTime::fromSecsSinceEpoch(data("roads/orvane", demo)[0]["created_at"].toInteger(),
                                            QTimeZone::utc())
                  .toString("yyyy-MM-dd HH:mm:ss"));

    // Every offered road has a node file for the form's profile (the quarry's is the broken one).
    for (const QJsonValue& road : list.toArray()) {
        // The name is taken from the list itself, so a road offered under a name without a node
        // file fails here.
        const QString name = road["name"].toString();
        SCOPED_TRACE(name.toStdString());
        const auto nodes = test::fetch(sim.baseUrl() + "road/get-nodes?name=" + name +
                                       "&type=race&direction=normal");
        EXPECT_EQ(nodes.httpStatus, 200);
        // The broken road must still answer 200; only the check of its body is skipped. For the
        // others a parse failure gives a null document, for which isArray() is false.
        if (name != NodeFiles::kBrokenRoad) {
            EXPECT_TRUE(QJsonDocument::fromJson(nodes.body).isArray());
        }
    }
    for (const char* type : {"race", "ride"}) {
        const auto nodes = test::fetch(
            sim.baseUrl() + "road/get-nodes?name=orvane-901&type=" + type + "&direction=normal");
        // A body that does not parse yields an empty array, so the size check catches that too.
        EXPECT_GT(QJsonDocument::fromJson(nodes.body).array().size(), 1000);
    }
}

TEST_F(OrvaneSimTest, TheLibraryHoldsTheRidersOwnRoadsWithTheirOwner) {
    const QJsonArray roads = data("roads/orvane?processed=1", demo).toArray();
    // An assertion that stops the test, because the lines below index roads[0] and roads[1].
    ASSERT_EQ(ids(roads), (QList<int>{901, 902}));
    const QJsonObject climb = roads[0].toObject();
    EXPECT_EQ(climb["user_uuid"], demoUser["uuid"]);
    EXPECT_EQ(climb["name"].toString(), "orvane-901");
    EXPECT_EQ(climb["gen_scene"].toString(), "gen01");
    EXPECT_EQ(climb["label"].toString(), "Lighthouse Climb");
    EXPECT_FALSE(climb["description"].toString().isEmpty());
    EXPECT_EQ(climb["banner_url"].toString(), sim.baseUrl() + "img/banners/orvane/lighthouse.png");
    // The address is fetched as well, so a banner that is named but not served fails.
    EXPECT_EQ(test::fetch(climb["banner_url"].toString()).httpStatus, 200);
    EXPECT_EQ(climb["validated"].toInt(), 1);
    EXPECT_EQ(climb["processed"].toInt(), 1);
    EXPECT_EQ(climb["length"].toInt(), 12400);
    EXPECT_EQ(climb["elevation"].toInt(), 310);
    EXPECT_EQ(climb["country_id"].toInt(), 75);
    EXPECT_EQ(climb["country"]["code1"].toString(), "fr");
    EXPECT_EQ(climb["nodes_version"].toString(), "1");
    // Here the time is a number, not the text of the events list. Checking the type first matters
    // because toInteger() on a string quietly gives 0, which would make the comparison below
    // meaningless.
    EXPECT_TRUE(climb["created_at"].isDouble());
    EXPECT_LT(climb["created_at"].toInteger(), roads[1]["created_at"].toInteger());

    EXPECT_EQ(library(pat), QList<int>{903});
    EXPECT_EQ(data("roads/orvane", pat)[0]["user_uuid"], patUser["uuid"]);
    // Empty headers name no account, so the answer is 401 rather than an empty library.
    EXPECT_EQ(get("roads/orvane", {}).status(), 401);
}

TEST_F(OrvaneSimTest, ScenesAndFixedTexts) {
    const QJsonArray scenes = data("road/orvane-roads-scenes", demo).toArray();
    ASSERT_EQ(scenes.size(), 3);
    const char* const expected[][2] = {
        {"gen01", "Coastal"}, {"gen02", "Alpine"}, {"gen03", "Desert"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scenes[i]["scene"].toString(), expected[i][0]);
        EXPECT_EQ(scenes[i]["name"].toString(), expected[i][1]);
    }
    const QJsonObject urls = data("user/static-data", pat)["urls"].toObject();
    EXPECT_EQ(urls["orvane_roads_email"].toString(), "roads@nolvi.test");
    EXPECT_EQ(urls["workouts_email"].toString(), "workouts@nolvi.test");
}

TEST_F(OrvaneSimTest, OnlyTheOwnerEditsAndTheEditIsKept) {
    // The form is valid in itself, so the 403 can only come from pat not owning road 901.
    EXPECT_EQ(post("roads/orvane/901", pat, edit("Mine now")).status(), 403);

    struct Case {
        const char* what;
        Form form;
        QStringList keys;
    };
    // One character over the limit; the edit further down shows that 500 are accepted.
    const QString long501(501, QChar('x'));
    // Each case lists exactly the keys that must be reported. The form sends country_id but the
    // error is filed under country. "82 " is refused although 82 is a known country, so the number
    // must match without a trailing blank. The last case shows that the check does not stop at the
    // first bad field.
    const Case refused[] = {
        {"empty label", edit(""), {"label"}},
        {"blank label", edit("   "), {"label"}},
        {"long description", edit("Bay", long501), {"description"}},
        {"unknown country", edit("Bay", "Ok", "99999"), {"country"}},
        {"country no number", edit("Bay", "Ok", "82 "), {"country"}},
        {"all three", edit("", long501, "x"), {"label", "description", "country"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const Answer answer = post("roads/orvane/901", demo, c.form);
        EXPECT_EQ(answer.status(), 400);
        QStringList keys = answer.errors().keys();
        // Both sides are sorted, so the order in the table is free: label, description, country
        // becomes country, description, label. Equality still catches an extra or a missing key.
        keys.sort();
        QStringList want = c.keys;
        want.sort();
        EXPECT_EQ(keys, want);
    }
    EXPECT_EQ(post("roads/orvane/901", demo, edit("")).errors()["label"].toArray(),
              QJsonArray{"The label field is required."});
    // A refused edit changes nothing, not even its valid fields: several cases above sent the good
    // label "Bay" beside a bad value.
    EXPECT_EQ(withId(data("roads/orvane", demo), 901)["label"].toString(), "Lighthouse Climb");

    // 500 characters of two bytes each still fit.
    const QString description(500, QChar(0x00e9));
    ASSERT_EQ(post("roads/orvane/901", demo, edit("Lighthouse Bay", description)).status(), 200);
    const QJsonObject kept = withId(data("roads/orvane", demo), 901);
    EXPECT_EQ(kept["label"].toString(), "Lighthouse Bay");
    EXPECT_EQ(kept["description"].toString(), description);
    // The link posted as banner_link comes back as banner_url word for word, without the
    // simulator's base address in front.
    EXPECT_EQ(kept["banner_url"].toString(), "https://pictures.example/bay.png");
    EXPECT_EQ(kept["country_id"].toInt(), 82);
    // The nested country follows the new country_id; before the edit the road had 75 and the code
    // fr.
    EXPECT_EQ(kept["country"]["name"].toString(), "Germany");
    // The edit must show in the events list too, not only in the library.
    EXPECT_EQ(withId(data("roads/available-for-events", demo), 901)["label"].toString(),
              "Lighthouse Bay");
    EXPECT_EQ(get("roads/orvane/901", demo).status(), 405);
}

TEST_F(OrvaneSimTest, ShareCodesImportARoadThatStaysTheOwners) {
    EXPECT_EQ(data("road/orvane/code/901", demo)["code"].toString(), "DEMO-901");
    EXPECT_EQ(data("road/orvane/code/903", pat)["code"].toString(), WebApi::kSecondRoadCode);
    // Demo does not have road 903 yet, so its code is not found. After the import below the same
    // request succeeds.
    EXPECT_EQ(get("road/orvane/code/903", demo).status(), 404);

    const Answer attached = attach(demo, WebApi::kSecondRoadCode);
    EXPECT_EQ(attached.status(), 200);
    EXPECT_EQ(attached.data(), QJsonObject());
    EXPECT_EQ(library(demo), (QList<int>{901, 902, 903}));
    // Importing adds the road to demo's library but leaves the owner's uuid on it, which is why
    // the edit and the delete below are refused.
    EXPECT_EQ(withId(data("roads/orvane", demo), 903)["user_uuid"], patUser["uuid"]);
    EXPECT_EQ(forEvents(demo).last(), 903);
    EXPECT_EQ(data("road/orvane/code/903", demo)["code"].toString(), WebApi::kSecondRoadCode);
    // Twice is once.
    EXPECT_EQ(attach(demo, WebApi::kSecondRoadCode).status(), 200);
    EXPECT_EQ(library(demo), (QList<int>{901, 902, 903}));
    // The importer may not change it.
    EXPECT_EQ(post("roads/orvane/903", demo, edit("Taken")).status(), 403);
    EXPECT_EQ(call("DELETE", "roads/orvane/903", demo).status(), 403);
    // The refused delete left the road with its owner.
    EXPECT_EQ(library(pat), QList<int>{903});

    const Answer unknown = attach(pat, "NO-SUCH-CODE");
    EXPECT_EQ(unknown.status(), 404);
    EXPECT_EQ(unknown.envelope["message"].toString(), "Orvane road not found");
}

TEST_F(OrvaneSimTest, ACodeWithAnAmpersandAndBlanksArrivesWhole) {
    // A further code for road 903, chosen because both the ampersand and the blank have to be
    // escaped in a query.
    sim.web().addOrvaneShareCode("A&B C", 903);
    ASSERT_EQ(attach(demo, "A&B C").status(), 200);
    EXPECT_TRUE(library(demo).contains(903));
    // Read before the next attach, which would become the last request. The assertion guards the
    // dereferences below.
    const auto request = sim.lastRequest("road/orvane/attach");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryItem("code"), "A&B C");
    EXPECT_EQ(request->field("code"), "A&B C");

    // Unescaped in the address, the query's code is cut at the "&" and no longer the posted one.
    QJsonObject raw = post("road/orvane/attach?code=A&B C", pat, {{"code", "A&B C"}}).envelope;
    EXPECT_EQ(raw["status"].toInt(), 400);
    EXPECT_TRUE(raw["error_messages"].toObject().contains("code"));
    EXPECT_EQ(post("road/orvane/attach?code=A", pat, {{"code", ""}}).status(), 400);
    // The code is escaped properly here, so it is the GET that is refused.
    EXPECT_EQ(get("road/orvane/attach?code=A%26B%20C", pat).status(), 405);
}

TEST_F(OrvaneSimTest, TheOwnersDeleteTakesTheRoadFromEveryLibrary) {
    // Demo imports the road first, so the delete has a second library to clear.
    ASSERT_EQ(attach(demo, WebApi::kSecondRoadCode).status(), 200);
    const Answer deleted = call("DELETE", "roads/orvane/903", pat);
    EXPECT_EQ(deleted.httpStatus, 200);
    EXPECT_EQ(deleted.status(), 200);
    EXPECT_TRUE(library(pat).isEmpty());
    EXPECT_EQ(library(demo), (QList<int>{901, 902}));
    EXPECT_FALSE(forEvents(pat).contains(903));
    EXPECT_FALSE(forEvents(demo).contains(903));
    EXPECT_FALSE(sim.web().orvaneRoad(903));
    EXPECT_EQ(get("road/orvane/code/903", pat).status(), 404);
    // The share code dies with the road, so it can no longer be imported.
    EXPECT_EQ(attach(demo, WebApi::kSecondRoadCode).status(), 404);
    // A road that is gone answers 404 even to its former owner, for a delete as for an edit.
    EXPECT_EQ(call("DELETE", "roads/orvane/903", pat).status(), 404);
    EXPECT_EQ(post("roads/orvane/903", pat, edit("Back")).status(), 404);
}

TEST_F(OrvaneSimTest, HooksFailTheListsWithholdDeletesAndBreakTheAttach) {
    sim.web().failRoadsForEvents(true);
    sim.web().failOrvaneRoads(true);
    for (const char* path : {"roads/available-for-events", "roads/orvane?processed=1"}) {
        SCOPED_TRACE(path);
        const Answer failed = get(path, demo);
        EXPECT_EQ(failed.httpStatus, 500);
        EXPECT_EQ(failed.status(), 500);
    }
    // Lifting one fault while the other stays shows that the two lists fail independently.
    sim.web().failOrvaneRoads(false);
    EXPECT_EQ(library(demo), (QList<int>{901, 902}));
    EXPECT_EQ(get("roads/available-for-events", demo).httpStatus, 500);
    sim.web().failRoadsForEvents(false);
    EXPECT_EQ(get("roads/available-for-events", demo).httpStatus, 200);

    sim.web().failOrvaneAttach(true);
    const Answer broken = attach(demo, WebApi::kSecondRoadCode);
    EXPECT_EQ(broken.httpStatus, 500);
    EXPECT_TRUE(broken.contentType.startsWith("text/html"));
    // The body is the fixed failure page rather than the usual JSON envelope, so a client has to
    // cope with an answer it cannot parse.
    EXPECT_EQ(broken.body, WebApi::kAttachFailureBody);
    // The failed attach must not have imported the road behind the error.
    EXPECT_EQ(library(demo), (QList<int>{901, 902}));

    sim.web().withholdOrvaneDeletes(true);
    // No answer arrives before the call gives up, and the road must still exist afterwards.
    EXPECT_FALSE(call("DELETE", "roads/orvane/902", demo, nullptr, 800).finished);
    EXPECT_TRUE(sim.web().orvaneRoad(902));
    // Only the delete waits: the edit on the same address is answered.
    EXPECT_EQ(post("roads/orvane/902", demo, edit("Salt")).status(), 200);

    // Set again so that clearFaults() has three faults to lift at once: the events list, the
    // attach and the withheld delete. The three requests after it check one each.
    sim.web().failRoadsForEvents(true);
    sim.clearFaults();
    EXPECT_EQ(get("roads/available-for-events", demo).httpStatus, 200);
    EXPECT_EQ(attach(demo, WebApi::kSecondRoadCode).status(), 200);
    EXPECT_EQ(call("DELETE", "roads/orvane/902", demo).status(), 200);
    // Both effects show together: 902 is deleted and 903 imported.
    EXPECT_EQ(library(demo), (QList<int>{901, 903}));
}

TEST_F(OrvaneSimTest, TheScreenAppRecordsTheNavigations) {
    test::Session session{demoUser["uuid"].toString(), demoUser["token"].toString()};
    sim.gatewaySim().setPairedStart(true);
    test::Peer phone(sim.gateway().url());
    ASSERT_TRUE(phone.waitConnected());
    // Sent before the phone registers, so it must not be recorded. Otherwise the list below would
    // start with this command instead of event_organize_details.
    phone.send("nav_info", {{"command", "orvane_roads_generate"}, {"param", ""}});
    phone.registerWith(session);
    // The commands may go out only once the gateway counts the phone as registered, or they could
    // be dropped like the one above.
    ASSERT_TRUE(test::pumpUntil([&] { return sim.gatewaySim().phones().size() == 1; }));
    // One table drives both the sending and the check, so the order here is the order in which the
    // navigations must be recorded.
    const std::pair<const char*, const char*> sent[] = {{"event_organize_details", "901_1"},
                                                        {"orvane_road_details", "orvane-901"},
                                                        {"orvane_roads_generate", ""}};
    for (const auto& [command, param] : sent)
        phone.send("nav_info", {{"command", command}, {"param", param}});
    ASSERT_TRUE(test::pumpUntil([&] { return sim.gatewaySim().navigations().size() == 3; }));
    const auto navigations = sim.gatewaySim().navigations();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(navigations[i].first, sent[i].first);
        EXPECT_EQ(navigations[i].second, sent[i].second);
    }
}

}  // namespace
}  // namespace nolvi::sim
