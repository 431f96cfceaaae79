/*
 * Pins how JSON from the account service becomes records and how records are written back. A read
 * converts what it leniently can; a value that cannot be converted either keeps the member's
 * default and logs a warning, or fails the whole read with a null result and a message that starts
 * with the member's path. Which of the two applies depends on the record and the member, and both
 * sides are tested. Date-times pass through DateTime, which counts seconds from 1970 in UTC and
 * writes one format.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordCases.h"
#include "backend/APIDef.h"
#include "backend/UserLogin.h"
#include "support/LogCapture.h"

namespace nolvi {
namespace {

using testing::KeysOf;
using testing::Read;
using testing::ReadCase;

// Reading: one case per shape (flat, nested record, list of records, text lists, enumeration,
// date-time), each with the leniencies that shape meets in replies.

const ReadCase kReadCases[] = {
    {"flat: number for text, text for number, null, missing, unknown key",
     [] {
         // The number 44 turns into the text "44" and the text "12" into a number; null reads like
         // a missing key and leaves the default. Unknown keys are skipped, even one that holds an
         // object with a list in it.
         auto c = Read<APIDef::CountriesData>(
             R"({"id":"12","code1":44,"name":null,"flag":{"x":[1]},"extra":"?"})");
         ASSERT_TRUE(c);
         EXPECT_EQ(c->id, 12);
         EXPECT_EQ(c->code1, "44");
         EXPECT_EQ(c->name, "");
         EXPECT_EQ(c->hidden, 0);  // missing: offered in the pickers
     }},
    {"flat: floats from text, a whole float for an int, flags as 0/1",
     [] {
         // 3600000.0 fits an int because it has no fraction, whereas 1.5 fails for an id in
         // MisfitsFailTheRead. Blanks around a number in text are ignored, and "1e2" is read with
         // its exponent as 100.
         auto s = Read<APIDef::SummaryRideInfo>(
             R"({"ride_time":3600000.0,"max_speed":" 12.5 ","tss":"1e2","ifs":0.75})");
         ASSERT_TRUE(s);
         EXPECT_EQ(s->ride_time, 3600000);
         EXPECT_FLOAT_EQ(s->max_speed, 12.5f);
         EXPECT_FLOAT_EQ(s->tss, 100.f);
         EXPECT_FLOAT_EQ(s->ifs, 0.75f);
         EXPECT_EQ(s->distance, 0);
         auto linked = Read<APIDef::ServiceConnected>(R"({"connected":1,"url":"https://x/d"})");
         ASSERT_TRUE(linked);
         EXPECT_TRUE(linked->connected);
         // The whole envelope read as the status record: the rest is ignored.
         auto shop = Read<APIDef::ShopResponse>(R"({"status":"200","data":{"id":4}})");
         ASSERT_TRUE(shop);
         EXPECT_EQ(shop->status, 200);
     }},
    {"nested records and a list of records; a missing nested record stays absent",
     [] {
         auto u = Read<APIDef::UserInfo>(R"({"short_name":"Ann","activities":"7",
             "country":{"id":3,"code1":"SE","hidden":"1"},
             "products":[{"id":1,"type":3,"weight":"0.35"},null,{"id":"2","asset_id":9}]})");
         ASSERT_TRUE(u);
         EXPECT_EQ(u->activities, 7);
         ASSERT_TRUE(u->country);
         EXPECT_EQ(u->country->code1, "SE");
         EXPECT_EQ(u->country->hidden, 1);
         ASSERT_EQ(u->products.size(), 2u);  // the null element is left out
         EXPECT_EQ(u->products[0]->type, 3);
         EXPECT_FLOAT_EQ(u->products[0]->weight, 0.35f);
         EXPECT_EQ(u->products[1]->asset_id, 9);
         EXPECT_FALSE(u->avatar);
     }},
    {"a record nested in a record",
     [] {
         auto s = Read<APIDef::StaticDataPhrases>(
             R"({"urls":{"orvane_roads_email":"roads@x","workouts_email":7}})");
         ASSERT_TRUE(s && s->urls);
         EXPECT_EQ(s->urls->orvane_roads_email, "roads@x");
         EXPECT_EQ(s->urls->workouts_email, "7");
     }},
    {"a page of riders",
     [] {
         auto p = Read<APIDef::UserActiveData>(
             R"({"page":"2","list":[{"section":14,"direction":"1","avg_wpk":"3.2","distance":900},
                 {"uuid":"b"}]})");
         ASSERT_TRUE(p);
         EXPECT_EQ(p->page, 2);
         ASSERT_EQ(p->list.size(), 2u);
         EXPECT_EQ(p->list[0]->section, "14");
         EXPECT_DOUBLE_EQ(p->list[0]->avg_wpk, 3.2);
         EXPECT_EQ(p->list[1]->direction, "");
     }},
    {"text lists: a field is marked only when its list is present",
     [] {
         // Conversion also applies inside a list, so 8 becomes "8". captcha is no member of this
         // record and is skipped.
         auto e = Read<APIDef::RegisterDataError>(
             R"({"email":["taken"],"password":["too short",8],"captcha":["?"]})");
         ASSERT_TRUE(e);
         EXPECT_EQ(e->email, std::vector<std::string>{"taken"});
         EXPECT_EQ(e->password, (std::vector<std::string>{"too short", "8"}));
         EXPECT_TRUE(e->fname.empty());
         auto pin = Read<APIDef::PinError>(R"({"pin":["wrong pin"]})");
         ASSERT_TRUE(pin);
         EXPECT_EQ(pin->pin.size(), 1u);
     }},
    {"enumeration as its integer, also as text",
     [] {
         auto s = Read<APIDef::ServerStatus>(R"({"status":"2","interval":3600})");
         ASSERT_TRUE(s);
         // The reply carries the enumerator's integer, so ServerMaintenanceScheduled has to stay
         // 2.
         EXPECT_EQ(s->status, APIDef::ServerStatus::StatusType::ServerMaintenanceScheduled);
         EXPECT_EQ(s->interval, 3600);
     }},
    {"date-times and the 16-bit short id",
     [] {
         // A date without a time means midnight. null and a missing key both leave a date-time
         // absent, as updated_at and tos_accepted_at show. 65535 is the largest value that 16 bits
         // hold; 70000 fails in MisfitsFailTheRead.
         auto r = Read<APIDef::RegisterData>(
             R"({"birthday":"1990-05-17","created_at":"2024-03-09T17:05:00Z",
                 "updated_at":null,"shortId":"65535","country":{"id":5}})");
         ASSERT_TRUE(r);
         ASSERT_TRUE(r->birthday);
         EXPECT_EQ(r->birthday->Text(), "1990-05-17 00:00:00");
         ASSERT_TRUE(r->created_at);
         EXPECT_EQ(r->created_at->unix, 1710003900);
         EXPECT_FALSE(r->updated_at);
         EXPECT_FALSE(r->tos_accepted_at);
         EXPECT_EQ(r->shortId, 65535);
         ASSERT_TRUE(r->country);
         EXPECT_EQ(r->country->id, 5);
     }},
};

// Members the app only carries: an odd value keeps the default, with one warning that names
// its path (never the value); a date that is no date reads as absent.
TEST(AccountRecords, CarriedMembersThatDoNotFitKeepTheirDefaults) {
    // Has to exist before the read, whose warnings it counts.
    testing::LogCapture log;
    // Ten members carry something unfit, such as an empty text or "0,4" for a number, an object or
    // list for a plain value, or a date that does not exist. Their neighbours are still read, and
    // a product with unusable details keeps its place in the list.
    auto u = Read<UserLogin::Data>(
        R"({"uuid":"u1","height":"","frontal_area":"0,4","gender":{"m":1},"fname":["A"],)"
        R"("birthday":"0000-00-00 00:00:00","client_debug":"yes","user_weight":70,)"
        R"("country":{"id":5,"name":true},)"
        R"("avatar":{"id":3,"name":7,"created_at":"0000-00-00 00:00:00",)"
        R"("updated_at":"2024-03-09 19:05:00+0200"},)"
        R"("products":[{"id":1,"details":{},"created_at":1710003900},)"
        R"({"id":2,"created_at":"2023-02-29 10:00:00"}]})");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->uuid, "u1");
    EXPECT_EQ(u->height, 0);
    EXPECT_FLOAT_EQ(u->frontal_area, 0);
    EXPECT_EQ(u->gender, 0);
    EXPECT_EQ(u->fname, "");
    EXPECT_EQ(u->birthday, "0000-00-00 00:00:00");  // a text member: as it came
    EXPECT_FALSE(u->client_debug);
    EXPECT_FLOAT_EQ(u->user_weight, 70);
    ASSERT_TRUE(u->country && u->avatar);
    EXPECT_EQ(u->country->id, 5);
    EXPECT_EQ(u->country->name, "");
    // A number for a text is a normal conversion, so avatar.name gives no warning and does not
    // appear in the list below.
    EXPECT_EQ(u->avatar->name, "7");
    EXPECT_FALSE(u->avatar->created_at);
    ASSERT_TRUE(u->avatar->updated_at);
    EXPECT_EQ(u->avatar->updated_at->unix, 1710003900);
    ASSERT_EQ(u->products.size(), 2u);
    EXPECT_FALSE(u->products[0]->created_at);
    EXPECT_FALSE(u->products[1]->created_at);
    const std::vector<std::string> paths = {"height",
                                            "frontal_area",
                                            "gender",
                                            "fname",
                                            "client_debug",
                                            "country.name",
                                            "avatar.created_at",
                                            "products[0].details",
                                            "products[0].created_at",
                                            "products[1].created_at"};
    // The prefix and the closing colon fence the path in, so "height" or "gender" counts for the
    // top-level member alone. The total afterwards shows that no other member was warned about.
    for (const auto& path : paths) EXPECT_EQ(log.Count("Record: " + path + ": "), 1) << path;
    EXPECT_EQ(log.Count("Record: "), static_cast<int>(paths.size()));
    EXPECT_EQ(log.Count("0,4"), 0) << "the value itself is never logged";

    // A date read on its own: no date is no value; "+hhmm" is an offset.
    auto r = Read<APIDef::RegisterData>(
        R"({"birthday":"","created_at":"2024-03-09 12:35:00-0430","updated_at":5})");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->birthday);
    EXPECT_FALSE(r->updated_at);
    // 12:35 at offset -0430 is 17:05 UTC: going back to UTC adds the hours of a negative offset.
    ASSERT_TRUE(r->created_at);
    EXPECT_EQ(r->created_at->unix, 1710003900);
}

TEST(AccountRecords, ReadsLeniently) {
    // An ASSERT that fails inside check() leaves that function and not this loop, so the remaining
    // cases still run, and the trace tells which case failed.
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// A value that fits no leniency fails the whole read and names where, never what.
TEST(AccountRecords, MisfitsFailTheRead) {
    struct Case {
        std::function<bool(std::string*)> read;
        const char* path;
    };
    // type_identity passes the record type as an ordinary argument without building a record. The
    // returned function keeps just the pointer to the JSON, which is a string literal and so stays
    // valid.
    auto reads = [](auto tag, const char* json) {
        using T = typename decltype(tag)::type;
        return [json](std::string* why) { return Read<T>(json, why) != nullptr; };
    };
    // The same input can end differently by record: an empty height keeps its default in
    // UserLogin::Data but fails RegisterData. A list member needs a list, so one product without
    // brackets fails even in UserLogin::Data. List positions in a path count from 0, hence
    // products[1].id for the 1.5.
    const Case cases[] = {
        {reads(std::type_identity<APIDef::CountriesData>{}, R"({"id":"twelve"})"), "id"},
        {reads(std::type_identity<APIDef::UserInfo>{}, R"({"country":[]})"), "country"},
        {reads(std::type_identity<APIDef::UserInfo>{}, R"({"products":[{"id":1},{"id":1.5}]})"),
         "products[1].id"},
        {reads(std::type_identity<APIDef::RegisterData>{}, R"({"shortId":70000})"), "shortId"},
        {reads(std::type_identity<APIDef::ServiceConnected>{}, R"({"connected":"yes"})"),
         "connected"},
        {reads(std::type_identity<APIDef::RegisterDataError>{}, R"({"email":"taken"})"), "email"},
        {reads(std::type_identity<APIDef::ServerStatus>{}, R"({"status":"up"})"), "status"},
        // In the records read leniently, what the app acts on and every list shape stay strict.
        {reads(std::type_identity<APIDef::Product>{}, R"({"weight":"0,4"})"), "weight"},
        {reads(std::type_identity<APIDef::AvatarClass>{}, R"({"asset_id":""})"), "asset_id"},
        {reads(std::type_identity<APIDef::CountriesData>{}, R"({"hidden":"no"})"), "hidden"},
        {reads(std::type_identity<UserLogin::Data>{}, R"({"shortId":""})"), "shortId"},
        {reads(std::type_identity<UserLogin::Data>{}, R"({"user_weight":"68,5"})"), "user_weight"},
        {reads(std::type_identity<UserLogin::Data>{}, R"({"products":{"id":1}})"), "products"},
        {reads(std::type_identity<UserLogin::Data>{}, R"({"avatar":"none"})"), "avatar"},
        {reads(std::type_identity<UserLogin::Data>{}, R"({"products":[{"id":"x"}]})"),
         "products[0].id"},
        // Outside them a plain member still fails the read.
        {reads(std::type_identity<APIDef::RegisterData>{}, R"({"height":""})"), "height"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_FALSE(c.read(&why));
        // The search from position 0 succeeds only when the message begins with the path, and the
        // colon keeps "id" from matching a longer name.
        EXPECT_EQ(why.rfind(std::string(c.path) + ": ", 0), 0u) << why;
        // "twelve" is the value in the first case; finding it would mean that the message quotes
        // its input.
        EXPECT_EQ(why.find("twelve"), std::string::npos) << why;
    }
}

template <class T>
std::vector<std::string> WrittenKeys(const T& v) {
    std::vector<std::string> keys;
    // Held in a variable so that it lives as long as the loop over its items. The keys come in the
    // order the JSON object keeps, which must be the order of insertion for the lists below to
    // match.
    Json j = WriteRecord(v);
    for (const auto& [k, _] : j.items()) keys.push_back(k);
    return keys;
}

// Written records list every key in table order; absent members are null.
TEST(AccountRecords, WritesKeysInTableOrder) {
    using K = std::vector<std::string>;
    EXPECT_EQ(
        WrittenKeys(APIDef::SummaryRideInfo{}),
        (K{"distance", "climbed", "ride_time", "max_power", "avg_power", "max_speed", "avg_speed",
           "avg_cadence", "max_cadence", "avg_heart_rate", "max_heart_rate", "ifs", "tss"}));
    EXPECT_EQ(WrittenKeys(APIDef::UserInfo{}),
              (K{"fname", "lname", "weight", "activities", "climbed", "distance", "gender",
                 "short_name", "country", "products", "avatar"}));
    EXPECT_EQ(
        WrittenKeys(APIDef::RegisterData{}),
        (K{"email",      "fname",      "lname",  "password",    "confirm",         "weight",
           "height",     "gender",     "units",  "birthday",    "country",         "country_id",
           "newsletter", "status",     "uuid",   "tos_version", "tos_accepted_at", "updated_at",
           "created_at", "short_name", "shortId"}));
    EXPECT_EQ(
        WrittenKeys(APIDef::RegisterDataError{}),
        (K{"email",      "fname",    "lname",       "password",        "confirm",    "weight",
           "height",     "birthday", "newsletter",  "status",          "country_id", "terms",
           "privacy",    "uuid",     "tos_version", "tos_accepted_at", "updated_at", "created_at",
           "short_name", "gender",   "units"}));
    EXPECT_EQ(WrittenKeys(APIDef::UserActive{}),
              (K{"section", "direction", "uuid", "name", "country", "avg_wpk", "distance", "weight",
                 "server_uuid", "road_name", "road_label"}));
    EXPECT_EQ(WrittenKeys(Partner_urls{}), (K{"mobile_home_banner", "mobile_home_link"}));

    // The time goes out in the format of DateTime::Text, with no T and no offset, although both
    // are accepted on reading.
    APIDef::AvatarClass a;
    a.created_at = DateTime{1710003900};
    EXPECT_EQ(WriteRecord(a).dump(),
              R"({"id":0,"asset_id":0,"name":"","gender":0,"created_at":"2024-03-09 17:05:00",)"
              R"("updated_at":null})");
}

// What is written reads back to the same record, nested records and date-times included.
TEST(AccountRecords, WrittenRecordReadsBack) {
    // The result is compared as text, so this input already has the written form: table order, no
    // blanks, unset members spelled out as null. A key in another place would fail the last line
    // though the record is the same.
    const char* json =
        R"({"fname":"Ann","lname":"","weight":61,"activities":3,"climbed":1200,"distance":5000,)"
        R"("gender":1,"short_name":"A","country":{"id":3,"code1":"SE","name":"Sweden","hidden":0},)"
        R"("products":[{"id":1,"name":"Bike","type":0,"details":"","asset_id":4,"weight":8.2,)"
        R"("renders_url":"","snapshots_url":"","created_at":"1969-12-31 23:59:59"}],)"
        R"("avatar":null})";
    auto u = Read<APIDef::UserInfo>(json);
    ASSERT_TRUE(u);
    // One second before 1970 is -1, an ordinary value here and not a sign of failure.
    EXPECT_EQ(u->products.at(0)->created_at->unix, -1);
    EXPECT_EQ(WriteRecord(*u).dump(), json);
}

TEST(DateTime, ParsesTheFormatAndItsVariants) {
    struct Case {
        const char* text;
        std::int64_t unix;
    };
    // The offset is taken off to reach UTC: 19:05+02:00 and 12:35-04:30 are both 17:05. A fraction
    // is dropped, so 17:05:00.250 gives the whole second, and a bare date stands for its midnight.
    const Case good[] = {
        {"1970-01-01 00:00:00", 0},
        {"2024-03-09 17:05:00", 1710003900},
        {"2024-03-09T17:05:00", 1710003900},
        {"2024-03-09T17:05:00.250Z", 1710003900},
        {"2024-03-09T19:05:00+02:00", 1710003900},
        {"2024-03-09 12:35:00-04:30", 1710003900},
        {"2024-03-09 12:35:00-0430", 1710003900},
        {"2024-03-09T17:05:00+0000", 1710003900},
        {"2024-02-29", 1709164800},  // leap day
        {"1969-12-31 23:59:59", -1},
        {"0001-01-01 00:00:00", -62135596800},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        auto t = DateTime::Parse(c.text);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->unix, c.unix);
        // Written in the one format, and read back unchanged.
        EXPECT_EQ(DateTime::Parse(t->Text()), t);
    }
    EXPECT_EQ(DateTime{1710003900}.Text(), "2024-03-09 17:05:00");
    EXPECT_EQ(DateTime{-1}.Text(), "1969-12-31 23:59:59");

    // The whole text has to fit. Months need two digits, seconds may not be left out of a time, a
    // point needs digits behind it, an offset needs its full digits, and no blank or letter may
    // trail. Days are checked against the calendar, so 29 February fails for 2023 while it passes
    // for 2024 above.
    for (const char* bad :
         {"", "2024-3-09", "2023-02-29", "2024-13-01", "2024-03-09 24:00:00", "2024-03-09 17:60:00",
          "2024-03-09 17:05", "2024-03-09 17:05:00 ", "2024-03-09 17:05:00.",
          "2024-03-09 17:05:00+2", "2024-03-09 17:05:00+020",
          "2024-03-09 17:05:00+02:", "0000-00-00 00:00:00", "2024-03-09x", "09/03/2024", "now"}) {
        EXPECT_FALSE(DateTime::Parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace nolvi
