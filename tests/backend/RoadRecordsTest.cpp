/*
 * Checks how JSON replies about roads, segments, landmarks, events and challenges become APIDef
 * records, and in which key order a road is written back. The lenient cases sit in two tables of a
 * name and a check, and one test walks each table. A check parses its own literal, mostly through
 * Read, which gives a result to test before use and can explain a refusal in a text. The misfit
 * tests feed some of the same records values that no leniency covers and look for the member's
 * path in that text. Cases share no data, so they can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordCases.h"
#include "backend/APIDef.h"

namespace nolvi {
namespace {

using testing::KeysOf;
using testing::Read;
using testing::ReadCase;

// Roads, segments, landmarks and user-made roads, each with the leniencies its replies meet.
const ReadCase kRoadCases[] = {
    {"road: counts and ports as numbers, flags missing, nested countries",
     [] {
         // The forms are crossed on purpose: id arrives quoted for a number member, users and
         // udpPort arrive bare for text members, so one read converts both ways. The unknown
         // member holds an object with an array inside, so skipping it means passing over a whole
         // nested value.
         auto r = Read<APIDef::RoadInfo>(R"({"id":"7","name":"alpe","uuid":"s-1","users":12,
             "udpPort":7001,"tcpPort":"7002","avg_slope":"0.045","type":1,"gen_scene":null,
             "country":{"code1":"FR"},"organizer_country":null,"start_at":1700000000,
             "shape":2,"unknown":{"deep":[1,2]}})");
         ASSERT_TRUE(r);
         EXPECT_EQ(r->id, 7);
         EXPECT_EQ(r->users, "12");
         // A count kept as text has to be converted by whoever calculates with it. The check above
         // is stricter: "12.0" would still give 12 here but would not equal "12".
         EXPECT_EQ(std::stoi(r->users), 12);
         EXPECT_EQ(r->udpPort, "7001");
         EXPECT_EQ(r->tcpPort, "7002");
         EXPECT_FLOAT_EQ(r->avg_slope, 0.045f);
         EXPECT_EQ(r->flipped, "");    // missing: normal direction
         EXPECT_EQ(r->gen_scene, "");  // null: a standard road
         EXPECT_EQ(r->confirmation, "");
         // An object makes a country record, while null leaves the pointer empty, as
         // organizer_country shows. Code has to test such a pointer before it reaches for code1.
         ASSERT_TRUE(r->country);
         EXPECT_EQ(r->country->code1, "FR");
         EXPECT_FALSE(r->organizer_country);
         EXPECT_EQ(r->start_at, 1700000000);
         // None of the three flags is in the reply. They are joined with "or", so a single one
         // that starts out true fails the check.
         EXPECT_FALSE(r->gotUser || r->isTT || r->isELI);
     }},
    {"segments: a missing direction has no list, an empty one has an empty list",
     [] {
         auto d = Read<APIDef::SegmentData>(R"({"normal":[],"section":"3"})");
         ASSERT_TRUE(d);
         // The list is optional here, so has_value() tells a direction sent with nothing in it
         // from one that was not sent at all. Testing only for emptiness would mean reading
         // through an optional that may hold nothing.
         ASSERT_TRUE(d->normal.has_value());
         EXPECT_TRUE(d->normal->empty());
         EXPECT_FALSE(d->reversed.has_value());
         EXPECT_EQ(d->section, 3);
         // Each number member gets a quoted value somewhere (end "20", avg_grade "3.5"), and
         // direction comes once bare and once quoted. Both forms of direction must end as text,
         // "0" and "1".
         auto both = Read<APIDef::SegmentData>(R"({"normal":[{"id":"4","start":10,"end":"20",
             "start_distance":5,"avg_grade":"3.5","direction":0},null],
             "reversed":[{"id":5,"direction":"1"}]})");
         ASSERT_TRUE(both);
         // The size is asserted before front() is called, because front() on an empty vector is
         // undefined. Two entries went in and one record comes out, so positions in the list can
         // differ from positions in the reply.
         ASSERT_EQ(both->normal->size(), 1u);  // the null entry is left out
         const auto& s = *both->normal->front();
         EXPECT_EQ(s.id, 4);
         EXPECT_EQ(s.end, 20);
         EXPECT_FLOAT_EQ(s.avg_grade, 3.5f);
         EXPECT_EQ(s.direction, "0");
         EXPECT_EQ(both->reversed->front()->direction, "1");
     }},
    {"landmarks: section and direction as text",
     [] {
         // Both section values are sent as numbers and kept as text, 120 as "120" and 4 as "4".
         // That is the reverse of SegmentData, whose quoted "3" becomes the number 3, so the two
         // records cannot share code that compares sections.
         auto d = Read<APIDef::LandmarkData>(
             R"({"reversed":[{"id":1,"name":"Col","section":120,"direction":1}],"section":4})");
         ASSERT_TRUE(d);
         EXPECT_FALSE(d->normal.has_value());
         ASSERT_EQ(d->reversed->size(), 1u);
         EXPECT_EQ(d->reversed->front()->section, "120");
         EXPECT_EQ(d->reversed->front()->direction, "1");
         EXPECT_EQ(d->section, "4");
     }},
    {"roads for events and user-made roads: date-time, float id, Unix seconds",
     [] {
         // is_orvane_road is a number, not a truth value, so the quoted "1" is compared with 1.
         // created_at is a date-time object in this record and is compared through Text().
         auto e = Read<APIDef::RoadForEvent>(R"({"id":3,"shape":1,"is_orvane_road":"1",
             "created_at":"2024-03-09 17:05:00","country":{"id":2}})");
         ASSERT_TRUE(e);
         EXPECT_EQ(e->is_orvane_road, 1);
         ASSERT_TRUE(e->created_at);
         EXPECT_EQ(e->created_at->Text(), "2024-03-09 17:05:00");
         // The same key created_at holds plain seconds as a number here, unlike in RoadForEvent.
         // country_id is a float: "46" becomes 46.
         auto o = Read<APIDef::OrvaneRoadInfo>(
             R"({"id":9,"country_id":"46","created_at":"1700000001","label":"Mine"})");
         ASSERT_TRUE(o);
         EXPECT_FLOAT_EQ(o->country_id, 46.f);
         EXPECT_EQ(o->created_at, 1700000001);
         auto code = Read<APIDef::OrvaneRoadShareCode>(R"({"code":123456})");
         ASSERT_TRUE(code);
         EXPECT_EQ(code->code, "123456");
         // This reply has an array at its top level, so it is parsed first and handed to
         // ReadRecord as a vector instead of going through Read.
         auto scenes = ReadRecord<std::vector<std::shared_ptr<APIDef::OrvaneScenes>>>(
             Json::parse(R"([{"scene":"alps","name":"Alps"},{"scene":2}])"));
         ASSERT_EQ(scenes.size(), 2u);
         EXPECT_EQ(scenes[1]->scene, "2");
         // Form errors are lists of texts under the field they concern. A field without an error
         // gives an empty list, so callers can loop over it without a test, and the unknown x does
         // no harm.
         auto err = Read<APIDef::OrvaneRoadGenerateError>(R"({"label":["too long"],"x":1})");
         ASSERT_TRUE(err);
         EXPECT_EQ(err->label, std::vector<std::string>{"too long"});
         EXPECT_TRUE(err->description.empty());
     }},
};

// A failed ASSERT returns from the check's lambda only, so the cases after it still run. The trace
// adds the case's name to a failure, which the line number alone does not give.
TEST(RoadRecordsTest, ReadLeniently) {
    for (const auto& c : kRoadCases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Values that fit in no lenient way fail the whole read, naming the member.
TEST(RoadRecordsTest, MisfitsFailTheRead) {
    // json is the whole reply to read, and where is a piece of text the explanation has to
    // contain.
    struct Case {
        const char* json;
        const char* where;
    };
    // Each reply has one bad value: a number for an object, letters for a number, an array for
    // text, and a fraction for a whole number. The last one shows that 1.5 is refused rather than
    // cut to 1.
    const Case cases[] = {
        {R"({"country":5})", "country"},
        {R"({"id":"seven"})", "id"},
        {R"({"users":[1]})", "users"},
        {R"({"type":1.5})", "type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The text is new in each round, so an explanation from an earlier case cannot satisfy the
        // search.
        std::string why;
        EXPECT_FALSE(Read<APIDef::RoadInfo>(c.json, &why));
        EXPECT_NE(why.find(c.where), std::string::npos) << why;
    }
    std::string why;
    // A single object is not taken for a list of one.
    EXPECT_FALSE(Read<APIDef::SegmentData>(R"({"reversed":{"id":1}})", &why));
    EXPECT_NE(why.find("reversed"), std::string::npos) << why;
}

// Pins both the set and the order of the keys a road is written with. The vectors are compared
// element by element, so a key that is added, dropped, renamed or moved fails the test, and the
// table has to change together with the record.
TEST(RoadRecordsTest, RoadIsWrittenInTableOrder) {
    const std::vector<std::string> table = {"id",
                                            "shape",
                                            "name",
                                            "uuid",
                                            "label",
                                            "ip",
                                            "avg_slope",
                                            "elevation",
                                            "length",
                                            "users",
                                            "flipped",
                                            "udpPort",
                                            "tcpPort",
                                            "type",
                                            "description",
                                            "code",
                                            "event_id",
                                            "event_status",
                                            "scaling",
                                            "workout_id",
                                            "event_type",
                                            "start_section_normal",
                                            "start_section_reversed",
                                            "country",
                                            "banner_url",
                                            "event_url",
                                            "nodes_url",
                                            "nodes_version",
                                            "score",
                                            "start_at",
                                            "start_in",
                                            "organizer",
                                            "organizer_uuid",
                                            "organizer_country",
                                            "simple_description",
                                            "laps",
                                            "event_road_label",
                                            "gen_scene",
                                            "params_preset",
                                            "gotUser",
                                            "isTT",
                                            "isELI",
                                            "confirmation",
                                            "do_not_share"};
    // A record with nothing filled in is enough, because empty members are written too. A key left
    // out for being empty would shorten the list and fail here.
    EXPECT_EQ(KeysOf(WriteRecord(APIDef::RoadInfo{})), table);
}

// Event lists, an event's detail, the race status, the challenge and the event form's reply.
const ReadCase kEventCases[] = {
    {"all events: missing lists are empty, events are road records",
     [] {
         // A null list (completed) and lists that are not sent (subscribed, featured) end the same
         // way, as empty vectors. Unlike the directions of a segment reply, the difference is not
         // kept.
         auto d = Read<APIDef::EventData>(
             R"({"upcoming":[{"id":1,"code":"ABCDEFGHIJ","event_id":"77","type":3,
                 "event_type":"challenge"}],"completed":null})");
         ASSERT_TRUE(d);
         ASSERT_EQ(d->upcoming.size(), 1u);
         EXPECT_EQ(d->upcoming[0]->event_id, 77);
         EXPECT_EQ(d->upcoming[0]->event_type, "challenge");
         EXPECT_TRUE(d->completed.empty());
         EXPECT_TRUE(d->subscribed.empty());
         EXPECT_TRUE(d->featured.empty());
     }},
    {"event detail: sign-ups as session records, results with riders, parameters as text",
     [] {
         // The parameters become a map from text to text, whatever their JSON type: 3 turns into
         // "3", and null makes no entry at all.
         auto f = Read<APIDef::FullEventData>(R"({
             "subscribers":[{"uuid":"u1","short_name":"Ann","shortId":"12","ftp":250}],
             "results":[{"time":3723004,"avg_wpk":"3.25",
                         "user":{"uuid":"u1","short_name":"Ann","country":{"code1":"SE"}}}],
             "results_type":"1",
             "params":{"mass_start":"false","elimination_mode":"true","laps":3,"gap":null}})");
         ASSERT_TRUE(f);
         ASSERT_EQ(f->subscribers.size(), 1u);
         EXPECT_EQ(f->subscribers[0]->shortId, 12);
         EXPECT_EQ(f->subscribers[0]->ftp, 250);
         ASSERT_EQ(f->results.size(), 1u);
         EXPECT_EQ(f->results[0]->time, 3723004);
         EXPECT_FLOAT_EQ(f->results[0]->avg_wpk, 3.25f);
         // The order matters: user is tested first, and && stops there if it is empty, so country
         // is not reached through an empty pointer.
         ASSERT_TRUE(f->results[0]->user && f->results[0]->user->country);
         EXPECT_EQ(f->results[0]->user->country->code1, "SE");
         EXPECT_EQ(f->results_type, 1);
         // The value stays the word "false". Code that only asks whether the parameter is present
         // or non-empty would take it for switched on, so the text itself has to be compared.
         EXPECT_EQ(f->params.at("mass_start"), "false");
         EXPECT_EQ(f->params.at("elimination_mode"), "true");
         EXPECT_EQ(f->params.at("laps"), "3");
         // count() is used because at() throws std::out_of_range for a key the map does not hold.
         EXPECT_EQ(f->params.count("gap"), 0u);
         auto bare = Read<APIDef::FullEventData>(R"({"results_type":0})");
         ASSERT_TRUE(bare);
         EXPECT_TRUE(bare->params.empty());  // no race parameter to apply
     }},
    {"race status: flags as 0/1, counts as text",
     [] {
         // Null gives an empty server_uuid, the quoted "0" and "2" become numbers, and the bare 1
         // becomes a truth value.
         auto s = Read<APIDef::RaceStatusData>(
             R"({"server_uuid":null,"start_in":"0","signed_up":1,"laps":"2"})");
         ASSERT_TRUE(s);
         EXPECT_EQ(s->server_uuid, "");
         EXPECT_EQ(s->start_in, 0);
         EXPECT_TRUE(s->signed_up);
         EXPECT_EQ(s->laps, 2);
     }},
    {"challenge of a feed item: date-times, through the feed record",
     [] {
         // The challenge is read as a member of the feed record, so the nested pointer is covered
         // as well as the challenge's own members.
         auto a = Read<APIDef::CommunityActivity>(R"({"uuid":"f1","challenge":{"id":4,
             "start":"2024-05-01","end":"2024-05-31T23:59:59Z","is_private":"1"}})");
         ASSERT_TRUE(a && a->challenge);
         EXPECT_EQ(a->challenge->id, 4);
         ASSERT_TRUE(a->challenge->start && a->challenge->end);
         // A date without a time counts as midnight. In the line below, the T and the Z of the
         // longer form are gone from the text, so both forms print alike.
         EXPECT_EQ(a->challenge->start->Text(), "2024-05-01 00:00:00");
         EXPECT_EQ(a->challenge->end->Text(), "2024-05-31 23:59:59");
         EXPECT_FALSE(a->challenge->created_at);
         EXPECT_EQ(a->challenge->is_private, 1);
     }},
    {"event form reply: field errors, an empty list, ids as text",
     [] {
         // A field with an empty list and a field that is not sent look the same afterwards, so
         // emptiness is the one thing to test. The id is sent as a number and kept as text.
         auto e = Read<APIDef::OrganizeEventError>(
             R"({"name":["taken"],"laps":[],"id":991,"code":"ABCDEFGHIJ"})");
         ASSERT_TRUE(e);
         EXPECT_EQ(e->name, std::vector<std::string>{"taken"});
         EXPECT_TRUE(e->laps.empty());  // no laps error to mark
         EXPECT_TRUE(e->bots_min_pwr.empty());
         EXPECT_EQ(e->id, "991");
         EXPECT_EQ(e->code, "ABCDEFGHIJ");
     }},
};

// Walks the event table in the same way as the road table, with the case's name in the trace.
TEST(EventRecordsTest, ReadLeniently) {
    for (const auto& c : kEventCases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Three refusals in event records: a wrong container, a bad value deep in a list, and plain text
// where a list of errors belongs.
TEST(EventRecordsTest, MisfitsFailTheRead) {
    std::string why;
    EXPECT_FALSE(Read<APIDef::FullEventData>(R"({"params":["mass_start"]})", &why));
    EXPECT_NE(why.find("params"), std::string::npos) << why;
    // The index in the path counts from zero: entry 0 is good, entry 1 has the laps that are no
    // number, hence completed[1].laps. One bad entry fails the whole list, whereas a null entry in
    // a segment list is merely left out.
    EXPECT_FALSE(Read<APIDef::EventData>(R"({"completed":[{"id":1},{"laps":"many"}]})", &why));
    EXPECT_NE(why.find("completed[1].laps"), std::string::npos) << why;
    // Plain text is not wrapped into a list of one.
    EXPECT_FALSE(Read<APIDef::OrganizeEventError>(R"({"laps":"too many"})", &why));
}

}  // namespace
}  // namespace nolvi
