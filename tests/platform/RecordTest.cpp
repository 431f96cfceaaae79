#include "platform/Record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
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

// Every member type of a record, for the table below.
struct Members {
    int count = 7;
    std::int64_t big = 0;
    std::uint16_t shortId = 3;
    float ratio = 1.5f;
    double avg = 0.25;
    bool flag = false;
    bool on = true;
    std::string name = "none";
    Status status = Status::Up;
    std::optional<int> rank;
    std::shared_ptr<Api::Road> road;
    std::vector<int> ids;
    std::vector<std::shared_ptr<Api::Road>> roads;
    std::map<std::string, int> counts;
    Json extra;
    std::string note = "-";
    NOLVI_RECORD(Members, count, big, shortId, ratio, avg, flag, on, name, status, rank, road, ids,
                 roads, counts, extra, note);
};

struct FitCase {
    const char* key;
    const char* sent;  // JSON value under the key
    bool fits;
    const char* read;  // fits: JSON of the member afterwards, as written back
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.key << " <- " << c.sent;
}

// Reads {key: sent} into a default record. A value that fits changes that one member; one that
// does not fails the whole read and leaves the record as it was.
class MemberFit : public testing::TestWithParam<FitCase> {};

TEST_P(MemberFit, ReadsOrFailsTheWholeRecord) {
    const FitCase& c = GetParam();
    // "note" comes first: a read that fails takes back what it had already read.
    const std::string body = std::string(R"({"note": "set", ")") + c.key + "\": " + c.sent + "}";
    Members m;
    Json want = WriteRecord(Members{});
    if (c.fits) {
        want[c.key] = Json::parse(c.read);
        want["note"] = "set";
    }
    EXPECT_EQ(TryParseRecord(body, m), c.fits) << c.key << " <- " << c.sent;
    EXPECT_EQ(WriteRecord(m), want) << c.key << " <- " << c.sent;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemberFit,
    testing::Values(
        // integers: numbers, decimal text, integral floats; null keeps the default
        FitCase{"count", "12", true, "12"}, FitCase{"count", R"("12")", true, "12"},
        FitCase{"count", R"(" -12 ")", true, "-12"}, FitCase{"count", R"("+4")", true, "4"},
        FitCase{"count", "2.0", true, "2"}, FitCase{"count", R"("1e3")", true, "1000"},
        FitCase{"count", "null", true, "7"}, FitCase{"count", "-2147483648", true, "-2147483648"},
        FitCase{"big", "9007199254740993", true, "9007199254740993"},
        FitCase{"shortId", "65535", true, "65535"},
        // ... a fraction, out of range, text that is no number, another shape
        FitCase{"count", "2.9", false, ""}, FitCase{"count", R"("2.9")", false, ""},
        FitCase{"count", "1e10", false, ""}, FitCase{"count", "2147483648", false, ""},
        FitCase{"count", "-2147483649", false, ""}, FitCase{"count", "1e30", false, ""},
        FitCase{"count", R"("99999999999")", false, ""},
        FitCase{"count", "18446744073709551615", false, ""},
        FitCase{"big", "9223372036854775808", false, ""}, FitCase{"shortId", "65536", false, ""},
        FitCase{"shortId", "-1", false, ""}, FitCase{"count", R"("abc")", false, ""},
        FitCase{"count", R"("12abc")", false, ""}, FitCase{"count", R"("")", false, ""},
        FitCase{"count", "true", false, ""}, FitCase{"count", "[12]", false, ""},
        FitCase{"count", R"({"x": 1})", false, ""},
        // floating point: the member's own range
        FitCase{"ratio", R"("2.5")", true, "2.5"}, FitCase{"ratio", "2", true, "2"},
        FitCase{"avg", R"("1e-3")", true, "0.001"}, FitCase{"avg", "1e300", true, "1e300"},
        FitCase{"ratio", "1e300", false, ""}, FitCase{"ratio", R"("1e300")", false, ""},
        FitCase{"ratio", "-1e39", false, ""}, FitCase{"ratio", R"("nan")", false, ""},
        FitCase{"avg", R"("inf")", false, ""}, FitCase{"avg", "[1.5]", false, ""},
        // bool: true/false and the numbers 0 and 1
        FitCase{"flag", "true", true, "true"}, FitCase{"flag", "1", true, "true"},
        FitCase{"on", "false", true, "false"}, FitCase{"on", "0", true, "false"},
        FitCase{"flag", "2", false, ""}, FitCase{"flag", "0.5", false, ""},
        FitCase{"flag", R"("true")", false, ""}, FitCase{"flag", R"("1")", false, ""},
        FitCase{"on", "[]", false, ""},
        // text: numbers as their shortest decimal text
        FitCase{"name", "5", true, R"("5")"}, FitCase{"name", "-3", true, R"("-3")"},
        FitCase{"name", "2.5", true, R"("2.5")"}, FitCase{"name", "0.1", true, R"("0.1")"},
        FitCase{"name", "12.0", true, R"("12")"},
        FitCase{"name", "18446744073709551615", true, R"("18446744073709551615")"},
        FitCase{"name", "true", false, ""}, FitCase{"name", "{}", false, ""},
        FitCase{"name", R"(["a"])", false, ""},
        // enumerations: any integer of the underlying type, also as text
        FitCase{"status", "2", true, "2"}, FitCase{"status", R"("0")", true, "0"},
        FitCase{"status", "7", true, "7"}, FitCase{"status", R"("Up")", false, ""},
        FitCase{"status", "1e10", false, ""}, FitCase{"status", "1.5", false, ""},
        // optional and shared records: null is none, anything else must fit
        FitCase{"rank", R"("4")", true, "4"}, FitCase{"rank", "null", true, "null"},
        FitCase{"rank", "{}", false, ""},
        FitCase{"road", R"({"id": "9", "more": 1})", true, R"({"id": 9, "label": "?"})"},
        FitCase{"road", "null", true, "null"}, FitCase{"road", "[1]", false, ""},
        FitCase{"road", R"("x")", false, ""}, FitCase{"road", R"({"id": "x"})", false, ""},
        FitCase{"road", R"({"label": {}})", false, ""},
        // lists and text maps: null elements are left out, every other one must fit
        FitCase{"ids", R"([1, "2", null])", true, "[1, 2]"}, FitCase{"ids", "[]", true, "[]"},
        FitCase{"ids", R"([1, "x"])", false, ""}, FitCase{"ids", "[1, 2.5]", false, ""},
        FitCase{"ids", R"({"0": 1})", false, ""}, FitCase{"ids", "3", false, ""},
        FitCase{"ids", R"("1,2")", false, ""},
        FitCase{"roads", R"([{"id": 1}, null])", true, R"([{"id": 1, "label": "?"}])"},
        FitCase{"roads", R"([{"id": 1}, 5])", false, ""},
        FitCase{"roads", R"([{"id": 1}, {"id": 1e10}])", false, ""},
        FitCase{"counts", R"({"a": 1, "b": "2", "c": null})", true, R"({"a": 1, "b": 2})"},
        FitCase{"counts", R"({"a": []})", false, ""}, FitCase{"counts", "[]", false, ""},
        // a JSON member takes anything as it came
        FitCase{"extra", R"([1, {"as": "is"}])", true, R"([1, {"as": "is"}])"},
        FitCase{"extra", R"("x")", true, R"("x")"}));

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
        "roads": [{"id": 1}, null, {"label": "B"}],
        "tags": ["a", 3, null, "b"],
        "splits": [1, "2.5"],
        "rank": "4",
        "links": {"strava": "s", "n": 1, "gone": null},
        "extra": {"keep": [1, {"as": "is"}]}
    })"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, "42");
    ASSERT_TRUE(a->road);
    EXPECT_EQ(a->road->id, 9);
    EXPECT_EQ(a->road->label, "Col");
    // Null elements are left out, so the list holds no null record.
    ASSERT_EQ(a->roads.size(), 2u);
    EXPECT_EQ(a->roads[0]->id, 1);
    EXPECT_EQ(a->roads[0]->label, "?");
    EXPECT_EQ(a->roads[1]->label, "B");
    EXPECT_EQ(a->tags, (std::vector<std::string>{"a", "3", "b"}));
    EXPECT_EQ(a->splits, (std::vector<float>{1.f, 2.5f}));
    EXPECT_EQ(a->rank, 4);
    EXPECT_EQ(a->links, (std::map<std::string, std::string>{{"n", "1"}, {"strava", "s"}}));
    EXPECT_EQ(a->extra, Json::parse(R"({"keep": [1, {"as": "is"}]})"));

    // One element deep inside that does not fit: nothing at all is read.
    EXPECT_EQ(ReadRecord<std::shared_ptr<Api::Activity>>(
                  Json::parse(R"({"id": 1, "roads": [{"id": 1}, {"id": [2]}]})")),
              nullptr);
    Json bad = Json::parse(R"({"id": 1, "splits": ["x"]})");
    EXPECT_FALSE(TryReadRecord(bad, *a));
    EXPECT_EQ(a->id, "42");
}

TEST(Record, WrongShapeFailsTheRead) {
    Api::Activity before;
    before.id = "kept";
    before.road = std::make_shared<Api::Road>();
    before.tags = {"t"};
    before.rank = 1;
    auto shared = before.road;
    for (const char* body :
         {R"({"id": "new", "road": [1]})", R"({"id": "new", "roads": {"id": 1}})",
          R"({"id": "new", "tags": "t2"})", R"({"id": "new", "splits": 3})",
          R"({"id": "new", "rank": {}})", R"({"id": "new", "links": []})",
          R"({"id": "new", "links": {"a": {}}})", R"({"id": {"new": 1}})"}) {
        Api::Activity a = before;
        EXPECT_FALSE(TryParseRecord(body, a)) << body;
        EXPECT_EQ(a.id, "kept") << body;
        EXPECT_EQ(a.road, shared) << body;
        EXPECT_TRUE(a.roads.empty()) << body;
        EXPECT_EQ(a.tags, before.tags) << body;
        EXPECT_EQ(a.rank, 1) << body;
    }
    // A record read into a shared member gets a fresh object; the shared one is not changed.
    Api::Activity a = before;
    ASSERT_TRUE(TryParseRecord(R"({"road": {"id": 8}})", a));
    EXPECT_EQ(a.road->id, 8);
    EXPECT_EQ(shared->id, 0);
}

struct Holder {
    struct Data {
        Status status = Status::Down;
        int interval = 0;
        std::vector<std::shared_ptr<Api::Road>> roads;
        NOLVI_RECORD(Data, status, interval, roads);
    };
    int status = 0;
    std::shared_ptr<Data> data;
    NOLVI_RECORD(Holder, status, data);
};

// The reason names the member by its path and the JSON kind, never the value (it may be secret).
TEST(Record, SaysWhereTheReadFailedWithoutTheValue) {
    struct Case {
        const char* body;
        const char* why;
    };
    for (const Case& c : {
             Case{R"({"status": 200, "data": {"status": "abc", "interval": 1}})",
                  "data.status: text that is no number where an enumeration belongs"},
             Case{R"({"data": {"interval": 1e300}})",
                  "data.interval: a number out of range where a whole number belongs"},
             Case{R"({"data": "s3cr3t"})", "data: text where a record belongs"},
             Case{R"({"data": {"roads": [{"id": 1}, {"label": {"tok": "s3cr3t"}}]}})",
                  "data.roads[1].label: an object where text belongs"},
             Case{R"([1])", "a list where a record belongs"},
             Case{R"({"data": )", "not JSON"},
         }) {
        Holder h;
        std::string why;
        EXPECT_FALSE(TryParseRecord(c.body, h, &why)) << c.body;
        EXPECT_EQ(why.substr(0, std::string_view(c.why).size()), c.why) << c.body;
        EXPECT_EQ(why.find("s3cr3t"), std::string::npos) << why;
        EXPECT_EQ(h.data, nullptr);
    }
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
    // ... and throw their type error when the value does not fit.
    j["count"] = "many";
    EXPECT_THROW(j.get<Scalars>(), Json::type_error);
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
