#include "platform/Record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolvi {
namespace {

enum class Status : int { Down = 0, Up = 1, Scheduled = 2 };

struct Scalars {
    int count = 7;
    float ratio = 1.5f;
    double avg = 0.25;
    bool flag = false;
    bool on = true;
    std::uint16_t shortId = 3;
    std::string name = "none";
    Status status = Status::Up;
    NOLVI_RECORD(Scalars, count, ratio, avg, flag, on, shortId, name, status);
};

// A holder like the API's: records refer to records declared after them.
struct Api {
    struct Road;
    struct Activity {
        std::string id;
        std::shared_ptr<Road> road;
        std::vector<std::shared_ptr<Road>> roads;
        std::vector<std::string> tags;
        std::vector<float> splits;
        std::optional<int> rank;
        std::map<std::string, std::string> links;
        Json extra;
        NOLVI_RECORD(Activity, id, road, roads, tags, splits, rank, links, extra);
    };
    struct Road {
        int id = 0;
        std::string label = "?";
        NOLVI_RECORD(Road, id, label);
    };
};

template <class T>
struct Envelope {
    int status = 0;
    T data;
    NOLVI_RECORD(Envelope, status, data);
};

struct Scalar64 {
    int m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0, m6 = 0, m7 = 0, m8 = 0, m9 = 0, m10 = 0, m11 = 0,
        m12 = 0, m13 = 0, m14 = 0, m15 = 0, m16 = 0, m17 = 0, m18 = 0, m19 = 0, m20 = 0, m21 = 0,
        m22 = 0, m23 = 0, m24 = 0, m25 = 0, m26 = 0, m27 = 0, m28 = 0, m29 = 0, m30 = 0, m31 = 0,
        m32 = 0, m33 = 0, m34 = 0, m35 = 0, m36 = 0, m37 = 0, m38 = 0, m39 = 0, m40 = 0, m41 = 0,
        m42 = 0, m43 = 0, m44 = 0, m45 = 0, m46 = 0, m47 = 0, m48 = 0, m49 = 0, m50 = 0, m51 = 0,
        m52 = 0, m53 = 0, m54 = 0, m55 = 0, m56 = 0, m57 = 0, m58 = 0, m59 = 0, m60 = 0, m61 = 0,
        m62 = 0, m63 = 0, m64 = 0;
    NOLVI_RECORD(Scalar64, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16,
                 m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32,
                 m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48,
                 m49, m50, m51, m52, m53, m54, m55, m56, m57, m58, m59, m60, m61, m62, m63, m64);
};

struct ScalarCase {
    const char* key;
    const char* sent;      // JSON value under the key
    const char* expected;  // JSON of the member afterwards, as written back
};

// Reads {key: sent} and checks the whole record written back: the one member changed (or kept its
// default) and every other member kept its default.
class ScalarLeniency : public testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarLeniency, ReadsOrKeepsDefault) {
    const ScalarCase& c = GetParam();
    Json in = Json::object();
    in[c.key] = Json::parse(c.sent);
    Json want = WriteRecord(Scalars{});
    want[c.key] = Json::parse(c.expected);
    EXPECT_EQ(WriteRecord(ReadRecord<Scalars>(in)), want) << c.key << " <- " << c.sent;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScalarLeniency,
    testing::Values(
        // numbers, and decimal text for numbers
        ScalarCase{"count", "12", "12"}, ScalarCase{"count", R"("12")", "12"},
        ScalarCase{"count", R"(" -12 ")", "-12"}, ScalarCase{"count", R"("+4")", "4"},
        ScalarCase{"count", "2.9", "2"}, ScalarCase{"count", R"("2.9")", "2"},
        ScalarCase{"count", R"("1e3")", "1000"}, ScalarCase{"ratio", R"("2.5")", "2.5"},
        ScalarCase{"ratio", "2", "2"}, ScalarCase{"avg", R"("1e-3")", "0.001"},
        ScalarCase{"shortId", "65535", "65535"}, ScalarCase{"status", "2", "2"},
        ScalarCase{"status", R"("0")", "0"},
        // text that is not a number, null, wrong shape
        ScalarCase{"count", R"("abc")", "7"}, ScalarCase{"count", R"("12abc")", "7"},
        ScalarCase{"count", R"("")", "7"}, ScalarCase{"count", "null", "7"},
        ScalarCase{"count", "[12]", "7"}, ScalarCase{"count", "true", "7"},
        ScalarCase{"ratio", R"("nan")", "1.5"}, ScalarCase{"ratio", R"("inf")", "1.5"},
        ScalarCase{"status", R"("Up")", "1"}, ScalarCase{"name", "{}", R"("none")"},
        ScalarCase{"name", "true", R"("none")"},
        // out of range keeps the default
        ScalarCase{"count", "1e30", "7"}, ScalarCase{"count", "-1e30", "7"},
        ScalarCase{"count", "2147483648", "7"}, ScalarCase{"count", R"("99999999999")", "7"},
        ScalarCase{"count", "18446744073709551615", "7"}, ScalarCase{"shortId", "65536", "3"},
        ScalarCase{"shortId", "-1", "3"}, ScalarCase{"ratio", "1e300", "1.5"},
        ScalarCase{"ratio", R"("1e300")", "1.5"}, ScalarCase{"status", "1e10", "1"},
        // numbers for text
        ScalarCase{"name", "5", R"("5")"}, ScalarCase{"name", "-3", R"("-3")"},
        ScalarCase{"name", "2.5", R"("2.5")"}, ScalarCase{"name", "0.1", R"("0.1")"},
        ScalarCase{"name", "12.0", R"("12")"},
        ScalarCase{"name", "18446744073709551615", R"("18446744073709551615")"},
        // bool forms
        ScalarCase{"flag", "true", "true"}, ScalarCase{"flag", "1", "true"},
        ScalarCase{"flag", R"("1")", "true"}, ScalarCase{"flag", R"("true")", "true"},
        ScalarCase{"flag", R"("True")", "true"}, ScalarCase{"on", "false", "false"},
        ScalarCase{"on", "0", "false"}, ScalarCase{"on", R"("0")", "false"},
        ScalarCase{"on", R"("false")", "false"}, ScalarCase{"flag", "2", "false"},
        ScalarCase{"flag", R"("yes")", "false"}, ScalarCase{"on", "[]", "true"}));

TEST(Record, MissingAndUnknownKeysKeepDefaults) {
    Scalars s =
        ReadRecord<Scalars>(Json::parse(R"({"bogus": 1, "Count": 5, "nested": {"a": []}})"));
    EXPECT_EQ(WriteRecord(s), WriteRecord(Scalars{}));
    // Not an object at all: the record stays as it was.
    EXPECT_EQ(WriteRecord(ReadRecord<Scalars>(Json::parse("[1, 2]"))), WriteRecord(Scalars{}));
}

TEST(Record, NestedSharedListsAndMaps) {
    auto a = ReadRecord<std::shared_ptr<Api::Activity>>(Json::parse(R"({
        "id": 42,
        "road": {"id": "9", "label": "Col"},
        "roads": [{"id": 1}, null, 5, {"label": "B"}],
        "tags": ["a", 3, {}, "b"],
        "splits": [1, "2.5", "x"],
        "rank": "4",
        "links": {"strava": "s", "n": 1, "bad": []},
        "extra": {"keep": [1, {"as": "is"}]}
    })"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, "42");
    ASSERT_TRUE(a->road);
    EXPECT_EQ(a->road->id, 9);
    EXPECT_EQ(a->road->label, "Col");
    // Elements that are not records are dropped, so the list holds no null.
    ASSERT_EQ(a->roads.size(), 2u);
    EXPECT_EQ(a->roads[0]->id, 1);
    EXPECT_EQ(a->roads[0]->label, "?");
    EXPECT_EQ(a->roads[1]->label, "B");
    EXPECT_EQ(a->tags, (std::vector<std::string>{"a", "3", "b"}));
    EXPECT_EQ(a->splits, (std::vector<float>{1.f, 2.5f}));
    EXPECT_EQ(a->rank, 4);
    EXPECT_EQ(a->links, (std::map<std::string, std::string>{{"n", "1"}, {"strava", "s"}}));
    EXPECT_EQ(a->extra, Json::parse(R"({"keep": [1, {"as": "is"}]})"));
}

TEST(Record, WrongShapeKeepsDefault) {
    Api::Activity before;
    before.road = std::make_shared<Api::Road>();
    before.tags = {"t"};
    before.rank = 1;
    auto shared = before.road;
    Api::Activity a = before;
    ASSERT_TRUE(TryParseRecord(
        R"({"road": [1], "roads": {"id": 1}, "tags": "t2", "splits": 3, "rank": {}, "links": []})",
        a));
    EXPECT_EQ(a.road, shared);
    EXPECT_TRUE(a.roads.empty());
    EXPECT_EQ(a.tags, before.tags);
    EXPECT_EQ(a.rank, 1);
    // A record read into a shared member gets a fresh object; the shared one is not changed.
    ASSERT_TRUE(TryParseRecord(R"({"road": {"id": 8}})", a));
    EXPECT_EQ(a.road->id, 8);
    EXPECT_EQ(shared->id, 0);
}

TEST(Record, WritesInDeclarationOrderAndRoundTrips) {
    Api::Activity a;
    a.id = "z1";
    a.road = std::make_shared<Api::Road>(Api::Road{5, "Alpe"});
    a.roads = {a.road, a.road};
    a.splits = {0.1f, 2};
    a.links = {{"tp", "u"}};
    EXPECT_EQ(WriteRecord(a).dump(),
              R"({"id":"z1","road":{"id":5,"label":"Alpe"},"roads":[{"id":5,"label":"Alpe"},)"
              R"({"id":5,"label":"Alpe"}],"tags":[],"splits":[0.1,2.0],"rank":null,)"
              R"("links":{"tp":"u"},"extra":null})");

    Api::Activity back;
    ASSERT_TRUE(TryParseRecord(WriteRecord(a).dump(), back));
    EXPECT_EQ(WriteRecord(back), WriteRecord(a));
    EXPECT_EQ(back.splits[0], 0.1f);

    Scalars s;
    s.status = Status::Scheduled;
    s.name = "n";
    EXPECT_EQ(WriteRecord(s).dump(),
              R"({"count":7,"ratio":1.5,"avg":0.25,"flag":false,"on":true,"shortId":3,)"
              R"("name":"n","status":2})");
    // nlohmann's own conversions use the same functions.
    Json j = s;
    EXPECT_EQ(j.get<Scalars>().status, Status::Scheduled);
}

TEST(Record, TemplateRecordAndSixtyFourMembers) {
    auto e = ReadRecord<Envelope<std::vector<std::shared_ptr<Api::Road>>>>(
        Json::parse(R"({"status": "200", "data": [{"id": 3}]})"));
    EXPECT_EQ(e.status, 200);
    ASSERT_EQ(e.data.size(), 1u);
    EXPECT_EQ(e.data[0]->id, 3);

    auto m = ReadRecord<Scalar64>(Json::parse(R"({"m1": 1, "m33": "33", "m64": 64})"));
    EXPECT_EQ(m.m1, 1);
    EXPECT_EQ(m.m33, 33);
    EXPECT_EQ(m.m64, 64);
    Json w = WriteRecord(m);
    EXPECT_EQ(w.size(), 64u);
    EXPECT_EQ(w.back(), 64);
}

TEST(Record, TryParseRefusesBadText) {
    Api::Road r{1, "kept"};
    for (std::string bad : {"", "{", R"({"id": 2,})", "[]", "\"text\"", "{\"id\":\xff}"}) {
        EXPECT_FALSE(TryParseRecord(bad, r)) << bad;
    }
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(r.label, "kept");
    // Deep nesting is refused before parsing: copying it into a Json member would overflow the
    // stack.
    Api::Activity a;
    std::string deep =
        R"({"id": 2, "extra": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(TryParseRecord(deep, a));
    EXPECT_EQ(a.id, "");
    // Brackets inside texts do not count.
    EXPECT_TRUE(TryParseRecord(R"({"id": 2, "label": ")" + std::string(1000, '[') + "\"}", r));
    EXPECT_EQ(r.id, 2);
}

}  // namespace
}  // namespace nolvi
